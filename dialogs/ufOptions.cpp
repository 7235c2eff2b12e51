/*
 * Builds a dialog with one row per option, each with a control fit for the option's style, and
 * writes changed values back to the caller's array. SetOptions must come first, then
 * CreateOptionControls, then the showing. A change in a control reaches ControlChanged, which has
 * ReadControl turn the content into a value on a copy; UpdateApply then compares the rows with the
 * stored values and enables Apply. Only ApplyChanges lets ReadControl write to FParams, and it
 * reports each changed row through FOnChange. FReady holds the comparison back while many controls
 * are being filled.
 */
#include "dialogs/ufOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "dialogs/uFileDialogs.h"
#include "dialogs/uGColor.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uGetStr.h"
#include "dialogs/uGetTime.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "graphics/uColor.h"
#include "graphics/uText.h"
#include "storage/uFiles.h"

namespace {

// While this is empty, EditOption opens GetColor; SetColorEditor puts another editor in its place
// for all option dialogs.
TColorEditor ColorEditor;

QString Q(const std::string& S) { return QString::fromUtf8(S); }

// Both tests lean on the order of the enumerators: a style added between vsString and vsColor gets
// an edit button, and one before vsStrings also takes its hint from DefaultStr.
bool HasEditor(TVisualStyle Style) { return Style == vsSpin || Style == vsFloat || (Style >= vsString && Style <= vsColor); }
bool IsTextStyle(TVisualStyle Style) { return Style >= vsString && Style <= vsStrings; }

std::string ControlText(const QWidget* Control) {
  if (auto* edit = qobject_cast<const TDEdit*>(Control)) return edit->Text();
  if (auto* memo = qobject_cast<const TDMemo*>(Control)) return memo->Text();
  return {};
}

void SetControlText(QWidget* Control, const std::string& Text) {
  if (auto* edit = qobject_cast<TDEdit*>(Control)) {
    edit->SetText(Text);
    // Setting a text leaves the cursor at its end, so a long path would show its tail; position 0
    // shows the beginning.
    edit->setCursorPosition(0);
  } else if (auto* memo = qobject_cast<TDMemo*>(Control)) {
    memo->SetText(Text);
  }
}

// Turns CR LF and a lone CR into LF: "a\r\nb\rc" becomes "a\nb\nc". ReadControl compares with the
// result to tell an edit from a mere difference of line ends.
std::string UnixLineEnds(const std::string& Text) {
  std::string result;
  result.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r') {
      result += Text[i];
    } else {
      result += '\n';
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    }
  }
  return result;
}

std::string SpinText(std::int64_t Value) { return NToS(Value, 0, nsRegional); }
std::string FloatText(double Value) { return FToS(Value, nsRegional); }

}  // namespace

void SetColorEditor(TColorEditor Editor) { ColorEditor = std::move(Editor); }

