// Reporting routines: every report goes to the log first (questions excepted), then to the
// message dialog. The dialog is plugged in through TMsgDlgHandler; until one is installed
// (or where no display exists) nothing is shown and the answer is "no answer", except that a
// question offering Ignore is answered Ignore, so no Retry loop can spin without a person.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "common/uLogger.h"
#include "common/uTypes.h"

using TArgs = std::vector<std::string>;

// Fills "%1" … "%n" with the arguments in single quotes; inserted text is not scanned again.
std::string ReplaceArgs(const std::string& Text, const TArgs& Args);

void ReportMessage(TMessageLevel Level, const std::string& Text, const TArgs& Args = {});
void Information(const std::string& Text);
void Warning(const std::string& Text, const TArgs& Args = {});
void ErrorMsg(const std::string& Text, const TArgs& Args = {});

// "Error Code " + Code + " - " + the system's text for the errno value Code.
std::string ErrorCodeToStr(std::uint32_t Code);
// Does nothing for 0.
void ErrorCodeMsg(std::uint32_t Code);
// True unless the answer is Ignore.
bool ErrorRetry(const std::string& Text);
// Shown without logging.
TDlgBtn AskQuestion(const std::string& Text, TDlgButtons Buttons);

// File errors: the log gets Text + ": " + FileName; the dialog gets Text translated (unless it
// is a system error text), a line break and "%1" for the file name, which is never translated.
void IOError(const std::string& FileName, std::uint32_t Code);
void IOError(const std::string& FileName, const std::string& Text);
// True only when Retry was chosen.
bool IOErrorRetry(const std::string& FileName, std::uint32_t Code);
bool IOErrorRetry(const std::string& FileName, const std::string& Text);

// Logs at the fatal-error level, never shows. SenderClass: the class of the object in whose
// handler the exception was caught, or nullptr.
void LogException(const std::exception& E, const char* SenderClass = nullptr);
void LogException(const std::string& Message, const char* SenderClass = nullptr);

// The message dialog's two entries. MsgDlg answers with a button (mbCancel = no answer);
// MsgDlgCustom answers with the index of the chosen caption (-1 = no answer).
TDlgBtn MsgDlg(const std::string& Text, const TArgs& Args, TMessageLevel Level, TDlgButtons Buttons);
int MsgDlgCustom(const std::string& Text, const TArgs& Args, int TimeToCloseSeconds,
                 const std::vector<std::string>& Captions, TMessageLevel Level, bool RetryQuestion);

// What shows messages. The message dialog installs one; tests install fakes.
class TMsgDlgHandler {
 public:
  virtual ~TMsgDlgHandler() = default;
  virtual TDlgBtn MsgDlg(const std::string& Text, const TArgs& Args, TMessageLevel Level,
                         TDlgButtons Buttons) = 0;
  virtual int MsgDlgCustom(const std::string& Text, const TArgs& Args, int TimeToCloseSeconds,
                           const std::vector<std::string>& Captions, TMessageLevel Level,
                           bool RetryQuestion) = 0;
};
// Returns the previous handler; nullptr restores the built-in "nobody is there" answers.
TMsgDlgHandler* SetMsgDlgHandler(TMsgDlgHandler* Handler);

// Wrap-safe differences of tick counts.
constexpr std::uint32_t TickDiff(std::uint32_t A, std::uint32_t B) { return A - B; }
constexpr std::uint64_t TickDiff64(std::uint64_t A, std::uint64_t B) { return A - B; }

// The framework's millisecond clock, advanced by UpdateElapsed from the system tick count.
extern std::uint64_t ElapsedTicks;
extern std::uint32_t LastElapsedDelta;
void UpdateElapsed();
// Milliseconds since an arbitrary start, wrapping at 2^32 like a system tick counter.
std::uint32_t GetTickCount32();
