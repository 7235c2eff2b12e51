/*
 * Builds TGA files in memory and checks how TTGAImage places their pixels, which files it refuses
 * and what it saves. TgaHeader supplies the header and the tests append packets or raw pixels in
 * blue, green, red order. Row order matters throughout: unless the descriptor says otherwise, the
 * first row in the file is the bottom row of the bitmap.
 */
#include <gtest/gtest.h>

#include "graphics/TGAImage.h"
#include "graphics/uPictureFiles.h"
#include "PictureTestSupport.h"

using namespace picturetest;

namespace {

// 18 bytes before the identification field: the type is at offset 2, the depth at 16 and the
// descriptor at 17. IdLength also adds that many zero bytes, which a loader must skip to find the
// pixels.
TBytes TgaHeader(int Type, int W, int H, int Bits, int Descriptor, int IdLength = 0, int ColorMapType = 0) {
  TBytes B;
  B.U8(unsigned(IdLength)).U8(unsigned(ColorMapType)).U8(unsigned(Type)).Zeros(9);
  B.U16(unsigned(W)).U16(unsigned(H)).U8(unsigned(Bits)).U8(unsigned(Descriptor));
  B.Zeros(std::size_t(IdLength));
  return B;
}

TEST(TGAImage, RunPacketsStopAtTheRowEnd) {
  // 3 x 2, bottom-up: a run of 5 copies starting at the last 2 pixels of the first row fills
  // those 2; the second row starts with a new packet.
  TBytes T = TgaHeader(10, 3, 2, 24, 0);
  // The high bit of a packet byte marks a run and the low seven bits hold the count less one, so
  // 0x84 is a run of 5.
  T.U8(0x00).U8(1).U8(2).U8(3);  // one literal pixel
  T.U8(0x84).U8(4).U8(5).U8(6);  // run of 5
  T.U8(0x82).U8(7).U8(8).U8(9);  // run of 3: the whole next row
  TDBitmap B;
  TTGAImage(B).LoadFromStream(T.S);
  ASSERT_EQ(B.Width(), 3);
  EXPECT_EQ(At(B, 0, 1), 0x030201u);
  EXPECT_EQ(At(B, 1, 1), 0x060504u);
  EXPECT_EQ(At(B, 2, 1), 0x060504u);
  EXPECT_EQ(At(B, 0, 0), 0x090807u);
  EXPECT_EQ(At(B, 2, 0), 0x090807u);
}

TEST(TGAImage, OriginsAndDepths) {
  struct TCase {
    const char* Name;
    int Descriptor, Bits;
    bool TopFirst;
  } Cases[] = {{"bottom 24", 0, 24, false}, {"top 24", 0x20, 24, true}, {"top 32 with alpha bits", 0x28, 32, true},
               {"bottom 32 with alpha bits", 0x08, 32, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Bit 0x20 of the descriptor puts the top row first. The low bits give the number of alpha
    // bits. The 3 identification bytes would shift every pixel if they were not skipped.
    TBytes T = TgaHeader(2, 2, 2, C.Bits, C.Descriptor, 3);
    const int Bpp = C.Bits / 8;
    for (int K = 0; K < 4; ++K) {
      T.U8(unsigned(10 * K)).U8(unsigned(10 * K + 1)).U8(unsigned(10 * K + 2));
      // The expected values have 0 in the top byte, so this alpha byte must not reach the bitmap.
      if (Bpp == 4) T.U8(0xFF);
    }
    TDBitmap B;
    TTGAImage(B).LoadFromStream(T.S);
    ASSERT_EQ(B.Height(), 2);
    const int FirstRow = C.TopFirst ? 0 : 1;
    EXPECT_EQ(At(B, 0, FirstRow), 0x020100u);
    EXPECT_EQ(At(B, 1, FirstRow), 0x0C0B0Au);
    EXPECT_EQ(At(B, 0, 1 - FirstRow), 0x161514u);
  }
}

TEST(TGAImage, FastPathTakesTheBlockAsItIs) {
  TBytes T = TgaHeader(2, 2, 1, 32, 0);
  // With no alpha bits declared and rows bottom-up, the fourth byte survives: 44 33 22 11 in the
  // file is read back as 0x11223344.
  T.U32(0x11223344).U32(0x55667788);
  TDBitmap B;
  TTGAImage(B).LoadFromStream(T.S);
  EXPECT_EQ(At(B, 0, 0), 0x11223344u);
  EXPECT_EQ(At(B, 1, 0), 0x55667788u);
}

TEST(TGAImage, OtherKindsAreRefused) {
  const std::string Message = "Only 24/32 bit color uncompressed tga image is supported.";
  // In turn: colour-mapped, greyscale, 16-bit, true colour with a colour map attached, and data
  // shorter than a header.
  const TBytes Cases[] = {TgaHeader(1, 2, 2, 8, 0, 0, 1), TgaHeader(3, 2, 2, 8, 0), TgaHeader(2, 2, 2, 16, 0),
                          TgaHeader(2, 2, 2, 24, 0, 0, 1), TBytes{"short"}};
  for (const TBytes& T : Cases) {
    TDBitmap B;
    try {
      TTGAImage(B).LoadFromStream(T.S);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& E) {
      EXPECT_EQ(E.what(), Message);
    }
    // A refusal must also leave the bitmap without a size.
    EXPECT_TRUE(B.Empty());
  }
}

TEST(TGAImage, SavesType2BottomUp32Bit) {
  TDBitmap B;
  B.SetSize(2, 2, clNone);
  *B.PixelAddress(0, 0) = 0x010203;
  *B.PixelAddress(1, 1) = 0x040506;
  std::string S;
  TTGAImage(B).SaveToStream(S);
  ASSERT_EQ(S.size(), 18u + 16u);
  EXPECT_EQ(S[2], 2);
  EXPECT_EQ(S[16], 32);
  EXPECT_EQ(S[17], 0);
  // Offset 22 is the second pixel of the bottom row, 18 + 4, and offset 26 starts the top row.
  EXPECT_EQ(S.substr(22, 4), std::string("\x06\x05\x04\0", 4));  // bottom row first
  EXPECT_EQ(S.substr(26, 4), std::string("\x03\x02\x01\0", 4));
}

}  // namespace
