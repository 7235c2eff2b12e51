/*
 * Draws a push button into a bitmap of device pixels and turns mouse, keyboard and shortcut input
 * into one Click path. Painting first brings the pressed look up to date, then redraws the whole
 * face, cuts it to its outline and shows it mirrored and scaled back to logical pixels. The
 * setters store a value and ask for a repaint, so the drawing code reads its state from the
 * fields. The sounds depend on InitButtons having claimed the first two places of the shared sound
 * list.
 */
#include "controls/uDButton.h"

#include <QDialog>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QShortcutEvent>
#include <algorithm>
#include <cmath>

#include "common/uLogger.h"
#include "controls/uDForm.h"
#include "controls/uDWinControl.h"
#include "graphics/uColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "graphics/uPictureFiles.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

TColor DefaultFrameColor = clLime;
TColor CancelFrameColor = clRed;
TColor DefaultCancelFrameColor = clYellow;

static const char* const ButtonSoundNames[2] = {"BDown", "BUp"};

void InitFrameColors() {
  // The colours are compared as resolved RGB values, since differently named system colours can
  // come out the same on a given desktop.
  const std::uint32_t face = ColorToRGB(clBtnFace), active = ColorToRGB(clActiveBorder),
                      inactive = ColorToRGB(clInactiveBorder);
  if (face == active || face == inactive || active == inactive) {
    // Frames in the face colour, or two frames alike, would not tell the roles apart.
    DefaultFrameColor = clLime;
    CancelFrameColor = clRed;
    DefaultCancelFrameColor = clYellow;
  } else {
    DefaultFrameColor = clActiveBorder;
    CancelFrameColor = clInactiveBorder;
    DefaultCancelFrameColor = MixColors(clActiveBorder, clInactiveBorder);
  }
}

void InitButtons() {
  // Both names are checked at their fixed places, so a second call finds them and goes on to the
  // colours without registering again.
  const bool registered =
      SoundList.size() >= 2 && SoundList[0].Name == ButtonSoundNames[0] && SoundList[1].Name == ButtonSoundNames[1];
  if (!registered) {
    if (SoundList.empty())
      RegisterSounds({ButtonSoundNames[0], ButtonSoundNames[1]}, true);
    else
      // Their indices are fixed; registered later they would take the places of other sounds.
      MainLogAdd("Button sounds not registered: other sounds were registered first", mlError);
  }
  InitFrameColors();
}

int MenuIconSize() { return ScaleToDPI(22); }

static bool IsUpper(char C) { return C >= 'A' && C <= 'Z'; }
static bool IsLower(char C) { return C >= 'a' && C <= 'z'; }

// True when Text marks a letter with a single "&" ("&&" is a plain ampersand).
static bool HasAccelerator(const std::string& Text) {
  // Stopping one short of the end leaves a lone trailing "&" uncounted, as it marks no letter. In
  // "A&&B" the pair is skipped whole, so its second "&" is not taken for a mark on "B".
  for (std::size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != '&') continue;
    if (Text[i + 1] != '&') return true;
    ++i;
  }
  return false;
}

std::string ButtonDisplayCaption(const std::string& Caption, const std::string& Name) {
  std::string text = Caption;
  if (!text.empty() && text[0] == '/') {
    const std::string base = ControlBaseName(Name);
    std::string spaced;
    for (std::size_t i = 0; i < base.size(); ++i) {
      // "SaveAs" reads "Save As"; a run of capitals ("OK") stays one word.
      if (i > 0 && IsUpper(base[i]) && IsLower(base[i - 1])) spaced += ' ';
      spaced += base[i];
    }
    // What follows the slash is kept: with the base name "SaveAs", "/..." becomes "Save As...",
    // and the step below makes it "&Save As...".
    text = spaced + text.substr(1);
  }
  // A caption that marks its own letter keeps it; two marks would underline two letters.
  if (!text.empty() && text[0] != '&' && !HasAccelerator(text)) text = "&" + text;
  return text;
}

TFont DeviceFont(const TFont& Font, double Ratio) {
  TFont f = Font;
  // Height and resolution grow by the same factor, so the font keeps its nominal size while
  // covering more device pixels: at ratio 2 a height of -11 at 96 becomes -22 at 192.
  if (Ratio != 1) {
    f.Height = RoundReal(Font.Height * Ratio);
    f.PixelsPerInch = RoundReal(Font.PixelsPerInch * Ratio);
  }
  return f;
}

