// Runs the real program from a folder of its own with its own content and options folders.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TRun {
  int exitCode = -1;
  std::string output;
};

TRun RunCommand(const std::string& command) {
  TRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("entry-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "prog" / "Data");
    fs::copy_file(fs::path(LETTRINO_BINARY_DIR) / "lettrino", root_ / "prog" / "lettrino");
  }
  void TearDown() override { fs::remove_all(root_); }

  TRun Start() {
    const std::string env = "env HOME='" + root_.string() + "' XDG_CONFIG_HOME='" +
                            (root_ / "config").string() + "' XDG_STATE_HOME='" +
                            (root_ / "state").string() + "' ";
    return RunCommand(env + "'" + (root_ / "prog" / "lettrino").string() + "' 2>&1");
  }

  fs::path root_;
};

}  // namespace

TEST_F(ProgramEntry, PrintsFoldersAndLetterTableAndLogsTheRun) {
  std::ofstream(root_ / "prog" / "Data" / "LetterWords.csv") << "A;Auto\nC;Čáp\n";
  TRun run = Start();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string prog = (root_ / "prog").string() + "/";
  EXPECT_NE(run.output.find("ExeDir            " + prog + "\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("DataDir           " + prog + "Data/\n"), std::string::npos);
  EXPECT_NE(run.output.find("AppDataDir        " + (root_ / "config").string() + "/Lettrino/\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("A    Auto  (12: Auto.wav)\n"), std::string::npos);
  EXPECT_NE(run.output.find("C    Čáp  (14: Cap.wav)\n"), std::string::npos);
  EXPECT_NE(run.output.find("Z    Z  (37: Z.wav)\n"), std::string::npos);

  const std::string log = ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log");
  EXPECT_NE(log.find("\tI\tStarted"), std::string::npos) << log;
  EXPECT_NE(log.find("\tI\tFinished"), std::string::npos) << log;
}

TEST_F(ProgramEntry, MissingLetterTableIsLoggedAndTheDefaultsShown) {
  TRun run = Start();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("A    A  (12: A.wav)\n"), std::string::npos) << run.output;
  const std::string log = ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log");
  EXPECT_NE(log.find("LetterWords.csv"), std::string::npos) << log;
  EXPECT_NE(log.find("\tI\tFinished"), std::string::npos) << log;
}
