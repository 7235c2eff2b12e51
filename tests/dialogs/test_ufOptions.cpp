// The options dialog, offscreen: its rows, typing into each kind of control, Apply, OK, Cancel,
// the defaults, the templates, the "..." editors and the regional round trip of shown values.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "AppFixture.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "dialogs/uFileDialogs.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uGetStr.h"
#include "dialogs/uGetTime.h"
#include "dialogs/ufOptions.h"
#include "platform/pLocale.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "tests/dialogs/OptionTables.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

// Each test starts from neutral regional settings and an option table whose values all stand at
// their defaults. Open() builds the form over the caller's arrays, the helpers reach the controls
// of its rows by option index, and Apply writes into those same arrays, so a test reads the
// outcome from params and the reported indexes from changes.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InitPaths();
    // Set before a form is opened, because values are turned into text with the separators in
    // force at that moment.
    SetRegionalSettings(TRegionalSettings{});
    options = StyleOptions();
    SetDefaults(options, params);
  }
  void TearDown() override {
    dialog.reset();
    // The hooks are global, and the lambdas the tests install capture their own locals by
    // reference. One left in place would be called by a later test after those locals are gone.
    SetModalAnswerProvider(nullptr);
    SetFileDialogRunner(nullptr);
    SetColorEditor(nullptr);
    SetTranslator(nullptr);
    FreeValueDialogs();
    SetRegionalSettings(TRegionalSettings{});
  }
  // The dialog as ShowOptionsDialog builds it, shown but driven by the test.
  template <std::size_t N>
  TfOptions& Open(const std::array<TOption, N>& Options, std::array<TParam, N>& Params,
                  std::span<const TOptionTemplate> Templates = {}) {
    // The assignment builds the new form before the old one is destroyed. A test that needs what
    // the old form writes while it is destroyed, such as its placement, has to reset dialog first.
    dialog = std::make_unique<TfOptions>();
    // The callback refers to the caller's array and not to a copy, so that array must live for as
    // long as the form can report changes.
    dialog->SetOptions(Options, Params, [this, &Params](int Index) {
      changes.push_back(Index);
      // The value is in place when the owner hears of it.
      seen.push_back(Params[std::size_t(Index)]);
    }, Templates);
    dialog->CreateOptionControls();
    dialog->show();
    return *dialog;
  }
  TfOptions& Open() { return Open(options, params); }

  // The cast gives null when the row holds another kind of control. The layout test uses this to
  // check the kind; the other tests use the pointer directly and so must pass the index of a
  // matching row.
  TDEdit* Edit(int Index) { return qobject_cast<TDEdit*>(dialog->Row(Index).Control); }
  TDMemo* Memo(int Index) { return qobject_cast<TDMemo*>(dialog->Row(Index).Control); }
  QCheckBox* Check(int Index) { return qobject_cast<QCheckBox*>(dialog->Row(Index).Control); }
  QComboBox* Combo(int Index) { return qobject_cast<QComboBox*>(dialog->Row(Index).Control); }
  std::string Hint(int Index) { return dialog->Row(Index).Control->toolTip().toStdString(); }
  // isHidden() tells whether the button itself was hidden, whatever the state of its parents. The
  // row of soButton has no such button, so it must not be asked here.
  bool ResetShown(int Index) { return !dialog->Row(Index).ButtonDefault->isHidden(); }
  // Both comparisons are needed: in a palette where grey text and normal text have the same
  // colour, the first alone would call every edit grey.
  bool Grey(int Index) {
    const QWidget* c = dialog->Row(Index).Control;
    return c->palette().color(QPalette::Text) == ToQColor(clGrayText) &&
           c->palette().color(QPalette::Text) != ToQColor(clWindowText);
  }
  bool ApplyEnabled() { return dialog->ButtonApply->Enabled(); }
  // Replaces the whole text in one step, so the form does not see the half-typed values that
  // single key presses would give.
  void Type(int Index, const std::string& Text) { Edit(Index)->setText(QString::fromStdString(Text)); }

  std::array<TOption, 11> options;
  std::array<TParam, 11> params;
  std::unique_ptr<TfOptions> dialog;
  // Option indexes in the order the callback received them. They pile up across Apply clicks until
  // a test clears them.
  std::vector<int> changes;
  std::vector<TParam> seen;
};

// The whole caption fits inside the one-pixel margin the label keeps on every side, measured
// with the canvas the label draws with (its own font at its device pixels): a label one or two
// pixels too narrow is drawn "Langua...", one too low touches its edges.
::testing::AssertionResult CaptionFits(TDLabel& Label) {
  // Paints the label once, so that the canvas and CaptionShortened() describe a real drawing of
  // the present caption.
  Label.grab();
  TCanvas& canvas = Label.Canvas();
  // The & that marks the shortcut letter is not drawn as a character, so it must not be counted in
  // the width.
  const std::string text = DelAmpersands(Label.Caption());
  const int width = canvas.TextWidth(text), line = canvas.TextHeight("W");
  const QSize inside = Label.DeviceSize() - QSize(2, 2);
  // The width must be strictly smaller while the height may be equal. In a label 102 device pixels
  // wide, 100 are inside the margin: a text of 99 passes and one of 100 fails.
  if (!Label.CaptionShortened() && width < inside.width() && line <= inside.height())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << '"' << text << "\" " << width << " x " << line << " in "
                                       << inside.width() << " x " << inside.height()
                                       << (Label.CaptionShortened() ? ", drawn shortened" : "");
}

}  // namespace

