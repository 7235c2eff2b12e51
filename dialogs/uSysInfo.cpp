/*
 * Collects facts about the machine and the process as name and value pairs and shows them in two
 * modal grids that refresh every second. Text from /proc passes through ReadProc to the Parse
 * functions, which work on text alone; missing figures travel as empty optionals and end as
 * "Unknown". SystemRows keeps the previous processor counters in FLastSample, because usage is a
 * difference between two calls. TfInfoGrid owns the view, the timer and the rows: showing it fills
 * the rows and starts the timer, hiding it stops the timer.
 */
#include "dialogs/uSysInfo.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDTimer.h"
#include "controls/uDView.h"
#include "expr/uOutputFormat.h"
#include "storage/uDIniFile.h"
#include "storage/uRWFile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// May stay empty; MemoryRows then shows "Unknown" for the picture cache.
std::function<std::int64_t()> PictureCacheBytes;

namespace {

// Replaces the file access of all rows while set; empty means the real files are read.
TProcReader ProcReader;

std::optional<std::string> ReadProc(const std::string& FileName) {
  return ProcReader ? ProcReader(FileName) : ReadProcFile(FileName);
}

// CR belongs to the set because ForEachLine cuts at LF and leaves the CR of a CR LF end on the
// line.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

// Calls Line for every line of Text (LF or CR LF ends).
template <class F>
void ForEachLine(std::string_view Text, F Line) {
  while (!Text.empty()) {
    const std::size_t end = Text.find('\n');
    // Without a further LF, end is npos and substr delivers the whole rest. A final LF leaves Text
    // empty, so it adds no empty last line.
    Line(Text.substr(0, end));
    if (end == std::string_view::npos) break;
    Text.remove_prefix(end + 1);
  }
}

// "name<blanks>: value" split at the first colon; false without one.
bool SplitField(std::string_view Line, std::string_view& Name, std::string_view& Value) {
  // Splitting at the first colon leaves later ones in the value. Both results are views into Line
  // and live no longer than its text.
  const std::size_t colon = Line.find(':');
  if (colon == std::string_view::npos) return false;
  Name = Trim(Line.substr(0, colon));
  Value = Trim(Line.substr(colon + 1));
  return true;
}

// Processor designers of the "CPU implementer" field of ARM processors.
std::string ArmImplementer(std::string_view Code) {
  unsigned value = 0;
  // std::from_chars does not accept a "0x" prefix in base 16, so "0x41" has to become "41" first.
  if (Code.size() > 2 && Code[0] == '0' && (Code[1] == 'x' || Code[1] == 'X')) Code.remove_prefix(2);
  if (std::from_chars(Code.data(), Code.data() + Code.size(), value, 16).ec != std::errc{}) return {};
  static constexpr struct {
    unsigned Code;
    const char* Name;
  } Implementers[] = {{0x41, "ARM"},      {0x42, "Broadcom"}, {0x43, "Cavium"},   {0x46, "Fujitsu"},
                      {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},  {0x50, "APM"},      {0x51, "Qualcomm"},
                      {0x53, "Samsung"},  {0x56, "Marvell"},  {0x61, "Apple"},    {0x69, "Intel"},
                      {0x6d, "Microsoft"}, {0xc0, "Ampere"}};
  for (const auto& i : Implementers)
    if (i.Code == value) return i.Name;
  // An unlisted code is shown as its digits, while an unreadable one has already returned empty,
  // which lets ParseCpuInfo try the next entry.
  return "0x" + std::string(Code);
}

// A translated template with "%1" filled in as it stands (ReplaceArgs quotes its values).
std::string WithArg(const char* Template, const std::string& Value) {
  std::string text = Translate(Template);
  // The translation may put "%1" anywhere. Only the first one is replaced, and a text without it
  // is returned unchanged.
  const std::size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, Value);
  return text;
}

std::string Unknown() { return Translate("Unknown"); }

std::string Bytes(const std::optional<std::uint64_t>& Value) {
  if (!Value) return Unknown();
  // Capped before the cast, since a value above INT64_MAX would turn negative.
  return BToStr(static_cast<std::int64_t>(std::min<std::uint64_t>(*Value, INT64_MAX)), nsRegional);
}

