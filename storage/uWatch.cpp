#include "storage/uWatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "common/uData.h"
#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "expr/uOutputFormat.h"
#include "platform/pAppEvents.h"
#include "storage/uFiles.h"

namespace {

struct TWatchedFile final : TObject {
  std::int64_t LastWrite = 0;  // nanoseconds since the epoch (UTC); 0: did not exist
  std::string FileName;
  TReloadFile OnReload;
  const void* Owner = nullptr;
  std::uint64_t Serial = 0;  // names the record across changes of the list
};

TData& WatchedFiles() {
  static TData list;
  return list;
}

bool Hooked = false;
int PassCounter = 0;
std::uint64_t LastSerial = 0;

TWatchedFile* Watched(int Index) { return static_cast<TWatchedFile*>(WatchedFiles().GetObject(Index)); }

TWatchedFile* FindSerial(std::uint64_t Serial) {
  for (int i = 0; i < WatchedFiles().Count(); ++i)
    if (Watched(i)->Serial == Serial) return Watched(i);
  return nullptr;
}

// The last-write time in nanoseconds, or false when the file is missing or unreadable.
bool LastWriteNs(const std::string& FileName, std::int64_t& Time) {
  struct stat st;
  if (stat(FileName.c_str(), &st) != 0) return false;
  Time = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (Time == 0) Time = 1;  // 0 means "did not exist"
  return true;
}

// One walk over the list. The question runs a modal loop in which timers and handlers may
// unwatch, rewatch or free any record, so no record is held across it: the pass walks a list
// of serial numbers taken at its start and looks each record up again when it needs it.
void RunPass() {
  std::vector<std::uint64_t> serials;
  serials.reserve(std::size_t(WatchedFiles().Count()));
  for (int i = 0; i < WatchedFiles().Count(); ++i) serials.push_back(Watched(i)->Serial);

  bool yesToAll = false;
  for (std::uint64_t serial : serials) {
    TWatchedFile* file = FindSerial(serial);
    if (file == nullptr) continue;  // unwatched by an earlier question's handlers or reload
    std::int64_t now;
    if (!LastWriteNs(file->FileName, now)) continue;
    if (file->LastWrite == 0) {
      file->LastWrite = now;
      continue;
    }
    if (file->LastWrite == now) continue;
    file->LastWrite = now;
    const std::string fileName = file->FileName;
    const void* owner = file->Owner;
    bool reload = yesToAll;
    if (!reload) {
      switch (AskQuestion(WatchedFileQuestion(fileName, now), {mbYes, mbYesToAll, mbNo, mbNoToAll})) {
        case mbYes: reload = true; break;
        case mbYesToAll: reload = yesToAll = true; break;
        case mbNoToAll: return;
        default: break;
      }
    }
    if (!reload) continue;
    // The record may be gone now. A periodic save during the question unwatched it and
    // watched the same file again: that new record's routine reloads. A file nobody watches
    // any more is not reloaded: its owner may have been freed.
    file = FindSerial(serial);
    if (file == nullptr) {
      for (int i = 0; i < WatchedFiles().Count() && file == nullptr; ++i)
        if (Watched(i)->Owner == owner && Watched(i)->FileName == fileName) file = Watched(i);
    }
    if (file == nullptr || !file->OnReload) continue;
    // The reload routine may change the list too; call a copy.
    TReloadFile onReload = file->OnReload;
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
  // Translated piece by piece: with the name and the time inside, the whole never matches.
  return FileName + "\n" + Translate("has been modified") + " " + DTToStr(0, nsRegional, local) + " " +
         Translate("outside of the application") + "\n" + Translate("Reload it?");
}

void WatchFile(const std::string& FileName, TReloadFile OnReload, const void* Owner) {
  if (!Hooked) Hooked = HookApplicationActivated(CheckWatchedFiles);
  auto* file = new TWatchedFile;
  file->FileName = FileName;
  file->OnReload = std::move(OnReload);
  file->Owner = Owner;
  file->Serial = ++LastSerial;
  if (!LastWriteNs(FileName, file->LastWrite)) file->LastWrite = 0;
  WatchedFiles().AddObject(file);
}

void UnwatchFile(const std::string& FileName, const void* Owner) {
  for (int i = 0; i < WatchedFiles().Count(); ++i) {
    TWatchedFile* file = Watched(i);
    if ((Owner == nullptr || file->Owner == Owner) && SameFileName(file->FileName, FileName)) {
      WatchedFiles().Delete(i);
      delete file;  // after leaving the list: its routine's captures may look at the list
      return;
    }
  }
}

void CheckWatchedFiles() {
  PassCounter = std::min(PassCounter + 1, 2);
  if (PassCounter != 1) return;
  // A question that throws must not leave the counter up, or no check would ever run again.
  struct Reset {
    ~Reset() { PassCounter = 0; }
  } reset;
  while (PassCounter > 0) {
    RunPass();
    --PassCounter;
  }
}

// The pass counter is left alone: a pass running now (this may be called from inside one)
// brings it back to 0 itself.
void DoneWatchedFiles() {
  if (Hooked) UnhookApplicationActivated();
  Hooked = false;
  WatchedFiles().Clear();
}

int WatchedFileCount() { return WatchedFiles().Count(); }