// Makes an identifier for the object name: other characters drop out, and N goes in front of an
// empty result or a leading digit, so "2nd Line" becomes "N2ndLine".
std::string ControlName(const std::string& Name) {
  std::string result;
  for (char c : Name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') result += c;
  if (result.empty() || (result[0] >= '0' && result[0] <= '9')) result.insert(0, "N");
  return result;
}

// Starts from the column count for 16 rows and widens while the rows reach MaxRows. 40 options
// start with 55 / 16 = 3 columns of 14 rows; with MaxRows 12 and MaxColumns 5, a fourth column
// brings them to 10. MaxColumns limits just the widening, so the starting number may be above it.
// No options give one column and 0 rows.
int OptionColumns(int Count, int MaxColumns, int MaxRows, int& Rows) {
  // Up to 16 options take one column, 17 start with two.
  int columns = std::max(1, (Count + 15) / 16);
  Rows = (Count + columns - 1) / columns;
  while (columns < MaxColumns && Rows >= MaxRows) {
    ++columns;
    Rows = (Count + columns - 1) / columns;
  }
  return columns;
}

std::string OptionTimeText(std::int64_t Milliseconds) {
  // Hours past a day stay hours: the reader takes "h:mm:ss" but not years, weeks and days.
  return MsToStr(2, -3, false, Milliseconds, nsRegional);
}

// Places the row from the right edge leftwards, so the list is given in reading order and a
// skipped button leaves no gap. On a form 415 wide, with border 8 and buttons 76 wide, the last
// one starts at 331 and the one before it at 247.
void ArrangeButtonRow(QWidget& Form, std::initializer_list<QWidget*> Buttons) {
  const int b = FormBorder(), w = ScaleToDPI(76), h = ScaleToDPI(24);
  int right = Form.width() - b;
  for (auto it = std::rbegin(Buttons); it != std::rend(Buttons); ++it) {
    QWidget* button = *it;
    // Asking isVisible instead would drop every button as long as the form itself is not shown;
    // isHidden leaves out just those hidden in their own right.
    if (button == nullptr || button->isHidden()) continue;
    button->setGeometry(right - w, Form.height() - b - h, w, h);
    right -= w + b;
  }
}

// --- Form ---------------------------------------------------------------------------------

TfOptions::TfOptions() : TDModalForm("fOptions") {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  FSizeable = false;
  SetCaption("Options");
  SetBackground(baGradient);
  resize(ScaleToDPI(415), ScaleToDPI(307));
  auto at = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ScaleToDPI(x), ScaleToDPI(y), ScaleToDPI(width), ScaleToDPI(height));
  };
  auto line = [this](const char* name) {
    auto* f = new QFrame(this);
    f->setObjectName(name);
    f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return f;
  };
  Bevel1 = line("Bevel1");
  Bevel1->setGeometry(ScaleToDPI(8), ScaleToDPI(34), ScaleToDPI(399), 2);
  ComboBoxTemplate = new QComboBox(this);
  ComboBoxTemplate->setObjectName("ComboBoxTemplate");
  at(ComboBoxTemplate, 64, 8, 217, 21);
  LabelTemplate = new TDLabel("LabelTemplate", "&Template", this);
  LabelTemplate->SetBevelOuter(bvNone);
  LabelTemplate->SetTransparent(true);
  LabelTemplate->SetLayout(tlCenter);
  LabelTemplate->SetFocusControl(ComboBoxTemplate);
  at(LabelTemplate, 8, 8, 52, 21);
  LabelTemplate->OnClick = [this](TDLabel*) { LabelTemplateClick(); };
  Bevel2 = line("Bevel2");

  ButtonOk = new TDButton("ButtonOk", "&OK", this);
  ButtonOk->SetDefault(true);
  ButtonCancel = new TDButton("ButtonCancel", "&Cancel", this);
  ButtonCancel->SetCancel(true);
  ButtonApply = new TDButton("ButtonApply", "&Apply", this);
  DButton1 = new TDButton("DButton1", "&Add", this);
  DButton2 = new TDButton("DButton2", "&Delete", this);
  for (TDButton* b : {DButton1, DButton2}) {
    b->SetEnabled(false);
    b->hide();
  }
  ButtonOk->OnClick = [this](TDButton*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](TDButton*) { ButtonCancelClick(); };
  ButtonApply->OnClick = [this](TDButton*) { ButtonApplyClick(); };
  // activated comes from the user's choice alone, so filling the list and setting its index in
  // code does not overwrite the controls; choosing the same entry again does signal.
  connect(ComboBoxTemplate, &QComboBox::activated, this, [this] { ComboBoxTemplateChange(); });

  FinishCreate();
  FHintPrefix = Translate("Default:") + " ";
  // The translated caption may be wider than the designed label: the list moves right.
  TCanvas measure;
  measure.Font = LabelTemplate->Font;
  const int labelWidth = measure.TextWidth(DelAmpersands(LabelTemplate->Caption())) + 4;
  LabelTemplate->resize(std::max(LabelTemplate->width(), labelWidth), LabelTemplate->height());
  ComboBoxTemplate->move(std::max(ComboBoxTemplate->x(), LabelTemplate->geometry().right() + 1 + ScaleToDPI(4)),
                         ComboBoxTemplate->y());
}