// Value is in tenths of a percent, as CpuUsage returns it.
std::string PerMille(int Value) { return NToS(Value, -1, nsRegional) + " %"; }

}  // namespace

// --- Parsing ---------------------------------------------------------------------------------

TCpuInfo ParseCpuInfo(std::string_view Text) {
  TCpuInfo info;
  std::string implementer, hardware, arch;
  // The file repeats its fields for each processor, so the tests for an empty target let the first
  // non-empty value win. Only numbered "processor" lines are counted.
  ForEachLine(Text, [&](std::string_view Line) {
    std::string_view name, value;
    if (!SplitField(Line, name, value)) return;
    // x86 names each processor's entry "processor"; old ARM kernels also write one
    // "Processor : ARMv7 …" line naming the model, whose value is not a number.
    if (name == "processor") {
      if (!value.empty() && value[0] >= '0' && value[0] <= '9')
        ++info.LogicalProcessors;
      else if (info.Model.empty())
        info.Model = value;
    } else if (name == "Processor" && info.Model.empty()) {
      info.Model = value;
    } else if (name == "vendor_id" && info.Vendor.empty()) {
      info.Vendor = value;
    } else if ((name == "model name" || name == "cpu model") && info.Model.empty()) {
      info.Model = value;
    } else if (name == "CPU implementer" && implementer.empty()) {
      implementer = ArmImplementer(value);
    } else if (name == "CPU architecture" && arch.empty()) {
      arch = value;
    } else if ((name == "Hardware" || name == "Model") && hardware.empty()) {
      hardware = value;
    } else if (name == "uarch" && info.Model.empty()) {
      info.Model = value;
    }
  });
  // Fallbacks wait until all lines are seen, because the better field may come later. The model is
  // taken from a model line, then the hardware name, then the architecture: "8" gives "ARMv8".
  if (info.Vendor.empty()) info.Vendor = implementer;
  if (info.Model.empty()) info.Model = hardware;
  if (info.Model.empty() && !arch.empty()) info.Model = "ARMv" + arch;
  return info;
}

std::string CpuIdVendor() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Returns 0 when the processor does not offer the leaf; the caller then uses the vendor from
  // /proc/cpuinfo.
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return {};
  // Twelve characters and a zero, which ends the string for Trim. CPUID delivers the text in the
  // order EBX, EDX, ECX, hence b, d, c below.
  char vendor[13] = {};
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  return std::string(Trim(vendor));
#else
  return {};
#endif
}

std::string CpuIdBrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned regs[12] = {};
  // The brand text takes the three leaves up to 0x80000004, so the highest supported one is
  // checked first. An unsupported range reports 0 and also ends here.
  if (__get_cpuid_max(0x80000000, nullptr) < 0x80000004) return {};
  // Each leaf yields 16 bytes in the order EAX, EBX, ECX, EDX: i = 1 fills regs[4] to regs[7], and
  // the three together make 48 bytes.
  for (unsigned i = 0; i < 3; ++i)
    __get_cpuid(0x80000002 + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2], &regs[4 * i + 3]);
  char brand[49] = {};
  std::memcpy(brand, regs, 48);
  return std::string(Trim(brand));
#else
  return {};
#endif
}

std::vector<TCpuTimes> ParseProcStat(std::string_view Text) {
  std::vector<TCpuTimes> result;
  ForEachLine(Text, [&](std::string_view Line) {
    // Accepts the total line "cpu" and the lines "cpu0", "cpu1" and so on, in file order.
    // SystemRows relies on the total being at index 0.
    if (Line.substr(0, 3) != "cpu") return;
    std::size_t pos = Line.find_first_of(" \t");
    if (pos == std::string_view::npos) return;
    // user nice system idle iowait irq softirq steal (guest time is inside user already)
    std::uint64_t fields[8] = {};
    int count = 0;
    while (count < 8) {
      // std::from_chars does not skip blanks, so each number's start is searched for first.
      pos = Line.find_first_not_of(" \t\r", pos);
      if (pos == std::string_view::npos) break;
      const auto [end, ec] = std::from_chars(Line.data() + pos, Line.data() + Line.size(), fields[count]);
      if (ec != std::errc{}) break;
      pos = std::size_t(end - Line.data());
      ++count;
    }
    // Without the idle column, the fourth, no usage can be worked out. Later columns may be
    // missing and count as 0.
    if (count < 4) return;
    TCpuTimes t;
    for (int i = 0; i < count; ++i) {
      t.Total += fields[i];
      // Index 3 is idle and 4 is iowait; both count as time not used. "cpu 10 0 5 80 5" gives
      // Total = 100 and Busy = 15.
      if (i != 3 && i != 4) t.Busy += fields[i];
    }
    result.push_back(t);
  });
  return result;
}

