// What a dialog pays for its owner-drawn buttons and labels on every repaint: one face each.
// The folder's main (with the application object) is in bench_uDView.cpp.
#include <benchmark/benchmark.h>

#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "controls/uDForm.h"

namespace {

// A 75 x 25 button with a caption, with and without the textured face.
void BM_ButtonFace(benchmark::State& State) {
  WindowBackgroundTexture = State.range(0) != 0;
  TDButton button("ButtonOK", "&OK");
  for (auto _ : State) {
    button.FillFace();
    benchmark::DoNotOptimize(button.Face().Data());
  }
  WindowBackgroundTexture = true;
}
BENCHMARK(BM_ButtonFace)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The message dialog's first label: 129 x 19 with a shadowed caption.
void BM_LabelFace(benchmark::State& State) {
  TDLabel label("LabelMessage", "Message");
  label.resize(129, 19);
  label.SetFontShadow(1);
  for (auto _ : State) {
    label.FillBitmap();
    benchmark::DoNotOptimize(label.Bitmap().Data());
  }
}
BENCHMARK(BM_LabelFace)->Unit(benchmark::kMicrosecond);

// A turned caption goes through a second layer and the rotation.
void BM_LabelTurned(benchmark::State& State) {
  TDLabel label("Label1", "Turned caption");
  label.resize(40, 120);
  label.SetFontAngle(90);
  for (auto _ : State) {
    label.FillBitmap();
    benchmark::DoNotOptimize(label.Bitmap().Data());
  }
}
BENCHMARK(BM_LabelTurned)->Unit(benchmark::kMicrosecond);

}  // namespace
