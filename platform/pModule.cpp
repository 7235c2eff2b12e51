/*
 * Locates a shared object next to the running binary or in a build folder, loads it, and hands out
 * one symbol from it, remembering why each earlier candidate was passed over.
 */
#include "platform/pModule.h"

#include <dlfcn.h>
#include <unistd.h>

std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  // readlink writes no terminator, so its returned length bounds the string.
  const std::string p(path, std::size_t(n));
  // "/opt/x/prog" gives "/opt/x/"; without a slash npos + 1 wraps to 0, giving an empty string.
  return p.substr(0, p.rfind('/') + 1);
}

std::vector<std::string> ModuleFiles(const std::string& FileName, const std::string& BuildDir) {
  std::vector<std::string> files;
  if (const std::string dir = ProgramDir(); !dir.empty()) files.push_back(dir + FileName);
  files.push_back(BuildDir + "/" + FileName);
  return files;
}

void* OpenModule(const std::vector<std::string>& Files, const char* Entry, std::string& Error) {
  Error.clear();
  for (const std::string& file : Files) {
    if (!Error.empty()) Error += "; ";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      Error += reason != nullptr ? reason : file + " cannot be opened";
      continue;
    }
    if (void* entry = dlsym(handle, Entry)) {
      Error.clear();
      return entry;
    }
    Error += file + ": no " + Entry;
    dlclose(handle);
  }
  return nullptr;
}
