// Whether the keyboard's Scroll Lock is on, as the desktop tells it. Under X11 that is the keyboard
// indicator named "Scroll Lock" (XKB), read through the toolkit's own X connection; it lights only
// where the keymap binds the key to a locking modifier, as many X desktops do not by default.
// Wayland gives a program no lock state of its own and offscreen there is no keyboard: there the
// answer is always false.
#pragma once

bool ScrollLockOn();
// What ScrollLockOn asks: SystemScrollLockState unless a test puts its own keyboard here.
extern bool (*ScrollLockState)();
bool SystemScrollLockState();
// Whether the X keyboard indicator of this name ("Scroll Lock", "Caps Lock") is lit; false
// without an X display.
bool KeyboardIndicatorOn(const char* Name);
