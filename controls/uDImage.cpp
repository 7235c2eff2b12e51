/*
 * Shows a scrollable, zoomable view in the control's bitmap, with scroll bars it draws and
 * operates by itself. The area's size times the zoom gives the content size; UpdateScrollBars
 * derives from it the bars, the visible size and the largest offsets, and SetOffset keeps
 * scrolling within those. FillBitmap is the repaint: it clamps the offsets, settles area and zoom,
 * draws the picture, lets OnFill draw, then adds the bars on top. Mouse positions are turned into
 * bitmap pixels first; HitTest names the part under them, and FPressedArea remembers the part in
 * use between press and release.
 */
#include "controls/uDImage.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "common/uMsg.h"
#include "expr/uOutputFormat.h"
#include "graphics/uColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"

static constexpr std::array<std::string_view, 4> DisplayModeNames = {"dmCustom", "dmFitImage",
                                                                     "dmFitWidth", "dmFitHeight"};
const TEnumInfo DisplayModeInfo = {"TDisplayMode", DisplayModeNames};

// A quarter of an octave: four wheel notches double the zoom.
static constexpr double WheelZoomFactor = 1.189207115002721066;
// LineStep and DragThreshold are logical pixels; each use passes them through DevicePixels to get
// bitmap pixels.
static constexpr int LineStep = 24;
static constexpr int DragThreshold = 8;
static constexpr int RepeatDelayMs = 400, RepeatIntervalMs = 40;

// The cursor is made on the first call, not at program start, because a QCursor needs the
// application object to exist.
const QCursor& HandPointCursor() {
  static const QCursor cursor(Qt::OpenHandCursor);
  return cursor;
}
const QCursor& HandPointDownCursor() {
  static const QCursor cursor(Qt::ClosedHandCursor);
  return cursor;
}

TDImage::TDImage(QWidget* Parent) : TDWinControl(Parent) {
  if (QApplication::instance() != nullptr) {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The extent is kept apart from the two bar sizes because FillBitmap scales it again for each
    // repaint. A style that reports nothing usable leaves the sizes as they were.
    if (extent > 0) FStyleScrollBarExtent = FScrollBarWidth = FScrollBarHeight = extent;
  }
  Color = clAppWorkSpace;
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is down, and the parts of the bars could
  // not light up under a passing pointer.
  setMouseTracking(true);
  FRepeatTimer.setTimerType(Qt::PreciseTimer);
  // mousePressEvent starts the timer with the long delay; the first timeout switches it to the
  // short interval.
  connect(&FRepeatTimer, &QTimer::timeout, this, [this] {
    FRepeatTimer.setInterval(RepeatIntervalMs);
    RepeatStep();
  });
}

// The picture belongs to whoever passed it to SetPicture, so only the pointer is dropped.
TDImage::~TDImage() { FPicture = nullptr; }

void TDImage::SetScrollBarSize(int Width, int Height) {
  // Zero turns off the style's width; otherwise the next FillBitmap would overwrite the sizes set
  // here. These are bitmap pixels, at least 1.
  FStyleScrollBarExtent = 0;
  FScrollBarWidth = std::max(1, Width);
  FScrollBarHeight = std::max(1, Height);
  UpdateScrollBars();
  Invalidate();
}

// --- Geometry -------------------------------------------------------------------------------

void TDImage::SetArea(const TRect& Rect) {
  // FillBitmap sets the same area on each repaint, so an unchanged one ends here. The edges are
  // inclusive: 0 to 99 is 100 wide.
  if (Rect == FArea) return;
  FArea = Rect;
  UpdateScrollBars();
}

// Content smaller than the view gives a negative largest offset, and the outer max turns that into
// 0. With content 300 and view 500 the limit is -200 and the offset becomes 0.
void TDImage::ClampOffsets() {
  FOffsetX = std::max(0, std::min(FOffsetX, FMaxOffsetX));
  FOffsetY = std::max(0, std::min(FOffsetY, FMaxOffsetY));
}

void TDImage::SetOffset(int X, int Y) {
  const int oldX = FOffsetX, oldY = FOffsetY;
  FOffsetX = X;
  FOffsetY = Y;
  ClampOffsets();
  // Compared after clamping, so scrolling on against an end causes no repaint.
  if (FOffsetX == oldX && FOffsetY == oldY) return;
  UpdateThumbs();
  Invalidate();
}

