// The program's log: a UTF-8 file with a mark and a header line, appended to across runs,
// one line per entry: local time stamp, TAB, level letter, TAB, escaped message, CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/uLogger.h"
#include "common/uTypes.h"
#include "storage/uFile.h"

class TLog final : public TLogger {
 public:
  // A file above this size is moved to an archive name when the log opens.
  static constexpr std::int64_t RotateSize = 4194304;
  static constexpr const char* Header = ";Local Date Time\tType\tMessage\r\n";

  // Opens FileName (or the first of eight numbered alternatives that opens) for appending and
  // writes the start line. When nothing opens, every line is dropped.
  TLog(const std::string& FileName, bool Immediate, TMessageLevel Level);
  ~TLog() override;
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  void Add(const std::string& Text, TMessageLevel Level) override;
  void Add(const std::string& Text, TMessageLevel Level, TDateTime Time) override;
  // Writes collected lines (deferred mode) and flushes the system's buffers.
  void Flush();

  // The configured name, even when a numbered alternative is open.
  const std::string& FileName() const { return FFileName; }
  // The name of the file actually open, or empty.
  std::string OpenedFileName() const { return FFile.Opened() ? FFile.FileName() : std::string(); }
  bool Opened() const { return FFile.Opened(); }

  // Lines below this level are dropped. Writable at any time.
  TMessageLevel LoggingLevel;

 private:
  bool OpenFile(const std::string& Name);
  void WriteRaw(std::string_view Bytes);
  void WriteText(const std::string& Line);

  std::string FPendingText;
  std::string FFileName;
  TFile FFile;
  bool FImmediate;
  bool FWriting = false;
};

// Control characters \a \b \t \n \v \f \r \e written as backslash escapes, a backslash
// doubled; every other byte as it is.
std::string EscapeText(std::string_view Text);
// "YYYY-MM-DD HH:MM:SS.mmm" whatever the locale.
std::string LogTimeStamp(TDateTime Time);
// The level named by a command-line value: none gives mlInformation, a leading "0" mlNone,
// otherwise the display name compared after capitalising (debug, DEBUG: mlDebug); no match
// gives mlInformation.
TMessageLevel LevelFromStr(const std::string& Value);

// Resolves the folders, creates the log's folder and the main log (immediate, mlInformation).
void InitializeLog();
// Frees the main log (writes "Finished"); safe when there is none.
void DoneLog();
// The main log as created by InitializeLog, or nullptr.
TLog* MainLogFile();

// The command-line parameter that sets the logging level, until the parameter registry exists.
struct TLogParameter {
  std::string Name;         // "Log"
  std::string Description;  // "Logging level: Log[Confirmation|Debug|...|None]"
  void (*Handler)(const std::string& Value);
};
const TLogParameter& LogParameter();
// Sets the main log's level from a command-line value.
void LogParameterHandler(const std::string& Value);
