/*
 * Gives menus the framework's own look, builds tool buttons from their items and opens documents.
 * PrepareMenu puts one shared TMenuStyle on a bar and its pop-ups; Qt then asks that style for
 * sizes and painting, and it turns each QAction into a TMenuItemLook for MeasureMenuItem and
 * DrawMenuItem. Shortcuts are kept as properties of the items and pictures in a map beside them,
 * filled when a pop-up first opens or a tool panel is built. These parts share unguarded static
 * data and belong on the main thread. ShellOpen uses a worker thread, which returns to the main
 * thread to open the document or report an error.
 */
#include "frame/uMenus.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QThread>
#include <QUrl>
#include <QDesktopServices>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <future>
#include <memory>
#include <thread>
#include <unordered_map>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "graphics/uColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"
#include "platform/pKeys.h"
#include "storage/uFiles.h"

// --- Sizes ----------------------------------------------------------------------------------

int MenuPixelsPerInch() {
  // Worked out at the first call and kept for the whole run. Called before the GUI application
  // exists, it would fix 96 for good, so the first call has to come after that.
  static const int ppi = [] {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen != nullptr ? RoundReal(screen->logicalDotsPerInch()) : 96;
  }();
  return ppi;
}
int MenuImageSize() { return ScaleToDPI(16); }

// --- Shortcut texts ---------------------------------------------------------------------------

