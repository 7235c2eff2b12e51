/*
 * Feeds short PPM strings to TPPMImage and compares the pixels that reach the bitmap, then saves a
 * bitmap and loads the result again. An unknown kind is refused with EInvalidGraphic, while bad
 * numbers or missing samples still give a picture, possibly empty or black.
 */
#include <gtest/gtest.h>

#include "graphics/PPMImage.h"
#include "graphics/uPictureFiles.h"
#include "PictureTestSupport.h"

using namespace picturetest;

namespace {

void Load(TDBitmap& B, const std::string& S) { TPPMImage(B).LoadFromStream(S); }

// Samples are scaled to 0..255 and rounded: 8 of 15 gives 136, and 500 of 1000 gives 127.5, so
// 128. Above 255 a binary sample takes two bytes, high byte first (01 F4 is 500). That string
// needs its length of 18 because it contains zero bytes.
TEST(PPMImage, SamplesAreScaledToTheMaximum) {
  struct TCase {
    const char* Name;
    std::string Data;
    std::uint32_t First, Second;
  } Cases[] = {
      {"text, max 15", "P3\n2 1\n15\n15 15 15 8 8 8\n", Px(255, 255, 255), Px(136, 136, 136)},
      {"binary, max 1000", std::string("P6 1 1 1000\n\x01\xF4\0\0\x03\xE8", 18), Px(128, 0, 255), 0},
      {"binary, max 255", "P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", Px(1, 2, 3), Px(4, 5, 6)},
      {"comments anywhere", "P3 # kind\n# size follows\n2 # width\n1\n255 # max\n1 2 3 # first\n4 5 6",
       Px(1, 2, 3), Px(4, 5, 6)},
      {"data ends early", "P3 2 1 255 9 9", 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDBitmap B;
    Load(B, C.Data);
    ASSERT_GE(B.Width(), 1);
    EXPECT_EQ(At(B, 0, 0), C.First);
    if (B.Width() > 1) EXPECT_EQ(At(B, 1, 0), C.Second);
  }
}

TEST(PPMImage, HeaderNumbers) {
  // A non-number gives 0 for the sizes (an empty picture) and 255 for the maximum.
  TDBitmap B;
  Load(B, "P6 x 2 255\n");
  EXPECT_TRUE(B.Empty());
  Load(B, "P6 1 1 max\n\x0A\x0B\x0C");
  EXPECT_EQ(At(B, 0, 0), Px(0x0A, 0x0B, 0x0C));  // the line end after "max" is skipped
}

TEST(PPMImage, OnlyP3AndP6) {
  // The conversion from const char* stops at the first zero byte, so the last case ends after its
  // header. The kind alone has to refuse it.
  for (const char* S : {"P5 1 1 255\n\x01", "P1 1 1\n1", "", "Q6 1 1 255\n\0\0\0"}) {
    try {
      TDBitmap B;
      Load(B, S);
      ADD_FAILURE() << S;
    } catch (const EInvalidGraphic& E) {
      EXPECT_STREQ(E.what(), "Only P3/P6 ppm picture is supported.");
    }
  }
}

TEST(PPMImage, SavesP6) {
  TDBitmap B;
  B.SetSize(2, 1, clNone);
  *B.PixelAddress(0, 0) = Px(1, 2, 3);
  *B.PixelAddress(1, 0) = Px(4, 5, 6);
  std::string S;
  TPPMImage(B).SaveToStream(S);
  EXPECT_EQ(S, std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06"));
  TDBitmap R;
  Load(R, S);
  EXPECT_EQ(At(R, 1, 0), Px(4, 5, 6));
}

}  // namespace
