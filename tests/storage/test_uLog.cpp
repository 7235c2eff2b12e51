/*
 * Checks the log file: its start and end lines, line format, level filter, rotation, fallback
 * names, deferred writing and the global main log. Most tests create a TLog in an inner block,
 * because its destructor writes the closing line, and read the raw file after the block. Small
 * helpers split that content into entries and messages for comparison. MainLog and LogClosing are
 * globals, so tests that change them put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "platform/pVersionInfo.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

const std::string Mark = "\xEF\xBB\xBF";
const std::string Header = ";Local Date Time\tType\tMessage\r\n";

// Splits the content into lines after the header. Without a header, as in the files made by Big,
// it starts at the first byte, and a last line without a line end still counts.
std::vector<std::string> Entries(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t pos = content.rfind(Header) == std::string::npos ? 0 : content.find(Header) + Header.size();
  while (pos < content.size()) {
    std::size_t end = content.find("\r\n", pos);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The message part of an entry, after the time stamp and the level letter.
std::string Message(const std::string& entry) { return entry.substr(entry.find('\t', 24) + 1); }

// Makes content of exactly the given size: the mark replaces the first three letters and is not
// added to them, so sizes right at the rotation limit can be hit.
std::string Big(std::size_t size) {
  std::string s(size, 'z');
  s.replace(0, Mark.size(), Mark);
  return s;
}

class LogTest : public ::testing::Test {
 protected:
  // Ignoring the question lets a log that cannot open a name go on to the next one.
  void SetUp() override { dialog.answer = mbIgnore; }
  void TearDown() override { LogClosing = false; }
  TempFolder dir;
  FakeDialog dialog;
};

}  // namespace

TEST_F(LogTest, FirstRunWritesMarkHeaderAndStartLine) {
  const std::string name = dir / "Lettrino.log";
  { TLog log(name, true, mlInformation); }
  const std::string first = ReadRaw(name);
  ASSERT_EQ(first.rfind(Mark + Header, 0), 0u);
  const std::vector<std::string> entries = Entries(first);
  ASSERT_EQ(entries.size(), 2u);
  const std::regex entry(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\tI\t.*)");
  EXPECT_TRUE(std::regex_match(entries[0], entry)) << entries[0];
  EXPECT_EQ(Message(entries[0]), std::string("Started Version ") + VersionInfo::FileVersion);
  EXPECT_EQ(Message(entries[1]), "Finished");

  { TLog log(name, true, mlInformation); }
  const std::string second = ReadRaw(name);
  EXPECT_EQ(second.find(Header, 1), first.find(Header));  // no second header
  // The last mark is also the first, so the second run appended without writing another.
  EXPECT_EQ(second.rfind(Mark), 0u);
  // Two lines for each of the two runs. A second header would show up as a fifth entry.
  EXPECT_EQ(Entries(second).size(), 4u);
}

TEST_F(LogTest, LinesAreStampedEscapedAndLettered) {
  const std::string name = dir / "l.log";
  {
    // The lowest level lets all messages through, so each one of the loop must appear.
    TLog log(name, true, mlConfirmation);
    const TDateTime t = EncodeLocalDateTime(2024, 5, 31, 7, 8, 9, 45);
    for (int level = mlConfirmation; level <= mlFatalError; ++level)
      log.Add(MessageLevelNames[level], TMessageLevel(level), t);
    log.Add("a\r\nb\tc\\d\x1B\a\b\v\f\x01\xC3\xA1", mlInformation, t);
  }
  const std::vector<std::string> entries = Entries(ReadRaw(name));
  // The start line, six levels, the line with the escapes and the closing line.
  ASSERT_EQ(entries.size(), 9u);
  for (int level = mlConfirmation; level <= mlFatalError; ++level) {
    // Entry 0 is the start line, so the message of a level stands one place after its number.
    const std::string& e = entries[1 + level];
    EXPECT_EQ(e, "2024-05-31 07:08:09.045\t" + MessageLevelNames[level].substr(0, 1) + "\t" + MessageLevelNames[level]);
  }
  EXPECT_EQ(entries[7], "2024-05-31 07:08:09.045\tI\ta\\r\\nb\\tc\\\\d\\e\\a\\b\\v\\f\x01\xC3\xA1");
}

TEST(LogFormat, EscapingAndTimeStamps) {
  struct Case {
    std::string text, escaped;
  };
  // Control characters that have a letter escape are written with it, and a backslash is doubled
  // so that a real one cannot be taken for an escape. Other bytes, zero included, pass unchanged,
  // hence the explicit length of 9.
  const Case cases[] = {
      {"\a\b\t\n\v\f\r\x1B", "\\a\\b\\t\\n\\v\\f\\r\\e"},
      {"\\", "\\\\"},
      {"plain ~ [x]", "plain ~ [x]"},
      {std::string("\0\x06\x0E\x1A\x1C\x1F\x7F\x80\xFF", 9), std::string("\0\x06\x0E\x1A\x1C\x1F\x7F\x80\xFF", 9)},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeText(c.text), c.escaped);
  EXPECT_EQ(LogTimeStamp(EncodeLocalDateTime(2024, 5, 31, 7, 8, 9, 45)), "2024-05-31 07:08:09.045");
  // 999.7 ms round up to a full second, and the carry moves the stamp into the next year.
  EXPECT_EQ(LogTimeStamp(EncodeLocalDateTime(1999, 12, 31, 23, 59, 59, 999) + 0.0007 / 86400), "2000-01-01 00:00:00.000");
}

TEST_F(LogTest, LevelsFilterLines) {
  const std::string none = dir / "none.log";
  { TLog log(none, true, mlNone); log.Add("dropped", mlFatalError); }
  // At mlNone even a fatal error and the start and end lines are dropped, but the mark and header
  // are written all the same.
  EXPECT_EQ(ReadRaw(none), Mark + Header);

  const std::string info = dir / "info.log";
  {
    TLog log(info, true, mlInformation);
    log.Add("debug", mlDebug);
    log.Add("warning", mlWarning);
    // The level may change while the log is open and counts from the next line on, so the first
    // debug line is missing and the second is there.
    log.LoggingLevel = mlDebug;
    log.Add("debug now", mlDebug);
  }
  std::vector<std::string> messages;
  for (const std::string& e : Entries(ReadRaw(info))) messages.push_back(Message(e));
  EXPECT_EQ(messages, (std::vector<std::string>{std::string("Started Version ") + VersionInfo::FileVersion,
                                                "warning", "debug now", "Finished"}));
}

TEST_F(LogTest, DebugLevelShowsTheFileLayerTraces) {
  const std::string name = dir / "d.log";
  WriteRaw(dir / "other.txt", "x");
  {
    TLog log(name, true, mlDebug);
    TLogger* previous = MainLog;
    // The file layer sends its traces to the global log, so this one takes its place for a while.
    // The old one must be back before the block ends and destroys this log.
    MainLog = &log;
    TFile file;
    file.Open(dir / "other.txt", fmReadOnly);
    file.Close();
    MainLog = previous;
  }
  const std::string content = ReadRaw(name);
  EXPECT_NE(content.find("\tD\tOpening for Read Only " + dir / "other.txt" + "\r\n"), std::string::npos);
  EXPECT_NE(content.find("\tD\tClosing " + dir / "other.txt" + "\r\n"), std::string::npos);
  // The log's own writes never trace themselves.
  EXPECT_EQ(content.find("Writing"), std::string::npos);
}

TEST_F(LogTest, RotatesAboveFourMebibytes) {
  const std::string name = dir / "Lettrino.log";
  WriteRaw(name, Big(TLog::RotateSize));
  { TLog log(name, true, mlInformation); }
  EXPECT_FALSE(Exists(dir / "Lettrino_2024-05-31.log"));
  // A file of exactly the limit is not rotated yet; it has grown by the lines of this run.
  EXPECT_GT(ReadRaw(name).size(), static_cast<std::size_t>(TLog::RotateSize));

  WriteRaw(name, Big(TLog::RotateSize + 1));
  const TDateTime when = EncodeLocalDateTime(2024, 5, 31, 12, 0, 0, 0);
  // The archive is named after the time the old file was last written, not after today, so a fixed
  // time gives a name that can be checked.
  ASSERT_TRUE(SetFileDateTime(name, when, when, when));
  { TLog log(name, true, mlInformation); }
  EXPECT_EQ(ReadRaw(dir / "Lettrino_2024-05-31.log").size(), static_cast<std::size_t>(TLog::RotateSize + 1));
  const std::string fresh = ReadRaw(name);
  EXPECT_EQ(fresh.rfind(Mark + Header, 0), 0u);
  EXPECT_EQ(Entries(fresh).size(), 2u);

  // The archive name is taken: the big file stays and grows.
  WriteRaw(name, Big(TLog::RotateSize + 1));
  ASSERT_TRUE(SetFileDateTime(name, when, when, when));
  { TLog log(name, true, mlInformation); }
  // An existing archive is not overwritten: the log goes on in the big file, and the archive keeps
  // its size.
  EXPECT_GT(ReadRaw(name).size(), static_cast<std::size_t>(TLog::RotateSize + 1));
  EXPECT_EQ(ReadRaw(dir / "Lettrino_2024-05-31.log").size(), static_cast<std::size_t>(TLog::RotateSize + 1));
}

TEST_F(LogTest, FallsBackToNumberedNames) {
  const std::string name = dir / "Lettrino.log";
  mkdir(name.c_str(), 0700);  // cannot be opened as a file
  {
    TLog log(name, true, mlInformation);
    EXPECT_EQ(log.OpenedFileName(), dir / "Lettrino1.log");
    // FileName stays the name that was asked for, while OpenedFileName tells where the lines
    // really go.
    EXPECT_EQ(log.FileName(), name);
  }
  EXPECT_EQ(Entries(ReadRaw(dir / "Lettrino1.log")).size(), 2u);

  // Blocks the eight numbered names as well. Lettrino1.log is a file left by the first part, so it
  // is removed before a folder can take its name.
  for (int n = 1; n <= 8; ++n) {
    const std::string alternative = dir / "Lettrino" + std::to_string(n) + ".log";
    unlink(alternative.c_str());
    mkdir(alternative.c_str(), 0700);
  }
  dialog.shown.clear();
  {
    TLog log(name, true, mlInformation);
    EXPECT_FALSE(log.Opened());
    // With no file open, adding a line must do no harm.
    log.Add("lost", mlFatalError);
  }
  // The plain name and the eight numbered ones.
  EXPECT_EQ(dialog.shown.size(), 9u);  // one ignored question per name
}

TEST_F(LogTest, DeferredModeWritesAtFlush) {
  const std::string name = dir / "deferred.log";
  // With false as the second argument lines wait in memory until Flush, though the mark and header
  // are in the file at once.
  TLog log(name, false, mlInformation);
  log.Add("later", mlWarning);
  EXPECT_EQ(ReadRaw(name), Mark + Header);
  log.Flush();
  const std::vector<std::string> entries = Entries(ReadRaw(name));
  // The log is still open, so there is no closing line yet, just the start line and the one added.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Message(entries[1]), "later");
}

// The file's mark promises UTF-8, so a message with other bytes, such as a file name in an old
// charset, is converted before it is written.
TEST_F(LogTest, LegacyBytesAreWrittenAsUtf8) {
  const std::string name = dir / "legacy.log";
  { TLog log(name, true, mlInformation); log.Add("file \xE8\xE1p.txt", mlError); }
  EXPECT_EQ(Message(Entries(ReadRaw(name))[1]), "file čáp.txt");
}

TEST(LogLevels, LevelFromStr) {
  struct Case {
    const char* value;
    TMessageLevel level;
  };
  // Whole level names count in upper or lower case, and a first letter such as "d" is not enough.
  // A value that starts with 0 switches logging off, and other unknown values give mlInformation.
  const Case cases[] = {
      {"", mlInformation},      {"0", mlNone},           {"0xyz", mlNone},     {"debug", mlDebug},
      {"DEBUG", mlDebug},       {"dEbUg", mlDebug},      {"x", mlInformation}, {"d", mlInformation},
      {"verbose", mlInformation}, {"none", mlNone},      {"warning", mlWarning}, {"Error", mlError},
      {"confirmation", mlConfirmation}, {"fatal error", mlInformation},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelFromStr(c.value), c.level) << c.value;
  EXPECT_EQ(LogParameter().Name, "Log");
  EXPECT_EQ(LogParameter().Description, "Logging level: Log[Confirmation|Debug|Information|Warning|Error|Fatal Error|None]");
}

TEST(MainLog, InitializeLogCreatesTheFolderAndTheMainLog) {
  TempFolder dir;
  TPathsSource source = SystemPathsSource();
  // The private environment keeps the main log out of the real user's folders.
  source.Environment = {{"HOME", dir / "home"}, {"XDG_RUNTIME_DIR", dir.path}};
  mkdir((dir / "home").c_str(), 0700);
  InitPathsFrom(source);
  // There is no main log yet, so this line is lost without harm, as is the one after DoneLog; the
  // list at the end contains neither.
  MainLogAdd("before the log", mlError);
  InitializeLog();
  ASSERT_NE(MainLogFile(), nullptr);
  EXPECT_EQ(MainLog, MainLogFile());
  EXPECT_FALSE(LogClosing);
  EXPECT_EQ(MainLogFile()->FileName(), dir / "home/.config/Lettrino/Log/Lettrino.log");
  LogParameter().Handler("debug");
  EXPECT_EQ(MainLogFile()->LoggingLevel, mlDebug);
  MainLogAdd("through the global", mlWarning);
  DoneLog();
  EXPECT_EQ(MainLog, nullptr);
  MainLogAdd("after the log", mlError);
  // The flag is shared by the whole program and would otherwise stay changed for later tests.
  LogClosing = false;

  std::vector<std::string> messages;
  for (const std::string& e : Entries(ReadRaw(dir / "home/.config/Lettrino/Log/Lettrino.log"))) messages.push_back(Message(e));
  EXPECT_EQ(messages, (std::vector<std::string>{std::string("Started Version ") + VersionInfo::FileVersion,
                                                "through the global", "Finished"}));
  // This test has no fixture to restore the folders, so it does so itself.
  InitPathsFrom(SystemPathsSource());
}
