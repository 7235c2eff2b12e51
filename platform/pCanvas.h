// The platform canvas: font, brush, text measuring and single-line text drawing over raw 32-bit
// pixel memory laid out bottom-up (row 0, the top row, at the highest address; Block the lowest;
// rows ByteX bytes apart; blue, green, red, unused, or red first when RGBOrder). Drawing goes
// through a QPainter on a QImage that shares the memory, flipped so that text comes out upright.
// Needs a QGuiApplication for fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/pSystemColors.h"

class QFont;
class QFontMetrics;
class QImage;

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

struct TFont {
  std::string Name = "Tahoma";
  int PixelsPerInch = 96;
  std::uint8_t Charset = 1;  // the default character set; fonts here are Unicode
  // Negative: the character height (em) in pixels; positive: the cell height (ascent +
  // descent) in pixels; 0: the default size of 8 points.
  int Height = -11;
  TColor Color = clWindowText;
  TFontPitch Pitch = fpDefault;
  TFontStyles Style = 0;

  // Points, rounded: -Height * 72 / PixelsPerInch.
  int Size() const;
  void SetSize(int Points);
  bool operator==(const TFont&) const = default;
};

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TTextSize {
  int cx = 0, cy = 0;
};

struct TPixelTarget {
  std::uint8_t* Block = nullptr;
  int Width = 0, Height = 0;
  std::uint32_t ByteX = 0;
  bool RGBOrder = false;
  bool operator==(const TPixelTarget&) const = default;
};

// Text measurements made by every canvas, for benchmarks.
extern std::uint64_t TextMeasureCount;

class TCanvas {
 public:
  TCanvas();
  explicit TCanvas(const TPixelTarget& Target);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont Font;
  TBrush Brush;

  void SetTarget(const TPixelTarget& Target) { FTarget = Target; }

  // The advance width and the cell height (ascent + descent) of Text in Font, no "&" handling.
  // Extents are remembered per font and text, so fitting the same caption again on a repaint
  // creates no fonts.
  TTextSize TextExtent(std::string_view Text);
  int TextWidth(std::string_view Text) { return TextExtent(Text).cx; }
  int TextHeight(std::string_view Text) { return TextExtent(Text).cy; }

  // Text with its cell's top-left corner at (X, Y), not clipped to anything but the pixels.
  // A solid brush fills the cell first. TextOut draws the text as it is; DrawPrefixText turns
  // "&x" into an underlined x and "&&" into "&".
  void TextOut(int X, int Y, std::string_view Text);
  void DrawPrefixText(int X, int Y, std::string_view Text);

 protected:
  // The pixels to draw on, asked before every drawing call.
  virtual TPixelTarget Target() const { return FTarget; }

 private:
  void Draw(int X, int Y, std::string_view Text, bool Prefix);
  const QFont& CurrentFont();
  const QFontMetrics& Metrics();

  TPixelTarget FTarget;
  // The Qt font and image are rebuilt only when the font or the target changes.
  TFont FFontOf;
  std::unique_ptr<QFont> FQFont;
  std::unique_ptr<QFontMetrics> FMetrics;
  TPixelTarget FImageOf;
  std::unique_ptr<QImage> FImage;
  std::unordered_map<std::string, TTextSize> FExtents;
};
