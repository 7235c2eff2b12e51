/*
 * Translates Qt keys into virtual-key codes and packs them with the modifier bits into menu
 * shortcuts. VirtualKeyFromQt tries the rules from the most specific to the least: keypad codes or
 * the digit row by position, then letters, digits and function keys by arithmetic, then the named
 * table, and last the position on the board. The event functions add the native keycode where the
 * platform has one, and 0 means "no code" throughout.
 */
#include "platform/pKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// Key is an int because Qt numbers its non-character keys from 0x01000000 up; Code must fit the
// low byte of a shortcut.
struct TKeyCode {
  int Key;
  std::uint8_t Code;
};

// Keys whose code is the same with or without the keypad. Shifted US punctuation gives the
// code of the key it is on, as the virtual-key codes describe keys, not characters.
constexpr TKeyCode NamedKeys[] = {
    {Qt::Key_Cancel, vk::Cancel},
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Clear, vk::Clear},
    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},
    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},
    {Qt::Key_Alt, vk::Menu},
    {Qt::Key_AltGr, vk::Menu},
    {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital},
    {Qt::Key_Kana_Lock, vk::Kana},
    {Qt::Key_Kana_Shift, vk::Kana},
    {Qt::Key_Katakana, vk::Kana},
    {Qt::Key_Hiragana_Katakana, vk::Kana},
    {Qt::Key_Hangul, vk::Kana},
    {Qt::Key_Hangul_Hanja, vk::Kanji},
    {Qt::Key_Kanji, vk::Kanji},
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Henkan, vk::Convert},
    {Qt::Key_Muhenkan, vk::NonConvert},
    {Qt::Key_Mode_switch, vk::ModeChange},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},
    {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_Select, vk::Select},
    {Qt::Key_Printer, vk::Print},
    {Qt::Key_Execute, vk::Execute},
    {Qt::Key_Print, vk::Snapshot},
    {Qt::Key_SysReq, vk::Snapshot},
    {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Help, vk::Help},
    {Qt::Key_Meta, vk::LWin},
    {Qt::Key_Super_L, vk::LWin},
    {Qt::Key_Super_R, vk::RWin},
    {Qt::Key_Menu, vk::Apps},
    {Qt::Key_Sleep, vk::Sleep},
    {Qt::Key_NumLock, vk::NumLock},
    {Qt::Key_ScrollLock, vk::Scroll},
    {Qt::Key_Back, vk::BrowserBack},
    {Qt::Key_Forward, vk::BrowserForward},
    {Qt::Key_Refresh, vk::BrowserRefresh},
    {Qt::Key_Stop, vk::BrowserStop},
    {Qt::Key_Search, vk::BrowserSearch},
    {Qt::Key_Favorites, vk::BrowserFavorites},
    {Qt::Key_HomePage, vk::BrowserHome},
    {Qt::Key_VolumeMute, vk::VolumeMute},
    {Qt::Key_VolumeDown, vk::VolumeDown},
    {Qt::Key_VolumeUp, vk::VolumeUp},
    {Qt::Key_MediaNext, vk::MediaNextTrack},
    {Qt::Key_MediaPrevious, vk::MediaPrevTrack},
    {Qt::Key_MediaStop, vk::MediaStop},
    {Qt::Key_MediaPlay, vk::MediaPlayPause},
    {Qt::Key_MediaTogglePlayPause, vk::MediaPlayPause},
    {Qt::Key_LaunchMail, vk::LaunchMail},
    {Qt::Key_LaunchMedia, vk::LaunchMediaSelect},
    {Qt::Key_Launch0, vk::LaunchApp1},
    {Qt::Key_Launch1, vk::LaunchApp2},
    {Qt::Key_Play, vk::Play},
    {Qt::Key_Zoom, vk::Zoom},
    {Qt::Key_Semicolon, vk::Oem1},
    {Qt::Key_Colon, vk::Oem1},
    {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_Plus, vk::OemPlus},
    {Qt::Key_Comma, vk::OemComma},
    {Qt::Key_Less, vk::OemComma},
    {Qt::Key_Minus, vk::OemMinus},
    {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Period, vk::OemPeriod},
    {Qt::Key_Greater, vk::OemPeriod},
    {Qt::Key_Slash, vk::Oem2},
    {Qt::Key_Question, vk::Oem2},
    {Qt::Key_QuoteLeft, vk::Oem3},
    {Qt::Key_AsciiTilde, vk::Oem3},
    {Qt::Key_BracketLeft, vk::Oem4},
    {Qt::Key_BraceLeft, vk::Oem4},
    {Qt::Key_Backslash, vk::Oem5},
    {Qt::Key_Bar, vk::Oem5},
    {Qt::Key_BracketRight, vk::Oem6},
    {Qt::Key_BraceRight, vk::Oem6},
    {Qt::Key_Apostrophe, vk::Oem7},
    {Qt::Key_QuoteDbl, vk::Oem7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Keypad keys with codes of their own; the others (Home, arrows, Insert … with Num Lock off,
// Enter) share the main keys' codes.
constexpr TKeyCode KeypadKeys[] = {
    {Qt::Key_Asterisk, vk::Multiply}, {Qt::Key_Plus, vk::Add},     {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Period, vk::Decimal},    {Qt::Key_Comma, vk::Decimal}, {Qt::Key_Slash, vk::Divide},
};

// X keycodes (evdev + 8) of the main block, by position on a 105-key board.
constexpr std::uint8_t DigitRowFirst = 10;  // "1" … "9", "0" at 19
// These are US positions, consulted last, so a Latin letter from the layout wins. Keycode 29 on a
// German board arrives as Key_Z and gives 'Z'; under a Cyrillic layout that reports a Cyrillic
// letter, the same keycode gives 'Y' from here.
constexpr TKeyCode PositionCodes[] = {
    {20, vk::OemMinus}, {21, vk::OemPlus}, {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'},
    {29, 'Y'}, {30, 'U'}, {31, 'I'}, {32, 'O'}, {33, 'P'}, {34, vk::Oem4}, {35, vk::Oem6},
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'},
    {46, 'L'}, {47, vk::Oem1}, {48, vk::Oem7}, {49, vk::Oem3}, {51, vk::Oem5}, {52, 'Z'}, {53, 'X'},
    {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'}, {59, vk::OemComma}, {60, vk::OemPeriod},
    {61, vk::Oem2}, {94, vk::Oem102},
};

// Returns the first match. Since 0 stands for "not found", no table may hold a code of 0.
template <std::size_t N>
std::uint8_t Find(const TKeyCode (&table)[N], int key) {
  for (const TKeyCode& k : table)
    if (k.Key == key) return k.Code;
  return 0;
}

// Other platforms number their scan codes differently, and the position rules would then pick
// wrong keys.
bool ReportsXKeycodes() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

std::uint8_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers, std::uint32_t NativeScanCode) {
  if (Modifiers & Qt::KeypadModifier) {
    // Keypad 5 with Num Lock on gives 96 + 5 = 101 instead of '5'. Keypad keys without a code of
    // their own, such as Enter, fall through to the common rules below.
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return std::uint8_t(vk::Numpad0 + (Key - Qt::Key_0));
    if (std::uint8_t code = Find(KeypadKeys, Key)) return code;
  } else if (NativeScanCode >= DigitRowFirst && NativeScanCode < DigitRowFirst + 10u) {
    // Keycode 10 gives (0 + 1) % 10 = 1, so '1'; keycode 19 gives (9 + 1) % 10 = 0, so '0'. This
    // has to precede the lookups by key, which would follow the character the layout types.
    return std::uint8_t('0' + (NativeScanCode - DigitRowFirst + 1) % 10);
  }
  // Qt's values for these keys are the ASCII codes, with letters in upper case whatever Shift is,
  // so they pass unchanged.
  if ((Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z))
    return std::uint8_t(Key);
  // Both ranges are contiguous: F5 gives 112 + 4 = 116.
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return std::uint8_t(vk::F1 + (Key - Qt::Key_F1));
  if (std::uint8_t code = Find(NamedKeys, Key)) return code;
  return NativeScanCode ? Find(PositionCodes, int(NativeScanCode)) : 0;
}

std::uint8_t VirtualKeyOf(const QKeyEvent& Event) {
  // Passing 0 turns off both the digit-row rule and the position fallback.
  return VirtualKeyFromQt(Event.key(), Event.modifiers(),
                          ReportsXKeycodes() ? Event.nativeScanCode() : 0);
}

std::uint16_t ShortCutFromQt(QKeyCombination Key) {
  // No keycode is known here, so only the key itself counts. The keypad modifier still matters:
  // Ctrl+5 gives 0x4035, but Ctrl+keypad 5 gives 0x4065.
  std::uint16_t code = VirtualKeyFromQt(Key.key(), Key.keyboardModifiers());
  // Without this return, an unknown key held with Ctrl would give 0x4000, which is not 0 and would
  // look like a shortcut.
  if (code == 0) return 0;
  const Qt::KeyboardModifiers m = Key.keyboardModifiers();
  // Ctrl+Shift+S becomes 0x53 + 0x2000 + 0x4000 = 0x6053. Other modifiers, such as Meta, leave no
  // trace in the value.
  if (m & Qt::ShiftModifier) code |= scShift;
  if (m & Qt::ControlModifier) code |= scCtrl;
  if (m & Qt::AltModifier) code |= scAlt;
  return code;
}

std::uint16_t ShortCutOf(const QKeyEvent& Event) {
  // The bits must stay the same as in ShortCutFromQt, so that a key press can be compared with a
  // stored shortcut. Thanks to the keycode, Ctrl with keycode 11 gives 0x4032, the value of
  // Ctrl+2, even where the layout puts an accented letter there.
  std::uint16_t code = VirtualKeyOf(Event);
  if (code == 0) return 0;
  const Qt::KeyboardModifiers m = Event.modifiers();
  if (m & Qt::ShiftModifier) code |= scShift;
  if (m & Qt::ControlModifier) code |= scCtrl;
  if (m & Qt::AltModifier) code |= scAlt;
  return code;
}
