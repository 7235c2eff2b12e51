#include "common/uLogger.h"

#include <mutex>

TLogger* MainLog = nullptr;
bool LogClosing = false;

// Workers (the update check, the shell's opening) log beside the main thread: one line at a
// time. A log that reports its own trouble comes back in on the same thread.
static std::recursive_mutex AddMutex;

void MainLogAdd(const std::string& Text, TMessageLevel Level) {
  const std::lock_guard lock(AddMutex);
  if (LogClosing || MainLog == nullptr) return;
  MainLog->Add(Text, Level);
}