static std::string KeyName(std::uint8_t Code) {
  struct Named {
    std::uint8_t Code;
    const char* Name;
  };
  static constexpr Named names[] = {
      {1, "L. Button"}, {2, "R. Button"}, {3, "Cancel"}, {4, "M.Button"}, {8, "BkSp"}, {9, "Tab"},
      {12, "Clear"}, {13, "Enter"}, {16, "Shift"}, {17, "Ctrl"}, {18, "Alt"}, {19, "Pause"},
      {20, "Caps Lock"}, {21, "Kana"}, {23, "Junja"}, {24, "Final"}, {25, "Hanja"}, {27, "ESC"},
      {28, "Convert"}, {29, "Nonconvert"}, {30, "Accept"}, {31, "Mode Change"}, {32, "Space"},
      {33, "PgUp"}, {34, "PgDn"}, {35, "End"}, {36, "Home"}, {37, "Left"}, {38, "Up"}, {39, "Right"},
      {40, "Down"}, {41, "Select"}, {42, "Print"}, {43, "Execute"}, {44, "Print Screen"}, {45, "Ins"},
      {46, "Del"}, {47, "Help"}, {91, "L.Win"}, {92, "R.Win"}, {93, "Apps"}, {106, "Num *"},
      {107, "Num +"}, {108, "Separator"}, {109, "Num -"}, {110, "Num ,"}, {111, "Num /"},
      {144, "Num Lock"}, {145, "Scroll Lock"}, {160, "L. Shift"}, {161, "R. Shift"},
      {162, "L. Control"}, {163, "R. Control"}, {164, "L. Alt"}, {165, "R. Alt"}, {170, "Search"},
      {172, "WWW"}, {180, "Mail"}, {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."},
      {191, "/"}, {192, "~"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"}, {229, "Process Key"},
      {246, "Attn"}, {247, "CRSEL"}, {248, "EXSEL"}, {249, "EREOF"}, {250, "Play"}, {251, "Zoom"},
      {252, "Noname"}, {253, "PA1"}, {254, "OEM Clear"}};
  // The codes of digits and capital letters are their ASCII values, so the code is its own name.
  if ((Code >= '0' && Code <= '9') || (Code >= 'A' && Code <= 'Z')) return std::string(1, char(Code));
  // 96 gives "Num 0" and 105 "Num 9"; below, 112 gives "F1" and 135 "F24".
  if (Code >= 96 && Code <= 105) return "Num " + std::to_string(Code - 96);
  if (Code >= 112 && Code <= 135) return "F" + std::to_string(Code - 111);
  for (const Named& n : names)
    if (n.Code == Code) return n.Name;
  return {};
}

// The low byte is the key and the higher bits are the modifiers. Each modifier is put in front of
// the text so far, so with all three the order reads Shift+Ctrl+Alt+key.
std::string ShortCutText(std::uint16_t ShortCut) {
  const std::uint8_t code = std::uint8_t(ShortCut & 0xFF);
  std::string text = code == 0 ? std::string() : KeyName(code);
  // A key without a name shows the whole number, modifier bits included; code 7 alone gives "SC:
  // 7".
  if (code != 0 && text.empty()) text = "SC: " + std::to_string(ShortCut);
  if (ShortCut & scAlt) text = "Alt+" + text;
  if (ShortCut & scCtrl) text = "Ctrl+" + text;
  if (ShortCut & scShift) text = "Shift+" + text;
  return text;
}

// --- Items ------------------------------------------------------------------------------------

std::string MenuItemName(const QAction* Item) {
  if (Item == nullptr) return {};
  // The item's own name wins. An item made by addMenu has none unless it is set, so the name of
  // its submenu stands in.
  if (!Item->objectName().isEmpty()) return Item->objectName().toStdString();
  if (const QMenu* menu = Item->menu()) return menu->objectName().toStdString();
  return {};
}

// Removes the marks of the access keys: "&Save && Exit" becomes "Save & Exit". A single "&" at the
// very end is dropped.
static std::string WithoutPrefixes(const std::string& Caption) {
  std::string text;
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
    else if (Caption[i] == '&') continue;
    text += Caption[i];
  }
  return text;
}

std::string MenuItemCaption(const QAction* Item) {
  return Item == nullptr ? std::string() : WithoutPrefixes(Item->text().toStdString());
}

// An item without the property gives 0, which means no shortcut throughout.
std::uint16_t MenuItemShortCut(const QAction* Item) {
  return Item == nullptr ? 0 : std::uint16_t(Item->property("ShortCut").toUInt());
}
// Stored as a property and not as Qt's own shortcut, so this call makes the text appear but does
// not register the key with Qt.
void SetMenuItemShortCut(QAction* Item, std::uint16_t ShortCut) { Item->setProperty("ShortCut", unsigned(ShortCut)); }

// The pictures of items, freed with their items.
static std::unordered_map<const QAction*, std::unique_ptr<TDBitmap>>& ItemBitmaps() {
  // The map is never destroyed, so an item that dies during static destruction can still remove
  // its entry.
  static auto* bitmaps = new std::unordered_map<const QAction*, std::unique_ptr<TDBitmap>>();
  return *bitmaps;
}

// Items without a picture share one empty bitmap. A found bitmap sits in its own allocation, so
// the reference survives growth of the map and ends when the item is destroyed.
const TDBitmap& MenuItemBitmap(const QAction* Item) {
  static const TDBitmap empty;
  const auto found = ItemBitmaps().find(Item);
  return found == ItemBitmaps().end() ? empty : *found->second;
}

void SetMenuItemBitmap(QAction* Item, const TDBitmap& Bitmap) {
  auto& slot = ItemBitmaps()[Item];
  if (!slot) {
    slot = std::make_unique<TDBitmap>();
    // Connected just once per item, when its slot is first made. The pointer serves only as a key
    // here, since the item is already being destroyed when the signal comes.
    QObject::connect(Item, &QObject::destroyed, [Item] { ItemBitmaps().erase(Item); });
  }
  slot->CopyFrom(&Bitmap);
  QImage image;
  Bitmap.ToBitmap(image);
  // The icon is set too, so Qt sees the same picture; a bitmap that yields no image clears it.
  Item->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

// "Open12" becomes "Open" and "View_3" becomes "View". The underscore goes only when digits
// followed it, so "View_" stays as it is; a name of digits alone becomes empty.
std::string MenuImageBaseName(const std::string& ItemName) {
  std::size_t end = ItemName.size();
  while (end > 0 && ItemName[end - 1] >= '0' && ItemName[end - 1] <= '9') --end;
  if (end < ItemName.size() && end > 0 && ItemName[end - 1] == '_') --end;
  return ItemName.substr(0, end);
}

// Goes from the most specific name to the most general: "ViewLogFile" gives "ViewLogFile",
// "ViewLog" and "View". Each round shortens the name, so the loop ends.
std::vector<std::string> MenuImageCandidates(const std::string& Name) {
  std::vector<std::string> names;
  std::string name = Name;
  while (!name.empty()) {
    names.push_back(name);
    std::size_t capital = name.size();
    while (capital > 0 && !(name[capital - 1] >= 'A' && name[capital - 1] <= 'Z')) --capital;
    // Cut before the last capital; none (or only the first letter) leaves nothing.
    name = capital > 1 ? name.substr(0, capital - 1) : std::string();
  }
  return names;
}

bool LoadMenuImage(TDBitmap& Bitmap, const std::string& Name) {
  // Emptied first, so a failed search leaves no old picture behind.
  Bitmap.FreeImage();
  for (const std::string& candidate : MenuImageCandidates(Name)) {
    const std::string fileName = GraphDir + "Images/" + candidate + ".png";
    if (!FileExists(fileName)) continue;
    TDBitmap picture;
    // The first file that exists decides: if it cannot be read, the search stops and no shorter
    // name is tried.
    if (!LoadFromFile(picture, fileName) || picture.Empty()) return false;
    // Flat pictures of few colours get a soft shine, like the rest of the framework's faces.
    if (picture.ColorCount(16) < 16) GenerateRGB(picture, 12, {clWhite, clBlack, clWhite, clBlack}, ef06, nullptr);
    Bitmap.Resize(MenuImageSize(), MenuImageSize(), nullptr, &picture);
    return !Bitmap.Empty();
  }
  return false;
}

// --- Drawing ----------------------------------------------------------------------------------

static TFont MenuFont() {
  TFont font;
  // Without a GUI application Qt has no menu font to ask for, so the default font is returned.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return font;
  const QFont menuFont = QApplication::font("QMenu");
  font.Name = menuFont.family().toStdString();
  // QFontInfo gives the real size in pixels; QFont::pixelSize() would be -1 for a font set in
  // points.
  font.Height = -QFontInfo(menuFont).pixelSize();
  font.PixelsPerInch = MenuPixelsPerInch();
  return font;
}

static bool IsSeparator(const TMenuItemLook& Item) { return Item.Caption == "-"; }

// Uses the same font, gaps and picture column as DrawMenuItem. Changing a distance in one needs
// the same change in the other, or captions and shortcuts run into each other.
TMenuItemSize MeasureMenuItem(TCanvas& Canvas, const TMenuItemLook& Item) {
  Canvas.Font = MenuFont();
  if (Item.Default) Canvas.Font.Style = fsBold;
  // A fixed sample with a tall and a descending letter gives every item in the same font the same
  // height, whatever its caption.
  const int textHeight = Canvas.TextHeight("Wg");
  // A separator is always 11 pixels high, independent of the font.
  if (IsSeparator(Item)) return {Item.Bar ? 0 : MenuIconSize(), 5 + 6};
  // The caption starts 6 pixels into its column; the same gap closes it on the right.
  int width = (Item.Bar ? 0 : MenuIconSize()) + 12 + Canvas.TextWidth(WithoutPrefixes(Item.Caption));
  if (Item.ShortCut != 0) width += Canvas.TextWidth(ShortCutText(Item.ShortCut)) + 8;
  if (Item.SubMenu) width += 8;
  return {width, 5 + textHeight};
}

// Factors of ScaleColor as 16.16 values.
static constexpr std::uint32_t Factor(double F) { return std::uint32_t(F * 65536 + 0.5); }

// Tests the centre of each pixel against the radius. With Size 5 and LineWidth 1 an unfilled
// circle draws the pixels whose distance is above 1.5 and at most 2.5.
static void FillCircle(TDBitmap& B, int X1, int Y1, int Size, int LineWidth, bool Filled, TColor Color) {
  const double r = Size / 2.0, cx = X1 + r, cy = Y1 + r;
  for (int y = Y1; y < Y1 + Size; ++y)
    for (int x = X1; x < X1 + Size; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= r && (Filled || d > r - LineWidth)) B.Bar(x, y, x, y, Color, ef16);
    }
}

// Canvas must be one that draws into Buffer, since shapes go through the one and text through the
// other. The layers are painted from back to front: background, picture column, caption and
// shortcut, arrow.
void DrawMenuItem(TDBitmap& Buffer, TCanvas& Canvas, const TMenuItemLook& Item, int Width, int Height) {
  Buffer.SetSize(Width, Height, clMenu);
  if (Buffer.Empty()) return;
  // The drawing calls take inclusive coordinates, so w and h are the last column and row.
  const int w = Width - 1, h = Height - 1;
  const TColor menu = ColorToRGB(clMenu);
  // The same size keeps the last item's pixels.
  Buffer.Bar(0, 0, w, h, menu, ef16);
  const bool selected = Item.Selected && !IsSeparator(Item);

  // Background.
  if (selected) {
    if (WindowBackgroundTexture) {
      const TColor base = Item.Bar ? menu : ColorToRGB(clHighlight);
      const TColor light = ScaleColor(base, Factor(1.333)), dark = ScaleColor(base, Factor(0.667));
      GenerateRGB(Buffer, 0, 0, w, h, 12, {light, dark, light, dark}, ef16, 0, nullptr);
      if (Item.Bar) Buffer.Border(0, 0, w, h, clBtnHighlight, clBtnShadow, 1, ef16);
    } else {
      Buffer.Bar(0, 0, w, h, clHighlight, ef16);
    }
  } else if (WindowBackgroundTexture) {
    if (Item.Bar) {
      // As 16.16 values these are 73728 and 57344, one eighth above and below 65536, which stands
      // for an unchanged colour.
      const TColor light = ScaleColor(menu, Factor(1.125)), dark = ScaleColor(menu, Factor(0.875));
      GenerateRGB(Buffer, 0, 0, w, h, 12, {light, dark, light, dark}, ef16, 0, nullptr);
    } else {
      // One continuous gradient down the whole menu, each item its own slice of it.
      const int n = std::max(Item.Count, 1), i = std::clamp(Item.Index, 0, n - 1);
      // The brightness falls from 1.25 at the top of the menu to 0.75 at its end. With four items,
      // item 1 runs from 1.125 to 1.0; item 2 starts at that same 1.0, so no seam shows.
      const auto at = [&](int k) { return ScaleColor(menu, std::uint32_t(65536 * (1.25 - 0.5 * k / n) + 0.5)); };
      GenerateRGB(Buffer, 0, 0, w, h, 12, {ScaleColor(menu, Factor(1.25)), ScaleColor(menu, Factor(0.75)), at(i), at(i + 1)},
                  ef16, 0, nullptr);
    }
  }

  if (IsSeparator(Item)) {
    // A dark line with a light one below it makes the groove.
    const int y = Height / 2 - 1;
    Buffer.Line(2, y, w - 2, y, clBtnShadow, ef16);
    Buffer.Line(2, y + 1, w - 2, y + 1, clBtnHighlight, ef16);
    return;
  }

  TColor text = Item.InactiveMenu ? clGrayText : clMenuText;
  // Selection outranks the grey of an inactive window.
  if (selected) text = Item.Bar ? clMenuText : clHighlightText;
  const int ppi = MenuPixelsPerInch();

  // Picture column of pop-ups.
  if (!Item.Bar) {
    const int icon = MenuIconSize();
    const int top = (Height - icon) / 2;
    // A picture takes the column before a circle or a tick. The border further down still shows
    // that such an item is checked.
    const TDBitmap* picture = Item.Picture != nullptr && !Item.Picture->Empty() ? Item.Picture : nullptr;
    if (picture != nullptr) {
      const int x = (icon - picture->Width()) / 2, y = (Height - picture->Height()) / 2;
      Buffer.Bmp(x, y, picture, ef16);
      // The picture of a disabled item is drawn in full first and then overlaid with the menu
      // colour.
      if (!Item.Enabled) Buffer.Bar(x, y, x + picture->Width() - 1, y + picture->Height() - 1, menu, ef10);
    } else if (Item.Radio) {
      // At a height of 24 the inset is 120 / 16 = 7, which leaves a circle of 10 pixels. The
      // circle never gets smaller than 3.
      const int inset = Height * 5 / 16;
      const int size = std::max(Height - 2 * inset, 3);
      FillCircle(Buffer, (icon - size) / 2, (Height - size) / 2, size, std::max(1, Height / 16), Item.Checked,
                 ColorToRGB(text));
    } else if (Item.Checked) {
      // A tick inside the column, its stroke growing with the screen's pixels per inch.
      const double s = icon / 22.0, x0 = (icon - 12 * s) / 2, y0 = (Height - 10 * s) / 2;
      // The tick is laid out for a column of 22 pixels, where s is 1 and the stroke 2. At 11
      // pixels s is 0.5, and the stroke stops at 1.5 instead of shrinking to 1.
      const double stroke = std::max(1.5, 2 * s);
      Buffer.LineF(text, ef16, x0 + 1 * s, y0 + 5 * s, x0 + 4.5 * s, y0 + 8.5 * s, stroke);
      Buffer.LineF(text, ef16, x0 + 4.5 * s, y0 + 8.5 * s, x0 + 11 * s, y0 + 1 * s, stroke);
    }
    if (Item.Checked) {
      // 1.35 pixels at 96 per inch and 2.7 at 192, rounded to whole pixels and at least 1.
      const int line = std::max(1, RoundReal(ppi * 1.35 / 96));
      Buffer.Border(0, std::max(top, 0), icon - 1, std::min(top + icon - 1, h), clBtnHighlight, clBtnShadow, line, ef16);
    }
  }

  // Caption, shortcut and the submenu's arrow.
  Canvas.Font = MenuFont();
  if (Item.Default) Canvas.Font.Style = fsBold;
  // A clear brush keeps the text from painting a box over the gradient.
  Canvas.Brush.Style = bsClear;
  const std::string& caption = Item.Caption;
  const std::string shortCut = Item.ShortCut != 0 ? ShortCutText(Item.ShortCut) : std::string();
  const int x = Item.Bar ? 6 : MenuIconSize() + 6;
  const int y = (Height - Canvas.TextHeight("Wg")) / 2;
  // Shortcuts are aligned to the right edge, with 8 pixels kept free for an arrow. At a width of
  // 200, a shortcut of 40 pixels on an item with a submenu starts at 200 - 6 - 8 - 40 = 146.
  const int shortCutX = Width - 6 - (Item.SubMenu ? 8 : 0) - (shortCut.empty() ? 0 : Canvas.TextWidth(shortCut));
  // dx moves the text both right and down. The shifted copy has to be written first, so that the
  // real text covers it and only an edge stays visible.
  const auto write = [&](int dx, TColor color) {
    Canvas.Font.Color = color;
    Canvas.DrawPrefixText(x + dx, y + dx, caption);
    if (!shortCut.empty()) Canvas.TextOut(shortCutX + dx, y + dx, shortCut);
  };
  if (!Item.Enabled) {
    // Engraved.
    write(1, ColorToRGB(clBtnHighlight));
    write(0, ColorToRGB(clBtnShadow));
  } else {
    if (!(selected && Item.Bar)) {
      // The weights of each mix add up to 65536: 8192 + 57344 and 12288 + 53248.
      const TColor shadow = selected ? MixColors(ColorToRGB(clHighlightText), ColorToRGB(clHighlight))
                            : Item.Bar ? MixColorsWeighted(text, menu, 8192, 57344)
                                       : MixColorsWeighted(text, menu, 12288, 53248);
      write(1, shadow);
    }
    write(0, ColorToRGB(text));
  }
  if (Item.SubMenu) {
    const TColor arrow = ColorToRGB(Item.Enabled ? text : clBtnShadow);
    const int cy = Height / 2, ax = Width - 10;
    // Four columns of 7, 5, 3 and 1 pixels form a triangle that points right.
    for (int k = 0; k < 4; ++k) Buffer.Line(ax + k, cy - 3 + k, ax + k, cy + 3 - k, arrow, ef16);
  }
}

// Counts visible items only, so hidden ones leave no jump in the gradient. An item that is not
// found gets index 0.
static int VisibleIndex(const QWidget* Menu, const QAction* Item, int& Count) {
  int index = 0;
  Count = 0;
  for (const QAction* action : Menu->actions()) {
    if (!action->isVisible()) continue;
    if (action == Item) index = Count;
    ++Count;
  }
  return index;
}

// Collects all that drawing and measuring need, so those two never touch the QAction. A null item
// gives the default look.
TMenuItemLook MenuItemLook(const QWidget* Menu, const QAction* Item, bool Selected) {
  TMenuItemLook look;
  if (Item == nullptr) return look;
  look.Bar = qobject_cast<const QMenuBar*>(Menu) != nullptr;
  // The "&" marks stay in the caption: DrawPrefixText receives them, and MeasureMenuItem removes
  // them itself.
  look.Caption = Item->isSeparator() ? "-" : Item->text().toStdString();
  look.ShortCut = MenuItemShortCut(Item);
  look.Selected = Selected;
  look.Enabled = Item->isEnabled();
  look.Checked = Item->isCheckable() && Item->isChecked();
  // Membership of an exclusive group makes the mark a circle, whether or not the item is checked.
  look.Radio = Item->actionGroup() != nullptr && Item->actionGroup()->isExclusive();
  if (const auto* menu = qobject_cast<const QMenu*>(Menu)) look.Default = menu->defaultAction() == Item;
  look.SubMenu = !look.Bar && Item->menu() != nullptr;
  // A bar whose pop-up is open belongs to the active window, though the pop-up has the focus.
  look.InactiveMenu = look.Bar && Menu->window() != nullptr && !Menu->window()->isActiveWindow() &&
                      QApplication::activePopupWidget() == nullptr;
  const TDBitmap& picture = MenuItemBitmap(Item);
  // Points into the picture map and is good only while the item lives, so a look is made for
  // immediate use and not kept.
  look.Picture = picture.Empty() ? nullptr : &picture;
  if (Menu != nullptr) look.Index = VisibleIndex(Menu, Item, look.Count);
  return look;
}

// --- The style ----------------------------------------------------------------------------------

namespace {

// Asks the style for the icon at its first use; until then it costs nothing.
class TDeferredIconEngine final : public QIconEngine {
 public:
  TDeferredIconEngine(const QStyle* Base, QStyle::StandardPixmap Which) : FBase(Base), FWhich(Which) {}

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    // Each drawing or size request goes through Icon(), so whichever comes first loads the
    // picture.
    Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().pixmap(Size, Mode, State);
  }
  QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override {
    return Icon().pixmap(Size, Scale, Mode, State);
  }
  QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().actualSize(Size, Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
    return Icon().availableSizes(Mode, State);
  }
  // Every style has these two arrows; asking would read the picture.
  bool isNull() override { return FMade ? FIcon.isNull() : false; }
  QString key() const override { return QStringLiteral("TDeferredIconEngine"); }
  QIconEngine* clone() const override {
    auto* copy = new TDeferredIconEngine(FBase, FWhich);
    // A copy takes over a loaded icon and its flag, so it does not ask the style a second time.
    copy->FIcon = FIcon;
    copy->FMade = FMade;
    return copy;
  }

 private:
  const QIcon& Icon() {
    if (!FMade) {
      // Set before asking, so an empty answer is remembered as well and not asked for again.
      FMade = true;
      // A style gone since (a menu's style is replaced) leaves the application's to ask.
      const QStyle* style = FBase ? FBase.data() : QApplication::style();
      if (style != nullptr) FIcon = style->standardIcon(FWhich);
    }
    return FIcon;
  }

  QPointer<const QStyle> FBase;
  QStyle::StandardPixmap FWhich;
  QIcon FIcon;
  bool FMade = false;
};

bool IsBarArrow(QStyle::StandardPixmap Which) {
  return Which == QStyle::SP_ToolBarHorizontalExtensionButton || Which == QStyle::SP_ToolBarVerticalExtensionButton;
}

// The desktop's style with the bar arrows deferred.
class TApplicationStyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option, const QWidget* Widget) const override {
    // The engine gets the base style and not this one. Asked again, this style would answer with
    // another deferred icon, and no picture would ever be reached.
    if (IsBarArrow(Which) && Option == nullptr) return DeferredStandardIcon(baseStyle(), Which);
    return QProxyStyle::standardIcon(Which, Option, Widget);
  }
};

