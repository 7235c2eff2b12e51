// The grid view over 100 000 rows, as a long message history would fill it: sorting by a text
// column, filtering while the user types, and a repaint of a full-HD grid.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "controls/uDView.h"
#include "bench/support/BuildCzech.h"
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
  TBuildCzech czech(LETTRINO_BINARY_DIR);
  if (!czech.Ready()) {
    State.SkipWithError(TBuildCzech::Missing);
    return;
  }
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

// Czech rows as a user's own list would hold them: names, places and sentences, nearly every
// text with a letter outside ASCII, sorted by two text columns.
struct TCzechRow {
  std::string name, place, number, note;
};

const std::vector<TCzechRow>& CzechData() {
  static const std::vector<TCzechRow> rows = [] {
    const char* names[] = {"Čeněk", "Šárka", "Řehoř", "Žofie", "Ondřej", "Jiří", "Kateřina", "Tomáš", "Ludmila",
                           "Václav", "Růžena", "Dušan", "Zdeněk", "Věra", "Chrudoš", "Ctibor", "Hedvika", "Ivana"};
    const char* places[] = {"Černošice", "Chrudim", "Říčany", "Žďár nad Sázavou", "Ústí nad Labem", "Šumperk",
                            "Děčín", "Třeboň", "Cheb", "Hradec Králové", "Kutná Hora", "Plzeň", "Brno", "Opava"};
    const char* words[] = {"čáp", "chléb", "hrad", "cibule", "řeka", "ruka", "šíp", "sova", "žába", "zebra",
                           "kočka", "pes", "ústa", "ahoj", "dům", "les", "míč", "ňadro", "ťuk", "úterý"};
    std::mt19937 random(2024);
    std::vector<TCzechRow> r(Rows);
    for (int i = 0; i < Rows; ++i) {
      TCzechRow& row = r[std::size_t(i)];
      row.name = std::string(names[random() % 18]) + " " + names[random() % 18];
      row.place = places[random() % 14];
      row.number = std::to_string(random() % 100000);
      row.note = std::string("Přišel ") + words[random() % 20] + " a " + words[random() % 20] + " v " +
                 std::to_string(1 + random() % 28) + ". den";
    }
    return r;
  }();
  return rows;
}

// The Czech rows sorted by place, then name; the interface in Czech, as the program sets it.
void FillCzechSorted(TDView& View) {
  View.AddColumn("Name", 160);
  View.AddColumn("Place", 120);
  View.AddColumn("Number", 80);
  View.AddColumn("Note", 300);
  View.OnGetData = [](TDView*, std::string& Text, int Col, int Row, const TRect&) {
    const TCzechRow& r = CzechData()[std::size_t(Row)];
    Text = Col == 0 ? r.name : Col == 1 ? r.place : Col == 2 ? r.number : r.note;
  };
  View.SetRowCount(Rows);
  View.SetSort({1, 0}, {false, true});
}

// One keystroke in the find dialog over the sorted grid: the user types a Czech word, erases
// it and types another; the empty pattern shows every row again.
void FilterSortedCzechKeystroke(benchmark::State& State) {
  TBuildCzech czech(LETTRINO_BINARY_DIR);
  if (!czech.Ready()) {
    State.SkipWithError(TBuildCzech::Missing);
    return;
  }
  TDView view;
  view.resize(800, 600);
  FillCzechSorted(view);
  auto owned = std::make_unique<TTextFilter>();
  TTextFilter* filter = owned.get();
  view.SetFilter(std::move(owned));
  const std::vector<std::string> typed = {"ř", "ře", "řeh", "řeho", "řeh", "ře", "ř", "", "č", "če", "čen",
                                          "",  "ž", "žď",  "žďá",  "žď",  "ž",  "",  "d", "de", "den", ""};
  std::size_t i = 0, visible = 0;
  for (auto _ : State) {
    filter->SetPattern(typed[i]);
    visible += std::size_t(view.VisibleRowCount());
    i = (i + 1) % typed.size();
  }
  State.counters["visible"] = benchmark::Counter(double(visible), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FilterSortedCzechKeystroke)->Unit(benchmark::kMillisecond);

// The first keystroke after Ctrl+F, which asks every cell's text once.
void FilterSortedCzechFirstKeystroke(benchmark::State& State) {
  TBuildCzech czech(LETTRINO_BINARY_DIR);
  if (!czech.Ready()) {
    State.SkipWithError(TBuildCzech::Missing);
    return;
  }
  TDView view;
  view.resize(800, 600);
  FillCzechSorted(view);
  for (auto _ : State) {
    State.PauseTiming();
    auto owned = std::make_unique<TTextFilter>();
    TTextFilter* filter = owned.get();
    view.SetFilter(std::move(owned));
    State.ResumeTiming();
    filter->SetPattern("ř");
  }
  State.counters["visible"] = view.VisibleRowCount();
}
BENCHMARK(FilterSortedCzechFirstKeystroke)->Unit(benchmark::kMillisecond);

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
