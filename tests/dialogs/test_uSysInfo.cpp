// The system figures read from fixed copies of /proc files of two machines (an x86 desktop on a
// recent kernel, an ARM board on an old one), and the rows of the two dialogs with files missing.
#include <gtest/gtest.h>

#include <map>

#include "AppFixture.h"
#include "common/uTranslate.h"
#include "controls/uDTimer.h"
#include "controls/uDView.h"
#include "dialogs/uSysInfo.h"
#include "platform/pLocale.h"

namespace {

constexpr std::uint64_t KiB = 1024;

// Two logical processors of an Intel desktop (fields cut to those that matter, order kept).
constexpr std::string_view CpuInfoX86 =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 142\n"
    "model name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
    "flags\t\t: fpu vme de pse tsc msr pae mce cx8\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 142\n"
    "model name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
    "flags\t\t: fpu vme de pse tsc msr pae mce cx8\n"
    "\n";

// A Raspberry Pi on a 4.x kernel: no vendor, the model in "model name", the board in "Model".
constexpr std::string_view CpuInfoArm =
    "processor\t: 0\r\n"
    "model name\t: ARMv7 Processor rev 4 (v7l)\r\n"
    "BogoMIPS\t: 38.40\r\n"
    "CPU implementer\t: 0x41\r\n"
    "CPU architecture: 7\r\n"
    "\r\n"
    "processor\t: 1\r\n"
    "model name\t: ARMv7 Processor rev 4 (v7l)\r\n"
    "CPU implementer\t: 0x41\r\n"
    "\r\n"
    "processor\t: 2\r\n"
    "processor\t: 3\r\n"
    "Hardware\t: BCM2835\r\n"
    "Model\t\t: Raspberry Pi 3 Model B Rev 1.2\r\n";

// An aarch64 server: nothing but numbers about the processor.
constexpr std::string_view CpuInfoArmServer =
    "processor\t: 0\n"
    "BogoMIPS\t: 50.00\n"
    "CPU implementer\t: 0xc0\n"
    "CPU architecture: 8\n";

// An old 32-bit ARM kernel: one "Processor" line names the model.
constexpr std::string_view CpuInfoArmOld =
    "Processor\t: ARMv6-compatible processor rev 7 (v6l)\n"
    "processor\t: 0\n"
    "BogoMIPS\t: 697.95\n";

constexpr std::string_view StatX86First =
    "cpu  10132153 290696 3084719 46828483 16683 0 25195 0 0 0\n"
    "cpu0 1393280 32966 572056 13343292 6130 0 17875 0 0 0\n"
    "cpu1 1335562 31944 492283 13376318 5143 0 2664 0 0 0\n"
    "intr 1462898 0 0 0\n"
    "ctxt 176136\n"
    "btime 1702634142\n";
// One second later: cpu0 busy 50 of 100 ticks, cpu1 25 of 100, all together 75 of 200.
constexpr std::string_view StatX86Second =
    "cpu  10132228 290696 3084719 46828603 16688 0 25195 0 0 0\n"
    "cpu0 1393320 32966 572066 13343337 6135 0 17875 0 0 0\n"
    "cpu1 1335587 31944 492283 13376393 5143 0 2664 0 0 0\n"
    "intr 1462999 0 0 0\n";

// An old kernel's /proc/stat has only four numbers per line (no I/O wait and interrupts).
constexpr std::string_view StatOld =
    "cpu  100 0 100 800\n"
    "cpu0 100 0 100 800\n";

constexpr std::string_view MemInfoX86 =
    "MemTotal:       16318460 kB\n"
    "MemFree:         1126148 kB\n"
    "MemAvailable:    9425104 kB\n"
    "Buffers:          612204 kB\n"
    "Cached:          7618464 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        1572860 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n";

// A 3.10 kernel: no MemAvailable; the free, buffer and page-cache memory count as available.
constexpr std::string_view MemInfoOld =
    "MemTotal:         949448 kB\n"
    "MemFree:          213072 kB\n"
    "Buffers:           44572 kB\n"
    "Cached:           418160 kB\n"
    "SwapCached:            0 kB\n"
    "SwapTotal:        102396 kB\n"
    "SwapFree:         102396 kB\n";

constexpr std::string_view StatusText =
    "Name:\tlettrino\n"
    "Umask:\t0022\n"
    "State:\tS (sleeping)\n"
    "VmPeak:\t  912344 kB\n"
    "VmSize:\t  845120 kB\n"
    "VmHWM:\t  101236 kB\n"
    "VmRSS:\t   98304 kB\n"
    "VmData:\t   64000 kB\n"
    "Threads:\t5\n";

constexpr std::string_view RollupText =
    "55713861b000-7ffc15b27000 ---p 00000000 00:00 0                          [rollup]\n"
    "Rss:               98304 kB\n"
    "Pss:               61440 kB\n"
    "Private_Clean:      4096 kB\n"
    "Private_Dirty:     40960 kB\n"
    "Swap:                 12 kB\n";

}  // namespace