// Spaces, punctuation and non-ASCII letters are dropped, while the underscore stays. A result that
// is empty or begins with a digit gets an N in front, so "3D" becomes "N3D" and "" becomes "N",
// which keeps it a usable identifier.
TEST(OptionsLayout, ControlNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"StartMenuIcon", "StartMenuIcon"}, {"Two Words", "TwoWords"}, {"3D", "N3D"},
      {"", "N"},                          {"é-_x", "_x"},           {"a.b/c", "abc"},
  };
  for (const auto& [name, control] : cases) EXPECT_EQ(ControlName(name), control) << name;
}

// A column is added while the rows per column exceed 16 or reach maxRows, as long as maxColumns
// allows. Rows are the count divided by the columns, rounded up: 33 options give 33, then 17, then
// 11 rows, so three columns. Reaching maxRows is already too many: 40 options in 8 columns make 5
// rows, and with maxRows 5 a ninth column is still added.
TEST(OptionsLayout, ColumnsGrowOnlyWhenTheRowsDoNotFit) {
  const struct {
    int count, maxColumns, maxRows;
    int columns, rows;
  } cases[] = {
      {10, 3, 20, 1, 10}, {16, 3, 20, 1, 16}, {17, 3, 20, 2, 9},   // 17 start with 9 and 8 rows
      {16, 3, 16, 2, 8},                                           // a low screen
      {16, 1, 5, 1, 16},                                           // no room for another column
      {40, 9, 5, 9, 5},   {32, 3, 20, 2, 16}, {33, 3, 20, 3, 11},   {1, 3, 20, 1, 1},   {0, 3, 20, 1, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value that is no valid answer, because 0 rows is the right result for 0 options
    // and an output left unset would otherwise pass.
    int rows = -1;
    EXPECT_EQ(OptionColumns(c.count, c.maxColumns, c.maxRows, rows), c.columns) << c.count << " " << c.maxRows;
    EXPECT_EQ(rows, c.rows) << c.count << " " << c.maxRows;
  }
}

TEST_F(OptionsDialogTest, OneRowPerOptionWithTheControlOfItsStyle) {
  Open();
  EXPECT_EQ(dialog->Columns(), 1);
  EXPECT_EQ(dialog->RowsPerColumn(), 11);
  EXPECT_NE(Check(soCheck), nullptr);
  EXPECT_EQ(Check(soCheck)->text(), " ");
  for (int i : {soSpin, soFloat, soString, soFilename, soDirectory, soTime, soColor}) EXPECT_NE(Edit(i), nullptr) << i;
  EXPECT_NE(Memo(soStrings), nullptr);
  ASSERT_NE(Combo(soCombo), nullptr);
  EXPECT_EQ(Combo(soCombo)->count(), 3);
  EXPECT_EQ(Combo(soCombo)->maxVisibleItems(), 16);
  auto* button = qobject_cast<TDButton*>(dialog->Row(soButton).Control);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption(), "Button");
  EXPECT_EQ(dialog->Row(soButton).Label, nullptr);
  EXPECT_EQ(dialog->Row(soButton).ButtonDefault, nullptr);

  for (int i = 0; i < dialog->OptionCount(); ++i) {
    const TfOptions::TOptionRow& row = dialog->Row(i);
    EXPECT_EQ(row.Control->objectName().toStdString(), ControlName(options[std::size_t(i)].Name));
    // Relies on the order of the so constants: every row from soString on has a "..." button, and
    // before it only the spin and the float. An option inserted into the table has to respect this
    // or the condition must change.
    const bool editor = i == soSpin || i == soFloat || i >= soString;
    EXPECT_EQ(row.ButtonEdit != nullptr, editor) << i;
    // Rows stack RowHeight apart and every row ends one border inside the column.
    const int centre = row.Control->geometry().center().y();
    // geometry().bottom() is the last pixel inside the bevel, hence the + 1. The centre of row 2
    // lies 32 * 2 + 16 = 80 pixels below it. One pixel of tolerance covers the rounding of
    // center() for controls of even height.
    EXPECT_NEAR(centre, dialog->Bevel1->geometry().bottom() + 1 + 32 * i + 16, 1) << i;
    // The rightmost part of a row is the "<<" button if there is one, then the "..." button, then
    // the control itself.
    QWidget* last = row.ButtonDefault ? row.ButtonDefault : row.ButtonEdit ? row.ButtonEdit : row.Control;
    if (i != soButton) {
      // The column starts after a border of 8, is 310 wide and keeps 8 free at its end, so the
      // last part of a row ends at x = 310.
      EXPECT_EQ(last->geometry().right() + 1, 8 + 310 - 8) << i;
    }
    if (row.Label) {
      EXPECT_EQ(row.Label->Caption(), SplitWords(options[std::size_t(i)].Name));
    }
    if (row.ButtonDefault) {
      EXPECT_TRUE(row.ButtonDefault->isHidden()) << i;  // all at their defaults
    }
  }
  // Client size: the column, or the three buttons if wider; rows, buttons and borders.
  EXPECT_EQ(dialog->width(), std::max(8 + 310, 4 * 8 + 3 * 76));
  // Eleven rows take 352 pixels, the buttons 24 and the three borders 24, which makes 400 below
  // the upper bevel. In the width the column decides, since 8 + 310 = 318 is more than the 4 * 8 +
  // 3 * 76 = 260 of the buttons.
  EXPECT_EQ(dialog->height(), 32 * 11 + 24 + 3 * 8 + dialog->Bevel1->geometry().bottom() + 1);
  EXPECT_EQ(dialog->ButtonApply->geometry().right() + 1, dialog->width() - 8);
  EXPECT_EQ(dialog->ButtonOk->geometry().bottom() + 1, dialog->height() - 8);
  EXPECT_LT(dialog->ButtonOk->x(), dialog->ButtonCancel->x());
  EXPECT_TRUE(dialog->DButton1->isHidden());
  // The line above the buttons lies between the last row and the buttons.
  EXPECT_GE(dialog->Bevel2->y(), dialog->Bevel1->geometry().bottom() + 1 + 32 * 11);
  EXPECT_LT(dialog->Bevel2->geometry().bottom(), dialog->ButtonOk->y());
  EXPECT_LE(dialog->LabelTemplate->geometry().right(), dialog->ComboBoxTemplate->x());
  EXPECT_FALSE(ApplyEnabled());
}

