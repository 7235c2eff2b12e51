// Translation of the largest form of the program (the message dialog) with the shipped Czech
// dictionary, read from the build's program folder. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "bench/support/BuildCzech.h"
#include "dialogs/uMsgDlg.h"
#include "lang/uTranslateForm.h"
#include "sound/uSounds.h"

namespace {

void BM_TranslateMessageDialog(benchmark::State& State) {
  const TBuildCzech czech(LETTRINO_BINARY_DIR);
  if (!czech.Ready()) {
    State.SkipWithError(TBuildCzech::Missing);
    return;
  }
  auto* form = new TfMsgDlg;
  for (auto _ : State) TranslateForm(*form);
  delete form;
}
BENCHMARK(BM_TranslateMessageDialog)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  RegisterSounds({"BDown", "BUp"}, true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