TfOptions::~TfOptions() {
  // The settings object holds a callback bound to this form, which must go before the form does;
  // FRegistered tells whether CreateOptionControls got that far.
  if (FRegistered && LocalIni != nullptr) LocalIni->UnregisterRW(RWMethod<&TfOptions::RWOptions>(this));
}

void TfOptions::RWOptions(bool Save) {
  if (LocalIni != nullptr) RWFormPos(*LocalIni, *this, Save);
}

void TfOptions::SetOptions(std::span<const TOption> Options, std::span<TParam> Params, TOptionChangeEvent OnChange,
                           std::span<const TOptionTemplate> Templates) {
  // The options and values are views of the caller's arrays, which must outlive the dialog. An
  // option without a value of its own is cut off, so that FOptions and FParams can share one
  // index.
  FOptions = Options.first(std::min(Options.size(), Params.size()));
  FParams = Params;
  FOnChange = std::move(OnChange);
  FTemplates.assign(Templates.begin(), Templates.end());
}

// Needs the options in place and fills FRows with one entry each, in option order, so that a row
// number also indexes FOptions and FParams.
void TfOptions::CreateOptionControls() {
  const int b = FormBorder();
  const int columnWidth = ScaleToDPI(310), rowHeight = ScaleToDPI(32);
  const int buttonWidth = ScaleToDPI(20), buttonHeight = ScaleToDPI(20);
  const int count = OptionCount();

  // The template list.
  ComboBoxTemplate->clear();
  ComboBoxTemplate->addItem(Q(Translate("Previous")));
  ComboBoxTemplate->addItem(Q(Translate("Default")));
  for (const TOptionTemplate& t : FTemplates) ComboBoxTemplate->addItem(Q(t.Name));
  ComboBoxTemplate->setCurrentIndex(0);

  // Columns and rows that fit the work area of the dialog's monitor.
  const int top = Bevel1->geometry().bottom() + 1;
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  int frameWidth = frameGeometry().width() - width(), frameHeight = frameGeometry().height() - height();
  if (frameHeight <= 0) {
    // Not decorated yet: a usual title bar and frame.
    frameWidth = ScaleToDPI(8);
    frameHeight = ScaleToDPI(31);
  }
  const int okHeight = ScaleToDPI(24);
  // Each column takes its width and one border. Unscaled, with a border and a frame of 8 each, a
  // work area 1920 wide holds (1920 - 8 - 8) / 318 = 5.
  const int maxColumns = (work.width() - b - frameWidth) / (columnWidth + b);
  // What is left for rows after the template line, the OK row and the borders; the same parts make
  // up the form's height at the end.
  const int maxRows = (work.height() - frameHeight - 3 * b - okHeight - top) / rowHeight;
  FColumns = OptionColumns(count, maxColumns, maxRows, FRowsPerColumn);

  TCanvas measure;
  FRows.assign(std::size_t(count), {});
  int x = b, y = top, rowInColumn = 0, right = 0;
  // While rows are being built, a comparison over all rows would meet entries whose Control is
  // still null; ControlChanged therefore stops after its own row.
  FReady = false;
  for (int i = 0; i < count; ++i) {
    if (rowInColumn == FRowsPerColumn) {
      rowInColumn = 0;
      y = top;
      x += columnWidth + b;
    }
    const TOption& option = FOptions[std::size_t(i)];
    TOptionRow& row = FRows[std::size_t(i)];
    const std::string words = SplitWords(option.Name);
    const std::string name = ControlName(option.Name);
    auto centre = [&](QWidget* w, int left, int width, int height) {
      w->setGeometry(left, y + (rowHeight - height) / 2, std::max(1, width), height);
    };
    int x2 = x;
    if (option.VisualStyle != vsButton) {
      row.Label = new TDLabel("Label" + name, Translate(words), this);
      row.Label->SetBevelOuter(bvNone);
      row.Label->SetTransparent(true);
      row.Label->SetLayout(tlCenter);
      measure.Font = row.Label->Font;
      const TTextSize size = measure.TextExtent(row.Label->Caption());
      // The label draws inside a one-pixel margin and shortens a caption wider than its
      // inclusive span ("Langua..."): three pixels beyond the text, one more to spare.
      centre(row.Label, x, size.cx + 4, std::max(size.cy + 2, ScaleToDPI(13)));
      x2 = x + row.Label->width() + b;
    }

    // The control gets what the label and the small buttons leave. With x 8, border 8 and a label
    // 100 wide, x2 is 116 and 310 + 8 - 116 - 16 - 20 leaves 166, or 146 beside an edit button.
    // The row with its closing border then ends at 318, one column width from x.
    int controlWidth = columnWidth + x - x2 - 2 * b - buttonWidth;
    if (HasEditor(option.VisualStyle)) controlWidth -= buttonWidth;
    // A very long label must not squeeze the control to nothing; the row then grows past its
    // column, and right records how far.
    controlWidth = std::max(controlWidth, buttonWidth);
    QWidget* control = nullptr;
    int controlHeight = ScaleToDPI(21);
    switch (option.VisualStyle) {
      case vsCheck: {
        auto* check = new QCheckBox(" ", this);
        connect(check, &QCheckBox::toggled, this, [this, i] { ControlChanged(i); });
        control = check;
        controlHeight = std::max(check->sizeHint().height(), ScaleToDPI(17));
        break;
      }
      case vsCombo: {
        auto* combo = new QComboBox(this);
        combo->setMaxVisibleItems(16);
        for (const std::string& item : ComboItems(option)) combo->addItem(Q(Translate(item)));
        // Item 0 stands for Min: Min 2 and Default 4 select item 2. The signal is connected
        // afterwards, because ControlChanged would look for row.Control, which is set further
        // down.
        combo->setCurrentIndex(option.Default - option.Min);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { ControlChanged(i); });
        control = combo;
        controlHeight = std::max(combo->sizeHint().height(), controlHeight);
        break;
      }
      case vsButton: {
        auto* button = new TDButton(name, words, this);
        button->Tag = i;
        // A button has no value: its click goes straight to FOnChange, and the loops that read
        // values pass it by.
        button->OnClick = [this, i](TDButton*) {
          if (FOnChange) FOnChange(i);
        };
        control = button;
        controlHeight = ScaleToDPI(25);
        break;
      }
      case vsStrings: {
        auto* memo = new TDMemo(name, this);
        memo->Tag = i;
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
        connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { ControlChanged(i); });
        control = memo;
        controlHeight = rowHeight;
        break;
      }
      default: {
        auto* edit = new TDEdit(name, this);
        edit->Tag = i;
        connect(edit, &QLineEdit::textChanged, this, [this, i] { ControlChanged(i); });
        control = edit;
        controlHeight = std::max(edit->sizeHint().height(), controlHeight);
        break;
      }
    }
    control->setObjectName(Q(name));
    centre(control, x2, controlWidth, controlHeight);
    // Has to be set before ShowValue, whose change signal leads through ControlChanged back to
    // this pointer.
    row.Control = control;
    x2 += controlWidth;
    if (row.Label != nullptr) row.Label->OnClick = [control](TDLabel*) { control->setFocus(Qt::MouseFocusReason); };

    if (HasEditor(option.VisualStyle)) {
      row.ButtonEdit = SmallButton("Edit" + std::to_string(i), "...");
      row.ButtonEdit->Tag = i;
      row.ButtonEdit->OnClick = [this, i](TDButton*) { ButtonEditClick(i); };
      centre(row.ButtonEdit, x2, buttonWidth, buttonHeight);
      x2 += buttonWidth + b;
    } else {
      x2 += b;
    }
    if (option.VisualStyle != vsButton) {
      row.ButtonDefault = SmallButton("Default" + std::to_string(i), "<<");
      row.ButtonDefault->Tag = i;
      row.ButtonDefault->OnClick = [this, i](TDButton*) { ButtonDefaultClick(i); };
      centre(row.ButtonDefault, x2, buttonWidth, buttonHeight);
      x2 += buttonWidth + b;
    }

    ShowValue(i, FParams[std::size_t(i)]);
    if (row.ButtonDefault != nullptr) row.ButtonDefault->setVisible(!IsDefault(option, FParams[std::size_t(i)]));

    // Hints that are known now; the other styles get theirs from ReadControl.
    std::string defaultText;
    bool known = true;
    switch (option.VisualStyle) {
      case vsCheck: defaultText = FalseTrue[option.Default != 0]; break;
      case vsCombo: {
        const std::vector<std::string> items = ComboItems(option);
        // Widened before the subtraction, so a large span between Min and Default cannot overflow;
        // a default outside the list leaves the hint without a name.
        const std::int64_t position = std::int64_t(option.Default) - option.Min;
        if (position >= 0 && position < std::int64_t(items.size())) defaultText = Translate(items[std::size_t(position)]);
        break;
      }
      default:
        known = IsTextStyle(option.VisualStyle);
        if (known) defaultText = option.DefaultStr;
        break;
    }
    if (known) SetRowHint(i, FHintPrefix + defaultText);
    right = std::max(right, x2);
    y += rowHeight;
    ++rowInColumn;
  }
  FReady = true;

  const int buttonRow = 4 * b + 3 * ScaleToDPI(76);
  setFixedSize(std::max(right, buttonRow), rowHeight * FRowsPerColumn + okHeight + 3 * b + top);
  if (LocalIni != nullptr && !FRegistered) {
    FRegistered = true;
    LocalIni->RegisterRW(RWMethod<&TfOptions::RWOptions>(this));
  }
  // Comes after setFixedSize, since the positions are counted from the form's final width and
  // height.
  ArrangeControls();
}

