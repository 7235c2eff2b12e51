#include "frame/uWebUpdate.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "expr/uInputFormat.h"
#include "frame/uCommonMenu.h"
#include "frame/uMenus.h"
#include "platform/pHttp.h"
#include "platform/pVersionInfo.h"

int UpdateTimeoutMs = 5000;

TVersion StrToVersion(const std::string& Text) {
  if (Text == "N/A") return {};
  std::uint16_t parts[4] = {};
  std::size_t pos = 0;
  for (int i = 0; i < 4 && pos <= Text.size(); ++i) {
    const std::size_t end = i < 3 ? Text.find('.', pos) : Text.find('+', pos);
    const std::string piece = Text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    int value = 0;
    try {
      value = StrToValI(piece, false, 0, 0, 2147483647, 1, nullptr);
    } catch (const std::exception&) {
      value = 0;  // a piece that does not read counts as 0
    }
    parts[i] = std::uint16_t(value & 0xFFFF);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}

int CompareVersions(const std::string& Web, const std::string& Own) {
  const auto order = StrToVersion(Own) <=> StrToVersion(Web);
  return order < 0 ? 1 : order > 0 ? -1 : 0;
}

TDownload DownloadText(const std::string& Address) {
  MainLogAdd("Download data \"" + Address + "\"", mlDebug);
  TDownload result;
  THttpRequest request;
  request.Url = Address;
  request.Encoded = false;
  request.MaxRedirects = 10;
  request.TimeoutMs = UpdateTimeoutMs;
  request.TotalLimitMs = 3 * UpdateTimeoutMs;
  request.MaxBytes = MaxVersionBytes;
  const THttpReply reply = HttpRequest(request);
  if (reply.TooLarge) {
    result.Error = "The reply is too long";
  } else if (reply.TimedOut) {
    // The toolkit's own text for it ("Operation canceled") says nothing.
    result.TimedOutSeconds = ((reply.TotalLimitReached ? 3 : 1) * UpdateTimeoutMs + 999) / 1000;
    result.Error = TimeoutText(result.TimedOutSeconds);
  } else if (reply.HostNotFound) {
    result.NoNetwork = true;
    result.Error = reply.ErrorText;
  } else if (reply.Error != 0 || !reply.Ok) {
    result.Error = reply.ErrorText;
  } else if (reply.Status < 200 || reply.Status > 299) {
    result.Error = "HTTP " + std::to_string(reply.Status);
  } else {
    result.Ok = true;
    result.Text = reply.Body;
  }
  return result;
}

// Reports of a worker are shown by the main thread while the worker waits.
template <typename T>
static T OnMain(const std::function<T()>& Work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) return Work();
  // The worker waits on a promise, not in the toolkit's blocking call, whose wait thread checkers
  // cannot see. A call the main thread never runs (the application ended) answers T{}.
  auto done = std::make_shared<std::promise<T>>();
  std::future<T> result = done->get_future();
  QMetaObject::invokeMethod(app, [done, &Work] { done->set_value(Work()); }, Qt::QueuedConnection);
  try {
    return result.get();
  } catch (const std::future_error&) {
    return T{};
  }
}

static std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

static const char* const CannotReceiveText = "%1, can not receive project version from %2!";

// The versions stand in the texts as they are, without the quotes of message arguments; what is
// put in is not scanned again (a version text from the web may hold "%1").
static std::string Filled(const std::string& Text, const TArgs& Args) {
  std::string result;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const std::size_t n = i + 1 < Text.size() ? std::size_t(Text[i + 1] - '0') : 0;
    if (Text[i] == '%' && n >= 1 && n <= Args.size() && n <= 9) {
      result += Args[n - 1];
      ++i;
    } else {
      result += Text[i];
    }
  }
  return result;
}

std::string UpdateReportText(TUpdateReport Report, const std::string& Own, const std::string& Web, bool Translated) {
  static const char* const Texts[] = {
      "You are using newer version %1 that version %2 on the web!",
      "New version %2 is available. Your version is %1. Do you want to download it?",
      "You are using the latest version %1."};
  const std::string text = Texts[Report];
  return Filled(Translated ? Translate(text) : text, {Own, Web});
}

std::string TimeoutText(int Seconds, bool Translated) {
  const std::string text = "The server did not answer in time (%1)";
  const std::string count =
      std::to_string(Seconds) + " " + (Translated ? TranslateCount(Seconds, "second", "seconds") : Seconds == 1 ? "second" : "seconds");
  return Filled(Translated ? Translate(text) : text, {count});
}

// The log gets the English text, the dialog its translation.
static void Report(TMessageLevel Level, TUpdateReport Report, const std::string& Own, const std::string& Web) {
  MainLogAdd(UpdateReportText(Report, Own, Web, false), Level);
  MsgDlg(UpdateReportText(Report, Own, Web, true), {}, Level, {mbOK});
}

std::string GetWebVersion(const std::string& BaseAddress) {
  const std::string address = BaseAddress + "version.txt";
  const TDownload download = DownloadText(address);
  if (download.Ok) return download.Text;
  if (download.NoNetwork) {
    OnMain<int>([] {
      Warning("No internet connection available!");
      return 0;
    });
  } else {
    OnMain<int>([&] {
      // The reason is shown in the user's language and logged as it came.
      const std::string reason = Trimmed(download.Error);
      const std::string shown = download.TimedOutSeconds > 0 ? TimeoutText(download.TimedOutSeconds, true)
                                                              : Translate(reason);
      MainLogAdd(ReplaceArgs(CannotReceiveText, {reason, address}), mlError);
      MsgDlg(CannotReceiveText, {shown, address}, mlError, {mbOK});
      return 0;
    });
  }
  return "?";
}

void CheckForUpdate(bool Interactive) {
  const std::string base = WebAddress();
  if (base.empty()) return;
  // The version text is one line; blanks and line ends around it are not part of it.
  const std::string web = Trimmed(GetWebVersion(base));
  if (web == "?") return;
  const std::string own = VersionInfo::ProductVersion;
  // The versions are read by the expression evaluator, whose tree is the main thread's.
  switch (OnMain<int>([&] { return CompareVersions(web, own); })) {
    case -1:
      OnMain<int>([&] {
        Report(mlWarning, urNewerHere, own, web);
        return 0;
      });
      break;
    case 1: {
      const TDlgBtn answer = OnMain<TDlgBtn>([&] {
        return AskQuestion(UpdateReportText(urNewerOnWeb, own, web, true), {mbYes, mbNo});
      });
      if (answer == mbYes) OnMain<int>([&] {
          CommonMenuActions().Open(base + VersionInfo::InternalName + ".zip");
          return 0;
        });
      break;
    }
    default:
      if (Interactive)
        OnMain<int>([&] {
          Report(mlInformation, urLatest, own, web);
          return 0;
        });
  }
}

static std::atomic<int> Running{0};
int UpdateChecksRunning() { return Running.load(); }

void StartUpdateCheck(bool Interactive, std::function<void()> Done) {
  ++Running;
  std::thread([Interactive, Done = std::move(Done)] {
    CheckForUpdate(Interactive);
    --Running;
    if (Done) QMetaObject::invokeMethod(QCoreApplication::instance(), Done, Qt::QueuedConnection);
  }).detach();
}
