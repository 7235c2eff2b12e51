/*
 * Forwards HTTP requests to a function looked up in a separately loaded module. The first request
 * loads it under the mutex, and later ones reuse the pointer; if loading fails, the reply carries
 * the error text and Ok stays false.
 */
#include "platform/pHttp.h"

#include <mutex>

#include "platform/pModule.h"

namespace {

using TRequestFunc = void (*)(const THttpRequest*, THttpReply*);
constexpr const char* ModuleName = "lettrino-net.so";

std::mutex Mutex;
TRequestFunc Request = nullptr;
std::string LoadError;

TRequestFunc Load() {
  const std::lock_guard lock(Mutex);
  // A failure is remembered too, so a missing module is not searched for again on each request.
  if (Request != nullptr || !LoadError.empty()) return Request;
  std::string errors;
  Request = reinterpret_cast<TRequestFunc>(
      OpenModule(ModuleFiles(ModuleName, LETTRINO_NET_MODULE_DIR), "LettrinoHttpRequest1", errors));
  if (Request == nullptr) LoadError = "The network module cannot be loaded (" + errors + ")";
  return Request;
}

}  // namespace

THttpReply HttpRequest(const THttpRequest& In) {
  THttpReply result;
  const TRequestFunc request = Load();
  if (request == nullptr) {
    result.ErrorText = LoadError;
    return result;
  }
  // The mutex is already released here, so a slow transfer does not hold up other callers.
  request(&In, &result);
  return result;
}

THttpReply HttpGet(const std::string& Url, const std::vector<std::pair<std::string, std::string>>& Headers,
                   int TimeoutMs) {
  THttpRequest request;
  request.Url = Url;
  request.Headers = Headers;
  request.TimeoutMs = TimeoutMs;
  return HttpRequest(request);
}

bool HttpModuleLoaded() {
  const std::lock_guard lock(Mutex);
  return Request != nullptr;
}