// Seventeen is the first count that exceeds one column of 16 rows. The first column takes 9
// options and the second 8, so option 9 stands at the top of the second column, level with option
// 0.
TEST_F(OptionsDialogTest, SeventeenOptionsStartWithTwoColumns) {
  std::array<TOption, 17> many;
  std::array<std::string, 17> names;
  // The views point into names, so those strings must stay in place and alive. The array has a
  // fixed size, and each string is complete before its view is taken.
  std::array<std::string_view, 17> views;
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i] = SpinOption(int(i), 0, 100);
    names[i] = "xxOption" + std::to_string(i);
    views[i] = names[i];
  }
  InitOptionNames({"TMany", views}, many);
  std::array<TParam, 17> values;
  SetDefaults(many, values);
  Open(many, values);
  EXPECT_EQ(dialog->Columns(), 2);
  EXPECT_EQ(dialog->RowsPerColumn(), 9);
  EXPECT_EQ(dialog->Row(9).Control->y(), dialog->Row(0).Control->y());
  // The first column ends at 8 + 310 = 318, and the label of the second starts one border further,
  // at 326.
  EXPECT_EQ(dialog->Row(9).Label->x(), 8 + 310 + 8);
  EXPECT_EQ(dialog->width(), 2 * (310 + 8));
}

TEST_F(OptionsDialogTest, LiveValuesAreShownAndLabelsFocusTheirControl) {
  // Any value but 0 shows as checked. A ticked box is stored as -1, yet the 1 here must read back
  // as unchanged in the loop below, so the comparison goes by truth and not by number.
  params[soCheck].Num = 1;
  params[soSpin].Num = 345;
  params[soFloat].Float = -2.5;
  params[soCombo].Num = 2;
  params[soStrings].Str = "a\nb";
  // Times are kept in milliseconds: 3723004 is 3600000 + 120000 + 3000 + 4, shown as 1:02:03 and
  // 004 after the decimal separator of the region.
  params[soTime].Num = 3723004;
  params[soColor].Num = std::int32_t(clRed);
  SetRegionalSettings({.DecimalSeparator = ",", .ThousandSeparator = ".", .Grouping = "3"});
  Open();
  EXPECT_TRUE(Check(soCheck)->isChecked());
  EXPECT_EQ(Edit(soSpin)->Text(), "345");
  EXPECT_EQ(Edit(soFloat)->Text(), "-2,5");
  EXPECT_EQ(Combo(soCombo)->currentIndex(), 2);
  EXPECT_EQ(Memo(soStrings)->Text(), "a\nb");
  EXPECT_EQ(Edit(soTime)->Text(), "1:02:03,004");
  EXPECT_EQ(Edit(soColor)->Text(), "clRed");
  for (int i : {soCheck, soSpin, soCombo, soStrings, soTime, soColor}) EXPECT_TRUE(ResetShown(i)) << i;
  for (int i = 0; i < dialog->OptionCount(); ++i) {
    // ReadControl compares what the control shows with the value passed in and returns true if
    // they differ, so it is given a copy of the live value.
    TParam back = params[std::size_t(i)];
    EXPECT_FALSE(dialog->ReadControl(i, back)) << i << " " << Hint(i);
  }
  EXPECT_FALSE(ApplyEnabled());  // shown values are the live ones: nothing to apply

  dialog->activateWindow();
  dialog->Row(soTime).Label->OnClick(dialog->Row(soTime).Label);
  // focusWidget() names the child of this window that would have the focus, so the check does not
  // need the window to be active on an offscreen platform.
  EXPECT_EQ(dialog->focusWidget(), Edit(soTime));
}

// The label, the control and both buttons of a row carry the same hint. Limits follow in brackets
// for the spin, the float and the time, and a list names its default item instead of the number
// stored for it.
TEST_F(OptionsDialogTest, HintsNameTheDefaultAndTheLimits) {
  params[soString].Str = "other";  // its "<<" shows
  Open();
  dialog->grab();  // painted buttons keep the hints they were given
  EXPECT_EQ(dialog->Row(soString).ButtonDefault->toolTip().toStdString(), "Default: abc");
  EXPECT_EQ(Hint(soCheck), "Default: false");
  EXPECT_EQ(dialog->Row(soCheck).Label->toolTip().toStdString(), "Default: false");
  EXPECT_EQ(Hint(soCombo), "Default: Red");
  EXPECT_EQ(Hint(soString), "Default: abc");
  EXPECT_EQ(dialog->Row(soString).ButtonEdit->toolTip().toStdString(), "Default: abc");
  EXPECT_EQ(Hint(soSpin), "Default: 14 [0..365]");
  EXPECT_EQ(Hint(soFloat), "Default: 1.5 [-10..10]");
  EXPECT_EQ(Hint(soTime), "Default: 0:00:05 [0:00:00..2:00:00]");
  EXPECT_EQ(Hint(soColor), "Default: clBtnFace");
}