TEST(ProcParsing, ProcessorOfEachMachine) {
  const struct {
    std::string_view text;
    const char* vendor;
    const char* model;
    int logical;
  } cases[] = {
      {CpuInfoX86, "GenuineIntel", "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", 2},
      {CpuInfoArm, "ARM", "ARMv7 Processor rev 4 (v7l)", 4},
      {CpuInfoArmServer, "Ampere", "ARMv8", 1},
      {CpuInfoArmOld, "", "ARMv6-compatible processor rev 7 (v6l)", 1},
      {"", "", "", 0},
      {"garbage without colons\n\x01\x02\n:\n", "", "", 0},
  };
  for (const auto& c : cases) {
    const TCpuInfo info = ParseCpuInfo(c.text);
    EXPECT_EQ(info.Vendor, c.vendor) << c.text;
    EXPECT_EQ(info.Model, c.model) << c.text;
    EXPECT_EQ(info.LogicalProcessors, c.logical) << c.text;
  }
}

TEST(ProcParsing, ProcessorTimesAndUsageBetweenTwoSamples) {
  const std::vector<TCpuTimes> first = ParseProcStat(StatX86First), second = ParseProcStat(StatX86Second);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  // Busy: user, nice, system, irq, softirq, steal; idle and I/O wait are not.
  EXPECT_EQ(first[1].Busy, 1393280u + 32966 + 572056 + 17875);
  EXPECT_EQ(first[1].Total, first[1].Busy + 13343292 + 6130);
  EXPECT_EQ(CpuUsage(first[0], second[0]), 375);
  EXPECT_EQ(CpuUsage(first[1], second[1]), 500);
  EXPECT_EQ(CpuUsage(first[2], second[2]), 250);

  const std::vector<TCpuTimes> old = ParseProcStat(StatOld);
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].Busy, 200u);
  EXPECT_EQ(old[0].Total, 1000u);
  // Lines that are not processor lines or hold too few numbers are left out.
  EXPECT_TRUE(ParseProcStat("intr 1 2 3\ncpu 1 2\ncpux\n").empty());
}

TEST(ProcParsing, UsageIsUnknownWhenNoTimePassedOrACounterWentBack) {
  const struct {
    TCpuTimes before, after;
    std::optional<int> usage;
  } cases[] = {
      {{10, 100}, {10, 100}, std::nullopt},  // no tick between the samples
      {{10, 100}, {5, 200}, std::nullopt},   // busy went back (a processor off line and back)
      {{10, 100}, {90, 50}, std::nullopt},   // total went back
      {{10, 100}, {300, 200}, std::nullopt}, // more busy than total: not a real sample
      {{10, 100}, {10, 200}, 0},
      {{10, 100}, {110, 200}, 1000},
      {{0, 0}, {1, 3}, 333},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuUsage(c.before, c.after), c.usage) << c.after.Busy << "/" << c.after.Total;
}

TEST(ProcParsing, MachineMemoryOfEachMachine) {
  const TMemInfo x86 = ParseMemInfo(MemInfoX86);
  EXPECT_EQ(x86.Total, 16318460 * KiB);
  EXPECT_EQ(x86.Available, 9425104 * KiB);
  EXPECT_EQ(x86.Used, (16318460 - 9425104) * KiB);
  EXPECT_EQ(x86.SwapTotal, 2097148 * KiB);
  EXPECT_EQ(x86.SwapFree, 1572860 * KiB);

  const TMemInfo old = ParseMemInfo(MemInfoOld);
  EXPECT_EQ(old.Available, std::nullopt);
  EXPECT_EQ(old.Used, (949448 - 213072 - 44572 - 418160) * KiB);

  const TMemInfo none = ParseMemInfo("MemFree: 12 kB\n");
  EXPECT_EQ(none.Total, std::nullopt);
  EXPECT_EQ(none.Used, std::nullopt);
  // More available than total (a kernel's estimate) is none in use, not a wrapped number.
  EXPECT_EQ(ParseMemInfo("MemTotal: 100 kB\nMemAvailable: 120 kB\n").Used, 0u);
}