TDButton* TfOptions::SmallButton(const std::string& Name, const std::string& Caption) {
  auto* button = new TDButton(Name, Caption, this);
  // "<<" in the message font is wider than a 20-pixel button's face: three quarters of it fit.
  TFont font = button->Font;
  font.Height = font.Height * 3 / 4;
  button->SetFont(font);
  return button;
}

void TfOptions::ArrangeControls() {
  const int b = FormBorder();
  // The button row goes first: the line above it takes its position from ButtonOk.
  ArrangeButtonRow(*this, {ButtonOk, ButtonCancel, ButtonApply});
  Bevel2->setGeometry(Bevel1->x(), ButtonOk->y() - b - 2, width() - 2 * Bevel1->x(), 2);
  Bevel1->setGeometry(Bevel1->x(), Bevel1->y(), width() - 2 * Bevel1->x(), 2);
  FitComboBox(*ComboBoxTemplate);
}

// AnyChanged reads the rows again after each edit, so a hint that is already there is not set a
// second time.
void TfOptions::SetRowHint(int Index, const std::string& Hint) {
  const TOptionRow& row = FRows[std::size_t(Index)];
  const QString hint = Q(Hint);
  for (QWidget* w : {static_cast<QWidget*>(row.Label), row.Control, static_cast<QWidget*>(row.ButtonEdit),
                     static_cast<QWidget*>(row.ButtonDefault)})
    if (w != nullptr && w->toolTip() != hint) w->setToolTip(hint);
}

