/*
 * Checks the translation of filter strings to Qt's form and how ExecuteDialog prepares its request
 * and hands back a name. The fixture makes a scratch folder, and a runner set by
 * SetFileDialogRunner answers in place of a window.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dialogs/uFileDialogs.h"
#include "storage/uFiles.h"

TEST(QtFileFilter, TranslatesOurFilters) {
  // Text that is not a filter gives an empty result, not an error.
  const std::pair<std::string, std::string> cases[] = {
      {WaveFilter(), "Sound Wave (*.wav)"},
      {AllFiles(), "All Files (*.*)"},
      {MakeFilter("Pictures", {"png", "jpg"}), "Pictures (*.png *.jpg)"},
      {MakePictureFilter({"png", "bmp"}, {"PNG", "Bitmap"}),
       "Any (*.png *.bmp);;PNG (*.png);;Bitmap (*.bmp);;All Files (*.*)"},
      {"", ""},
      {"broken", ""},
  };
  for (const auto& [ours, qt] : cases) EXPECT_EQ(QtFileFilter(ours), qt) << ours;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPaths();
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lettrino-dialog-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
    dir = std::string(mkdtemp(pattern.data())) + "/";
    mkdir((dir + "a").c_str(), 0700);
  }
  void TearDown() override {
    // The first test's runner refers to that test's locals and must not outlive them.
    SetFileDialogRunner(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

TEST_F(FileDialogTest, StartsInTheNearestExistingFolderAndStoresShortNames) {
  TFileDialogRequest seen{};
  SetFileDialogRunner([&](const TFileDialogRequest& request, std::string& chosen) {
    seen = request;
    chosen = ExeDir + "Sounds/y.wav";
    return true;
  });
  // Only a/ exists, so the search climbs past b and c.
  std::string name = dir + "a/b/c/x.wav";
  ASSERT_TRUE(ExecuteDialog({fdSave, "Save", WaveFilter()}, name));
  EXPECT_EQ(seen.Kind, fdSave);
  EXPECT_EQ(seen.InitialFolder, dir + "a/");
  EXPECT_EQ(seen.ProposedName, "x.wav");
  EXPECT_EQ(seen.QtFilter, "Sound Wave (*.wav)");
  EXPECT_EQ(name, "Sounds/y.wav");  // relative to the program folder
}

TEST_F(FileDialogTest, CancelKeepsTheName) {
  SetFileDialogRunner([](const TFileDialogRequest&, std::string&) { return false; });
  std::string name = "Sounds/x.wav";
  EXPECT_FALSE(ExecuteDialog({fdOpen, "Open", AllFiles()}, name));
  EXPECT_EQ(name, "Sounds/x.wav");
}
