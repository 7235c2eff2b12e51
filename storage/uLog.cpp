/*
 * Formats log entries, filters them by level and appends them to a file, and manages the program's
 * main log. An entry goes through Add, which builds one escaped line, to WriteText, which writes
 * it at once or collects it until Flush. TheLog owns the main log and MainLog points to the same
 * object; MainLog is cleared while the log opens, writes or flushes its file. A level set through
 * LogParameterHandler takes effect only after InitializeLog has created the log.
 */
#include "storage/uLog.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/pVersionInfo.h"
#include "storage/uCharset.h"
#include "storage/uFiles.h"

namespace {

// First letters of the level names, kept here so that a log torn down at exit needs no other
// unit's tables.
constexpr char LevelLetters[] = "CDIWEFN";

std::unique_ptr<TLog> TheLog;

// Keeps MainLog away while the log writes, so that the file layer's own reports (its "Writing"
// trace, its questions) do not come back into the log.
class TDetachMainLog {
 public:
  TDetachMainLog() : saved_(MainLog) { MainLog = nullptr; }
  ~TDetachMainLog() { MainLog = saved_; }
  TDetachMainLog(const TDetachMainLog&) = delete;
  TDetachMainLog& operator=(const TDetachMainLog&) = delete;

 private:
  // Restoring the saved value rather than a fixed one lets guards nest: an inner guard saves and
  // restores nullptr.
  TLogger* saved_;
};

}  // namespace

TLog::TLog(const std::string& FileName, bool Immediate, TMessageLevel Level)
    : LoggingLevel(Level), FFileName(FileName), FImmediate(Immediate) {
  std::string name = FFileName;
  bool wasEmpty = false;
  auto open = [&](const std::string& n) {
    struct stat st;
    // Measured before opening, because opening can create the file; a missing file counts as
    // empty, so it gets the header too.
    wasEmpty = stat(n.c_str(), &st) != 0 || st.st_size == 0;
    return OpenFile(n);
  };
  for (int attempt = 1;; ++attempt) {
    if (open(name)) break;
    if (attempt == 9) return;  // no log this run
    // The number goes before the extension and always onto the configured name: log.txt, log1.txt,
    // up to log8.txt.
    name = DelFileExt(FFileName) + std::to_string(attempt) + ExtractFileExt(FFileName);
  }

  if (FFile.FileSize() > RotateSize) {
    // The file that actually opened is the one that grew, also when it is an alternative.
    FFile.Close(false);  // nothing written: the archive is named after the last real write
    TDateTime modified = LocalNow();
    GetFileModified(name, modified);
    const TDateTimeParts p = DecodeLocalDateTime(modified);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    const std::string archive = DelFileExt(name) + "_" + date + ExtractFileExt(name);
    // If an archive with that date already exists, nothing is moved and the reopened file simply
    // keeps growing. After a move, open finds no file, so wasEmpty becomes true and the header is
    // written again.
    if (!FileExists(archive)) MoveFileWithRetry(name, archive);
    if (!open(name)) return;
  }
  if (wasEmpty) WriteRaw(Header);
  Add(std::string("Started Version ") + VersionInfo::FileVersion, mlInformation);
}

TLog::~TLog() {
  if (MainLog == this) LogClosing = true;
  Add("Finished", mlInformation);
  Flush();
  // The inner scope matters: the guard must restore MainLog before the check below, or it would
  // put back a pointer to this destroyed object.
  if (FFile.Opened()) {
    TDetachMainLog detach;
    FFile.Close();
  }
  if (MainLog == this) MainLog = nullptr;
}

bool TLog::OpenFile(const std::string& Name) {
  TDetachMainLog detach;
  FFile.FCharset = fcUTF8;
  return FFile.Open(Name, fmAppend, ffSequentialScan);
}

void TLog::Add(const std::string& Text, TMessageLevel Level) {
  if (Level < LoggingLevel) return;
  Add(Text, Level, LocalNow());
}

void TLog::Add(const std::string& Text, TMessageLevel Level, TDateTime Time) {
  if (Level < LoggingLevel) return;
  std::string line = LogTimeStamp(Time);
  line += '\t';
  // A level beyond the table gets mlNone's letter instead of reading past the array.
  line += LevelLetters[Level < MessageLevelCount ? Level : mlNone];
  line += '\t';
  line += EscapeText(Text);
  line += "\r\n";
  WriteText(line);
}

void TLog::WriteRaw(std::string_view Bytes) {
  if (!FFile.Opened()) return;
  TDetachMainLog detach;
  FFile.BlockWrite(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

void TLog::WriteText(const std::string& Line) {
  // A call arriving while a line is being written is dropped, which stops recursion.
  if (FWriting) return;
  FWriting = true;
  if (!Line.empty()) {
    if (!FImmediate) {
      FPendingText += Line;
    } else if (FFile.Opened()) {
      // The file is UTF-8: text that is not (a legacy name, say) is taken as windows-1250.
      WriteRaw(DecodeSystemText(Line));
    }
  }
  FWriting = false;
}

void TLog::Flush() {
  if (!FFile.Opened()) {
    // Without an open file the collected text is discarded, so it cannot pile up.
    FPendingText.clear();
    return;
  }
  TDetachMainLog detach;
  if (!FImmediate && !FPendingText.empty()) {
    FFile.Write(std::string_view(DecodeSystemText(FPendingText)));
    FPendingText.clear();
  }
  FFile.Flush();
}

std::string EscapeText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + 8);
  for (char c : Text) {
    switch (c) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '\x1B': out += "\\e"; break;
      // Doubling keeps a literal backslash followed by n distinct from an escaped line feed.
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string LogTimeStamp(TDateTime Time) {
  const TDateTimeParts p = DecodeLocalDateTime(Time);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second, p.Millisecond);
  return text;
}

TMessageLevel LevelFromStr(const std::string& Value) {
  if (Value.empty()) return mlInformation;
  if (Value[0] == '0') return mlNone;
  std::string name;
  // A one-character value leaves name empty, so "D" does not select a level by its initial.
  if (Value.size() > 1) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    name += upper(Value[0]);
    for (std::size_t i = 1; i < Value.size(); ++i) name += lower(Value[i]);
  }
  for (int i = 0; i < MessageLevelCount; ++i)
    if (MessageLevelNames[i] == name) return static_cast<TMessageLevel>(i);
  return mlInformation;
}

void InitializeLog() {
  LogClosing = true;
  // Builds the static parameter before DoneLog is registered with atexit; exit work runs in
  // reverse order, so the parameter outlives the log.
  LogParameter();
  InitPaths();
  // The old log must finish first: make_unique would otherwise open the new one while the old
  // still held its file.
  DoneLog();
  LogClosing = true;
  ForceDirs(ExtractFilePath(MainLogFileName));
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(DoneLog);
  }
  TheLog = std::make_unique<TLog>(MainLogFileName, true, mlInformation);
  MainLog = TheLog.get();
  LogClosing = false;
}

void DoneLog() { TheLog.reset(); }

TLog* MainLogFile() { return TheLog.get(); }

void LogParameterHandler(const std::string& Value) {
  if (TLog* log = MainLogFile()) log->LoggingLevel = LevelFromStr(Value);
}

const TLogParameter& LogParameter() {
  static const TLogParameter parameter = [] {
    std::string names;
    for (int i = 0; i < MessageLevelCount; ++i) {
      if (i > 0) names += '|';
      names += MessageLevelNames[i];
    }
    return TLogParameter{"Log", "Logging level: Log[" + names + "]", &LogParameterHandler};
  }();
  return parameter;
}
