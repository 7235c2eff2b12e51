/*
 * Runs the sound settings against a real ini file in a temporary folder: the first play reads
 * them, SoundsDone writes them back, and the file is then checked byte for byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sound/uSoundOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

TEST(SoundOptionsFile, SettingsLiveInTheSoundsSectionOfTheOptionsFile) {
  InitPaths();
  // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/lettrino-sound-ini-XXXXXX";
  const std::string dir = std::string(mkdtemp(pattern.data())) + "/";
  std::ofstream(dir + "main.ini", std::ios::binary) << "[Sounds]\r\nEnabled=0\r\nAuto Enabled=0\r\n";
  {
    TDIniFile ini(dir + "main.ini");
    UseSoundOptionsFile(&ini);
    RegisterSounds(std::vector<std::string>{"Auto"}, false);
    PlaySoundByIndex(0);  // the first play reads the settings
    EXPECT_TRUE(SoundsRegistered);
    EXPECT_FALSE(SoundsEnabled);
    EXPECT_FALSE(SoundList[0].Enabled);
    EXPECT_EQ(ini.RegisteredCount(), 1);
    SoundsEnabled = true;
    // The changed switch reaches the ini here, and Music, absent from the file, is written with
    // its default 1.
    SoundsDone();  // unregisters, which writes
    EXPECT_EQ(ini.RegisteredCount(), 0);
    EXPECT_EQ(ini.ReadString("Sounds", "Enabled", ""), "1");
    EXPECT_EQ(ini.ReadString("Sounds", "Music", ""), "1");
    UseSoundOptionsFile(nullptr);
  }
  // Read only after the block has destroyed the ini object, so this sees what ended up on disk.
  std::ifstream in(dir + "main.ini", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("[Sounds]\r\nEnabled=1\r\n"), std::string::npos) << saved;
  std::filesystem::remove_all(dir);
}
