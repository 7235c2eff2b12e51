#include "controls/uDWinControl.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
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

void TDWinControl::Invalidate(const QRegion& Dirty) {
  FNeedFill = true;
  update(Dirty);
}

void TDWinControl::paintEvent(QPaintEvent* Event) {
  ++FPaintCount;
  if (FNeedFill) FillBitmap();
  QPainter painter(this);
  if (FBitmap.Empty())
    painter.fillRect(rect(), ToQColor(clAppWorkSpace));
  else if (FBitmap.FRGBOrder)
    FBitmap.DrawToDC(painter, 0, 0);
  else {
    // Only what changed goes to the screen: one drawImage per rectangle of a small region.
    const QRegion& region = Event->region();
    if (region.rectCount() > 4) {
      const QRect r = region.boundingRect();
      DrawBottomUpPart(painter, 0, 0, FBitmap.Block(), FBitmap.Width(), FBitmap.Height(), FBitmap.ByteX(),
                       r.left(), r.top(), r.right(), r.bottom());
    } else {
      for (const QRect& r : region)
        DrawBottomUpPart(painter, 0, 0, FBitmap.Block(), FBitmap.Width(), FBitmap.Height(), FBitmap.ByteX(),
                         r.left(), r.top(), r.right(), r.bottom());
    }
  }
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
