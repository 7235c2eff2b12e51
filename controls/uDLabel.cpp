/*
 * Draws a text label with optional border, bevels and shaded face, and lets the letter marked in
 * its caption move the focus to another control. The setters store a value and ask for a repaint;
 * the drawing itself is done in FillBitmap, which works from the outer edge inwards over one
 * shrinking rectangle and puts the caption in what is left. Caption and focus control together
 * also decide the keyboard shortcut, which comes back through event. The mouse handlers pass
 * events to the owner's callbacks and build a click from a left press and release.
 */
#include "controls/uDLabel.h"

#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcutEvent>
#include <algorithm>

#include "controls/uDButton.h"
#include "graphics/uColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"

TDLabel::TDLabel(QWidget* Parent) : TDWinControl(Parent) {
  SetMessageFont(Font);
  Font.Color = clWindowText;
  resize(64, 64);
  FDispl.OnChange = [this] { Invalidate(); };
}

TDLabel::TDLabel(const std::string& Name, const std::string& Caption, QWidget* Parent) : TDLabel(Parent) {
  setObjectName(QString::fromStdString(Name));
  SetCaption(Caption);
}

// The callback holds a bare this, so it is dropped before the members and the base class are torn
// down.
TDLabel::~TDLabel() { FDispl.OnChange = nullptr; }

// A setter for each property: store, repaint on change.
template <typename T>
static bool Store(T& Field, const T& Value) {
  // An equal value returns false, which spares the setters a needless repaint.
  if (Field == Value) return false;
  Field = Value;
  return true;
}

void TDLabel::SetCaption(const std::string& Value) {
  if (!Store(FCaption, Value)) return;
  UpdateAccelerator();
  Invalidate();
}

void TDLabel::SetAlignment(TAlignment Value) {
  if (Store(FAlignment, Value)) Invalidate();
}

void TDLabel::SetColor(TColor Value) {
  if (Store(Color, Value)) Invalidate();
}

void TDLabel::SetFont(const TFont& Value) {
  if (Store(Font, Value)) Invalidate();
}

// Nothing drawn depends on the focus control, so only the shortcut is refreshed here.
void TDLabel::SetFocusControl(QWidget* Value) {
  if (FFocusControl == Value) return;
  FFocusControl = Value;
  UpdateAccelerator();
}

void TDLabel::SetFontEffect(TEffect Value) {
  if (Store(FFontEffect, Value)) Invalidate();
}

void TDLabel::SetFontAngle(int Value) {
  if (Store(FFontAngle, Value)) Invalidate();
}

void TDLabel::SetFontShadow(int Value) {
  if (Store(FFontShadow, Value)) Invalidate();
}

void TDLabel::SetBevelInner(TBevelCut Value) {
  if (Store(FBevelInner, Value)) Invalidate();
}

void TDLabel::SetBevelOuter(TBevelCut Value) {
  if (Store(FBevelOuter, Value)) Invalidate();
}

void TDLabel::SetBevelWidth(int Value) {
  // The value is limited before the comparison: 0 or -3 becomes 1, and if 1 is already stored
  // there is no repaint.
  if (Store(FBevelWidth, std::max(1, Value))) Invalidate();
}

void TDLabel::SetBorderWidth(int Value) {
  if (Store(FBorderWidth, std::max(0, Value))) Invalidate();
}

void TDLabel::SetBorderStyle(TBorderStyle Value) {
  if (Store(FBorderStyle, Value)) Invalidate();
}

void TDLabel::SetLayout(TTextLayout Value) {
  if (Store(FLayout, Value)) Invalidate();
}

void TDLabel::SetTransparent(bool Value) {
  if (Store(FTransparent, Value)) Invalidate();
}

void TDLabel::SetWordWrap(bool Value) {
  if (Store(FWordWrap, Value)) Invalidate();
}

void TDLabel::UpdateAccelerator() {
  // The old grab goes first, otherwise the letter of a former caption would stay taken. An id of 0
  // means no shortcut is held.
  if (FShortcutId != 0) releaseShortcut(FShortcutId);
  FShortcutId = 0;
  // Only a label that hands the focus on takes its letter; otherwise the letter stays free for
  // a button with the same one.
  if (!FFocusControl) return;
  // A caption such as "&Name" yields Alt+N; one without a marked letter yields an empty sequence
  // and grabs nothing.
  const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(FCaption));
  if (!key.isEmpty()) FShortcutId = grabShortcut(key, Qt::WindowShortcut);
}

bool TDLabel::event(QEvent* Event) {
  if (Event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(Event)->shortcutId() == FShortcutId) {
    QWidget* target = FFocusControl;
    if (isEnabled() && target != nullptr && target->isVisible() && target->isEnabled() &&
        target->focusPolicy() != Qt::NoFocus)
      target->setFocus(Qt::ShortcutFocusReason);
    // The shortcut counts as handled even when the target is hidden, disabled or takes no focus.
    return true;
  }
  return TDWinControl::event(Event);
}

void TDLabel::mousePressEvent(QMouseEvent* Event) {
  TDWinControl::mousePressEvent(Event);
  FPressed = Event->button() == Qt::LeftButton;
  if (OnMouseDown) OnMouseDown(this, Event);
}