// Direction is also a count: wheelEvent passes -2 for two notches up, which moves two visible
// heights.
void TDImage::ScrollPage(int Direction) { SetOffset(FOffsetX, FOffsetY + Direction * FVisibleHeight); }
void TDImage::ScrollPageX(int Direction) { SetOffset(FOffsetX + Direction * FVisibleWidth, FOffsetY); }
void TDImage::ScrollLine(int Direction) { SetOffset(FOffsetX, FOffsetY + Direction * DevicePixels(LineStep)); }
void TDImage::ScrollLineX(int Direction) { SetOffset(FOffsetX + Direction * DevicePixels(LineStep), FOffsetY); }

// Rect is in zoomed content pixels with inclusive edges. On each axis nothing moves when Rect is
// already inside the view or covers all of it. Otherwise the candidates are aligning the near
// edges or the far edges: with offset 0, a view of 100 and Rect from 120 to 139, these are 120 and
// 40, and a move by 40 shows 40 to 139.
void TDImage::ScrollIntoView(const TRect& Rect) {
  int x = FOffsetX, y = FOffsetY;
  const bool insideX = Rect.Left >= FOffsetX && Rect.Right < FOffsetX + FVisibleWidth;
  const bool coversX = Rect.Left <= FOffsetX && Rect.Right >= FOffsetX + FVisibleWidth - 1;
  if (!insideX && !coversX) x += AbsMin(Rect.Left - FOffsetX, Rect.Right - FOffsetX - FVisibleWidth + 1);
  const bool insideY = Rect.Top >= FOffsetY && Rect.Bottom < FOffsetY + FVisibleHeight;
  const bool coversY = Rect.Top <= FOffsetY && Rect.Bottom >= FOffsetY + FVisibleHeight - 1;
  if (!insideY && !coversY) y += AbsMin(Rect.Top - FOffsetY, Rect.Bottom - FOffsetY - FVisibleHeight + 1);
  SetOffset(x, y);
}

// Each bar takes room from the other direction, so the need for one can create the need for the
// other. The horizontal question is therefore first answered with a "perhaps", which the height
// then settles.
void TDImage::UpdateScrollBars() {
  FAreaWidth = FArea.Right - FArea.Left + 1;
  FAreaHeight = FArea.Bottom - FArea.Top + 1;
  FContentWidth = RoundReal(FAreaWidth * FZoom);
  FContentHeight = RoundReal(FAreaHeight * FZoom);
  const int W = Bitmap().Width(), H = Bitmap().Height();
  const int SW = FScrollBarWidth, SH = FScrollBarHeight;
  // 1: needed; 2: needed only beside a vertical bar.
  int hState = W < FContentWidth ? 1 : (W - SW < FContentWidth ? 2 : 0);
  // A vertical bar needed for the height alone turns "perhaps" into "yes". With W 100, SW 16 and a
  // content width of 90, only 84 pixels remain beside the bar, so both bars appear.
  if (H < FContentHeight) {
    FVScrollBar = true;
    if (hState == 2) hState = 1;
  } else if (H - SH >= FContentHeight) {
    FVScrollBar = false;
    if (hState == 2) hState = 0;
  } else {
    // The height fits only without a horizontal bar.
    FVScrollBar = hState == 1;
    // Neither direction needs a bar by itself here, so both are left out and the content fits
    // exactly as it is.
    if (hState == 2) hState = 0;
  }
  FHScrollBar = hState == 1;
  FVisibleWidth = FVScrollBar ? W - SW : W;
  FVisibleHeight = FHScrollBar ? H - SH : H;
  // Negative when the content is smaller than the view; ClampOffsets and HandScrollPossible both
  // take that as nothing to scroll.
  FMaxOffsetX = FContentWidth - FVisibleWidth;
  FMaxOffsetY = FContentHeight - FVisibleHeight;
  UpdateThumbs();
}

// Places the thumbs from the current offsets; HitTest and the drawing both read the result. A bar
// that is not shown keeps its old thumb values.
void TDImage::UpdateThumbs() {
  const int SW = FScrollBarWidth, SH = FScrollBarHeight;
  if (FHScrollBar && FContentWidth > 0) {
    const int T = FVisibleWidth - 2 * SW;
    // The thumb takes the share of the track that the view takes of the content, but at least half
    // the bar's thickness so that it can be grabbed. With a view of 200, SW 16 and content 400, T
    // is 168 and L is 84. The product is 64-bit because it can outgrow an int at high zoom.
    const int L = std::max(int(std::int64_t(FVisibleWidth) * T / FContentWidth), SH / 2);
    const std::int64_t range = FContentWidth - FVisibleWidth;
    // The free track, T - L, stands for the whole scroll range. Continuing the numbers above,
    // offset 100 of 200 gives 42, so the thumb starts at 16 + 42 = 58 and ends at 141.
    FHThumbStart = SW + (range > 0 ? int(DivRound64(range, std::int64_t(T - L) * FOffsetX)) : 0);
    FHThumbEnd = FHThumbStart + L - 1;
  }
  if (FVScrollBar && FContentHeight > 0) {
    const int T = FVisibleHeight - 2 * SH;
    const int L = std::max(int(std::int64_t(FVisibleHeight) * T / FContentHeight), SW / 2);
    const std::int64_t range = FContentHeight - FVisibleHeight;
    FVThumbStart = SH + (range > 0 ? int(std::int64_t(T - L) * FOffsetY / range) : 0);
    FVThumbEnd = FVThumbStart + L - 1;
  }
}

