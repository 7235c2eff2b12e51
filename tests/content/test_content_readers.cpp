// The shipped content read through the program's own readers: the letter table through the
// CSV reader, the sound names through the ASCII look-alikes, every recording through TWave.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/uLetterTable.h"
#include "sound/uWave.h"
#include "storage/uFiles.h"
#include "tests/support/fakes.h"

namespace fs = std::filesystem;

namespace {

const std::string Content = std::string(LETTRINO_SOURCE_DIR) + "/content/";

void CheckThroughReaders(const std::string& root) {
  FakeLog log;
  FakeDialog dialog;
  InitPaths();
  TLetterTable table;
  table.LoadWords(root + "Data/LetterWords.csv");
  const std::vector<std::string> names = table.SoundNames();
  ASSERT_EQ(names.size(), 36u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const unsigned char c = i < 10 ? '0' + i : 'A' + (i - 10);
    EXPECT_NE(table.Word(c), std::string(1, char(c))) << c << ": the table has no word";
    EXPECT_TRUE(fs::is_regular_file(root + "Graphics/Pictures/" + names[i] + ".png")) << names[i];
    TWave wave;
    wave.LoadFromFile(root + "Sounds/" + names[i] + ".wav");
    EXPECT_EQ(wave.Format.Channels, 1) << names[i];
    EXPECT_EQ(wave.Format.SamplesPerSec, 22050u) << names[i];
    EXPECT_GT(wave.GetLength(), 200u) << names[i];
  }
  for (const auto& [text, level] : log.lines) EXPECT_LT(level, mlWarning) << text;
  EXPECT_TRUE(dialog.shown.empty());
}

}  // namespace

TEST(ContentThroughReaders, Czech) { CheckThroughReaders(Content); }
TEST(ContentThroughReaders, EnglishPack) { CheckThroughReaders(Content + "packs/en/"); }
