#include "storage/uWatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "common/uData.h"
#include "common/uMsg.h"
#include "expr/uOutputFormat.h"
#include "platform/pAppEvents.h"
#include "storage/uFiles.h"

namespace {

struct TWatchedFile final : TObject {
  std::int64_t LastWrite = 0;  // nanoseconds since the epoch (UTC); 0: did not exist
  std::string FileName;
  TReloadFile OnReload;
};

TData& WatchedFiles() {
  static TData list;
  return list;
}

bool Hooked = false;
int PassCounter = 0;

TWatchedFile* Watched(int Index) { return static_cast<TWatchedFile*>(WatchedFiles().GetObject(Index)); }

// The last-write time in nanoseconds, or false when the file is missing or unreadable.
bool LastWriteNs(const std::string& FileName, std::int64_t& Time) {
  struct stat st;
  if (stat(FileName.c_str(), &st) != 0) return false;
  Time = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (Time == 0) Time = 1;  // 0 means "did not exist"
  return true;
}

// One walk over the list. False: the user ended the check with "No to All".
void RunPass() {
  bool yesToAll = false;
  for (int i = 0; i < WatchedFiles().Count(); ++i) {
    TWatchedFile* file = Watched(i);
    std::int64_t now;
    if (!LastWriteNs(file->FileName, now)) continue;
    if (file->LastWrite == 0) {
      file->LastWrite = now;
      continue;
    }
    if (file->LastWrite == now) continue;
    file->LastWrite = now;
    bool reload = yesToAll;
    if (!reload) {
      switch (AskQuestion(WatchedFileQuestion(file->FileName, now), {mbYes, mbYesToAll, mbNo, mbNoToAll})) {
        case mbYes: reload = true; break;
        case mbYesToAll: reload = yesToAll = true; break;
        case mbNoToAll: return;
        default: break;
      }
    }
    if (!reload || !file->OnReload) continue;
    // The reload routine may unwatch and watch again; keep a copy of what to call.
    TReloadFile onReload = file->OnReload;
    std::string fileName = file->FileName;
    try {
      onReload(fileName);
    } catch (const std::exception& e) {
      LogException(e, "TDIniFile");
    } catch (...) {
      LogException(std::string("Unknown exception"), "TDIniFile");
    }
  }
}

}  // namespace

std::string WatchedFileQuestion(const std::string& FileName, std::int64_t LastWriteNs) {
  const timespec time{time_t(LastWriteNs / 1000000000), long(LastWriteNs % 1000000000)};
  const TDateTime local = FileTimeToDateTime(time);
  return FileName + "\n" + "has been modified " + DTToStr(0, nsRegional, local) +
         " outside of the application" + "\n" + "Reload it?";
}

void WatchFile(const std::string& FileName, TReloadFile OnReload) {
  if (!Hooked) Hooked = HookApplicationActivated(CheckWatchedFiles);
  auto* file = new TWatchedFile;
  file->FileName = FileName;
  file->OnReload = std::move(OnReload);
  if (!LastWriteNs(FileName, file->LastWrite)) file->LastWrite = 0;
  WatchedFiles().AddObject(file);
}

void UnwatchFile(const std::string& FileName) {
  for (int i = 0; i < WatchedFiles().Count(); ++i) {
    if (SameFileName(Watched(i)->FileName, FileName)) {
      delete Watched(i);
      WatchedFiles().Delete(i);
      return;
    }
  }
}

void CheckWatchedFiles() {
  PassCounter = std::min(PassCounter + 1, 2);
  if (PassCounter != 1) return;
  while (PassCounter != 0) {
    RunPass();
    --PassCounter;
  }
}

void DoneWatchedFiles() {
  if (Hooked) UnhookApplicationActivated();
  Hooked = false;
  WatchedFiles().Clear();
  PassCounter = 0;
}

int WatchedFileCount() { return WatchedFiles().Count(); }
