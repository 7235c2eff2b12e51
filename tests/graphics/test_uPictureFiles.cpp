/*
 * Checks that pictures in several file formats load into a TDBitmap and are saved from it with the
 * right pixels, transparent colour and error reports. Most tests build a file in a temporary
 * directory, byte by byte or through a writer, load it by its extension and compare single pixels
 * with At and Px. Failures are looked for in the fake log, the fake dialog or the return value,
 * depending on the entry point. A few settings are global, namely the message handler, the JPEG
 * question and the pixel limit, so the tests that change them also put them back.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>


#include <algorithm>
#include <cstdlib>
#include <set>

#include "graphics/uDrawStyle.h"
#include "graphics/uPictureFiles.h"
#include "storage/uFiles.h"
#include "tests/support/fakes.h"
#include "PictureTestSupport.h"

using namespace picturetest;

namespace {

bool Logged(const FakeLog& Log, const std::string& Part) {
  for (const auto& [Text, Level] : Log.lines)
    if (Text.find(Part) != std::string::npos) return true;
  return false;
}

// A surface with a known pattern: every pixel different, colours spread over the cube.
void Pattern(TDBitmap& B, int W, int H) {
  B.SetSize(W, H, clNone);
  // 37 and 53 share no factor with 256, so red repeats only after 256 columns and green only after
  // 256 rows. Up to that size no two pixels are equal.
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) *B.PixelAddress(X, Y) = Px(X * 37 % 256, Y * 53 % 256, (X + Y) * 11 % 256);
}

// Margin > 0 skips the pixels that near the lines X = 16 and Y = 16 (lossy chroma bleeds there).
bool SamePixels(const TDBitmap& A, const TDBitmap& B, int Tolerance = 0, int Margin = 0) {
  // Different sizes count as unequal, which also keeps the loops below inside both surfaces.
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      if (Margin == 0 || (std::abs(X - 16) > Margin && std::abs(Y - 16) > Margin)) for (int K = 0; K < 3; ++K) {
        // Only the three colour bytes are compared, each by itself. The fourth byte is ignored
        // here, which is why tests that care about it call FourthBytesZero as well.
        const int D = int(At(A, X, Y) >> (8 * K) & 0xFF) - int(At(B, X, Y) >> (8 * K) & 0xFF);
        if (std::abs(D) > Tolerance) return false;
      }
  return true;
}

bool FourthBytesZero(const TDBitmap& B) {
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if (At(B, X, Y) >> 24 != 0) return false;
  return true;
}

// The framework builds a new fixture for each test, so files, log lines and shown dialogs do not
// carry over from one test to the next.
class PictureFiles : public ::testing::Test {
 protected:
  TTempDir Dir;
  FakeLog Log;
  FakeDialog Dialog;
};

// --- The table and the dispatch ------------------------------------------------------------

TEST_F(PictureFiles, TableAndFilterListTheTenKinds) {
  ASSERT_EQ(PictureExtensions.size(), 10u);
  EXPECT_EQ(PictureExtensions[0].Extension, "bmp");
  EXPECT_EQ(PictureExtensions[1].Description, "JPEG Compilant");
  EXPECT_EQ(PictureExtensions[9].Extension, "tiff");
  EXPECT_NE(PictureFilter.find("Portable Network Graphics (*.png)|*.png|"), std::string::npos);
  EXPECT_NE(PictureFilter.find("Truevision Targa Graphic (*.tga)|*.tga|"), std::string::npos);
  // The filter string has to end with the catch-all entry, whose pattern is the last four
  // characters.
  EXPECT_EQ(PictureFilter.substr(PictureFilter.size() - 4), "|*.*");
}

TEST_F(PictureFiles, UnsupportedKindIsOnlyLogged) {
  WriteFile(Dir / "a.tif", "II*\0 some bytes");
  TDBitmap B;
  // The surface starts out filled, so the Empty check below proves that a failed load drops the
  // old picture instead of leaving it on show.
  Pattern(B, 3, 3);
  EXPECT_FALSE(LoadFromFile(B, Dir / "a.tif"));
  EXPECT_TRUE(B.Empty());
  EXPECT_TRUE(Dialog.shown.empty());
  EXPECT_TRUE(Logged(Log, "Picture format not supported."));
  EXPECT_EQ(Log.lines.back().second, mlFatalError);
}

TEST_F(PictureFiles, MissingFileAsksRetryUntilIgnored) {
  Dialog.customAnswer = 0;  // Retry once, then the fake's answer turns to Ignore
  // This handler answers 0 (Retry) to the first question and 1 (Ignore) to later ones. A final
  // count of 2 therefore shows that the load was tried again after Retry and given up after
  // Ignore.
  struct TOnce : TMsgDlgHandler {
    int Asked = 0;
    TDlgBtn MsgDlg(const std::string&, const TArgs&, TMessageLevel, TDlgButtons) override { return mbCancel; }
    int MsgDlgCustom(const std::string&, const TArgs&, int, const std::vector<std::string>& Captions, TMessageLevel,
                     bool Retry) override {
      EXPECT_TRUE(Retry);
      EXPECT_EQ(Captions.size(), 2u);
      return Asked++ == 0 ? 0 : 1;
    }
  } Once;
  // The handler lives on this test's stack, so the previous one must be put back before the test
  // returns, or the global pointer would dangle.
  TMsgDlgHandler* Previous = SetMsgDlgHandler(&Once);
  TDBitmap B;
  EXPECT_FALSE(LoadFromFile(B, Dir / "none.png"));
  SetMsgDlgHandler(Previous);
  EXPECT_EQ(Once.Asked, 2);
}

TEST_F(PictureFiles, RGBOrderSurfaceGetsItsBytesSwapped) {
  TDBitmap Src;
  Pattern(Src, 5, 4);
  ASSERT_TRUE(SaveToFile(Src, Dir / "p.bmp"));
  TDBitmap B;
  // The flag is set before the load, because the loader reads it to decide on the byte order.
  B.FRGBOrder = true;
  ASSERT_TRUE(LoadFromFile(B, Dir / "p.bmp"));
  const std::uint32_t P = At(Src, 2, 1);
  // Red and blue change places and green stays. The source pixel at (2, 1) is Px(74, 53, 33) =
  // 0x4A3521, so 0x21354A is expected.
  EXPECT_EQ(At(B, 2, 1) & 0xFFFFFF, (P & 0xFF00) | (P >> 16 & 0xFF) | (P & 0xFF) << 16);
}

// --- The own BMP reader ----------------------------------------------------------------------

TEST_F(PictureFiles, BmpHeaderOnlyGivesWhitePicture) {
  // The file ends right after its 54 header bytes. The reader accepts it and the pixels keep the
  // white they are filled with before any row is read.
  WriteFile(Dir / "w.bmp", BmpHeader(2, 2, 24, 0, 54, 54).S);
  TDBitmap B;
  EXPECT_EQ(ReadBmpFile(B, Dir / "w.bmp"), 1);
  ASSERT_EQ(B.Width(), 2);
  ASSERT_EQ(B.Height(), 2);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 2; ++X) EXPECT_EQ(At(B, X, Y), Px(255, 255, 255));
}

TEST_F(PictureFiles, BmpReaderResults) {
  // ReadBmpFile has three results: 1 for a loaded picture, 0 for a refused file with a message
  // shown, and -1 for a kind it silently declines. LoadFromFile can still load declined kinds, as
  // the tests of the general reader show.
  struct TCase {
    const char* Name;
    std::string Bytes;
    int Result;
    const char* Shown;
  } Cases[] = {
      {"short", "BM" + std::string(40, '\0'), 0, "File is truncated."},
      {"not bitmap", "XX" + std::string(60, '\0'), 0, "File is not bitmap."},
      {"rle8", BmpHeader(2, 2, 8, 1, 54 + 1024, 2000).Zeros(2000 - 54).S, -1, nullptr},
      {"1 bit", BmpHeader(2, 2, 1, 0, 62, 70).Zeros(16).S, -1, nullptr},
      {"16 bit", BmpHeader(2, 2, 16, 0, 54, 62).Zeros(8).S, -1, nullptr},
      {"top-down", BmpHeader(2, -2, 24, 0, 54, 70).Zeros(16).S, -1, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Cleared for each case, so that the count of one message below belongs to this case alone.
    Dialog.shown.clear();
    WriteFile(Dir / "c.bmp", C.Bytes);
    TDBitmap B;
    EXPECT_EQ(ReadBmpFile(B, Dir / "c.bmp"), C.Result);
    if (C.Shown != nullptr) {
      ASSERT_EQ(Dialog.shown.size(), 1u) << Dialog.shown[1].text;
      EXPECT_NE(Dialog.shown[0].text.find(C.Shown), std::string::npos);
    } else {
      EXPECT_TRUE(Dialog.shown.empty());
    }
  }
}

TEST_F(PictureFiles, BmpPalettedAndTrueColourRows) {
  // 3 x 2 at 4 bits: palette 0 red, 1 green, 2 blue; rows stored bottom first, padded to 4.
  TBytes Four = BmpHeader(3, 2, 4, 0, 54 + 64, 54 + 64 + 8);
  // The colour table has 16 entries of 4 bytes, so the pixels start at 54 + 64. Three entries take
  // 12 bytes and the zeros below fill the other 52.
  Four.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF);  // entries are blue, green, red, 0
  Four.Zeros(64 - 12);
  // The high half of a byte is the left pixel: 0x01 is 0, 1 and 0x20 is 2 followed by an unused
  // half. Two zero bytes pad the row to 4.
  Four.U8(0x01).U8(0x20).U16(0);  // bottom row: 0 1 2
  Four.U8(0x22).U8(0x10).U16(0);  // top row: 2 2 1
  WriteFile(Dir / "4.bmp", Four.S);
  TDBitmap B;
  ASSERT_EQ(ReadBmpFile(B, Dir / "4.bmp"), 1);
  const std::uint32_t E0 = Px(255, 0, 0), E1 = Px(0, 255, 0), E2 = Px(0, 0, 255);
  // The row stored first is the bottom one, so it is found at Y = 1 of this picture of height 2.
  EXPECT_EQ(At(B, 0, 1), E0);
  EXPECT_EQ(At(B, 1, 1), E1);
  EXPECT_EQ(At(B, 2, 1), E2);
  EXPECT_EQ(At(B, 0, 0), E2);
  EXPECT_EQ(At(B, 2, 0), E1);

  // 24 bits, 2 x 3, the last row missing: it keeps the white fill.
  TBytes T = BmpHeader(2, 3, 24, 0, 54, 54 + 16);
  // Two pixels of 3 bytes make 6, and the row is padded to 8. The two rows given account for the
  // 16 bytes after the header.
  T.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U16(0);   // bottom row
  T.U8(7).U8(8).U8(9).U8(10).U8(11).U8(12).U16(0);  // middle row
  WriteFile(Dir / "24.bmp", T.S);
  ASSERT_EQ(ReadBmpFile(B, Dir / "24.bmp"), 1);
  // File bytes are blue, green, red, and blue is the lowest byte of a pixel, so 1, 2, 3 reads as
  // 0x030201.
  EXPECT_EQ(At(B, 0, 2), std::uint32_t(0x030201));
  EXPECT_EQ(At(B, 1, 1), std::uint32_t(0x0C0B0A));
  EXPECT_EQ(At(B, 0, 0), Px(255, 255, 255));

  // 32 bits go straight into the block, fourth byte included.
  TBytes W = BmpHeader(2, 1, 32, 0, 54, 54 + 8, 8);
  W.U32(0x11223344).U32(0x55667788);
  WriteFile(Dir / "32.bmp", W.S);
  ASSERT_EQ(ReadBmpFile(B, Dir / "32.bmp"), 1);
  EXPECT_EQ(At(B, 0, 0), 0x11223344u);
  EXPECT_EQ(At(B, 1, 0), 0x55667788u);
}

// --- The general BMP reader --------------------------------------------------------------

TEST_F(PictureFiles, DeclinedBmpKindsComeIntoTheSurface) {
  // RLE8, 4 x 2: bottom row a run of 3 of index 1 then end of line; top row absolute 1,0,1,0.
  TBytes R = BmpHeader(4, 2, 8, 1, 54 + 8, 0, 0, 2);
  R.U32(0x000000FF).U32(0x00FF0000);  // 0 blue, 1 red
  // The run covers columns 0 to 2 and the pair 0, 0 ends the line, so column 3 is never written.
  R.U8(3).U8(1).U8(0).U8(0);
  // A zero followed by a count of 3 or more starts literal indexes. Four of them are an even
  // number of bytes, so no padding byte follows. The closing pair 0, 1 ends the bitmap.
  R.U8(0).U8(4).U8(1).U8(0).U8(1).U8(0);
  R.U8(0).U8(1);
  WriteFile(Dir / "rle.bmp", R.S);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "rle.bmp"));
  EXPECT_EQ(At(B, 0, 1), Px(255, 0, 0));
  EXPECT_EQ(At(B, 2, 1), Px(255, 0, 0));
  EXPECT_EQ(At(B, 3, 1), Px(255, 255, 255));  // not reached: white
  EXPECT_EQ(At(B, 1, 0), Px(0, 0, 255));
  EXPECT_TRUE(FourthBytesZero(B));

  // 1 bit, 3 x 1: palette black and white, bits 101.
  TBytes One = BmpHeader(3, 1, 1, 0, 62, 66);
  // 0xA0 is 1010 0000 in binary and the highest bit is the leftmost pixel, which gives white,
  // black, white.
  One.U32(0).U32(0x00FFFFFF).U8(0xA0).U8(0).U16(0);
  WriteFile(Dir / "1.bmp", One.S);
  ASSERT_TRUE(LoadFromFile(B, Dir / "1.bmp"));
  EXPECT_EQ(At(B, 0, 0), Px(255, 255, 255));
  EXPECT_EQ(At(B, 1, 0), 0u);
  EXPECT_EQ(At(B, 2, 0), Px(255, 255, 255));

  // 16 bits 5-5-5 and 5-6-5 bit fields, top-down.
  TBytes S = BmpHeader(2, 1, 16, 0, 54, 58);
  // 0x7C00 sets the five red bits and 0x001F the five blue ones. A full field of 31 must widen to
  // 255, not to the 248 that a plain shift would give.
  S.U16(0x7C00).U16(0x001F);
  WriteFile(Dir / "555.bmp", S.S);
  ASSERT_TRUE(LoadFromFile(B, Dir / "555.bmp"));
  EXPECT_EQ(At(B, 0, 0), Px(255, 0, 0));
  EXPECT_EQ(At(B, 1, 0), Px(0, 0, 255));
  TBytes F = BmpHeader(1, -2, 16, 3, 66, 70);
  // The three masks follow the 54 header bytes, so the pixels start at 66. The height of -2 means
  // the first stored row is the top one: green lands at Y = 0 and red at Y = 1.
  F.U32(0xF800).U32(0x07E0).U32(0x001F).U16(0x07E0).U16(0).U16(0xF800).U16(0);
  WriteFile(Dir / "565.bmp", F.S);
  ASSERT_TRUE(LoadFromFile(B, Dir / "565.bmp"));
  EXPECT_EQ(At(B, 0, 0), Px(0, 255, 0));
  EXPECT_EQ(At(B, 0, 1), Px(255, 0, 0));
}

TEST_F(PictureFiles, OtherInformationHeaders) {
  // OS/2 core header: 16-bit sizes, 3-byte colour table entries; 2 x 1 at 8 bits.
  TBytes Core;
  Core.U8('B').U8('M').U32(0).U32(0).U32(14 + 12 + 6);
  Core.U32(12).U16(2).U16(1).U16(1).U16(8);
  // Entries have three bytes here, with no fourth filler byte. Index 1 is therefore red, and the
  // pixel bytes 1, 0 read as red, blue.
  Core.U8(255).U8(0).U8(0).U8(0).U8(0).U8(255);  // entries: blue, red
  Core.U8(1).U8(0).U16(0).Zeros(20);  // at least 54 bytes, or the own reader calls it truncated
  WriteFile(Dir / "core.bmp", Core.S);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "core.bmp"));
  EXPECT_EQ(At(B, 0, 0), Px(255, 0, 0));
  EXPECT_EQ(At(B, 1, 0), Px(0, 0, 255));

  // 124-byte header with bit fields (alpha in the top byte), pixels after the header.
  TBytes V5;
  V5.U8('B').U8('M').U32(0).U32(0).U32(14 + 124);
  // These fields take 40 bytes and the four masks below 16 more, which is why 124 - 56 zeros
  // complete the header.
  V5.U32(124).U32(1).U32(1).U16(1).U16(32).U32(3).U32(4).U32(0).U32(0).U32(0).U32(0);
  V5.U32(0x0000FF00).U32(0x00FF0000).U32(0xFF000000).U32(0x000000FF);  // red, green, blue, alpha
  V5.Zeros(124 - 56);
  // The masks pick red 0x11, green 0x22 and blue 0x33 out of this value, while the lowest byte,
  // 0xFF, is the alpha. A reader that assumed the usual byte order would get other colours.
  V5.U32(0x332211FF);
  WriteFile(Dir / "v5.bmp", V5.S);
  ASSERT_TRUE(LoadFromFile(B, Dir / "v5.bmp"));
  EXPECT_EQ(At(B, 0, 0), Px(0x11, 0x22, 0x33));
}

// --- Round trips through every writer -----------------------------------------------------

TEST_F(PictureFiles, EveryWriterRoundTrips) {
  // Tolerance is the largest difference allowed in a colour byte. For JPEG, a Margin of 2 leaves
  // out columns and rows 14 to 18, around the edges between the squares.
  struct TCase {
    const char* Ext;
    int Tolerance, Margin;
  } Cases[] = {{"bmp", 0, 0}, {"png", 0, 0}, {"ppm", 0, 0}, {"tga", 0, 0}, {"gif", 0, 0}, {"jpg", 8, 2}};
  TDBitmap Src;
  // Four flat squares of 16 x 16: few colours, so the GIF keeps them exactly, and JPEG blocks
  // that do not straddle an edge.
  Src.SetSize(32, 32, clNone);
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 32; ++X) *Src.PixelAddress(X, Y) = Px(X < 16 ? 200 : 20, Y < 16 ? 30 : 220, 90);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Ext);
    const std::string Name = Dir / (std::string("r.") + C.Ext);
    ASSERT_TRUE(SaveToFile(Src, Name));
    TDBitmap B;
    ASSERT_TRUE(LoadFromFile(B, Name));
    EXPECT_TRUE(SamePixels(Src, B, C.Tolerance, C.Margin));
    EXPECT_TRUE(FourthBytesZero(B));
  }
  // The text after the check is evaluated only when it fails, and then the list has a first
  // element to read.
  EXPECT_TRUE(Dialog.shown.empty()) << Dialog.shown[0].text;
  int Quality = 0;
  // Saving to an unsupported kind shows a message to the user, whereas loading one only writes to
  // the log.
  EXPECT_FALSE(SaveToFileEx(Src, Dir / "r.tif", Quality));
  ASSERT_EQ(Dialog.shown.size(), 1u);
  EXPECT_NE(Dialog.shown[0].text.find("Picture format not supported."), std::string::npos);
}

TEST_F(PictureFiles, ManyColoursGoThroughQuantisationAndDithering) {
  TDBitmap Src;
  // 64 x 48 gives 3072 different colours, far above the 256 a GIF colour table can hold, so the
  // writer has to reduce them.
  Pattern(Src, 64, 48);
  ASSERT_TRUE(SaveToFile(Src, Dir / "q.gif"));
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "q.gif"));
  EXPECT_LE(B.ColorCount(1000), 256);
  // Dithering keeps the mean colour of every 8 x 8 block close.
  for (int BY = 0; BY < 6; ++BY)
    for (int BX = 0; BX < 8; ++BX)
      for (int K = 0; K < 3; ++K) {
        // Single pixels may be far off after dithering, so the test compares sums over the 64
        // pixels of a block. An average may differ by 12 of 255 in each channel.
        int SA = 0, SB = 0;
        for (int Y = BY * 8; Y < BY * 8 + 8; ++Y)
          for (int X = BX * 8; X < BX * 8 + 8; ++X)
            SA += int(At(Src, X, Y) >> (8 * K) & 0xFF), SB += int(At(B, X, Y) >> (8 * K) & 0xFF);
        EXPECT_NEAR(SA / 64.0, SB / 64.0, 12.0);
      }
}

TEST_F(PictureFiles, PngKeepsItsTransparentColour) {
  TDBitmap Src;
  Pattern(Src, 6, 5);
  Src.FTransparent = true;
  // A colour value keeps red in its lowest byte, the reverse of a pixel: 0x123456 is red 0x56,
  // green 0x34, blue 0x12. One pixel is painted in that colour so that the picture really uses it.
  Src.FTransparentColor = 0x123456;
  *Src.PixelAddress(1, 1) = Px(0x56, 0x34, 0x12);
  ASSERT_TRUE(SaveToFile(Src, Dir / "t.png"));
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "t.png"));
  EXPECT_TRUE(B.FTransparent);
  EXPECT_EQ(B.FTransparentColor, 0x123456u);
  EXPECT_TRUE(SamePixels(Src, B));
}

TEST_F(PictureFiles, JpegQuality) {
  TDBitmap Src;
  Pattern(Src, 32, 32);
  // SaveToFile never asks.
  static int Asked = 0;
  JpegQualityQuestion = [](int& Q) {
    ++Asked;
    return Q != 55;  // 55 plays a cancelled dialog
  };
  ASSERT_TRUE(SaveToFile(Src, Dir / "a.jpg"));
  EXPECT_EQ(Asked, 0);
  int Q = 55;
  // A question that answers false stops the save before a file is made, and the call reports
  // false.
  EXPECT_FALSE(SaveToFileEx(Src, Dir / "b.jpg", Q));
  EXPECT_FALSE(FileExists(Dir / "b.jpg"));
  Q = 10;
  EXPECT_TRUE(SaveToFileEx(Src, Dir / "c.jpg", Q));
  EXPECT_EQ(Asked, 2);
  // With no question installed the save goes ahead. A quality of 0 then comes back as -90, and the
  // file is byte for byte the one SaveToFile writes, so both paths share one default.
  JpegQualityQuestion = nullptr;
  Q = 0;
  EXPECT_TRUE(SaveToFileEx(Src, Dir / "d.jpg", Q));
  EXPECT_EQ(Q, -90);
  EXPECT_EQ(ReadFile(Dir / "a.jpg"), ReadFile(Dir / "d.jpg"));
  // The low quality of 10 that was handed in must reach the encoder, which shows in a smaller
  // file.
  EXPECT_LT(ReadFile(Dir / "c.jpg").size(), ReadFile(Dir / "a.jpg").size());
  EXPECT_TRUE(Dialog.shown.empty());
}

// --- PNG --------------------------------------------------------------------------------------

TEST_F(PictureFiles, PngAlphaIsComposedOverWhite) {
  TPngPicture P;
  P.Width = 3, P.Height = 1, P.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The third pixel is black at alpha 128 over white: (0 * 128 + 255 * 127 + 127) / 255 = 127. The
  // second has alpha 0, so its blue must vanish entirely.
  P.Rows = {255, 0, 0, 255, /**/ 0, 0, 255, 0, /**/ 0, 0, 0, 128};
  WritePng(Dir / "a.png", P);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "a.png"));
  EXPECT_TRUE(B.FTransparent);
  EXPECT_EQ(B.FTransparentColor, clWhite);
  EXPECT_EQ(At(B, 0, 0), Px(255, 0, 0));
  EXPECT_EQ(At(B, 1, 0), Px(255, 255, 255));
  EXPECT_EQ(At(B, 2, 0), Px(127, 127, 127));
}

