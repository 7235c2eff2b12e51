/*
 * Runs one shared colour dialog whose swatches, bars, number fields and menu edit the same current
 * colour. That colour is held three ways: as chosen (perhaps a system colour or none), as plain
 * RGB, and as packed hue, lightness and saturation. The handlers set these first, then redraw the
 * controls from them, and report to the caller's callback last. GetColor runs the form either
 * modally, handing the result back on OK, or as a live preview that reports changes as they happen
 * and takes them back on cancel.
 */
#include "dialogs/uGColor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "dialogs/uOptions.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "graphics/uColor.h"
#include "graphics/uMath.h"
#include "storage/uDIniFile.h"

TfGColor* fGColor = nullptr;

namespace {

QString Q(const std::string& S) { return QString::fromUtf8(S); }

// The tags are positions in Images and Edits, and for red, green and blue also the byte number
// within an RGB value, so red is the lowest byte. Renumbering them breaks both uses.
constexpr int TagR = 0, TagG = 1, TagB = 2, TagH = 3, TagL = 4, TagS = 5, TagRGBA = -1;
constexpr const char* ColorSection = "ColorDialog";

// The system colours of the pop-up menu, by tag.
constexpr const char* MenuColorNames[] = {
    "ScrollBar", "Background", "ActiveCaption", "InactiveCaption", "Menu", "Window", "WindowFrame",
    "MenuText", "WindowText", "CaptionText", "ActiveBorder", "InactiveBorder", "AppWorkSpace", "Highlight",
    "HighlightText", "BtnFace", "BtnShadow", "GrayText", "BtnText", "InactiveCaptionText", "BtnHighlight",
    "3DDkShadow", "3DLight", "InfoText", "InfoBk"};
// Also the loop limit in the constructor, where the one tag beyond the table stands for "None".
constexpr int MenuColorCount = int(std::size(MenuColorNames));

constexpr TColor VGAColors[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
                                  clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};

// A channel kept at Bits bits and spread back over 0..255.
int KeepBits(int C, int Bits) {
  // With C = 200 and 5 bits, 200 >> 3 is 25 and 25 * 255 / 31 gives 205. The division by top makes
  // a full channel come out as 255 again, which a plain shift back would not.
  const int top = (1 << Bits) - 1;
  return (C >> (8 - Bits)) * 255 / top;
}

std::uint32_t ReplaceByte(std::uint32_t V, int Byte, int Value) {
  // Value is cut to its low 8 bits, so an excess cannot spill into the neighbouring byte.
  const int shift = 8 * Byte;
  return (V & ~(0xFFu << shift)) | (std::uint32_t(Value) & 0xFF) << shift;
}

// The HLS parts in the packed value's order: hue (16 bits), lightness, saturation.
std::uint32_t ReplaceHLS(std::uint32_t HLS, int Tag, int Value) {
  switch (Tag) {
    case TagH: return (HLS & 0xFFFF0000u) | (std::uint32_t(Value) & 0xFFFF);
    case TagL: return ReplaceByte(HLS, 2, Value);
    default: return ReplaceByte(HLS, 3, Value);
  }
}

// The program's number writing switches, set back however the writing ends.
class TNumberFormatGuard {
 public:
  // The switches are global, so they are remembered before UpdateEdits changes them for
  // hexadecimal writing.
  TNumberFormatGuard() : FBase(NumericBase), FGrouping(UseThousandSeparator) {}
  ~TNumberFormatGuard() {
    NumericBase = FBase;
    UseThousandSeparator = FGrouping;
  }
  // A copy would put the old settings back a second time, at some later moment.
  TNumberFormatGuard(const TNumberFormatGuard&) = delete;
  TNumberFormatGuard& operator=(const TNumberFormatGuard&) = delete;

 private:
  int FBase;
  bool FGrouping;
};

// A drop-down list as the options file reads and writes it. A stored index that the list does
// not have (a damaged or foreign file) leaves the present choice: the depth table is indexed by it.
class TComboBoxRW final : public TRWComboBoxControl {
 public:
  explicit TComboBoxRW(QComboBox& Box) : FBox(Box) {}
  std::string Name() const override { return FBox.objectName().toStdString(); }
  bool IsDropDownList() const override { return true; }
  int ItemIndex() const override { return FBox.currentIndex(); }
  void SetItemIndex(int Index) override {
    // The count is taken from the box as it is now, so the items must be in place before the
    // options are read.
    if (Index >= 0 && Index < FBox.count()) FBox.setCurrentIndex(Index);
  }
  std::string Text() const override { return FBox.currentText().toStdString(); }
  // The choice is made by index alone; a stored text has nothing to change here.
  void SetText(const std::string&) override {}
  void SetChangeEventEnabled(bool Enabled) override { FBox.blockSignals(!Enabled); }

