// Options-file saves killed at random moments: a child process saves the same file over and
// over, alternating between two contents, and is killed with SIGKILL after a random delay. After
// every kill the file must hold exactly one of the two contents, never a mix, a cut-off or an
// empty file. Usage: ini_kill_stress [KILLS] (default 1000). Exit status 1 on any damaged file.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

namespace {

constexpr int Keys = 5000;
const std::string Bom = "\xEF\xBB\xBF";

std::string Content(char fill) {
  std::string text = Bom + "\r\n[S]\r\n";
  for (int i = 0; i < Keys; ++i) text += "key" + std::to_string(i) + "=" + std::string(40, fill) + "\r\n";
  return text;
}

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One save of the whole file with every key changed, as the options file does it.
void SaveOnce(const std::string& name, char fill) {
  TDIniFile ini(name);
  for (int k = 0; k < Keys; ++k) ini.WriteString("S", "key" + std::to_string(k), std::string(40, fill));
  ini.Save();
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
  char pattern[] = "/tmp/lettrino-kill-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const std::string dir = std::string(pattern) + "/";
  // A temporary folder of its own, so the copies the killed saves leave behind are counted here.
  mkdir((dir + "run").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (dir + "run").c_str(), 1);
  InitPaths();
  const std::string name = dir + "Lettrino.ini";
  const std::string a = Content('a'), b = Content('b');
  std::ofstream(name, std::ios::binary) << a;

  // Kills land anywhere in the first three saves of a child.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) SaveOnce(name, i % 2 ? 'a' : 'b');
  const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() / 10;

  std::mt19937 random(20241215);
  int old = 0, changed = 0, damaged = 0;
  for (int k = 0; k < kills; ++k) {
    const std::string before = ReadAll(name);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
      for (int i = 0;; ++i) SaveOnce(name, i % 2 ? 'a' : 'b');
    }
    usleep(static_cast<useconds_t>(random() % static_cast<std::uint64_t>(3 * saveUs + 1)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = ReadAll(name);
    if (now != a && now != b) {
      ++damaged;
      std::fprintf(stderr, "kill %d: damaged file of %zu bytes\n", k, now.size());
      std::ofstream(name, std::ios::binary) << a;
    } else if (now == before) {
      ++old;
    } else {
      ++changed;
    }
  }
  const auto countLeftovers = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename() != "Lettrino.ini") ++n;
    return n;
  };
  const int leftovers = countLeftovers();
  // The next save by a living process clears what the killed ones left.
  SaveOnce(name, 'a');
  const int afterSave = countLeftovers();
  std::printf("kills %d, save %lld us, old content %d, new content %d, damaged %d, staging files left %d, "
              "after the next save %d\n", kills, static_cast<long long>(saveUs), old, changed, damaged, leftovers,
              afterSave);
  std::filesystem::remove_all(dir);
  return damaged == 0 && afterSave == 0 ? 0 : 1;
}