// Sets the zoom without touching the offsets or calling OnZoomChange, which is what RWOptions
// needs when it restores zoom and offsets separately.
void TDImage::AssignZoom(double Value) {
  if (Value == FZoom) return;
  FZoom = Value;
  UpdateScrollBars();
  Invalidate();
}

void TDImage::ZoomTo(double Value) {
  if (Value == 0) Value = 1;
  // A zero zoom would be a divisor below.
  if (FZoom == 0) FZoom = 1;
  if (Value == FZoom) return;
  // Picks the offset that keeps the content point at the middle of the view in place, before
  // clamping. From zoom 1 to 2 with offset 100 and a view of 200, the middle is at 200, moves to
  // 400, and the offset becomes 300.
  FOffsetX = RoundClamp(Value * (FOffsetX + FVisibleWidth / 2.0) / FZoom - FVisibleWidth / 2.0);
  FOffsetY = RoundClamp(Value * (FOffsetY + FVisibleHeight / 2.0) / FZoom - FVisibleHeight / 2.0);
  FZoom = Value;
  ClampOffsets();
  // The bars and limits are not recomputed here; wheelEvent and FillBitmap call UpdateScrollBars
  // afterwards.
  if (OnZoomChange) OnZoomChange(this);
}

// FillBitmap calls this on each repaint, so a fitted zoom follows the control's size.
void TDImage::ApplyDisplayMode() {
  const double W = Bitmap().Width(), H = Bitmap().Height();
  switch (FDisplayMode) {
    case dmFitImage:
      // The smaller ratio lets both directions fit: an area of 400 by 100 in a bitmap of 200 by
      // 200 gives min(2, 0.5) = 0.5. The full bitmap size is right here because content fitted
      // this way needs no bars.
      if (FAreaWidth > 0 && FAreaHeight > 0) ZoomTo(std::min(H / FAreaHeight, W / FAreaWidth));
      break;
    case dmFitWidth:
      // The visible width already leaves out a vertical bar, so the fitted area does not run
      // beneath it.
      if (FAreaWidth != 0) ZoomTo(double(FVisibleWidth) / FAreaWidth);
      break;
    case dmFitHeight:
      if (FAreaHeight != 0) ZoomTo(double(FVisibleHeight) / FAreaHeight);
      break;
    case dmCustom: break;
  }
}

void TDImage::SetDisplayMode(TDisplayMode Value) {
  if (Value == FDisplayMode) return;
  FDisplayMode = Value;
  ApplyDisplayMode();
}

void TDImage::SetHotTrack(bool Value) {
  if (Value == FHotTrack) return;
  FHotTrack = Value;
  Invalidate();
}

// Takes bitmap pixels and answers with a part of a bar or haContent, also for points outside the
// bitmap. It never gives haNone, which stands for no part at all.
int TDImage::HitTest(int X, int Y) const {
  const int W = Bitmap().Width(), H = Bitmap().Height();
  if (X < 0 || Y < 0 || X >= W || Y >= H) return haContent;
  const int SW = FScrollBarWidth, SH = FScrollBarHeight;
  int result = haContent;
  if (FVScrollBar && X > W - SW) {
    if (Y < SH)
      result = haUpArrow;
    else if (Y < FVThumbStart)
      result = haPageUp;
    else if (Y <= FVThumbEnd)
      result = haVThumb;
    else if (Y < FVisibleHeight - SH)
      result = haPageDown;
    else if (Y < FVisibleHeight)
      result = haDownArrow;
    else
      result = haContent;
  }
  // In the corner where both bars meet neither claims the point: the chain above ended in
  // haContent, and X lies beyond FVisibleWidth, so that result is returned.
  if (FHScrollBar && Y > H - SH) {
    if (X < SW) return haLeftArrow;
    if (X < FHThumbStart) return haPageLeft;
    if (X <= FHThumbEnd) return haHThumb;
    if (X < FVisibleWidth - SW) return haPageRight;
    if (X < FVisibleWidth) return haRightArrow;
  }
  return result;
}

