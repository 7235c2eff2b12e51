// Dragging along a colour bar: one mouse move changes the colour, which refills the six bars,
// rewrites the number fields and displays and calls the live-preview callback. Measured with the
// bars painted (what follows the mouse), and with the whole dialog painted. Offscreen, 96 dpi.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "controls/uDButton.h"
#include "dialogs/uGColor.h"

namespace {

void Move(QWidget* Bar, int X) {
  const QPointF at(X, Bar->height() / 2);
  QMouseEvent event(QEvent::MouseMove, at, Bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Bar, &event);
}

void Paint(QWidget& Widget, QImage& Image) {
  Widget.render(&Image);
  benchmark::DoNotOptimize(Image.constBits());
}

TfGColor& OpenDialog() {
  TColor color = 0x336699;
  GetColor("Color", color, clBlack, [](TColor C) { benchmark::DoNotOptimize(C); });
  fGColor->show();
  return *fGColor;
}

// Each move lands on another column, so every move is a real change.
void BarDragMove(benchmark::State& State) {
  TfGColor& d = OpenDialog();
  QImage image(d.ImageH->size(), QImage::Format_ARGB32_Premultiplied);
  int x = 0;
  for (auto _ : State) {
    x = (x + 7) % d.ImageR->width();
    Move(d.ImageR, x);
    for (TColorBar* bar : d.Images) Paint(*bar, image);
  }
  d.ButtonCancel->Click();
  FreeColorDialog();
}
BENCHMARK(BarDragMove)->Unit(benchmark::kMillisecond);

void BarDragMoveWholeDialog(benchmark::State& State) {
  TfGColor& d = OpenDialog();
  QImage image(d.size(), QImage::Format_ARGB32_Premultiplied);
  int x = 0;
  for (auto _ : State) {
    x = (x + 7) % d.ImageH->width();
    Move(d.ImageH, x);
    Paint(d, image);
  }
  d.ButtonCancel->Click();
  FreeColorDialog();
}
BENCHMARK(BarDragMoveWholeDialog)->Unit(benchmark::kMillisecond);

}  // namespace
