/*
 * Tests TFile and its helpers on real files, checking both the bytes left on disk and what the
 * fake log and dialog recorded. Most tests put raw bytes in a private folder, run them through a
 * TFile, and compare the result with lines or bytes written out by hand. The file class works
 * through a window of DefaultBufferSize bytes, so many inputs are sized to put a line end or a
 * character near a window's edge. Saving goes through a copy in AppTempDir that Close publishes,
 * which is why the tests look at the target before and after Close. One test has no hand-written
 * expectation and compares random operations with the same ones on a std::fstream.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "storage/uCharset.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

// A failed open comes back as a line of its own, so the caller's comparison fails with a readable
// text instead of looking like an empty file. The charset is stored only after a successful open,
// so callers set their variable beforehand.
std::vector<std::string> ReadLines(const std::string& name, std::uint8_t* charset = nullptr) {
  TFile file;
  std::vector<std::string> lines;
  if (!file.Open(name, fmReadOnly)) return {"<not opened>"};
  if (charset) *charset = file.Charset();
  for (std::string line; file.ReadLine(line);) lines.push_back(line);
  file.Close();
  return lines;
}

// Gives 0 when stat fails. Comparing the number before and after a save tells whether the name now
// leads to another file or the old one was written in place.
ino_t Inode(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Both the whole text and the level must match; a longer line that merely contains the text does
// not count.
bool HasLine(const FakeLog& log, const std::string& text, TMessageLevel level) {
  return std::any_of(log.lines.begin(), log.lines.end(),
                     [&](const auto& l) { return l.first == text && l.second == level; });
}

// The offset of the first byte where a and b differ (or the shorter one's length), -1 when equal:
// a readable failure for large contents, where printing a diff would take ages.
std::int64_t FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return -1;
  // The four-iterator form stops at the end of the shorter string. "abc" against "abcd" therefore
  // gives 3, with no read past the end.
  const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return m.first - a.begin();
}

std::vector<std::string> TempCopies() {
  std::vector<std::string> copies;
  for (const std::string& name : FolderEntries(AppTempDir))
    if (name[0] == '~') copies.push_back(name);
  return copies;
}

// InitPathsFrom changes paths shared by the whole process, so the override in SetUp has to be
// undone in TearDown.
class FileTest : public ::testing::Test {
 protected:
  // A temporary folder of its own, so that test processes running side by side never see
  // each other's copies.
  void SetUp() override {
    TPathsSource source = SystemPathsSource();
    // The inherited entry goes first, so that the list holds a single XDG_RUNTIME_DIR and the
    // result does not depend on which duplicate would win.
    std::erase_if(source.Environment, [](const TStringPair& p) { return p.Name == "XDG_RUNTIME_DIR"; });
    source.Environment.push_back({"XDG_RUNTIME_DIR", runtime.path});
    InitPathsFrom(source);
    // Stops the test if the override did not take effect. TempCopies would otherwise count copies
    // that belong to other processes.
    ASSERT_EQ(AppTempDir.rfind(runtime.path, 0), 0u);
    // Failures ask the user what to do. Ignore lets the failing call return to the test, where
    // Retry would repeat the same attempt.
    dialog.answer = mbIgnore;
  }
  // Without this, code run after the test would still have AppTempDir pointing into this test's
  // folder.
  void TearDown() override { InitPathsFrom(SystemPathsSource()); }
  TempFolder runtime;
  TempFolder dir;
  FakeLog log;
  FakeDialog dialog;
};

}  // namespace

TEST_F(FileTest, WrittenLinesReadBack) {
  TFile file;
  ASSERT_TRUE(file.Open(dir / "t.txt", fmRewrite));
  file.Write("first line\r\n");
  file.Write("čáp\r\n");
  // An empty text adds no bytes: the expected content has nothing between the second line end and
  // "last".
  file.Write("");
  file.WriteNoConversion("last");
  ASSERT_TRUE(file.Close());
  // The literal is split because a hex escape takes in all hex digits that follow, and the f of
  // "first" is one.
  EXPECT_EQ(ReadRaw(dir / "t.txt"), "\xEF\xBB\xBF" "first line\r\nčáp\r\nlast");
  std::uint8_t charset = 0;
  // The mark is not part of the first line, and the last line counts although no line end follows
  // it.
  EXPECT_EQ(ReadLines(dir / "t.txt", &charset), (std::vector<std::string>{"first line", "čáp", "last"}));
  EXPECT_EQ(charset, fcUTF8);
}

TEST_F(FileTest, EveryLineEndIsOneLineEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line end closes a line and does not open another, so "a\r\n" is one line and an empty file
  // has none. CR LF counts once, but LF CR is two ends and gives two empty lines. In the last case
  // E8 E1 is not valid UTF-8, so that line alone is decoded as Windows-1250, where the bytes are
  // čá.
  const Case cases[] = {
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\n", {"a"}},
      {"\r\r", {"", ""}},
      {"\n\r", {"", ""}},
      {"", {}},
      {"x", {"x"}},
      {"\xE8\xE1p\r\nčáp", {"čáp", "čáp"}},  // a legacy line, then a UTF-8 one
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "l.txt", c.bytes);
    EXPECT_EQ(ReadLines(dir / "l.txt"), c.lines) << c.bytes;
  }
}

TEST_F(FileTest, CrLfIsPairedAcrossTheWindowBoundary) {
  const std::int64_t W = TFile::DefaultBufferSize;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // With W = 131072, head fills offsets 0 to 131070. The next byte is the last of the first
  // window, and the one after it, at 131072, opens the second.
  const std::string head(static_cast<std::size_t>(W - 1), 'x');
  const std::string longLine(static_cast<std::size_t>(2 * W + 5), 'y');
  const Case cases[] = {
      {head + "\r\ntail", {head, "tail"}},      // CR last in the first window, LF first in the next
      {head + "\rnext", {head, "next"}},        // a lone CR at the end of the window
      {head + "\r", {head}},                    // a CR that ends the file
      {head + "x\r\nz", {head + "x", "z"}},     // CR LF as the first bytes of the second window
      {longLine + "\nshort", {longLine, "short"}},  // one line over three windows
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "w.txt", c.bytes);
    // The sizes differ from case to case, so the number is enough to tell which one failed.
    EXPECT_EQ(ReadLines(dir / "w.txt"), c.lines) << c.bytes.size();
  }
  // With a mark the window positions are counted after it.
  WriteRaw(dir / "w.txt", "\xEF\xBB\xBF" + head + "\r\ntail");
  EXPECT_EQ(ReadLines(dir / "w.txt"), (std::vector<std::string>{head, "tail"}));
}

TEST_F(FileTest, TextWithoutMarkIsDecodedLineByLineAcrossWindows) {
  const std::size_t W = static_cast<std::size_t>(TFile::DefaultBufferSize);
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // W - 1 letters and a line feed fill the first window exactly, so the 8D after them is the first
  // byte of the second. In Windows-1250 that byte is Ť.
  const std::string a(W - 1, 'a');
  const std::string b(W - 2, 'b');
  // "čáp" takes 5 bytes in UTF-8, so W - 6 + 5 and a line feed make W bytes, and the legacy line
  // starts the second window.
  const std::string c(W - 6, 'c');
  const Case cases[] = {
      // "č" cut in two by the window edge.
      {b + "\xC4\x8D\nnext", {b + "č", "next"}},
      // A legacy line in the second window; the UTF-8 lines around it stay as they are.
      {c + "čáp\n\xE8\xE1p\nčáp\n", {c + "čáp", "čáp", "čáp"}},
      // A line starting right at the window edge with a byte that cannot start a character.
      {a + "\n\x8D" "abc\n", {a, "Ťabc"}},
      // A character cut off by the end of the file.
      {"ab\xC4", {"abÄ"}},
  };
  for (const Case& k : cases) {
    WriteRaw(dir / "x.txt", k.bytes);
    EXPECT_EQ(ReadLines(dir / "x.txt"), k.lines) << k.bytes.size();
  }
}

// The counterpart of the unmarked case: once a mark has declared UTF-8, an invalid byte becomes a
// replacement character and the line is not decoded as legacy text. E9 in "caf\xE9" therefore
// gives U+FFFD and not é.
TEST_F(FileTest, MarkedTextIsUtf8WhateverAStrayByteSays) {
  const std::size_t W = static_cast<std::size_t>(TFile::DefaultBufferSize);
  // R is U+FFFD in UTF-8. A cut-off sequence yields one of them, not one per byte, as the case
  // with EF BB before "x" shows.
  const std::string Bom = "\xEF\xBB\xBF", R = "\xEF\xBF\xBD";
  const std::string b(W - 5, 'b');
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Bom + "Word=Čáp\r\nOther=caf\xE9\r\nNext=čáp", {"Word=Čáp", "Other=caf" + R, "Next=čáp"}},
      {Bom + Bom + "Word=Čáp", {"Word=Čáp"}},  // a doubled mark is one mark
      {Bom + Bom + Bom, {}},
      {Bom + "\xEF\xBB" "x", {R + "x"}},         // the start of a mark is text
      // A line across the window edge, with a stray byte in each window.
      {Bom + b + "\xE9\xC4\x8D\xE9" + "x\nčáp", {b + R + "č" + R + "x", "čáp"}},
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "m.txt", c.bytes);
    std::uint8_t charset = 0;
    EXPECT_EQ(ReadLines(dir / "m.txt", &charset), c.lines) << c.bytes.substr(0, 40);
    EXPECT_EQ(charset, fcUTF8);
  }
  // Eight bytes on disk: two marks of three bytes count as the header, and the size covers just
  // the "ab" behind them.
  WriteRaw(dir / "m.txt", Bom + Bom + "ab");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "m.txt", fmReadOnly));
  EXPECT_EQ(file.HeaderSize(), 6);
  EXPECT_EQ(file.FileSize(), 2);
}

TEST_F(FileTest, ByteOrderMarksAreDetected) {
  struct Case {
    std::string bytes;
    std::uint8_t charset;
    std::int64_t size;
  };
  // The size counts bytes after the mark: FE FF 00 61 is four bytes, less two for the mark. An
  // incomplete mark such as EF BB is content, so both its bytes count. Strings with zero bytes get
  // an explicit length, since a plain literal would end at the first zero.
  const Case cases[] = {
      {"\xEF\xBB\xBF" "ab", fcUTF8, 2},
      {"ab", fcAnsi, 2},
      {"", fcAnsi, 0},
      {"\xEF\xBB", fcAnsi, 2},
      {std::string("\xFE\xFF\x00\x61", 4), fcUTF16BE, 2},
      {std::string("\xFF\xFE\x00\x00", 4), fcUTF16LE, 2},  // UTF-16 wins over UTF-32 LE
      {std::string("\x00\x00\xFE\xFF", 4), fcUTF32BE, 0},
      {"+/v8-", 6, 1},
      {"+/v/", 9, 0},
      {"\xFB\xEE\x28\xFF", 13, 1},
      {"\x84\x31\x95\x33x", fcGB18030, 1},
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "m", c.bytes);
    TFile file;
    ASSERT_TRUE(file.Open(dir / "m", fmReadOnly));
    EXPECT_EQ(file.Charset(), c.charset) << c.bytes;
    EXPECT_EQ(file.FileSize(), c.size) << c.bytes;
    // Positions are counted from the end of the mark, so a freshly opened file stands at 0 whether
    // it has a mark or not.
    EXPECT_EQ(file.FilePos(), 0);
    file.Close();
  }
  // Opening and closing a file in a charset that cannot be decoded asks nothing; the complaint
  // comes with reading lines.
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(FileTest, Utf16TextRoundTrips) {
  for (std::uint8_t charset : {std::uint8_t(fcUTF16LE), std::uint8_t(fcUTF16BE)}) {
    TFile file;
    // Set before Open, because a rewritten file has no old content to detect a charset from. The
    // emoji lies outside the basic plane and so needs a surrogate pair.
    file.FCharset = charset;
    ASSERT_TRUE(file.Open(dir / "u16", fmRewrite));
    file.Write("čáp 😀\r\nx\ny");
    ASSERT_TRUE(file.Close());
    std::uint8_t detected = 0;
    EXPECT_EQ(ReadLines(dir / "u16", &detected), (std::vector<std::string>{"čáp 😀", "x", "y"}));
    EXPECT_EQ(detected, charset);
  }
  // The file left over is from the loop's last round, big-endian: the mark FE FF, then 01 0D for
  // č, which is U+010D.
  const std::string bytes = ReadRaw(dir / "u16");
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFE\xFF\x01\x0D", 4));
}

TEST_F(FileTest, UnsupportedCharsetIsReportedOncePerFile) {
  WriteRaw(dir / "u7", "+/v8a\nb\nc");
  // The lines come back empty but are still counted, and the three of them raise a single dialog.
  EXPECT_EQ(ReadLines(dir / "u7"), (std::vector<std::string>{"", "", ""}));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Unsupported charset in file %1");
}

TEST_F(FileTest, MissingFileAsksRetryOrIgnore) {
  TFile file;
  // The fixture's Ignore answer ends the attempt, so Open returns false after one question.
  EXPECT_FALSE(file.Open(dir / "missing.txt", fmReadOnly));
  EXPECT_FALSE(file.Opened());
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].captions, (std::vector<std::string>{"&Retry", "&Ignore"}));
  EXPECT_EQ(dialog.shown[0].args, (TArgs{dir / "missing.txt"}));
  EXPECT_TRUE(HasLine(log, "Error Code 2 - No such file or directory: " + dir / "missing.txt", mlError));
  EXPECT_TRUE(HasLine(log, "Opening for Read Only " + dir / "missing.txt", mlDebug));

  ScriptedDialog retry(1);
  // The file is created while the question is pending, so the second attempt within the same Open
  // finds it. One recorded text means that nothing was asked again.
  retry.beforeAnswer = [&] { WriteRaw(dir / "missing.txt", "now here"); };
  ASSERT_TRUE(file.Open(dir / "missing.txt", fmReadOnly));
  std::string line;
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "now here");
  EXPECT_EQ(retry.texts.size(), 1u);
}

TEST_F(FileTest, RewriteChangesTheFileOnlyAtClose) {
  WriteRaw(dir / "r.txt", "old");
  // The mode differs from the usual 0644 of a new file, so finding it again after the save shows
  // that it was carried over.
  chmod((dir / "r.txt").c_str(), 0640);
  const ino_t before = Inode(dir / "r.txt");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "r.txt", fmRewrite));
  EXPECT_EQ(file.TempFileName().rfind(AppTempDir + "~r.txt", 0), 0u);
  file.Write("new content");
  // Flush brings the data as far as the private copy; the target keeps its old content until
  // Close.
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(ReadRaw(dir / "r.txt"), "old");
  const TDateTime beforeClose = LocalNow();
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadRaw(dir / "r.txt"), "\xEF\xBB\xBF" "new content");
  EXPECT_TRUE(TempCopies().empty());
  // Published by renaming a complete copy over the old file, which keeps its permissions.
  EXPECT_NE(Inode(dir / "r.txt"), before);
  struct stat st;
  stat((dir / "r.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No staging file may remain beside the target.
  EXPECT_EQ(FolderEntries(dir.path), (std::vector<std::string>{"r.txt"}));
  TDateTime modified = 0;
  GetFileModified(dir / "r.txt", modified);
  // TDateTime counts in days, so 2.0 / 86400 allows two seconds for coarse file times.
  EXPECT_GE(modified, beforeClose - 2.0 / 86400);
}

TEST_F(FileTest, AbortAndDestroyLeaveTheOriginal) {
  WriteRaw(dir / "r.txt", "old");
  {
    TFile file;
    ASSERT_TRUE(file.Open(dir / "r.txt", fmRewrite));
    file.Write("new");
    // An aborting Close still returns true: dropping the new content is what was asked for, not a
    // failure.
    ASSERT_TRUE(file.Close(true, true));
    EXPECT_EQ(ReadRaw(dir / "r.txt"), "old");
    EXPECT_EQ(TempCopies().size(), 1u);  // an aborted copy stays in the temporary folder
  }
  {
    // Destroying a file that is still open for rewriting also drops the new content, but reports
    // it in a dialog.
    TFile file;
    ASSERT_TRUE(file.Open(dir / "r.txt", fmRewrite));
    file.Write("new");
  }
  EXPECT_EQ(ReadRaw(dir / "r.txt"), "old");
  ASSERT_FALSE(dialog.shown.empty());
  EXPECT_EQ(dialog.shown.back().text, "Forcing close of file %1.");
}

TEST_F(FileTest, RewriteThroughALinkReplacesTheLinkedFile) {
  WriteRaw(dir / "real.txt", "old");
  ASSERT_EQ(symlink((dir / "real.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_TRUE(WriteStringToFile(dir / "link.txt", "new", false, 0));
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. Renaming the new copy onto the
  // link's own name would have turned it into a regular file.
  ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadRaw(dir / "real.txt"), "new");
}

TEST_F(FileTest, MissingTargetFolderAtCloseIsReported) {
  ForceDirs(dir / "gone/");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "gone/r.txt", fmRewrite));
  file.Write("x");
  // rmdir removes only an empty folder, so this relies on Open having put its copy in AppTempDir
  // and nothing beside the target.
  rmdir((dir / "gone").c_str());
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(HasLine(log, "Error Code 2 - No such file or directory: " + dir / "gone/r.txt", mlError));
  // Unlike an aborted save, one that fails to publish removes its copy.
  EXPECT_TRUE(TempCopies().empty());
}

TEST_F(FileTest, FailedWriteLeavesTheOriginalUntouched) {
  WriteRaw(dir / "keep.txt", "precious");
  // The file-size limit makes the system refuse the write, as a full disk would.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // The default action of SIGXFSZ ends the process. Once it is ignored, a write beyond the limit
  // fails with an error that TFile can handle.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Just the soft limit is lowered, so an unprivileged process may raise it again. The 300000
  // bytes written below are well beyond it.
  small.rlim_cur = 65536;
  setrlimit(RLIMIT_FSIZE, &small);
  TFile file;
  bool opened = file.Open(dir / "keep.txt", fmRewrite);
  std::string big(300000, 'z');
  bool written = opened && file.Write(big.data(), static_cast<std::int64_t>(big.size()));
  bool closed = opened && file.Close();
  // The limit and the signal handler are restored before the first ASSERT, which returns from the
  // test on failure and would leave them in force for the tests that follow.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  ASSERT_TRUE(opened);
  // Writes are buffered, so the refusal may show up in Write or not until Close; either is
  // accepted.
  EXPECT_FALSE(written && closed);
  EXPECT_EQ(ReadRaw(dir / "keep.txt"), "precious");
  EXPECT_TRUE(TempCopies().empty());
  EXPECT_FALSE(dialog.shown.empty());
}

TEST_F(FileTest, ASaveRemovesCopiesThatAKilledSaveLeftBehind) {
  // A process that has ended gives a pid that is (almost certainly) free.
  const pid_t child = fork();
  // _exit leaves without running exit handlers or flushing the output buffers copied from the
  // parent, which would print them twice.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child keeps its pid as a zombie and would still look alive.
  waitpid(child, nullptr, 0);
  // The parent serves as the live process: it is running and has a pid other than this one.
  const std::string dead = std::to_string(child), live = std::to_string(getppid());
  // A staging name is a dot, the file name, a pid, eight hex digits and ".tmp". "notahex!" has the
  // right length but the wrong characters, so the name does not qualify even with a dead pid.
  const std::vector<std::string> left = {
      ".r.txt." + dead + ".0badf00d.tmp",   // a killed save of this file: removed
      ".r.txt." + live + ".0badf00d.tmp",   // a save still running elsewhere: kept
      ".other.txt." + dead + ".0badf00d.tmp",  // another file's copy: not this save's business
      ".r.txt." + dead + ".notahex!.tmp",   // not a staging name
      ".r.txt." + dead + ".0badf00d.tmp.keep",
  };
  for (const std::string& name : left) WriteRaw(dir / name, "half");
  // The private copies in the temporary folder follow the same rule.
  WriteRaw(AppTempDir + "~r.txt." + dead + ".0badf00d.tmp", "half");
  WriteRaw(AppTempDir + "~r.txt." + live + ".0badf00d.tmp", "half");
  ASSERT_TRUE(WriteStringToFile(dir / "r.txt", "new", false, 0));
  EXPECT_EQ(TempCopies(), std::vector<std::string>{"~r.txt." + live + ".0badf00d.tmp"});
  std::vector<std::string> expected = {"r.txt"};
  // Of the names in left just the first may disappear, so the expectation starts from the second.
  expected.insert(expected.end(), left.begin() + 1, left.end());
  std::vector<std::string> entries = FolderEntries(dir.path);
  std::sort(entries.begin(), entries.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(ReadRaw(dir / "r.txt"), "new");
}

TEST_F(FileTest, ReadAndWriteChangesOnlyTheBytesWritten) {
  std::string content(300000, '\0');
  // The repeating alphabet makes bytes that are shifted or written to the wrong place show up in
  // the comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  WriteRaw(dir / "rw.bin", content);
  TFile file;
  file.FCharset = fcAnsi;
  ASSERT_TRUE(file.Open(dir / "rw.bin", fmReadAndWrite));
  // Offset 200000 lies in the second 128 KiB stretch and 10 in the first, so the second write goes
  // back to an earlier part of the file.
  ASSERT_TRUE(file.Seek(200000));
  ASSERT_TRUE(file.Write("12345", 5));
  ASSERT_TRUE(file.Seek(10));
  ASSERT_TRUE(file.Write("AB", 2));
  // Here too the target stays as it was until Close.
  EXPECT_EQ(ReadRaw(dir / "rw.bin"), content);
  ASSERT_TRUE(file.Close());
  content.replace(200000, 5, "12345");
  content.replace(10, 2, "AB");
  EXPECT_EQ(ReadRaw(dir / "rw.bin"), content);
}

TEST_F(FileTest, LinesWrittenCanBeReadBackBeforeClose) {
  WriteRaw(dir / "rw.txt", "one\ntwo\nthree\n");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "rw.txt", fmReadAndWrite));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "one");
  // The position is 4 after "one" and its line feed, so TWO covers offsets 4 to 6 and leaves the
  // position on the line feed at 7. The next ReadLine therefore gives an empty line.
  ASSERT_TRUE(file.Write("TWO", 3));  // over the window just read
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "three");
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.ReadLine(line));
  // A window not updated by the write would still give "two" here.
  EXPECT_EQ(line, "TWO");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadRaw(dir / "rw.txt"), "one\nTWO\nthree\n");
}

TEST_F(FileTest, AppendedBytesSurviveAWriteIntoTheReadWindow) {
  WriteRaw(dir / "rw.txt", "Hello\nworld\n");
  TFile file;
  file.FCharset = fcAnsi;
  ASSERT_TRUE(file.Open(dir / "rw.txt", fmReadAndWrite));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  ASSERT_TRUE(file.SeekEnd());
  // The line read before has loaded all 12 bytes into the window, and these 9 go in behind them at
  // offset 12. Saving the window for the J must not cut the file back to the 12 bytes it knew.
  ASSERT_TRUE(file.BlockWrite("APPENDED\n", 9));
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(file.Write("J", 1));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadRaw(dir / "rw.txt"), "Jello\nworld\nAPPENDED\n");
}

// Random mixes of buffered and direct reads and writes, seeks, truncation and line reading
// give exactly what the same operations give on a plain file. Sizes reach past the 128 KiB
// window, so that reads and writes cross and widen windows.
TEST_F(FileTest, ReadAndWriteBehavesLikeAPlainFile) {
  const std::int64_t W = TFile::DefaultBufferSize;
  // The generator's sequence is fixed by the standard for a given seed, so a failing seed can be
  // run again with the same operations.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and 0 when n is not positive, which avoids a division by zero in the
    // remainder.
    auto below = [&](std::int64_t n) { return n <= 0 ? 0 : std::int64_t(random() % std::uint64_t(n)); };
    // Text-like bytes with line ends, and never the start of a byte-order mark.
    auto bytes = [&](std::int64_t n) {
      static const char alphabet[] = "abcdefghij\n\r\n \x01\x80";
      std::string b(static_cast<std::size_t>(n), 'x');
      // The - 1 leaves out the literal's terminating zero.
      for (char& c : b) c = alphabet[random() % (sizeof alphabet - 1)];
      return b;
    };
    // About one length in four may reach one and a half windows; the others stay below 300 bytes
    // and mostly fall within one.
    auto length = [&] { return random() % 4 == 0 ? below(W + W / 2) : below(300); };

    // Small files too: there the window loaded for reading ends at the file's end, and bytes
    // appended behind it lie inside the window's span.
    const std::string initial = "a" + bytes(seed % 2 ? below(3 * W) : below(2000));
    WriteRaw(dir / "t.bin", initial);
    WriteRaw(dir / "ref.bin", initial);
    std::fstream ref(dir / "ref.bin", std::ios::in | std::ios::out | std::ios::binary);
    std::int64_t refSize = std::int64_t(initial.size());
    TFile file;
    file.FCharset = fcAnsi;
    ASSERT_TRUE(file.Open(dir / "t.bin", fmReadAndWrite));
    std::string trace;
    for (int step = 0; step < 120; ++step) {
      // A file stream has one position for reading and writing, so tellg also tells where the next
      // write goes, and seekg moves both.
      const std::int64_t pos = std::int64_t(ref.tellg());
      ASSERT_EQ(file.FilePos(), pos) << trace;
      ASSERT_EQ(file.FileSize(), refSize) << trace;
      switch (random() % 8) {
        case 0: {
          // May land up to 9 bytes past the end, so writes that leave a gap and truncations that
          // lengthen the file occur as well.
          const std::int64_t to = below(refSize + 10);
          trace += " seek " + std::to_string(to);
          ASSERT_TRUE(file.Seek(to));
          ref.seekg(to);
          break;
        }
        case 1:
          trace += " end";
          ASSERT_TRUE(file.SeekEnd());
          ref.seekg(refSize);
          break;
        case 2:
        case 3: {
          const std::string b = bytes(length());
          trace += " write " + std::to_string(b.size());
          ASSERT_TRUE(file.Write(b.data(), std::int64_t(b.size())));
          ref.write(b.data(), std::streamsize(b.size()));
          // Overwriting inside the file keeps its size. With size 100, ten bytes written at 95
          // give 105, and at 105 they give 115.
          refSize = std::max(refSize, pos + std::int64_t(b.size()));
          break;
        }
        case 4: {
          const std::string b = bytes(length());
          trace += " blockwrite " + std::to_string(b.size());
          ASSERT_TRUE(file.BlockWrite(b.data(), std::int64_t(b.size())));
          ref.write(b.data(), std::streamsize(b.size()));
          refSize = std::max(refSize, pos + std::int64_t(b.size()));
          break;
        }
        case 5: {
          // Limited to what is left, and 0 past the end, because a short read would fail and open
          // a dialog, while the test expects none.
          const std::int64_t n = std::min(length(), std::max<std::int64_t>(0, refSize - pos));
          trace += " blockread " + std::to_string(n);
          // Different fill characters make a byte that neither side filled in count as a
          // difference.
          std::string got(static_cast<std::size_t>(n), '?'), want(static_cast<std::size_t>(n), '!');
          ASSERT_TRUE(file.BlockRead(got.data(), n)) << trace;
          ref.read(want.data(), std::streamsize(n));
          ASSERT_EQ(FirstDifference(got, want), -1) << trace;
          break;
        }
        case 6: {
          trace += " readline";
          std::string line, want;
          const bool ok = file.ReadLine(line);
          ASSERT_EQ(ok, pos < refSize) << trace;
          // A line ends at CR, LF or CR LF.
          for (int c; ok && (c = ref.get()) != EOF;) {
            if (c == '\n') break;
            if (c == '\r') {
              if (ref.peek() == '\n') ref.get();
              break;
            }
            want += char(c);
          }
          // Reaching the end sets the stream's error flags, and tellg would then return -1 in the
          // next step.
          ref.clear();
          // ReadLine returns decoded text, and a lone 80 is not valid UTF-8, so the raw bytes need
          // the same decoding before they can be compared.
          ASSERT_EQ(line, DecodeSystemText(want)) << trace;
          break;
        }
        case 7:
          if (random() % 3 != 0) {
            trace += " truncate";
            ASSERT_TRUE(file.Truncate());
            // The stream's buffered bytes have to reach the file before it is resized from
            // outside, or they would be written afterwards and undo the cut.
            ref.flush();
            std::filesystem::resize_file(dir / "ref.bin", std::uintmax_t(pos));
            ref.seekg(pos);
            refSize = pos;
          } else if (random() % 4 == 0) {  // rarely: the disk's sync is slow and tests nothing here
            trace += " flush";
            ASSERT_TRUE(file.Flush());
          }
          break;
      }
    }
    ASSERT_TRUE(file.Close());
    ref.close();
    ASSERT_EQ(FirstDifference(ReadRaw(dir / "t.bin"), ReadRaw(dir / "ref.bin")), -1) << "seed " << seed << trace;
  }
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(FileTest, AppendAddsAtTheEndAndMarksOnlyNewFiles) {
  // The first round creates the file and gets the mark; the second finds it there and must not put
  // another in the middle of the text.
  for (int run = 0; run < 2; ++run) {
    TFile file;
    ASSERT_TRUE(file.Open(dir / "a.log", fmAppend));
    file.Write(run == 0 ? "one\r\n" : "two\r\n");
    ASSERT_TRUE(file.Close());
  }
  EXPECT_EQ(ReadRaw(dir / "a.log"), "\xEF\xBB\xBF" "one\r\ntwo\r\n");
}

TEST_F(FileTest, TruncateEndsTheFileAtThePosition) {
  TFile file;
  // No mark is written with this charset, so the file on disk holds just the digits.
  file.FCharset = fcAnsi;
  file.FProtection = false;
  ASSERT_TRUE(file.Open(dir / "t.bin", fmRewrite));
  file.Write("0123456789");
  // Position 4 keeps the digits 0 to 3. After the cut it is also the end of the file, hence Eof.
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.Truncate());
  EXPECT_EQ(file.FileSize(), 4);
  EXPECT_TRUE(file.Eof());
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadRaw(dir / "t.bin"), "0123");
}

TEST_F(FileTest, BlockReadReportsShortReads) {
  WriteRaw(dir / "b.bin", "abc");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "b.bin", fmReadOnly));
  // Zeroed, so that the three bytes read are followed by a terminator and can be compared as a
  // string.
  char buffer[8] = {};
  // A short read returns false but still delivers what there was and moves the position by 3. The
  // file remains usable, as the read after SeekBegin shows.
  EXPECT_FALSE(file.BlockRead(buffer, 8));
  EXPECT_EQ(std::string(buffer), "abc");
  EXPECT_EQ(file.FilePos(), 3);
  ASSERT_FALSE(dialog.shown.empty());
  EXPECT_EQ(dialog.shown.back().text, "Reading only 3/8 from " + dir / "b.bin");
  EXPECT_EQ(dialog.shown.back().level, mlWarning);
  EXPECT_TRUE(file.SeekBegin());
  EXPECT_TRUE(file.BlockRead(buffer, 2));
  EXPECT_EQ(file.FilePos(), 2);
  file.Close();
}

TEST_F(FileTest, CloseTwiceWarns) {
  WriteRaw(dir / "c", "x");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "c", fmReadOnly));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Cannot again close file %1.");
  // The name is still known after the first Close, so the warning can tell which file is meant.
  EXPECT_EQ(dialog.shown[0].args, (TArgs{dir / "c"}));
}

TEST_F(FileTest, TracesCountersAndSizes) {
  std::string content(131072 + 10, 'q');
  WriteRaw(dir / "big", content);
  // The counters run on for the whole process, so the test compares differences and not absolute
  // values.
  const std::uint32_t reads = ReadCount;
  const std::uint64_t bytes = ReadBytes;
  const std::uint32_t writes = WriteCount;
  const std::vector<std::string> lines = ReadLines(dir / "big");
  ASSERT_EQ(lines.size(), 1u);
  // Opening reads 4 bytes to look for a mark, and these are read again as part of the first
  // window. That makes 4 + 131072 + 10 bytes in at least three reads.
  EXPECT_EQ(ReadBytes - bytes, 4 + content.size());
  EXPECT_GE(ReadCount - reads, 3u);
  EXPECT_EQ(WriteCount, writes);
  EXPECT_TRUE(HasLine(log, "Opening for Read Only " + dir / "big", mlDebug));
  EXPECT_TRUE(HasLine(log, "Reading 4 bytes from " + dir / "big", mlDebug));
  EXPECT_TRUE(HasLine(log, "Reading 128 KiB from " + dir / "big", mlDebug));
  EXPECT_TRUE(HasLine(log, "Reading 10 bytes from " + dir / "big", mlDebug));
  EXPECT_TRUE(HasLine(log, "Closing " + dir / "big", mlDebug));
  EXPECT_EQ(FileModeName(fmReadAndWrite), "Read And Write");
}

TEST_F(FileTest, OpenOnAnOpenFileClosesItFirst) {
  WriteRaw(dir / "a", "a");
  WriteRaw(dir / "b", "b");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "a", fmReadOnly));
  // The file still open is closed with a dialog, and the new open goes ahead; the line read
  // afterwards comes from b.
  ASSERT_TRUE(file.Open(dir / "b", fmReadOnly));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Forcing close file %1.");
  std::string line;
  file.ReadLine(line);
  EXPECT_EQ(line, "b");
}