// --- Painting -------------------------------------------------------------------------------

void TDImage::FillBitmap() {
  // Offsets may have been written directly, as RWOptions does, so they are brought into range
  // before anything is drawn with them.
  ClampOffsets();
  TDWinControl::FillBitmap();
  // The style's bar width is logical; the bars are drawn in bitmap pixels.
  if (FStyleScrollBarExtent > 0) FScrollBarWidth = FScrollBarHeight = DevicePixels(FStyleScrollBarExtent);
  if (EnableZoom && FPicture != nullptr)
    SetArea({0, 0, FPicture->Width() - 1, FPicture->Height() - 1});
  // Comes after the area, whose size the fit divides by, and before DrawPicture, which samples
  // with the zoom.
  ApplyDisplayMode();
  if (EnableZoom && FPicture != nullptr) DrawPicture();
  // The owner draws over the picture. An exception from it is logged and goes no further, so the
  // bars are still drawn.
  if (OnFill) {
    try {
      OnFill(this);
    } catch (const std::exception& E) {
      LogException(E, "TDImage");
    } catch (...) {
      LogException("Unknown exception", "TDImage");
    }
  }
  // The display mode may have changed the zoom, and OnFill may have changed the area, so the bars
  // are worked out again just before they are drawn.
  UpdateScrollBars();
  if (FContentWidth > 0 && FHScrollBar && 2 * FScrollBarHeight < FVisibleWidth) DrawHScrollBar();
  if (FContentHeight > 0 && FVScrollBar && 2 * FScrollBarWidth < FVisibleHeight) DrawVScrollBar();
  if (DrawFPS) DrawFPSOverlay();
}

void TDImage::DrawHScrollBar() {
  TDBitmap& B = Bitmap();
  const int H = B.Height(), VW = FVisibleWidth, SW = FScrollBarWidth, SH = FScrollBarHeight;
  ArrowButton(B, 0, H - SH, SW - 1, H - 1, adLeft, FHotTrack && FHotArea == haLeftArrow,
              FPressedArea == haLeftArrow, ef14);
  ArrowButton(B, VW - SW, H - SH, VW - 1, H - 1, adRight, FHotTrack && FHotArea == haRightArrow,
              FPressedArea == haRightArrow, ef14);
  // Drawn from the same limits HitTest compares with, so a click hits the part seen there.
  const int S = FHThumbStart, E = FHThumbEnd;
  const bool pressed = FPressedArea == haHThumb;
  B.Border(S, H - SH + 1, E, H - 2, pressed ? cl3DDkShadow : clBtnHighlight,
           pressed ? clBtnHighlight : cl3DDkShadow, 1, ef14);
  // The thumb does not light up while the left button is down.
  const bool hot = FHotTrack && FHotArea == haHThumb && !FLeftDown;
  const TColor A = hot ? 0xFFFFFD : 0xFFE6D6, Bc = hot ? 0xFBDAB9 : 0xF1C3AE;
  GenerateRGB(B, S + 1, H - SH + 2, E - 1, H - 3, 12, {A, Bc, A, Bc}, ef14, 0, nullptr);
  // Three ridges around the middle of the thumb, scaled by the bar's thickness. With SH 24 they
  // start 5 and 1 pixels before the middle and 3 after it, each reaching 2 pixels further.
  for (int i = -1; i <= 1; ++i) {
    const int X = RoundDiv(SH, 6) * i + (S + E) / 2 - RoundDiv(SH, 24);
    B.ButtonFace(X, H - SH + 4, X + RoundDiv(SH, 12), H - 4, 0xFEF4EE, ef16);
  }
  const auto track = [&](int X1, int X2, int Code) {
    // At offset 0 the thumb touches the arrow, so the piece runs from SW to SW - 1 and there is
    // nothing to draw.
    if (X2 < X1) return;
    B.Line(X1, H - SH, X2, H - SH, DarkerColor(clScrollBar), ef12);
    B.Line(X1, H - 1, X2, H - 1, LighterColor(clScrollBar), ef12);
    B.Bar(X1, H - SH + 1, X2, H - 2, FPressedArea == Code ? clHighlight : clScrollBar, ef12);
  };
  track(SW, S - 1, haPageLeft);
  track(E + 1, VW - SW - 1, haPageRight);
}

