// The grid view over 100 000 rows, as a long message history would fill it: sorting by a text
// column, filtering while the user types, and a repaint of a full-HD grid.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "controls/uDView.h"
#include "dialogs/uTextFilter.h"

namespace {

constexpr int Rows = 100000;

struct TRow {
  std::string word, number, time, message;
};

const std::vector<TRow>& Data() {
  static const std::vector<TRow> rows = [] {
    const char* words[] = {"čáp", "chléb", "hrad", "cibule", "řeka", "ruka", "šíp", "sova", "žába", "zebra",
                           "kočka", "pes", "Ústí", "ahoj", "Ödön", "dům", "les", "míč", "ňadro", "ťuk"};
    std::mt19937 random(12345);
    std::vector<TRow> r(Rows);
    for (int i = 0; i < Rows; ++i) {
      TRow& row = r[std::size_t(i)];
      row.word = std::string(words[random() % 20]) + " " + words[random() % 20] + std::to_string(random() % 1000);
      row.number = std::to_string(random() % 100000);
      row.time = std::to_string(10 + random() % 14) + ":" + std::to_string(10 + random() % 50);
      row.message = "Message " + std::to_string(i) + " from " + words[random() % 20];
    }
    return r;
  }();
  return rows;
}

void Fill(TDView& View) {
  View.AddColumn("Word", 160);
  View.AddColumn("Number", 80);
  View.AddColumn("Time", 80);
  View.AddColumn("Message", 300);
  View.OnGetData = [](TDView*, std::string& Text, int Col, int Row, const TRect&) {
    const TRow& r = Data()[std::size_t(Row)];
    Text = Col == 0 ? r.word : Col == 1 ? r.number : Col == 2 ? r.time : r.message;
  };
  View.SetRowCount(Rows);
  View.DataChanged();
}

void SortTextColumn(benchmark::State& State) {
  SetSortLanguage("cs_CZ");
  TDView view;
  view.resize(800, 600);
  Fill(view);
  bool descending = false;
  for (auto _ : State) {
    view.SetSort({0}, {descending});
    descending = !descending;
  }
}
BENCHMARK(SortTextColumn)->Unit(benchmark::kMillisecond);

// One keystroke: the pattern grows by a letter and the view filters all rows again.
void FilterKeystroke(benchmark::State& State) {
  TDView view;
  view.resize(800, 600);
  Fill(view);
  auto owned = std::make_unique<TTextFilter>();
  TTextFilter* filter = owned.get();
  view.SetFilter(std::move(owned));
  const std::vector<std::string> typed = {"k", "ko", "koc", "koč", "kočk", "kočka", "m", "me", "mes", "mess"};
  std::size_t i = 0;
  for (auto _ : State) {
    filter->SetPattern(typed[i]);
    i = (i + 1) % typed.size();
  }
  State.counters["visible"] = view.VisibleRowCount();
}
BENCHMARK(FilterKeystroke)->Unit(benchmark::kMillisecond);

void RepaintFullHD(benchmark::State& State) {
  TDView view;
  view.resize(1920, 1080);
  Fill(view);
  view.SetOffset(0, 5000 * view.RowHeight());
  view.FillBitmap();
  int step = 0;
  for (auto _ : State) {
    // Scrolling a line at a time: every paint draws new texts.
    view.SetOffset(0, (5000 + step++ % 1000) * view.RowHeight());
    view.FillBitmap();
  }
}
BENCHMARK(RepaintFullHD)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