// What each kind of edit stores for what is typed; bad input never stores anything outside the
// limits, and shows why in grey.
TEST_F(OptionsDialogTest, TypedValuesAreReadThroughTheEvaluator) {
  // The text grows to 10001 characters and adds up to 5001, so a reader that copes with its length
  // must end at the upper limit of 365.
  const std::string longExpression = [] {
    std::string e = "1";
    while (e.size() < 10000) e += "+1";
    return e;
  }();
  // A number outside the limits is stored as the nearest one: 1000 gives 365 and -5 gives 0. Text
  // that cannot be read leaves the value alone, so "abc" keeps 14. Times are typed in seconds and
  // stored in milliseconds: "1:30" is 90 seconds, or 90000, and "1:99:99" is 3600 + 5940 + 99 =
  // 9639 seconds, cut to the two hours allowed. A colour that is too large is not cut but refused.
  const struct {
    int row;
    std::string typed;
    std::int32_t num;
    bool grey;
    // An empty string is found in any hint, so such a case checks just the colour of the text and
    // the stored number.
    const char* hint;  // a part of the hint
  } cases[] = {
      {soSpin, "2*60", 120, false, "[0..365]"},
      {soSpin, "1000", 365, true, "Value 1000 out of range 0..365"},
      {soSpin, "", 14, false, "Default: 14"},
      {soSpin, "max", 365, false, ""},
      {soSpin, "min", 0, false, ""},
      {soSpin, "1e999", 365, true, "out of range"},
      {soSpin, "-0", 0, false, ""},
      {soSpin, "-5", 0, true, "out of range"},
      {soSpin, "abc", 14, true, "abc"},
      {soSpin, longExpression, 365, true, ""},
      {soTime, "90", 90000, false, ""},
      {soTime, "1:30", 90000, false, ""},
      {soTime, "1:99:99", 7200000, true, ""},
      {soTime, "", 0, false, ""},  // a duration reads no default: nothing is 0
      {soTime, "3:00:00", 7200000, true, "out of range"},
      {soColor, "clRed", std::int32_t(clRed), false, "Default: clBtnFace"},
      {soColor, "$1FFFFFFF", std::int32_t(clNone), false, ""},
      {soColor, "$ff", 0xFF, false, ""},
      {soColor, "#GGGGGG", std::int32_t(clBtnFace), true, ""},   // not taken: the value stays
      {soColor, "$1FFFFFFFF", std::int32_t(clBtnFace), true, "out of range"},
  };
  for (const auto& c : cases) {
    // Values and form are renewed for each case, so a number stored by one case cannot hide a
    // fault in the next.
    SetDefaults(options, params);
    Open();
    Type(c.row, c.typed);
    EXPECT_EQ(Grey(c.row), c.grey) << c.typed;
    EXPECT_NE(Hint(c.row).find(c.hint), std::string::npos) << c.typed << ": " << Hint(c.row);
    EXPECT_EQ(Edit(c.row)->Text(), c.typed);  // the text stays as typed
    dialog->ButtonApplyClick();
    EXPECT_EQ(params[std::size_t(c.row)].Num, c.num) << c.typed;
    // The value started at its default, so a change must be reported exactly when the stored
    // number is another one.
    EXPECT_EQ(changes.empty(), c.num == options[std::size_t(c.row)].Default) << c.typed;
    changes.clear();
  }
}

TEST_F(OptionsDialogTest, FloatsAndTextsAndChoices) {
  Open();
  QTest::keyClicks(Edit(soFloat), "");
  // The selected text is replaced by the first key. Without it the keys would be added to the 1.5
  // already shown.
  Edit(soFloat)->selectAll();
  QTest::keyClicks(Edit(soFloat), "2.5*2");
  Check(soCheck)->click();
  Combo(soCombo)->setCurrentIndex(1);
  Type(soString, "xyz");
  Memo(soStrings)->SetText("first\nsecond");
  EXPECT_TRUE(ApplyEnabled());
  dialog->ButtonApplyClick();
  EXPECT_EQ(params[soFloat].Float, 5.0);
  EXPECT_EQ(params[soCheck].Num, -1);
  EXPECT_EQ(params[soCombo].Num, 1);
  EXPECT_EQ(params[soString].Str, "xyz");
  EXPECT_EQ(params[soStrings].Str, "first\nsecond");
  // Apply walks the rows in table order. The float was edited before the check box, yet the check
  // box is reported first.
  EXPECT_EQ(changes, (std::vector<int>{soCheck, soFloat, soCombo, soString, soStrings}));
  EXPECT_FALSE(ApplyEnabled());

  Type(soFloat, "1e999");
  EXPECT_TRUE(Grey(soFloat));
  dialog->ButtonApplyClick();
  // 1e999 is beyond what a double can hold and counts as above the range, so the upper limit is
  // stored.
  EXPECT_EQ(params[soFloat].Float, 10.0);
}