void TDLabel::mouseReleaseEvent(QMouseEvent* Event) {
  TDWinControl::mouseReleaseEvent(Event);
  // Worked out before the callbacks run, because OnMouseUp may delete the label; self then turns
  // null and the last line touches no member.
  const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  FPressed = false;
  const QPointer<TDLabel> self(this);
  if (OnMouseUp) OnMouseUp(this, Event);
  if (self && click && OnClick) OnClick(this);
}

void TDLabel::mouseDoubleClickEvent(QMouseEvent* Event) {
  TDWinControl::mouseDoubleClickEvent(Event);
  // Qt sends a double click in place of the second press, so the flag is set here too and the
  // second release also gives an OnClick.
  FPressed = Event->button() == Qt::LeftButton;
  if (OnDblClick) OnDblClick(this);
}

void TDLabel::mouseMoveEvent(QMouseEvent* Event) {
  TDWinControl::mouseMoveEvent(Event);
  if (OnMouseMove) OnMouseMove(this, Event);
}

void TDLabel::FillFromWindow() {
  TDBitmap& b = Bitmap();
  QWidget* win = window();
  const QColor back = palette().color(QPalette::Window);
  QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
  // This plain colour is what remains when the label is itself the window or has no width.
  image.fill(back);
  if (win != this && width() > 0) {
    // The image is sized in bitmap pixels while render works in logical ones; the ratio makes the
    // two match on scaled screens.
    image.setDevicePixelRatio(PixelRatio());
    // The window's own background under the label, without its children (and so without us).
    const QRect source(mapTo(win, QPoint(0, 0)), size());
    win->render(&image, QPoint(), QRegion(source), QWidget::DrawWindowBackground);
  }
  b.FromBitmap(image);
}

void TDLabel::FillBitmap() {
  TDWinControl::FillBitmap();
  TDBitmap& b = Bitmap();
  if (b.Empty()) return;
  b.ResetClip();
  const double ratio = PixelRatio();
  const int s = LineScale(ratio);
  const int W = b.Width(), H = b.Height();
  if (HasFace())
    b.Clear(Color, ef16);
  else
    FillFromWindow();

  TRect r{0, 0, W - 1, H - 1};
  // Edges are inclusive, so a bevel of width 2 at scale 2 moves Left from 0 to 4 and Right from W
  // - 1 to W - 5.
  auto Shrink = [&r](int N) { r = {r.Left + N, r.Top + N, r.Right - N, r.Bottom - N}; };
  auto Bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone) return;
    const int w = FBevelWidth * s;
    if (Cut == bvLowered)
      b.Border(r.Left, r.Top, r.Right, r.Bottom, clBtnShadow, clBtnHighlight, w, ef16);
    else
      b.Border(r.Left, r.Top, r.Right, r.Bottom, clBtnHighlight, clBtnShadow, w, ef16);
    Shrink(w);
  };

  if (FBorderStyle == bsSingle) {
    b.BorderAll(clBtnShadow, clBtnHighlight, s, ef16);
    b.Border(s, s, W - 1 - s, H - 1 - s, cl3DDkShadow, cl3DLight, s, ef16);
    Shrink(2 * s);
  }
  Bevel(FBevelOuter);
  if (HasFace()) {
    for (int i = 0; i < FBorderWidth * s; ++i) {
      b.Rec(r.Left, r.Top, r.Right, r.Bottom, Color, ef16);
      Shrink(1);
    }
  }
  Bevel(FBevelInner);
  // Borders and bevels can use up a small label; the test keeps an inverted rectangle from the
  // shading.
  if (HasFace() && r.Left <= r.Right && r.Top <= r.Bottom)
    GenerateRGB(b, r.Left, r.Top, r.Right, r.Bottom, 12,
                {LighterColor(Color), DarkerColor(Color), LighterColor(Color), DarkerColor(Color)}, ef16, 0, nullptr);

  // Reset on each fill, so an empty caption or effect ef00 leaves it false.
  FShortened = false;
  if (!FCaption.empty() && FFontEffect != ef00) {
    Shrink(s);
    Canvas().Brush.Style = bsClear;
    if (FFontAngle == 0 && FFontEffect == ef16) {
      FShortened = DrawMultiLine(Canvas(), r, FAlignment, FLayout, FCaption, FWordWrap, FFontShadow * s);
    } else {
      // The caption alone on a layer whose background is its transparent colour, then blended
      // or turned onto the label.
      const TColor key = HasFace() ? Color : clBtnFace;
      // The layer is as large as the label's bitmap, so the same rectangle places the text and the
      // unturned layer goes on at 0, 0.
      TDBitmap layer;
      layer.SetSize(W, H, key);
      layer.FTransparent = true;
      layer.FTransparentColor = ColorToRGB(key);
      TBitmapCanvas canvas(layer);
      canvas.Font = Canvas().Font;
      canvas.Brush.Style = bsClear;
      FShortened = DrawMultiLine(canvas, r, FAlignment, FLayout, FCaption, FWordWrap, FFontShadow * s);
      if (FFontAngle != 0)
        b.RotatedBmp(&layer, 0, RoundDiv(FFontAngle * 1024, 360), FFontEffect);
      else
        b.Bmp(0, 0, &layer, FFontEffect);
    }
  }
  // Called last, so whatever the owner paints lies over the caption and bevels.
  if (OnPaint) OnPaint(this);
}