 private:
  QComboBox& FBox;
};

// The frame around the swatch of the current colour: a square pen in the highlight colour.
class TShapeBorder final : public QWidget {
 public:
  // The border lies over the swatch, so mouse events have to pass through it to reach the swatch
  // below.
  explicit TShapeBorder(QWidget* Parent) : QWidget(Parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int pen = ScaleToDPI(2);
    painter.fillRect(0, 0, width(), pen, ToQColor(clHighlight));
    painter.fillRect(0, height() - pen, width(), pen, ToQColor(clHighlight));
    painter.fillRect(0, 0, pen, height(), ToQColor(clHighlight));
    painter.fillRect(width() - pen, 0, pen, height(), ToQColor(clHighlight));
  }
};

}  // namespace

// --- Colour values ----------------------------------------------------------------------------

TColor BasicColor(int Index) {
  // The index runs through four groups: 0 to 11 pure hues, 12 to 23 the same hues at half
  // strength, 24 to 31 black and seven greys, and from 32 on the extra colours. The constructor's
  // swatch layout relies on the same borders. An index outside the range gives black.
  static constexpr int Hues[12] = {0, 128, 255, 382, 510, 638, 765, 892, 1020, 1148, 1275, 1402};
  static constexpr int Greys[7] = {64, 96, 128, 160, 192, 224, 255};
  // Red is the lowest byte here as well: 0xF0CAA6 has red 0xA6, green 0xCA and blue 0xF0.
  static constexpr TColor Extras[5] = {0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x228B22};
  if (Index < 0 || Index >= BasicColorCount) return clBlack;
  if (Index < 12) return SpectrumColor(Hues[Index]);
  if (Index < 24) {
    const std::uint32_t c = SpectrumColor(Hues[Index - 12]);
    // The added 1 rounds up: 255 becomes 128, while 0 stays 0.
    return MakeRGB((RedOf(c) + 1) / 2, (GreenOf(c) + 1) / 2, (BlueOf(c) + 1) / 2);
  }
  if (Index == 24) return clBlack;
  // The multiplication copies the grey into the three channels: index 25 gives 64, that is
  // 0x404040.
  if (Index < 32) return Greys[Index - 25] * 0x010101u;
  return Extras[Index - 32];
}

std::uint32_t ReduceColorDepth(std::uint32_t RGB, int Bits) {
  const int r = RedOf(RGB), g = GreenOf(RGB), b = BlueOf(RGB);
  switch (Bits) {
    case 1: return ContrastColor(ContrastColor(RGB & 0xFFFFFF));
    case 4: {
      TColor best = clBlack;
      // Larger than the greatest possible distance, 3 * 255 = 765, so the first colour in the
      // table always replaces it.
      int bestDistance = 1 << 30;
      for (const TColor c : VGAColors) {
        const int d = std::abs(RedOf(c) - r) + std::abs(GreenOf(c) - g) + std::abs(BlueOf(c) - b);
        // 0xA0A0A0 is 96 away from both clGray and clSilver; clSilver stands later in the table
        // and is taken. The order of VGAColors therefore matters.
        if (d <= bestDistance) {  // the later colour wins a tie
          bestDistance = d;
          best = c;
        }
      }
      return best;
    }
    case 15: return MakeRGB(KeepBits(r, 5), KeepBits(g, 5), KeepBits(b, 5));
    case 18: return MakeRGB(KeepBits(r, 6), KeepBits(g, 6), KeepBits(b, 6));
    case 24: return RGB & 0xFFFFFF;
    default: return RGB;
  }
}

// --- The bar control --------------------------------------------------------------------------

void TColorBar::FillBitmap() {
  // Counts the fills and leaves the work to the base class.
  ++FFills;
  TDImage::FillBitmap();
}

void TColorBar::mousePressEvent(QMouseEvent* Event) {
  // The position is turned into bitmap columns first, the unit BarPick calculates in.
  if (Event->button() == Qt::LeftButton && OnPick) OnPick(this, ToBitmap(Event->position()).x());
  TDImage::mousePressEvent(Event);
}

void TColorBar::mouseMoveEvent(QMouseEvent* Event) {
  // A move event carries the held buttons in buttons(); button() is empty for it. While the button
  // is held Qt keeps sending moves from outside the bar, so X may lie beyond either end and
  // BarPick clamps it.
  if ((Event->buttons() & Qt::LeftButton) && OnPick) OnPick(this, ToBitmap(Event->position()).x());
  TDImage::mouseMoveEvent(Event);
}

// --- The form ---------------------------------------------------------------------------------

