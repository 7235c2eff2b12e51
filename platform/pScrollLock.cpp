#include "platform/pScrollLock.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

// After Qt: the X headers define macros (None, Bool, Status) that Qt's headers also use.
#include <X11/XKBlib.h>

bool (*ScrollLockState)() = SystemScrollLockState;

bool ScrollLockOn() { return ScrollLockState != nullptr && ScrollLockState(); }

namespace {

// The X library, already loaded by the toolkit's X platform: the program does not link it, so a
// start on another platform does not load it.
struct TXlib {
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XkbGetNamedIndicator) GetNamedIndicator = nullptr;

  TXlib() {
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return;
    InternAtom = reinterpret_cast<decltype(InternAtom)>(dlsym(library, "XInternAtom"));
    GetNamedIndicator = reinterpret_cast<decltype(GetNamedIndicator)>(dlsym(library, "XkbGetNamedIndicator"));
    // It stays loaded as long as the toolkit's connection: our reference is dropped.
    dlclose(library);
  }
};

}  // namespace

bool SystemScrollLockState() { return KeyboardIndicatorOn("Scroll Lock"); }

bool KeyboardIndicatorOn(const char* Name) {
  if (QGuiApplication::platformName() != "xcb") return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return false;
  static const TXlib xlib;
  if (xlib.InternAtom == nullptr || xlib.GetNamedIndicator == nullptr) return false;
  const Atom name = xlib.InternAtom(display, Name, False);
  int on = 0;
  return xlib.GetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr) && on != 0;
}
