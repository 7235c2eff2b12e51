// TDButton: the framework's own push button. Owner-drawn into its own TDBitmap at device pixels
// and shown with one drawImage: rounded corners (square and flat when it is icon-sized), a
// shaded face, an optional picture found by the button's name, toggle behaviour, hover light,
// default and cancel frames, and the press and release sounds, panned to the button's place.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/uDBitmap.h"
#include "graphics/uText.h"

class QShortcut;

enum THighlight : std::uint8_t { hlNone, hlRect, hlBar, hlRectMov, hlBarHorz, hlBarVert, hlUnderlight };
enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The sounds the button module registers, at these indices, before any other module.
constexpr int ButtonDownSound = 0;  // "BDown", played when a button goes down
constexpr int ButtonUpSound = 1;    // "BUp", played when it comes up

// Frame colours of default, cancel and default-and-cancel buttons.
extern TColor DefaultFrameColor, CancelFrameColor, DefaultCancelFrameColor;

// Module start-up: registers "BDown" and "BUp" (switched off by default) as the first two sounds
// and sets the frame colours from the desktop's border colours. Run once, before any form and
// after the application object exists (the colours come from its palette). A second call only
// sets the colours again.
void InitButtons();
// The frame colours alone: the border colours, or green, red and yellow when the button face
// or the two border colours could not be told apart.
void InitFrameColors();

// Icon-sized: a button at most this wide and high (22 pixels at 96 dpi) is square and flat.
int MenuIconSize();

// The caption a button shows: a leading "/" becomes the button's name without its kind
// ("DButtonSaveAs" → "Save As"), and a caption without an accelerator gets one on its first
// letter.
std::string ButtonDisplayCaption(const std::string& Caption, const std::string& Name);

// Font as drawn into a bitmap of Ratio device pixels per logical pixel.
TFont DeviceFont(const TFont& Font, double Ratio);
// Line widths and insets at a device pixel ratio: 1 at 96 dpi, 2 at twice that.
int LineScale(double Ratio);
// Device pixels of a logical length, rounded up as TDWinControl sizes its bitmap, so every screen
// pixel has a face pixel at fractional ratios.
int DeviceLength(int Logical, double Ratio);

class TDButton : public QAbstractButton {
  Q_OBJECT

 public:
  using TButtonEvent = std::function<void(TDButton* Sender)>;

  explicit TDButton(QWidget* Parent = nullptr);
  // Name (the component name) and caption at once, as forms build their buttons.
  TDButton(const std::string& Name, const std::string& Caption, QWidget* Parent = nullptr);
  ~TDButton() override;

  // --- Properties ---
  // The caption as given; the text shown (and its Alt mnemonic) is ButtonDisplayCaption.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  std::string DisplayCaption() const;

  bool AutoChange() const { return FAutoChange; }
  void SetAutoChange(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // The pressed state of a toggle button. Setting it plays no sound.
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  // The button's own enabled flag: the widget stays enabled and focusable, clicks are ignored.
  // It follows the widget's enabled state when that changes.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Stored; the drawing does not depend on it.
  THighlight Highlight() const { return FHighlight; }
  void SetHighlight(THighlight Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // Picture distance from the edge; values below -1 are refused (false).
  int Margin() const { return FMargin; }
  bool SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  // Enter clicks the default button unless another button has the focus; Escape clicks the
  // cancel button. Both work while the button is visible and its window is active.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value);
  // Non-zero: a click ends the QDialog the button is on with this result before OnClick.
  int ModalResult = 0;
  int Tag = 0;
  // The text font; its colour starts as the button-text colour.
  TFont Font;
  void SetFont(const TFont& Value);
  TButtonEvent OnClick;

  // A picture of the caller's instead of the one looked up by name; nullptr drops it.
  void SetGlyph(const TDBitmap* Picture);
  // The picture as drawn (shrunk to the button's height), empty when there is none.
  const TDBitmap& Glyph();

  // A click as the user makes it: nothing while not Enabled; a toggle button changes Down;
  // then ModalResult and OnClick.
  void Click();

  // --- State, for drawing and tests ---
  // Icon-sized, so square and flat; else the corner diameter in device pixels.
  bool Square() const;
  int CornerDiameter() const;
  bool Hover() const { return FHover; }
  bool LastPressed() const { return FLastPressed; }
  // Drawn as the active default: focused and on an active window.
  bool ActiveDefault() const;
  // Draws the face bitmap for the present state and size.
  void FillFace();
  const TDBitmap& Face() const { return FFace; }
  std::uint64_t PaintCount() const { return FPaintCount; }

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void ApplyCaption();
  void UpdateRegion();
  void UpdatePressedLook();
  void PlayPressSound(bool Pressed);
  void LoadGlyph();
  void DrawGlyphAndText(const TRect& Inner, int Offset, int Scale);
  void UpdateShortcuts();
  double PixelRatio() const;

  std::string FCaption;
  bool FAutoChange = false;
  TColor FColor = clBtnFace;
  bool FDown = false;
  bool FEnabled = true;
  THighlight FHighlight = hlUnderlight;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FDefault = false;
  bool FCancel = false;

  bool FSquare = false;
  int FCornerDiameter = 0;
  bool FHover = false;
  bool FLastPressed = false;
  // The tool tip the button put up for a shortened caption; any other one is its owner's.
  QString FCaptionHint;
  TDBitmap FFace;
  TBitmapCanvas FCanvas{FFace};
  // The picture as loaded or given, and the copy sized for the button.
  bool FGlyphLoaded = false;
  TDBitmap FGlyphSource;
  TDBitmap FGlyph;
  int FGlyphForHeight = -1;
  std::unique_ptr<QShortcut> FDefaultShortcut;
  std::unique_ptr<QShortcut> FCancelShortcut;
  std::uint64_t FPaintCount = 0;
};
