// Translation of the largest form of the program (the message dialog) with the shipped Czech
// dictionary, read from the build's program folder. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "controls/uControlsTranslation.h"
#include "dialogs/uMsgDlg.h"
#include "lang/uDictionary.h"
#include "lang/uTranslateForm.h"
#include "sound/uSounds.h"
#include "storage/uFiles.h"

namespace {

void BM_TranslateMessageDialog(benchmark::State& State) {
  TPathsSource source = SystemPathsSource();
  source.ModuleFileName = std::string(LETTRINO_BINARY_DIR) + "/lettrino";
  source.CommandLine = source.ModuleFileName;
  InitPathsFrom(source);
  CreateDictionary();
  Dictionary->SetLanguage(Dictionary->LanguageIndexOf("Czech"));
  if (Dictionary->CurrentLanguage() == nullptr) {
    State.SkipWithError("no Czech in the build's Languages/Codes.csv");
    return;
  }
  InstallFormTranslation();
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
