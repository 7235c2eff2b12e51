/*
 * Measures, shortens, wraps and draws text on a canvas, with optional shadow or relief. Text is
 * UTF-8 and is cut only between characters; single ampersands are markup, so most widths are taken
 * after they are removed. The multi-line path splits text into lines, places the block vertically
 * and hands each non-empty line to the single-line path, which shortens, aligns and draws it. Both
 * report whether anything was cut. Measurements use the canvas's current font, so it must be set
 * up first.
 */
#include "graphics/uText.h"

#include <algorithm>
#include <vector>

#include "graphics/uColor.h"
#include "graphics/uMath.h"

TFont SpareFont;

namespace {

bool IsContinuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// Bytes of the UTF-8 character starting at Pos (1 for a stray byte).
std::size_t CharLength(const std::string& S, std::size_t Pos) {
  std::size_t N = 1;
  while (Pos + N < S.size() && IsContinuation(S[Pos + N])) ++N;
  return N;
}

// Trailing continuation bytes go first, then the lead byte: for C3 A9 the A9 is popped, then C3.
void DropLastChar(std::string& S) {
  while (!S.empty() && IsContinuation(S.back())) S.pop_back();
  if (!S.empty()) S.pop_back();
}

int Width(TCanvas& Canvas, const std::string& Text) { return Canvas.TextWidth(DelAmpersands(Text)); }

}  // namespace

void CopyFont(TFont& Dest, const TFont& Source) {
  Dest.Name = Source.Name;
  Dest.PixelsPerInch = Source.PixelsPerInch;
  Dest.Charset = Source.Charset;
  Dest.Height = Source.Height;
  Dest.Color = Source.Color;
  Dest.Pitch = Source.Pitch;
  Dest.Style = Source.Style;
}

// A pair is consumed in one step, so "A&&B &C" becomes "A&B C" and "&&&&" becomes "&&"; a lone
// ampersand at the end is dropped too.
std::string DelAmpersands(const std::string& Text) {
  std::string R;
  R.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '&') {
      if (I + 1 < Text.size() && Text[I + 1] == '&') {
        R += '&';
        ++I;
      }
      continue;
    }
    R += Text[I];
  }
  return R;
}

// Tries heights downward from 7/8 of the box width (80 wide starts at 70) until the text fits both
// ways. If nothing fits, both Font and Canvas.Font are left at -4.
void FitFontHeight(const std::string& Text, TCanvas& Canvas, const TRect& Rect, TFont& Font) {
  const int W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  int N = std::max(4, 7 * W / 8);
  while (N > 3) {
    Canvas.Font.Height = -N;
    Font.Height = -N;
    const TTextSize S = Canvas.TextExtent(Text);
    if (S.cx <= W && S.cy <= H) return;
    --N;
  }
}

void ShortenText(TCanvas& Canvas, const std::string& Text, int MaxWidth, std::string& Result) {
  Result = Text;
  if (Width(Canvas, Result) <= MaxWidth) return;
  while (!Result.empty()) {
    if (Canvas.TextWidth(DelAmpersands(Result) + "...") <= MaxWidth) {
      Result += "...";
      return;
    }
    DropLastChar(Result);
  }
  // Not even one character fits beside the dots, so the dots themselves are trimmed, down to an
  // empty string if need be.
  Result = "...";
  while (!Result.empty() && Canvas.TextWidth(Result) > MaxWidth) Result.pop_back();
}

int ShadowDepth(TCanvas& Canvas) { return std::abs(RoundDiv(Canvas.Font.Height, 20)); }

bool DrawTextLine(TCanvas& Canvas, const TRect& Rect, const std::string& Text, std::uint8_t HAlign, int Shadow) {
  std::string T;
  ShortenText(Canvas, Text, Rect.Right - Rect.Left, T);
  const bool Shortened = T != Text;
  int Left = Rect.Left;
  if (HAlign != 0) {
    const int W = Width(Canvas, T);
    // With a box from 0 to 100, W = 40 and Shadow = 2, right alignment starts at 59 and centring
    // at 29.
    if (HAlign == 1) Left = Rect.Right - Shadow - W + 1;
    else Left = Rect.Left + (Rect.Right - Rect.Left - Shadow - W + 1) / 2;
  }
  if (Shadow == 0) {
    Canvas.DrawPrefixText(Left, Rect.Top, T);
    return Shortened;
  }
  // Grey copies without background first, then the text itself as the canvas is set up.
  struct TRestore {
    // Holds the canvas's own style and colour for the final pass, and puts them back even if a
    // draw call throws.
    TCanvas& C;
    TBrushStyle Style;
    TColor Color;
    ~TRestore() {
      C.Brush.Style = Style;
      C.Font.Color = Color;
    }
  } Restore{Canvas, Canvas.Brush.Style, Canvas.Font.Color};
  // K walks toward zero from either sign: 3 gives offsets 3, 2, 1, 0 and -2 gives -2, -1, 0.
  const int Step = Shadow > 0 ? -1 : 1;
  for (int K = Shadow;; K += Step) {
    if (K != 0) {
      Canvas.Brush.Style = bsClear;
      Canvas.Font.Color = clGray;
    } else {
      Canvas.Brush.Style = Restore.Style;
      Canvas.Font.Color = Restore.Color;
    }
    Canvas.DrawPrefixText(Left + K, Rect.Top + K, T);
    if (K == 0) break;
  }
  return Shortened;
}