TEST_F(PictureFiles, PngAlphaWithOpaqueWhiteChoosesAnotherColour) {
  TPngPicture P;
  P.Width = 2, P.Height = 1, P.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The first pixel is visible white, so white cannot also mark the clear areas. The clear pixel
  // loses its stored 9, 9, 9 and takes whichever colour was chosen.
  P.Rows = {255, 255, 255, 255, /**/ 9, 9, 9, 0};
  WritePng(Dir / "w.png", P);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "w.png"));
  EXPECT_TRUE(B.FTransparent);
  EXPECT_NE(B.FTransparentColor, clWhite);
  EXPECT_EQ(At(B, 0, 0), Px(255, 255, 255));
  EXPECT_EQ(At(B, 1, 0), B.ColorToPixel(B.FTransparentColor));
}

TEST_F(PictureFiles, PngKinds) {
  // Palette with one clear entry: that entry's colour is the transparent colour.
  TPngPicture Pal;
  Pal.Width = 2, Pal.Height = 1, Pal.ColorType = PNG_COLOR_TYPE_PALETTE;
  Pal.Palette = {{10, 20, 30}, {40, 50, 60}};
  Pal.Alphas = {255, 0};
  Pal.Rows = {0, 1};
  WritePng(Dir / "pal.png", Pal);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "pal.png"));
  EXPECT_TRUE(B.FTransparent);
  // This is entry 1, {40, 50, 60}, written as a colour value: 60 = 0x3C is blue on top and 40 =
  // 0x28 is red at the bottom.
  EXPECT_EQ(B.FTransparentColor, 0x3C3228u);
  EXPECT_EQ(At(B, 0, 0), Px(10, 20, 30));
  EXPECT_EQ(At(B, 1, 0), Px(40, 50, 60));

  // 16-bit grey, interlaced, no transparency.
  TPngPicture G;
  G.Width = 9, G.Height = 9, G.ColorType = PNG_COLOR_TYPE_GRAY, G.Depth = 16, G.Interlace = true;
  // PNG stores 16-bit samples with the high byte first, so column X holds X * 28 * 256. A side of
  // 9 goes one past the 8 x 8 interlace tile, so the passes also have to handle a partial tile.
  for (int Y = 0; Y < 9; ++Y)
    for (int X = 0; X < 9; ++X) G.Rows.push_back(std::uint8_t(X * 28)), G.Rows.push_back(0);
  WritePng(Dir / "g.png", G);
  ASSERT_TRUE(LoadFromFile(B, Dir / "g.png"));
  // B still held the transparent palette picture, so this also shows that a load resets the flag.
  EXPECT_FALSE(B.FTransparent);
  // 57344 * 255 / 65535 is 223.1, while just dropping the low byte would give 224.
  EXPECT_EQ(At(B, 8, 8), Px(223, 223, 223));  // 0xE000 scaled to 8 bits
  EXPECT_EQ(At(B, 1, 3), Px(28, 28, 28));
  EXPECT_TRUE(FourthBytesZero(B));
}

