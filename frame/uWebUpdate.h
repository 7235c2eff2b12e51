// The update check: the web folder's "version.txt" against our own version, and, when the web
// has a newer one, the question whether to open its download in the browser.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

struct TVersion {
  std::uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
  auto operator<=>(const TVersion&) const = default;
};

// "major.minor.release.build", the build up to a "+"; each piece read as a whole number by the
// expression evaluator (0 … 2147483647, 0 when it does not read), its low 16 bits kept.
TVersion StrToVersion(const std::string& Text);
// 1 when Own is older than Web, -1 when newer, 0 when equal.
int CompareVersions(const std::string& Web, const std::string& Own);

struct TDownload {
  bool Ok = false;
  bool NoNetwork = false;  // the host name has no address
  int TimedOutSeconds = 0;  // no answer within this time
  std::string Text;
  std::string Error;
};
// One GET, redirects followed; a reply other than 2xx, a body above MaxBytes or no reply within
// the time-out is a failure with its reason.
TDownload DownloadText(const std::string& Address);
extern int UpdateTimeoutMs;
constexpr std::int64_t MaxVersionBytes = 65536;

// The texts of the check's reports with the versions filled in, in English or translated.
enum TUpdateReport { urNewerHere, urNewerOnWeb, urLatest };
std::string UpdateReportText(TUpdateReport Report, const std::string& Own, const std::string& Web, bool Translated);
// The reason given when the server kept silent for Seconds.
std::string TimeoutText(int Seconds, bool Translated = false);

// The content of BaseAddress + "version.txt", or "?" after a report of why not.
std::string GetWebVersion(const std::string& BaseAddress);
// The whole check; Interactive also says when nothing is new. Reports and the question run on
// the main thread whatever thread the check runs on.
void CheckForUpdate(bool Interactive);
// The check on a worker thread; Done runs on the main thread when it has ended.
void StartUpdateCheck(bool Interactive, std::function<void()> Done);
int UpdateChecksRunning();
