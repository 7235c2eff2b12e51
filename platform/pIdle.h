// The event loop's idle point: a handler that runs each time the main thread's event loop is
// about to wait for the next event.
#pragma once

#include <functional>

// Returns true when the idle work is done and the loop may wait for the next event. False asks
// to be called again: after WaitMs milliseconds (the loop waits for events meanwhile, so input
// is handled at once) or, with WaitMs 0, as soon as pending events are processed.
using TIdleHandler = std::function<bool(int& WaitMs)>;

// Installs Handler (an empty one removes it). Without a Qt application nothing is hooked until
// one exists and SetIdleHandler is called again.
void SetIdleHandler(TIdleHandler Handler);
bool IdleHandlerInstalled();
