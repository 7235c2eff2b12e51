// A program folder of its own for the board and the main form: letter table, pictures made by
// the test, one recorded word; an offscreen application for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstdlib>
#include <unistd.h>

#include "graphics/uDBitmap.h"
#include "graphics/uPictureFiles.h"
#include "sound/uSounds.h"
#include "sound/uWave.h"
#include "storage/uFiles.h"

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_game";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound device here: SDL's dummy driver takes the samples, so plays are counted.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestApp();
    namespace fs = std::filesystem;
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("game-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data");
    fs::create_directories(root_ / "Graphics" / "Pictures");
    fs::create_directories(root_ / "Sounds");
    std::ofstream(root_ / "Data" / "LetterWords.csv") << "A;Auto\n5;Pět\nC;Čáp\nE;\nW;Wide\n";
    Picture("Auto.png", 100, 80, 0xFF0000);  // blue: TColor holds red in the low byte
    Picture("Wide.png", 1000, 500, 0x00FF00);
    Picture("Cap.png", 40, 40, 0x0000FF);
    Picture(".png", 10, 10, 0xFF00FF);
    fs::copy_file(fs::path(LETTRINO_FIXTURES) / "app" / "Auto.wav", root_ / "Sounds" / "Auto.wav");
    fs::copy_file(fs::path(LETTRINO_FIXTURES) / "app" / "Auto.wav", root_ / "Sounds" / "Pet.wav");

    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = (root_ / "lettrino").string();
    source.CommandLine = source.ModuleFileName;
    InitPathsFrom(source);
    WaveBaseDir = ExeDir;
    RegisterSounds({"BDown", "BUp"}, true);
  }
  void TearDown() override {
    SoundsDone();
    std::filesystem::remove_all(root_);
  }
  void Picture(const std::string& Name, int W, int H, TColor Color) {
    TDBitmap b;
    b.SetSize(W, H, Color);
    ASSERT_TRUE(SaveToFile(b, (root_ / "Graphics" / "Pictures" / Name).string()));
  }

  std::filesystem::path root_;
};

// Pixel tests: bytes blue, green, red.
inline std::uint32_t Rgb(const TDBitmap& B, int X, int Y) { return B.GetPixel(X, Y) & 0xFFFFFF; }
constexpr std::uint32_t PixWhite = 0xFFFFFF, PixBlue = 0x0000FF, PixGreen = 0x00FF00;
inline bool PixRedish(std::uint32_t P) {
  const int b = P & 0xFF, g = (P >> 8) & 0xFF, r = (P >> 16) & 0xFF;
  return r > g + 40 && r > b + 40;
}
inline bool PixDark(std::uint32_t P) { return (P & 0xFF) < 80 && ((P >> 8) & 0xFF) < 80 && ((P >> 16) & 0xFF) < 80; }
