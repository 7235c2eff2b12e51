// A windowed control that owns a TDBitmap the size of its client area and shows it on every
// paint in one drawImage, so nothing flickers. The bitmap is refilled (FillBitmap) only after
// something invalidated the control, not on every paint.
//
// The bitmap is sized in device pixels (the logical size times the device pixel ratio), so a
// scaled desktop shows it sharp, one bitmap pixel per screen pixel. Everything an owner draws
// into it, and every position it compares with it, is in those pixels: mouse positions go
// through ToBitmap, and the canvas font is scaled to match.
#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <string>

#include "graphics/uDBitmap.h"
#include "graphics/uText.h"

class TDWinControl : public QWidget {
  Q_OBJECT

 public:
  explicit TDWinControl(QWidget* Parent = nullptr);
  ~TDWinControl() override;

  TDBitmap& Bitmap() { return FBitmap; }
  const TDBitmap& Bitmap() const { return FBitmap; }
  // The canvas that draws text on Bitmap.
  TCanvas& Canvas() { return FBitmapCanvas; }
  TFont Font;
  // The colour the bitmap is filled with when its size changes.
  TColor Color = clBtnFace;
  bool IsFocused() const { return FFocused; }
  bool NeedFill() const { return FNeedFill; }

  // Marks the bitmap for refilling and asks for a paint.
  void Invalidate();
  // The same, when the owner knows that the new fill differs from the old one only inside Dirty
  // (in bitmap pixels): only Dirty is shown again, and an owner that looks at FillRegion may
  // redraw only that part.
  void Invalidate(const QRegion& Dirty);
  // Refills the bitmap: the canvas takes Font (scaled to device pixels), the flag clears, the
  // bitmap gets the client size in device pixels (the pixels stay when the size is the same).
  virtual void FillBitmap();
  // While the bitmap is refilled: whether every pixel must be drawn, else the part (in bitmap
  // pixels) outside which the bitmap already holds what the fill draws. A new size, a plain
  // Invalidate, and anything before the first fill ask for every pixel.
  bool FillingAll() const { return FFillAll; }
  const QRegion& FillRegion() const { return FFillRegion; }

  // Screen pixels per logical pixel where the control is shown.
  double PixelRatio() const { return devicePixelRatioF(); }
  // The bitmap size the client area needs: every device pixel of it covered.
  QSize DeviceSize() const;
  // A logical position (a mouse event's) as a bitmap pixel.
  QPoint ToBitmap(const QPointF& Logical) const;
  // A length in logical pixels as bitmap pixels, rounded.
  int DevicePixels(int Logical) const;

  // Paints counted since creation; tests and benchmarks read it.
  std::uint64_t PaintCount() const { return FPaintCount; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  TDBitmap FBitmap;
  TBitmapCanvas FBitmapCanvas{FBitmap};
  bool FNeedFill = true;
  bool FFillAll = true;
  QRegion FFillRegion;
  bool FFocused = false;
  std::uint64_t FPaintCount = 0;
};

QColor ToQColor(TColor Color);
// The system's message font with its height set to -RoundDiv(PixelsPerInch, 9).
void SetMessageFont(TFont& Font);
// Parent's name + "." + the control's name, or the name alone without a parent: the options
// section of a control.
std::string ControlSectionName(const QWidget& Control);
