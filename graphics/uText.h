// Text routines over a platform canvas, normally the canvas of a TDBitmap: fitting a font to a
// box, shortening a line with "...", wrapped and aligned lines, grey step shadows, coloured drop
// shadows and embossed text. Widths are measured on the text without its "&" marks; drawing
// passes the marks, so the marked letter is underlined.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/uDBitmap.h"
#include "platform/pCanvas.h"

// The canvas of a bitmap; it follows the bitmap's pixels through resizes.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TDBitmap& Bitmap) : FBitmap(Bitmap) {}

 protected:
  TPixelTarget Target() const override {
    return {FBitmap.Block(), FBitmap.Width(), FBitmap.Height(), FBitmap.ByteX(), FBitmap.FRGBOrder};
  }

 private:
  TDBitmap& FBitmap;
};

// Horizontal alignment: 0 left, 1 right, any other value centred. Vertical: 0 top, 2 bottom,
// any other value centred.
constexpr std::uint8_t haLeft = 0, haRight = 1, haCenter = 2;
constexpr std::uint8_t vaTop = 0, vaCenter = 1, vaBottom = 2;

// Saves and restores a canvas font around temporary changes.
extern TFont SpareFont;

void CopyFont(TFont& Dest, const TFont& Source);
inline void SaveFont(const TFont& Font) { CopyFont(SpareFont, Font); }
inline void RestoreFont(TFont& Font) { CopyFont(Font, SpareFont); }

// Every single "&" dropped, "&&" made one "&".
std::string DelAmpersands(const std::string& Text);

// The largest character height (pixels, from 7/8 of the box width down to 4) at which Text in
// one line fits Rect; both the canvas font and Font get it as height -N.
void FitFontHeight(const std::string& Text, TCanvas& Canvas, const TRect& Rect, TFont& Font);
// Text, or its longest start followed by "..." that fits MaxWidth, or as much of "..." as fits.
void ShortenText(TCanvas& Canvas, const std::string& Text, int MaxWidth, std::string& Result);
// |font height / 20|, rounded.
int ShadowDepth(TCanvas& Canvas);
// One line in Rect, shortened to its width, with Shadow grey copies stepping down-right behind
// it; true when the text was shortened.
bool DrawTextLine(TCanvas& Canvas, const TRect& Rect, const std::string& Text, std::uint8_t HAlign, int Shadow);
// Lines broken at CR, LF and CR LF, wrapped at blanks when WordWrap (the last line the box can
// hold takes all the rest and is shortened), aligned in Rect; true when a line was shortened.
bool DrawMultiLine(TCanvas& Canvas, const TRect& Rect, std::uint8_t HAlign, std::uint8_t VAlign,
                   const std::string& Text, bool WordWrap, int Shadow);
// Text at (X, Y) over a drop shadow (font size div 16 + 1 pixels down-right); on BackColor, or
// without a background when BackColor is clNone.
void ShadowText(TCanvas& Canvas, int X, int Y, TColor BackColor, TColor Color, const std::string& Text);
void EmbossedText(TCanvas& Canvas, const TRect& Rect, const std::string& Text, TColor ShadowColor,
                  TColor LightColor, TColor FaceColor, std::uint8_t HAlign, std::uint8_t VAlign);
