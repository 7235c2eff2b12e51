// The installed program as a user gets it: the tree `cmake --install` lays out under a prefix and
// the Debian package scripts/make-deb builds, each made from this build into a folder of the test.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace installed {

namespace fs = std::filesystem;

struct TResult {
  int Code = -1;
  std::string Output;  // stdout and stderr together
};

// Runs a shell command line; its exit code and everything it printed.
inline TResult Sh(const std::string& Command) {
  TResult result;
  FILE* pipe = popen(("(" + Command + ") 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.Output.append(buffer, n);
  const int status = pclose(pipe);
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string Quote(const fs::path& Path) {
  std::string quoted = "'";
  for (char c : Path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline bool HasTool(const std::string& Tool) { return Sh("command -v " + Tool).Code == 0; }

inline std::string ReadText(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `cmake --install` of this build under Prefix.
inline TResult Install(const fs::path& Prefix) {
  return Sh(std::string(LETTRINO_CMAKE) + " --install " + Quote(LETTRINO_BINARY_DIR) + " --prefix " + Quote(Prefix));
}

// scripts/make-deb of this build into Out (gzip: quicker than xz and as good for the checks); the
// package's path, empty when it failed (Log then tells why).
inline fs::path MakeDeb(const fs::path& Out, std::string& Log) {
  const TResult r = Sh(Quote(fs::path(LETTRINO_SOURCE_DIR) / "scripts" / "make-deb") + " -b " +
                       Quote(LETTRINO_BINARY_DIR) + " -o " + Quote(Out) + " -Z gzip --no-build");
  Log = r.Output;
  if (r.Code != 0) return {};
  std::string last = r.Output;
  while (!last.empty() && last.back() == '\n') last.pop_back();
  if (const auto nl = last.rfind('\n'); nl != std::string::npos) last = last.substr(nl + 1);
  return fs::exists(last) ? fs::path(last) : fs::path();
}

// The package the test fixture built before the tests (scripts/make-deb into
// LETTRINO_PACKAGE_DIR), when it is newer than the binary and the packaging files it is made of;
// otherwise (a test run by hand) one built now into Out.
inline fs::path BuiltPackage(const fs::path& Out, std::string& Log) {
  const fs::path binary = fs::path(LETTRINO_BINARY_DIR) / "lettrino";
  const fs::path shared = fs::path(LETTRINO_PACKAGE_DIR);
  if (fs::exists(binary) && fs::is_directory(shared)) {
    auto newest = fs::last_write_time(binary);
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(LETTRINO_BINARY_DIR) / "packaging"))
      newest = std::max(newest, entry.last_write_time());
    for (const auto& entry : fs::directory_iterator(shared))
      if (entry.path().extension() == ".deb" && entry.last_write_time() > newest) return entry.path();
  }
  return MakeDeb(Out, Log);
}

// Every entry under Root (links not followed) with its kind, size and time of change, to tell
// whether a run wrote anything there.
inline std::map<std::string, std::string> Snapshot(const fs::path& Root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(Root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status status = it->symlink_status();
    std::string what;
    if (fs::is_symlink(status)) what = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(status)) what = "dir";
    else what = "file " + std::to_string(fs::file_size(it->path()));
    if (!fs::is_symlink(status))
      what += " " + std::to_string(fs::last_write_time(it->path()).time_since_epoch().count());
    entries[fs::relative(it->path(), Root).string()] = what;
  }
  return entries;
}

// The width and height in a PNG file's header; zeros when it is no PNG.
inline std::pair<int, int> PngSize(const fs::path& Path) {
  const std::string bytes = ReadText(Path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int>(v);
  };
  return {be32(16), be32(20)};
}

}  // namespace installed