TfGColor::TfGColor() : TDModalForm("fGColor"), FMessages(std::make_unique<TParserMessages>()) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FSizeable = false;
  SetCaption(Translate("Enter color"));
  SetBackground(baGradient);
  auto at = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ScaleToDPI(x), ScaleToDPI(y), ScaleToDPI(width), ScaleToDPI(height));
  };
  auto button = [this](const char* name, const char* caption) { return new TDButton(name, Translate(caption), this); };

  // Basic colours and the four colour displays.
  BevelBasicColors = new QFrame(this);
  BevelBasicColors->setObjectName("BevelBasicColors");
  BevelBasicColors->setFrameStyle(QFrame::Box | QFrame::Sunken);
  at(BevelBasicColors, 8, 8, 248, 82);
  for (int i = 0; i < BasicColorCount; ++i) {
    auto* swatch = new TDLabel("Swatch" + std::to_string(i), "", BevelBasicColors);
    swatch->SetBevelOuter(bvNone);
    swatch->SetBorderStyle(bsSingle);
    swatch->SetColor(BasicColor(i));
    swatch->Tag = i;
    // Two rows of twelve, then the rows starting at 24 and 32. Swatch 13 lands at x = 28, y = 22,
    // swatch 25 at x = 28, y = 42, and swatch 32 at x = 8, y = 60.
    const int x = i < 24 ? (i % 12) * 20 + 8 : i < 32 ? (i - 24) * 20 + 8 : (i - 32) * 20 + 8;
    const int y = i < 24 ? (i / 12) * 18 + 4 : i < 32 ? 42 : 60;
    at(swatch, x, y, 16, 16);
    swatch->OnClick = [this](TDLabel* Sender) { SwatchClick(Sender->Tag); };
    Swatches[std::size_t(i)] = swatch;
  }
  ShapeBorder = new TShapeBorder(BevelBasicColors);
  ShapeBorder->setObjectName("ShapeBorder");
  ShapeBorder->hide();

  const struct {
    TDButton** Panel;
    const char* Name;
    const char* Title;
    int X, Y;
  } panels[] = {{&PanelPrevious, "PanelPrevious", "Previous", 264, 8},
                {&PanelCurrent, "PanelCurrent", "Current", 376, 8},
                {&PanelDefaultColor, "PanelDefaultColor", "Default", 264, 50},
                {&PanelNowBitColor, "PanelNowBitColor", "Reduced", 376, 50}};
  // Panel points at the form's member, so one loop can create all four buttons and store each in
  // its place.
  for (const auto& p : panels) {
    auto* title = new QLabel(Q(Translate(p.Title)), this);
    at(title, p.X, p.Y, 105, 14);
    *p.Panel = new TDButton(p.Name, "", this);
    at(*p.Panel, p.X, p.Y + 14, 105, 26);
    (*p.Panel)->setFocusPolicy(Qt::NoFocus);
  }
  // This panel only displays: it has no OnClick, and mouse events go past it to the form.
  PanelCurrent->setAttribute(Qt::WA_TransparentForMouseEvents);
  PanelPrevious->OnClick = [this](TDButton*) {
    SetColor(FPrevious);
    UpdateAll();
  };
  PanelDefaultColor->OnClick = [this](TDButton*) {
    SetColor(FDefault);
    UpdateAll();
  };
  // Makes the reduced colour the current one. It is a plain RGB value, so a system colour loses
  // its identity here.
  PanelNowBitColor->OnClick = [this](TDButton*) {
    SetColor(ReducedColor());
    UpdateAll();
  };

  // One row a channel: label, number field, bar, and for red, green and blue the invert button.
  const struct {
    const char* Caption;
    TColor Pure;
    const char* Name;
  } rows[] = {{"&Red", clRed, "R"},   {"&Green", clLime, "G"},     {"&Blue", clBlue, "B"},
              {"&Hue", clNone, "H"}, {"&Lightness", clNone, "L"}, {"&Saturation", clNone, "S"}};
  for (int tag = 0; tag < 6; ++tag) {
    // Rows are 25 apart, with a gap of 6 before the hue row: tag 3 gives 98 + 75 + 6 = 179.
    const int y = 98 + tag * 25 + (tag >= TagH ? 6 : 0);
    QWidget* label = nullptr;
    if (tag < TagH) {
      auto* l = new TDLabel(std::string("Label") + rows[tag].Name, Translate(rows[tag].Caption), this);
      l->SetColor(MixColors(clBtnFace, rows[tag].Pure));
      l->SetBevelOuter(bvNone);
      (tag == TagR ? LabelR : tag == TagG ? LabelG : LabelB) = l;
      label = l;
    } else {
      auto* l = new QLabel(Q(Translate(rows[tag].Caption)), this);
      l->setObjectName(Q(std::string("Label") + rows[tag].Name));
      (tag == TagH ? LabelH : tag == TagL ? LabelL : LabelS) = l;
      label = l;
    }
    at(label, 8, y, 68, 21);
    auto* edit = new TDEdit(std::string("Edit") + rows[tag].Name, this);
    edit->Tag = tag;
    at(edit, 80, y, 72, 21);
    Edits[std::size_t(tag)] = edit;
    if (auto* l = qobject_cast<TDLabel*>(label))
      l->SetFocusControl(edit);
    else
      static_cast<QLabel*>(label)->setBuddy(edit);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    // Rows without an invert button have a longer bar. Both kinds end at the same edge: 156 + 325
    // = 481 = 414 + 67.
    at(panel, 156, y, tag < TagH ? 252 : 325, 21);
    auto* image = new TColorBar(panel);
    image->setObjectName(Q(std::string("Image") + rows[tag].Name));
    image->setGeometry(1, 1, panel->width() - 2, panel->height() - 2);
    image->SetHotTrack(false);
    // Sender is the TColorBar this callback was set on, so the downcast holds.
    image->OnFill = [this](TDImage* Sender) { ImageFill(static_cast<TColorBar*>(Sender)); };
    image->OnPick = [this](TColorBar* Sender, int X) { BarPick(Sender, X); };
    Images[std::size_t(tag)] = image;
    if (tag < TagH) {
      auto* invert = button((std::string("Button") + rows[tag].Name).c_str(), "&Invert");
      invert->Tag = tag;
      at(invert, 414, y, 67, 21);
      invert->OnClick = [this](TDButton* Sender) { ButtonRGBAClick(Sender->Tag); };
      (tag == TagR ? ButtonR : tag == TagG ? ButtonG : ButtonB) = invert;
    }
  }
  EditR = Edits[TagR];
  EditG = Edits[TagG];
  EditB = Edits[TagB];
  EditH = Edits[TagH];
  EditL = Edits[TagL];
  EditS = Edits[TagS];
  ImageR = Images[TagR];
  ImageG = Images[TagG];
  ImageB = Images[TagB];
  ImageH = Images[TagH];
  ImageL = Images[TagL];
  ImageS = Images[TagS];

  LabelRGBA = new QLabel(Q(Translate("RGB&A")), this);
  at(LabelRGBA, 8, 256, 68, 21);
  EditRGBA = new TDEdit("EditRGBA", this);
  EditRGBA->Tag = TagRGBA;
  at(EditRGBA, 80, 256, 100, 21);
  LabelRGBA->setBuddy(EditRGBA);

  ComboBoxNF = new QComboBox(this);
  ComboBoxNF->setObjectName("ComboBoxNF");
  ComboBoxNF->addItem(Q(Translate("Decadic")));
  ComboBoxNF->addItem(Q(Translate("Hexadecimal")));
  at(ComboBoxNF, 188, 256, 108, 21);
  ComboBoxBitDepth = new QComboBox(this);
  ComboBoxBitDepth->setObjectName("ComboBoxBitDepth");
  at(ComboBoxBitDepth, 304, 256, 72, 21);

  ButtonOk = button("ButtonOk", "&OK");
  ButtonOk->SetDefault(true);
  ButtonCancel = button("ButtonCancel", "&Cancel");
  ButtonCancel->SetCancel(true);
  ButtonApply = button("ButtonApply", "&Apply");
  ButtonApply->hide();
  at(ButtonOk, 489 - 16 - 150, 314 - 8 - 23, 75, 23);
  at(ButtonCancel, 489 - 8 - 75, 314 - 8 - 23, 75, 23);
  at(ButtonApply, 8, 314 - 8 - 23, 75, 23);
  setFixedSize(ScaleToDPI(489), ScaleToDPI(314));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // Runs one step beyond the table to add "None", which carries the tag -1 that ColorClick turns
  // into clNone.
  for (int tag = 0; tag <= MenuColorCount; ++tag) {
    const bool none = tag == MenuColorCount;
    QAction* item = PopupMenu1->addAction(Q(Translate(none ? "None" : MenuColorNames[tag])));
    item->setObjectName(Q(std::string(none ? "None" : MenuColorNames[tag]) + "1"));
    const int itemTag = none ? -1 : tag;
    item->setData(itemTag);
    connect(item, &QAction::triggered, this, [this, itemTag] { ColorClick(itemTag); });
  }
  // The icons are drawn anew at each opening, so they show the system colours in force at that
  // moment.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateMenuIcons(); });
  // The lists keep the context event to themselves; the displays pass it on to the form.
  for (QComboBox* box : {ComboBoxBitDepth, ComboBoxNF}) {
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint& At) { PopupMenu1->popup(box->mapToGlobal(At)); });
  }

  for (TDEdit* edit : {EditR, EditG, EditB, EditRGBA, EditH, EditL, EditS})
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChange(edit); });
  // The bit depth changes the reduced display, whereas the number format below changes only how
  // the fields are written and so needs no report to the callback.
  connect(ComboBoxBitDepth, &QComboBox::currentIndexChanged, this, [this] { UpdateAll(); });
  connect(ComboBoxNF, &QComboBox::currentIndexChanged, this, [this] { UpdateEdits(nullptr); });
  ButtonOk->OnClick = [this](TDButton*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](TDButton*) { ButtonCancelClick(); };
  ButtonApply->OnClick = [this](TDButton*) { Apply(); };

  FinishCreate();
  // Numbers with a translated unit: filled after the form's translation, which would look the
  // whole item up.
  for (const int bits : ColorDepths) ComboBoxBitDepth->addItem(QString::number(bits) + Q(Translate(" bit")));
  // The last depth is the preset. The stored choice is read after it and may replace it; in the
  // other order the preset would win.
  ComboBoxBitDepth->setCurrentIndex(int(ColorDepths.size()) - 1);
  RWColorOptions(false);
  SetColor(clBlack);
}