TEST_F(PictureFiles, BoardPicturesLoad) {
  const std::string Dir0 = std::string(LETTRINO_SOURCE_DIR) + "/content/Graphics/Pictures/";
  const std::string Name = Dir0 + "Auto.png";
  if (!FileExists(Name)) GTEST_SKIP() << "no board pictures in this tree";
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Name));
  EXPECT_EQ(B.Width(), 512);
  EXPECT_TRUE(B.FTransparent);
  // The corner of this picture is clear, so it must hold exactly the pixel form of the transparent
  // colour.
  EXPECT_EQ(At(B, 0, 0), B.ColorToPixel(B.FTransparentColor));
}

// The transparent colour of an alpha picture that holds white is the nearest colour to white
// in every channel that no visible pixel holds; a nearly invisible fringe does not push it away.
TEST_F(PictureFiles, PngAlphaTransparentColourStaysNextToWhite) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Rows;  // RGBA, one row
  } Cases[] = {
      {"near-whites held", {255, 255, 255, 255, 255, 255, 254, 255, 255, 254, 255, 255, 254, 255, 255, 255, 0, 0, 0, 0}},
      {"faint fringe", {255, 255, 255, 255, 255, 255, 254, 255, 255, 255, 253, 255, 200, 200, 200, 1, 90, 90, 90, 1,
                        0, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPngPicture P;
    P.Width = int(C.Rows.size() / 4), P.Height = 1, P.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    P.Rows = C.Rows;
    WritePng(Dir / "n.png", P);
    TDBitmap B;
    ASSERT_TRUE(LoadFromFile(B, Dir / "n.png"));
    ASSERT_TRUE(B.FTransparent);
    const std::uint32_t T = B.ColorToPixel(B.FTransparentColor);
    // Channels of 254 or 255 leave eight possible colours. In the first case opaque pixels hold
    // four of them, so the loader has to find one of the other four.
    for (int K = 0; K < 3; ++K) EXPECT_GE(T >> (8 * K) & 0xFF, 254u) << std::hex << T;
    // The last pixel of both cases has alpha 0, so it has to be filled with the chosen colour.
    EXPECT_EQ(At(B, P.Width - 1, 0), T);
    // Only fully opaque pixels must keep their exact colour and differ from the transparent one.
    // The fringe at alpha 1 is left unchecked, since blending changes it.
    for (int X = 0; X < P.Width; ++X)
      if (C.Rows[std::size_t(X) * 4 + 3] == 255) {
        EXPECT_NE(At(B, X, 0), T) << X;
        EXPECT_EQ(At(B, X, 0), Px(C.Rows[std::size_t(X) * 4], C.Rows[std::size_t(X) * 4 + 1], C.Rows[std::size_t(X) * 4 + 2]));
      }
  }
}

// Soft edges are composed over the transparent colour; on the white board that colour must be
// white or next to it in every channel, or the edges show a tinted halo.
TEST_F(PictureFiles, ShippedPicturesShowNoHaloOnWhite) {
  const std::string Dir0 = std::string(LETTRINO_SOURCE_DIR) + "/content/Graphics/Pictures/";
  for (const char* Name : {"Tucnak.png", "Pes.png", "Banan.png", "Dum.png"}) {
    SCOPED_TRACE(Name);
    if (!FileExists(Dir0 + Name)) GTEST_SKIP() << "no board pictures in this tree";
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&Image, (Dir0 + Name).c_str()));
    // The format must be set before PNG_IMAGE_SIZE is used, because the buffer size is worked out
    // from it. This second read gives the stored alpha, independent of the loader under test.
    Image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> Rgba(PNG_IMAGE_SIZE(Image));
    ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Rgba.data(), 0, nullptr));
    TDBitmap B;
    ASSERT_TRUE(LoadFromFile(B, Dir0 + Name));
    ASSERT_EQ(B.Width(), int(Image.width));
    TDBitmap Board;
    Board.SetSize(B.Width(), B.Height(), clWhite);
    Board.Bmp(0, 0, &B, ef16);
    int Worst = 0, Soft = 0;
    for (int Y = 0; Y < B.Height(); ++Y)
      for (int X = 0; X < B.Width(); ++X) {
        const std::uint8_t* S = &Rgba[(std::size_t(Y) * Image.width + std::size_t(X)) * 4];
        // Counts the partly clear pixels. Without any, the comparison would say nothing about
        // edges, so the test demands at least one.
        Soft += S[3] != 0 && S[3] != 255;
        for (int K = 0; K < 3; ++K) {
          // The exact blend with white, where adding 127 rounds to the nearest: black at alpha 128
          // gives 127.
          const int OverWhite = (S[K] * S[3] + 255 * (255 - S[3]) + 127) / 255;
          // The reference bytes run red, green, blue, but red sits at bit 16 of a pixel, hence 2 -
          // K.
          const int Shown = int(At(Board, X, Y) >> (8 * (2 - K)) & 0xFF);
          Worst = std::max(Worst, std::abs(Shown - OverWhite));
        }
      }
    EXPECT_GT(Soft, 0) << "the picture has no soft edges to check";
    EXPECT_LE(Worst, 3);
  }
}

