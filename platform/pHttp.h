// One HTTP GET through Qt Network: redirects followed, a time-out, the proxy from the
// environment. Runs a nested event loop until the reply is complete.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct THttpReply {
  bool Ok = false;          // a reply arrived (any status)
  int Status = 0;           // the HTTP status code, 0 without a reply
  std::string Body;
  std::string ErrorText;    // why no reply arrived
};

THttpReply HttpGet(const std::string& Url, const std::vector<std::pair<std::string, std::string>>& Headers,
                   int TimeoutMs = 10000);