TfGColor::~TfGColor() {
  // Clears the shared pointer, so that GetColor creates a new form instead of using a deleted one.
  if (fGColor == this) fGColor = nullptr;
}

// Prepares the shared form for a new caller. The callback is stored before UpdateAll, which ends
// in Apply, so a live caller is called once with the starting colour before the user has done
// anything.
void TfGColor::Init(const std::string& Caption, TColor Color, TColor DefaultColor, TOnColor OnApply) {
  FOnApply = std::move(OnApply);
  FPreviewing = static_cast<bool>(FOnApply);
  ButtonApply->SetEnabled(static_cast<bool>(FOnApply));
  FPrevious = Color;
  FDefault = DefaultColor;
  SetCaption(Translate(Caption));
  SetColor(Color);
  ShowColor(*PanelPrevious, FPrevious);
  ShowColor(*PanelDefaultColor, FDefault);
  // Messages about the previous caller's input would otherwise stay on the fields.
  for (TDEdit* edit : {EditR, EditG, EditB, EditRGBA, EditH, EditL, EditS}) edit->setToolTip({});
  UpdateAll();
}

// Takes any kind of colour. FCurrent keeps it as given, so a system colour is returned as such,
// while FRGB and FHLS hold what the bars and channel fields calculate with.
void TfGColor::SetColor(TColor C) {
  FCurrent = C;
  // clNone is no system colour and comes back unchanged; its top byte is no part of an RGB value.
  FRGB = ColorToRGB(C) & 0xFFFFFF;
  FHLS = RGBToHLS(FRGB);
}

