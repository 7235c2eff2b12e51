// One frame of the about dialog's picture at the dialog's default size (the image between the
// top and the tabs of a 344 by 480 form at 96 dpi), with the shipped logo and a steady trail of
// sparks: the pattern at three sixteenths, the turning logo, the sparks and the borders. The
// timer asks for one every 25 ms, so a frame of F ms costs F / 25 of a core. "WithName" is a
// frame of the first 200 steps, when the embossed product name is written too; "Paint" adds what
// the image control does around the fill and the window's drawing of the bitmap.
#include <benchmark/benchmark.h>

#include <QImage>

#include "common/uData.h"
#include "controls/uDImage.h"
#include "controls/uDTimer.h"
#include "dialogs/uAbout.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"

namespace {

// The dialog as ShowAbout makes it, its picture's size, the logo fitted as the dialog fits it.
struct TAboutBench {
  TAboutBench() : Dialog(nullptr) {
    Dialog.show();
    Dialog.Timer1->SetEnabled(false);  // the benchmark drives the frames
    auto logo = std::make_unique<TDBitmap>();
    const QSize size = Dialog.ImageAbout->DeviceSize();
    if (LoadFromFile(*logo, LETTRINO_SOURCE_DIR "/content/Graphics/Logo.png"))
      TfAbout::FitLogo(*logo, size.width(), size.height());
    else
      GeneratedLogo(*logo, 0);
    Dialog.Animation.Logo = std::move(logo);
    Bitmap.SetSize(size.width(), size.height(), clBlack);
  }
  ~TAboutBench() { AboutParticles().Clear(); }
  TfAbout Dialog;
  TDBitmap Bitmap;
};

void Frames(benchmark::State& State, bool WithName) {
  TAboutBench b;
  TAboutAnimation& a = b.Dialog.Animation;
  a.ProductName = "Lettrino";
  TBitmapCanvas canvas(b.Bitmap);
  std::int64_t ms = 0;
  for (auto _ : State) {
    a.Steps = WithName ? 1 : AboutTextSteps + 1;
    a.Step(b.Bitmap.Width() / 2, b.Bitmap.Height() / 3);
    // 25 ms a frame; the logo is in full from 1 s to 2.9 s of each 4 s.
    ms = (ms + 25) % 4000;
    a.Fill(b.Bitmap, canvas, 1000 + ms % 1900, false);
    benchmark::DoNotOptimize(b.Bitmap.Data());
  }
  State.counters["width"] = b.Bitmap.Width();
  State.counters["height"] = b.Bitmap.Height();
  State.counters["sparks"] = AboutParticles().Count();
}

void AboutFrame(benchmark::State& State) { Frames(State, false); }
BENCHMARK(AboutFrame)->Unit(benchmark::kMillisecond);

void AboutFrameWithName(benchmark::State& State) { Frames(State, true); }
BENCHMARK(AboutFrameWithName)->Unit(benchmark::kMillisecond);

// The whole tick as the timer runs it: a spark, the image control's refill and its paint.
void AboutFramePaint(benchmark::State& State) {
  TAboutBench b;
  b.Dialog.Animation.Steps = AboutTextSteps + 1;
  QImage image(b.Dialog.ImageAbout->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    b.Dialog.DTimer1Timer();
    b.Dialog.Animation.Steps = AboutTextSteps + 1;
    b.Dialog.ImageAbout->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(AboutFramePaint)->Unit(benchmark::kMillisecond);

}  // namespace
