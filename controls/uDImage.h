// An image control with a content area larger than the window: zoom, owner-drawn scroll bars,
// scrolling by keys, wheel, arrows and hand dragging, and OnFill, in which the owner draws the
// visible part of the content into the bitmap.
#pragma once

#include <QCursor>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "controls/uDWinControl.h"
#include "storage/uDIniFile.h"

enum TDisplayMode : std::uint8_t { dmCustom, dmFitImage, dmFitWidth, dmFitHeight };
extern const TEnumInfo DisplayModeInfo;

// Hit-test codes of HitTest.
enum THitArea : int {
  haNone = 0,
  haContent = 1,
  haHThumb = 2, haLeftArrow = 3, haRightArrow = 4, haPageLeft = 5, haPageRight = 6,
  haVThumb = 7, haUpArrow = 8, haDownArrow = 9, haPageUp = 10, haPageDown = 11
};

// The hand cursors of the program: "HANDPOINT" and "HANDPOINTDOWN" (custom cursors 1 and 2).
const QCursor& HandPointCursor();
const QCursor& HandPointDownCursor();

class TDImage : public TDWinControl {
  Q_OBJECT

 public:
  using TImageEvent = std::function<void(TDImage* Sender)>;

  explicit TDImage(QWidget* Parent = nullptr);
  ~TDImage() override;

  // --- Properties ---
  double Zoom() const { return FZoom; }
  virtual void AssignZoom(double Value);
  bool EnableZoom = false;
  TDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TDisplayMode Value);
  bool DrawFPS = false;
  bool HandScroll = false;
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  TImageEvent OnFill, OnPaint, OnZoomChange;

  // --- Geometry ---
  void SetArea(const TRect& Rect);
  const TRect& Area() const { return FArea; }
  void SetOffset(int X, int Y);
  int OffsetX() const { return FOffsetX; }
  int OffsetY() const { return FOffsetY; }
  int VisibleWidth() const { return FVisibleWidth; }
  int VisibleHeight() const { return FVisibleHeight; }
  int ContentWidth() const { return FContentWidth; }
  int ContentHeight() const { return FContentHeight; }
  int MaxOffsetX() const { return FMaxOffsetX; }
  int MaxOffsetY() const { return FMaxOffsetY; }
  bool HScrollBar() const { return FHScrollBar; }
  bool VScrollBar() const { return FVScrollBar; }
  int ScrollBarWidth() const { return FScrollBarWidth; }
  int ScrollBarHeight() const { return FScrollBarHeight; }
  int HThumbStart() const { return FHThumbStart; }
  int HThumbEnd() const { return FHThumbEnd; }
  int VThumbStart() const { return FVThumbStart; }
  int VThumbEnd() const { return FVThumbEnd; }
  int HotArea() const { return FHotArea; }
  int PressedArea() const { return FPressedArea; }
  // Tests and callers that know better than the style; in bitmap pixels.
  void SetScrollBarSize(int Width, int Height);

  virtual void ScrollPage(int Direction);
  virtual void ScrollPageX(int Direction);
  virtual void ScrollLine(int Direction);
  virtual void ScrollLineX(int Direction);
  virtual void ScrollStep(int Direction) { ScrollLine(Direction); }
  virtual void ScrollHome() { SetOffset(FOffsetX, 0); }
  virtual void ScrollEnd() { SetOffset(FOffsetX, FMaxOffsetY); }
  void ScrollIntoView(const TRect& Rect);
  void ZoomTo(double Value);
  void UpdateScrollBars();
  void ClampOffsets();
  void ApplyDisplayMode();
  int HitTest(int X, int Y) const;

  void SetImageCursor(const QCursor& Cursor);
  // A picture shown in picture mode (EnableZoom); borrowed, not owned.
  void SetPicture(const TDBitmap* Picture);
  void RWOptions(TDIniFile& IniFile, bool Save);
  void CopyBitmap();

  void FillBitmap() override;
  // Frames per second in thousandths, from the DrawFPS overlay.
  std::uint32_t FPS() const { return FFPS; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  void UpdateThumbs();
  void DrawHScrollBar();
  void DrawVScrollBar();
  void DrawPicture();
  void DrawFPSOverlay();
  void UpdateCursor(bool ShiftHeld);
  bool HandScrollPossible(bool ShiftHeld) const;
  void RepeatStep();

  TRect FArea{0, 0, 0, 0};
  int FAreaWidth = 1, FAreaHeight = 1;
  int FContentWidth = 1, FContentHeight = 1;
  int FOffsetX = 0, FOffsetY = 0;
  int FVisibleWidth = 0, FVisibleHeight = 0;
  int FMaxOffsetX = 0, FMaxOffsetY = 0;
  bool FHScrollBar = false, FVScrollBar = false;
  int FScrollBarWidth = 16, FScrollBarHeight = 16;
  // The style's bar width in logical pixels; 0 once a caller set the size in bitmap pixels.
  int FStyleScrollBarExtent = 0;
  int FHThumbStart = 0, FHThumbEnd = 0, FVThumbStart = 0, FVThumbEnd = 0;
  double FZoom = 1;
  TDisplayMode FDisplayMode = dmCustom;
  bool FHotTrack = true;

  int FHotArea = haNone, FPressedArea = haNone;
  bool FLeftDown = false, FRightDown = false, FMiddleDown = false, FMouseInside = false;
  int FPressX = 0, FPressY = 0, FLastX = 0, FLastY = 0;
  bool FMoved = false;
  int FPressOffsetX = 0, FPressOffsetY = 0;
  int FAnchorX = 0, FAnchorY = 0;
  QTimer FRepeatTimer;
  QCursor FImageCursor;

  bool FCenter = true, FGrate = false;
  std::int32_t FGrateColor = 0;
  const TDBitmap* FPicture = nullptr;
  std::unique_ptr<TDBitmap> FReduced;
  double FMouseContentX = 0, FMouseContentY = 0;

  std::uint32_t FFrames = 0;
  std::uint64_t FLastFPSTime = 0;
  bool FFPSMeasured = false;
  std::uint32_t FFPS = 0;
};
