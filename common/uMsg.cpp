#include "common/uMsg.h"

#include <chrono>
#include <cstring>

#include "common/uTranslate.h"

// Makes one pass over the text per argument, so a placeholder may occur several times, and one
// without an argument stays as it is: "Cannot open %1" with a.txt gives "Cannot open 'a.txt'".
std::string ReplaceArgs(const std::string& Text, const TArgs& Args) {
  std::string result = Text;
  for (std::size_t i = 1; i <= Args.size(); ++i) {
    const std::string placeholder = "%" + std::to_string(i);
    const std::string value = "'" + Args[i - 1] + "'";
    std::size_t pos = 0;
    while ((pos = result.find(placeholder, pos)) != std::string::npos) {
      result.replace(pos, placeholder.size(), value);
      // Stepping over the inserted value keeps an argument that itself contains "%1" from being
      // replaced by itself forever.
      pos += value.size();
    }
  }
  return result;
}

namespace {

// Nobody to ask: a question that can be ignored is ignored, anything else has no answer.
class TNoDialog final : public TMsgDlgHandler {
 public:
  TDlgBtn MsgDlg(const std::string&, const TArgs&, TMessageLevel, TDlgButtons Buttons) override {
    return Buttons.Has(mbIgnore) ? mbIgnore : mbCancel;
  }
  int MsgDlgCustom(const std::string&, const TArgs&, int, const std::vector<std::string>&,
                   TMessageLevel, bool) override {
    // Matches no caption index, so IOErrorRetry reads it as "do not retry".
    return -1;
  }
};

TNoDialog NoDialog;
TMsgDlgHandler* Handler = &NoDialog;

// A file message is the reason, a line break and the file name. Joined, it could never match
// the dictionary, so the reason is translated on its own and the name never; a system error
// text stays as the system wrote it, as the dialog keeps it.
std::string FileMessage(const std::string& Text) {
  // Searching backwards from position 0 can only match at the very start, so this is a prefix test
  // for the texts ErrorCodeToStr builds. The "%1" is left for the handler to fill.
  return (Text.rfind("Error Code", 0) == 0 ? Text : Translate(Text)) + "\n" + "%1";
}

}  // namespace

// The built-in handler is reported as nullptr, so the result can be passed back later to restore
// the earlier state. The pointer is not owned: a handler must stay alive until it is replaced.
TMsgDlgHandler* SetMsgDlgHandler(TMsgDlgHandler* NewHandler) {
  TMsgDlgHandler* previous = Handler == &NoDialog ? nullptr : Handler;
  Handler = NewHandler ? NewHandler : &NoDialog;
  return previous;
}

TDlgBtn MsgDlg(const std::string& Text, const TArgs& Args, TMessageLevel Level, TDlgButtons Buttons) {
  return Handler->MsgDlg(Text, Args, Level, Buttons);
}

int MsgDlgCustom(const std::string& Text, const TArgs& Args, int TimeToCloseSeconds,
                 const std::vector<std::string>& Captions, TMessageLevel Level, bool RetryQuestion) {
  return Handler->MsgDlgCustom(Text, Args, TimeToCloseSeconds, Captions, Level, RetryQuestion);
}

void ReportMessage(TMessageLevel Level, const std::string& Text, const TArgs& Args) {
  MainLogAdd(ReplaceArgs(Text, Args), Level);
  MsgDlg(Text, Args, Level, {mbOK});
}

void Information(const std::string& Text) { ReportMessage(mlInformation, Text); }
void Warning(const std::string& Text, const TArgs& Args) { ReportMessage(mlWarning, Text, Args); }
void ErrorMsg(const std::string& Text, const TArgs& Args) { ReportMessage(mlError, Text, Args); }

std::string ErrorCodeToStr(std::uint32_t Code) {
  std::string text = std::strerror(static_cast<int>(Code));
  // An errno without a text of its own must not read as a message.
  if (text.rfind("Unknown error", 0) == 0) text.clear();
  // The length is given because the set starts with a null character, which would otherwise end
  // the literal at once.
  static const std::string trimmed("\0\t\n\v\r ", 6);
  std::size_t first = text.find_first_not_of(trimmed);
  std::size_t last = text.find_last_not_of(trimmed);
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  return "Error Code " + std::to_string(Code) + " - " + text;
}

void ErrorCodeMsg(std::uint32_t Code) {
  if (Code != 0) ErrorMsg(ErrorCodeToStr(Code));
}

bool ErrorRetry(const std::string& Text) {
  MainLogAdd(Text, mlError);
  // Any answer but Ignore counts as Retry, so Ignore has to be among the buttons for a caller's
  // loop to end when nobody is there.
  return MsgDlg(Text, {}, mlError, {mbRetry, mbIgnore}) != mbIgnore;
}

TDlgBtn AskQuestion(const std::string& Text, TDlgButtons Buttons) {
  return MsgDlg(Text, {}, mlConfirmation, Buttons);
}

void IOError(const std::string& FileName, std::uint32_t Code) { IOError(FileName, ErrorCodeToStr(Code)); }

void IOError(const std::string& FileName, const std::string& Text) {
  MainLogAdd(Text + ": " + FileName, mlError);
  MsgDlgCustom(FileMessage(Text), {FileName}, 15, {"OK"}, mlError, false);
}

bool IOErrorRetry(const std::string& FileName, std::uint32_t Code) {
  return IOErrorRetry(FileName, ErrorCodeToStr(Code));
}

bool IOErrorRetry(const std::string& FileName, const std::string& Text) {
  MainLogAdd(Text + ": " + FileName, mlError);
  // Index 0 is "&Retry"; Ignore (1) and no answer (-1) both give false.
  return MsgDlgCustom(FileMessage(Text), {FileName}, 15, {"&Retry", "&Ignore"}, mlError, true) == 0;
}

void LogException(const std::exception& E, const char* SenderClass) { LogException(std::string(E.what()), SenderClass); }

void LogException(const std::string& Message, const char* SenderClass) {
  if (SenderClass != nullptr)
    MainLogAdd(ReplaceArgs(Message + " in class %1", {SenderClass}), mlFatalError);
  else
    MainLogAdd(Message, mlFatalError);
}

std::uint32_t GetTickCount32() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t ElapsedTicks = 0;
std::uint32_t LastElapsedDelta = 0;
static std::uint32_t LastTick = GetTickCount32();

void UpdateElapsed() {
  std::uint32_t now = GetTickCount32();
  // Unsigned subtraction stays right across one wrap: from 4294967290 to 10 gives 16. Calls 2^32
  // ms or more apart would lose whole wraps.
  LastElapsedDelta = TickDiff(now, LastTick);
  LastTick = now;
  ElapsedTicks += LastElapsedDelta;
}
