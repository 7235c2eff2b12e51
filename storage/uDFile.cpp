/*
 * Stops watching the file around each timed save, so that the save's own write is not reported as
 * an outside change and read back; the first timed save is also what starts the watching.
 */
#include "storage/uDFile.h"

#include "storage/uWatch.h"

TDFile::TDFile() : FSaveTimer(std::make_unique<TPeriodicTimer>(FSaveInterval, [this] { SaveTimerTick(); })) {}

TDFile::~TDFile() { StopWatching(); }

void TDFile::Watch() {
  WatchFile(FFileName, [this](const std::string&) { RWData(false); }, this);
  FWatched = true;
}

void TDFile::StopWatching() {
  if (!FWatched) return;
  FWatched = false;
  UnwatchFile(FFileName, this);
}

void TDFile::SaveTimerTick() {
  StopWatching();
  RWData(true);
  Watch();
}

void TDFile::SetFileName(const std::string& FileName) {
  if (FileName == FFileName) return;
  const bool watched = FWatched;
  StopWatching();
  TRWFile::SetFileName(FileName);
  if (watched) Watch();
}