// Every item of a prepared menu goes through MeasureMenuItem and DrawMenuItem.
class TMenuStyle final : public QProxyStyle {
 public:
  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override {
    if ((Element == CE_MenuItem || Element == CE_MenuBarItem) && Widget != nullptr) {
      // Qt's option does not name the action, so it is found by its rectangle. When none is found,
      // the base style draws the item.
      const QAction* item = ItemAt(Widget, Option->rect);
      if (item != nullptr) {
        TMenuItemLook look = MenuItemLook(Widget, item, Option->state & State_Selected);
        // Qt may draw an enabled action as disabled, for instance when the whole menu is; both
        // have to agree before it looks enabled.
        look.Enabled = look.Enabled && (Option->state & State_Enabled);
        // Each item is drawn into the shared buffer in its own coordinates and then copied to its
        // place in the menu.
        DrawMenuItem(FBuffer, FCanvas, look, Option->rect.width(), Option->rect.height());
        FBuffer.DrawToDC(*Painter, Option->rect.x(), Option->rect.y());
        return;
      }
    }
    if (Element == CE_MenuBarEmptyArea || Element == CE_MenuEmptyArea) {
      // Other elements are left to the base style, but empty areas are filled here, so that they
      // match the items' background.
      Painter->fillRect(Option->rect, QColor(QRgb(SwapRBOf(ColorToRGB(clMenu)))));
      return;
    }
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
  }

  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override {
    if ((Type == CT_MenuItem || Type == CT_MenuBarItem) && Widget != nullptr) {
      const auto* option = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
      if (option != nullptr) {
        const QAction* item = ItemByText(Widget, *option);
        TMenuItemLook look = item != nullptr ? MenuItemLook(Widget, item, false) : TMenuItemLook{};
        // Without a matching action the size comes from the option alone: its text, or a
        // separator, and whether it belongs to a bar.
        if (item == nullptr) {
          look.Caption = option->menuItemType == QStyleOptionMenuItem::Separator ? "-" : option->text.toStdString();
          look.Bar = Type == CT_MenuBarItem;
        }
        const TMenuItemSize size = MeasureMenuItem(FCanvas, look);
        return {size.Width, size.Height};
      }
    }
    return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
  }