bool TfGColor::SetRGB(std::uint32_t V) {
  V &= 0xFFFFFF;
  // Equal RGB is not enough to call it unchanged: if FCurrent is a system colour that looks like
  // V, it still has to turn into the plain value.
  if (V == FRGB && FRGB == FCurrent) return false;
  FRGB = V;
  FCurrent = V;
  FHLS = RGBToHLS(V);
  return true;
}

bool TfGColor::SetHLS(std::uint32_t V) {
  if (V == FHLS) return false;
  // V is kept as given and not calculated back from FRGB. At lightness 0 the RGB value is black
  // and no longer tells hue or saturation, so raising the lightness again could not bring the old
  // colour back.
  FHLS = V;
  FRGB = HLSToRGB(V);
  FCurrent = FRGB;
  return true;
}

int TfGColor::BitDepth() const {
  const int index = ComboBoxBitDepth->currentIndex();
  // Without a valid choice 32 is assumed, a depth at which ReduceColorDepth returns the colour
  // unchanged.
  return index >= 0 && index < int(ColorDepths.size()) ? ColorDepths[std::size_t(index)] : 32;
}

std::uint32_t TfGColor::ReducedColor() const { return ReduceColorDepth(FRGB, BitDepth()); }

bool TfGColor::Hexadecimal() const { return ComboBoxNF->currentIndex() == 1; }

void TfGColor::ShowColor(TDButton& Panel, TColor Color) {
  Panel.SetColor(Color);
  // clNone has no brightness to contrast with, so its caption takes the ordinary window text
  // colour.
  Panel.Font.Color = Color == clNone ? clWindowText : ContrastColor(Color);
  Panel.SetCaption(ColorToString(Color));
  // The caption is a value, not a command: no Alt letter (it would take Alt+C from Cancel).
  Panel.setShortcut(QKeySequence());
  Panel.update();
}

