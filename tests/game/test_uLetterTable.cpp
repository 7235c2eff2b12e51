#include <gtest/gtest.h>

#include <QKeyEvent>
#include <string>
#include <vector>

#include "game/uLetterTable.h"
#include "platform/pKeys.h"
#include "tests/support/fakes.h"

namespace {

const std::string Fixtures = LETTRINO_FIXTURES "/game/";

// Answers the file layer's Retry/Ignore question with Retry a given number of times, then Ignore.
class TRetryThenIgnore final : public TMsgDlgHandler {
 public:
  explicit TRetryThenIgnore(int retries) : retries_(retries), previous_(SetMsgDlgHandler(this)) {}
  ~TRetryThenIgnore() override { SetMsgDlgHandler(previous_); }
  TDlgBtn MsgDlg(const std::string&, const TArgs&, TMessageLevel, TDlgButtons) override { return mbCancel; }
  int MsgDlgCustom(const std::string&, const TArgs& Args, int, const std::vector<std::string>&,
                   TMessageLevel, bool Retry) override {
    questions.push_back(Args.empty() ? "" : Args[0]);
    if (!Retry) return -1;
    return int(questions.size()) <= retries_ ? 0 : 1;
  }
  std::vector<std::string> questions;  // the file name of each question

 private:
  int retries_;
  TMsgDlgHandler* previous_;
};

std::string AllCharacters() {
  std::string all;
  for (int c = 0; c < 256; ++c)
    if (IsBoardChar(static_cast<unsigned char>(c))) all += char(c);
  return all;
}

}  // namespace

TEST(BoardChar, IsADigitOrCapital) {
  EXPECT_EQ(AllCharacters(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(AllCharacters().size(), std::size_t(BoardCharCount));
}

TEST(KeyAction, MapsCodesToCharactersAndSounds) {
  struct Case {
    int key;
    char c;  // 0: no action
    int sound;
  };
  const Case cases[] = {
      {'0', '0', 2},   {'9', '9', 11},  {'A', 'A', 12}, {'Z', 'Z', 37},
      {96, '0', 2},    {101, '5', 7},   {105, '9', 11},  // keypad digits
      {106, 0, 0},     {112, 0, 0},     // keypad "*", F1
      {'a', '1', 3},   // 97 is the keypad's 1, not a lower-case letter
      {'_', 0, 0},     {':', 0, 0},     {'@', 0, 0},    {'[', 0, 0},
      {0, 0, 0},       {13, 0, 0},      {255, 0, 0},    {186, 0, 0},
  };
  for (const Case& c : cases) {
    auto action = KeyAction(std::uint8_t(c.key));
    if (c.c == 0) {
      EXPECT_FALSE(action.has_value()) << c.key;
    } else {
      ASSERT_TRUE(action.has_value()) << c.key;
      EXPECT_EQ(*action, (TKeyAction{static_cast<unsigned char>(c.c), c.sound})) << c.key;
    }
  }
}

TEST(KeyAction, FromQtKeyEvents) {
  // What the main form will do with a key press: the event's code, then its action.
  auto press = [](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return KeyAction(VirtualKeyOf(event));
  };
  EXPECT_EQ(press(Qt::Key_5, Qt::KeypadModifier), (TKeyAction{'5', 7}));
  EXPECT_EQ(press(Qt::Key_5, Qt::NoModifier), (TKeyAction{'5', 7}));
  EXPECT_EQ(press(Qt::Key_A, Qt::AltModifier), (TKeyAction{'A', 12}));   // Alt+A shows A
  EXPECT_EQ(press(Qt::Key_A, Qt::ShiftModifier), (TKeyAction{'A', 12}));
  EXPECT_EQ(press(Qt::Key_Z, Qt::NoModifier), (TKeyAction{'Z', 37}));
  EXPECT_FALSE(press(Qt::Key_F1, Qt::NoModifier));
  EXPECT_FALSE(press(Qt::Key_F4, Qt::AltModifier));
  EXPECT_FALSE(press(Qt::Key_Alt, Qt::AltModifier));
  EXPECT_FALSE(press(Qt::Key_Asterisk, Qt::KeypadModifier));
}

TEST(LetterTable, DefaultsAreTheCharactersThemselves) {
  TLetterTable table;
  EXPECT_EQ(table.Word('A'), "A");
  EXPECT_EQ(table.Word('7'), "7");
  EXPECT_EQ(table.Word(':'), ":");   // unused slots are filled too
  EXPECT_EQ(table.Word('a'), "");    // outside the table
  EXPECT_EQ(table.Word('/'), "");
  std::vector<std::string> names = table.SoundNames();
  ASSERT_EQ(names.size(), 36u);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], std::string(1, AllCharacters()[i]));
}