// The horizontal bar's drawing with the axes exchanged; a change to the look of one belongs in
// both.
void TDImage::DrawVScrollBar() {
  TDBitmap& B = Bitmap();
  const int W = B.Width(), VH = FVisibleHeight, SW = FScrollBarWidth, SH = FScrollBarHeight;
  ArrowButton(B, W - SW, 0, W - 1, SH - 1, adUp, FHotTrack && FHotArea == haUpArrow,
              FPressedArea == haUpArrow, ef14);
  ArrowButton(B, W - SW, VH - SH, W - 1, VH - 1, adDown, FHotTrack && FHotArea == haDownArrow,
              FPressedArea == haDownArrow, ef14);
  const int S = FVThumbStart, E = FVThumbEnd;
  const bool pressed = FPressedArea == haVThumb;
  B.Border(W - SW + 1, S, W - 2, E, pressed ? cl3DDkShadow : clBtnHighlight,
           pressed ? clBtnHighlight : cl3DDkShadow, 1, ef14);
  const bool hot = FHotTrack && FHotArea == haVThumb && !FLeftDown;
  const TColor A = hot ? 0xFFFFFD : 0xFFE6D6, Bc = hot ? 0xFBDAB9 : 0xF1C3AE;
  GenerateRGB(B, W - SW + 2, S + 1, W - 3, E - 1, 12, {A, Bc, A, Bc}, ef14, 0, nullptr);
  for (int i = -1; i <= 1; ++i) {
    const int Y = RoundDiv(SW, 6) * i + (S + E) / 2 - RoundDiv(SW, 24);
    B.ButtonFace(W - SW + 4, Y, W - 4, Y + RoundDiv(SW, 12), 0xFEF4EE, ef16);
  }
  const auto track = [&](int Y1, int Y2, int Code) {
    if (Y2 < Y1) return;
    B.Line(W - SW, Y1, W - SW, Y2, DarkerColor(clScrollBar), ef12);
    B.Line(W - 1, Y1, W - 1, Y2, LighterColor(clScrollBar), ef12);
    B.Bar(W - SW + 1, Y1, W - 2, Y2, FPressedArea == Code ? clHighlight : clScrollBar, ef12);
  };
  // The codes passed are those HitTest gives for the same stretches, so the piece being paged is
  // the one highlighted.
  track(SH, S - 1, haPageUp);
  track(E + 1, VH - SH - 1, haPageDown);
}

// A plain zoomed view of the picture over the area: each visible pixel takes the picture pixel
// under it.
void TDImage::DrawPicture() {
  TDBitmap& B = Bitmap();
  // Fills the parts the picture does not reach, and is all that shows for an empty picture.
  B.Bar(0, 0, B.Width() - 1, B.Height() - 1, clAppWorkSpace, ef16);
  if (FPicture->Empty() || FZoom <= 0) return;
  // Stops at the end of the content: with content 300, offset 0 and a view of 500, only 300
  // columns are copied.
  const int W = std::min(FVisibleWidth, FContentWidth - FOffsetX);
  const int H = std::min(FVisibleHeight, FContentHeight - FOffsetY);
  for (int y = 0; y < H; ++y) {
    // Truncation picks the picture row that covers this view row. At zoom 2 and offset 5, view
    // rows 0, 1 and 2 read picture rows 2, 3 and 3.
    const int sy = std::min(FPicture->Height() - 1, int((y + FOffsetY) / FZoom));
    const std::uint32_t* src = FPicture->ScanLine(sy);
    std::uint32_t* dst = B.ScanLine(y);
    // At zoom 0.5 and offset 0, columns 0, 1 and 2 read picture columns 0, 2 and 4; the ones
    // between are skipped, not averaged.
    for (int x = 0; x < W; ++x) dst[x] = src[std::min(FPicture->Width() - 1, int((x + FOffsetX) / FZoom))];
  }
  // Below three view pixels to a picture pixel, the lines would hide half of the picture or more.
  if (FGrate && FZoom >= 3) {
    for (int px = 0; px <= FPicture->Width(); ++px) {
      // The first view column of picture pixel px: at zoom 3 and offset 4, pixel 2 starts at 6 - 4
      // = 2.
      const int x = RoundReal(px * FZoom) - FOffsetX;
      if (x >= 0 && x < W) B.Line(x, 0, x, H - 1, TColor(FGrateColor), ef12);
    }
    for (int py = 0; py <= FPicture->Height(); ++py) {
      const int y = RoundReal(py * FZoom) - FOffsetY;
      if (y >= 0 && y < H) B.Line(0, y, W - 1, y, TColor(FGrateColor), ef12);
    }
  }
}

