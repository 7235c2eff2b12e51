#include "storage/uDFile.h"

#include "storage/uWatch.h"

TDFile::TDFile() : FSaveTimer(std::make_unique<TPeriodicTimer>(FSaveInterval, [this] { SaveTimerTick(); })) {}

TDFile::~TDFile() = default;

void TDFile::SaveTimerTick() {
  UnwatchFile(FFileName);
  RWData(true);
  WatchFile(FFileName, [this](const std::string&) { RWData(false); });
}