// Grey is only a warning here: unlike a number, a path is stored exactly as typed. The kind counts
// as well as the existence, so a folder typed as a file name is grey, and so is a file typed as a
// folder.
TEST_F(OptionsDialogTest, MissingFilesAndFoldersAreTakenButShownGrey) {
  TempFolder dir;
  WriteRaw(dir / "there.txt", "x");
  Open();
  const struct {
    int row;
    std::string typed;
    bool grey;
  } cases[] = {
      {soFilename, dir / "there.txt", false}, {soFilename, dir / "missing.txt", true}, {soFilename, dir.path, true},
      {soDirectory, dir.path, false},         {soDirectory, dir / "missing/", true},   {soDirectory, dir / "there.txt", true},
  };
  for (const auto& c : cases) {
    Type(c.row, c.typed);
    EXPECT_EQ(Grey(c.row), c.grey) << c.typed;
    dialog->ButtonApplyClick();
    EXPECT_EQ(params[std::size_t(c.row)].Str, c.typed);
  }
}

TEST_F(OptionsDialogTest, ApplyOkAndCancel) {
  // Cancel after Apply keeps what was applied, and drops what was typed since.
  SetModalAnswerProvider([this](TDModalForm& form) {
    // ShowOptionsDialog makes its own form and the fixture's dialog stays empty, so the rows are
    // reached through the form handed in and not through Edit() or Check(). The cast to a
    // reference throws if another kind of form is shown.
    auto& d = dynamic_cast<TfOptions&>(form);
    qobject_cast<TDEdit*>(d.Row(soSpin).Control)->setText("20");
    d.ButtonApply->Click();
    EXPECT_EQ(params[soSpin].Num, 20);
    qobject_cast<TDEdit*>(d.Row(soSpin).Control)->setText("30");
    qobject_cast<TDEdit*>(d.Row(soString).Control)->setText("typed");
    d.ButtonCancel->Click();
  });
  // The result tells how the form was closed, not whether anything was stored: it is false
  // although Apply has already written 20.
  EXPECT_FALSE(ShowOptionsDialog("Options", options, params, [this](int i) { changes.push_back(i); }));
  EXPECT_EQ(params[soSpin].Num, 20);
  EXPECT_EQ(params[soString].Str, "abc");
  EXPECT_EQ(changes, std::vector<int>{soSpin});

  // OK applies what differs, each change reported once, in table order, after the value is in.
  changes.clear();
  SetModalAnswerProvider([](TDModalForm& form) {
    auto& d = dynamic_cast<TfOptions&>(form);
    qobject_cast<TDEdit*>(d.Row(soTime).Control)->setText("60");
    qobject_cast<QCheckBox*>(d.Row(soCheck).Control)->setChecked(true);
    qobject_cast<TDEdit*>(d.Row(soSpin).Control)->setText("20");  // as applied: no change
    d.ButtonOk->Click();
  });
  // Read inside the callback, which proves the value was in place when the change was reported: -1
  // for the ticked box and 60 seconds as 60000.
  std::vector<std::int32_t> atCall;
  EXPECT_TRUE(ShowOptionsDialog("Options", options, params, [&](int i) {
    changes.push_back(i);
    atCall.push_back(params[std::size_t(i)].Num);
  }));
  EXPECT_EQ(changes, (std::vector<int>{soCheck, soTime}));
  EXPECT_EQ(atCall, (std::vector<std::int32_t>{-1, 60000}));

  // OK with nothing changed reports nothing; closing the window is Cancel.
  changes.clear();
  SetModalAnswerProvider([](TDModalForm& form) { dynamic_cast<TfOptions&>(form).ButtonOk->Click(); });
  EXPECT_TRUE(ShowOptionsDialog("Options", options, params, [&](int i) { changes.push_back(i); }));
  EXPECT_TRUE(changes.empty());
  SetModalAnswerProvider([](TDModalForm& form) {
    qobject_cast<TDEdit*>(dynamic_cast<TfOptions&>(form).Row(soSpin).Control)->setText("7");
    form.close();
  });
  EXPECT_FALSE(ShowOptionsDialog("Options", options, params, [&](int i) { changes.push_back(i); }));
  EXPECT_EQ(params[soSpin].Num, 20);
  EXPECT_TRUE(changes.empty());
}

// Two separate comparisons are at work: "<<" shows when the control differs from the default,
// Apply when it differs from the live value. With a default of 14 and a live value of 100, typing
// 14 hides "<<" and enables Apply, and typing 100 does the reverse.
TEST_F(OptionsDialogTest, DefaultsAndTheApplyButtonFollowWhatIsShown) {
  params[soSpin].Num = 100;
  params[soColor].Num = std::int32_t(clRed);
  Open();
  EXPECT_TRUE(ResetShown(soSpin));
  // Typing the default back hides "<<"; with nothing else different Apply is off.
  Type(soSpin, "14");
  EXPECT_FALSE(ResetShown(soSpin));
  EXPECT_TRUE(ApplyEnabled());
  Type(soSpin, "100");
  EXPECT_TRUE(ResetShown(soSpin));
  EXPECT_FALSE(ApplyEnabled());

  // "<<" shows the default; nothing is stored before Apply.
  dialog->Row(soColor).ButtonDefault->Click();
  EXPECT_EQ(Edit(soColor)->Text(), "clBtnFace");
  EXPECT_FALSE(ResetShown(soColor));
  EXPECT_TRUE(ApplyEnabled());
  // The button changed only the control; the live value is still red until Apply.
  EXPECT_EQ(params[soColor].Num, std::int32_t(clRed));
  dialog->ButtonApplyClick();
  EXPECT_EQ(params[soColor].Num, std::int32_t(clBtnFace));
  EXPECT_EQ(changes, std::vector<int>{soColor});
  EXPECT_FALSE(ApplyEnabled());
}

