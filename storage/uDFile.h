// A reader/writer file that saves itself periodically and is watched for outside changes.
#pragma once

#include <memory>

#include "platform/pAppEvents.h"
#include "storage/uRWFile.h"

class TDFile : public TRWFile {
 public:
  static constexpr int DefaultSaveInterval = 60000;

  TDFile();
  ~TDFile() override;

  // The periodic save, in this order: stop watching, every routine writes and the file is
  // saved if its text changed, watch again (also after a failed save) with RWData(false) as
  // the reload routine. The timer calls it; tests may too.
  void SaveTimerTick();
  TPeriodicTimer& SaveTimer() { return *FSaveTimer; }

  // A watched file's old name is no longer watched (its changes would reload the new file,
  // and its record would outlive this object); the new name is watched in its place.
  void SetFileName(const std::string& FileName) override;
  bool Watched() const { return FWatched; }

 protected:
  // Takes the file out of change watching, for good (the destructor's first step).
  void StopWatching();

  int FSaveInterval = DefaultSaveInterval;
  std::unique_ptr<TPeriodicTimer> FSaveTimer;

 private:
  void Watch();
  bool FWatched = false;
};
