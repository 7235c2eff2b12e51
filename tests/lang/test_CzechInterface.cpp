// The shipped Czech dictionary covers every text the program shows: every form is built with
// Czech current, every text that passes through Translate must be covered, and every visible
// text on the forms must be one that came out of a translation.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTextEdit>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <set>

#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "common/uTypes.h"
#include "controls/uControlsTranslation.h"
#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "dialogs/uAbout.h"
#include "dialogs/uGColor.h"
#include "dialogs/fFind.h"
#include "dialogs/fSounds.h"
#include "dialogs/uTextFilter.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uGetStr.h"
#include "dialogs/uGetTime.h"
#include "dialogs/uModal.h"
#include "dialogs/uMsgDlg.h"
#include "dialogs/uSysInfo.h"
#include "expr/uDParser.h"
#include "frame/uCommonMenu.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "dialogs/ufOptions.h"
#include "controls/uDView.h"
#include "game/uBoard.h"
#include "game/uMain.h"
#include "graphics/uText.h"
#include "lang/uDictionary.h"
#include "frame/uWebUpdate.h"
#include "lang/uTranslateForm.h"
#include "sound/uSounds.h"
#include "storage/uFiles.h"
#include "storage/uWatch.h"
#include "storage/uFiles.h"
#include "tests/dialogs/OptionTables.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_lang_czech";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Arrow buttons are captioned with the arrow's name, which is drawn, not written.
bool IsArrowName(const std::string& S) { return S == "Up" || S == "Down" || S == "Left" || S == "Right"; }

// Numbers, dates and times are written by the regional settings, not the dictionary.
bool IsRegional(const std::string& S) { return !S.empty() && S[0] >= '0' && S[0] <= '9'; }

bool HasLetter(const std::string& S) {
  for (char c : S)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 128) return true;
  return false;
}

class CzechInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The program folder of the build, where the content lies beside the binary.
    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = std::string(LETTRINO_BINARY_DIR) + "/lettrino";
    source.CommandLine = source.ModuleFileName;
    InitPathsFrom(source);
    RegisterSounds({"BDown", "BUp"}, true);
    CreateDictionary();
    Dictionary->SetLanguage(Dictionary->LanguageIndexOf("Czech"));
    ASSERT_NE(Dictionary->CurrentLanguage(), nullptr) << "Czech is not in " << ExeDir << "Languages/Codes.csv";
    Dictionary->Translate("");  // reads the files now, as the first form would
    InstallFormTranslation();
    SetTranslator([this](const std::string& Text) {
      const std::string result = Dictionary->Translate(Text);
      Check(Text);
      outputs.insert(DelAmpersands(result));
      return result;
    });
  }
  void TearDown() override {
    SetTranslator(nullptr);
    TranslateFormHook = nullptr;
    SetModalAnswerProvider(nullptr);
    SetMsgDlgAnswerProvider(nullptr);
    FreeDictionary();
    SoundsDone();
  }

  // A text that the dictionary cannot cover is recorded, unless it holds no words, is the
  // product's name or an arrow's, or is a translation already (a form is translated once more after its
  // builder translated its texts).
  void Check(const std::string& Text) {
    std::string plain = DelAmpersands(Text);
    if (!HasLetter(plain) || plain == "Lettrino" || IsArrowName(plain) || outputs.count(plain) > 0) return;
    // A file message: its reason, translated before the file name was joined.
    const std::size_t joined = plain.rfind("\n%1");
    if (joined != std::string::npos && joined + 3 == plain.size() && outputs.count(plain.substr(0, joined)) > 0) return;
    if (plain.size() >= 3 && plain.find("...") == plain.size() - 3) plain.resize(plain.size() - 3);
    // A menu caption translated once already comes back without its "...".
    if (outputs.count(plain + "...") > 0) return;
    std::string covered = plain;
    if (!Dictionary->ReplaceKnownTexts(covered)) missing.insert(Text);
  }
  // A visible text that never came out of a translation is English left on the form.
  void Visible(const QString& Text, const std::string& Where) {
    const std::string plain = DelAmpersands(Text.toStdString());
    if (!HasLetter(plain) || plain == "Lettrino" || IsRegional(plain) || outputs.count(plain) > 0) return;
    untranslated.insert(Where + ": " + plain);
  }
  void WalkActions(const QList<QAction*>& Actions, const std::string& Where) {
    for (QAction* a : Actions) {
      if (a->isSeparator()) continue;
      Visible(a->text(), Where);
      if (a->menu() != nullptr) WalkActions(a->menu()->actions(), Where);
    }
  }
  // Every text a person can see on Form: caption, labels, buttons, group titles, menus, list
  // items and tool tips.
  void Walk(QWidget& Form) {
    const std::string where = Form.objectName().toStdString();
    if (Form.objectName() != "fMain") Visible(Form.windowTitle(), where);
    for (QWidget* w : Form.findChildren<QWidget*>()) {
      const std::string at = where + "." + w->objectName().toStdString();
      if (!w->toolTip().isEmpty()) Visible(w->toolTip(), at);
      if (auto* v = qobject_cast<TDView*>(w)) {
        for (int i = 0; i < v->ColumnCount(); ++i) Visible(QString::fromStdString(v->Column(i).Caption), at);
      } else if (auto* l = qobject_cast<TDLabel*>(w)) Visible(QString::fromStdString(l->Caption()), at);
      else if (auto* b = qobject_cast<TDButton*>(w)) {
        if (!IsArrowName(DelAmpersands(b->Caption()))) Visible(b->text(), at);
      } else if (auto* q = qobject_cast<QLabel*>(w)) Visible(q->text(), at);
      else if (auto* g = qobject_cast<QGroupBox*>(w)) Visible(g->title(), at);
      else if (auto* a = qobject_cast<QAbstractButton*>(w)) Visible(a->text(), at);
      else if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i) Visible(c->itemText(i), at);
      } else if (auto* m = qobject_cast<QMenuBar*>(w)) WalkActions(m->actions(), at);
    }
  }
  void ExpectComplete() {
    for (const std::string& t : missing) ADD_FAILURE() << "not in the Czech dictionary: \"" << t << "\"";
    for (const std::string& t : untranslated) ADD_FAILURE() << "left in English: " << t;
  }

  std::set<std::string> outputs, missing, untranslated;
};

}  // namespace

