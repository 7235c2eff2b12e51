#include "game/uChildMode.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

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

namespace {

struct TFreeReply {
  void operator()(void* P) const { std::free(P); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFreeReply>;

xcb_atom_t Atom(xcb_connection_t* C, const char* Name) {
  TReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(C, xcb_intern_atom(C, 1, std::uint16_t(std::strlen(Name)), Name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a property of Window names, or none.
xcb_window_t WindowProperty(xcb_connection_t* C, xcb_window_t Window, xcb_atom_t Property) {
  TReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(C, xcb_get_property(C, 0, Window, Property, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4) return XCB_WINDOW_NONE;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

// The freedesktop window-manager hints: a running manager names its check window on the root
// window and on that window itself (a stale name left by one that ended does not), and lists
// the full-screen state among what it supports.
bool DesktopDoesFullScreen() {
  if (QGuiApplication::platformName() != "xcb") return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return true;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t manager = WindowProperty(c, root, check);
  if (manager == XCB_WINDOW_NONE || WindowProperty(c, manager, check) != manager) return false;
  const xcb_atom_t fullScreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
  TReply<xcb_get_property_reply_t> supported(
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!supported || supported->type != XCB_ATOM_ATOM) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int count = xcb_get_property_value_length(supported.get()) / int(sizeof(xcb_atom_t));
  return std::find(atoms, atoms + count, fullScreen) != atoms + count;
}