  int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override {
    // The items fill the pop-up edge to edge inside its frame.
    if (Metric == PM_MenuHMargin || Metric == PM_MenuVMargin) return 0;
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
  }

  QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option, const QWidget* Widget) const override {
    if (IsBarArrow(Which) && Option == nullptr) return DeferredStandardIcon(baseStyle(), Which);
    return QProxyStyle::standardIcon(Which, Option, Widget);
  }

 private:
  // A TColor has red in its lowest byte, a QRgb in its third: 0x0000FF becomes 0xFF0000. QColor
  // ignores the alpha bits of a QRgb, so they may stay zero.
  static std::uint32_t SwapRBOf(std::uint32_t C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

  static const QAction* ItemAt(const QWidget* Widget, const QRect& Rect) {
    if (const auto* menu = qobject_cast<const QMenu*>(Widget)) {
      // An exact match of the rectangle comes first; the item under its centre is the fallback.
      for (QAction* a : menu->actions())
        if (a->isVisible() && menu->actionGeometry(a) == Rect) return a;
      return menu->actionAt(Rect.center());
    }
    if (const auto* bar = qobject_cast<const QMenuBar*>(Widget)) {
      for (QAction* a : bar->actions())
        if (a->isVisible() && bar->actionGeometry(a) == Rect) return a;
      return bar->actionAt(Rect.center());
    }
    return nullptr;
  }

  // While a menu lays itself out, items are known by their text only.
  static const QAction* ItemByText(const QWidget* Widget, const QStyleOptionMenuItem& Option) {
    const bool separator = Option.menuItemType == QStyleOptionMenuItem::Separator;
    QString text = Option.text;
    // Qt appends a shortcut to the option's text after a tab, which has to go before the
    // comparison with the action's own text.
    if (const qsizetype tab = text.indexOf('\t'); tab >= 0) text.truncate(tab);
    for (QAction* a : Widget->actions()) {
      if (!a->isVisible()) continue;
      if (separator ? a->isSeparator() : (!a->isSeparator() && a->text() == text)) return a;
    }
    return nullptr;
  }

  // Mutable because Qt's drawing and measuring methods are const. The canvas is built on the
  // buffer, so the buffer must be declared first.
  mutable TDBitmap FBuffer;
  mutable TBitmapCanvas FCanvas{FBuffer};
};

}  // namespace