TEST(LetterTable, RowsFollowTheKeyRules) {
  FakeLog log;
  FakeDialog dialog;
  TLetterTable table;
  table.LoadWords(Fixtures + "LetterWords.csv");
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_EQ(table.Word('A'), "Auto");     // "a,lowercase" is ignored
  EXPECT_EQ(table.Word('B'), "Balón");    // semicolon separator
  EXPECT_EQ(table.Word('C'), "Čáp");      // whole word as key: its first character counts
  EXPECT_EQ(table.Word('D'), "");         // empty word
  EXPECT_EQ(table.Word('E'), "Eagle");    // the later row wins
  EXPECT_EQ(table.Word('7'), "Sedm");     // tab separator
  EXPECT_EQ(table.Word('F'), "Fík");      // quoted key
  EXPECT_EQ(table.Word('G'), "");         // a row without a second field
  EXPECT_EQ(table.Word(':'), ":");        // not a board character: ignored
  EXPECT_EQ(table.Word('H'), "H");        // no row: default
  std::vector<std::string> names = table.SoundNames();
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names[7], "Sedm");
  EXPECT_EQ(names[10], "Auto");
  EXPECT_EQ(names[11], "Balon");
  EXPECT_EQ(names[12], "Cap");
  EXPECT_EQ(names[13], "");
  EXPECT_EQ(names[15], "Fik");
  EXPECT_EQ(names[35], "Z");
}

TEST(LetterTable, LegacyAndMarkedEncodings) {
  TLetterTable table;
  table.LoadWords(Fixtures + "LetterWords1250.csv");  // windows-1250 without a mark, CR LF
  EXPECT_EQ(table.Word('C'), "Čáp");
  EXPECT_EQ(table.Word('Z'), "Žába");
  EXPECT_EQ(table.SoundNames()[35], "Zaba");
  table.LoadWords(Fixtures + "LetterWordsBom.csv");  // reloading starts from the defaults
  EXPECT_EQ(table.Word('H'), "Hruška");
  EXPECT_EQ(table.Word('C'), "C");
}

TEST(LetterTable, MissingFileAsksOncePerRetryThenKeepsDefaults) {
  FakeLog log;
  TRetryThenIgnore dialog(2);
  TLetterTable table;
  const std::string missing = Fixtures + "NoSuchFile.csv";
  table.LoadWords(missing);
  ASSERT_EQ(dialog.questions.size(), 3u);  // two Retries, then Ignore
  for (const std::string& name : dialog.questions) EXPECT_EQ(name, missing);
  EXPECT_FALSE(log.lines.empty());
  for (int c = '0'; c <= 'Z'; ++c) EXPECT_EQ(table.Word(static_cast<unsigned char>(c)), std::string(1, char(c)));
  EXPECT_EQ(table.SoundNames()[12], "C");
}

TEST(LetterTable, MissingFileWithoutAnyoneToAskKeepsDefaults) {
  FakeLog log;
  TLetterTable table;
  table.LoadWords(Fixtures + "LetterWords.csv");
  table.LoadWords(Fixtures + "NoSuchFile.csv");  // nobody answers: counts as Ignore
  EXPECT_EQ(table.Word('A'), "A");
}