TEST(ProcParsing, KeyValueLines) {
  const auto values = ParseKeyValues(
      "A:\t 12 kB\n"
      "B: 7\n"
      "C: 3 MB\n"          // a unit we do not know: left out
      "D: x\n"             // not a number
      "no colon 5\n"
      "E: 99999999999999999999 kB\n"  // does not fit
      "F: 18014398509481984 kB\n"     // 2^54 KiB: times 1024 does not fit
      "G:   0 kB  \r\n");
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {{"A", 12 * KiB}, {"B", 7}, {"G", 0}};
  EXPECT_EQ(values, expected);
  EXPECT_EQ(FindValue(values, "B"), 7u);
  EXPECT_EQ(FindValue(values, "b"), std::nullopt);
}

TEST(ProcParsing, ProcessMemory) {
  TProcessMemory m;
  ParseProcessStatus(StatusText, m);
  ParseSmapsRollup(RollupText, m);
  EXPECT_EQ(m.Resident, 98304 * KiB);
  EXPECT_EQ(m.ResidentPeak, 101236 * KiB);
  EXPECT_EQ(m.Virtual, 845120 * KiB);
  EXPECT_EQ(m.VirtualPeak, 912344 * KiB);
  EXPECT_EQ(m.Proportional, 61440 * KiB);
  EXPECT_EQ(m.PrivateBytes, (4096 + 40960) * KiB);
  EXPECT_EQ(m.Swap, 12 * KiB);
}

TEST(ProcParsing, ReadsTheRealFilesToTheEnd) {
  // /proc files tell a size of 0; the whole text must come anyway.
  const auto status = ReadProcFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
  EXPECT_EQ(ReadProcFile("/proc/no-such-file"), std::nullopt);
}

namespace {

class SysInfoRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetRegionalSettings(TRegionalSettings{});
    SetProcReader([this](const std::string& Name) -> std::optional<std::string> {
      const auto it = files.find(Name);
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    SetProcReader(nullptr);
    PictureCacheBytes = nullptr;
  }
  static std::map<std::string, std::string> ToMap(const std::vector<TStringPair>& Rows) {
    std::map<std::string, std::string> m;
    for (const TStringPair& r : Rows) m[r.Name] = r.Value;
    return m;
  }
  std::map<std::string, std::string> files;
};

}  // namespace

TEST_F(SysInfoRowsTest, SystemRowsFromTheFilesAndUsageFromTheSecondRefreshOn) {
  files = {{"/proc/cpuinfo", std::string(CpuInfoArm)},
           {"/proc/stat", std::string(StatX86First)},
           {"/proc/meminfo", std::string(MemInfoX86)}};
  TSysInfoRows source;
  auto rows = ToMap(source.SystemRows());
  // The processor identification instruction wins where there is one (x86 machines).
  if (CpuIdVendor().empty()) {
    EXPECT_EQ(rows["Processor Vendor"], "ARM");
  }
  EXPECT_EQ(rows["Processor Model"], "ARMv7 Processor rev 4 (v7l)");
  EXPECT_EQ(rows["Logical Processors"], "4");
  EXPECT_EQ(rows["Processor Usage"], "Measuring...");
  EXPECT_EQ(rows["Processor 2 Usage"], "Measuring...");
  EXPECT_EQ(rows["Total Memory"], "15.6 GiB");
  EXPECT_EQ(rows["Used Memory"], "6.57 GiB");
  EXPECT_EQ(rows["Total Swap"], "2 GiB");
  EXPECT_EQ(rows["Used Swap"], "512 MiB");
  EXPECT_EQ(rows["Qt Platform"].rfind("offscreen, Qt ", 0), 0u) << rows["Qt Platform"];
  EXPECT_EQ(rows.count("Screen 1"), 1u);

  files["/proc/stat"] = StatX86Second;
  rows = ToMap(source.SystemRows());
  EXPECT_EQ(rows["Processor Usage"], "37.5 %");
  EXPECT_EQ(rows["Processor 1 Usage"], "50 %");
  EXPECT_EQ(rows["Processor 2 Usage"], "25 %");
}

