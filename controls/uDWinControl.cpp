#include "controls/uDWinControl.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "graphics/uMath.h"
#include "platform/pDrawImage.h"

QColor ToQColor(TColor Color) {
  const std::uint32_t c = ColorToRGB(Color);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TDWinControl::TDWinControl(QWidget* Parent) : QWidget(Parent) {
  // The bitmap covers every pixel: no background erase before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

TDWinControl::~TDWinControl() = default;

void TDWinControl::Invalidate() {
  FNeedFill = true;
  update();
}

void TDWinControl::FillBitmap() {
  FBitmapCanvas.Font = Font;
  FNeedFill = false;
  FBitmap.SetSize(width(), height(), Color);
}

void TDWinControl::paintEvent(QPaintEvent*) {
  ++FPaintCount;
  if (FNeedFill) FillBitmap();
  QPainter painter(this);
  if (FBitmap.Empty())
    painter.fillRect(rect(), ToQColor(clAppWorkSpace));
  else if (FBitmap.FRGBOrder)
    FBitmap.DrawToDC(painter, 0, 0);
  else
    DrawBottomUp(painter, 0, 0, FBitmap.Block(), FBitmap.Width(), FBitmap.Height(), FBitmap.ByteX());
}

void TDWinControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FNeedFill = true;
}

void TDWinControl::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  FFocused = true;
  Invalidate();
}

void TDWinControl::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  FFocused = false;
  Invalidate();
}

void SetMessageFont(TFont& Font) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  Font.Name = system.family().toStdString();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    Font.PixelsPerInch = RoundReal(screen->logicalDotsPerInch());
  Font.Height = -RoundDiv(Font.PixelsPerInch, 9);
}

std::string ControlSectionName(const QWidget& Control) {
  const std::string name = Control.objectName().toStdString();
  if (const QWidget* parent = Control.parentWidget()) return parent->objectName().toStdString() + "." + name;
  return name;
}