std::optional<int> CpuUsage(const TCpuTimes& Before, const TCpuTimes& After) {
  // Equal totals would divide by zero, and counters that went backwards would wrap in the unsigned
  // subtraction.
  if (After.Total <= Before.Total || After.Busy < Before.Busy) return std::nullopt;
  const std::uint64_t total = After.Total - Before.Total, busy = After.Busy - Before.Busy;
  if (busy > total) return std::nullopt;
  // Adding half of total rounds to the nearest: busy = 1 and total = 3 give (1000 + 1) / 3 = 333,
  // that is 33.3 %.
  return int((busy * 1000 + total / 2) / total);
}

std::vector<std::pair<std::string, std::uint64_t>> ParseKeyValues(std::string_view Text) {
  std::vector<std::pair<std::string, std::uint64_t>> result;
  ForEachLine(Text, [&](std::string_view Line) {
    std::string_view name, value;
    if (!SplitField(Line, name, value) || name.empty()) return;
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc{}) return;
    // What follows the number decides: "kB" is scaled, so "2 kB" gives 2048, nothing means a plain
    // count, and anything else drops the line. That also removes the address line at the head of
    // smaps_rollup.
    const std::string_view unit = Trim(value.substr(std::size_t(end - value.data())));
    if (unit == "kB") {
      // A number whose product would not fit in 64 bits is dropped, not wrapped.
      if (number > UINT64_MAX / 1024) return;
      number *= 1024;
    } else if (!unit.empty()) {
      return;
    }
    result.emplace_back(std::string(name), number);
  });
  return result;
}

std::optional<std::uint64_t> FindValue(const std::vector<std::pair<std::string, std::uint64_t>>& Values,
                                       std::string_view Name) {
  // If a name occurs twice, its first value is returned.
  for (const auto& [name, value] : Values)
    if (name == Name) return value;
  return std::nullopt;
}

TMemInfo ParseMemInfo(std::string_view Text) {
  const auto values = ParseKeyValues(Text);
  TMemInfo m;
  m.Total = FindValue(values, "MemTotal");
  m.Free = FindValue(values, "MemFree");
  m.Available = FindValue(values, "MemAvailable");
  m.SwapTotal = FindValue(values, "SwapTotal");
  m.SwapFree = FindValue(values, "SwapFree");
  if (m.Total) {
    // Without MemAvailable, free memory plus buffers and cache stands in for it: free 1000,
    // buffers 200 and cached 2300 make 3500 spare, so a total of 8000 gives 4500 used.
    std::optional<std::uint64_t> spare = m.Available;
    if (!spare && m.Free)
      spare = *m.Free + FindValue(values, "Buffers").value_or(0) + FindValue(values, "Cached").value_or(0);
    // The min keeps the unsigned subtraction from wrapping if the spare figure exceeds the total.
    if (spare) m.Used = *m.Total - std::min(*spare, *m.Total);
  }
  return m;
}

// Sets its own five fields, to empty where a line is missing, and leaves those of ParseSmapsRollup
// alone, so the two can fill one record in either order.
void ParseProcessStatus(std::string_view Text, TProcessMemory& Memory) {
  const auto values = ParseKeyValues(Text);
  Memory.Resident = FindValue(values, "VmRSS");
  Memory.ResidentPeak = FindValue(values, "VmHWM");
  Memory.Virtual = FindValue(values, "VmSize");
  Memory.VirtualPeak = FindValue(values, "VmPeak");
  Memory.Data = FindValue(values, "VmData");
}