void TDImage::DrawFPSOverlay() {
  TCanvas& canvas = Canvas();
  // The canvas font is shared with other drawing, so each way out, including an exception,
  // restores it.
  SaveFont(canvas.Font);
  try {
    canvas.Font.Color = clWindowText;
    const TDBitmap& B = Bitmap();
    canvas.Font.Height = -DevicePixels(Range(8, std::min(width(), height()) / 4, 11));
    canvas.Brush.Style = bsClear;
    ++FFrames;
    UpdateElapsed();
    const std::uint64_t passed = TickDiff64(ElapsedTicks, FLastFPSTime);
    if (passed >= 1000) {
      // The rate is kept as an integer scaled by 1000: 30 frames in 1000 ticks give 30000, and
      // NToS is asked for 3 decimals. While FFPSMeasured is false, a finished period only sets a
      // new starting tick and frame count.
      if (FFPSMeasured) FFPS = std::uint32_t(DivRound64(std::int64_t(passed), std::int64_t(FFrames) * 1000000));
      FFPSMeasured = true;
      FFrames = 0;
      FLastFPSTime = ElapsedTicks;
    }
    if (FFPS != 0)
      DrawMultiLine(canvas, {2, 2, B.Width() - 3, B.Height() - 3}, haRight, vaBottom, NToS(FFPS, 3, nsRegional),
                    true, ShadowDepth(canvas));
  } catch (...) {
    RestoreFont(canvas.Font);
    throw;
  }
  RestoreFont(canvas.Font);
}

// Only the pointer is kept, and later repaints read through it: the picture must outlive its use
// here or be replaced, by nullptr if need be, before it is destroyed. Passing the same pointer
// again still asks for a repaint.
void TDImage::SetPicture(const TDBitmap* Picture) {
  FPicture = Picture;
  FReduced.reset();
  Invalidate();
}

// --- Input ----------------------------------------------------------------------------------

bool TDImage::HandScrollPossible(bool ShiftHeld) const {
  // Shift allows dragging the content even where HandScroll is off, but only if some direction can
  // scroll.
  return (HandScroll || ShiftHeld) && (FMaxOffsetX > 0 || FMaxOffsetY > 0);
}

void TDImage::UpdateCursor(bool ShiftHeld) {
  // Relies on the order of the ha codes, as wheelEvent does with haHThumb to haPageRight;
  // reordering them would break both tests.
  if (FHotArea >= haHThumb && FHotArea <= haPageDown)
    setCursor(Qt::ArrowCursor);
  else if (HandScrollPossible(ShiftHeld))
    setCursor(FLeftDown ? HandPointDownCursor() : HandPointCursor());
  else
    setCursor(FImageCursor);
}

void TDImage::SetImageCursor(const QCursor& Cursor) {
  FImageCursor = Cursor;
  UpdateCursor(false);
}

void TDImage::resizeEvent(QResizeEvent* Event) {
  TDWinControl::resizeEvent(Event);
  Invalidate();
}

void TDImage::enterEvent(QEnterEvent* Event) {
  FMouseInside = true;
  TDWinControl::enterEvent(Event);
}

void TDImage::leaveEvent(QEvent* Event) {
  FMouseInside = false;
  // haNone rather than haContent, so no part stays lit once the pointer has left.
  if (FHotArea != haNone) {
    FHotArea = haNone;
    Invalidate();
  }
  TDWinControl::leaveEvent(Event);
}

void TDImage::RepeatStep() {
  int step = 0;
  switch (FPressedArea) {
    case haLeftArrow: case haRightArrow: step = DevicePixels(LineStep); break;
    case haPageLeft: case haPageRight: step = FVisibleWidth; break;
    default: step = FVisibleHeight; break;
  }
  switch (FPressedArea) {
    case haLeftArrow: case haPageLeft: SetOffset(FOffsetX - step, FOffsetY); break;
    case haRightArrow: case haPageRight: SetOffset(FOffsetX + step, FOffsetY); break;
    case haUpArrow: ScrollLine(-1); break;
    case haDownArrow: ScrollLine(1); break;
    case haPageUp: ScrollPage(-1); break;
    case haPageDown: ScrollPage(1); break;
    default: break;
  }
  UpdateScrollBars();
  // Tested at the pressed point, not at the pointer's present place, because it is the thumb that
  // moves towards it.
  FHotArea = HitTest(FPressX, FPressY);
  // Paging stops when the thumb reaches the pressed point, and nothing is shown pressed any
  // more, although the button is still down.
  if (FHotArea != FPressedArea) {
    FRepeatTimer.stop();
    FPressedArea = haNone;
  }
  Invalidate();
}

