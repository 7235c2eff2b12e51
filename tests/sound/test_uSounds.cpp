/*
 * Tests the list of named sounds: registering, loading on first play, panning by position and
 * keeping the settings. The fixture points WaveBaseDir at a temporary folder, where tests write
 * small tone files, and resets the module's global state around each test. FakeOptions stands in
 * for the options file and calls the registered callback as a reader on registration and as a
 * writer on removal. Tests that need to hear the result add a TDiskCapture and count frames.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "sound/uSounds.h"
#include "tests/sound/capture.h"
#include "tests/support/fakes.h"

namespace {

// The main options file's read-or-write operations over a map, with every write recorded.
class FakeOptions final : public TSoundOptionsFile {
 public:
  std::map<std::string, std::string> values;  // "Section/Key"
  // Kept in call order, so tests can check the order of the keys as well as their values.
  std::vector<std::string> writes;
  std::vector<TRW> registered;

  // Registering reads the settings at once. The parameter is the callback and hides the private
  // method of the same name.
  void RegisterRW(TRW RW) override {
    registered.push_back(RW);
    RW(false);
  }
  // Writes before removing the entry, so taking the callback out is also what saves the settings.
  void UnregisterRW(TRW RW) override {
    RW(true);
    registered.erase(std::find(registered.begin(), registered.end(), RW));
  }
  void RWBool(const std::string& Section, const std::string& Key, bool Save, bool& Value) override {
    RW(Section, Key, Save, Value, "1");
  }
  // Differs from RWBool only in the text written for true, "-1" instead of "1"; either one reads
  // back as true.
  void RWBoolAllBits(const std::string& Section, const std::string& Key, bool Save, bool& Value) override {
    RW(Section, Key, Save, Value, "-1");
  }
  void RWString(const std::string& Section, const std::string& Key, bool Save, std::string& Value) override {
    const std::string key = Section + "/" + Key;
    if (Save) {
      values[key] = Value;
      writes.push_back(key + "=" + Value);
    } else if (auto it = values.find(key); it != values.end()) {
      // A key that is not stored leaves Value untouched, which is how defaults survive reading.
      Value = it->second;
    }
  }

 private:
  void RW(const std::string& Section, const std::string& Key, bool Save, bool& Value, const char* trueText) {
    const std::string key = Section + "/" + Key;
    if (Save) {
      values[key] = Value ? trueText : "0";
      writes.push_back(key + "=" + values[key]);
    } else if (auto it = values.find(key); it != values.end()) {
      Value = std::atoi(it->second.c_str()) != 0;
    }
  }
};

// Counts the calls, so a test can tell reading, which reloads the dialog, from writing, which must
// not.
class FakeSoundsDialog final : public TSoundsDialogLink {
 public:
  int reloads = 0, closes = 0;
  void ReloadCopies() override { ++reloads; }
  void CloseAndFree() override { ++closes; }
};

struct TLetterSound {
  char character;
  std::string name;
};

// Each line holds the character, one separator and the sound's name from the third position on.
// Lines of two characters or fewer are skipped.
std::vector<TLetterSound> LetterSounds() {
  std::ifstream f(std::string(LETTRINO_FIXTURES) + "/sound/letter_sounds.txt");
  std::vector<TLetterSound> out;
  std::string line;
  while (std::getline(f, line))
    if (line.size() > 2) out.push_back({line[0], line.substr(2)});
  return out;
}

// The index of a board character's sound, from its key code.
int LetterSoundIndex(char c) { return c <= '9' ? c - 46 : c - 53; }

class Sounds : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears sounds and registrations an earlier test may have left in the globals, before the
    // switches get their defaults.
    SoundsDone();
    SoundsEnabled = MusicEnabled = true;
    SoundsChanged = false;
    FSavedBase = WaveBaseDir;
    WaveBaseDir = FDir.path;
    std::filesystem::create_directory(FDir.path + "Sounds");
  }
  void TearDown() override {
    // Has to run while SoundOptionsFile is still set, because it writes the settings through it.
    // For the same reason the fake must still be alive.
    SoundsDone();
    SoundOptionsFile = nullptr;
    SoundsDialog = nullptr;
    WaveBaseDir = FSavedBase;
  }
  // A tone file "Sounds/<name>.wav" beside the program.
  void WriteSound(const std::string& name, int rate, std::size_t frames, std::int16_t value) {
    FDir.Write("Sounds/" + name + ".wav", PcmWave16(1, std::uint32_t(rate), std::vector<std::int16_t>(frames, value)));
  }

  TTempDir FDir;
  std::string FSavedBase;
  FakeOptions options;  // outlives SoundsDone in TearDown
  FakeLog log;
  FakeDialog dialog;
};

}  // namespace

TEST_F(Sounds, ButtonSoundsThenLetterSoundsInBoardOrder) {
  // The flag true registers sounds switched off, as the checks on both buttons show.
  RegisterSounds({"BDown", "BUp"}, true);
  const std::vector<TLetterSound> letters = LetterSounds();
  ASSERT_EQ(letters.size(), 36u);
  // Registering appends, so the order of the calls fixes the indexes: the two buttons take 0 and
  // 1, the 36 characters 2 to 37.
  for (const TLetterSound& l : letters) RegisterSounds({l.name}, false);

  ASSERT_EQ(SoundList.size(), 38u);
  EXPECT_EQ(SoundCopies.size(), 38u);
  EXPECT_EQ(SoundList[0].Name, "BDown");
  EXPECT_EQ(SoundList[1].Name, "BUp");
  EXPECT_FALSE(SoundList[0].Enabled);
  EXPECT_FALSE(SoundList[1].Enabled);
  EXPECT_EQ(SoundList[1].FileName, "Sounds/BUp.wav");
  for (const TLetterSound& l : letters) {
    const TSound& s = SoundList.at(std::size_t(LetterSoundIndex(l.character)));
    EXPECT_EQ(s.Name, l.name) << l.character;
    EXPECT_TRUE(s.Enabled) << l.character;
    EXPECT_EQ(s.DefaultFileName, "Sounds/" + l.name + ".wav") << l.character;
    EXPECT_EQ(s.FileName, s.DefaultFileName) << l.character;
    EXPECT_FALSE(s.Wave) << l.character;
  }
  // '0' is 48, and 48 - 46 = 2, directly after the buttons. '9' gives 57 - 46 = 11, and 'A'
  // follows on with 65 - 53 = 12.
  EXPECT_EQ(LetterSoundIndex('0'), 2);
  EXPECT_EQ(LetterSoundIndex('5'), 7);
  EXPECT_EQ(LetterSoundIndex('A'), 12);
  EXPECT_EQ(LetterSoundIndex('Z'), 37);
  // Two characters with one word share the name and the file.
  EXPECT_EQ(SoundList[12].FileName, SoundList[std::size_t(LetterSoundIndex('W'))].FileName);
}

TEST_F(Sounds, WarningPlaysTheDefaultSound) {
  // This name is a special case: it gets no file name at all and plays the system's default sound
  // instead.
  RegisterSounds({"Warning"}, false);
  EXPECT_EQ(SoundList[0].DefaultFileName, "");
  EXPECT_FALSE(SoundFileExists(0));
  PlaySoundByIndex(0);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].first, "Play windows sound .Default.");
  // Placed, it is the same default sound, not the program folder read as a wave.
  log.lines.clear();
  PlaySoundAt(0, 10, 100);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].first, "Play windows sound .Default.");
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_FALSE(SoundList[0].Wave);
}

TEST_F(Sounds, FileIsLoadedOnFirstPlayAndKept) {
  WriteSound("Auto", 8000, 10, 1);
  RegisterSounds({"Auto"}, false);
  EXPECT_TRUE(SoundFileExists(0));
  EXPECT_FALSE(SoundList[0].Wave);
  PlaySoundByIndex(0);
  ASSERT_TRUE(SoundList[0].Wave);
  const TWave* first = SoundList[0].Wave.get();
  // Ten mono samples of 16 bits are 20 bytes.
  EXPECT_EQ(first->DataSize, 20u);
  // With the file gone, the second play can succeed only from the wave kept in the list, hence the
  // same pointer below.
  std::filesystem::remove(FDir.path + "Sounds/Auto.wav");
  PlaySoundByIndex(0);
  EXPECT_EQ(SoundList[0].Wave.get(), first);
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(Sounds, NothingPlaysOrLoadsWhenSwitchedOff) {
  WriteSound("Auto", 8000, 10, 1);
  // One name registered twice gives two separate entries, so one can be switched off without the
  // other.
  RegisterSounds({"Auto", "Auto"}, false);
  SoundList[1].Enabled = false;
  PlaySoundByIndex(1);
  PlaySoundAt(1, 0, 100);
  // A sound that is off must not even be loaded, so the entry has no wave.
  EXPECT_FALSE(SoundList[1].Wave);
  SoundsEnabled = false;
  PlaySoundByIndex(0);
  PlaySoundAt(0, 0, 100);
  EXPECT_FALSE(SoundList[0].Wave);
  PlaySoundByIndex(-1);
  PlaySoundByIndex(99);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Sounds, MissingFileIsReportedOnceAndStaysSilent) {
  RegisterSounds({"Nic"}, false);
  EXPECT_FALSE(SoundFileExists(0));
  PlaySoundByIndex(0);
  PlaySoundByIndex(0);
  EXPECT_EQ(dialog.shown.size(), 1u);
  EXPECT_TRUE(SoundList[0].Enabled);
  // The failed load leaves an empty wave behind. Its presence keeps the second play from trying
  // the file and showing the message again, while the sound itself stays enabled.
  ASSERT_TRUE(SoundList[0].Wave);
  EXPECT_TRUE(SoundList[0].Wave->Image.empty());
}

TEST_F(Sounds, SoundFileExistsLooksBesideTheProgram) {
  WriteSound("Auto", 8000, 1, 1);
  RegisterSounds({"Auto", "Dum"}, false);
  EXPECT_TRUE(SoundFileExists(0));
  EXPECT_FALSE(SoundFileExists(1));
  // An index past the end of the list answers false.
  EXPECT_FALSE(SoundFileExists(2));
  SoundList[1].FileName = "Sounds/";  // a folder is not a sound
  EXPECT_FALSE(SoundFileExists(1));
}

TEST_F(Sounds, PositionGains) {
  struct Case {
    int x, width;
    std::int32_t left, right;
  };
  // Full volume is 65536. Each side is rounded down by itself: 1 of 3 gives 21845 right and 43690
  // left, together 65535. Positions outside the width count as its nearest edge, and a width of 0
  // plays in the middle. In the last row 40000 * 65536 would overflow a signed 32-bit product.
  const Case cases[] = {
      {0, 100, 65536, 0},  {100, 100, 0, 65536},   {50, 100, 32768, 32768}, {150, 100, 0, 65536},
      {-10, 100, 65536, 0}, {1, 3, 43690, 21845},  {0, 0, 32768, 32768},    {40000, 50000, 13107, 52428},
  };
  for (const Case& c : cases) {
    // -1 is no valid gain, so an output left unset would show.
    std::int32_t l = -1, r = -1;
    PositionGains(c.x, c.width, l, r);
    EXPECT_EQ(l, c.left) << c.x << "/" << c.width;
    EXPECT_EQ(r, c.right) << c.x << "/" << c.width;
  }
}

TEST_F(Sounds, PlayedSoundsAreHeard) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  WriteSound("Auto", rate, 1000, 1234);
  RegisterSounds({"BDown", "BUp"}, true);
  RegisterSounds({"Auto"}, false);
  ASSERT_TRUE(SoundFileExists(2));
  // Index 2, because the two button sounds come first.
  PlaySoundByIndex(2);
  EXPECT_EQ(CountFrames(capture.Finish(), 1234, 1234), 1000u);
}

TEST_F(Sounds, DisabledSoundWritesNothing) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  WriteSound("Auto", rate, 500, 300);
  WriteSound("Balon", rate, 500, 700);
  RegisterSounds({"Auto", "Balon"}, false);
  SoundList[1].Enabled = false;
  PlaySoundByIndex(0);
  // A new sound cuts the one playing, so the first must end before the disabled one is tried.
  // Otherwise missing frames could not be told from a wrong cut.
  ASSERT_TRUE(TDiskCapture::WaitFor([] { return !SoundPlayerBusy(); }));
  PlaySoundByIndex(1);
  PlaySoundAt(1, 50, 100);
  const std::vector<TFrame> out = capture.Finish();
  EXPECT_EQ(CountFrames(out, 300, 300), 500u);
  // Counts every frame that is not silent, so it would also catch the disabled sound at a panned,
  // lower level.
  EXPECT_EQ(CountSounding(out), 500u);
}

TEST_F(Sounds, PlaySoundAtPansToTheSide) {
  struct Case {
    int x;
    std::int16_t left, right;
  };
  // In the middle each side gets a gain of 32768 out of 65536, so 1000 becomes 500 on both.
  for (const Case& c : {Case{0, 1000, 0}, Case{100, 0, 1000}, Case{50, 500, 500}}) {
    TDiskCapture capture;
    const int rate = capture.Frequency();
    WriteSound("BDown", rate, 800, 1000);
    RegisterSounds({"BDown"}, false);
    PlaySoundAt(0, c.x, 100);
    const std::vector<TFrame> out = capture.Finish();
    EXPECT_EQ(CountFrames(out, c.left, c.right), 800u) << c.x;
    EXPECT_EQ(CountSounding(out), 800u) << c.x;
    ASSERT_TRUE(PositionalWave);
    EXPECT_EQ(PositionalWave->Format.Channels, 2);
    // Empties the list so that the next pass registers at index 0 again and loads its newly
    // written file.
    SoundsDone();
  }
}

TEST_F(Sounds, OptionsAreReadOnFirstPlay) {
  options.values = {{"Sounds/Auto", "Sounds/Dum.wav"}, {"Sounds/Balon Enabled", "0"}, {"Sounds/Music", "0"}};
  SoundOptionsFile = &options;
  WriteSound("Dum", 8000, 3, 1);
  RegisterSounds({"Auto", "Balon"}, false);
  // Registering alone reads nothing: up to the first play the sound keeps its default file name.
  EXPECT_FALSE(SoundsRegistered);
  EXPECT_EQ(SoundList[0].FileName, "Sounds/Auto.wav");
  PlaySoundByIndex(0);
  EXPECT_TRUE(SoundsRegistered);
  EXPECT_EQ(options.registered.size(), 1u);
  EXPECT_FALSE(MusicEnabled);
  EXPECT_EQ(SoundList[0].FileName, "Sounds/Dum.wav");
  ASSERT_TRUE(SoundList[0].Wave);
  // Three samples make 6 bytes, so it is the file named in the options that was loaded.
  EXPECT_EQ(SoundList[0].Wave->DataSize, 6u);
  EXPECT_FALSE(SoundList[1].Enabled);
  // Registered after the options were read: keeps its defaults.
  options.values["Sounds/Cap Enabled"] = "0";
  RegisterSounds({"Cap"}, false);
  PlaySoundByIndex(0);
  // The stored "0" is not applied, since the settings are read only once, at the first play; the
  // count of one registration confirms it.
  EXPECT_TRUE(SoundList[2].Enabled);
  EXPECT_EQ(options.registered.size(), 1u);
}

TEST_F(Sounds, SwitchedOffInTheOptionsNothingPlays) {
  options.values = {{"Sounds/Enabled", "0"}};
  SoundOptionsFile = &options;
  WriteSound("Auto", 8000, 3, 1);
  RegisterSounds({"Auto"}, false);
  // The switch is still on when this call begins. It has to be looked at after the settings are
  // read, or this first sound would load.
  PlaySoundByIndex(0);
  EXPECT_FALSE(SoundsEnabled);
  EXPECT_FALSE(SoundList[0].Wave);
  PlaySoundByIndex(0);
  PlaySoundAt(0, 1, 2);
  EXPECT_FALSE(SoundList[0].Wave);
}

TEST_F(Sounds, PerSoundKeysAreWrittenOnlyAfterAChange) {
  SoundOptionsFile = &options;
  RegisterSounds({"Auto"}, false);
  PlaySoundByIndex(0);
  SoundsDone();
  // Without SoundsChanged only the two general switches are saved; names and states of single
  // sounds stay out of the file.
  EXPECT_EQ(options.writes, (std::vector<std::string>{"Sounds/Enabled=1", "Sounds/Music=1"}));
  EXPECT_TRUE(options.registered.empty());
  EXPECT_TRUE(SoundList.empty());
  EXPECT_TRUE(SoundCopies.empty());

  options.writes.clear();
  RegisterSounds({"Auto", "Balon"}, false);
  SoundList[1].Enabled = false;
  SoundList[1].FileName = "Jiny.wav";
  PlaySoundByIndex(0);  // reads: nothing stored for the sounds yet
  SoundList[1].Enabled = false;
  // Setting this flag is what brings in the keys of each sound, in registration order, the file
  // name before the enabled state.
  SoundsChanged = true;
  SoundsDone();
  EXPECT_EQ(options.writes, (std::vector<std::string>{"Sounds/Enabled=1", "Sounds/Music=1", "Sounds/Auto=Sounds/Auto.wav",
                                                      "Sounds/Auto Enabled=-1", "Sounds/Balon=Jiny.wav",
                                                      "Sounds/Balon Enabled=0"}));
}

TEST_F(Sounds, WithoutAnOptionsFileNothingIsRegistered) {
  WriteSound("Auto", 8000, 3, 1);
  RegisterSounds({"Auto"}, false);
  // Both ways of playing may trigger the first read, so both are tried without a file to register
  // with.
  PlaySoundAt(0, 1, 2);
  PlaySoundByIndex(0);
  EXPECT_FALSE(SoundsRegistered);
}

TEST_F(Sounds, DialogIsToldToReloadAndClosedAtTheEnd) {
  FakeSoundsDialog soundsDialog;
  SoundOptionsFile = &options;
  SoundsDialog = &soundsDialog;
  // Reads through the callback at once, and that read makes the dialog reload its copies.
  RegisterSoundOptions();
  EXPECT_EQ(soundsDialog.reloads, 1);
  // Saves the settings and closes the dialog.
  SoundsDone();
  EXPECT_EQ(soundsDialog.closes, 1);
  EXPECT_EQ(soundsDialog.reloads, 1);  // writing does not reload
}
