#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "AppFixture.h"
#include "bench/support/BuildCzech.h"
#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "dialogs/fFind.h"
#include "dialogs/uTextFilter.h"
#include "storage/uDIniFile.h"

namespace {

struct TSwitches {
  bool ignoreCase = true, ignoreDiacritics = true, intelligent = true;
};

}  // namespace

TEST(TextFilter, MatchesByTheSwitches) {
  TestApp();
  struct Case {
    const char* pattern;
    const char* text;
    TSwitches switches;
    bool matches;
  } cases[] = {
      {"t i m p", "This is my pen", {}, true},                  // word prefixes
      {"t i m p", "This is my pen", {true, true, false}, false},  // plain prefix mode
      {"my pe", "This is my pen", {}, true},                    // contained
      {"s", "This is my pen", {}, false},                       // one character: the first only
      {"t", "This is my pen", {}, true},
      {"s", "sun", {true, true, false}, true},
      {"u", "sun", {true, true, false}, false},
      {"cap", "Čáp", {}, true},
      {"cap", "Čáp", {true, false, true}, false},
      {"čáp", "ČÁP", {true, false, true}, true},                 // locale upper case of Czech letters
      {"a", "Apple", {false, true, true}, false},
      {"A", "Apple", {false, true, true}, true},
      {"", "anything", {}, true},
      {"", "", {}, true},
      {"x", "", {}, false},
      {"a b c", "ab", {}, false},                                // more words than the text
      {"a  c", "ab xy cd", {}, true},                            // an empty word matches any word
      {".*", "anything", {}, false},                             // no regular expressions
      {"[a]", "[A] list", {}, true},
      {"ž", "žába", {true, false, true}, true},                  // one character of two bytes
      {"\xC3", "\xC3\xA1", {true, false, true}, false},          // broken UTF-8 neither crashes nor matches wrongly
  };
  for (const Case& c : cases) {
    TTextFilter f;
    f.SetIgnoreCase(c.switches.ignoreCase);
    f.SetIgnoreDiacritics(c.switches.ignoreDiacritics);
    f.SetIntelligent(c.switches.intelligent);
    f.SetPattern(c.pattern);
    EXPECT_EQ(f.Matches(c.text), c.matches) << '"' << c.pattern << "\" in \"" << c.text << '"';
  }
}

TEST(TextFilter, LongAndBrokenPatternsAreHarmless) {
  TTextFilter f;
  const std::string longPattern(10000, 'a');
  f.SetPattern(longPattern);
  EXPECT_FALSE(f.Matches("aaa"));
  EXPECT_TRUE(f.Matches(longPattern + " tail"));
  f.SetPattern(std::string(5000, ' '));
  EXPECT_TRUE(f.Matches("one two"));  // only empty words, which match any word
  f.SetPattern("\xFF\xFE\x80");
  EXPECT_FALSE(f.Matches("plain"));
  EXPECT_TRUE(f.Matches("\xFF\xFE\x80 and more"));
}

// A grid asks once per row with the prepared texts of its cells: the answer is the one asking
// cell by cell gives, for every switch, and no match spans two cells.
TEST(TextFilter, ARowMatchesExactlyWhenOneOfItsCellsDoes) {
  const std::vector<std::vector<std::string>> rows = {
      {"This is my pen", "Čáp"}, {"ab", "cd"}, {"", "x y z"}, {"řeka Labe", ""}, {"čáp čáp", "Ahoj"}, {"", ""}};
  const std::vector<std::string> patterns = {"b",   "bc", "ab", "t i m p", " y", "x  z", "ka la", "čá",
                                             "CAP", "a",  "dx", "s m",     "p ", "ř",   "Ř",     "xyz"};
  TTextFilter f;
  for (const bool intelligent : {true, false})
    for (const bool ignoreCase : {true, false})
      for (const bool ignoreDiacritics : {true, false}) {
        f.SetIntelligent(intelligent);
        f.SetIgnoreCase(ignoreCase);
        f.SetIgnoreDiacritics(ignoreDiacritics);
        for (const std::string& pattern : patterns) {
          f.SetPattern(pattern);
          for (const auto& row : rows) {
            std::string texts, prepared;
            std::vector<std::size_t> starts = {0};
            bool expected = false;
            for (const std::string& cell : row) {
              expected = expected || f.Matches(cell);
              f.Prepare(cell, prepared);
              texts += prepared;
              texts += '\0';
              starts.push_back(texts.size());
            }
            EXPECT_EQ(f.MatchesPreparedRow(texts.data(), starts.data(), row.size()), expected)
                << '"' << pattern << "\" in \"" << row[0] << "\" | \"" << row[1] << "\", intelligent " << intelligent
                << ", case " << ignoreCase << ", diacritics " << ignoreDiacritics;
          }
        }
      }
}