TEST_F(OptionsDialogTest, TemplatesShowDefaultsPresetsOrTheLiveValues) {
  params[soSpin].Num = 100;
  params[soString].Str = "live";
  TOptionTemplate preset{"Preset", {}};
  // The preset starts as a copy of the live values, so it differs from them in the spin alone and
  // its text is "live" too.
  preset.Params.assign(params.begin(), params.end());
  preset.Params[soSpin].Num = 200;
  const std::vector<TOptionTemplate> templates{preset};
  Open(options, params, templates);
  // Two entries are built in, the live values at 0 and the defaults at 1. The presets follow from
  // 2 on.
  ASSERT_EQ(dialog->ComboBoxTemplate->count(), 3);
  EXPECT_EQ(dialog->ComboBoxTemplate->itemText(0).toStdString(), "Previous");

  dialog->ComboBoxTemplate->setCurrentIndex(1);
  // Called directly, so the test does not depend on which signal of the list leads to the handler.
  dialog->ComboBoxTemplateChange();
  EXPECT_EQ(Edit(soSpin)->Text(), "14");
  EXPECT_EQ(Edit(soString)->Text(), "abc");
  EXPECT_TRUE(ApplyEnabled());
  dialog->ComboBoxTemplate->setCurrentIndex(2);
  dialog->ComboBoxTemplateChange();
  EXPECT_EQ(Edit(soSpin)->Text(), "200");
  EXPECT_EQ(Edit(soString)->Text(), "live");
  dialog->ComboBoxTemplate->setCurrentIndex(0);
  dialog->ComboBoxTemplateChange();
  EXPECT_EQ(Edit(soSpin)->Text(), "100");
  EXPECT_FALSE(ApplyEnabled());
  // Choosing a template fills the controls only; no value is stored and no change reported.
  EXPECT_TRUE(changes.empty());
}

TEST_F(OptionsDialogTest, EditorsBehindTheDotButtons) {
  TempFolder dir;
  Open();
  std::vector<std::string> asked;
  // The value dialogs answer through the person: each is seen with the option's words.
  SetModalAnswerProvider([&](TDModalForm& form) {
    asked.push_back(form.Caption());
    if (auto* n = dynamic_cast<TfGetInt*>(&form)) {
      // The editor opens with the value the row shows and the limits of its option. The time
      // editor likewise gets 5000, the default of five seconds in milliseconds.
      EXPECT_EQ(n->FCur, 14);
      EXPECT_EQ(n->FMax, 365);
      n->EditInput->setText("77");
    } else if (auto* t = dynamic_cast<TfGetTime*>(&form)) {
      EXPECT_EQ(t->FCur, 5000);
      t->EditInput->setText("1:00");
    } else if (auto* s = dynamic_cast<TfGetStr*>(&form)) {
      s->EditInput->setText("from the editor");
    }
    form.SetModalResult(mrOk);
  });
  std::vector<TFileDialogRequest> requests;
  SetFileDialogRunner([&](const TFileDialogRequest& Request, std::string& Chosen) {
    requests.push_back(Request);
    Chosen = Request.Kind == fdFolder ? dir.path : dir / "chosen.txt";
    return true;
  });
  SetColorEditor([&](const std::string& Caption, TColor& Color, TColor Default) {
    asked.push_back(Caption);
    // Color comes in holding the present colour and carries the choice out; the return value true
    // means it was accepted.
    EXPECT_EQ(Color, clBtnFace);
    EXPECT_EQ(Default, clBtnFace);
    Color = clLime;
    return true;
  });
  for (int i : {soSpin, soTime, soString, soFilename, soDirectory, soColor}) dialog->Row(i).ButtonEdit->Click();
  // Only four captions are expected from six clicks, because the file and folder rows go to the
  // file dialog runner and are recorded in requests.
  EXPECT_EQ(asked, (std::vector<std::string>{"Spin", "Time", "String", "Color"}));
  EXPECT_EQ(Edit(soSpin)->Text(), "77");
  // "1:00" is one minute. The row writes the result in its own format, with the hours in front.
  EXPECT_EQ(Edit(soTime)->Text(), "0:01:00");
  EXPECT_EQ(Edit(soString)->Text(), "from the editor");
  EXPECT_EQ(Edit(soFilename)->Text(), dir / "chosen.txt");
  EXPECT_EQ(Edit(soDirectory)->Text(), dir.path);
  EXPECT_EQ(Edit(soColor)->Text(), "clLime");
  // Stops the test here if the count is wrong, as the lines below index into the list.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Kind, fdOpen);
  EXPECT_EQ(requests[0].Title, "Filename");
  EXPECT_EQ(requests[1].Kind, fdFolder);
  EXPECT_EQ(requests[1].Title, "Select Directory.");
  // Nothing is stored until Apply.
  EXPECT_EQ(params[soSpin].Num, 14);
  EXPECT_TRUE(ApplyEnabled());

  // An editor that is cancelled leaves the control; the float's opens nothing.
  SetModalAnswerProvider([](TDModalForm& form) { form.SetModalResult(mrCancel); });
  Type(soSpin, "5");
  dialog->Row(soSpin).ButtonEdit->Click();
  EXPECT_EQ(Edit(soSpin)->Text(), "5");
  dialog->Row(soFloat).ButtonEdit->Click();
  EXPECT_EQ(Edit(soFloat)->Text(), "1.5");
}

