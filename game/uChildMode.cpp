#include "game/uChildMode.h"

#include <QGuiApplication>
#include <QWindow>

#include "platform/pKeys.h"

static bool IsModifierKey(std::uint8_t Key) {
  switch (Key) {
    case vk::Shift: case vk::Control: case vk::Menu: case vk::LWin: case vk::RWin:
    case vk::LShift: case vk::RShift: case vk::LControl: case vk::RControl: case vk::LMenu: case vk::RMenu:
      return true;
    default:
      return false;
  }
}

bool TLeaveChord::KeyPressed(std::uint8_t Key, bool Ctrl, bool Shift, bool AltOrMeta) {
  // Pressing the modifiers themselves, in any order, neither helps nor breaks the word.
  if (IsModifierKey(Key)) return false;
  if (!Ctrl || !Shift || AltOrMeta) {
    FTyped = 0;
    return false;
  }
  if (Key != std::uint8_t(LeaveChordWord[FTyped])) {
    // A wrong letter may still be the start of a new try.
    FTyped = Key == std::uint8_t(LeaveChordWord[0]) ? 1 : 0;
    return false;
  }
  if (LeaveChordWord[++FTyped] != '\0') return false;
  FTyped = 0;
  return true;
}

// Under X11 an active grab: the window manager's passive grabs (Alt+Tab, Super, Alt+F4) never
// fire while it is held, and a refusal there passes. Elsewhere (Wayland) a refusal is the
// desktop's last word.
TGrabAnswer SystemKeyboardGrab(QWindow& Window, bool Grab) {
  if (Window.setKeyboardGrabEnabled(Grab) || !Grab) return gaGranted;
  return QGuiApplication::platformName() == "xcb" ? gaBusy : gaRefused;
}

TKeyboardGrab KeyboardGrab = SystemKeyboardGrab;