bool DrawMultiLine(TCanvas& Canvas, const TRect& Rect, std::uint8_t HAlign, std::uint8_t VAlign,
                   const std::string& Text, bool WordWrap, int Shadow) {
  const int LineHeight = std::max(1, Canvas.TextHeight("W"));
  const int MaxLines = (Rect.Bottom - Rect.Top) / LineHeight;
  const int BoxWidth = Rect.Right - Rect.Left;

  std::vector<std::string> Lines;
  std::string S = Text;
  while (!S.empty()) {
    std::size_t LastBlank = std::string::npos;
    int Chars = 0;
    bool Ended = false;
    for (std::size_t J = 0; J < S.size(); J += CharLength(S, J)) {
      const char C = S[J];
      if (C == '\r' || C == '\n') {
        Lines.push_back(S.substr(0, J));
        // CR LF counts as one break. A break at the very end adds no empty line, since S is then
        // empty.
        S.erase(0, J + (C == '\r' && J + 1 < S.size() && S[J + 1] == '\n' ? 2 : 1));
        Ended = true;
        break;
      }
      ++Chars;
      if (C == ' ') LastBlank = J;
      const std::size_t Next = J + CharLength(S, J);
      // Wrapping stops at the last line that fits, which takes the rest and is shortened when
      // drawn. Requiring two characters keeps J above zero; otherwise a character wider than the
      // box would be cut at 0 and the loop would never end.
      if (WordWrap && int(Lines.size()) < MaxLines - 1 && Chars >= 2 &&
          Width(Canvas, S.substr(0, Next)) > BoxWidth) {
        if (LastBlank != std::string::npos) {
          Lines.push_back(S.substr(0, LastBlank));
          S.erase(0, LastBlank + 1);
        } else {
          Lines.push_back(S.substr(0, J));
          S.erase(0, J);
        }
        Ended = true;
        break;
      }
    }
    if (!Ended) {
      Lines.push_back(S);
      S.clear();
    }
  }

  const int Count = int(Lines.size());
  int Top;
  // The codes differ from HAlign: here 2 is bottom and 1 is centre, while there 1 is right and 2
  // is centre.
  if (VAlign == 0) Top = Rect.Top;
  else if (VAlign == 2) Top = Rect.Bottom - LineHeight * Count + 1;
  else Top = Rect.Top + (Rect.Bottom - Rect.Top - LineHeight * Count + 1) / 2;
  bool Shortened = false;
  for (const std::string& L : Lines) {
    // Empty lines still take up their height. The |= does not short-circuit, so later lines are
    // drawn after one was shortened.
    if (!L.empty()) Shortened |= DrawTextLine(Canvas, {Rect.Left, Top, Rect.Right, Top + LineHeight}, L, HAlign, Shadow);
    Top += LineHeight;
  }
  return Shortened;
}

void ShadowText(TCanvas& Canvas, int X, int Y, TColor BackColor, TColor Color, const std::string& Text) {
  TColor ShadowColor;
  if (BackColor == clNone) {
    Canvas.Brush.Style = bsClear;
    const std::uint32_t HLS = RGBToHLS(ColorToRGB(Color));
    // Keeps the shadow's lightness within 64 to 191, away from both extremes: 0 gives 64, 200
    // gives 136.
    const int L = HLSLightness(HLS) % 128 + 64;
    ShadowColor = HLSToRGB(PackHLS(HLSHue(HLS), L, HLSSaturation(HLS)));
  } else {
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = BackColor;
    ShadowColor = MixColors(Color, BackColor);
  }
  const int S = Canvas.Font.Size() / 16 + 1;
  Canvas.Font.Color = ShadowColor;
  Canvas.TextOut(X + S, Y + S, Text);
  // A solid brush here would paint the text's background over the shadow just drawn. The clear
  // style and Color stay set on the canvas afterwards.
  Canvas.Brush.Style = bsClear;
  Canvas.Font.Color = Color;
  Canvas.TextOut(X, Y, Text);
}

void EmbossedText(TCanvas& Canvas, const TRect& Rect, const std::string& Text, TColor ShadowColor,
                  TColor LightColor, TColor FaceColor, std::uint8_t HAlign, std::uint8_t VAlign) {
  const TColor Mix = MixColors(ShadowColor, LightColor);
  const struct {
    TColor Color;
    int DX, DY;
  } Layers[] = {{Mix, 1, -1}, {Mix, -1, 1}, {ShadowColor, 1, 1}, {LightColor, -1, -1}, {FaceColor, 0, 0}};
  // Later layers cover earlier ones, so the face comes last. Each rectangle is shifted without
  // changing size, so the line breaks agree in every layer.
  for (const auto& L : Layers) {
    Canvas.Font.Color = L.Color;
    DrawMultiLine(Canvas, {Rect.Left + L.DX, Rect.Top + L.DY, Rect.Right + L.DX, Rect.Bottom + L.DY}, HAlign, VAlign,
                  Text, true, 0);
  }
}