// Lines of a several-line text survive the one-line text editor closed with OK untouched; the
// memo shows line ends as LF, which is no change of the value's CR LF.
TEST_F(OptionsDialogTest, SeveralLinesSurviveTheTextEditor) {
  // Mixes LF, CR LF and a lone CR on purpose. Storing the memo's text again would turn all three
  // into LF, so an untouched row has to leave the value alone.
  params[soStrings].Str = "one\ntwo\r\nthree\rfour";
  Open();
  EXPECT_EQ(Memo(soStrings)->Text(), "one\ntwo\nthree\nfour");
  EXPECT_FALSE(ApplyEnabled());
  SetModalAnswerProvider([](TDModalForm& form) { form.SetModalResult(mrOk); });
  dialog->Row(soStrings).ButtonEdit->Click();
  EXPECT_EQ(Memo(soStrings)->Text(), "one\ntwo\nthree\nfour");
  EXPECT_FALSE(ApplyEnabled());
  dialog->ButtonOkClick();
  EXPECT_EQ(params[soStrings].Str, "one\ntwo\r\nthree\rfour");
  EXPECT_TRUE(changes.empty());
}

TEST_F(OptionsDialogTest, EditorStartsFromWhatIsTyped) {
  Open();
  Type(soSpin, "3*10");
  // A value outside the spin's range of 0 to 365, so the check below also fails if no editor
  // opens. The expected 30 is the typed 3*10, evaluated although nothing was applied.
  std::int64_t current = -1;
  SetModalAnswerProvider([&](TDModalForm& form) { current = dynamic_cast<TfGetInt&>(form).FCur; });
  dialog->Row(soSpin).ButtonEdit->Click();
  EXPECT_EQ(current, 30);
}

TEST_F(OptionsDialogTest, PlacementIsKeptInTheLocalOptionsFile) {
  TempFolder dir;
  // Has to be in place before the form is made, since the form takes its placement from this file.
  LocalIni = new TDIniFile(dir / "local.ini");
  Open();
  TBounds bounds = dialog->Bounds();
  bounds.Left = 123;
  bounds.Top = 45;
  dialog->SetBounds(bounds);
  // The placement is written when the form is destroyed, so the file can be checked only after
  // this.
  dialog.reset();
  EXPECT_EQ(LocalIni->ReadNum("fOptions", "Left", 0), 123);
  EXPECT_EQ(LocalIni->ReadNum("fOptions", "Top", 0), 45);
  // The form must leave no registration behind in the file object, which here outlives it.
  EXPECT_EQ(LocalIni->RegisteredCount(), 0);
  Open();
  EXPECT_EQ(dialog->Bounds().Left, 123);
  EXPECT_EQ(dialog->Bounds().Top, 45);
  // Goes before the file object is deleted, because destroying the form still writes to it.
  dialog.reset();
  delete LocalIni;
  // The pointer is global; left as it was, the next form would use a deleted object.
  LocalIni = nullptr;
}

// A button row has no value to compare. Its click is reported at once through the same callback,
// without waiting for Apply.
TEST_F(OptionsDialogTest, ButtonOptionReportsItsClick) {
  Open();
  qobject_cast<TDButton*>(dialog->Row(soButton).Control)->Click();
  EXPECT_EQ(changes, std::vector<int>{soButton});
  dialog->ButtonApplyClick();
  EXPECT_EQ(changes, std::vector<int>{soButton});  // never "changed" by Apply
}

// What the dialog shows, read back unchanged, in locales with different separators and
// groupings: no edit turns grey and nothing counts as changed.
TEST_F(OptionsDialogTest, ShownValuesReadBackInEveryLocale) {
  std::array<TOption, 3> table = {SpinOption(0, -2000000000, 2000000000), FloatOption(0, -1e9, 1e9),
                                  TimeOption(0, 0, std::numeric_limits<std::int32_t>::max())};
  const std::string_view names[] = {"xxSpin", "xxFloat", "xxTime"};
  InitOptionNames({"TX", names}, table);
  const std::int32_t numbers[] = {0, 7, -1234, 1234567, -2000000000, 2000000000};
  const double floats[] = {0, 0.1, -2.5, 1234.5678, 1e-7, 123456789.125, -1e9};
  const std::int32_t times[] = {0, 1, 999, 1000, 59999, 61005, 3600000, 86399999, 90061001,
                                std::numeric_limits<std::int32_t>::max()};
  for (const char* locale : {"C", "en_US", "cs_CZ", "de_DE", "fr_FR", "de_CH", "fi_FI", "hi_IN", "ar_EG", "it_IT"}) {
    UseRegionalLocale(locale);
    // The ten times set the number of rounds and the shorter lists repeat by the remainder. In
    // round 8 the number is -1234, the float 0.1 and the time 90061001, which is one day, one
    // hour, one minute, one second and one millisecond.
    for (std::size_t k = 0; k < std::size(times); ++k) {
      std::array<TParam, 3> values;
      values[0].Num = numbers[k % std::size(numbers)];
      values[1].Float = floats[k % std::size(floats)];
      values[2].Num = times[k];
      Open(table, values);
      for (int i = 0; i < 3; ++i) {
        TParam back = values[std::size_t(i)];
        EXPECT_FALSE(dialog->ReadControl(i, back))
            << locale << " row " << i << " shown as '" << Edit(i)->Text() << "': " << Hint(i);
        EXPECT_FALSE(Grey(i)) << locale << " '" << Edit(i)->Text() << "': " << Hint(i);
      }
      EXPECT_FALSE(ApplyEnabled()) << locale;
    }
  }
}