// Never below 1, so that lines do not vanish at small ratios; 1.25 gives 1 and 1.75 gives 2.
int LineScale(double Ratio) { return std::max(1, RoundReal(Ratio)); }

// The tiny subtraction absorbs floating-point noise: 100 * 1.1 comes out slightly above 110 and
// would otherwise round up to 111. A real fraction still rounds up, as 25 * 1.25 = 31.25 gives 32.
int DeviceLength(int Logical, double Ratio) { return int(std::ceil(Logical * Ratio - 1e-6)); }

// --- Rounded shapes ---------------------------------------------------------------------------

namespace {

// A rectangle with round corners of diameter D, inclusive bounds; a pixel belongs to it when its
// centre lies inside. D below 2 is a plain rectangle.
struct TRoundShape {
  // The bounds are inclusive, so the width is Right - Left + 1 and a single pixel has Left equal
  // to Right.
  int Left, Top, Right, Bottom, D;

  bool Empty() const { return Left > Right || Top > Bottom; }
  // The first and last column of row Y; false when the row is outside.
  bool Span(int Y, int& A, int& B) const {
    if (Empty() || Y < Top || Y > Bottom) return false;
    // The diameter is limited to the shorter side, so opposite corner arcs cannot overlap in a
    // small shape.
    const int d = std::min({D, Right - Left + 1, Bottom - Top + 1});
    int inset = 0;
    if (d >= 2) {
      const double r = d / 2.0;
      // Distance of the row's centre from the corner circles' centre line, on the near side.
      const int yFromEdge = std::min(Y - Top, Bottom - Y);
      const double dy = r - (yFromEdge + 0.5);
      // Finds the first column whose centre lies inside the arc. With d = 12 the radius is 6: on
      // the top row dy is 5.5, the half chord is about 2.40, and 6 - 2.40 - 0.5 = 3.10 rounds up
      // to an inset of 4. The next row has dy 4.5 and an inset of 2. Rows between the corner arcs
      // have dy <= 0 and keep the full width.
      if (dy > 0) inset = int(std::ceil(r - std::sqrt(std::max(0.0, r * r - dy * dy)) - 0.5));
    }
    A = Left + inset;
    B = Right - inset;
    return A <= B;
  }
  TRoundShape Inset(int N, int DiameterChange) const {
    // Passing -2 * N as the diameter change shrinks the radius by N, which keeps the corner arcs
    // concentric and the band between the two shapes even. A diameter that falls below 2 yields
    // square corners.
    return {Left + N, Top + N, Right - N, Bottom - N, D + DiameterChange};
  }
};

// Paints the pixels of Outer that are not in Inner.
void Ring(TDBitmap& B, const TRoundShape& Outer, const TRoundShape& Inner, TColor Color, TEffect Effect) {
  for (int y = Outer.Top; y <= Outer.Bottom; ++y) {
    int a = 0, b = 0, c = 0, d = 0;
    if (!Outer.Span(y, a, b)) continue;
    // Rows above, below or missing from Inner belong wholly to the ring; they form its top and
    // bottom bands.
    if (!Inner.Span(y, c, d)) {
      B.Bar(a, y, b, y, Color, Effect);
      continue;
    }
    // The clamps here and below keep both side pieces within Outer's own span, even where Inner
    // would reach past it.
    if (c > a) B.Bar(a, y, std::min(b, c - 1), y, Color, Effect);
    if (d < b) B.Bar(std::max(a, d + 1), y, b, y, Color, Effect);
  }
}

// Rectangle frames Width pixels thick.
void Frame(TDBitmap& B, int X1, int Y1, int X2, int Y2, int Width, TColor Color) {
  // Draws nested one-pixel rectangles inwards, so the given bounds are the outermost pixels of the
  // frame.
  for (int i = 0; i < Width; ++i) B.Rec(X1 + i, Y1 + i, X2 - i, Y2 - i, Color, ef16);
}

// The fourth byte becomes coverage: opaque inside Shape, and pixels outside it are cleared, so
// the parent shows through the cut corners when the bitmap is drawn as premultiplied ARGB.
void CutToShape(TDBitmap& B, const TRoundShape* Shape) {
  for (int y = 0; y < B.Height(); ++y) {
    std::uint32_t* row = B.ScanLine(y);
    int a = 0, b = B.Width() - 1;
    // A row outside the shape gets an empty range, so the loop below clears all of it. Without a
    // shape the full range stays and every pixel becomes opaque.
    if (Shape != nullptr && !Shape->Span(y, a, b)) a = B.Width(), b = -1;
    for (int x = 0; x < B.Width(); ++x) row[x] = (x >= a && x <= b) ? (row[x] | 0xFF000000u) : 0;
  }
}

}  // namespace

