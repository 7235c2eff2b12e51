// Scratch folders and raw file access for the storage tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/uMsg.h"

// A fresh folder (ending with "/") removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lettrino-storage-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path = std::string(mkdtemp(name.data())) + "/";
  }
  ~TempFolder() {
    // The error_code overloads keep the destructor from throwing. Owner rights come back first,
    // because a test that made the folder read-only would otherwise block the removal.
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + name; }

  std::string path;
};

// A file that cannot be opened gives an empty string, just as an empty file does; use Exists to
// tell them apart.
inline std::string ReadRaw(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteRaw(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& name) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(name.c_str(), &st) == 0;
}

// Lists one level only, in no set order, so sort before comparing several names.
inline std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Answers every Retry/Ignore question with Retry the first `retries` times, then Ignore, and
// runs `beforeAnswer` before each answer (to cure the fault, say).
class ScriptedDialog final : public TMsgDlgHandler {
 public:
  // Takes over as the handler and keeps the former one for the destructor, so nested instances
  // must end in reverse order.
  explicit ScriptedDialog(int retries) : retries_(retries), previous_(SetMsgDlgHandler(this)) {}
  ~ScriptedDialog() override { SetMsgDlgHandler(previous_); }
  TDlgBtn MsgDlg(const std::string& Text, const TArgs&, TMessageLevel, TDlgButtons Buttons) override {
    texts.push_back(Text);
    if (beforeAnswer) beforeAnswer();
    if (Buttons.Has(mbRetry) && retries_ > 0) {
      --retries_;
      return mbRetry;
    }
    return Buttons.Has(mbIgnore) ? mbIgnore : mbOK;
  }
  int MsgDlgCustom(const std::string& Text, const TArgs&, int, const std::vector<std::string>& Captions,
                   TMessageLevel, bool) override {
    texts.push_back(Text);
    if (beforeAnswer) beforeAnswer();
    // Two captions are taken as the Retry/Ignore question, answered by index. It draws on the same
    // retry count as MsgDlg; other caption counts get 0 and use up nothing.
    if (Captions.size() == 2 && retries_ > 0) {
      --retries_;
      return 0;  // "&Retry"
    }
    return Captions.size() == 2 ? 1 : 0;
  }
  std::vector<std::string> texts;
  std::function<void()> beforeAnswer;

 private:
  int retries_;
  TMsgDlgHandler* previous_;
};
