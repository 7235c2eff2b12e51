// A menu of the main form from the click to its first painted frame: the form's real menus with
// the common entries, owner-drawn as the program prepares them (window texture on, the default), pictures from the build's program
// folder. "Open" pops the menu up and runs the event loop until the pop-up's paint has run, as a
// click on the bar does; "FirstOpen" does it on a fresh form, so the item pictures are read and
// scaled on the way; "Render" is the drawing of all items alone. Run from anywhere: the content is
// taken from the build folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "frame/uCommonMenu.h"
#include "frame/uMenus.h"
#include "game/uMain.h"
#include "controls/uDForm.h"
#include "storage/uFiles.h"

namespace {

// Records that a widget's paint event was delivered.
class TPaintSpy : public QObject {
 public:
  bool Painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) Painted = true;
    return false;
  }
};

std::unique_ptr<TfMain> MainForm() {
  auto form = std::make_unique<TfMain>();
  AddCommonMenu(form->menuBar());
  PrepareMenu(form->menuBar());
  form->show();
  QApplication::processEvents();
  return form;
}

QMenu* MenuOf(TfMain& Form, int Index) {
  switch (Index) {
    case 0: return Form.File1;
    case 1: return Form.Options1;
    case 2: return Form.Help1;
    default: return Form.findChild<QMenu*>("LoggingLevel1");
  }
}

// Pops Menu up under the bar and returns once its first paint is done; the paint event is sent
// synchronously, so it has ended when the loop returns to us.
void OpenAndPaint(QMenu& Menu, const QPoint& At) {
  TPaintSpy spy;
  Menu.installEventFilter(&spy);
  Menu.popup(At);
  while (!spy.Painted) QApplication::processEvents(QEventLoop::AllEvents);
  Menu.removeEventFilter(&spy);
}

void Close(QMenu& Menu) {
  Menu.hide();
  QApplication::processEvents();
}

const char* const MenuNames[] = {"File", "Options", "Help", "LoggingLevel"};

void MenuOpen(benchmark::State& State) {
  auto form = MainForm();
  QMenu& menu = *MenuOf(*form, int(State.range(0)));
  const QPoint at = form->mapToGlobal(QPoint(0, form->menuBar()->height()));
  OpenAndPaint(menu, at);  // pictures loaded once, as after the first opening
  Close(menu);
  for (auto _ : State) {
    OpenAndPaint(menu, at);
    State.PauseTiming();
    Close(menu);
    State.ResumeTiming();
  }
  State.SetLabel(MenuNames[State.range(0)]);
  State.counters["items"] = double(menu.actions().size());
}
BENCHMARK(MenuOpen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same with the window texture off: items drawn flat instead of with their gradients.
void MenuOpenFlat(benchmark::State& State) {
  WindowBackgroundTexture = false;
  MenuOpen(State);
  WindowBackgroundTexture = true;
}
BENCHMARK(MenuOpenFlat)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A fresh form's menu opened for the first time; with PicturesRead the item pictures are read
// beforehand, leaving what the first opening costs apart from them (on a real X server mostly
// the pop-up's native window being made).
void FirstOpen(benchmark::State& State, bool PicturesRead) {
  for (auto _ : State) {
    State.PauseTiming();
    auto form = MainForm();
    QMenu& menu = *MenuOf(*form, int(State.range(0)));
    if (PicturesRead) emit menu.aboutToShow();
    const QPoint at = form->mapToGlobal(QPoint(0, form->menuBar()->height()));
    State.ResumeTiming();
    OpenAndPaint(menu, at);
    State.PauseTiming();
    Close(menu);
    form.reset();
    State.ResumeTiming();
  }
  State.SetLabel(MenuNames[State.range(0)]);
}
void MenuFirstOpen(benchmark::State& State) { FirstOpen(State, false); }
void MenuFirstOpenPicturesRead(benchmark::State& State) { FirstOpen(State, true); }
BENCHMARK(MenuFirstOpen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(MenuFirstOpenPicturesRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(30);

void MenuRender(benchmark::State& State) {
  auto form = MainForm();
  QMenu& menu = *MenuOf(*form, int(State.range(0)));
  OpenAndPaint(menu, form->mapToGlobal(QPoint(0, form->menuBar()->height())));
  QImage image(menu.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    menu.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  Close(menu);
  State.SetLabel(MenuNames[State.range(0)]);
}
BENCHMARK(MenuRender)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The offscreen platform says at every pop-up that it cannot grab the keyboard.
  qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type != QtWarningMsg || !Message.startsWith("This plugin does not support")) fprintf(stderr, "%s\n", qPrintable(Message));
  });
  QApplication app(argc, argv);
  TPathsSource source = SystemPathsSource();
  source.ModuleFileName = std::string(LETTRINO_BINARY_DIR) + "/lettrino";
  source.CommandLine = source.ModuleFileName;
  InitPathsFrom(source);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