QIcon DeferredStandardIcon(const QStyle* Base, int Which) {
  return QIcon(new TDeferredIconEngine(Base, QStyle::StandardPixmap(Which)));
}

void InstallApplicationStyle() {
  // A second call changes nothing, so the proxy is not installed twice.
  if (dynamic_cast<TApplicationStyle*>(QApplication::style()) != nullptr) return;
  QApplication::setStyle(new TApplicationStyle);
}

QStyle* MenuStyle() {
  static QStyle* style = [] {
    auto* s = new TMenuStyle();
    // A widget does not take ownership of a style set on it, so the application object owns this
    // one. The first call must therefore come after that object exists.
    s->setParent(qApp);
    return s;
  }();
  return style;
}

// Pictures are read when a menu first opens, not at the program's start.
static void LoadMenuPictures(QMenu* Menu) {
  // The flag is set even when no picture is found, so the files are searched for once per menu.
  // Items must be in the menu by then to get a picture.
  if (Menu->property("PicturesLoaded").toBool()) return;
  Menu->setProperty("PicturesLoaded", true);
  for (QAction* item : Menu->actions()) {
    // An icon or picture set by the program itself is kept.
    if (item->isSeparator() || !item->icon().isNull() || !MenuItemBitmap(item).Empty()) continue;
    TDBitmap picture;
    if (LoadMenuImage(picture, MenuImageBaseName(MenuItemName(item)))) SetMenuItemBitmap(item, picture);
  }
}

