// The interface of anything that takes a log line with a level, and the one global entry to
// the program's log. The file-backed log (storage/uLog.h) installs itself as MainLog.
#pragma once

#include <string>

#include "common/uTypes.h"

class TLogger {
 public:
  virtual ~TLogger() = default;
  virtual void Add(const std::string& Text, TMessageLevel Level) = 0;
  virtual void Add(const std::string& Text, TMessageLevel Level, TDateTime Time) = 0;
};

// The process's log, or nullptr. Set and cleared by the log itself.
extern TLogger* MainLog;
// True while the log is being opened or torn down; MainLogAdd is then a no-op.
extern bool LogClosing;

// Safe before the log exists and while it is being destroyed.
void MainLogAdd(const std::string& Text, TMessageLevel Level);
