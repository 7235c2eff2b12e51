// One HTTP GET through Qt Network: redirects followed, a time-out, the proxy from the
// environment. Qt Network and what it pulls in (Kerberos, proxy libraries) live in a module of
// their own, loaded with the first request, so a start that never goes online never maps them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct THttpRequest {
  std::string Url;
  bool Encoded = true;       // the address's query is encoded by the caller already
  std::vector<std::pair<std::string, std::string>> Headers;
  int TimeoutMs = 10000;     // without a byte arriving
  int TotalLimitMs = 0;      // for the whole transfer; 0: none
  std::int64_t MaxBytes = 0; // a longer body ends the transfer; 0: no cap
  int MaxRedirects = -1;     // -1: the toolkit's default
};

struct THttpReply {
  bool Ok = false;          // a reply arrived (any status)
  int Status = 0;           // the HTTP status code, 0 without a reply
  std::string Body;
  std::string ErrorText;    // why no reply arrived, or what the transfer reported
  int Error = 0;            // the toolkit's network error, 0 none
  bool HostNotFound = false;
  bool TooLarge = false;    // the body passed MaxBytes
  bool TimedOut = false;    // no byte within TimeoutMs, or TotalLimitMs passed
  bool TotalLimitReached = false;
};

THttpReply HttpRequest(const THttpRequest& Request);
THttpReply HttpGet(const std::string& Url, const std::vector<std::pair<std::string, std::string>>& Headers,
                   int TimeoutMs = 10000);

// Whether the network module is loaded in this process (it is never unloaded).
bool HttpModuleLoaded();
