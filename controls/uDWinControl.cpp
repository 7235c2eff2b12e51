#include "controls/uDWinControl.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <cmath>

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
  FFillAll = true;
  update();
}

// Device pixels of a logical length: rounded up, so no screen pixel is left without a bitmap
// pixel at fractional ratios (an opaque control paints every pixel itself).
static int CeilDevice(double Logical, double Ratio) { return int(std::ceil(Logical * Ratio - 1e-6)); }

QSize TDWinControl::DeviceSize() const {
  const double ratio = PixelRatio();
  return {CeilDevice(width(), ratio), CeilDevice(height(), ratio)};
}

QPoint TDWinControl::ToBitmap(const QPointF& Logical) const {
  const double ratio = PixelRatio();
  return {int(std::floor(Logical.x() * ratio)), int(std::floor(Logical.y() * ratio))};
}

int TDWinControl::DevicePixels(int Logical) const { return RoundReal(Logical * PixelRatio()); }

void TDWinControl::FillBitmap() {
  // Font heights are in pixels: the bitmap's pixels are smaller by the ratio.
  const double ratio = PixelRatio();
  FBitmapCanvas.Font = Font;
  if (ratio != 1) {
    FBitmapCanvas.Font.Height = RoundReal(Font.Height * ratio);
    FBitmapCanvas.Font.PixelsPerInch = RoundReal(Font.PixelsPerInch * ratio);
  }
  FNeedFill = false;
  const QSize size = DeviceSize();
  if (size != QSize(FBitmap.Width(), FBitmap.Height())) FFillAll = true;
  FBitmap.SetSize(size.width(), size.height(), Color);
}

void TDWinControl::Invalidate(const QRegion& Dirty) {
  // Parts asked for since the last fill add up; a whole refill already asked for stays whole.
  if (!FNeedFill) FFillRegion = QRegion();
  FFillRegion += Dirty;
  FNeedFill = true;
  const double ratio = PixelRatio();
  if (ratio == 1) return update(Dirty);
  // Bitmap pixels to the logical rectangles that hold them.
  QRegion logical;
  for (const QRect& r : Dirty) {
    const int left = int(std::floor(r.left() / ratio)), top = int(std::floor(r.top() / ratio));
    const int right = int(std::ceil((r.right() + 1) / ratio)), bottom = int(std::ceil((r.bottom() + 1) / ratio));
    logical += QRect(left, top, right - left, bottom - top);
  }
  update(logical);
}

void TDWinControl::paintEvent(QPaintEvent* Event) {
  ++FPaintCount;
  if (FNeedFill) {
    FillBitmap();
    FFillAll = false;
    FFillRegion = QRegion();
  }
  QPainter painter(this);
  if (FBitmap.Empty()) return painter.fillRect(rect(), ToQColor(clAppWorkSpace));
  // Bitmap pixels straight onto screen pixels: the painter works in device pixels from here.
  const double ratio = PixelRatio();
  if (ratio != 1) painter.scale(1 / ratio, 1 / ratio);
  const auto toDevice = [ratio](const QRect& r) {
    if (ratio == 1) return r;
    const int left = int(std::floor(r.left() * ratio)), top = int(std::floor(r.top() * ratio));
    const int right = CeilDevice(r.right() + 1, ratio) - 1, bottom = CeilDevice(r.bottom() + 1, ratio) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
  };
  if (FBitmap.FRGBOrder) {
    FBitmap.DrawToDC(painter, 0, 0);
  } else {
    // Only what changed goes to the screen: one drawImage per rectangle of a small region.
    const QRegion& region = Event->region();
    const auto drawPart = [&](const QRect& logical) {
      const QRect r = toDevice(logical);
      DrawBottomUpPart(painter, 0, 0, FBitmap.Block(), FBitmap.Width(), FBitmap.Height(), FBitmap.ByteX(),
                       r.left(), r.top(), r.right(), r.bottom());
    };
    if (region.rectCount() > 4) {
      drawPart(region.boundingRect());
    } else {
      for (const QRect& r : region) drawPart(r);
    }
  }
}

void TDWinControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FNeedFill = true;
  FFillAll = true;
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