// May be called again after submenus are added: the style is simply set again and new submenus are
// reached, while the property keeps the picture loading from being connected twice.
void PrepareMenu(QMenu* Menu) {
  if (Menu == nullptr) return;
  Menu->setStyle(MenuStyle());
  if (!Menu->property("Prepared").toBool()) {
    Menu->setProperty("Prepared", true);
    QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Menu] { LoadMenuPictures(Menu); });
  }
  for (QAction* item : Menu->actions())
    if (item->menu() != nullptr) PrepareMenu(item->menu());
}

namespace {
// The bar's captions are drawn in the colours of an active or an inactive window. Qt repaints a
// widget on its window's activation only when the palette's two groups differ, so the bar is
// asked to repaint here; without it the captions keep the look of the window's first paint.
class TBarActivation final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate || type == QEvent::ActivationChange)
      static_cast<QWidget*>(Watched)->update();
    return false;
  }
};
}  // namespace

void PrepareMenu(QMenuBar* Menu) {
  if (Menu == nullptr) return;
  Menu->setStyle(MenuStyle());
  // Read before the property is set, because the connections to the pop-ups below must also be
  // made just once. Pop-ups have to be in the bar at the first call to get them.
  const bool first = !Menu->property("Prepared").toBool();
  if (first) {
    Menu->setProperty("Prepared", true);
    Menu->installEventFilter(new TBarActivation(Menu));
  }
  for (QAction* item : Menu->actions()) {
    QMenu* popup = item->menu();
    if (popup == nullptr) continue;
    PrepareMenu(popup);
    // An open pop-up gives the bar the look of an active window, even where the window
    // manager has not activated it: the whole bar changes, not only the item opened.
    if (first) {
      QObject::connect(popup, &QMenu::aboutToShow, Menu, qOverload<>(&QWidget::update));
      QObject::connect(popup, &QMenu::aboutToHide, Menu, qOverload<>(&QWidget::update));
    }
  }
}