// Shows the state in colour and nothing more: a file name that does not exist is greyed but still
// taken as the value.
void TfOptions::MarkInvalid(QWidget* Control, bool Invalid) {
  QPalette palette = Control->palette();
  if (Invalid) {
    const TColor grey = clGrayText;
    palette.setColor(QPalette::Text, ToQColor(grey));
    palette.setColor(QPalette::Base, ToQColor(ContrastColor(ColorToRGB(grey))));
  } else {
    palette.setColor(QPalette::Text, ToQColor(clWindowText));
    palette.setColor(QPalette::Base, ToQColor(clWindow));
  }
  Control->setPalette(palette);
}

// Shows a given value, not just the stored one: defaults and templates come through here too. The
// casts rely on CreateOptionControls having made the control for the same style. When the content
// really changes the control signals, so ControlChanged runs from inside this call.
void TfOptions::ShowValue(int Index, const TParam& Param) {
  const TOption& option = FOptions[std::size_t(Index)];
  QWidget* control = FRows[std::size_t(Index)].Control;
  switch (option.VisualStyle) {
    case vsCheck: static_cast<QCheckBox*>(control)->setChecked(Param.Num != 0); break;
    case vsSpin: SetControlText(control, SpinText(Param.Num)); break;
    case vsFloat: SetControlText(control, FloatText(Param.Float)); break;
    case vsCombo: static_cast<QComboBox*>(control)->setCurrentIndex(Param.Num - option.Min); break;
    case vsString:
    case vsFilename:
    case vsDirectory:
    case vsStrings: SetControlText(control, Param.Str); break;
    case vsTime: SetControlText(control, OptionTimeText(Param.Num)); break;
    case vsColor: SetControlText(control, ColorToString(static_cast<TColor>(Param.Num))); break;
    default: break;
  }
}

