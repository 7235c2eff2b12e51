/*
 * Reads a pixmap by running its header through the general tokenizer, then takes the samples
 * either as raw bytes from where the parser stopped or as further number tokens. Both paths bring
 * samples to 0 … 255 and pack them into surface rows from the first down; data that ends early
 * simply ends the loop. Writing always produces the binary form, picking the red and blue bytes by
 * the surface's channel order.
 */
#include "graphics/PPMImage.h"

#include <cmath>

#include "expr/uDParser.h"
#include "graphics/uMath.h"
#include "graphics/uPictureCodecs.h"

using namespace pictures;

namespace {

// A header number clamped into 0 … Max; Default for anything that is not a number.
std::int64_t HeaderNumber(TDParser& Parser, std::int64_t Max, std::int64_t Default) {
  // The test is written as !(V >= 0) so that a NaN also gives 0. The comparison with Max comes
  // before the cast, which therefore never sees a value too large for it.
  Parser.NextToken();
  if (Parser.FInput != itNumber) return Default;
  const long double V = Parser.FNumber;
  if (!(V >= 0)) return 0;
  return V >= static_cast<long double>(Max) ? Max : std::int64_t(V);
}

}  // namespace

void TPPMImage::LoadFromStream(std::string_view Stream) {
  FBitmap.SetSize(0, 0, clNone);
  TDParser Parser(Stream);
  Parser.FComments = true;
  Parser.FLineComment = "#";
  Parser.FBraceCommentBegin.clear();
  Parser.FParenCommentBegin.clear();
  Parser.NextToken();
  const bool Binary = Parser.FInput == itIdent && Parser.FText == "P6";
  if (!Binary && !(Parser.FInput == itIdent && Parser.FText == "P3"))
    Fail("Only P3/P6 ppm picture is supported.");
  const std::int64_t W = HeaderNumber(Parser, 0x20000000, 0);
  const std::int64_t H = HeaderNumber(Parser, 0x40000000, 0);
  const auto Max = std::uint32_t(HeaderNumber(Parser, 65535, 255));
  // One whitespace byte separates the maximum from the binary samples. Asking for another token
  // instead could swallow samples that happen to look like blanks.
  Parser.Skip(1);
  if (W == 0 || H == 0) return;
  CheckPictureSize(W, H);
  FBitmap.SetSize(int(W), int(H), clNone);
  if (FBitmap.Empty()) Fail("Out of memory.");

  // Rescales from 0 … Max: with Max 15, a sample of 7 becomes 7 * 255 / 15 = 119. A sample above
  // Max is capped at 255, and Max 0 is answered before the division.
  auto Scale = [Max](std::uint32_t V) -> std::uint32_t {
    if (Max == 255) return V;
    if (Max == 0) return 0;
    return std::min<std::uint32_t>(255, RoundDivU(V * 255, Max));
  };
  const int Width = FBitmap.Width(), Height = FBitmap.Height();
  if (Binary) {
    const std::size_t SampleBytes = Max < 256 ? 1 : 2;
    const auto* P = reinterpret_cast<const std::uint8_t*>(Stream.data()) + Parser.Pos();
    const std::uint8_t* End = reinterpret_cast<const std::uint8_t*>(Stream.data()) + Stream.size();
    auto Sample = [&]() -> std::uint32_t {
      std::uint32_t V = *P++;
      if (SampleBytes == 2) V = V << 8 | *P++;
      return Scale(V);
    };
    for (int Y = 0; Y < Height; ++Y) {
      std::uint32_t* Row = FBitmap.ScanLine(Y);
      for (int X = 0; X < Width; ++X) {
        // Sample reads without a bounds check, so a whole pixel must be there before the first of
        // its three calls.
        if (std::size_t(End - P) < 3 * SampleBytes) return;
        const std::uint32_t R = Sample(), G = Sample(), B = Sample();
        Row[X] = PixelBGR(std::uint8_t(B), std::uint8_t(G), std::uint8_t(R));
      }
    }
    return;
  }
  auto TextSample = [&](std::uint32_t& V) {
    Parser.NextToken();
    if (Parser.FInput != itNumber) return false;
    const long double N = Parser.FNumber;
    // Capping at 65535 before the cast also keeps V * 255 in Scale within 32 bits.
    V = Scale(!(N >= 0) ? 0 : N >= 65535 ? 65535 : std::uint32_t(N));
    return true;
  };
  for (int Y = 0; Y < Height; ++Y) {
    std::uint32_t* Row = FBitmap.ScanLine(Y);
    for (int X = 0; X < Width; ++X) {
      std::uint32_t R, G, B;
      if (!TextSample(R) || !TextSample(G) || !TextSample(B)) return;
      Row[X] = PixelBGR(std::uint8_t(B), std::uint8_t(G), std::uint8_t(R));
    }
  }
}

void TPPMImage::SaveToStream(std::string& Stream) const {
  const int W = FBitmap.Width(), H = FBitmap.Height();
  Stream += "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  if (FBitmap.Empty()) return;
  const std::size_t Start = Stream.size();
  Stream.resize(Start + std::size_t(W) * std::size_t(H) * 3);
  char* Out = Stream.data() + Start;
  // Byte offsets of red and blue within a pixel: 0 and 2 in RGB order, 2 and 0 otherwise. Green is
  // byte 1 in both.
  const int RI = FBitmap.FRGBOrder ? 0 : 2, BI = 2 - RI;
  for (int Y = 0; Y < H; ++Y) {
    const auto* Row = reinterpret_cast<const std::uint8_t*>(FBitmap.ScanLine(Y));
    for (int X = 0; X < W; ++X, Row += 4) {
      *Out++ = char(Row[RI]);
      *Out++ = char(Row[1]);
      *Out++ = char(Row[BI]);
    }
  }
}