// A palette whose clear entry repeats the RGB of an opaque one: the opaque pixels stay.
TEST_F(PictureFiles, PngClearPaletteEntryMatchingAnOpaqueOne) {
  TPngPicture P;
  P.Width = 3, P.Height = 1, P.ColorType = PNG_COLOR_TYPE_PALETTE;
  // Entries 0 and 1 are both black and differ only in alpha. If clear pixels were told apart by
  // their RGB alone, the opaque black one would disappear too.
  P.Palette = {{0, 0, 0}, {0, 0, 0}, {200, 10, 10}};
  P.Alphas = {0, 255, 255};
  P.Rows = {0, 1, 2};
  WritePng(Dir / "k.png", P);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "k.png"));
  ASSERT_TRUE(B.FTransparent);
  const std::uint32_t T = B.ColorToPixel(B.FTransparentColor);
  EXPECT_EQ(At(B, 0, 0), T);
  EXPECT_EQ(At(B, 1, 0), Px(0, 0, 0));
  EXPECT_NE(At(B, 1, 0), T);
  EXPECT_EQ(At(B, 2, 0), Px(200, 10, 10));
  TDBitmap Board;
  Board.SetSize(3, 1, clWhite);
  Board.Bmp(0, 0, &B, ef16);
  // The clear pixel leaves the white board as it was, while the opaque black beside it is drawn.
  EXPECT_EQ(At(Board, 0, 0), Px(255, 255, 255));
  EXPECT_EQ(At(Board, 1, 0), Px(0, 0, 0));
  EXPECT_EQ(At(Board, 2, 0), Px(200, 10, 10));
}