void ParseSmapsRollup(std::string_view Text, TProcessMemory& Memory) {
  const auto values = ParseKeyValues(Text);
  Memory.Proportional = FindValue(values, "Pss");
  const auto clean = FindValue(values, "Private_Clean"), dirty = FindValue(values, "Private_Dirty");
  // Both parts are required; one alone would pass for a complete but too small figure.
  Memory.PrivateBytes = clean && dirty ? std::optional(*clean + *dirty) : std::nullopt;
  Memory.Swap = FindValue(values, "Swap");
}

// --- Reading ---------------------------------------------------------------------------------

std::optional<std::string> ReadProcFile(const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Files in /proc report no useful size, so reading goes on to the end or to this limit. It is
  // tested after each block, so the text may exceed it by up to 8191 bytes, and a longer file is
  // cut without an error.
  constexpr std::size_t Limit = 4 << 20;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal may interrupt the read before any data arrives; this is no failure and the read
      // is repeated.
      if (errno == EINTR) continue;
      ::close(fd);
      // A failed read discards what was already collected, so callers do not parse half a file as
      // a whole one.
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, std::size_t(n));
    if (text.size() >= Limit) break;
  }
  ::close(fd);
  return text;
}

// An empty Reader brings back ReadProcFile.
void SetProcReader(TProcReader Reader) { ProcReader = std::move(Reader); }