void TDImage::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  const int X = at.x(), Y = at.y();
  const bool shift = Event->modifiers() & Qt::ShiftModifier;
  if (Event->button() == Qt::RightButton) {
    FRightDown = true;
    return TDWinControl::mousePressEvent(Event);
  }
  if (Event->button() == Qt::MiddleButton) {
    FMiddleDown = true;
    return TDWinControl::mousePressEvent(Event);
  }
  if (Event->button() != Qt::LeftButton) return TDWinControl::mousePressEvent(Event);
  setFocus(Qt::MouseFocusReason);
  FLeftDown = true;
  FPressX = FLastX = X;
  FPressY = FLastY = Y;
  FMoved = false;
  const int area = HitTest(X, Y);
  const int SW = FScrollBarWidth, SH = FScrollBarHeight;
  // Shift jumps straight to the place on the track. With a view of 200, SW 16 and a largest offset
  // of 200, X 100 gives 84 * 200 / 168 = 100.
  if (shift && (area == haHThumb || area == haPageLeft || area == haPageRight)) {
    if (FVisibleWidth - 2 * SW != 0)
      SetOffset(RoundDiv((X - SW) * FMaxOffsetX, FVisibleWidth - 2 * SW), FOffsetY);
  } else if (shift && (area == haVThumb || area == haPageUp || area == haPageDown)) {
    if (FVisibleHeight - 2 * SH != 0)
      SetOffset(FOffsetX, RoundDiv((Y - SH) * FMaxOffsetY, FVisibleHeight - 2 * SH));
  } else if (area == haContent) {
    if (HandScrollPossible(shift)) {
      FPressedArea = haContent;
      // The content point under the pointer; each move sets the offset to anchor minus pointer,
      // which keeps that point under it. Offset 50 and X 30 give anchor 80, and moving to X 10
      // gives offset 70.
      FAnchorX = X + FOffsetX;
      FAnchorY = Y + FOffsetY;
    } else {
      FPressedArea = haNone;
    }
  } else if (area == haHThumb || area == haVThumb) {
    FPressedArea = area;
    // A thumb drag is computed from the offsets at the press, not from the previous move, so
    // rounding does not add up.
    FPressOffsetX = FOffsetX;
    FPressOffsetY = FOffsetY;
    Invalidate();
  } else {
    // Arrows and page areas repeat: at once, after 400 ms, then every 40 ms.
    FPressedArea = area;
    FHotArea = area;
    RepeatStep();
    // If the thumb has already reached the point, RepeatStep has set FPressedArea to haNone, which
    // HitTest never returns, and the timer is not started.
    if (FHotArea == FPressedArea) {
      FRepeatTimer.setInterval(RepeatDelayMs);
      FRepeatTimer.start();
    }
    return;
  }
  UpdateCursor(shift);
  TDWinControl::mousePressEvent(Event);
}

void TDImage::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  const int X = at.x(), Y = at.y();
  const bool shift = Event->modifiers() & Qt::ShiftModifier;
  const int threshold = DevicePixels(DragThreshold);
  // Small trembling during a click does not scroll. Once a move reaches the threshold on either
  // axis, FMoved stays true until the next press and even the smallest moves count.
  if (!FMoved && std::abs(X - FLastX) < threshold && std::abs(Y - FLastY) < threshold && FLeftDown)
    return;
  FMoved = true;
  FLastX = X;
  FLastY = Y;
  if (FPressedArea == haNone) {
    const int hot = HitTest(X, Y);
    if (hot != FHotArea) {
      FHotArea = hot;
      Invalidate();
    }
    if (!FLeftDown) UpdateCursor(shift);
  } else if (FPressedArea == haHThumb) {
    // Converts pointer travel on the track into content pixels. With a view of 232, bars of 16 and
    // content 1000, the track is 200 long, and 10 pixels of travel scroll by 50.
    SetOffset(FPressOffsetX + int(DivRound64(FVisibleWidth - 2 * FScrollBarHeight,
                                             std::int64_t(FContentWidth) * (X - FPressX))),
              FOffsetY);
  } else if (FPressedArea == haVThumb) {
    SetOffset(FOffsetX, FPressOffsetY + int(DivRound64(FVisibleHeight - 2 * FScrollBarWidth,
                                                       std::int64_t(FContentHeight) * (Y - FPressY))));
  } else if (FPressedArea == haContent) {
    SetOffset(FAnchorX - X, FAnchorY - Y);
  }
  // The pointer's place in the area's own unzoomed coordinates: X 10, offset 30, zoom 2 and a left
  // edge of 0 give 20. Taken after the scrolling above, so it uses the new offset.
  if (EnableZoom && FZoom != 0) {
    FMouseContentX = (X + FOffsetX) / FZoom + FArea.Left;
    FMouseContentY = (Y + FOffsetY) / FZoom + FArea.Top;
  }
  TDWinControl::mouseMoveEvent(Event);
}

