/*
 * Keeps at most one request with the compositor and turns its events and the passing of time into
 * Held, Waiting or Refused. InhibitShortcuts starts, replaces or withdraws the request through the
 * module's function table, while Event passes the compositor's answers to the request's decision
 * and posts the changed handler. The handle, window and decision are globals without a lock, so
 * calls and events must come from one thread.
 */
#include "platform/pKeyboardInhibit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <string>

#include "common/uLogger.h"
#include "platform/pModule.h"

void TInhibitDecision::Asked(bool Offered, TTime Now) {
  FOffered = Offered;
  FActive = FInactive = false;
  FSince = Now;
}

void TInhibitDecision::Active() {
  FActive = true;
  FInactive = false;
}

void TInhibitDecision::Inactive(TTime Now) {
  FActive = false;
  FInactive = true;
  FSince = Now;
}

TInhibitAnswer TInhibitDecision::Answer(TTime Now) const {
  if (!FOffered) return TInhibitAnswer::Refused;
  if (FActive) return TInhibitAnswer::Held;
  // No timer runs here: an expired wait shows only when the caller asks again. Inactive for 2 s is
  // still Waiting, from 3 s on Refused, and a later Active call makes it Held again.
  const auto patience = FInactive ? InactivePatience : SilencePatience;
  return Now - FSince >= patience ? TInhibitAnswer::Refused : TInhibitAnswer::Waiting;
}

namespace {

const TInhibitModule* Module = nullptr;
bool Tried = false;

// Never closed: its listeners stay registered with the toolkit's connection.
const TInhibitModule* LoadModule() {
  if (Tried) return Module;
  // Set before the attempt, so a failure is remembered and neither retried nor logged again.
  Tried = true;
  std::string errors;
  using TEntry = const TInhibitModule* (*)();
  if (const auto entry = reinterpret_cast<TEntry>(
          OpenModule(ModuleFiles(InhibitModuleName, LETTRINO_WAYLAND_MODULE_DIR), InhibitModuleEntry, errors)))
    return Module = entry();
  MainLogAdd("The Wayland module cannot be loaded (" + errors + "); the desktop's shortcuts stay its own", mlWarning);
  return nullptr;
}

// The one request there is: only the main form ever holds the keyboard.
struct TRequest {
  QPointer<QWindow> Window;
  void* Handle = nullptr;
  bool Starting = false;
  TInhibitDecision Decision;
} Request;

std::function<void()> ChangedHandler;

TInhibitDecision::TTime Now() { return std::chrono::steady_clock::now(); }

// From the toolkit's dispatch of the connection's events: the answer is noted now, and the
// handler runs from the event loop, where it may make and drop requests itself.
void Event(void*, bool Active) {
  const TInhibitAnswer before = Request.Decision.Answer(Now());
  if (Active) Request.Decision.Active();
  else Request.Decision.Inactive(Now());
  MainLogAdd(Active ? "The compositor keeps its shortcuts away from the window"
                    : "The compositor uses its shortcuts again",
             mlInformation);
  // While Start runs, InhibitShortcuts itself returns the answer, so the handler would only repeat
  // it.
  if (Request.Starting || Request.Decision.Answer(Now()) == before) return;
  QTimer::singleShot(0, qApp, [] {
    if (ChangedHandler) ChangedHandler();
  });
}

void StopRequest(const TInhibitModule& M) {
  if (Request.Handle != nullptr) M.Stop(Request.Handle);
  Request.Handle = nullptr;
  Request.Window = nullptr;
}

}  // namespace

TInhibitAnswer InhibitShortcuts(QWindow& Window, bool Inhibit) {
  if (!QGuiApplication::platformName().startsWith("wayland")) return TInhibitAnswer::Refused;
  if (!Inhibit) {
    if (Module != nullptr) StopRequest(*Module);
    return TInhibitAnswer::Held;
  }
  const TInhibitModule* m = LoadModule();
  if (m == nullptr) return TInhibitAnswer::Refused;
  // The QPointer turns null when its window is destroyed, so a new window at the same address is
  // not taken for the old one.
  if (Request.Handle != nullptr && (Request.Window != &Window || !m->SameSurface(Request.Handle, &Window)))
    StopRequest(*m);
  if (Request.Handle == nullptr) {
    // Must come before Start: an answer arriving during Start would be wiped by a later reset.
    Request.Decision.Asked(true, Now());
    Request.Starting = true;
    const TInhibitModule::TStart start = m->Start(&Window, Event, nullptr, &Request.Handle);
    Request.Starting = false;
    // Not on the screen yet: the next try finds its surface.
    if (start == TInhibitModule::NoSurface) return TInhibitAnswer::Waiting;
    if (start == TInhibitModule::NotOffered) {
      Request.Decision.Asked(false, Now());
      return TInhibitAnswer::Refused;
    }
    Request.Window = &Window;
  }
  return Request.Decision.Answer(Now());
}

void SetInhibitChangedHandler(std::function<void()> Handler) { ChangedHandler = std::move(Handler); }

bool InhibitModuleLoaded() { return Module != nullptr; }
