// Key presses as the virtual-key codes the application's key handling and menu shortcuts use:
// letters 'A'..'Z' and digits '0'..'9' by their ASCII codes, the keypad digits 96..105,
// F1..F24 112..135, and so on. A menu shortcut is a 16-bit value: the code in the low byte,
// Shift, Ctrl and Alt in bits 13, 14 and 15.
#pragma once

#include <QKeyCombination>
#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace vk {
inline constexpr std::uint8_t
    LButton = 1, RButton = 2, Cancel = 3, MButton = 4, Back = 8, Tab = 9, Clear = 12, Return = 13,
    Shift = 16, Control = 17, Menu = 18, Pause = 19, Capital = 20, Kana = 21, Junja = 23,
    Final = 24, Kanji = 25, Escape = 27, Convert = 28, NonConvert = 29, Accept = 30,
    ModeChange = 31, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
    Right = 39, Down = 40, Select = 41, Print = 42, Execute = 43, Snapshot = 44, Insert = 45,
    Delete = 46, Help = 47, LWin = 91, RWin = 92, Apps = 93, Sleep = 95, Numpad0 = 96,
    Numpad9 = 105, Multiply = 106, Add = 107, Separator = 108, Subtract = 109, Decimal = 110,
    Divide = 111, F1 = 112, F24 = 135, NumLock = 144, Scroll = 145, LShift = 160, RShift = 161,
    LControl = 162, RControl = 163, LMenu = 164, RMenu = 165, BrowserBack = 166,
    BrowserForward = 167, BrowserRefresh = 168, BrowserStop = 169, BrowserSearch = 170,
    BrowserFavorites = 171, BrowserHome = 172, VolumeMute = 173, VolumeDown = 174,
    VolumeUp = 175, MediaNextTrack = 176, MediaPrevTrack = 177, MediaStop = 178,
    MediaPlayPause = 179, LaunchMail = 180, LaunchMediaSelect = 181, LaunchApp1 = 182,
    LaunchApp2 = 183, Oem1 = 186, OemPlus = 187, OemComma = 188, OemMinus = 189,
    OemPeriod = 190, Oem2 = 191, Oem3 = 192, Oem4 = 219, Oem5 = 220, Oem6 = 221, Oem7 = 222,
    Oem102 = 226, ProcessKey = 229, Attn = 246, CrSel = 247, ExSel = 248, ErEof = 249,
    Play = 250, Zoom = 251, NoName = 252, Pa1 = 253, OemClear = 254;
}  // namespace vk

// Modifier bits of a menu shortcut.
inline constexpr std::uint16_t scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// The virtual-key code of a Qt key, 0 when the key has none. Modifiers matter only through
// Qt::KeypadModifier (keypad digits and operators have codes of their own). NativeScanCode is
// the X keycode of the key (evdev code + 8, as xcb and Wayland report it) or 0 when unknown;
// with it, the main digit row gives its digit whatever the layout and Shift put on the key
// (as on a Czech keyboard, where the row types accented letters), and keys that type no Latin
// letter still give the letter of their position.
std::uint8_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers,
                              std::uint32_t NativeScanCode = 0);
// The same for an event; its scan code counts only on platforms that report X keycodes.
std::uint8_t VirtualKeyOf(const QKeyEvent& Event);

// The 16-bit shortcut of a key with Shift, Ctrl and Alt; 0 for a key without a code.
std::uint16_t ShortCutFromQt(QKeyCombination Key);
std::uint16_t ShortCutOf(const QKeyEvent& Event);