void TDImage::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  const int X = at.x(), Y = at.y();
  switch (Event->button()) {
    case Qt::LeftButton: FLeftDown = false; break;
    case Qt::RightButton: FRightDown = false; break;
    case Qt::MiddleButton: FMiddleDown = false; break;
    default: break;
  }
  FRepeatTimer.stop();
  if (FPressedArea != haNone) {
    FPressedArea = haNone;
    Invalidate();
  }
  // Found afresh, because moves do not update FHotArea while a part is pressed.
  FHotArea = HitTest(X, Y);
  UpdateCursor(Event->modifiers() & Qt::ShiftModifier);
  TDWinControl::mouseReleaseEvent(Event);
}

void TDImage::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  // Falls back to the horizontal delta, so a sideways wheel movement scrolls too.
  const int delta = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
  const Qt::KeyboardModifiers mods = Event->modifiers();
  if (mods & Qt::ControlModifier) {
    if (!EnableZoom) return;
    // In a fit mode the next repaint would compute the zoom again and undo this one.
    FDisplayMode = dmCustom;
    // Only the delta's sign counts: one event is one zoom step, whatever its size.
    ZoomTo(delta >= 1 ? FZoom * WheelZoomFactor : FZoom / WheelZoomFactor);
    UpdateScrollBars();
    Invalidate();
    return;
  }
  if (mods & Qt::AltModifier) return;
  const QPoint at = ToBitmap(Event->position());
  const int hot = HitTest(at.x(), at.y());
  const bool overH = hot >= haHThumb && hot <= haPageRight;
  if (mods & Qt::ShiftModifier) {
    // A notch is 120 units, so a delta of 240 gives -2, two pages back; less than a full notch
    // gives 0.
    if (overH)
      ScrollPageX(-delta / 120);
    else
      ScrollPage(-delta / 120);
    return;
  }
  // At a setting of 3 lines, a notch of 120 moves 3 lines, and a finer step of 40 moves 1.
  const int lines = QApplication::wheelScrollLines() * std::abs(delta) / 120;
  for (int i = 0; i < lines; ++i) {
    if (overH)
      ScrollLineX(delta > 0 ? -1 : 1);
    else
      ScrollLine(delta > 0 ? -1 : 1);
  }
}

void TDImage::keyPressEvent(QKeyEvent* Event) {
  // Keys on the numeric pad carry their own modifier; without removing it they would match neither
  // test below.
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && Event->key() == Qt::Key_C) return CopyBitmap();
  if (mods == Qt::NoModifier) {
    switch (Event->key()) {
      case Qt::Key_PageUp: return ScrollPage(-1);
      case Qt::Key_PageDown: return ScrollPage(1);
      case Qt::Key_Home: return ScrollHome();
      case Qt::Key_End: return ScrollEnd();
      case Qt::Key_Left: return ScrollLineX(-1);
      case Qt::Key_Right: return ScrollLineX(1);
      case Qt::Key_Up: return ScrollLine(-1);
      case Qt::Key_Down: return ScrollLine(1);
      default: break;
    }
  }
  TDWinControl::keyPressEvent(Event);
}

// Copies the view as drawn, bars included, not the whole picture.
void TDImage::CopyBitmap() {
  if (Bitmap().Empty()) return;
  QImage image;
  Bitmap().ToBitmap(image);
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setImage(image);
}

// --- Options --------------------------------------------------------------------------------

void TDImage::RWOptions(TDIniFile& IniFile, bool Save) {
  const std::string section = ControlSectionName(*this);
  double zoom = FZoom;
  if (!Save) zoom = 1;
  IniFile.RWFloat(section, "Zoom", zoom, Save);
  // Reading passes through AssignZoom, which leaves the offsets alone; they are read next and
  // clamped by the following FillBitmap.
  if (!Save) AssignZoom(zoom);
  IniFile.RWNum(section, "OffsetX", FOffsetX, Save);
  IniFile.RWNum(section, "OffsetY", FOffsetY, Save);
  TDisplayMode mode = FDisplayMode;
  IniFile.RWEnum(section, DisplayModeInfo, mode, Save);
  // Applied after zoom and offsets, so a fit mode read here replaces the zoom just read, while
  // dmCustom keeps it.
  if (!Save) SetDisplayMode(mode);
  IniFile.RWBool(section, "Center", FCenter, Save);
  IniFile.RWBool(section, "Grate", FGrate, Save);
  IniFile.RWNum(section, "GrateColor", FGrateColor, Save);
  if (!Save) Invalidate();
}
