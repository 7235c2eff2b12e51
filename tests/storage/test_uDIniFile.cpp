/*
 * Exercises TDIniFile from raw bytes to typed values, and from registered modules, controls and
 * forms back to bytes on disk. Content is read when first needed, changed in memory, and reaches
 * the disk through Save, SaveAs or a timer tick; a save also merges what another program wrote
 * since the last read. Tests therefore compare raw files, or open a second object on the same
 * name, because the first would answer from memory. The file watch is shared by the whole process,
 * so the fixture sets it up and clears it around each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uWatch.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

const std::string Bom = "\xEF\xBB\xBF";

// DoneWatchedFiles runs after the test body has destroyed its ini objects and before the folder
// goes, so WatchedFileCount starts from zero in the next test.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { InitPaths(); }
  void TearDown() override { DoneWatchedFiles(); }
  TempFolder dir;
};

// Sets access and modification time alike, to a whole second. A failed ASSERT leaves only this
// helper, not the calling test, though it still marks the test as failed.
void SetMTime(const std::string& name, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

// A file that cannot be examined gives 0, the same as a time of 1970.
time_t MTime(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

// A module with settings, registered like the program's modules register.
struct Module {
  explicit Module(TDIniFile& ini, std::string section = "Options") : ini(ini), section(std::move(section)) {}
  // One method serves both directions: Save true copies the members into ini, false fills them
  // from it, and a missing key leaves the member as it was. The calls list records the order of
  // directions, which the tests compare.
  void RW(bool Save) {
    calls.push_back(Save);
    ini.RWNum(section, "Volume", volume, Save);
    ini.RWString(section, "Name", name, Save);
  }
  TDIniFile& ini;
  std::string section;
  int volume = 5;
  std::string name = "default";
  std::vector<bool> calls;
};

}  // namespace

TEST_F(IniTest, FileRoundTripsByteForByte) {
  // The bytes can only match because this text already has the form a save writes: the mark, \r\n
  // line ends, an empty line before each section and an equals sign after each key. Repeated keys
  // and sections are kept, not merged.
  const std::string text = Bom + "\r\n[Options]\r\nVolume=7\r\n;comment=kept\r\nbare=\r\n\r\n[Sounds]\r\nA=1\r\nA=2\r\n\r\n[Options]\r\nVolume=9\r\n";
  WriteRaw(dir / "a.ini", text);
  TDIniFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadNum("Options", "Volume", 0), 7);  // the first of two sections wins
  // A comment line is held as an ordinary key whose name includes the semicolon, which is how it
  // survives a save.
  EXPECT_EQ(ini.ReadString("Options", ";comment", ""), "kept");
  EXPECT_TRUE(ini.ValueExists("Options", "bare"));
  EXPECT_EQ(ini.ReadNum("Sounds", "A", 0), 1);
  ASSERT_TRUE(ini.SaveAs(dir / "b.ini"));
  EXPECT_EQ(ReadRaw(dir / "b.ini"), text);
}

TEST_F(IniTest, ReadingRules) {
  struct Case {
    const char* text;
    std::vector<TIniSection> sections;
  };
  // A section line must begin with the bracket, and a closing bracket is cut only at the very end,
  // so a trailing space leaves it in the name. Keys split at the first equals sign, so k=a=b has
  // the value a=b, and a line without one becomes a key with an empty value. A single \r ends a
  // line too.
  const Case cases[] = {
      {"[Options\r\nA=1", {{"Options", {{"A", "1"}}}}},
      {"[X] \nk=v", {{"X] ", {{"k", "v"}}}}},  // nothing is trimmed
      {"before=1\r\n[S]\rk=a=b\n\n\nk2", {{"S", {{"k", "a=b"}, {"k2", ""}}}}},
      {" [S]\r\nk=v", {}},                        // not a section line, and before any section
      {"[]\r\n=v\r\n", {{"", {{"", "v"}}}}},
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "r.ini", c.text);
    TDIniFile ini(dir / "r.ini");
    // A lookup makes sure the file has been read before Sections() is compared. It adds no section
    // itself, as the case that expects none shows.
    ini.FindSection("");
    ASSERT_EQ(ini.Sections().size(), c.sections.size()) << c.text;
    for (std::size_t i = 0; i < c.sections.size(); ++i) {
      EXPECT_EQ(ini.Sections()[i].Name, c.sections[i].Name) << c.text;
      EXPECT_EQ(ini.Sections()[i].Keys, c.sections[i].Keys) << c.text;
    }
  }
}

TEST_F(IniTest, WritesTheFormat) {
  TDIniFile ini(dir / "w.ini");
  ini.WriteString("B", "k", "v");
  ini.WriteNum("A", "n", -12);
  ini.WriteBool("A", "b", true);
  ini.WriteString("B", "k", "w");
  ASSERT_TRUE(ini.Save());
  // Sections and keys stand in the order they were first written: B comes before A, and the second
  // write to k changes the value without moving it.
  EXPECT_EQ(ReadRaw(dir / "w.ini"), Bom + "\r\n[B]\r\nk=w\r\n\r\n[A]\r\nn=-12\r\nb=1\r\n");
}

TEST_F(IniTest, TypedValues) {
  WriteRaw(dir / "t.ini",
           "[S]\nc=1,234\nm=--5\nl=abc\ns= -+-7x\nb=2\nf=1.5*2\nbad=)(\nd=2009-12-31 12:00:00\nnd=~\ne=\n"
           "big=9000000000\nw=wsMaximized\nwn=2\nwx=x\n");
  TDIniFile ini(dir / "t.ini");
  // Commas between digits are dropped, each minus flips the sign, and reading stops at the first
  // other character, so -+-7x gives 7. Text without digits is 0; the default is only for a missing
  // key.
  EXPECT_EQ(ini.ReadNum("S", "c", 0), 1234);
  EXPECT_EQ(ini.ReadNum("S", "m", 0), 5);
  EXPECT_EQ(ini.ReadNum("S", "l", 9), 0);
  EXPECT_EQ(ini.ReadNum("S", "s", 0), 7);
  EXPECT_EQ(ini.ReadNum("S", "missing", 9), 9);
  // The type of the default sets the range: with a 64-bit zero this value fits, with a plain int
  // it would be cut to 2147483647.
  EXPECT_EQ(ini.ReadNum("S", "big", std::int64_t(0)), 9000000000);
  // Too large for the value read into: its limit, never a wrapped-around number.
  const std::pair<const char*, std::int64_t> limits[] = {
      {"99999999999", 2147483647}, {"-99999999999", -2147483648LL}, {"2147483648", 2147483647},
      {"-2147483649", -2147483648LL}, {"2147483647", 2147483647}, {"99999999999999999999", 2147483647}};
  // The last text does not fit into 64 bits either, so the limit has to hold while the digits are
  // being read, not just when the result is narrowed.
  for (const auto& [text, expected] : limits) {
    ini.WriteString("N", "Big", text);
    EXPECT_EQ(ini.ReadNum("N", "Big", 0), expected) << text;
    std::int32_t i32 = 0;
    ini.RWNum("N", "Big", i32, false);
    EXPECT_EQ(i32, expected) << text;
  }
  const std::pair<const char*, std::uint32_t> unsignedLimits[] = {
      {"99999999999", 4294967295u}, {"-1", 0u}, {"4294967295", 4294967295u}, {"123", 123u}};
  for (const auto& [text, expected] : unsignedLimits) {
    ini.WriteString("N", "Big", text);
    // Starts at a value no case expects, so a read that leaves it untouched fails.
    std::uint32_t u32 = 7;
    ini.RWNum("N", "Big", u32, false);
    EXPECT_EQ(u32, expected) << text;
  }
  ini.WriteString("N", "WindowState", "99999999999");
  int enumValue = 0;
  // The key is the type name without its leading T, here WindowState. A stored number is taken as
  // it is, even beyond the known names, and limited only by the range of int.
  ini.RWEnum("N", WindowStateInfo, enumValue, false);
  EXPECT_EQ(enumValue, 2147483647);
  EXPECT_TRUE(ini.ReadBool("S", "b", false));
  // The key exists, so its text counts as the number 0 and the default true is not used.
  EXPECT_FALSE(ini.ReadBool("S", "l", true));
  // Floats are evaluated as expressions, 1.5 * 2 = 3; text that cannot be evaluated gives the
  // default.
  EXPECT_EQ(ini.ReadFloat("S", "f", 0), 3.0L);
  EXPECT_EQ(ini.ReadFloat("S", "missing", 2.5L), 2.5L);
  EXPECT_EQ(ini.ReadFloat("S", "bad", 2.5L), 2.5L);
  // Dates count days from 30 December 1899, so 31 December 2009 is 40178 and noon adds a half.
  EXPECT_NEAR(ini.ReadDateTime("S", "d", 0), 40178.5, 1e-9);
  // Dates differ from the other types here: a missing key and a lone ~ both give 0, and the
  // default comes back for an empty value.
  EXPECT_EQ(ini.ReadDateTime("S", "missing", 123), 0);
  EXPECT_EQ(ini.ReadDateTime("S", "nd", 123), 0);
  EXPECT_EQ(ini.ReadDateTime("S", "e", 123), 123);

  TWindowState state = wsNormal;
  TEnumInfo info{"TWindowState", WindowStateInfo.Names};
  // Tw, Twn and Twx lead to the keys w, wn and wx, which hold a name, a number and unknown text
  // for the same enum.
  ini.RWEnum("S", TEnumInfo{"Tw", info.Names}, state, false);
  EXPECT_EQ(state, wsMaximized);
  state = wsNormal;
  ini.RWEnum("S", TEnumInfo{"Twn", info.Names}, state, false);
  EXPECT_EQ(state, wsMaximized);
  ini.RWEnum("S", TEnumInfo{"Twx", info.Names}, state, false);
  EXPECT_EQ(state, wsMaximized);  // unknown text keeps the value
}

TEST_F(IniTest, TypedValuesRoundTrip) {
  TDIniFile ini(dir / "rt.ini");
  long double f = 0.1L;
  TDateTime when = 45000.25;
  // Larger than a signed 32-bit number can hold, so a detour through int would change it.
  std::uint32_t u = 4000000000u;
  bool m = true;
  ini.RWFloat("S", "f", f, true);
  ini.RWDateTime("S", "d", when, true);
  ini.RWNum("S", "u", u, true);
  ini.RWBoolM("S", "m", m, true);
  EXPECT_EQ(ini.ReadString("S", "m", ""), "-1");
  ASSERT_TRUE(ini.Save());

  TDIniFile again(dir / "rt.ini");
  long double f2 = 0;
  TDateTime when2 = 0;
  std::uint32_t u2 = 0;
  bool m2 = false;
  again.RWFloat("S", "f", f2, false);
  again.RWDateTime("S", "d", when2, false);
  again.RWNum("S", "u", u2, false);
  again.RWBoolM("S", "m", m2, false);
  // Exact equality asks the written text to carry enough digits for a long double. The date below
  // may be off by 1e-9 days, less than a tenth of a millisecond.
  EXPECT_EQ(f2, 0.1L);
  EXPECT_NEAR(when2, 45000.25, 1e-9);
  EXPECT_EQ(u2, 4000000000u);
  EXPECT_TRUE(m2);
}

TEST_F(IniTest, EscapedStrings) {
  struct Case {
    std::string raw, escaped;
  };
  // These forms hold in both directions: the value is escaped when written and restored when read.
  // Letters outside ASCII are stored as they are.
  const Case both[] = {
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {"back\\slash", "back\\\\slash"},
      {std::string("\a\b\v\f\x1B", 5), "\\a\\b\\v\\f\\e"},
      {"čáp", "čáp"},
  };
  TDIniFile ini(dir / "e.ini");
  for (const Case& c : both) {
    std::string value = c.raw;
    ini.RWEscapedString("S", "k", value, true);
    EXPECT_EQ(ini.ReadString("S", "k", ""), c.escaped);
    std::string back;
    ini.RWEscapedString("S", "k", back, false);
    EXPECT_EQ(back, c.raw);
  }
  const Case readOnly[] = {
      {"\x1B", "\\E"}, {"A", "\\x41"}, {"\xC4\x8D", "\\u010d"}, {"\"'?", "\\\"\\'\\?"},
      {"\n!", "\\012!"}, {"q", "\\q"}, {"end\\", "end\\"}, {"x", "\\x"}, {std::string(1, '\0'), "\\0"},
  };
  for (const Case& c : readOnly) EXPECT_EQ(UnescapeText(c.escaped), c.raw) << c.escaped;
}

TEST_F(IniTest, RegisterReadsAndUnregisterWrites) {
  FakeLog log;
  WriteRaw(dir / "m.ini", "[Options]\r\nVolume=8\r\n");
  TDIniFile ini(dir / "m.ini");
  Module module(ini);
  const TRWOptions rw = RWMethod<&Module::RW>(&module);
  // Registering calls the module at once with Save false, so volume becomes 8 while name, absent
  // from the file, keeps its value. Unregistering calls it with Save true, which changes only the
  // memory; the file follows with Save.
  ini.RegisterRW(rw);
  EXPECT_EQ(module.volume, 8);
  EXPECT_EQ(module.name, "default");
  module.volume = 3;
  ini.UnregisterRW(rw);
  EXPECT_EQ(module.calls, (std::vector<bool>{false, true}));
  EXPECT_EQ(ini.RegisteredCount(), 0);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(dir / "m.ini"), Bom + "\r\n[Options]\r\nVolume=3\r\nName=default\r\n");
  std::vector<std::pair<std::string, TMessageLevel>> registrations;
  // Searching without the first letter finds both RegisterRW and UnregisterRW, whose r differs in
  // case.
  for (const auto& line : log.lines)
    if (line.first.find("egisterRW ") != std::string::npos) registrations.push_back(line);
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0].first.rfind("RegisterRW ", 0), 0u);
  EXPECT_EQ(registrations[0].second, mlDebug);
  // The first 11 characters are the word RegisterRW and its space. What follows has to be the same
  // in both lines, so that a log reader can pair them.
  EXPECT_EQ(registrations[1].first, "UnregisterRW " + registrations[0].first.substr(11));
}

TEST_F(IniTest, UnregisterRemovesTheEntryOfThatObject) {
  TDIniFile ini(dir / "u.ini");
  Module a(ini, "A"), b(ini, "B");
  ini.RegisterRW(RWMethod<&Module::RW>(&a));
  ini.RegisterRW(RWMethod<&Module::RW>(&b));
  ini.RegisterRW(TRWOptions{});  // unassigned: ignored
  EXPECT_EQ(ini.RegisteredCount(), 2);
  ini.UnregisterRW(RWMethod<&Module::RW>(&b));  // same method as a's: only b's entry goes
  EXPECT_EQ(b.calls.back(), true);
  // Drops the calls made by registering and unregistering, leaving those of RWData alone to be
  // compared.
  a.calls.clear();
  b.calls.clear();
  ini.RWData(false);
  EXPECT_EQ(a.calls, std::vector<bool>{false});
  EXPECT_TRUE(b.calls.empty());
}

TEST_F(IniTest, PeriodicSaveWritesAllAndWatchesAgain) {
  TDIniFile ini(dir / "p.ini");
  Module module(ini);
  ini.RegisterRW(RWMethod<&Module::RW>(&module));
  EXPECT_EQ(WatchedFileCount(), 0);  // watched only from the first tick on
  module.volume = 11;
  // A tick first collects the values of the registered modules and then writes the file, so the
  // new volume shows up both in memory and on disk.
  ini.SaveTimerTick();
  EXPECT_EQ(ini.ReadNum("Options", "Volume", 0), 11);
  EXPECT_EQ(ReadRaw(dir / "p.ini"), Bom + "\r\n[Options]\r\nVolume=11\r\nName=default\r\n");
  ini.SaveTimerTick();
  EXPECT_EQ(WatchedFileCount(), 1);

  // Equal content: the file is not touched, and the own save never asks about a reload.
  SetMTime(dir / "p.ini", 1000000000);
  FakeDialog dialog;
  ini.SaveTimerTick();
  EXPECT_EQ(MTime(dir / "p.ini"), 1000000000);
  // The date set by hand is itself a change from outside, yet after the tick no question may
  // appear.
  CheckWatchedFiles();
  EXPECT_TRUE(dialog.shown.empty());
  // Takes out the entry that points to module, which is destroyed before ini.
  ini.UnregisterRW(RWMethod<&Module::RW>(&module));
}

TEST_F(IniTest, FailedSaveKeepsWatchingAndRetriesLater) {
  // The folder does not exist yet, so the first tick cannot write. The value stays in memory and
  // the file stays watched; once the folder is there, the next tick saves without a new change.
  TDIniFile ini(dir / "missing/p.ini");
  ini.WriteString("S", "k", "v");
  ini.SaveTimerTick();
  EXPECT_FALSE(ini.Saved());
  EXPECT_EQ(WatchedFileCount(), 1);
  ASSERT_EQ(mkdir((dir / "missing").c_str(), 0700), 0);
  ini.SaveTimerTick();
  EXPECT_TRUE(ini.Saved());
  EXPECT_EQ(WatchedFileCount(), 1);
  EXPECT_EQ(ReadRaw(dir / "missing/p.ini"), Bom + "\r\n[S]\r\nk=v\r\n");
}

// A look before the application exists reads the number an object of the file reads.
TEST_F(IniTest, PeekNumReadsWhatReadNumReads) {
  const char* texts[] = {
      "[S]\r\nk=12\r\n",
      "[S]\nk=1,024\n[S]\nk=5\n",  // the first section and key of the name count
      "[T]\nk=3\n[S]\nj=4\nk= -7x\nk=8\n",
      "[S]\nk=\n",                   // no digits: 0
      "[S]\nK=3\n",                  // names keep their case: missing
      "k=3\n[s]\nk=3\n",            // before any section, or another section: missing
      "\xEF\xBB\xBF[S]\r\nk=9\r\n",
      "",
  };
  for (const char* text : texts) {
    WriteRaw(dir / "p.ini", text);
    TDIniFile ini(dir / "p.ini");
    // Both sides use 42 for a missing key, so a peek without a result and a read that falls back
    // compare as equal.
    EXPECT_EQ(TDIniFile::PeekNum(dir / "p.ini", "S", "k").value_or(42), ini.ReadNum("S", "k", std::int64_t(42))) << text;
  }
  EXPECT_EQ(TDIniFile::PeekNum(dir / "missing.ini", "S", "k"), std::nullopt);
  // A folder exists under that name but holds no text to read, and the answer is the same as for a
  // missing file.
  ASSERT_EQ(mkdir((dir / "d.ini").c_str(), 0700), 0);
  EXPECT_EQ(TDIniFile::PeekNum(dir / "d.ini", "S", "k"), std::nullopt);
}

TEST_F(IniTest, UnreadableFileIsNeverReplaced) {
  // A folder where the file should be: it cannot be read, so it must not be written either.
  ASSERT_EQ(mkdir((dir / "d.ini").c_str(), 0700), 0);
  // Lets the end of the test show that the failed save left the folder and its content in place.
  WriteRaw(dir / "d.ini/inside", "x");
  TDIniFile ini(dir / "d.ini");
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  // The lookup above tried to read and failed. That state makes Save refuse, where a missing file
  // would simply be created.
  EXPECT_FALSE(ini.Loaded());
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ(ReadRaw(dir / "d.ini/inside"), "x");
}

TEST_F(IniTest, BadInputLoadsWhatItCanAndSavesAValidFile) {
  std::string binary;
  // The fixed seed gives the same 4096 bytes in each run.
  std::mt19937 random(7);
  for (int i = 0; i < 4096; ++i) binary += char(random());
  struct Case {
    const char* name;
    std::string bytes;
    std::string section, key, value;
  };
  // The NUL case passes its length of 20, since a string built from the bare literal would end at
  // the NUL. In the first case two of the three mark bytes stand before the bracket, and the
  // section must still be found.
  const Case cases[] = {
      {"broken mark", "\xEF\xBB[S]\r\nk=v\r\n", "S", "k", "v"},
      {"windows-1250", "[S]\r\nslovo=\x9Ap\xEDna\r\n", "S", "slovo", "špína"},
      {"NUL bytes", std::string("[S]\r\nk=a\0b\r\n[T]\r\nx=1", 20), "T", "x", "1"},
      {"long line", "[S]\r\nlong=" + std::string(1 << 20, 'x') + "\r\nk=v\r\n", "S", "k", "v"},
      {"binary", "[S]\r\nk=v\r\n" + binary, "S", "k", "v"},
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "bad.ini", c.bytes);
    TDIniFile ini(dir / "bad.ini");
    EXPECT_EQ(ini.ReadString(c.section, c.key, "?"), c.value) << c.name;
    // A new key gives the save something to write, and the second object then proves that the
    // result can be read again.
    ini.WriteString("New", "k", "1");
    ASSERT_TRUE(ini.Save()) << c.name;
    TDIniFile again(dir / "bad.ini");
    EXPECT_EQ(again.ReadString(c.section, c.key, "?"), c.value) << c.name;
    EXPECT_EQ(again.ReadString("New", "k", "?"), "1") << c.name;
  }
}

// Another tool wrote one byte of windows-1250 into a marked file, or the mark twice: the rest
// of the file is still UTF-8, and a save must not write damage back.
TEST_F(IniTest, MarkedFileStaysUtf8) {
  // The replacement character, which stands for a damaged byte once the text is decoded.
  const std::string R = "\xEF\xBF\xBD";
  const std::string files[] = {
      Bom + "\r\n[Options]\r\nWord=Čáp\r\nOther=caf\xE9\r\n",
      Bom + Bom + "\r\n[Options]\r\nWord=Čáp\r\nOther=caf" + R + "\r\n",
      Bom + Bom + "[Options]\r\nWord=Čáp\r\nOther=caf\xE9\r\n",
  };
  for (const std::string& bytes : files) {
    WriteRaw(dir / "Lettrino.ini", bytes);
    {
      TDIniFile ini(dir / "Lettrino.ini");
      EXPECT_EQ(ini.ReadString("Options", "Word", "?"), "Čáp");
      EXPECT_EQ(ini.ReadString("Options", "Other", "?"), "caf" + R);
      ini.WriteString("Options", "New", "1");
      ASSERT_TRUE(ini.Save());
    }
    // The three inputs end in the same file: one mark, an empty line before the section, and a
    // replacement character where the stray byte was.
    EXPECT_EQ(ReadRaw(dir / "Lettrino.ini"), Bom + "\r\n[Options]\r\nWord=Čáp\r\nOther=caf" + R + "\r\nNew=1\r\n");
  }
}

// Marks of encodings that nothing here decodes (UTF-7, UTF-1, UTF-EBCDIC, SCSU, BOCU-1,
// GB 18030): the text is taken as it stands, but never as bytes that are not UTF-8, or a save
// would write something other than what was read.
TEST_F(IniTest, UnreadableEncodingReadsBackWhatItSaves) {
  const std::string R = "\xEF\xBF\xBD";
  const std::string marks[] = {"+/v8", "+/v/", "\xF7\x64\x4C", "\xDD\x73\x66\x73", "\x0E\xFE\xFF",
                               "\xFB\xEE\x28", "\x84\x31\x95\x33"};
  for (const std::string& mark : marks) {
    // E9 and the two bytes 80 are invalid in UTF-8, and each becomes one replacement character.
    WriteRaw(dir / "odd.ini", mark + "[S]\r\nk=caf\xE9\r\nw=\x80\x80\r\n");
    TDIniFile ini(dir / "odd.ini");
    EXPECT_EQ(ini.ReadString("S", "k", "?"), "caf" + R) << mark;
    ASSERT_TRUE(ini.SaveAs(dir / "out.ini"));
    TDIniFile again(dir / "out.ini");
    EXPECT_EQ(again.ReadString("S", "w", "?"), R + R) << mark;
    // Saving goes to another name so both texts can be compared: after one pass through a save,
    // reading must change nothing more.
    EXPECT_EQ(again.Text(), ini.Text()) << mark;
  }
}

TEST_F(IniTest, ManySectionsLoad) {
  std::string text;
  // The number is large enough to expose a slow load: comparing each header with all earlier ones
  // would take about five billion steps.
  for (int i = 0; i < 100000; ++i) text += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
  WriteRaw(dir / "many.ini", text);
  TDIniFile ini(dir / "many.ini");
  EXPECT_EQ(ini.ReadNum("S99999", "k", 0), 99999);
  EXPECT_EQ(ini.Sections().size(), 100000u);
}

TEST_F(IniTest, TwoProgramsSharingOneFileKeepBothKeys) {
  // Two objects on one file act as two programs, each with its own copy in memory.
  TDIniFile a(dir / "shared.ini"), b(dir / "shared.ini");
  a.WriteString("Options", "FromA", "1");
  b.WriteString("Options", "FromB", "2");
  b.WriteString("Other", "Only", "b");
  ASSERT_TRUE(a.Save());
  // The save merges b's own changes into what is on disk now. Writing b's copy alone would lose
  // FromA.
  ASSERT_TRUE(b.Save());  // b read the file before a saved it
  TDIniFile check(dir / "shared.ini");
  EXPECT_EQ(check.ReadString("Options", "FromA", ""), "1");
  EXPECT_EQ(check.ReadString("Options", "FromB", ""), "2");
  EXPECT_EQ(check.ReadString("Other", "Only", ""), "b");

  // a's next save keeps b's keys too, and a reload shows them to a.
  a.WriteString("Options", "FromA", "3");
  ASSERT_TRUE(a.Save());
  // Reads the file again, which a needs because its own copy was made before b saved.
  a.RWData(false);
  EXPECT_EQ(a.ReadString("Options", "FromB", ""), "2");
  EXPECT_EQ(a.ReadString("Options", "FromA", ""), "3");
}

TEST_F(IniTest, LoadedFileIsWhatSaveWrites) {
  const std::string own = Bom + "\r\n[S]\r\nA=1\r\nB=2\r\n";
  WriteRaw(dir / "other.ini", "[S]\r\nA=5\r\nC=3\r\n");
  struct Case {
    const char* what;
    bool readOwnFirst;
    std::string changedOnDisk;  // another program's save after our read; empty: none
    std::string saved;
  };
  // Without a foreign change the loaded content simply replaces the old, so B disappears. If the
  // own file was never read there is nothing to compare its present content with, and D goes as
  // well.
  const Case cases[] = {
      {"own file read, unchanged", true, "", Bom + "\r\n[S]\r\nA=5\r\nC=3\r\nN=1\r\n"},
      {"own file never read", false, Bom + "\r\n[S]\r\nA=1\r\nB=2\r\nD=4\r\n",
       Bom + "\r\n[S]\r\nA=5\r\nC=3\r\nN=1\r\n"},
      // Merged: their new D stays; our loaded A, C and N win; B, which the load dropped, goes.
      {"own file changed since our read", true, Bom + "\r\n[S]\r\nA=1\r\nB=2\r\nD=4\r\n",
       Bom + "\r\n[S]\r\nA=5\r\nD=4\r\nC=3\r\nN=1\r\n"},
  };
  for (const Case& c : cases) {
    WriteRaw(dir / "own.ini", own);
    TDIniFile ini(dir / "own.ini");
    if (c.readOwnFirst) EXPECT_EQ(ini.ReadString("S", "B", ""), "2");
    // The order matters: this write falls after the own file was read and before the load, which
    // is what makes it a foreign change.
    if (!c.changedOnDisk.empty()) WriteRaw(dir / "own.ini", c.changedOnDisk);
    // Load replaces the content but not the file name, so the save below goes to own.ini and
    // other.ini keeps its bytes.
    ini.Load(dir / "other.ini");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "5") << c.what;
    ini.WriteString("S", "N", "1");
    ASSERT_TRUE(ini.Save()) << c.what;
    EXPECT_EQ(ReadRaw(dir / "own.ini"), c.saved) << c.what;
    EXPECT_EQ(ReadRaw(dir / "other.ini"), "[S]\r\nA=5\r\nC=3\r\n") << c.what;
  }
}

TEST_F(IniTest, KillDuringSaveLeavesOldOrNewContent) {
  const std::string name = dir / "kill.ini";
  // Gives 20000 keys and about a megabyte of text, so that a save takes long enough to be hit by
  // the kill. Both fills give the same length, so only a full comparison can tell a mixture.
  auto content = [](char fill) {
    std::string text = "\r\n[S]\r\n";
    for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + "=" + std::string(40, fill) + "\r\n";
    return text;
  };
  const std::string first = Bom + content('a');
  const std::string second = Bom + content('b');
  WriteRaw(name, first);
  std::mt19937 random(1);
  for (int round = 0; round < 12; ++round) {
    // The child saves in an endless loop and never returns into the test framework; only the kill
    // ends it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        TDIniFile ini(name);
        // Starts with b, as the file holds a in the first round, so that the first save has
        // something to change.
        const char fill = i % 2 ? 'a' : 'b';
        for (int k = 0; k < 20000; k += 1000) ini.WriteString("S", "key" + std::to_string(k), std::string(40, fill));
        // By now every key holds the same fill, so a completed save equals exactly one of the two
        // texts.
        for (int k = 0; k < 20000; ++k) ini.WriteString("S", "key" + std::to_string(k), std::string(40, fill));
        ini.Save();
      }
    }
    // Waits between 20 and 100 milliseconds, so that the kill can strike at different points of
    // reading, editing and saving.
    usleep(20000 + random() % 80000);
    kill(child, SIGKILL);
    // Collects the child and makes sure it has ended before the file is read; otherwise it could
    // still be writing.
    waitpid(child, nullptr, 0);
    const std::string now = ReadRaw(name);
    ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
  }
}

TEST(ControlBaseName, StripsKindOrNumber) {
  // Only one rule applies to a name. A listed kind in front is cut whatever its case; otherwise a
  // number at the end goes, with one underscore before it. CheckBox is not a listed kind, so
  // CheckBox1 loses just its digit, and a name of digits alone becomes empty.
  const std::pair<const char*, const char*> cases[] = {
      {"ComboBoxLanguage", "Language"}, {"comboboxLanguage", "Language"}, {"DButtonOk", "Ok"},
      {"ButtonApply", "Apply"},         {"EditName", "Name"},             {"MemoText", "Text"},
      {"CheckBox1", "CheckBox"},        {"Sound_12", "Sound"},            {"Sound__12", "Sound_"},
      {"Plain", "Plain"},               {"123", ""},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(ControlBaseName(name), base) << name;
}

namespace {

// Stands in for a combo box: the fields are set and read directly by the tests, and events lists
// each switch of the change event in order.
struct FakeCombo final : TRWComboBoxControl {
  std::string Name() const override { return name; }
  bool IsDropDownList() const override { return list; }
  int ItemIndex() const override { return index; }
  void SetItemIndex(int i) override { index = i; }
  std::string Text() const override { return text; }
  void SetText(const std::string& t) override { text = t; }
  void SetChangeEventEnabled(bool e) override { events.push_back(e); }
  std::string name = "ComboBoxLanguage";
  bool list = true;
  int index = 2;
  std::string text = "typed";
  std::vector<bool> events;
};

struct FakeCheck final : TRWCheckBoxControl {
  std::string Name() const override { return "CheckBoxSound"; }
  bool Checked() const override { return checked; }
  void SetChecked(bool c) override { checked = c; }
  bool checked = true;
};

struct FakeForm final : TFormPlacement {
  std::string Name() const override { return "fMain"; }
  bool Sizeable() const override { return sizeable; }
  TPosition Position() const override { return position; }
  void SetPosition(TPosition p) override { position = p; }
  void UseDesktopMonitor() override { desktop = true; }
  TWindowState WindowState() const override { return state; }
  void SetWindowState(TWindowState s) override { state = s; }
  TBounds Bounds() const override { return bounds; }
  void SetBounds(const TBounds& b) override { bounds = b; }
  // Centres on a screen of 1000 by 800: a form of 300 by 200 gets Left (1000 - 300) / 2 = 350 and
  // Top (800 - 200) / 2 = 300.
  void CenteredPosition(int Width, int Height, int& Left, int& Top) const override {
    Left = (1000 - Width) / 2;
    Top = (800 - Height) / 2;
  }
  bool sizeable = true;
  bool desktop = false;
  TPosition position = poScreenCenter;
  TWindowState state = wsNormal;
  TBounds bounds{10, 20, 300, 200};
};

}  // namespace

TEST_F(IniTest, ControlsStoreUnderTheirBaseName) {
  TDIniFile ini(dir / "c.ini");
  FakeCombo list;
  FakeCheck check;
  ini.RWComboBox("Options", list, true);
  ini.RWCheckBox("Options", check, true);
  // A pure drop-down list stores its index; a combo box that can be typed into stores its text, as
  // the second one below shows.
  EXPECT_EQ(ini.ReadString("Options", "Language", ""), "2");
  EXPECT_EQ(ini.ReadString("Options", "CheckBoxSound", ""), "1");  // only the listed kinds are cut
  // The change event is switched off during the transfer and on again afterwards, here even while
  // saving.
  EXPECT_EQ(list.events, (std::vector<bool>{false, true}));

  FakeCombo edit;
  edit.list = false;
  edit.name = "ComboBoxWord";
  ini.RWComboBox("Options", edit, true);
  EXPECT_EQ(ini.ReadString("Options", "Word", ""), "typed");

  ini.WriteString("Options", "Language", "5");
  ini.WriteString("Options", "CheckBoxSound", "0");
  ini.RWComboBox("Options", list, false);
  ini.RWCheckBox("Options", check, false);
  EXPECT_EQ(list.index, 5);
  EXPECT_FALSE(check.checked);
}

TEST_F(IniTest, FormPlacement) {
  TDIniFile ini(dir / "f.ini");
  FakeForm form;
  // Reading with nothing stored: designed size, centred.
  RWFormPos(ini, form, false);
  EXPECT_TRUE(form.desktop);
  // The form began as poScreenCenter; with poDesigned the bounds calculated here are the ones that
  // count.
  EXPECT_EQ(form.position, poDesigned);
  EXPECT_EQ(form.bounds, (TBounds{350, 300, 300, 200}));

  form.bounds = {1, 2, 640, 480};
  RWFormPos(ini, form, true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsNormal");
  EXPECT_EQ(ini.ReadNum("fMain", "Width", 0), 640);
  EXPECT_EQ(ini.ReadNum("fMain", "Left", 0), 1);

  // Maximised: only the state; the normal bounds stay. Minimised is stored as normal.
  form.state = wsMaximized;
  // A maximised form reports the size of the screen, which must not replace the stored width of
  // 640.
  form.bounds = {0, 0, 1920, 1080};
  RWFormPos(ini, form, true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsMaximized");
  EXPECT_EQ(ini.ReadNum("fMain", "Width", 0), 640);
  form.state = wsMinimized;
  RWFormPos(ini, form, true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsNormal");

  FakeForm other;
  ini.WriteString("fMain", "WindowState", "wsMaximized");
  RWFormPos(ini, other, false);
  EXPECT_EQ(other.state, wsMaximized);
  // These bounds come from the minimised save above: it counted as normal and so stored the form's
  // current 1920 by 1080. Reading applies the bounds together with the maximised state.
  EXPECT_EQ(other.bounds, (TBounds{0, 0, 1920, 1080}));

  // A fixed-size dialog keeps its size and stores only its position.
  TDIniFile fixed(dir / "g.ini");
  FakeForm dialog;
  dialog.sizeable = false;
  // Reads before saving, as a program would at start and exit; with nothing stored the dialog is
  // centred first, and that position is then written.
  RWFormPos(fixed, dialog, false);
  RWFormPos(fixed, dialog, true);
  EXPECT_FALSE(fixed.ValueExists("fMain", "Width"));
  EXPECT_FALSE(fixed.ValueExists("fMain", "WindowState"));
  EXPECT_TRUE(fixed.ValueExists("fMain", "Left"));
}