// --- TDButton ---------------------------------------------------------------------------------

TDButton::TDButton(QWidget* Parent) : QAbstractButton(Parent) {
  SetMessageFont(Font);
  Font.Color = clBtnText;
  setFocusPolicy(Qt::StrongFocus);
  // Round corners show what lies below.
  setAttribute(Qt::WA_NoSystemBackground);
  resize(75, 25);
  // Mouse and Space presses arrive through Qt's clicked signal, while Enter, the mnemonic and the
  // window shortcuts call Click themselves. Click is therefore the one place for the enabled
  // check, the toggle and the callbacks.
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
  connect(this, &QAbstractButton::pressed, this, [this] { UpdatePressedLook(); });
  connect(this, &QAbstractButton::released, this, [this] { UpdatePressedLook(); });
  connect(this, &QObject::objectNameChanged, this, [this] {
    // A new name can mean another picture and another "/" caption, so both are worked out again.
    // This also reopens the lookup after SetGlyph, so a picture of the caller's is to be set after
    // the name.
    FGlyphLoaded = false;
    ApplyCaption();
  });
  UpdateRegion();
}

TDButton::TDButton(const std::string& Name, const std::string& Caption, QWidget* Parent) : TDButton(Parent) {
  setObjectName(QString::fromStdString(Name));
  SetCaption(Caption);
}

// Defined here because the header only forward-declares QShortcut, and destroying the unique_ptr
// members needs the complete type.
TDButton::~TDButton() = default;

double TDButton::PixelRatio() const { return devicePixelRatioF(); }

void TDButton::SetCaption(const std::string& Value) {
  FCaption = Value;
  ApplyCaption();
}

std::string TDButton::DisplayCaption() const { return ButtonDisplayCaption(FCaption, objectName().toStdString()); }

void TDButton::ApplyCaption() {
  // The text carries the "&" mark, so the button answers Alt with that letter.
  setText(QString::fromStdString(DisplayCaption()));
  update();
}

void TDButton::SetAutoChange(bool Value) {
  if (Value == FAutoChange) return;
  FAutoChange = Value;
  update();
}

void TDButton::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  update();
}

void TDButton::SetDown(bool Value) {
  if (Value == FDown) return;
  FDown = Value;
  FLastPressed = Value;  // a change by the program is silent
  update();
}

void TDButton::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  update();
}

void TDButton::SetHighlight(THighlight Value) {
  if (Value == FHighlight) return;
  FHighlight = Value;
  update();
}

void TDButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  update();
}

bool TDButton::SetMargin(int Value) {
  if (Value < -1) return false;
  if (Value != FMargin) {
    FMargin = Value;
    update();
  }
  return true;
}

void TDButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  update();
}

void TDButton::SetDefault(bool Value) {
  if (Value == FDefault) return;
  FDefault = Value;
  UpdateShortcuts();
  update();
}

void TDButton::SetCancel(bool Value) {
  if (Value == FCancel) return;
  FCancel = Value;
  UpdateShortcuts();
  update();
}

void TDButton::SetFont(const TFont& Value) {
  if (Value == Font) return;
  Font = Value;
  update();
}

void TDButton::UpdateShortcuts() {
  // Brings one shortcut in line with its flag: removes it when unwanted, leaves an existing one
  // alone, else creates it. The button is both Qt parent and unique_ptr owner; that works because
  // the members are destroyed before the QObject base deletes its children, and a deleted shortcut
  // leaves its parent's list.
  auto Make = [this](std::unique_ptr<QShortcut>& Shortcut, bool Wanted, QList<QKeySequence> Keys) {
    if (!Wanted) {
      Shortcut.reset();
      return;
    }
    if (Shortcut) return;
    Shortcut = std::make_unique<QShortcut>(this);
    Shortcut->setKeys(Keys);
    Shortcut->setContext(Qt::WindowShortcut);
    connect(Shortcut.get(), &QShortcut::activated, this, [this] { Click(); });
    // Two default buttons on one window: each click is still one click of one of them.
    connect(Shortcut.get(), &QShortcut::activatedAmbiguously, this, [this] { Click(); });
  };
  Make(FDefaultShortcut, FDefault,
       {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)});
  Make(FCancelShortcut, FCancel, {QKeySequence(Qt::Key_Escape)});
}