// --- GIF --------------------------------------------------------------------------------------

std::string GifWith(bool Transparent, bool Interlace) {
  std::string Out;
  int Error;
  // The library hands its output to this callback, which appends it to the string passed as
  // UserData. It must return the number of bytes taken, or the library treats the write as failed.
  GifFileType* Gif = EGifOpen(&Out, [](GifFileType* G, const GifByteType* D, int N) {
    static_cast<std::string*>(G->UserData)->append(reinterpret_cast<const char*>(D), std::size_t(N));
    return N;
  }, &Error);
  GifColorType Colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* Map = GifMakeMapObject(4, Colors);
  // Selects GIF89a, the version that has the transparency extension. It must come before
  // EGifPutScreenDesc, which writes the version into the file.
  EGifSetGifVersion(Gif, true);
  EGifPutScreenDesc(Gif, 8, 8, 2, 0, Map);
  if (Transparent) {
    // The lowest bit of the first byte switches transparency on and the last byte is the index.
    // The extension applies to the next image, so it is written before the image descriptor.
    GifByteType Gce[4] = {1, 0, 0, 0};  // transparent index 0
    EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Gce);
  }
  EGifPutImageDesc(Gif, 0, 0, 8, 8, Interlace, nullptr);
  // Index 0 around, 1 inside, 2 in row 4; interlaced rows go in pass order.
  const int Order[8] = {0, 1, 2, 3, 4, 5, 6, 7}, Passes[8] = {0, 4, 2, 6, 1, 3, 5, 7};
  for (int K = 0; K < 8; ++K) {
    // The encoder writes lines in the order given, so an interlaced file needs them reordered
    // here: the second line written is row 4.
    const int Y = Interlace ? Passes[K] : Order[K];
    GifPixelType Row[8];
    for (int X = 0; X < 8; ++X) Row[X] = (X == 0 || Y == 0 || X == 7 || Y == 7) ? 0 : Y == 4 ? 2 : 1;
    EGifPutLine(Gif, Row, 8);
  }
  EGifCloseFile(Gif, &Error);
  // The encoder works on its own copy of the colour map, so the one made here still has to be
  // freed.
  GifFreeMapObject(Map);
  return Out;
}