std::vector<TStringPair> TSysInfoRows::SystemRows() {
  std::vector<TStringPair> rows;
  const auto row = [&rows](const char* Name, std::string Value) { rows.push_back({Translate(Name), std::move(Value)}); };

  const std::optional<std::string> cpuText = ReadProc("/proc/cpuinfo");
  const TCpuInfo cpu = cpuText ? ParseCpuInfo(*cpuText) : TCpuInfo{};
  // The vendor comes from CPUID first and the file second; the model takes the opposite order.
  std::string vendor = CpuIdVendor(), model = cpu.Model;
  if (vendor.empty()) vendor = cpu.Vendor;
  if (model.empty()) model = CpuIdBrand();
  row("Processor Vendor", vendor.empty() ? Unknown() : vendor);
  row("Processor Model", model.empty() ? Unknown() : model);
  int logical = cpu.LogicalProcessors;
  // sysconf returns -1 on failure, which the max turns into 0 and the row into "Unknown".
  if (logical <= 0) logical = int(std::max(0L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  row("Logical Processors", logical > 0 ? NToS(logical, 0, nsRegional) : Unknown());

  const std::optional<std::string> statText = ReadProc("/proc/stat");
  std::vector<TCpuTimes> sample = statText ? ParseProcStat(*statText) : std::vector<TCpuTimes>{};
  // Every "cpu" line has its row: all processors first, then each by number.
  const std::size_t lines = std::max(sample.size(), FLastSample.size());
  for (std::size_t i = 0; i < std::max<std::size_t>(lines, 1); ++i) {
    std::string value;
    if (i >= sample.size())
      value = Unknown();
    else if (i >= FLastSample.size())
      value = Translate("Measuring...");
    else if (const auto usage = CpuUsage(FLastSample[i], sample[i]))
      value = PerMille(*usage);
    else
      value = Translate("Measuring...");
    // Index 0 is the total, so the line "cpu0" at index 1 appears as processor 1.
    if (i == 0)
      row("Processor Usage", value);
    else
      rows.push_back({WithArg("Processor %1 Usage", std::to_string(i)), value});
  }
  // Must follow the loop, which compares against the old sample. A failed read stores an empty
  // one, so the next good read starts with "Measuring..." again.
  FLastSample = std::move(sample);

  const std::optional<std::string> memText = ReadProc("/proc/meminfo");
  const TMemInfo mem = memText ? ParseMemInfo(*memText) : TMemInfo{};
  row("Total Memory", Bytes(mem.Total));
  row("Used Memory", Bytes(mem.Used));
  row("Available Memory", Bytes(mem.Available ? mem.Available : mem.Free));
  row("Total Swap", Bytes(mem.SwapTotal));
  // Needs both figures, and the min guards the unsigned subtraction.
  row("Used Swap", Bytes(mem.SwapTotal && mem.SwapFree ? std::optional(*mem.SwapTotal - std::min(*mem.SwapFree, *mem.SwapTotal))
                                                       : std::nullopt));

  const char* session = std::getenv("XDG_SESSION_TYPE");
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  std::string sessionText = session != nullptr && *session != '\0' ? session : "";
  if (desktop != nullptr && *desktop != '\0') sessionText += (sessionText.empty() ? "" : ", ") + std::string(desktop);
  row("Desktop Session", sessionText.empty() ? Unknown() : sessionText);
  row("Qt Platform", QGuiApplication::platformName().toStdString() + ", Qt " + qVersion());
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (qsizetype i = 0; i < screens.size(); ++i) {
    const QScreen* s = screens[i];
    const QSize size = s->size();
    const double ratio = s->devicePixelRatio();
    // Qt reports logical units; the ratio turns them into device pixels, so a width of 1536 at
    // 1.25 gives 1920, and 96 dpi gives 120.
    std::string value = NToS(std::int64_t(size.width() * ratio + 0.5), 0, nsRegional) + " × " +
                        NToS(std::int64_t(size.height() * ratio + 0.5), 0, nsRegional) + ", " +
                        NToS(std::int64_t(s->logicalDotsPerInch() * ratio + 0.5), 0, nsRegional) + " dpi";
    if (ratio != 1) value += ", " + WithArg("scale %1", FToS(ratio, nsRegional));
    rows.push_back({WithArg("Screen %1", std::to_string(i + 1)), value});
  }
  return rows;
}

std::vector<TStringPair> TSysInfoRows::MemoryRows() const {
  TProcessMemory m;
  // An unreadable file leaves its fields empty, so only the rows that depend on it show "Unknown".
  if (const auto status = ReadProc("/proc/self/status")) ParseProcessStatus(*status, m);
  if (const auto rollup = ReadProc("/proc/self/smaps_rollup")) ParseSmapsRollup(*rollup, m);
  std::vector<TStringPair> rows;
  const auto row = [&rows](const char* Name, std::string Value) { rows.push_back({Translate(Name), std::move(Value)}); };
  row("Resident Memory", Bytes(m.Resident));
  row("Peak Resident Memory", Bytes(m.ResidentPeak));
  row("Proportional Memory", Bytes(m.Proportional));
  row("Private Memory", Bytes(m.PrivateBytes));
  row("Swapped Memory", Bytes(m.Swap));
  row("Virtual Memory", Bytes(m.Virtual));
  row("Peak Virtual Memory", Bytes(m.VirtualPeak));
  // The allocator's own account: what is handed out, and what it holds from the system.
  const struct mallinfo2 heap = ::mallinfo2();
  // Blocks mapped directly from the system (hblkhd) are in neither uordblks nor arena, so they are
  // added to both rows.
  row("Heap In Use", Bytes(std::uint64_t(heap.uordblks) + heap.hblkhd));
  row("Heap Reserved", Bytes(std::uint64_t(heap.arena) + heap.hblkhd));
  // A negative count is raised to 0 before the cast, which would otherwise make it huge.
  row("Picture Cache", PictureCacheBytes ? Bytes(std::uint64_t(std::max<std::int64_t>(0, PictureCacheBytes())))
                                         : Unknown());
  return rows;
}

// --- Dialogs ---------------------------------------------------------------------------------

TfInfoGrid::TfInfoGrid(const std::string& Name, const std::string& Caption) : TDModalForm(Name) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption(DelAmpersands(Translate(Caption)));
  setWindowTitle(QString::fromStdString(this->Caption()));
  resize(ScaleToDPI(400), ScaleToDPI(360));
  setMinimumSize(ScaleToDPI(240), ScaleToDPI(160));
  SetBackground(baGradient);

  DViewInfo = new TDView(this);
  DViewInfo->setObjectName("DViewInfo");
  DViewInfo->AssignZoom(1);
  DViewInfo->AddColumn(DelAmpersands(Translate("Item Name")), 140);
  DViewInfo->AddColumn(DelAmpersands(Translate("Value")), 400 - 2 * 8 - 140 - 24);
  DViewInfo->OnGetData = [this](TDView*, std::string& Data, int Col, int Row, const TRect&) {
    // The view may ask for rows by its old count after FRows has been replaced by a shorter list;
    // Data then stays as it was passed in.
    if (Row < 0 || std::size_t(Row) >= FRows.size()) return;
    Data = Col == 0 ? FRows[std::size_t(Row)].Name : FRows[std::size_t(Row)].Value;
  };
  ButtonOk = new TDButton("ButtonOk", Translate("&OK"), this);
  ButtonOk->SetDefault(true);
  ButtonOk->SetCancel(true);
  ButtonOk->OnClick = [this](TDButton*) { SetModalResult(mrOk); };

  // Created without a parent, so the destructor deletes it. It stays disabled until showEvent.
  Timer1 = new TDTimer;
  Timer1->SetInterval(1000);
  Timer1->SetEnabled(false);
  Timer1->OnTimer = [this](TDTimer*) { RefreshRows(); };
  Timer1->Loaded();

  if (MainIni != nullptr) {
    // Remembers that the registration took place, so the destructor undoes only what was done
    // here.
    FRegistered = true;
    MainIni->RegisterRW(RWMethod<&TfInfoGrid::RWOptions>(this));
  }
  // Qt holds back the resize event of a widget that is not yet shown, so the first layout is done
  // by hand.
  LayoutControls();
  FinishCreate();
}

TfInfoGrid::~TfInfoGrid() {
  // The timer goes first, so no tick can call RefreshRows on a dialog that is being taken down.
  delete Timer1;
  if (FRegistered && MainIni != nullptr) MainIni->UnregisterRW(RWMethod<&TfInfoGrid::RWOptions>(this));
}

void TfInfoGrid::RWOptions(bool Save) {
  // The form's position goes to LocalIni and the grid's settings to MainIni; each is skipped when
  // its file is absent.
  if (LocalIni != nullptr) RWFormPos(*LocalIni, *this, Save);
  if (MainIni != nullptr) DViewInfo->RWOptions(*MainIni, Save);
}

void TfInfoGrid::RefreshRows() {
  std::vector<TStringPair> rows = ReadRows();
  const bool sameCount = rows.size() == FRows.size();
  // Replaced before the view is told, because it fetches its cells from FRows through OnGetData.
  // DataChanged is called even when the count is the same, as the values may differ.
  FRows = std::move(rows);
  if (!sameCount) DViewInfo->SetRowCount(int(FRows.size()));
  DViewInfo->DataChanged();
}

void TfInfoGrid::LayoutControls() {
  const int border = FormBorder(), w = ScaleToDPI(75), h = ScaleToDPI(23);
  const int top = height() - border - h;
  ButtonOk->setGeometry(width() - border - w, top, w, h);
  // Subtracting two borders leaves one above the view and one between it and the button. With
  // border 8, height 360 and h 23, top is 329 and the view spans 8 to 321. The max keeps very
  // small windows from giving a size below 1.
  DViewInfo->setGeometry(border, border, std::max(1, width() - 2 * border), std::max(1, top - 2 * border));
}

void TfInfoGrid::showEvent(QShowEvent* Event) {
  TDModalForm::showEvent(Event);
  // Fills the grid at once instead of after the first second. Usage needs a second sample, so in a
  // new system dialog it can appear from the first tick on.
  RefreshRows();
  Timer1->SetEnabled(true);
  DViewInfo->setFocus();
}

void TfInfoGrid::hideEvent(QHideEvent* Event) {
  // A hidden dialog does not go on reading /proc; showEvent starts the timer again.
  Timer1->SetEnabled(false);
  TDModalForm::hideEvent(Event);
}

void TfInfoGrid::resizeEvent(QResizeEvent* Event) {
  TDModalForm::resizeEvent(Event);
  LayoutControls();
}

TfSysInfo::TfSysInfo() : TfInfoGrid("fSysInfo", "System Information") {}

TfMemStatus::TfMemStatus() : TfInfoGrid("fMemStatus", "Memory Status") {}

void ShowSysInfo() {
  // A local object: when ShowModal returns, its destructor removes the timer and the registration
  // with MainIni.
  TfSysInfo dialog;
  dialog.ShowModal();
}

void ShowMemStatus() {
  TfMemStatus dialog;
  dialog.ShowModal();
}