// Redraws what shows the colour, apart from the number fields. The bars are filled from FRGB and
// FHLS, so the setters must have run before.
void TfGColor::UpdateDisplays() {
  ShowColor(*PanelCurrent, FCurrent);
  ShowColor(*PanelNowBitColor, ReducedColor());
  for (TColorBar* image : Images) image->Invalidate();
  // A system colour is marked by the swatch of its present RGB value; clNone by none.
  int found = -1;
  // Without this test the masked remainder of clNone in FRGB could match a swatch by chance.
  if (FCurrent != clNone)
    for (int i = 0; i < BasicColorCount && found < 0; ++i)
      if (BasicColor(i) == FRGB) found = i;
  if (found < 0) {
    ShapeBorder->hide();
    return;
  }
  const QRect r = Swatches[std::size_t(found)]->geometry();
  const int s = ScaleToDPI(2);
  // Swatch and border have the same parent, so the swatch's geometry can be used directly.
  // Unscaled, a swatch of 16 gets a border of 16 + 4 - 1 = 19, starting 2 above and to the left.
  ShapeBorder->setGeometry(r.x() - s, r.y() - s, r.width() + 2 * s - 1, r.height() + 2 * s - 1);
  ShapeBorder->show();
  ShapeBorder->raise();
}

// Rewrites the number fields from the current colour. Except is the field being typed in:
// replacing its text would disturb the user's typing. Null rewrites them all.
void TfGColor::UpdateEdits(const TDEdit* Except) {
  const TNumberFormatGuard guard;
  const bool hex = Hexadecimal();
  if (hex) {
    NumericBase = 16;
    // Separators would break up the hexadecimal digits.
    UseThousandSeparator = false;
  }
  auto write = [&](TDEdit* Edit, std::int64_t Value) {
    if (Edit == Except) return;
    std::string text = NToS(Value, 0, nsRegional);
    // "-$1", not "$-1": the hexadecimal mark goes before the digits, so the text reads back.
    if (hex) text.insert(std::min(text.find_first_of("0123456789ABCDEFabcdef"), text.size()), "$");
    // Setting the text would otherwise emit textChanged and run EditChange for each field written
    // here.
    const QSignalBlocker block(Edit);
    Edit->SetText(text);
  };
  write(EditR, RedOf(FRGB));
  write(EditG, GreenOf(FRGB));
  write(EditB, BlueOf(FRGB));
  // A grey has no hue; it is shown as -1, the same number EditChange accepts for it.
  write(EditH, std::uint32_t(HLSHue(FHLS)) == NoHue ? -1 : HLSHue(FHLS));
  write(EditL, HLSLightness(FHLS));
  write(EditS, HLSSaturation(FHLS));
  // Shows FCurrent and not FRGB, so a system colour appears with its top byte. It is widened from
  // an unsigned value and thus never written as negative.
  write(EditRGBA, std::int64_t(FCurrent));
}

void TfGColor::Apply() {
  if (FOnApply) FOnApply(FCurrent);
}

// The usual end of a handler. The displays and fields are brought up to date before the callback
// runs.
void TfGColor::UpdateAll() {
  UpdateDisplays();
  UpdateEdits(nullptr);
  Apply();
}

void TfGColor::RWColorOptions(bool Save) {
  // Without an options file the present choices stay as they are, on reading and on saving.
  if (MainIni == nullptr) return;
  TComboBoxRW depth(*ComboBoxBitDepth), format(*ComboBoxNF);
  MainIni->RWComboBox(ColorSection, depth, Save);
  MainIni->RWComboBox(ColorSection, format, Save);
}

void TfGColor::UpdateMenuIcons() {
  const int size = 16;
  for (QAction* item : PopupMenu1->actions()) {
    const int tag = item->data().toInt();
    // "None" has no colour to show and keeps its plain entry.
    if (tag < 0) continue;
    const TColor color = clSystemColor | std::uint32_t(tag);
    QPixmap picture(size, size);
    picture.fill(ToQColor(color));
    QPainter painter(&picture);
    painter.setPen(ToQColor(ContrastColor(color)));
    // The outline of a one-pixel pen reaches one beyond the given size, so size - 1 keeps it
    // inside the picture.
    painter.drawRect(0, 0, size - 1, size - 1);
    item->setIcon(QIcon(picture));
  }
}

void TfGColor::contextMenuEvent(QContextMenuEvent* Event) {
  PopupMenu1->popup(Event->globalPos());
  Event->accept();
}

// --- Handlers ---------------------------------------------------------------------------------

void TfGColor::SwatchClick(int Index) {
  SetColor(BasicColor(Index));
  UpdateAll();
}