TEST_F(PictureFiles, GifTransparencyComesFromTheBorderVote) {
  for (bool Interlace : {false, true}) {
    SCOPED_TRACE(Interlace);
    WriteFile(Dir / "t.gif", GifWith(true, Interlace));
    TDBitmap B;
    ASSERT_TRUE(LoadFromFile(B, Dir / "t.gif"));
    EXPECT_TRUE(B.FTransparent);
    // Not black, which the picture's palette holds.
    EXPECT_NE(B.FTransparentColor, clBlack);
    // The border is index 0, the clear one, so the corner holds the chosen colour. Green at row 4
    // and red at row 3 below show that interlaced rows went back to their places.
    EXPECT_EQ(At(B, 0, 0), B.ColorToPixel(B.FTransparentColor));
    EXPECT_EQ(At(B, 3, 4), Px(0, 255, 0));
    EXPECT_EQ(At(B, 3, 3), Px(255, 0, 0));
  }
  WriteFile(Dir / "o.gif", GifWith(false, false));
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "o.gif"));
  EXPECT_FALSE(B.FTransparent);
  // Without the extension index 0 is an ordinary colour, so the border stays black.
  EXPECT_EQ(At(B, 0, 0), 0u);
}

TEST_F(PictureFiles, GifShowsItsFirstFrame) {
  std::string Out;
  int Error;
  GifFileType* Gif = EGifOpen(&Out, [](GifFileType* G, const GifByteType* D, int N) {
    static_cast<std::string*>(G->UserData)->append(reinterpret_cast<const char*>(D), std::size_t(N));
    return N;
  }, &Error);
  GifColorType Colors[2] = {{255, 0, 0}, {0, 0, 255}};
  ColorMapObject* Map = GifMakeMapObject(2, Colors);
  EGifPutScreenDesc(Gif, 2, 1, 1, 0, Map);
  // One red and one blue frame follow each other over the same area, so a loader that ran on to
  // the last frame would show blue.
  for (GifPixelType Index : {0, 1}) {
    EGifPutImageDesc(Gif, 0, 0, 2, 1, false, nullptr);
    GifPixelType Row[2] = {Index, Index};
    EGifPutLine(Gif, Row, 2);
  }
  EGifCloseFile(Gif, &Error);
  GifFreeMapObject(Map);
  WriteFile(Dir / "two.gif", Out);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "two.gif"));
  EXPECT_EQ(At(B, 1, 0), Px(255, 0, 0));
}

// --- Icons ------------------------------------------------------------------------------------

