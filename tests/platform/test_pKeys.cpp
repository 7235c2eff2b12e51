/*
 * Checks how Qt key events become one-byte virtual key codes, and how key combinations become
 * shortcut words. Tables of key, modifiers and expected code go through CodeOfEvent, which builds
 * a synthetic press for VirtualKeyOf. The scan-code cases call VirtualKeyFromQt directly, because
 * the events built here carry no native scan code. The expected numbers agree with the Windows
 * virtual-key codes, and 0 means that a key has none.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/pKeys.h"

namespace {

// One table row: the key and modifiers of a press and the code expected for it. The code is an
// int, so a row can hold a character such as 'A' or a plain number.
struct Case {
  int key;
  Qt::KeyboardModifiers modifiers;
  int code;
};

// Going through a real QKeyEvent puts the unpacking of the event under test too. This constructor
// leaves the scan code at 0, so the result rests on key and modifiers alone.
std::uint8_t CodeOfEvent(int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  return VirtualKeyOf(event);
}

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

}  // namespace

TEST(VirtualKey, LettersAndDigitsWhateverTheModifiers) {
  // With Shift held Qt reports the symbol and not the digit, so the symbol has to be led back to
  // its US digit key: ")" to '0' and "*" to '8'.
  const Case cases[] = {
      {Qt::Key_A, None, 'A'},
      {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
      {Qt::Key_M, Qt::AltModifier, 'M'},                           // Alt+M is still M
      {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, 'Q'},
      {Qt::Key_0, None, '0'},
      {Qt::Key_9, Qt::ShiftModifier, '9'},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'},                    // Shift+1 on a US board
      {Qt::Key_ParenRight, Qt::ShiftModifier, '0'},
      {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfEvent(c.key, c.modifiers), c.code) << std::hex << c.key;
}

TEST(VirtualKey, KeypadHasCodesOfItsOwn) {
  // Qt's digit keys are consecutive, so d = 0 expects 96 and d = 9 expects 105.
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(CodeOfEvent(Qt::Key_0 + d, Keypad), 96 + d) << d;
  // Qt uses one key value for both blocks and tells them apart by KeypadModifier alone: "+" gives
  // 107 with it and 187 without. Another modifier beside it must not hide it, as Shift with keypad
  // 5 shows.
  const Case cases[] = {
      {Qt::Key_Asterisk, Keypad, 106},
      {Qt::Key_Plus, Keypad, 107},
      {Qt::Key_Minus, Keypad, 109},
      {Qt::Key_Period, Keypad, 110},
      {Qt::Key_Comma, Keypad, 110},  // the decimal key of a keypad that types a comma
      {Qt::Key_Slash, Keypad, 111},
      {Qt::Key_Enter, Keypad, 13},
      {Qt::Key_Home, Keypad, 36},    // Num Lock off: the navigation codes
      {Qt::Key_Insert, Keypad, 45},
      {Qt::Key_Clear, Keypad, 12},   // keypad 5 with Num Lock off
      {Qt::Key_5, Keypad | Qt::ShiftModifier, 101},
      {Qt::Key_Plus, None, 187},     // the main block's "+"
      {Qt::Key_Minus, None, 189},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfEvent(c.key, c.modifiers), c.code) << std::hex << c.key;
}

TEST(VirtualKey, FunctionKeysAndNavigation) {
  // F1 expects 112 and F24 expects 135.
  for (int f = 1; f <= 24; ++f) EXPECT_EQ(CodeOfEvent(Qt::Key_F1 + f - 1, None), 111 + f) << f;
  // The range ends at F24; simply counting on would give 136 here.
  EXPECT_EQ(CodeOfEvent(Qt::Key_F25, None), 0);
  // Qt turns Shift+Tab into a key of its own, Key_Backtab, which has to come back as Tab's 9.
  const Case cases[] = {
      {Qt::Key_Backspace, None, 8}, {Qt::Key_Tab, None, 9},      {Qt::Key_Backtab, Qt::ShiftModifier, 9},
      {Qt::Key_Return, None, 13},   {Qt::Key_Escape, None, 27},  {Qt::Key_Space, None, 32},
      {Qt::Key_PageUp, None, 33},   {Qt::Key_PageDown, None, 34}, {Qt::Key_End, None, 35},
      {Qt::Key_Home, None, 36},     {Qt::Key_Left, None, 37},    {Qt::Key_Up, None, 38},
      {Qt::Key_Right, None, 39},    {Qt::Key_Down, None, 40},    {Qt::Key_Insert, None, 45},
      {Qt::Key_Delete, None, 46},   {Qt::Key_Print, None, 44},   {Qt::Key_Pause, None, 19},
      {Qt::Key_Help, None, 47},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfEvent(c.key, c.modifiers), c.code) << std::hex << c.key;
}

TEST(VirtualKey, ModifierKeysThemselves) {
  const Case cases[] = {
      {Qt::Key_Shift, Qt::ShiftModifier, 16}, {Qt::Key_Control, Qt::ControlModifier, 17},
      {Qt::Key_Alt, Qt::AltModifier, 18},     {Qt::Key_AltGr, None, 18},
      {Qt::Key_Meta, Qt::MetaModifier, 91},   {Qt::Key_Super_R, None, 92},
      {Qt::Key_Menu, None, 93},               {Qt::Key_CapsLock, None, 20},
      {Qt::Key_NumLock, None, 144},           {Qt::Key_ScrollLock, None, 145},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfEvent(c.key, c.modifiers), c.code) << std::hex << c.key;
}

TEST(VirtualKey, PunctuationAndTheOtherNamedKeys) {
  // Both symbols of one US key share its code: ";" and ":" give 186, "`" and "~" give 192.
  const Case cases[] = {
      {Qt::Key_Semicolon, None, 186},    {Qt::Key_Colon, Qt::ShiftModifier, 186},
      {Qt::Key_Equal, None, 187},        {Qt::Key_Comma, None, 188},
      {Qt::Key_Period, None, 190},       {Qt::Key_Slash, None, 191},
      {Qt::Key_QuoteLeft, None, 192},    {Qt::Key_AsciiTilde, Qt::ShiftModifier, 192},
      {Qt::Key_BracketLeft, None, 219},  {Qt::Key_Backslash, None, 220},
      {Qt::Key_BracketRight, None, 221}, {Qt::Key_Apostrophe, None, 222},
      {Qt::Key_Cancel, None, 3},         {Qt::Key_Select, None, 41},
      {Qt::Key_Printer, None, 42},       {Qt::Key_Execute, None, 43},
      {Qt::Key_Kana_Lock, None, 21},     {Qt::Key_Kanji, None, 25},
      {Qt::Key_Henkan, None, 28},        {Qt::Key_Muhenkan, None, 29},
      {Qt::Key_Mode_switch, None, 31},   {Qt::Key_Search, None, 170},
      {Qt::Key_HomePage, None, 172},     {Qt::Key_LaunchMail, None, 180},
      {Qt::Key_Play, None, 250},         {Qt::Key_Zoom, None, 251},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfEvent(c.key, c.modifiers), c.code) << std::hex << c.key;
}

TEST(VirtualKey, KeysWithoutACodeGiveZero) {
  // The value has to be refused, not cut to a byte: 0x010C would become 12, the code of Key_Clear.
  EXPECT_EQ(CodeOfEvent(0x010C, None), 0);  // Č typed on a layout that has it
  EXPECT_EQ(CodeOfEvent(Qt::Key_unknown, None), 0);
  EXPECT_EQ(CodeOfEvent(0, None), 0);
}

// The position decides for digit-row symbols and non-Latin letters, so "+" at 10 is '1' and not
// 187. Latin letters and function keys go by the key, so Y at 52 stays 'Y' although я there gives
// 'Z'.
TEST(VirtualKey, ScanCodeGivesTheDigitRowAndLetterPositions) {
  struct ScanCase {
    int key;
    std::uint32_t scanCode;
    int code;
  };
  const ScanCase cases[] = {
      {0x011A, 11, '2'},                   // Czech board: the "2" key types Ě
      {Qt::Key_Plus, 10, '1'},             // … and the "1" key "+"
      {Qt::Key_Eacute, 19, '0'},
      {Qt::Key_Exclam, 10, '1'},
      {0x0424, 38, 'A'},                   // Cyrillic Ф sits on A
      {0x044F, 52, 'Z'},                   // я on Z
      {Qt::Key_Y, 52, 'Y'},                // German board: a Latin letter keeps its own code
      {0x016E, 47, 186},                   // Ů on the semicolon key
      {0x010C, 200, 0},                    // no such position
      {Qt::Key_F1, 67, 112},
  };
  for (const ScanCase& c : cases)
    EXPECT_EQ(VirtualKeyFromQt(c.key, Qt::NoModifier, c.scanCode), c.code) << std::hex << c.key;
  // The keypad keeps its own codes; its scan codes lie outside the digit row anyway.
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_5, Qt::KeypadModifier, 84), 101);
}

// The low byte is the virtual key code; Shift adds 0x2000, Ctrl 0x4000 and Alt 0x8000, so all
// three make 0xE000.
TEST(ShortCut, ModifiersGoIntoTheHighBits) {
  EXPECT_EQ(ShortCutFromQt(Qt::Key_F1), 112);
  EXPECT_EQ(ShortCutFromQt(Qt::CTRL | Qt::Key_O), 0x4000 + 'O');
  EXPECT_EQ(ShortCutFromQt(Qt::ALT | Qt::Key_F4), 0x8000 + 115);
  EXPECT_EQ(ShortCutFromQt(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_Delete), 0xE000 + 46);
  // A key without a code makes the whole shortcut 0; the Ctrl bit must not survive alone as
  // 0x4000.
  EXPECT_EQ(ShortCutFromQt(Qt::CTRL | Qt::Key_unknown), 0);

  QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ShortCutOf(event), 0x6000 + 'S');
  // The keypad modifier picks the code, 96 + 7 = 103, but adds no bit of its own to the shortcut.
  QKeyEvent keypad(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier | Qt::AltModifier);
  EXPECT_EQ(ShortCutOf(keypad), 0x8000 + 103);
}