void TfGColor::ColorClick(int Tag) {
  // The tag is the position in MenuColorNames and becomes the number of the system colour, so the
  // order of that table must match the system's numbering.
  SetColor(Tag < 0 ? clNone : clSystemColor | std::uint32_t(Tag));
  UpdateAll();
}

void TfGColor::ButtonRGBAClick(int Tag) {
  // Inverts one channel: tag 1 gives the mask 0x00FF00, and a green of 200 becomes 55.
  if (SetRGB(FRGB ^ 0xFFu << (8 * Tag))) UpdateAll();
}

// Reads the field after each change of its text, sets the colour, and refreshes everything but
// this field. Messages from the reading end up in the field's tooltip.
void TfGColor::EditChange(TDEdit* Sender) {
  const std::string text = Sender->Text();
  const int tag = Sender->Tag;
  bool changed = false;
  if (tag == TagRGBA) {
    const std::int64_t value =
        StrToValI64(text, true, -2147483648LL, std::int64_t(FCurrent), 4294967295LL, 1, FMessages.get());
    // The field holds the whole colour: an RGB value, clNone or a system colour (negative numbers
    // are the same 32 bits). Anything else is not stored.
    const auto color = TColor(std::uint32_t(value));
    if (color <= 0xFFFFFF) {
      changed = SetRGB(color);
    } else if (color == clNone || (IsSystemColor(color) && (color & 0xFFFFFF) < std::uint32_t(SystemColorCount))) {
      changed = color != FCurrent;
      // SetRGB would cut off the top byte; SetColor keeps the system colour or clNone as chosen.
      if (changed) SetColor(color);
    } else {
      FMessages->Add(0, 0, 0, int(std::min<std::size_t>(text.size(), 0x7FFFFFFF)),
                     ReplaceArgs(Translate("%1 is not a color."), {ColorToString(color)}), mlError);
    }
  } else if (tag == TagH) {
    const int present = std::uint32_t(HLSHue(FHLS)) == NoHue ? -1 : HLSHue(FHLS);
    const int hue = StrToValI(text, true, -1, present, HueCount - 1, 1, FMessages.get());
    // ReplaceHLS stores the hue in 16 bits, so -1 is replaced by NoHue explicitly.
    changed = SetHLS(ReplaceHLS(FHLS, TagH, hue < 0 ? int(NoHue) : hue));
  } else {
    const int present = tag == TagR   ? RedOf(FRGB)
                        : tag == TagG ? GreenOf(FRGB)
                        : tag == TagB ? BlueOf(FRGB)
                        : tag == TagL ? HLSLightness(FHLS)
                                      : HLSSaturation(FHLS);
    const int value = StrToValB(text, true, std::uint8_t(present), FMessages.get());
    changed = tag < TagH ? SetRGB(ReplaceByte(FRGB, tag, value)) : SetHLS(ReplaceHLS(FHLS, tag, value));
  }
  // The text is empty when there is nothing to report, which removes an earlier message. The list
  // is cleared next, so messages do not pile up from one keystroke to the next.
  Sender->setToolTip(Q(FMessages->GetText()));
  FMessages->Clear();
  if (!changed) return;
  UpdateDisplays();
  // UpdateAll would rewrite the sender too, so its three steps are done here with the sender left
  // out.
  UpdateEdits(Sender);
  Apply();
}

// Paints each column in the colour that a value at that place would give with the other channels
// unchanged, then draws the marker at the present value.
void TfGColor::ImageFill(TColorBar* Sender) {
  TDBitmap& bitmap = Sender->Bitmap();
  const int W = bitmap.Width(), H = bitmap.Height();
  if (W <= 0 || H <= 0) return;
  // Images is ordered by tag, so the position found is the channel.
  const int tag = int(std::find(Images.begin(), Images.end(), Sender) - Images.begin());
  // The first column stands for 0 and the last for the full value. The lower limit of 1 avoids
  // dividing by zero on a bar one pixel wide.
  const int last = std::max(W - 1, 1);
  for (int x = 0; x < W; ++x) {
    std::uint32_t c;
    if (tag < TagH)
      c = ReplaceByte(FRGB, tag, RoundDiv(x * 255, last));
    else if (tag == TagH)
      c = HLSToRGB(ReplaceHLS(FHLS, TagH, HLSSaturation(FHLS) != 0 ? RoundDiv(x * 1529, last) : int(NoHue)));
    else
      c = HLSToRGB(ReplaceHLS(FHLS, tag, RoundDiv(x * 255, last)));
    bitmap.Bar(x, 0, x, H - 1, c, ef16);
  }
  int marker = -1;
  switch (tag) {
    case TagR: marker = RoundDiv(RedOf(FRGB) * W, 255); break;
    case TagG: marker = RoundDiv(GreenOf(FRGB) * W, 255); break;
    case TagB: marker = RoundDiv(BlueOf(FRGB) * W, 255); break;
    case TagH:
      // A grey has no place on the hue bar; marker stays -1 and none is drawn.
      if (std::uint32_t(HLSHue(FHLS)) != NoHue) marker = RoundDiv(HLSHue(FHLS) * W, HueCount);
      break;
    case TagL: marker = RoundDiv(HLSLightness(FHLS) * W, 255); break;
    default: marker = RoundDiv(HLSSaturation(FHLS) * W, 255); break;
  }
  if (marker < 0) return;
  // The top of the range lands one past the last column: kept on the bar so that it shows.
  const int width = LineScale(Sender->PixelRatio());
  marker = std::min(marker, W - width);
  bitmap.Bar(marker, 0, marker + width - 1, H - 1, ContrastColor(FCurrent), ef16);
}