void TDButton::SetGlyph(const TDBitmap* Picture) {
  // Marking the picture as loaded stops LoadGlyph from replacing it, and also keeps a null or
  // empty picture from being filled in by name. The -1 below matches no size key, so Glyph
  // rebuilds its scaled copy.
  FGlyphLoaded = true;
  FGlyphForHeight = -1;
  if (Picture == nullptr || Picture->Empty())
    FGlyphSource.FreeImage();
  else
    FGlyphSource.CopyFrom(Picture);
  update();
}

void TDButton::LoadGlyph() {
  if (FGlyphLoaded) return;
  const std::string name = objectName().toStdString();
  if (name.empty()) return;  // looked up once the button has its name
  // Set before the file is looked for, so a missing picture costs one check and not one per paint.
  // A changed object name allows another try.
  FGlyphLoaded = true;
  FGlyphForHeight = -1;
  FGlyphSource.FreeImage();
  const std::string file = GraphDir + "Images/" + ControlBaseName(name) + ".png";
  if (FileExists(file)) LoadFromFile(FGlyphSource, file);
}

const TDBitmap& TDButton::Glyph() {
  LoadGlyph();
  const int ratio100 = RoundReal(PixelRatio() * 100);
  const int h = DeviceLength(height(), PixelRatio());
  // Height and ratio together identify the scaled copy: 25 logical pixels at ratio 1.25 are 32
  // device pixels, giving 32125. The width is left out because the scaling does not depend on it.
  const int key = h * 1000 + ratio100;
  if (key == FGlyphForHeight) return FGlyph;
  FGlyphForHeight = key;
  FGlyph.FreeImage();
  if (FGlyphSource.Empty()) return FGlyph;
  const int limit = h - 6 * LineScale(PixelRatio());
  // Three line widths stay free above and below. At 32 device pixels and scale 1 the limit is 26,
  // so a 64 by 32 picture shrinks to 52 by 26, keeping its proportions. A smaller picture is not
  // enlarged, and a button too low for a positive limit shows none.
  if (FGlyphSource.Height() > limit && limit > 0) {
    const int w = std::max(1, RoundDiv(FGlyphSource.Width() * limit, FGlyphSource.Height()));
    FGlyph.Resize(w, limit, nullptr, &FGlyphSource);
  } else if (FGlyphSource.Height() <= limit) {
    FGlyph.CopyFrom(&FGlyphSource);
  }
  return FGlyph;
}

void TDButton::Click() {
  if (!FEnabled) return;
  if (FAutoChange) {
    // The field, not the setter: the new look is the user's doing and is heard.
    FDown = !FDown;
    UpdatePressedLook();
    update();
  }
  // Ending the dialog runs its handlers, and one of them may destroy this button. The QPointer
  // then reads null, and OnClick, a member of the destroyed object, is not touched.
  const QPointer<TDButton> self(this);
  if (ModalResult != 0)
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(ModalResult);
  if (self && OnClick) OnClick(this);
}

bool TDButton::ActiveDefault() const { return hasFocus(); }

bool TDButton::Square() const {
  // Both sides are compared in logical pixels, unlike the corner diameter, which is in device
  // pixels.
  const int limit = MenuIconSize();
  return width() <= limit && height() <= limit;
}

int TDButton::CornerDiameter() const {
  if (Square()) return 0;
  const double ratio = PixelRatio();
  // Half the shorter side: a 75 by 25 button has diameter 12 at ratio 1, and 25 at ratio 2, where
  // it measures 150 by 50.
  return std::min(DeviceLength(width(), ratio), DeviceLength(height(), ratio)) / 2;
}

void TDButton::UpdateRegion() {
  FSquare = Square();
  FCornerDiameter = CornerDiameter();
}

void TDButton::UpdatePressedLook() {
  // Holding the button inverts the look of its stored state. For a raised toggle button the press
  // makes p true while FDown and FLastPressed are false, so the next test returns silently. After
  // the release Click sets FDown; p is true again but now equals FDown, so the look changes and
  // the down sound plays. A plain button has FDown false and changes at the press and at the
  // release.
  const bool p = isDown() != FDown;
  // A toggle button shows no pressed look between the press and the click that toggles it.
  if (FAutoChange && p != FDown && p != FLastPressed) return;
  if (p == FLastPressed) return;
  FLastPressed = p;
  PlayPressSound(p);
}

