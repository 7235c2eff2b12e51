// System information and diagnostics: the system-information dialog (processor, processor usage,
// memory, desktop and screens) and the memory-status dialog (this process's memory), both grids
// of name and value rows that refresh once a second while they are visible.
//
// The figures come from the kernel's text files under /proc. Each is parsed by a plain function
// taking the text, so it is tested without /proc; a file that is missing or unreadable leaves its
// figures unknown and the rows say so, the other rows are shown as usual.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/uTypes.h"
#include "dialogs/uModal.h"

class TDButton;
class TDTimer;
class TDView;

// --- Parsing ---------------------------------------------------------------------------------

// What /proc/cpuinfo tells of the processor. Vendor and model are empty when the file does not
// name them; LogicalProcessors counts the "processor" entries.
struct TCpuInfo {
  std::string Vendor;
  std::string Model;
  int LogicalProcessors = 0;
};
TCpuInfo ParseCpuInfo(std::string_view Text);

// The vendor string and brand string of the processor's identification instruction, where the
// processor has one (x86); empty otherwise.
std::string CpuIdVendor();
std::string CpuIdBrand();

// Clock ticks of one "cpu" line of /proc/stat: Busy is everything but idle and I/O wait.
struct TCpuTimes {
  std::uint64_t Busy = 0;
  std::uint64_t Total = 0;
};
// The lines "cpu" (all processors, first) and "cpu0", "cpu1", … in file order; empty when the
// file holds no such line. A line with too few numbers is left out.
std::vector<TCpuTimes> ParseProcStat(std::string_view Text);
// Processor usage in per mille between two samples of one line; none when no time passed
// between them or a counter went back (a processor taken off line and back).
std::optional<int> CpuUsage(const TCpuTimes& Before, const TCpuTimes& After);

// Every "Name: number [kB]" line of /proc/meminfo, /proc/self/status or smaps_rollup, in bytes
// for values in kB, as they stand otherwise. Lines that do not have this shape are skipped.
std::vector<std::pair<std::string, std::uint64_t>> ParseKeyValues(std::string_view Text);
std::optional<std::uint64_t> FindValue(const std::vector<std::pair<std::string, std::uint64_t>>& Values,
                                       std::string_view Name);

// The machine's memory from /proc/meminfo, bytes.
struct TMemInfo {
  std::optional<std::uint64_t> Total, Free, Available, SwapTotal, SwapFree;
  // In use: Total less Available, or on kernels without MemAvailable less free, buffers and
  // page cache.
  std::optional<std::uint64_t> Used;
};
TMemInfo ParseMemInfo(std::string_view Text);

// This process's memory from /proc/self/status and /proc/self/smaps_rollup, bytes.
struct TProcessMemory {
  std::optional<std::uint64_t> Resident, ResidentPeak, Virtual, VirtualPeak, Data;  // status
  std::optional<std::uint64_t> Proportional, PrivateBytes, Swap;                    // smaps_rollup
};
void ParseProcessStatus(std::string_view Text, TProcessMemory& Memory);
void ParseSmapsRollup(std::string_view Text, TProcessMemory& Memory);

// --- Reading ---------------------------------------------------------------------------------

// Reads a whole file of /proc (their sizes read as 0, so it reads to the end, at most 4 MiB);
// none when it cannot be opened or read.
using TProcReader = std::function<std::optional<std::string>(const std::string& FileName)>;
std::optional<std::string> ReadProcFile(const std::string& FileName);
// Tests give fixed texts, or none for a missing file; an empty reader restores ReadProcFile.
void SetProcReader(TProcReader Reader);

// The picture cache's size in bytes, told by its owner (the main form); none while it is unset.
extern std::function<std::int64_t()> PictureCacheBytes;

// The rows of the two dialogs. The processor sample of the previous refresh is kept, so the
// usage rows are known from the second refresh on.
class TSysInfoRows {
 public:
  std::vector<TStringPair> SystemRows();
  std::vector<TStringPair> MemoryRows() const;

 private:
  std::vector<TCpuTimes> FLastSample;
};

// --- Dialogs ---------------------------------------------------------------------------------

// A modal grid of rows that it refreshes once a second while it is visible.
class TfInfoGrid : public TDModalForm {
  Q_OBJECT

 public:
  ~TfInfoGrid() override;

  TDView* DViewInfo;
  TDButton* ButtonOk;
  TDTimer* Timer1;

  // Reads the figures again and repaints the grid.
  void RefreshRows();
  const std::vector<TStringPair>& Rows() const { return FRows; }
  void RWOptions(bool Save);

 protected:
  TfInfoGrid(const std::string& Name, const std::string& Caption);
  virtual std::vector<TStringPair> ReadRows() = 0;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  TSysInfoRows FSource;

 private:
  void LayoutControls();
  std::vector<TStringPair> FRows;
  bool FRegistered = false;
};

class TfSysInfo : public TfInfoGrid {
  Q_OBJECT

 public:
  TfSysInfo();

 protected:
  std::vector<TStringPair> ReadRows() override { return FSource.SystemRows(); }
};

class TfMemStatus : public TfInfoGrid {
  Q_OBJECT

 public:
  TfMemStatus();

 protected:
  std::vector<TStringPair> ReadRows() override { return FSource.MemoryRows(); }
};

// Show the dialogs modally and free them afterwards.
void ShowSysInfo();
void ShowMemStatus();