// Turns a clicked or dragged column into a channel value, roughly the reverse of the marker
// calculation in ImageFill.
void TfGColor::BarPick(TColorBar* Sender, int X) {
  const int W = Sender->DeviceSize().width();
  if (W <= 0) return;
  const int tag = int(std::find(Images.begin(), Images.end(), Sender) - Images.begin());
  X = std::clamp(X, 0, W - 1);
  // On a bar 250 wide, column 125 gives 125 * 256 / 250 = 128, and the marker for 128 is drawn at
  // column 125 again. The factor 256 lets the last column reach 255 although X stops at W - 1.
  const int b = std::clamp(RoundDiv(X * 256, W), 0, 255);
  bool changed;
  if (tag < TagH)
    changed = SetRGB(ReplaceByte(FRGB, tag, b));
  else if (tag == TagH)
    changed = SetHLS(ReplaceHLS(FHLS, TagH, RoundDiv(X * HueCount, W)));
  else
    changed = SetHLS(ReplaceHLS(FHLS, tag, b));
  // Dragging within a column that gives the same value causes no redraw and no call to the
  // callback.
  if (changed) UpdateAll();
}

// In a modal run only the result is set; GetColor then fetches the colour and saves the options. A
// live preview has no one waiting, so it does its own closing work here.
void TfGColor::ButtonOkClick() {
  if (Modal()) {
    SetModalResult(mrOk);
    return;
  }
  Apply();
  // Marks the preview as settled, so neither closing the window nor the next GetColor call takes
  // the colour back.
  FPreviewing = false;
  RWColorOptions(true);
  hide();
}

void TfGColor::ButtonCancelClick() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  // The caller has already received the changed colours, so the earlier one is sent once more,
  // unless nothing differs.
  if (FOnApply && FPrevious != FCurrent) FOnApply(FPrevious);
  FCurrent = FPrevious;
  FPreviewing = false;
  RWColorOptions(true);
  hide();
}

void TfGColor::closeEvent(QCloseEvent* Event) {
  // Closing a live preview by its window frame takes it back, like Cancel.
  if (!Modal() && FPreviewing) {
    // The form is hidden by the cancel handler, so the close itself is refused.
    Event->ignore();
    ButtonCancelClick();
    return;
  }
  TDModalForm::closeEvent(Event);
}

// --- The entry --------------------------------------------------------------------------------

bool GetColor(const std::string& Caption, TColor& Color, TColor DefaultColor, TOnColor OnApply) {
  if (fGColor == nullptr) fGColor = new TfGColor;
  // A live preview still open for another caller is taken back before the dialog changes hands.
  if (fGColor->FPreviewing) fGColor->ButtonCancelClick();
  // Noted before OnApply is moved into Init, after which it can no longer be asked.
  const bool modeless = static_cast<bool>(OnApply);
  fGColor->Init(Caption, Color, DefaultColor, std::move(OnApply));
  if (modeless) {
    fGColor->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Where dialogs cannot be shown, the form stays hidden, but Init has already reported the
    // starting colour.
    if (CanShowDialogs()) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        fGColor->move(area.center() - fGColor->rect().center());
      }
      ShowForm(fGColor);
    }
    return true;
  }
  // The form is reused, so the flag from an earlier live preview has to be taken off.
  fGColor->setWindowFlag(Qt::WindowStaysOnTopHint, false);
  const bool ok = fGColor->ShowModal() == mrOk;
  // The bit depth and number format are kept even when the colour choice is cancelled.
  fGColor->RWColorOptions(true);
  if (!ok) return false;
  Color = fGColor->FCurrent;
  return true;
}

// The destructor resets the shared pointer, so a second call deletes null, which does nothing, and
// a later GetColor builds a new form.
void FreeColorDialog() { delete fGColor; }