TEST_F(CzechInterface, TheMainFormAndTheBoard) {
  TfMain form;
  Walk(form);
  Check(BoardPrompt);
  ExpectComplete();
  EXPECT_EQ(Translate(BoardPrompt), "Stiskni písmeno");
}

TEST_F(CzechInterface, TheMainFormWithTheCommonMenu) {
  const std::string savedWeb = WebFolder;
  WebFolder = "https://127.0.0.1/lettrino/";  // the homepage entry too
  TfMain form;
  AddCommonMenu(form.menuBar());
  TranslateForm(form);
  Walk(form);
  ExpectComplete();
  WebFolder = savedWeb;
}

TEST_F(CzechInterface, TheMessageDialogAtEveryLevelWithEveryAnswer) {
  InstallMsgDlg();
  SetMsgDlgAnswerProvider([this](TfMsgDlg& d) {
    Walk(d);
    d.SetAllDown(true);  // the other captions of the shift-state buttons
    Walk(d);
    d.ButtonClick(0);
  });
  for (int level = 0; level < mlNone; ++level)
    MsgDlg("No message found.", {}, static_cast<TMessageLevel>(level), {mbOK});
  MsgDlg("No message found.", {}, mlConfirmation,
         {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose});
  MsgDlg("No message found.", {}, mlConfirmation, {mbDelete, mbDeleteAll});
  for (const std::string& name : DlgBtnNames) Check(name);
  for (const std::string& name : MessageLevelNames) Check(name);
  ExpectComplete();
  DoneMsgDlg();
}

TEST_F(CzechInterface, TheValueInputDialogs) {
  SetModalAnswerProvider([this](TDModalForm& f) {
    Walk(f);
    f.close();
  });
  int number = 5;
  GetNumber("JPEG Quality", number, 0, 75, 100, nullptr);
  std::string text = "x";
  GetStr("JPEG Quality", text, "x");
  std::uint32_t time = 1000;
  GetTime("JPEG Quality", time, 0, 1000, 60000, nullptr);
  ExpectComplete();
}