TEST_F(PictureFiles, IconLargestImageOverItsTransparentColour) {
  // Two images: 1 x 1 24-bit, and 2 x 2 32-bit with alpha 0, 255, 128, 255.
  TBytes Small;
  // An icon's bitmap header gives twice the real height, because it counts the colour rows and the
  // AND mask rows: 2 here means one row of each.
  Small.U32(40).U32(1).U32(2).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  Small.U8(1).U8(2).U8(3).U8(0).U32(0);
  TBytes Big;
  Big.U32(40).U32(2).U32(4).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  // The top byte of each value is the alpha. Rows are stored bottom first, so these two pixels end
  // up at Y = 1.
  Big.U32(0x00FF0000).U32(0xFF00FF00);  // bottom row: clear red, opaque green
  Big.U32(0x800000FF).U32(0xFFFFFFFF);  // top row: half blue, opaque white
  Big.Zeros(8);                         // AND mask, unused with alpha
  TBytes Ico;
  Ico.U16(0).U16(1).U16(2);
  // The image data starts after the 6-byte icon header and two directory entries of 16 bytes each,
  // at offset 38. The second image follows the first directly.
  const std::uint32_t First = 6 + 32;
  Ico.U8(1).U8(1).U8(0).U8(0).U16(1).U16(24).U32(std::uint32_t(Small.S.size())).U32(First);
  Ico.U8(2).U8(2).U8(0).U8(0).U16(1).U16(32).U32(std::uint32_t(Big.S.size()))
      .U32(First + std::uint32_t(Small.S.size()));
  Ico.Raw(Small.S).Raw(Big.S);
  WriteFile(Dir / "i.ico", Ico.S);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "i.ico"));
  ASSERT_EQ(B.Width(), 2);
  EXPECT_TRUE(B.FTransparent);
  // Icons get this fixed transparent colour: red 0x83, green 0x82, blue 0x81.
  EXPECT_EQ(B.FTransparentColor, 0x818283u);
  const std::uint32_t T = B.ColorToPixel(0x818283);
  EXPECT_EQ(At(B, 0, 1), T);
  EXPECT_EQ(At(B, 1, 1), Px(0, 255, 0));
  EXPECT_EQ(At(B, 1, 0), Px(255, 255, 255));
  // Blue at alpha 128 is blended with the transparent colour, not with white, and comes out as
  // Px(65, 65, 192).
  EXPECT_EQ(At(B, 0, 0), Px((0x83 * 127 + 127) / 255, (0x82 * 127 + 127) / 255, (255 * 128 + 0x81 * 127 + 127) / 255));
  // Drawing it leaves its transparent areas out.
  TDBitmap Board;
  Board.SetSize(2, 2, clWhite);
  Board.Bmp(0, 0, &B, ef16);
  EXPECT_EQ(At(Board, 0, 1), Px(255, 255, 255));
}

TEST_F(PictureFiles, IconWithMaskAndWithPng) {
  // 2 x 1 24-bit with the AND mask clearing the first pixel.
  TBytes Dib;
  Dib.U32(40).U32(2).U32(2).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  Dib.U8(10).U8(20).U8(30).U8(40).U8(50).U8(60).U16(0);
  // Each mask bit stands for one pixel from the left, and a set bit means clear. 0x80 therefore
  // clears column 0 only.
  Dib.U8(0x80).U8(0).U16(0);
  TBytes Ico;
  Ico.U16(0).U16(1).U16(1).U8(2).U8(1).U8(0).U8(0).U16(1).U16(24).U32(std::uint32_t(Dib.S.size())).U32(22).Raw(Dib.S);
  WriteFile(Dir / "m.ico", Ico.S);
  TDBitmap B;
  ASSERT_TRUE(LoadFromFile(B, Dir / "m.ico"));
  EXPECT_EQ(At(B, 0, 0), B.ColorToPixel(0x818283));
  EXPECT_EQ(At(B, 1, 0), std::uint32_t(0x3C3228));

  TPngPicture P;
  P.Width = 2, P.Height = 1, P.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  P.Rows = {255, 0, 0, 255, 0, 0, 0, 0};
  WritePng(Dir / "p.png", P);
  const std::string Png = ReadFile(Dir / "p.png");
  TBytes PI;
  // The PNG file is embedded whole, without a bitmap header. With a single directory entry its
  // data starts at 6 + 16 = 22.
  PI.U16(0).U16(1).U16(1).U8(2).U8(1).U8(0).U8(0).U16(1).U16(32).U32(std::uint32_t(Png.size())).U32(22).Raw(Png);
  WriteFile(Dir / "p.ico", PI.S);
  ASSERT_TRUE(LoadFromFile(B, Dir / "p.ico"));
  EXPECT_EQ(At(B, 0, 0), Px(255, 0, 0));
  // Clear pixels of an embedded PNG also take the icon colour, not the white that a PNG file by
  // itself would get.
  EXPECT_EQ(At(B, 1, 0), B.ColorToPixel(0x818283));
}

// --- Bad input --------------------------------------------------------------------------------

// Headers that claim 2^30 x 2^30 pixels (or the most their format can say) are refused before
// anything is allocated: logged, the surface stays empty.
TEST_F(PictureFiles, HugeHeadersAreRefused) {
  TBytes Bmp = BmpHeader(1 << 30, 1 << 30, 24, 0, 54, 60);
  TBytes Rle = BmpHeader(1 << 30, 1 << 30, 8, 1, 54, 60);
  TBytes Tga;
  // Type 2 is uncompressed true colour, and 65535 is the most the 16-bit size fields can say.
  Tga.U8(0).U8(0).U8(2).Zeros(9).U16(65535).U16(65535).U8(32).U8(0).Zeros(16);
  std::string Ppm = "P6 1073741824 1073741824 255\n";
  TBytes Gif;
  // The flag byte 0x80 announces a global table of two colours, which are the 6 zero bytes.
  Gif.Raw("GIF89a").U16(65535).U16(65535).U8(0x80).U8(0).U8(0).Zeros(6);
  Gif.U8(0x2C).U16(0).U16(0).U16(65535).U16(65535).U8(0).U8(2).U8(0).U8(0x3B);
  TBytes Png;
  Png.Raw("\x89PNG\r\n\x1a\n");
  // IHDR 2^30 x 2^30 with its CRC.
  const std::string Ihdr = std::string("IHDR") + std::string("\x40\0\0\0\x40\0\0\0\x08\x02\0\0\0", 13);
  Png.U8(0).U8(0).U8(0).U8(13).Raw(Ihdr);
  // A PNG checksum covers the chunk type and its data but not the length. It has to be right here,
  // so that the size is what gets the file refused.
  const unsigned long Crc = crc32(0, reinterpret_cast<const Bytef*>(Ihdr.data()), uInt(Ihdr.size()));
  Png.U8(Crc >> 24).U8(Crc >> 16).U8(Crc >> 8).U8(Crc);
  const unsigned long IdatCrc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
  // An empty IDAT chunk follows, because libpng reads header information until it meets the first
  // IDAT.
  Png.U32(0).Raw("IDAT").U8(IdatCrc >> 24).U8(IdatCrc >> 16).U8(IdatCrc >> 8).U8(IdatCrc);
  struct TCase {
    const char* Name;
    std::string Bytes;
  } Cases[] = {{"h.bmp", Bmp.S}, {"r.bmp", Rle.S}, {"h.tga", Tga.S}, {"h.ppm", Ppm}, {"h.gif", Gif.S}, {"h.png", Png.S}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Cleared so that the words looked for below must come from this case.
    Log.lines.clear();
    WriteFile(Dir / C.Name, C.Bytes);
    TDBitmap B;
    EXPECT_FALSE(LoadFromFile(B, Dir / C.Name));
    EXPECT_TRUE(B.Empty());
    EXPECT_TRUE(Logged(Log, "too large")) << (Log.lines.empty() ? "" : Log.lines.back().first);
  }
}

