// What child mode needs besides the main form: the grown-up's chord that leaves it, and the
// keyboard grab that keeps the desktop's own shortcuts away from a small hand.
#pragma once

#include <cstdint>
#include <functional>

class QWindow;

// Leaving child mode takes Ctrl and Shift held down while Q, U, I and T are typed in this order
// with no other key between them. Nobody hits that by mashing keys or leaning on the keyboard:
// it needs two modifiers at once and four letters in order, and a held key or its repeats
// never complete it, whereas a long press of one key (Escape for three seconds, say) is just
// what a child resting a hand on the keyboard does.
class TLeaveChord {
 public:
  // One key press (repeats are not passed) with the modifiers held as it went down; true when
  // it completes the chord, which then starts over.
  bool KeyPressed(std::uint8_t Key, bool Ctrl, bool Shift, bool AltOrMeta);
  void Reset() { FTyped = 0; }
  // Letters of the word typed so far.
  int Typed() const { return FTyped; }

 private:
  int FTyped = 0;
};

// The word typed with Ctrl+Shift and the hint that names it, in English for translation.
inline constexpr char LeaveChordWord[] = "QUIT";
inline constexpr char LeaveChordHint[] = "To leave child mode, hold down Ctrl and Shift and type QUIT";
inline constexpr char KeyboardNotHeldText[] =
    "This desktop does not let the program hold the keyboard: in child mode the desktop's own "
    "keys (such as Super or Alt+Tab) still work.";

// The desktop's answer to a grab: granted; busy for now (the window not yet on the screen,
// another client holding the keyboard for a moment), worth another try; or refused for good
// (a desktop that lets no program hold the keyboard).
enum TGrabAnswer : std::uint8_t { gaGranted, gaBusy, gaRefused };
// Takes (Grab true) or gives back the keyboard for Window, under X11 with the pointer. Tests put
// their own routine here.
using TKeyboardGrab = TGrabAnswer (*)(QWindow& Window, bool Grab);
extern TKeyboardGrab KeyboardGrab;
TGrabAnswer SystemKeyboardGrab(QWindow& Window, bool Grab);
// Called from the event loop when the desktop changes its answer on its own: a Wayland
// compositor that grants the keyboard late, or takes it back. The one holding it asks again.
extern std::function<void()> KeyboardGrabChanged;

// Whether the desktop puts a full-screen window over the whole screen itself: everywhere but on
// an X server without a window manager that knows the full-screen state (a bare X server, a
// kiosk), where the window has to take the screen's bounds on its own. Setting them where a
// window manager does it would make it forget the state.
bool DesktopDoesFullScreen();