TEST_F(CzechInterface, TheColourDialog) {
  SetModalAnswerProvider([this](TDModalForm& f) {
    auto& d = dynamic_cast<TfGColor&>(f);
    Walk(d);
    WalkActions(d.PopupMenu1->actions(), "fGColor.PopupMenu1");
    f.close();
  });
  TColor color = clRed;
  GetColor("Color", color, clBlack);
  // The colour displays show colour values ("clRed", "$00336699"), not words.
  std::erase_if(untranslated, [](const std::string& S) { return S.rfind("fGColor.Panel", 0) == 0; });
  Check("%1 is not a color.");
  ExpectComplete();
  EXPECT_EQ(fGColor->windowTitle(), "Barva");
  EXPECT_EQ(fGColor->LabelH->text(), "O&dstín");
  FreeColorDialog();
}

// A file error in the real dialog with the shipped dictionary: the reason reads in Czech, the
// file name below it stays exactly as it is, English words and all.
TEST_F(CzechInterface, AFileErrorShowsTheReasonInCzechAndTheFileNameIntact) {
  InstallMsgDlg();
  const std::string name = "/home/máma/Sounds/File truncated.wav";
  std::vector<std::string> shown;
  SetMsgDlgAnswerProvider([&](TfMsgDlg& d) {
    shown.push_back(d.MemoMsg->toPlainText().toStdString());
    Walk(d);
    d.ButtonClick(0);
  });
  IOError(name, "File truncated.");
  EXPECT_TRUE(IOErrorRetry(name, "File is not wave."));  // answered Retry
  ExpectComplete();
  EXPECT_EQ(shown, (std::vector<std::string>{"Soubor je zkrácený.\n'" + name + "'", "Soubor není zvuk WAVE.\n'" + name + "'"}));
  DoneMsgDlg();
}

// Questions that carry names inside their text: the pieces around the names are Czech, the
// names stay as they are even where they look like dictionary keys.
TEST_F(CzechInterface, CopyAndChangedFileQuestionsKeepTheirNames) {
  const std::string a = "/home/máma/to/Reload it?", b = "/home/máma/outside of the application";
  const std::string copy = CopyErrorText(28, a, b);
  EXPECT_NE(copy.find("\nPři kopírování souboru \n" + a + "\ndo\n" + b), std::string::npos) << copy;
  const std::string question = WatchedFileQuestion(a, 1700000000LL * 1000000000LL);
  EXPECT_EQ(question.rfind(a + "\nbyl změněn ", 0), 0u) << question;
  EXPECT_TRUE(question.ends_with(" mimo aplikaci\nNačíst znovu?")) << question;
}

// The parser's whole message table, and the messages that bad number input really produces, read
// in Czech: a new message without a translation fails here.
TEST_F(CzechInterface, EveryParserMessage) {
  for (const char* text : ParserMessageTexts) Check(text);
  struct Case {
    const char* input;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"foo", {"Neznámý identifikátor 'foo'"}},
      {"sin(1;2)", {"Nesprávný počet parametrů (2)"}},
      {"(1", {"Očekáváno ')', nalezeno ''"}},
      {"max(1", {"Očekáváno '')', ',' nebo výraz', nalezeno ''"}},
      {"1e99999", {"Exponent je mimo rozsah.", "Hodnota 1E4932 je mimo rozsah 0..100"}},
      {"9e4932", {"Hodnota je mimo rozsah."}},
      {"200", {"Hodnota 200 je mimo rozsah 0..100"}},
      {"1+", {"Očekáván výraz, nalezeno ''"}},
      {"5 6", {"Řádek je příliš dlouhý, nepoužité znaky"}},
  };
  for (const Case& c : cases) {
    TParserMessages messages;
    StrToValF(c.input, false, &messages, 0, 5, 100);
    std::vector<std::string> texts;
    for (const TParserMessage& m : messages.Items()) texts.push_back(m.Text);
    EXPECT_EQ(texts, c.messages) << c.input;
  }
  TParserMessages messages;
  StrToValF("foo", false, &messages, 0, 5, 100);
  ASSERT_GT(messages.Count(), 0);
  EXPECT_EQ(TParserMessages::MessageToStr(messages[0]), "[Chyba] (1, 1..4): Neznámý identifikátor 'foo'");
  ExpectComplete();
}