void TDButton::PlayPressSound(bool Pressed) {
  const int index = Pressed ? ButtonDownSound : ButtonUpSound;
  // The name is checked as well as the index, so when other sounds took the first places the
  // button stays silent instead of playing one of them.
  if (int(SoundList.size()) <= index || SoundList[std::size_t(index)].Name != ButtonSoundNames[index]) return;
  const QScreen* s = screen();
  if (s == nullptr) return;
  const QRect work = s->availableGeometry();
  // The button's centre is measured from the left edge of the screen's usable area, so the
  // position passed on matches the range 0 to width - 1 also on a second monitor.
  const int x = mapToGlobal(QPoint(width() / 2, 0)).x() - work.left();
  PlaySoundAt(index, x, work.width() - 1);
}

void TDButton::FillFace() {
  // A hidden button is resized without a resize event.
  UpdateRegion();
  const double ratio = PixelRatio();
  const int s = LineScale(ratio);
  const int W = DeviceLength(width(), ratio), H = DeviceLength(height(), ratio);
  FFace.SetSize(W, H, clBtnFace);
  if (FFace.Empty()) return;
  FFace.ResetClip();
  FFace.Clear(clBtnFace, ef16);
  // The face shows the last settled look and not the live mouse state, so a caller other than
  // paintEvent gets whatever UpdatePressedLook or SetDown stored last.
  const bool p = FLastPressed;
  // Leaves two line widths on each side for the edges drawn further down. For 75 by 25 at scale 1
  // this is 2 to 72 across and 2 to 22 down, both inclusive.
  const TRect inner{2 * s, 2 * s, W - 1 - 2 * s, H - 1 - 2 * s};

  if (!FSquare && WindowBackgroundTexture)
    GenerateRGB(FFace, inner.Left, inner.Top, inner.Right, inner.Bottom, 12,
                {ScaleColor(FColor, 81920), ScaleColor(FColor, 49152), ScaleColor(FColor, 81920),
                 ScaleColor(FColor, 49152)},
                ef16, 0, nullptr);
  else
    FFace.Bar(inner, p ? LighterColor(FColor) : FColor, ef16);

  const std::string caption = DisplayCaption();
  const std::string plain = DelAmpersands(caption);
  // The marks are removed first because "Up" is displayed as "&Up". InstallFormTranslation leaves
  // these same four names untranslated; a name changed in one place must change in the other, or
  // the arrow turns into text.
  int arrow = -1;
  if (plain == "Up") arrow = adUp;
  else if (plain == "Left") arrow = adLeft;
  else if (plain == "Down") arrow = adDown;
  else if (plain == "Right") arrow = adRight;

  if (arrow >= 0) {
    ArrowButton(FFace, s, s, W - 1 - s, H - 1 - s, arrow, FHover && FEnabled, p, ef16);
  } else {
    DrawGlyphAndText(inner, p ? s : 0, s);

    if (FDefault || FCancel) {
      const TColor c = FDefault && FCancel ? DefaultCancelFrameColor : FDefault ? DefaultFrameColor : CancelFrameColor;
      if (FSquare)
        Frame(FFace, 2 * s, 2 * s, W - 1 - 2 * s, H - 1 - 2 * s, s, c);
      else {
        // Starts just inside the two edge rings and is one line width thick. At 75 by 25 and scale
        // 1 its outer diameter is 10 and its inner one 8, continuing the 14, 12 and 10 of the
        // edges below.
        const TRoundShape frame{2 * s, 2 * s, W - 1 - 2 * s, H - 1 - 2 * s, FCornerDiameter - 2 * s};
        Ring(FFace, frame, frame.Inset(s, -2 * s), c, ef16);
      }
    }

    if (FHover && FEnabled) {
      const TColor light = ScaleColor(FColor, 21504);
      if (WindowBackgroundTexture)
        GenerateRGB(FFace, 12, {light, clBlack, light, clBlack}, efAdd, nullptr);
      else
        FFace.Bar(0, 0, W - 1, H - 1, light, efAdd);
    }

    // Laid over the finished picture and text, so the focus tint colours them too, but it stops
    // short of the edges.
    if (ActiveDefault()) FFace.Bar(2 * s, 2 * s, W - 1 - 2 * s, H - 1 - 2 * s, clHighlight, ef08);

    // The edges come after the hover light, which covers the entire bitmap; drawn earlier, they
    // would be tinted by it. Swapping the two colours makes a raised button look sunken.
    const TColor outer = p ? clBtnShadow : clBtnHighlight;
    const TColor innerEdge = p ? clBtnHighlight : clBtnShadow;
    if (FSquare) {
      // At rest the edges take the face colour, which makes an icon-sized button look flat. They
      // must still be painted, since the fill stopped at the inner rectangle.
      Frame(FFace, 0, 0, W - 1, H - 1, s, p ? outer : FColor);
      Frame(FFace, s, s, W - 1 - s, H - 1 - s, s, p ? innerEdge : FColor);
    } else {
      const TRoundShape edge{0, 0, W - 1, H - 1, FCornerDiameter + 2 * s};
      const TRoundShape edge2 = edge.Inset(s, -2 * s);
      Ring(FFace, edge, edge2, outer, ef16);
      Ring(FFace, edge2, edge2.Inset(s, -2 * s), innerEdge, ef16);
    }
  }

  // Cutting comes last because it decides the fourth byte of every pixel; drawing after it could
  // put colour back into the cleared corners.
  if (FSquare) {
    CutToShape(FFace, nullptr);
  } else {
    const TRoundShape shape{0, 0, W - 1, H - 1, FCornerDiameter + 2 * s};
    CutToShape(FFace, &shape);
  }
}