// Brings the control's content into Param and returns whether it differed, renewing mark and hint
// on the way. What Param is decides the effect: a copy makes the call a test, an entry of FParams
// makes it the applying.
bool TfOptions::ReadControl(int Index, TParam& Param) {
  const TOption& option = FOptions[std::size_t(Index)];
  QWidget* control = FRows[std::size_t(Index)].Control;
  bool changed = false;
  switch (option.VisualStyle) {
    case vsCheck: {
      const bool checked = static_cast<QCheckBox*>(control)->isChecked();
      // Any number but 0 counts as checked, so a stored 1 stays 1 under a checked box; -1 is
      // written only when the state really changes.
      if (checked != (Param.Num != 0)) {
        Param.Num = checked ? -1 : 0;
        changed = true;
      }
      break;
    }
    case vsCombo: {
      // No selection is index -1 and reads as item 0, that is Min.
      const std::int32_t value = option.Min + std::max(0, static_cast<QComboBox*>(control)->currentIndex());
      changed = value != Param.Num;
      Param.Num = value;
      break;
    }
    case vsString:
    case vsFilename:
    case vsDirectory: {
      const std::string text = ControlText(control);
      if (text != Param.Str) {
        Param.Str = text;
        changed = true;
      }
      bool invalid = false;
      // The expanded path serves the test alone; Param keeps the text as typed.
      if (option.VisualStyle == vsFilename) invalid = !FileExists(ExpandDir(text));
      if (option.VisualStyle == vsDirectory) invalid = !DirectoryExists(ExpandDir(text));
      MarkInvalid(control, invalid);
      break;
    }
    case vsStrings: {
      // The memo keeps lines, not line ends: a CR LF or CR of the value shows as LF and is
      // no change by itself.
      const std::string text = ControlText(control);
      if (text != Param.Str && text != UnixLineEnds(Param.Str)) {
        Param.Str = text;
        changed = true;
      }
      break;
    }
    case vsColor: {
      TParserMessages messages;
      TColor color = static_cast<TColor>(option.Default);
      if (StringToColor(ControlText(control), color, messages)) {
        MarkInvalid(control, false);
        SetRowHint(Index, FHintPrefix + ColorToString(static_cast<TColor>(option.Default)));
        const auto value = static_cast<std::int32_t>(color);
        changed = value != Param.Num;
        Param.Num = value;
      } else {
        // Unreadable text leaves Param and changed alone, so the stored colour stays; the hint
        // shows the parser's messages until the text is valid again.
        MarkInvalid(control, true);
        SetRowHint(Index, messages.GetText());
      }
      break;
    }
    case vsSpin:
    case vsFloat:
    case vsTime: {
      TParserMessages messages;
      const std::string text = ControlText(control);
      std::string range;
      if (option.VisualStyle == vsFloat) {
        const double value =
            static_cast<double>(StrToValF(text, true, &messages, option.MinF, option.DefaultF, option.MaxF));
        range = FloatText(option.DefaultF) + " [" + FloatText(option.MinF) + ".." + FloatText(option.MaxF) + "]";
        changed = value != Param.Float;
        Param.Float = value;
      } else {
        const int value = option.VisualStyle == vsSpin
                              ? StrToValI(text, true, option.Min, option.Default, option.Max, 1, &messages)
                              : StrToValMs(text, option.Min, option.Default, option.Max, true, &messages);
        range = option.VisualStyle == vsSpin
                    ? SpinText(option.Default) + " [" + SpinText(option.Min) + ".." + SpinText(option.Max) + "]"
                    : OptionTimeText(option.Default) + " [" + OptionTimeText(option.Min) + ".." +
                          OptionTimeText(option.Max) + "]";
        changed = value != Param.Num;
        Param.Num = value;
      }
      MarkInvalid(control, messages.Count() > 0);
      // The hint gives default and range, such as "5 [0..10]" after the prefix, or the parser's
      // messages while there are any.
      SetRowHint(Index, messages.Count() > 0 ? messages.GetText() : FHintPrefix + range);
      break;
    }
    default: break;
  }
  return changed;
}