// --- Tool buttons -----------------------------------------------------------------------------

namespace {
// Whether anyone but Qt's own menus and groups listens to the item's "triggered": each menu or
// bar that shows the item and its action group connect to it themselves. QObject keeps its
// count of receivers protected; a class of our own may name it, and the member pointer it gets is
// one of QObject, called on the item as it is (the item is no object of ours to cast to).
struct TActionPeek : QObject {
  static bool HasHandler(const QAction* Item) {
    // Counts the connections that Qt makes itself. An item in one menu and one group has 2 of
    // them; a click handler makes 3, and 3 > 2 reveals it.
    int own = Item->actionGroup() != nullptr ? 1 : 0;
    for (const QObject* o : Item->associatedObjects())
      if (qobject_cast<const QMenu*>(o) != nullptr || qobject_cast<const QMenuBar*>(o) != nullptr) ++own;
    constexpr int (QObject::*receivers)(const char*) const = &TActionPeek::receivers;
    return (Item->*receivers)(SIGNAL(triggered(bool))) > own;
  }
};
}  // namespace

// Decides which items deserve a button: visible, named, with a handler and a picture, and neither
// in the list nor named "View...". The pictures must have been loaded before, or every item fails
// the test.
static bool ToolItem(const QAction* Item) {
  static const char* const excluded[] = {"Exit1",           "DeleteFile1",     "ShowSplashScreen1", "PrinterSetup1",
                                         "FileExtensions1", "Sounds1",         "RegisterStartup1"};
  const std::string name = MenuItemName(Item);
  if (name.empty() || !Item->isVisible() || Item->menu() != nullptr || Item->isSeparator()) return false;
  if (!TActionPeek::HasHandler(Item) || MenuItemBitmap(Item).Empty()) return false;
  for (const char* e : excluded)
    if (name == e) return false;
  return name.rfind("View", 0) != 0;
}

static void AddToolButtons(const QList<QAction*>& Items, const std::string& GroupName, QWidget* Panel) {
  bool first = true;
  const int size = MenuIconSize();
  // The first free column to the right of all child widgets. QRect::right() is the last column
  // inside, hence the + 1.
  const auto nextX = [Panel] {
    int x = 0;
    for (const QObject* child : Panel->children())
      if (child->isWidgetType()) x = std::max(x, static_cast<const QWidget*>(child)->geometry().right() + 1);
    return x;
  };
  for (QAction* item : Items) {
    if (!ToolItem(item)) continue;
    // The divider waits for the group's first real button, so a group without buttons leaves no
    // line and the panel never starts with one.
    if (first && !GroupName.empty() && !Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
      auto* bevel = new QFrame(Panel);
      bevel->setObjectName(QString::fromStdString(GroupName + "Bevel"));
      bevel->setFrameShape(QFrame::VLine);
      bevel->setFrameShadow(QFrame::Sunken);
      bevel->setGeometry(nextX(), 0, 7, size);
      bevel->show();
    }
    first = false;
    auto* button = new TDButton(Panel);
    button->setObjectName(QString::fromStdString(MenuItemName(item) + "I"));
    std::string hint = Translate(MenuItemCaption(item));
    if (MenuItemShortCut(item) != 0) hint += " (" + ShortCutText(MenuItemShortCut(item)) + ")";
    button->setToolTip(QString::fromStdString(hint));
    button->SetColor(clBtnFace);
    button->SetHighlight(hlNone);
    button->Tag = item->property("Tag").toInt();
    button->SetGlyph(&MenuItemBitmap(item));
    // The button goes through the action, so a disabled item ignores the click. The item is held
    // by plain pointer and has to outlive the button.
    button->OnClick = [item](TDButton*) { item->trigger(); };
    button->setGeometry(nextX(), 0, size, size);
    button->show();
  }
}

void FillToolPanel(QMenuBar* Menu, QWidget* Panel) {
  if (Menu == nullptr || Panel == nullptr) return;
  for (QAction* top : Menu->actions()) {
    const std::string name = MenuItemName(top);
    if (name == "Help1" || top->menu() == nullptr) continue;
    // The pop-up may not have been opened yet, so its pictures are loaded here, before ToolItem
    // asks for them.
    LoadMenuPictures(top->menu());
    AddToolButtons(top->menu()->actions(), name, Panel);
  }
}