void TDButton::DrawGlyphAndText(const TRect& Inner, int Offset, int Scale) {
  const int W = FFace.Width(), H = FFace.Height();
  const std::string caption = DisplayCaption();
  TRect text = Inner;
  const TDBitmap& glyph = Glyph();
  if (!glyph.Empty()) {
    FMargin = 6;
    FSpacing = 2;
    const int margin = FMargin * Scale, spacing = FSpacing * Scale;
    const int gw = glyph.Width(), gh = glyph.Height();
    // A picture without a caption stays centred both ways. With one, the layout moves it to its
    // side and takes that strip from the text rectangle.
    int gx = (W - gw) / 2, gy = (H - gh) / 2;
    if (!caption.empty()) {
      switch (FLayout) {
        case blGlyphLeft:
          gx = margin;
          text.Left = gx + gw + spacing;
          break;
        case blGlyphRight:
          gx = W - margin - gw;
          // The extra 1 comes from the inclusive bounds: with gx = 60 and spacing 2 the text ends
          // at column 57, leaving exactly 58 and 59 free.
          text.Right = gx - spacing - 1;
          break;
        case blGlyphTop:
          gy = margin;
          text.Top = gy + gh + spacing;
          break;
        case blGlyphBottom:
          gy = H - margin - gh;
          text.Bottom = gy - spacing - 1;
          break;
      }
    }
    FFace.Bmp(gx + Offset, gy + Offset, &glyph, FEnabled ? ef16 : ef04);
  }

  bool shortened = false;
  if (!caption.empty() && text.Left <= text.Right) {
    TFont font = DeviceFont(Font, PixelRatio());
    font.Style &= TFontStyles(~(fsUnderline | fsStrikeOut));
    // A toggle button shows its state in the text, underlined when down and struck out when up.
    // Both styles are removed first, so a font that brings one of them cannot give a false state.
    if (FAutoChange) font.Style |= FDown ? fsUnderline : fsStrikeOut;
    FCanvas.Font = font;
    FCanvas.Brush.Style = bsClear;
    const TRect r{text.Left + Offset, text.Top + Offset, text.Right + Offset, text.Bottom + Offset};
    if (FEnabled) {
      shortened = DrawMultiLine(FCanvas, r, haCenter, vaCenter, caption, true, ShadowDepth(FCanvas));
    } else {
      // Engraved: a light copy one step down-right under the shadow-coloured text.
      FCanvas.Font.Color = clBtnHighlight;
      DrawMultiLine(FCanvas, {r.Left + Scale, r.Top + Scale, r.Right + Scale, r.Bottom + Scale}, haCenter, vaCenter,
                    caption, true, 0);
      FCanvas.Font.Color = clBtnShadow;
      shortened = DrawMultiLine(FCanvas, r, haCenter, vaCenter, caption, true, 0);
    }
  }
  const QString hint = shortened ? QString::fromStdString(DelAmpersands(caption)) : QString();
  // A hint its owner gave the button stays; only the button's own one follows the caption.
  if (toolTip() == FCaptionHint && toolTip() != hint) setToolTip(hint);
  // Remembering the tip marks it as the button's own, so a later paint may change it. Once the
  // caption fits again the hint is empty and the tip is cleared; a different tip set by the owner
  // fails the comparison above and is left alone.
  if (toolTip() == hint) FCaptionHint = hint;
}