// The ten global options of the application frame, shown and changed in this dialog.
TEST_F(OptionsDialogTest, GlobalOptionsTable) {
  const std::array<TOption, 10> global = TestGlobalOptions();
  std::array<TParam, 10> values;
  SetDefaults(global, values);
  Open(global, values);
  EXPECT_EQ(dialog->Columns(), 1);
  EXPECT_EQ(dialog->RowsPerColumn(), 10);
  EXPECT_EQ(dialog->Row(tgShowSplashScreenWhenApplicationStarts).Label->Caption(),
            "Show Splash Screen When Application Starts");
  // The position in the list is the value less the option's Min of -2, so the first entry stands
  // for -2.
  EXPECT_EQ(Combo(tgLanguage)->currentIndex(), 0);
  EXPECT_EQ(Edit(tgWindowBackgroundColor)->Text(), "clBtnFace");
  EXPECT_EQ(Edit(tgCheckForUpdateDaysPeriod)->Text(), "14");
  // Every row fits: a long label leaves its check box room, and no caption is cut short.
  EXPECT_TRUE(CaptionFits(*dialog->LabelTemplate));
  for (int i = 0; i < 10; ++i) {
    EXPECT_GE(dialog->Row(i).Control->width(), 20) << i;
    EXPECT_TRUE(CaptionFits(*dialog->Row(i).Label));
  }
  EXPECT_LE(dialog->Row(tgShowSplashScreenWhenApplicationStarts).Label->geometry().right(),
            dialog->Row(tgShowSplashScreenWhenApplicationStarts).Control->x());

  Combo(tgLanguage)->setCurrentIndex(2);
  Check(tgRunAfterStartUp)->setChecked(true);
  // Above the limit of this option, so OK stores 365 and still reports the change from 14.
  Type(tgCheckForUpdateDaysPeriod, "400");
  dialog->ButtonOkClick();
  EXPECT_EQ(values[tgLanguage].Num, 0);  // Min -2 + position 2: the first dictionary language
  EXPECT_EQ(values[tgRunAfterStartUp].Num, -1);
  EXPECT_EQ(values[tgCheckForUpdateDaysPeriod].Num, 365);
  EXPECT_EQ(changes, (std::vector<int>{tgLanguage, tgRunAfterStartUp, tgCheckForUpdateDaysPeriod}));
}

// A translation longer than the designed label widens it and moves the list beside it.
TEST_F(OptionsDialogTest, ALongTranslationOfTheTemplateLabelIsDrawnWhole) {
  // Finds the label by its object name while the form is being made, before the layout that has to
  // make room for the longer words.
  TranslateFormHook = [](QWidget& Form) {
    if (auto* label = Form.findChild<TDLabel*>("LabelTemplate")) label->SetCaption("Předvolené ša&blony");
  };
  Open();
  // Cleared at once, because the hook is global and TearDown does not reset it.
  TranslateFormHook = nullptr;
  // Makes sure the hook really ran; with the shorter designed caption the checks below would pass
  // without proving anything.
  ASSERT_EQ(dialog->LabelTemplate->Caption(), "Předvolené ša&blony");
  EXPECT_TRUE(CaptionFits(*dialog->LabelTemplate));
  EXPECT_LT(dialog->LabelTemplate->geometry().right(), dialog->ComboBoxTemplate->x());
  EXPECT_LE(dialog->ComboBoxTemplate->geometry().right(), dialog->width() - 8);
}

TEST_F(OptionsDialogTest, CaptionsAndItemsAreTranslated) {
  // Gets one piece of text at a time and returns unknown ones as they are. "Default:" is
  // translated apart from the value behind it, which is why the hint reads "Výchozí: false".
  SetTranslator([](const std::string& Text) {
    if (Text == "Spin") return std::string("Číslo");
    if (Text == "Green") return std::string("Zelená");
    if (Text == "Options") return std::string("Možnosti");
    if (Text == "Default:") return std::string("Výchozí:");
    return Text;
  });
  SetModalAnswerProvider([this](TDModalForm& form) {
    auto& d = dynamic_cast<TfOptions&>(form);
    EXPECT_EQ(d.Caption(), "Možnosti");
    EXPECT_EQ(d.Row(soSpin).Label->Caption(), "Číslo");
    EXPECT_EQ(qobject_cast<QComboBox*>(d.Row(soCombo).Control)->itemText(1).toStdString(), "Zelená");
    EXPECT_EQ(d.Row(soCheck).Control->toolTip().toStdString(), "Výchozí: false");
    // The button of a vsButton option keeps its own words.
    EXPECT_EQ(qobject_cast<TDButton*>(d.Row(soButton).Control)->Caption(), "Button");
    d.ButtonCancel->Click();
  });
  // Cancel without an Apply reports nothing, so no callback is needed here.
  EXPECT_FALSE(ShowOptionsDialog("Options", options, params, nullptr));
}