void FillToolPanel(QMenu* Menu, QWidget* Panel) {
  if (Menu == nullptr || Panel == nullptr) return;
  LoadMenuPictures(Menu);
  AddToolButtons(Menu->actions(), {}, Panel);
}

// Pairs the items from the end, so the two menus may differ at the top: with 5 and 3 items, the
// last three of Source go to the three of Dest. Submenus are matched in the same way.
void CopyMenuStates(const QMenu* Source, QMenu* Dest) {
  if (Source == nullptr || Dest == nullptr) return;
  const QList<QAction*> from = Source->actions(), to = Dest->actions();
  for (qsizetype i = 1; i <= std::min(from.size(), to.size()); ++i) {
    const QAction* s = from[from.size() - i];
    QAction* d = to[to.size() - i];
    d->setText(s->text());
    // Qt ignores setChecked on an item that is not checkable, so this has to come first.
    if (s->isChecked() && !d->isCheckable()) d->setCheckable(true);
    d->setChecked(s->isChecked());
    d->setEnabled(s->isEnabled());
    d->setVisible(s->isVisible());
    if (s->menu() != nullptr && d->menu() != nullptr) CopyMenuStates(s->menu(), d->menu());
  }
}

// --- Opening documents --------------------------------------------------------------------------

std::function<bool(const QUrl& Url)> ShellOpenHandler = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };

// Atomic because each worker lowers it from its own thread.
static std::atomic<int> ShellWorkers{0};
int ShellOpenRunning() { return ShellWorkers.load(); }

// Only decides what to open and opens nothing. A refusal returns an empty URL and puts the reason
// into Error, which is empty on success.
QUrl ShellOpenUrl(const std::string& FileName, std::string& Error) {
  Error.clear();
  const std::string name = ExpandVariables(FileName);
  if (name.empty()) {
    Error = "No file name";
    return {};
  }
  // A scheme of two letters or more: a web or mail address. Anything else is a file name,
  // relative to the program's folder; a leading "-" stays part of the name.
  const std::size_t colon = name.find(':');
  // A colon at index 1, as in "C:", is too early for a scheme. In "https:" it is at 5, and all
  // characters before it are allowed ones.
  const bool hasScheme = colon != std::string::npos && colon >= 2 &&
                         std::all_of(name.begin(), name.begin() + std::ptrdiff_t(colon), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                         }) &&
                         std::isalpha(static_cast<unsigned char>(name[0]));
  if (hasScheme) {
    const QUrl url(QString::fromStdString(name), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A web address needs a host; without one it falls through to the error below.
    if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty()) return url;
    if (url.isValid() && scheme == "mailto") return url;
    if (url.isValid() && scheme == "file" && url.isLocalFile()) {
      const std::string path = url.toLocalFile().toStdString();
      if (FileExists(path) || DirectoryExists(path)) return url;
      Error = ErrorCodeToStr(ENOENT);
      return {};
    }
    Error = "Only web (http, https) and mail addresses can be opened";
    return {};
  }
  const std::string path = ExpandDir(name);
  // Folders pass as well as files, which the entry for all log files depends on.
  if (!FileExists(path) && !DirectoryExists(path)) {
    Error = ErrorCodeToStr(ENOENT);
    return {};
  }
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

// Runs Work on the main thread and waits for its result.
template <typename T>
static T OnMainThread(const std::function<T()>& Work) {
  QCoreApplication* app = QCoreApplication::instance();
  // Already on the main thread, the work runs directly: queueing it and then waiting would block
  // the very thread that has to run it.
  if (app == nullptr || QThread::currentThread() == app->thread()) return Work();
  // The worker waits on a promise, not in the toolkit's blocking call, whose wait thread checkers
  // cannot see. A call the main thread never runs (the application ended) answers T{}.
  auto done = std::make_shared<std::promise<T>>();
  std::future<T> result = done->get_future();
  // Work is captured by reference, which holds because this thread waits here until it has run.
  QMetaObject::invokeMethod(app, [done, &Work] { done->set_value(Work()); }, Qt::QueuedConnection);
  try {
    return result.get();
  } catch (const std::future_error&) {
    return T{};
  }
}

static void ShellOpenWork(const std::string& FileName) {
  for (;;) {
    std::string error;
    // Resolved anew in each round, so a file that has appeared since the last error is found on a
    // retry.
    const QUrl url = ShellOpenUrl(FileName, error);
    bool opened = false;
    if (url.isValid() && !url.isEmpty()) {
      opened = OnMainThread<bool>([&url] { return ShellOpenHandler != nullptr && ShellOpenHandler(url); });
      if (!opened) error = "No program was found to open it";
    }
    if (opened) return;
    // The question runs on the main thread too, and its answer decides whether another round
    // follows.
    if (!OnMainThread<bool>([&] { return IOErrorRetry(FileName, error); })) return;
  }
}

void ShellOpen(const std::string& FileName, const std::string& Parameters) {
  MainLogAdd("ShellExecute " + FileName + " " + Parameters, mlDebug);
  // Raised before the thread starts, so ShellOpenRunning() counts the job as soon as this call
  // returns.
  ++ShellWorkers;
  // The name is copied because the caller's string may be gone before the worker reads it. The
  // thread is detached, so the caller does not wait for the program or an error dialog.
  std::thread([FileName] {
    ShellOpenWork(FileName);
    --ShellWorkers;
  }).detach();
}