QSize TDButton::sizeHint() const {
  TCanvas measure;
  measure.Font = Font;
  // Measured without the marks, which take no room when drawn, and with the unscaled font, because
  // Qt expects a size hint in logical pixels.
  const int textWidth = measure.TextWidth(DelAmpersands(DisplayCaption()));
  return {std::max(ScaleToDPI(75), textWidth + ScaleToDPI(10)), ScaleToDPI(25)};
}

bool TDButton::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Shortcut:
      // The caption's Alt mnemonic: focus and one click, at once. A letter that two buttons
      // share only moves the focus between them, so a press never clicks the wrong one.
      if (focusPolicy() != Qt::NoFocus) setFocus(Qt::ShortcutFocusReason);
      if (!static_cast<QShortcutEvent*>(Event)->isAmbiguous()) Click();
      return true;
    case QEvent::ShortcutOverride: {
      // The focused button is the active default: Enter is its own, not the default button's.
      auto* key = static_cast<QKeyEvent*>(Event);
      // Accepting the override makes Qt deliver Enter as an ordinary key press to keyPressEvent
      // instead of firing a shortcut. The test there must stay the same as this one, or an
      // accepted key would do nothing. Enter on the numeric keypad carries KeypadModifier, so that
      // bit is masked out.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Event->accept();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QAbstractButton::event(Event);
}

void TDButton::keyPressEvent(QKeyEvent* Event) {
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
      (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    Click();
    return;
  }
  QAbstractButton::keyPressEvent(Event);
}

void TDButton::paintEvent(QPaintEvent*) {
  ++FPaintCount;
  // Must precede FillFace, which draws from FLastPressed; in the other order the face would lag
  // one paint behind.
  UpdatePressedLook();
  FillFace();
  if (FFace.Empty()) return;
  QPainter painter(this);
  // The image uses the bitmap's memory without copying it, so the face must not be resized or
  // freed before drawImage has finished.
  const QImage image(FFace.Block(), FFace.Width(), FFace.Height(), qsizetype(FFace.ByteX()),
                     QImage::Format_ARGB32_Premultiplied);
  // Face pixels straight onto screen pixels; the rows run upwards in memory: drawn mirrored.
  const double ratio = PixelRatio();
  // Undoes the device scaling: at ratio 2 the 150 face pixels cover 75 logical units, one face
  // pixel to each screen pixel. The shift by the face height, still in face pixels, must come
  // before the flip, or the picture would land above the widget.
  if (ratio != 1) painter.scale(1 / ratio, 1 / ratio);
  painter.translate(0, FFace.Height());
  painter.scale(1, -1);
  painter.drawImage(0, 0, image);
}

void TDButton::resizeEvent(QResizeEvent* Event) {
  QAbstractButton::resizeEvent(Event);
  UpdateRegion();
}

void TDButton::enterEvent(QEnterEvent* Event) {
  QAbstractButton::enterEvent(Event);
  FHover = true;
  update();
}

void TDButton::leaveEvent(QEvent* Event) {
  QAbstractButton::leaveEvent(Event);
  FHover = false;
  update();
}

void TDButton::changeEvent(QEvent* Event) {
  QAbstractButton::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange) {
    // Qt also sends this event when a parent is enabled or disabled, so such a change overwrites a
    // value given earlier through SetEnabled.
    FEnabled = isEnabled();
    update();
  } else if (Event->type() == QEvent::ScreenChangeInternal) {
    // The new screen may have another pixel ratio, which changes the corner diameter although the
    // logical size stays the same.
    UpdateRegion();
    update();
  }
}

void TDButton::focusInEvent(QFocusEvent* Event) {
  QAbstractButton::focusInEvent(Event);
  update();
}

void TDButton::focusOutEvent(QFocusEvent* Event) {
  QAbstractButton::focusOutEvent(Event);
  update();
}