TEST_F(SysInfoRowsTest, MissingFilesShowWhatIsKnown) {
  TSysInfoRows source;
  const std::vector<TStringPair> list = source.SystemRows();
  auto rows = ToMap(list);
  EXPECT_EQ(rows["Processor Usage"], "Unknown");
  EXPECT_EQ(rows["Total Memory"], "Unknown");
  EXPECT_EQ(rows["Used Swap"], "Unknown");
  // What does not come from /proc is still there.
  EXPECT_NE(rows["Logical Processors"], "Unknown");
  EXPECT_EQ(rows.count("Qt Platform"), 1u);
  EXPECT_EQ(list.front().Name, "Processor Vendor");

  // A file that vanishes between two refreshes: its rows become unknown, no stale usage.
  files = {{"/proc/stat", std::string(StatX86First)}};
  source.SystemRows();
  files.clear();
  rows = ToMap(source.SystemRows());
  EXPECT_EQ(rows["Processor Usage"], "Unknown");
  EXPECT_EQ(rows["Processor 2 Usage"], "Unknown");

  const auto memory = ToMap(source.MemoryRows());
  EXPECT_EQ(memory.at("Resident Memory"), "Unknown");
  EXPECT_EQ(memory.at("Proportional Memory"), "Unknown");
  EXPECT_EQ(memory.at("Picture Cache"), "Unknown");
  // The allocator's figures do not come from a file.
  EXPECT_NE(memory.at("Heap In Use"), "Unknown");
}

TEST_F(SysInfoRowsTest, MemoryRowsInOrder) {
  files = {{"/proc/self/status", std::string(StatusText)}, {"/proc/self/smaps_rollup", std::string(RollupText)}};
  PictureCacheBytes = [] { return std::int64_t(3) << 20; };
  TSysInfoRows source;
  const std::vector<TStringPair> rows = source.MemoryRows();
  std::vector<std::string> names;
  for (const TStringPair& r : rows) names.push_back(r.Name);
  const std::vector<std::string> expected = {"Resident Memory", "Peak Resident Memory", "Proportional Memory",
                                             "Private Memory",  "Swapped Memory",       "Virtual Memory",
                                             "Peak Virtual Memory", "Heap In Use",     "Heap Reserved",
                                             "Picture Cache"};
  EXPECT_EQ(names, expected);
  const auto m = ToMap(rows);
  EXPECT_EQ(m.at("Resident Memory"), "96 MiB");
  EXPECT_EQ(m.at("Proportional Memory"), "60 MiB");
  EXPECT_EQ(m.at("Private Memory"), "44 MiB");
  EXPECT_EQ(m.at("Swapped Memory"), "12 KiB");
  EXPECT_EQ(m.at("Peak Virtual Memory"), "891 MiB");
  EXPECT_EQ(m.at("Picture Cache"), "3 MiB");
}

TEST_F(SysInfoRowsTest, DialogsFillTheirGridWhenShownAndRefreshWhileVisible) {
  files = {{"/proc/self/status", std::string(StatusText)}};
  TfMemStatus dialog;
  EXPECT_EQ(dialog.DViewInfo->RowCount(), 0);
  dialog.show();
  ASSERT_EQ(dialog.DViewInfo->RowCount(), 10);
  EXPECT_EQ(dialog.DViewInfo->CellText(0, 0), "Resident Memory");
  EXPECT_EQ(dialog.DViewInfo->CellText(1, 0), "96 MiB");
  EXPECT_TRUE(dialog.Timer1->Enabled());

  files["/proc/self/status"] = "VmRSS: 2048 kB\n";
  dialog.RefreshRows();
  EXPECT_EQ(dialog.DViewInfo->CellText(1, 0), "2 MiB");
  dialog.hide();
  EXPECT_FALSE(dialog.Timer1->Enabled());

  TfSysInfo sys;
  sys.show();
  EXPECT_GE(sys.DViewInfo->RowCount(), 10);
  EXPECT_EQ(sys.DViewInfo->CellText(0, 0), "Processor Vendor");
}
