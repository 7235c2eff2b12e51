#include "game/uChildMode.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/pKeyboardInhibit.h"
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

static bool HoldPointer(QWindow& Window, bool Hold);

// Under X11 an active grab: the window manager's passive grabs (Alt+Tab, Super, Alt+F4) never
// fire while it is held, and a refusal there passes. The pointer is held with it, so that a
// hand on the mouse or touchpad reaches no hot corner, panel or other window; the board still
// gets its moves. Under Wayland the compositor is asked to keep its shortcuts away. Elsewhere a
// refusal is the desktop's last word.
TGrabAnswer SystemKeyboardGrab(QWindow& Window, bool Grab) {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    static const bool listening = [] {
      SetInhibitChangedHandler([] {
        if (KeyboardGrabChanged) KeyboardGrabChanged();
      });
      return true;
    }();
    (void)listening;
    switch (InhibitShortcuts(Window, Grab)) {
      case TInhibitAnswer::Held: return gaGranted;
      case TInhibitAnswer::Waiting: return gaBusy;
      case TInhibitAnswer::Refused: return gaRefused;
    }
  }
  const bool x11 = QGuiApplication::platformName() == "xcb";
  if (!Grab) {
    if (x11) HoldPointer(Window, false);
    Window.setKeyboardGrabEnabled(false);
    return gaGranted;
  }
  if (!Window.setKeyboardGrabEnabled(true)) return x11 ? gaBusy : gaRefused;
  if (!x11 || HoldPointer(Window, true)) return gaGranted;
  // Both or neither: a keyboard kept while the answer says busy would stay held when a dialog
  // of ours opens. The pointer held for a moment by another client (a drag, a menu) is tried
  // again with the keyboard.
  Window.setKeyboardGrabEnabled(false);
  return gaBusy;
}

TKeyboardGrab KeyboardGrab = SystemKeyboardGrab;
std::function<void()> KeyboardGrabChanged;

namespace {

// The X protocol library, already loaded by the toolkit's X platform: the program does not link
// it, so a start on another platform does not load it.
struct TXcb {
  decltype(&xcb_get_setup) GetSetup = nullptr;
  decltype(&xcb_setup_roots_iterator) RootsIterator = nullptr;
  decltype(&xcb_intern_atom) InternAtom = nullptr;
  decltype(&xcb_intern_atom_reply) InternAtomReply = nullptr;
  decltype(&xcb_get_property) GetProperty = nullptr;
  decltype(&xcb_get_property_reply) GetPropertyReply = nullptr;
  decltype(&xcb_get_property_value) PropertyValue = nullptr;
  decltype(&xcb_get_property_value_length) PropertyValueLength = nullptr;
  decltype(&xcb_grab_pointer) GrabPointer = nullptr;
  decltype(&xcb_grab_pointer_reply) GrabPointerReply = nullptr;
  decltype(&xcb_ungrab_pointer) UngrabPointer = nullptr;
  decltype(&xcb_flush) Flush = nullptr;

  bool Load() {
    void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return false;
    const auto get = [library](auto& Function, const char* Name) {
      Function = reinterpret_cast<std::remove_reference_t<decltype(Function)>>(dlsym(library, Name));
      return Function != nullptr;
    };
    // The library stays loaded as long as the toolkit's connection: our reference is dropped.
    const bool all = get(GetSetup, "xcb_get_setup") && get(RootsIterator, "xcb_setup_roots_iterator") &&
                     get(InternAtom, "xcb_intern_atom") && get(InternAtomReply, "xcb_intern_atom_reply") &&
                     get(GetProperty, "xcb_get_property") && get(GetPropertyReply, "xcb_get_property_reply") &&
                     get(PropertyValue, "xcb_get_property_value") &&
                     get(PropertyValueLength, "xcb_get_property_value_length") &&
                     get(GrabPointer, "xcb_grab_pointer") && get(GrabPointerReply, "xcb_grab_pointer_reply") &&
                     get(UngrabPointer, "xcb_ungrab_pointer") && get(Flush, "xcb_flush");
    dlclose(library);
    return all;
  }

  xcb_atom_t Atom(xcb_connection_t* C, const char* Name) const {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        InternAtomReply(C, InternAtom(C, 1, std::uint16_t(std::strlen(Name)), Name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }

  // Up to Count items of a property of Type; empty when it is missing or of another type.
  std::vector<std::uint32_t> Property(xcb_connection_t* C, xcb_window_t Window, xcb_atom_t Name, xcb_atom_t Type,
                                      std::uint32_t Count) const {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        GetPropertyReply(C, GetProperty(C, 0, Window, Name, Type, 0, Count), nullptr), &std::free);
    if (!reply || reply->type != Type || reply->format != 32) return {};
    const auto* items = static_cast<const std::uint32_t*>(PropertyValue(reply.get()));
    return std::vector<std::uint32_t>(items, items + PropertyValueLength(reply.get()) / 4);
  }
};

}  // namespace

// The freedesktop window-manager hints: a running manager names its check window on the root
// window and on that window itself (a stale name left by one that ended does not), and lists
// the full-screen state among what it supports.
bool DesktopDoesFullScreen() {
  if (QGuiApplication::platformName() != "xcb") return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  TXcb xcb;
  if (c == nullptr || !xcb.Load()) return true;
  const xcb_window_t root = xcb.RootsIterator(xcb.GetSetup(c)).data->root;
  const xcb_atom_t check = xcb.Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const std::vector<std::uint32_t> manager = xcb.Property(c, root, check, XCB_ATOM_WINDOW, 1);
  if (manager.empty() || xcb.Property(c, manager[0], check, XCB_ATOM_WINDOW, 1) != manager) return false;
  const std::vector<std::uint32_t> supported =
      xcb.Property(c, root, xcb.Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
  return std::find(supported.begin(), supported.end(), xcb.Atom(c, "_NET_WM_STATE_FULLSCREEN")) != supported.end();
}

// An active grab of the core pointer that keeps the owner's events: over our own full-screen
// window every move and click arrives as it did, and no other client gets one. Read from the
// server's reply, since the toolkit's mouse grab reports success even while another client
// holds the pointer.
static bool HoldPointer(QWindow& Window, bool Hold) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  TXcb xcb;
  if (c == nullptr || !xcb.Load()) return !Hold;
  if (!Hold) {
    xcb.UngrabPointer(c, XCB_CURRENT_TIME);
    xcb.Flush(c);
    return true;
  }
  const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                               XCB_EVENT_MASK_LEAVE_WINDOW;
  std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)> reply(
      xcb.GrabPointerReply(c,
                           xcb.GrabPointer(c, 1, xcb_window_t(Window.winId()), events, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                           nullptr),
      &std::free);
  return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}