// Goes through all rows even after the first change, because reading also renews each row's mark,
// hint and reset button.
bool TfOptions::AnyChanged() {
  bool any = false;
  for (int i = 0; i < OptionCount(); ++i) {
    const TOption& option = FOptions[std::size_t(i)];
    if (option.VisualStyle == vsButton) continue;
    TParam value = FParams[std::size_t(i)];
    if (ReadControl(i, value)) any = true;
    if (TDButton* reset = FRows[std::size_t(i)].ButtonDefault) reset->setVisible(!IsDefault(option, value));
  }
  return any;
}

void TfOptions::UpdateApply() { ButtonApply->SetEnabled(AnyChanged()); }

void TfOptions::ApplyChanges() {
  for (int i = 0; i < OptionCount(); ++i) {
    if (FOptions[std::size_t(i)].VisualStyle == vsButton) continue;
    // The value is stored before the callback, row by row: while FOnChange(i) runs, later rows
    // still have their former values in FParams.
    if (ReadControl(i, FParams[std::size_t(i)]) && FOnChange) FOnChange(i);
  }
}

void TfOptions::ControlChanged(int Index) {
  // Read into a copy, so that typing leaves the stored value alone. The row's own mark and hint
  // are renewed even while FReady is false.
  TParam scratch = FParams[std::size_t(Index)];
  ReadControl(Index, scratch);
  if (FReady) UpdateApply();
}

// Sets the controls without a comparison for each one; callers run UpdateApply afterwards. A
// shorter Params leaves the remaining rows showing what they had.
void TfOptions::ShowAll(std::span<const TParam> Params) {
  FReady = false;
  for (int i = 0; i < OptionCount() && std::size_t(i) < Params.size(); ++i) ShowValue(i, Params[std::size_t(i)]);
  FReady = true;
}

void TfOptions::showEvent(QShowEvent* Event) {
  TDModalForm::showEvent(Event);
  ShowAll(FParams);
  UpdateApply();
}

void TfOptions::ButtonApplyClick() {
  ApplyChanges();
  // Compares with the values just stored, so Apply goes grey again unless something still differs.
  UpdateApply();
}

void TfOptions::ButtonOkClick() {
  // UpdateApply keeps Apply enabled while a row differs, so its state tells whether there is
  // anything to write.
  if (ButtonApply->Enabled()) ApplyChanges();
  SetModalResult(mrOk);
}

void TfOptions::ButtonCancelClick() { SetModalResult(mrCancel); }

