// Holding the keyboard under Wayland. No client may grab it there; a client asks the compositor
// to keep its own shortcuts (Super, Alt+Tab...) away while one of its surfaces has the focus,
// through the keyboard-shortcuts-inhibit protocol, and the compositor answers whether it does,
// at once or later, and may take the answer back. The Wayland code lives in a module of its own
// (platform/wayland), opened the first time it is needed, so an X11 start never maps the Wayland
// library.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class QWindow;

enum class TInhibitAnswer : std::uint8_t {
  Held,     // the compositor keeps its shortcuts away
  Waiting,  // asked, no answer yet (or taken back a moment ago): ask again soon
  Refused,  // the compositor lacks the protocol, or stays silent or inactive too long
};

// What a compositor said about one request, as an answer. The clock is handed in.
class TInhibitDecision {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  // How long a compositor may leave a request unanswered before the keyboard counts as not
  // held: some ask the user first, and a parent reading the question takes a while.
  static constexpr std::chrono::milliseconds SilencePatience{30000};
  // How long it may keep a request inactive: a no to the user's question, the user taking the
  // shortcuts back with the compositor's own key, or a moment without the focus.
  static constexpr std::chrono::milliseconds InactivePatience{3000};

  // A new request; Offered false when the compositor lacks the protocol.
  void Asked(bool Offered, TTime Now);
  void Active();
  void Inactive(TTime Now);
  TInhibitAnswer Answer(TTime Now) const;

 private:
  bool FOffered = false;
  bool FActive = false;
  bool FInactive = false;  // said so since the last active
  TTime FSince{};          // of the request, or of the last inactive
};

// Asks the compositor (Inhibit true) to keep its shortcuts from Window, or withdraws the request.
// Asking again while a request stands only reports the answer, so it may be called as often as
// needed; a request for another window or a new surface of it replaces the old one. Refused
// outside Wayland and where the module cannot be opened (said once in the log).
TInhibitAnswer InhibitShortcuts(QWindow& Window, bool Inhibit);

// Called from the event loop when the compositor changes its answer on its own.
void SetInhibitChangedHandler(std::function<void()> Handler);

// Whether the Wayland module is loaded in this process (it is never unloaded).
bool InhibitModuleLoaded();

// The table the module hands over; the same build of the program and module use it.
struct TInhibitModule {
  enum TStart : int { Started, NoSurface, NotOffered };
  // A request for Window's surface on the compositor's first seat; Event tells its answers
  // (true: active), the first of them possibly before Start returns.
  TStart (*Start)(QWindow* Window, void (*Event)(void* Context, bool Active), void* Context, void** Request);
  void (*Stop)(void* Request);
  // Whether Request was made for the surface Window has now.
  bool (*SameSurface)(void* Request, QWindow* Window);
};
inline constexpr char InhibitModuleName[] = "lettrino-wayland.so";
inline constexpr char InhibitModuleEntry[] = "LettrinoShortcutsInhibit1";
