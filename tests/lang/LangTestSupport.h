// An offscreen application, and a scratch program folder and per-user folder for dictionary tests: ExeDir and AppDataDir
// point into it while the test runs.
#pragma once

#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/uFiles.h"

// One offscreen application for the whole test program, made on first use and kept.
inline QApplication& LangTestApp() {
  static int argc = 1;
  static char name[] = "test_lang";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class LangFolders {
 public:
  LangFolders() {
    InitPaths();  // resolved once here, so that a later file operation does not replace ours
    FOldExeDir = ExeDir;
    FOldAppDataDir = AppDataDir;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lettrino-lang-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    root = std::string(mkdtemp(name.data())) + "/";
    std::filesystem::create_directories(root + "exe/Languages");
    ExeDir = root + "exe/";
    AppDataDir = root + "user/";
  }
  ~LangFolders() {
    ExeDir = FOldExeDir;
    AppDataDir = FOldAppDataDir;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  LangFolders(const LangFolders&) = delete;
  LangFolders& operator=(const LangFolders&) = delete;

  // Writes Text as a file below the program folder ("Languages/Codes.csv").
  void Put(const std::string& Name, const std::string& Text) const {
    std::ofstream(ExeDir + Name, std::ios::binary | std::ios::trunc) << Text;
  }
  static std::string Read(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string root;

 private:
  std::string FOldExeDir, FOldAppDataDir;
};