void TfOptions::ButtonDefaultClick(int Index) {
  TParam value;
  SetDefault(FOptions[std::size_t(Index)], value);
  // Changes the control alone; the default reaches FParams with OK or Apply.
  ShowValue(Index, value);
  UpdateApply();
}

// The editor starts from what the control shows, not from the stored value. Nothing here updates
// Apply: a confirmed value that changes the control does so through its change signal.
void TfOptions::ButtonEditClick(int Index) {
  TParam value = FParams[std::size_t(Index)];
  ReadControl(Index, value);
  if (EditOption(Index, value)) ShowValue(Index, value);
}

// Param is the caller's working copy, so a confirmed value still has to be applied; false means
// there is nothing new to show.
bool TfOptions::EditOption(int Index, TParam& Param) {
  const TOption& option = FOptions[std::size_t(Index)];
  const std::string caption = SplitWords(option.Name);
  switch (option.VisualStyle) {
    case vsSpin: return GetNumber(caption, Param.Num, option.Min, option.Default, option.Max);
    case vsTime: {
      // The time editor takes unsigned numbers: -5 goes in as 0, where a bare cast would give
      // 4294967291.
      auto ms = [](std::int32_t V) { return static_cast<std::uint32_t>(std::max(V, 0)); };
      std::uint32_t value = ms(Param.Num);
      if (!GetTime(caption, value, ms(option.Min), ms(option.Default), ms(option.Max))) return false;
      // Capped at 2147483647, the largest signed 32-bit number, before going back; a larger one
      // would turn negative.
      Param.Num = static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
      return true;
    }
    case vsString:
    case vsStrings: return GetStr(caption, Param.Str, option.DefaultStr);
    case vsFilename: {
      const TFileDialog dialog{fdOpen, caption, Translate("All Files") + " (*)|*"};
      return ExecuteDialog(dialog, Param.Str);
    }
    case vsDirectory: return SelectFolder(Translate("Select") + " " + Translate(caption) + ".", Param.Str);
    case vsColor: {
      // Edited in a copy, so Param keeps its colour when the choice is cancelled.
      TColor color = static_cast<TColor>(Param.Num);
      const TColor defaultColor = static_cast<TColor>(option.Default);
      if (!(ColorEditor ? ColorEditor(caption, color, defaultColor) : GetColor(caption, color, defaultColor)))
        return false;
      Param.Num = static_cast<std::int32_t>(color);
      return true;
    }
    case vsFloat: return false;
    case vsCheck:
    case vsCombo:
    case vsButton: return false;
    default: throw EOptionError("Invalid option type.");
  }
}

void TfOptions::ComboBoxTemplateChange() {
  // The choice fills the controls only; FParams waits for OK or Apply. Templates begin at entry 2,
  // so entry 3 shows FTemplates[1]. Entry 0 brings back the stored values, which after an Apply
  // are the applied ones.
  const int index = ComboBoxTemplate->currentIndex();
  if (index == 0) {
    ShowAll(FParams);
  } else if (index == 1) {
    std::vector<TParam> defaults(FOptions.size());
    SetDefaults(FOptions, defaults);
    ShowAll(defaults);
  } else if (index - 2 < int(FTemplates.size())) {
    ShowAll(FTemplates[std::size_t(index - 2)].Params);
  }
  UpdateApply();
}

void TfOptions::LabelTemplateClick() { ComboBoxTemplate->setFocus(Qt::MouseFocusReason); }

// True for OK only. Values written with Apply stay in Params even when the dialog is then
// cancelled, so false does not mean that nothing changed.
bool ShowOptionsDialog(const std::string& Caption, std::span<const TOption> Options, std::span<TParam> Params,
                       TOptionChangeEvent OnChange, std::span<const TOptionTemplate> Templates) {
  auto dialog = std::make_unique<TfOptions>();
  dialog->SetCaption(Translate(Caption));
  dialog->SetOptions(Options, Params, std::move(OnChange), Templates);
  dialog->CreateOptionControls();
  return dialog->ShowModal() == mrOk;
}