TEST_F(CzechInterface, TheOptionsDialogOnTheGlobalOptions) {
  std::string title;
  SetModalAnswerProvider([&](TDModalForm& f) {
    Walk(f);
    title = f.windowTitle().toStdString();
    f.close();
  });
  const std::array<TOption, 10> options = TestGlobalOptions();
  std::array<TParam, 10> params;
  SetDefaults(options, params);
  ShowOptionsDialog("Global Options", options, params, nullptr);
  // Hints put the translated "Default:" before a value: the value is no word to translate.
  std::erase_if(untranslated, [](const std::string& S) { return S.find(": Výchozí: ") != std::string::npos; });
  ExpectComplete();
  EXPECT_EQ(title, "Globální možnosti");
}

TEST_F(CzechInterface, TheAboutDialogWithItsPagesAndTheSystemDialogs) {
  // The grid's column captions and row names are drawn, not widgets: they are read from the grid.
  const auto walkGrid = [this](TDView& Grid, const std::string& Where) {
    for (int c = 0; c < Grid.ColumnCount(); ++c) Visible(QString::fromStdString(Grid.Column(c).Caption), Where);
    for (int r = 0; r < Grid.RowCount(); ++r) {
      // A numbered row ("Screen 2") came out of its template ("Screen %1").
      std::string name = Grid.CellText(0, r);
      const std::size_t digit = name.find_first_of("0123456789");
      if (digit != std::string::npos) {
        const std::size_t end = name.find_first_not_of("0123456789", digit);
        const std::string filled = name.substr(0, digit) + "%1" + (end == std::string::npos ? "" : name.substr(end));
        if (outputs.count(filled) > 0) continue;
      }
      Visible(QString::fromStdString(name), Where);
    }
  };
  std::vector<std::string> shown;
  SetModalAnswerProvider([&](TDModalForm& f) {
    shown.push_back(f.Name());
    Walk(f);
    if (auto* about = dynamic_cast<TfAbout*>(&f)) {
      // The hidden buttons too, as if shown.
      about->ButtonMemoryStatus->show();
      about->ButtonBuildParams->show();
      Walk(f);
      walkGrid(*about->DViewAbout, "fAbout.DViewAbout");
      about->ButtonStatistics->Click();
      walkGrid(*about->DViewAbout, "fAbout.DViewAbout");
      about->ButtonSysInfo->Click();
      about->ButtonMemoryStatus->Click();
    } else if (auto* grid = dynamic_cast<TfInfoGrid*>(&f)) {
      walkGrid(*grid->DViewInfo, f.Name() + ".DViewInfo");
    }
    f.close();
  });
  ShowAbout(nullptr, true);
  EXPECT_EQ(shown, (std::vector<std::string>{"fAbout", "fSysInfo", "fMemStatus"}));
  // Texts of rows that only some machines show.
  for (const char* text : {"Unknown", "Measuring...", "Processor %1 Usage", "Screen %1", "scale %1", "Available Memory"})
    Check(text);
  ExpectComplete();
  FreeAbout();
}

