#include "common/uLogger.h"

TLogger* MainLog = nullptr;
bool LogClosing = false;

void MainLogAdd(const std::string& Text, TMessageLevel Level) {
  if (LogClosing || MainLog == nullptr) return;
  MainLog->Add(Text, Level);
}
