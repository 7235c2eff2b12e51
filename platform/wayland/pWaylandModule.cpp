// The Wayland module: the keyboard-shortcuts-inhibit protocol on the toolkit's own connection,
// loaded at run time by pKeyboardInhibit.cpp. The globals are read through a queue of our own,
// so that the toolkit's events are never dispatched from here; the requests then move to the
// toolkit's queue, whose dispatch in the event loop delivers their later answers.
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <cstring>

#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "platform/pKeyboardInhibit.h"

namespace {

struct TGlobals {
  wl_display* Display = nullptr;
  wl_event_queue* Queue = nullptr;
  wl_registry* Registry = nullptr;
  zwp_keyboard_shortcuts_inhibit_manager_v1* Manager = nullptr;
  wl_seat* Seat = nullptr;
} G;

void Global(void*, wl_registry* Registry, std::uint32_t Name, const char* Interface, std::uint32_t) {
  if (G.Manager == nullptr && std::strcmp(Interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0)
    G.Manager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
        wl_registry_bind(Registry, Name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
  // The toolkit's keyboard is its first seat's: so is ours.
  else if (G.Seat == nullptr && std::strcmp(Interface, wl_seat_interface.name) == 0)
    G.Seat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

QPlatformNativeInterface* Native() { return qGuiApp != nullptr ? qGuiApp->platformNativeInterface() : nullptr; }

wl_surface* SurfaceOf(QWindow* Window) {
  QPlatformNativeInterface* native = Native();
  if (native == nullptr || Window == nullptr || Window->handle() == nullptr) return nullptr;
  return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", Window));
}

// The connection's globals, read once; later changes (a seat plugged in) wait in our queue
// until the next request reads them.
bool ReadGlobals() {
  QPlatformNativeInterface* native = Native();
  auto* display = native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
  if (display == nullptr) return false;
  if (G.Display != display) {
    G = {};
    G.Display = display;
    G.Queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), G.Queue);
    G.Registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(G.Registry, &RegistryListener, nullptr);
    wl_display_roundtrip_queue(display, G.Queue);
  } else {
    wl_display_dispatch_queue_pending(display, G.Queue);
  }
  return true;
}

struct TRequest {
  zwp_keyboard_shortcuts_inhibitor_v1* Inhibitor = nullptr;
  wl_surface* Surface = nullptr;
  void (*Event)(void*, bool) = nullptr;
  void* Context = nullptr;
};

void Active(void* Data, zwp_keyboard_shortcuts_inhibitor_v1*) {
  const auto* r = static_cast<TRequest*>(Data);
  r->Event(r->Context, true);
}
void Inactive(void* Data, zwp_keyboard_shortcuts_inhibitor_v1*) {
  const auto* r = static_cast<TRequest*>(Data);
  r->Event(r->Context, false);
}
const zwp_keyboard_shortcuts_inhibitor_v1_listener InhibitorListener = {Active, Inactive};

TInhibitModule::TStart Start(QWindow* Window, void (*Event)(void*, bool), void* Context, void** Handle) {
  *Handle = nullptr;
  if (!ReadGlobals()) return TInhibitModule::NotOffered;
  if (G.Manager == nullptr || G.Seat == nullptr) return TInhibitModule::NotOffered;
  wl_surface* surface = SurfaceOf(Window);
  if (surface == nullptr) return TInhibitModule::NoSurface;
  auto* r = new TRequest{nullptr, surface, Event, Context};
  r->Inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(G.Manager, surface, G.Seat);
  zwp_keyboard_shortcuts_inhibitor_v1_add_listener(r->Inhibitor, &InhibitorListener, r);
  // A compositor that grants at once has said so after one round trip.
  wl_display_roundtrip_queue(G.Display, G.Queue);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(r->Inhibitor), nullptr);
  // What arrived between the round trip and the move.
  wl_display_dispatch_queue_pending(G.Display, G.Queue);
  *Handle = r;
  return TInhibitModule::Started;
}

void Stop(void* Handle) {
  auto* r = static_cast<TRequest*>(Handle);
  zwp_keyboard_shortcuts_inhibitor_v1_destroy(r->Inhibitor);
  wl_display_flush(G.Display);
  delete r;
}

bool SameSurface(void* Handle, QWindow* Window) { return static_cast<TRequest*>(Handle)->Surface == SurfaceOf(Window); }

const TInhibitModule Table = {Start, Stop, SameSurface};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TInhibitModule* LettrinoShortcutsInhibit1() { return &Table; }