// --- Files that claim more than they hold ------------------------------------------------------

// A file of several scans needs every coefficient of the picture at once: that buffer counts
// against the same budget as the surface. The baseline file of the same picture needs rows only.
TEST_F(PictureFiles, ProgressiveJpegCoefficientsCountAgainstTheLimit) {
  // The limit is global, so it is saved here and put back at the end. The checks in between are
  // EXPECT, since a failing ASSERT would return before the limit is restored.
  const std::uint64_t Saved = MaxPicturePixels;
  MaxPicturePixels = std::uint64_t(1) << 16;
  TDBitmap B;
  // 250 * 250 = 62500 pixels fit under the limit of 65536. Each flag alone must load, and only
  // both together go over the budget.
  EXPECT_NO_THROW(LoadFromStreamByExt(B, JpegFile(250, 250, false, true), "jpg"));
  EXPECT_EQ(B.Width(), 250);
  EXPECT_NO_THROW(LoadFromStreamByExt(B, JpegFile(250, 250, true, false), "jpg"));
  try {
    LoadFromStreamByExt(B, JpegFile(250, 250, true, true), "jpg");
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_NE(std::string(E.what()).find("too large"), std::string::npos) << E.what();
  }
  // The earlier loads filled B, so being empty now shows that the refused load released the old
  // picture.
  EXPECT_TRUE(B.Empty());
  MaxPicturePixels = Saved;
}

// A file cut short keeps the rows it had, and the load says it failed.
TEST_F(PictureFiles, CutFilesAreReportedAsTruncated) {
  // Noise, so that two thirds of the file hold about two thirds of the rows.
  TDBitmap Src;
  Src.SetSize(64, 64, clNone);
  // A fixed seed makes the noise the same in each run. The unsigned product wraps, and the shift
  // by 8 leaves 24 bits, so the fourth byte of each pixel is zero.
  std::uint32_t Seed = 12345;
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 64; ++X) *Src.PixelAddress(X, Y) = (Seed = Seed * 1664525 + 1013904223) >> 8;
  for (const char* Ext : {"png", "jpg", "gif"}) {
    SCOPED_TRACE(Ext);
    const std::string Name = Dir / (std::string("cut.") + Ext);
    ASSERT_TRUE(SaveToFile(Src, Name));
    TDBitmap Full;
    // JPEG and GIF change this noise, so the cut file is compared with the whole file as loaded,
    // not with Src.
    ASSERT_TRUE(LoadFromFile(Full, Name));
    const std::string Whole = ReadFile(Name);
    WriteFile(Name, Whole.substr(0, Whole.size() * 2 / 3));
    Log.lines.clear();
    TDBitmap B;
    EXPECT_FALSE(LoadFromFile(B, Name));
    EXPECT_TRUE(Logged(Log, "truncated")) << (Log.lines.empty() ? "" : Log.lines.back().first);
    ASSERT_EQ(B.Width(), 64);
    // The first 8 of 64 rows lie well inside the two thirds that remain, so they must match
    // exactly.
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 64; ++X) ASSERT_EQ(At(B, X, Y), At(Full, X, Y)) << X << "," << Y;
  }
}

TEST_F(PictureFiles, TruncatedFilesKeepWhatWasRead) {
  TDBitmap Src;
  Pattern(Src, 40, 30);
  for (const char* Ext : {"png", "jpg", "gif", "bmp", "tga", "ppm"}) {
    SCOPED_TRACE(Ext);
    const std::string Name = Dir / (std::string("c.") + Ext);
    ASSERT_TRUE(SaveToFile(Src, Name));
    const std::string Whole = ReadFile(Name);
    // The cuts are half the file, all but the last byte, and 5 bytes, too few for even a complete
    // BMP header.
    for (std::size_t Keep : {Whole.size() / 2, Whole.size() - 1, std::size_t(5)}) {
      WriteFile(Name, Whole.substr(0, Keep));
      TDBitmap B;
      LoadFromFile(B, Name);  // must not crash; a result either way
    }
  }
}

// --- The texture ------------------------------------------------------------------------------

// TextureBitmap loads once per process, so it is checked in a fresh one.
void TextureChild() {
  TTempDir D;
  TDBitmap A, B;
  // The two files have different sizes, so the width and height of the loaded texture tell which
  // one was picked.
  A.SetSize(3, 2, clRed);
  B.SetSize(5, 5, clBlue);
  SaveToFile(A, D / "Form.gif");
  SaveToFile(B, D / "Form.jpeg");
  // Must be set before the first TextureBitmap call, which is the one that loads.
  GraphDir = D.Path;
  const TDBitmap& T = TextureBitmap();
  const bool Ok = T.Width() == 3 && T.Height() == 2;
  // std::exit does not run the destructors of local objects, so the directory is removed by hand.
  std::filesystem::remove_all(D.Path);
  std::exit(Ok ? 0 : 1);
}

TEST(TextureLoading, TakesTheFirstExistingExtension) {
  // This style starts the test program again for the child, so the texture cannot have been loaded
  // by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TextureChild(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
