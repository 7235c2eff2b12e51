// Opening the message dialog for a new message: the report, the history entry, creating (first
// time) or reusing the dialog, its layout for the text and buttons, and its first paint. Run
// offscreen at 96 dpi; the paint is the dialog rendered into an image, every control drawn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>

#include "common/uMsg.h"
#include "dialogs/uMsgDlg.h"

namespace {

// The person: looks at the dialog once it is painted, then answers.
void PaintAndAnswer(TfMsgDlg& Dialog) {
  QImage image(Dialog.size() * Dialog.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(Dialog.devicePixelRatio());
  Dialog.render(&image);
  benchmark::DoNotOptimize(image.constBits());
  Dialog.ButtonClick(0);
}

const TArgs FileArgs = {"/home/user/.config/Lettrino/Lettrino.ini"};

// A fresh run each time: no dialog, no history.
void FirstMessage(benchmark::State& State) {
  SetMsgDlgAnswerProvider(PaintAndAnswer);
  for (auto _ : State) {
    State.PauseTiming();
    DoneMsgDlg();
    InstallMsgDlg();
    State.ResumeTiming();
    IOErrorRetry(FileArgs[0], "Cannot open the file.");
  }
  DoneMsgDlg();
  SetMsgDlgAnswerProvider(nullptr);
}
BENCHMARK(FirstMessage)->Unit(benchmark::kMillisecond);

// The dialog exists from an earlier message and is laid out again for the new one.
void NextMessage(benchmark::State& State) {
  InstallMsgDlg();
  SetMsgDlgAnswerProvider(PaintAndAnswer);
  IOErrorRetry(FileArgs[0], "Cannot open the file.");
  int i = 0;
  for (auto _ : State) {
    // Alternate the texts and buttons, so each message needs its own layout.
    if (++i % 2)
      ErrorMsg("The letter table %1 has no word for %2.", {"LetterWords.csv", std::to_string(i)});
    else
      IOErrorRetry(FileArgs[0], "Cannot open the file.");
  }
  SetMsgDlgAnswerProvider(nullptr);
  DoneMsgDlg();
}
BENCHMARK(NextMessage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_FONT_DPI", "96", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
