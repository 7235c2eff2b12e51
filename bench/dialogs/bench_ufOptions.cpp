// Opening the options dialog on the ten global options: the form created, its rows built and
// laid out, translated, shown and painted once; in English and with the shipped Czech
// dictionary (read from the build's program folder). Offscreen, 96 dpi.
#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>

#include "bench/support/BuildCzech.h"
#include "common/uTranslate.h"
#include "dialogs/ufOptions.h"
#include "tests/dialogs/OptionTables.h"

namespace {

void OpenOptionsDialog(benchmark::State& State) {
  const std::array<TOption, 10> options = TestGlobalOptions();
  std::array<TParam, 10> params;
  SetDefaults(options, params);
  for (auto _ : State) {
    auto dialog = std::make_unique<TfOptions>();
    dialog->SetCaption(Translate("Global Options"));
    dialog->SetOptions(options, params, nullptr, {});
    dialog->CreateOptionControls();
    dialog->show();
    QImage image(dialog->size(), QImage::Format_ARGB32_Premultiplied);
    dialog->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void English(benchmark::State& State) { OpenOptionsDialog(State); }
BENCHMARK(English)->Name("OpenOptionsDialog/English")->Unit(benchmark::kMillisecond);

void Czech(benchmark::State& State) {
  const TBuildCzech czech(LETTRINO_BINARY_DIR);
  if (!czech.Ready()) {
    State.SkipWithError(TBuildCzech::Missing);
    return;
  }
  OpenOptionsDialog(State);
}
BENCHMARK(Czech)->Name("OpenOptionsDialog/Czech")->Unit(benchmark::kMillisecond);

}  // namespace