// Czech counts things in three forms: 1 den, 2-4 dny, 0 and 5 or more dní (21 and 22 too).
TEST_F(CzechInterface, CountedWordsTakeTheirCzechForms) {
  struct Unit {
    const char* singular;
    const char* plural;
    const char* forms[3];  // one, few, other
  };
  const Unit units[] = {
      {"second", "seconds", {"sekunda", "sekundy", "sekund"}}, {"minute", "minutes", {"minuta", "minuty", "minut"}},
      {"hour", "hours", {"hodina", "hodiny", "hodin"}},        {"day", "days", {"den", "dny", "dní"}},
      {"week", "weeks", {"týden", "týdny", "týdnů"}},          {"year", "years", {"rok", "roky", "let"}},
  };
  const std::pair<std::int64_t, int> counts[] = {{0, 2}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {21, 2}, {22, 2}, {25, 2}};
  for (const Unit& u : units)
    for (const auto& [count, form] : counts)
      EXPECT_EQ(TranslateCount(count, u.singular, u.plural), u.forms[form]) << count << " " << u.plural;

  constexpr std::int64_t Day = 86400000;
  struct Duration {
    std::int64_t years, weeks, days;
    const char* expected;
  };
  const Duration durations[] = {
      {1, 2, 5, "1 rok; 2 týdny; 5 dní; 0:00:00"},
      {22, 1, 4, "22 let; 1 týden; 4 dny; 0:00:00"},
      {4, 11, 1, "4 roky; 11 týdnů; 1 den; 0:00:00"},
  };
  for (const Duration& d : durations)
    EXPECT_EQ(MsToStr(4, 0, false, (d.years * 365 + d.weeks * 7 + d.days) * Day, nsProgram), d.expected);
  ExpectComplete();
}

// The update check's reports: the versions stand where Czech puts them, the time waited is
// counted in its Czech form.
TEST_F(CzechInterface, TheUpdateCheckReports) {
  EXPECT_EQ(UpdateReportText(urNewerHere, "1.2.0.0", "1.1", true), "Používáte novější verzi 1.2.0.0, než je verze 1.1 na webu!");
  EXPECT_EQ(UpdateReportText(urNewerOnWeb, "1.2.0.0", "1.3", true),
            "Je k dispozici nová verze 1.3. Vaše verze je 1.2.0.0. Chcete ji stáhnout?");
  EXPECT_EQ(UpdateReportText(urLatest, "1.2.0.0", "1.2", true), "Používáte nejnovější verzi 1.2.0.0.");
  const std::pair<int, const char*> waits[] = {{1, "(1 sekunda)"}, {3, "(3 sekundy)"}, {15, "(15 sekund)"}};
  for (const auto& [seconds, counted] : waits)
    EXPECT_EQ(TimeoutText(seconds, true), std::string("Server neodpověděl včas ") + counted);
  for (const char* text : {"No internet connection available!", "%1, can not receive project version from %2!",
                           "The reply is too long"})
    Check(text);
  ExpectComplete();
}

// The sounds dialog: caption, buttons, the grid's column titles, the pop-up menu and the texts
// its cells ask for; and the find dialog that the grid opens with Ctrl+F.
TEST_F(CzechInterface, TheSoundsDialogAndItsFindDialog) {
  std::vector<std::string> columns, enabledCells;
  SoundsDialogTestHook = [&](TfSounds& d) {
    Walk(d);
    WalkActions(d.PopupMenuSounds->actions(), "fSounds.PopupMenuSounds");
    for (int i = 0; i < d.DViewSounds->ColumnCount(); ++i) columns.push_back(d.DViewSounds->Column(i).Caption);
    for (bool enabled : {true, false}) {
      SoundCopies[0].Enabled = enabled;
      std::string cell;
      d.DViewSounds->OnGetData(d.DViewSounds, cell, 1, 0, TRect{});
      Visible(QString::fromStdString(cell), "fSounds.DViewSounds.Enabled");
      enabledCells.push_back(cell);
    }
    if (const char* dir = std::getenv("LETTRINO_TEST_SHOTS")) d.grab().save(QString(dir) + "/sounds-cs.png");
  };
  ShowSoundsDialog();
  SoundsDialogTestHook = nullptr;
  EXPECT_EQ(columns, (std::vector<std::string>{"Událost", "Zapnuto", "Název souboru", "Délka"}));
  // The dictionary's "&Ano"/"&Ne" serve the message buttons; a cell has no accelerator.
  EXPECT_EQ(enabledCells, (std::vector<std::string>{"Ano", "Ne"}));
  Check("Select Sound");  // the title of the file dialog that "Select..." opens

  FindDialogTestHook = [this](TfFindDialog& d) {
    Walk(d);
    if (const char* dir = std::getenv("LETTRINO_TEST_SHOTS")) d.grab().save(QString(dir) + "/find-cs.png");
  };
  TTextFilter filter;
  ShowFindDialog(filter);
  FindDialogTestHook = nullptr;
  ExpectComplete();
}
