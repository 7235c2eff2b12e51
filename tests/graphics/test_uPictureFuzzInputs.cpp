// Inputs that once broke a reader, or that aim at its guards, kept as regression fixtures:
// tests/fixtures/graphics/fuzz/<extension>/<name>. Each must load or be refused, never crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/uPictureFiles.h"
#include "tests/support/fakes.h"
#include "PictureTestSupport.h"

namespace {

// Each subfolder bears the name of an extension, which the first test passes on to pick the
// reader.
const std::filesystem::path FuzzFixtures = std::filesystem::path(LETTRINO_FIXTURES) / "graphics" / "fuzz";

TEST(PictureFuzzInputs, EveryKeptInputLoadsOrIsRefused) {
  FakeLog Log;
  FakeDialog Dialog;
  int Count = 0;
  for (const auto& Kind : std::filesystem::directory_iterator(FuzzFixtures))
    for (const auto& File : std::filesystem::directory_iterator(Kind.path())) {
      SCOPED_TRACE(File.path().string());
      const std::string Bytes = picturetest::ReadFile(File.path().string());
      TDBitmap B;
      try {
        LoadFromStreamByExt(B, Bytes, Kind.path().filename().string());
      } catch (const EInvalidGraphic&) {
      }
      // Checked after a refusal too: a load that threw must not leave a huge bitmap behind. The
      // 64-bit product cannot wrap the way an int product could.
      EXPECT_LE(std::uint64_t(B.Width()) * std::uint64_t(B.Height()), MaxPicturePixels);
      TDBitmap C;
      // Outside the try on purpose: LoadFromFile has to deal with a bad file itself, so an
      // exception escaping here fails the test.
      LoadFromFile(C, File.path().string());
      ++Count;
    }
  // Without this, an empty fixture folder would pass with nothing tested.
  EXPECT_GT(Count, 0);
}

TEST(PictureFuzzInputs, SamplesOutsideTheRange) {
  FakeLog Log;
  TDBitmap B;
  LoadFromStreamByExt(B, picturetest::ReadFile((FuzzFixtures / "ppm" / "maxval-zero.ppm").string()), "ppm");
  ASSERT_EQ(B.Width(), 2);
  // With a maximum of zero there is no scale to apply, and the sample reads as black.
  EXPECT_EQ(B.GetPixel(1, 0), 0u);
  LoadFromStreamByExt(B, picturetest::ReadFile((FuzzFixtures / "ppm" / "samples-above-max.ppm").string()), "ppm");
  ASSERT_EQ(B.Width(), 2);
  EXPECT_EQ(B.GetPixel(0, 0), 0xFFFFFFu);  // clamped to 255
  EXPECT_EQ(B.GetPixel(1, 0), 0xFFFFFFu);  // 16 of 15
}

}  // namespace