TEST(TextFilter, ChangesAreSignalledOnlyWhenAValueChanges) {
  TTextFilter f;
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  f.SetIgnoreCase(true);  // already so
  f.SetIntelligent(true);
  f.SetPattern("");
  EXPECT_EQ(changes, 0);
  f.SetPattern("ab");
  f.SetPattern("ab");
  f.SetWholeWords(true);
  f.SetIgnoreDiacritics(false);
  EXPECT_EQ(changes, 3);
  f.Reset();  // always signals
  f.Reset();
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(f.IsEmpty());
  EXPECT_FALSE(f.WholeWords());
  EXPECT_TRUE(f.IgnoreDiacritics());
}

class FindDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("lettrino-find-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    MainIni = new TDIniFile((dir / "main.ini").string());
    LocalIni = new TDIniFile((dir / "local.ini").string());
    UseFindDialog();
    view.resize(300, 200);
    view.AddColumn("Text", 200);
    view.OnGetData = [this](TDView*, std::string& Data, int, int Row, const TRect&) {
      Data = rows[std::size_t(Row)];
    };
    view.SetRowCount(int(rows.size()));
    view.DataChanged();
  }
  void TearDown() override {
    FindDialogTestHook = nullptr;
    ViewFindHook = nullptr;
    delete MainIni;
    delete LocalIni;
    MainIni = LocalIni = nullptr;
    std::filesystem::remove_all(dir);
  }
  QApplication& app = TestApp();  // before the view
  std::filesystem::path dir;
  std::vector<std::string> rows = {"This is my pen", "Čáp", "apple", "Capybara"};
  TDView view;
};

TEST_F(FindDialogTest, TheGridNarrowsAsTheUserTypesAndShowsAllAfterClosing) {
  std::vector<int> visible;
  FindDialogTestHook = [&](TfFindDialog& D) {
    EXPECT_EQ(D.windowTitle().toStdString(), "Find Text");
    EXPECT_FALSE(D.cbWholeWordsOnly->isEnabled());
    QTest::keyClicks(D.cbPattern->lineEdit(), "t i m p");
    visible.push_back(view.VisibleRowCount());
    D.cbInteligentMode->setChecked(false);
    visible.push_back(view.VisibleRowCount());
    D.cbPattern->setEditText("ca");
    visible.push_back(view.VisibleRowCount());  // Čáp and Capybara
    D.cbIgnoreDiacriticMarks->setChecked(false);
    visible.push_back(view.VisibleRowCount());  // Capybara only
    QTest::keyClick(&D, Qt::Key_Escape);
  };
  QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(visible, (std::vector<int>{1, 0, 2, 1}));
  EXPECT_EQ(view.VisibleRowCount(), 4);  // closing resets the filter
  EXPECT_EQ(FindDialog(), nullptr);

  // The next Ctrl+F brings back the last pattern and switches and filters at once.
  EXPECT_EQ(MainIni->ReadString("Options", "cbPattern", ""), "ca");
  FindDialogTestHook = [&](TfFindDialog& D) {
    EXPECT_EQ(D.cbPattern->currentText().toStdString(), "ca");
    EXPECT_FALSE(D.cbInteligentMode->isChecked());
    EXPECT_FALSE(D.cbIgnoreDiacriticMarks->isChecked());
    visible.push_back(view.VisibleRowCount());
    D.ButtonOk->Click();
  };
  QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(visible.back(), 1);
  EXPECT_EQ(view.VisibleRowCount(), 4);
}

// In a Czech interface the form is translated once made, after the stored pattern was read: the
// translation changes the captions, never the pattern the box holds, which filters at once and
// is written back as it was.
TEST_F(FindDialogTest, InCzechTheStoredPatternStaysInTheBoxAndInTheOptions) {
  TBuildCzech czech(LETTRINO_BINARY_DIR);
  ASSERT_TRUE(czech.Ready()) << TBuildCzech::Missing;
  MainIni->WriteString("Options", "cbPattern", "ca");
  bool shown = false;
  FindDialogTestHook = [&](TfFindDialog& D) {
    shown = true;
    EXPECT_NE(D.LabelText->text().toStdString(), "&Text to find:") << "the form is not in Czech";
    EXPECT_EQ(D.cbPattern->currentText().toStdString(), "ca");
    EXPECT_EQ(view.VisibleRowCount(), 2);  // Čáp and Capybara
    D.ButtonOk->Click();
  };
  QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(shown);
  EXPECT_EQ(MainIni->ReadString("Options", "cbPattern", ""), "ca");
}
