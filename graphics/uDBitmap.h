// TDBitmap: the one drawing surface. 32 bits a pixel (blue, green, red, a fourth byte without
// meaning; red first when FRGBOrder), rows bottom-up exactly as a 32-bit bottom-up DIB stores
// them: row 0, the top row on screen, starts at Data() (the highest row address) and each next
// row lies ByteX() bytes lower. Block() is the lowest address, the bottom row.
//
// Every drawing operation stays inside the inclusive clip rectangle and combines colours by a
// TEffect. Three families of kernels apply the effects, with small fixed differences in rounding
// and in what efXor and efNeg look at (see uDBitmap.cpp); the arithmetic is part of the contract.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pSystemColors.h"

class QImage;
class QPainter;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// How a source value S (a colour or a source pixel) combines with a destination pixel D.
enum TEffect : std::uint8_t {
  ef00, ef01, ef02, ef03, ef04, ef05, ef06, ef07, ef08,
  ef09, ef10, ef11, ef12, ef13, ef14, ef15, ef16,  // w sixteenths of S; ef16 copies
  efAdd,     // D + S, saturated
  efSub,     // D - S, saturated
  efAdd127,  // D + S - 127, clamped
  efSub127,  // D - S + 127, clamped
  efXor,
  efNeg,     // 255 where the tested byte is below 127, else 0
  efDif      // changes nothing
};
constexpr int EffectCount = 24;
extern const std::array<std::string, EffectCount> EffectNames;

// A row routine: combines Source into Dest pixel by pixel until Dest reaches End.
using TEffectKernel = void (*)(std::uint32_t* Dest, const std::uint32_t* Source, std::uint32_t* End);
// The pixel kernels, indexed by effect: weighted means rounded half up (ef08 truncated), efXor
// and ef16 on whole pixels, efNeg tests D. Entries ef00 and efDif do nothing.
extern const std::array<TEffectKernel, EffectCount> EffectKernels;

// Progress in 1024ths; true stops the work.
using TProgressFunc = bool (*)(int Progress);

class TDBitmap {
 public:
  TDBitmap() = default;
  ~TDBitmap();
  TDBitmap(const TDBitmap&) = delete;
  TDBitmap& operator=(const TDBitmap&) = delete;

  // Width is clamped to 0 … $20000000, Height to 0 … $40000000. The same size keeps the pixels;
  // any other size discards them and fills with FillColor (clNone: zero bytes). When the block
  // cannot be had, the failure is logged and the bitmap is left empty.
  void SetSize(int Width, int Height, TColor FillColor);
  void FreeImage() { SetSize(0, 0, clNone); }
  bool Empty() const { return FWidth < 1 || FHeight < 1; }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  std::uint32_t ByteX() const { return FByteX; }
  std::uint8_t* Data() const { return FData; }
  std::uint8_t* Block() const { return FBlock; }
  // The first pixel of row Y; no check.
  std::uint32_t* ScanLine(int Y) const {
    return reinterpret_cast<std::uint32_t*>(FData - std::ptrdiff_t(Y) * FByteX);
  }

  // Clipping. The clip never reaches outside the surface: SetClipRect keeps only the part of
  // Rect that lies on it.
  void ResetClip();
  void SetClipRect(const TRect& Rect);
  void GetClipRect(TRect& Rect) const { Rect = FClipRect; }
  const TRect& ClipRect() const { return FClipRect; }
  // Orders and cuts the rectangle to the clip; true when nothing of it is visible.
  bool ClipRectTest(int& X1, int& Y1, int& X2, int& Y2) const;

  // Colours and pixels.
  std::uint32_t ColorToPixel(TColor Color) const;
  std::uint32_t* PixelAddress(int X, int Y) const { return ScanLine(Y) + X; }
  std::uint32_t GetPixel(int X, int Y) const { return *PixelAddress(X, Y); }
  void Pix(int X, int Y, std::uint32_t Pixel, TEffect Effect);
  static void PixelsEffect(void* Dest, const void* Source, int Count, TEffect Effect);

  // Lines and frames, clipped per pixel, with the pixel kernels.
  void Line(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect);
  void LineWidth(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect, int Width);
  void LineF(TColor Color, TEffect Effect, double X1, double Y1, double X2, double Y2, double Width);
  void Rec(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect);
  void Border(int X1, int Y1, int X2, int Y2, TColor TopLeftColor, TColor BottomRightColor, int Width,
              TEffect Effect);
  void BorderAll(TColor TopLeftColor, TColor BottomRightColor, int Width, TEffect Effect);
  void BorderF(int X1, int Y1, int X2, int Y2, TColor TopLeftColor, TColor BottomRightColor, double Width);

  // Fills, with the bar kernels; pixels of the transparent colour stay as they are.
  void Bar(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect);
  void Bar(const TRect& Rect, TColor Color, TEffect Effect) {
    Bar(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, Color, Effect);
  }
  void Clear(TColor Color, TEffect Effect) { Bar(0, 0, FWidth - 1, FHeight - 1, Color, Effect); }
  void ButtonFace(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect);

  // Whole-image operations.
  void SwapRB();
  void CopyFrom(const TDBitmap* Source);
  // Counts distinct pixel values, stopping as soon as the count exceeds Limit.
  int ColorCount(int Limit) const;
  // The colour most corners and near-corners agree on, or clNone.
  TColor FindTransparentColor() const;
  void UseBorderTransparency();

  // Bitmap on bitmap, with the bitmap-drawing kernels.
  void Bmp(int X, int Y, const TDBitmap* Source, int SrcLeft, int SrcTop, int SrcRight, int SrcBottom,
           TEffect Effect);
  void Bmp(int X, int Y, const TDBitmap* Source, TEffect Effect);
  // Tiles aligned to the origin (0, 0), drawn only inside Rect.
  void Texture(const TDBitmap* Source, const TRect& Rect, TEffect Effect);
  void Texture(const TDBitmap* Source, TEffect Effect) { Texture(Source, FClipRect, Effect); }
  // The exact area average of Source (nullptr: this bitmap) at the new size.
  void Resize(int NewWidth, int NewHeight, TProgressFunc OnProgress, const TDBitmap* Source);
  // Draws the whole Source centred here, turned by Angle (1024 a full turn) with mapping Kind 0 … 14.
  void RotatedBmp(const TDBitmap* Source, int Kind, int Angle, TEffect Effect);

  // Conversions to and from Qt images (the screen and the platform canvas). FromBitmap takes
  // any format; the transparency fields are left as they are. ToBitmap gives Format_RGB32.
  void FromBitmap(const QImage& Source);
  void ToBitmap(QImage& Target) const;
  // One block transfer of the whole surface with its top-left corner at (X, Y).
  void DrawToDC(QPainter& Painter, int X, int Y) const;

  bool FRGBOrder = false;
  bool FTransparent = false;
  TColor FTransparentColor = clNone;

 private:
  void FreeBlock();

  int FWidth = 0;
  int FHeight = 0;
  std::uint32_t FByteX = 0;
  std::uint8_t* FData = nullptr;
  std::uint8_t* FBlock = nullptr;
  TRect FClipRect{0, 0, -1, -1};
};

// The sine table of RotatedBmp: 1024 entries, RoundReal(sin(2 pi K / 1024) * 32767).
const std::array<std::int16_t, 1024>& SinTable();
