#include "platform/pHttp.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace {

using TRequestFunc = void (*)(const THttpRequest*, THttpReply*);
constexpr const char* ModuleName = "lettrino-net.so";

std::mutex Mutex;
TRequestFunc Request = nullptr;
std::string LoadError;

std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, std::size_t(n));
  return p.substr(0, p.rfind('/') + 1);
}

// Beside the program (the install tree, the build tree); programs of the build tree elsewhere
// (the tests) find it where the build put it.
TRequestFunc Load() {
  const std::lock_guard lock(Mutex);
  if (Request != nullptr || !LoadError.empty()) return Request;
  std::string errors;
  for (const std::string& dir : {ProgramDir(), std::string(LETTRINO_NET_MODULE_DIR "/")}) {
    if (dir.empty()) continue;
    void* handle = dlopen((dir + ModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (const char* e = dlerror()) errors += std::string(errors.empty() ? "" : "; ") + e;
      continue;
    }
    Request = reinterpret_cast<TRequestFunc>(dlsym(handle, "LettrinoHttpRequest1"));
    if (Request != nullptr) return Request;
    errors += std::string(errors.empty() ? "" : "; ") + dir + ModuleName + ": not our network module";
    dlclose(handle);
  }
  LoadError = "The network module cannot be loaded (" + errors + ")";
  return nullptr;
}

}  // namespace

THttpReply HttpRequest(const THttpRequest& In) {
  THttpReply result;
  const TRequestFunc request = Load();
  if (request == nullptr) {
    result.ErrorText = LoadError;
    return result;
  }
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
