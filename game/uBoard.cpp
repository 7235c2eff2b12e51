#include "game/uBoard.h"

#include <algorithm>

#include "common/uTranslate.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"
#include "storage/uCharset.h"
#include "storage/uFiles.h"

std::string PictureFileName(const std::string& Word, std::string_view Ext) {
  return GraphDir + "Pictures/" + ConvertToASCII(Word + "." + std::string(Ext));
}

TRect CaptionRect(const TDBitmap& Board) {
  TRect r;
  Board.GetClipRect(r);
  r.Right /= 3;
  r.Top /= 3;
  const int dx = Board.Width() / 20, dy = Board.Height() / 20;
  return {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy};
}

// The first character of UTF-8 text, all of its bytes.
static std::string FirstCharacter(const std::string& Text) {
  if (Text.empty()) return Text;
  std::size_t n = 1;
  while (n < Text.size() && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) ++n;
  return Text.substr(0, n);
}

// The largest character height from 7/8 of the box width down to 4 at which Text in one line
// fits Rect (4 when none does): what FitFontHeight finds by counting down one pixel at a time,
// found here from an estimate and a few measurements around it. The two agree because a line
// never gets narrower or lower at a larger height. Counting down costs hundreds of font set-ups
// on a full-HD board; this costs three or four.
static void FitCaptionHeight(const std::string& Text, TCanvas& Canvas, const TRect& Rect) {
  const int W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  const int top = std::max(4, 7 * W / 8);
  const auto fits = [&](int N) {
    Canvas.Font.Height = -N;
    const TTextSize S = Canvas.TextExtent(Text);
    return S.cx <= W && S.cy <= H;
  };
  Canvas.Font.Height = -top;
  const TTextSize S = Canvas.TextExtent(Text);
  int n = top;
  if (S.cx > W || S.cy > H) {
    const double scale = std::min(S.cx > 0 ? double(W) / S.cx : 1.0, S.cy > 0 ? double(H) / S.cy : 1.0);
    n = std::clamp(int(top * scale), 4, top);
    if (fits(n)) {
      while (n < top && fits(n + 1)) ++n;
    } else {
      while (n > 4 && !fits(n - 1)) --n;
      if (n > 4) --n;
    }
  }
  Canvas.Font.Height = -n;
}

// Loads and scales as the board wants it; Source, when given, receives the picture as decoded
// whenever scaling changed it (else it is left empty).
static void LoadScaled(TDBitmap& Picture, TDBitmap* Source, const std::string& Word, const TDBitmap& Board) {
  Picture.FreeImage();
  for (std::string_view ext : TextureExtensions) {
    const std::string file = PictureFileName(Word, ext);
    if (!FileExists(file)) continue;
    LoadFromFile(Picture, file);
    int w2 = Picture.Width() * 2, h2 = Picture.Height() * 2;
    FitByHalving(w2, h2, (3 * Board.Width()) / 4, (3 * Board.Height()) / 4);
    // At its own size the area average is the picture itself.
    if (w2 != Picture.Width() || h2 != Picture.Height()) {
      if (Source != nullptr) Source->CopyFrom(&Picture);
      Picture.Resize(w2, h2, nullptr, nullptr);
    }
    return;
  }
}

void LoadBoardPicture(TDBitmap& Picture, const std::string& Word, const TDBitmap& Board) {
  LoadScaled(Picture, nullptr, Word, Board);
}

// --- The compact picture ----------------------------------------------------------------------

// K when Picture is Source with every pixel repeated 2^K times each way (K >= 1), else 0.
static int EnlargementShift(const TDBitmap& Picture, const TDBitmap& Source) {
  if (Source.Empty()) return 0;
  int k = 1;
  while (k < 16 && (Source.Width() << k) < Picture.Width()) ++k;
  if ((Source.Width() << k) != Picture.Width() || (Source.Height() << k) != Picture.Height()) return 0;
  for (int y = 0; y < Picture.Height(); ++y) {
    const std::uint32_t* p = Picture.ScanLine(y);
    const std::uint32_t* s = Source.ScanLine(y >> k);
    for (int x = 0; x < Picture.Width(); ++x)
      if (p[x] != s[x >> k]) return 0;
  }
  return k;
}

void TBoardPicture::Assign(const TDBitmap& Picture, const TDBitmap* Source, const TDBitmap& Board) {
  FWidth = Picture.Width();
  FHeight = Picture.Height();
  FScale = 1;
  FFourth = 0;
  FRowSpans.clear();
  FSpans.clear();
  FColors.clear();
  FWhole.reset();
  if (Empty()) {
    FWidth = FHeight = 0;
    return;
  }
  // Bmp leaves the pixels whose colour bytes are the transparent colour as seen by the board.
  const bool transparent = Picture.FTransparent;
  const std::uint32_t T = transparent ? Board.ColorToPixel(Picture.FTransparentColor) : 0;
  const auto drawn = [&](std::uint32_t P) { return !transparent || (P & 0x00FFFFFFu) != T; };

  const TDBitmap* stored = &Picture;
  if (Source != nullptr) {
    if (const int k = EnlargementShift(Picture, *Source); k > 0) {
      stored = Source;
      FScale = 1 << k;
    }
  }
  // Counted first, so every block is allocated once at its final size; three bytes a pixel
  // only when the fourth is the same in every pixel drawn.
  const int W = stored->Width(), H = stored->Height();
  std::size_t spans = 0, pixels = 0;
  bool first = true;
  for (int y = 0; y < H; ++y) {
    const std::uint32_t* row = stored->ScanLine(y);
    for (int x = 0; x < W;) {
      if (!drawn(row[x])) { ++x; continue; }
      const int start = x;
      for (; x < W && drawn(row[x]); ++x) {
        if (first) FFourth = row[x] & 0xFF000000u, first = false;
        if ((row[x] & 0xFF000000u) != FFourth) {
          FScale = 1;
          FWhole = std::make_unique<TDBitmap>();
          FWhole->CopyFrom(&Picture);
          return;
        }
      }
      ++spans;
      pixels += std::size_t(x - start);
    }
  }
  FRowSpans.reserve(std::size_t(H) + 1);
  FSpans.reserve(spans);
  FColors.resize(pixels * 3);
  std::uint8_t* out = FColors.data();
  for (int y = 0; y < H; ++y) {
    FRowSpans.push_back(std::uint32_t(FSpans.size()));
    const std::uint32_t* row = stored->ScanLine(y);
    for (int x = 0; x < W;) {
      if (!drawn(row[x])) { ++x; continue; }
      const int start = x;
      for (; x < W && drawn(row[x]); ++x, out += 3) {
        out[0] = std::uint8_t(row[x]);
        out[1] = std::uint8_t(row[x] >> 8);
        out[2] = std::uint8_t(row[x] >> 16);
      }
      FSpans.push_back({start, x - start});
    }
  }
  FRowSpans.push_back(std::uint32_t(FSpans.size()));
}

std::size_t TBoardPicture::Bytes() const {
  std::size_t n = FRowSpans.capacity() * sizeof(std::uint32_t) + FSpans.capacity() * sizeof(TSpan) +
                  FColors.capacity();
  if (FWhole) n += std::size_t(FWhole->ByteX()) * std::size_t(FWhole->Height());
  return n;
}

void TBoardPicture::Draw(TDBitmap& Board, int X, int Y) const {
  if (Empty() || Board.Data() == nullptr) return;
  if (FWhole) {
    Board.Bmp(X, Y, FWhole.get(), ef16);
    return;
  }
  const TRect& C = Board.ClipRect();
  const int y1 = std::max(Y, C.Top), y2 = std::min(Y + FHeight - 1, C.Bottom);
  const int S = FScale;
  // The colour offset of each stored row's first span, found once per draw by walking the rows
  // above the first visible one.
  std::size_t colour = 0;
  int storedRow = 0;
  const auto advanceTo = [&](int Row) {
    for (; storedRow < Row; ++storedRow)
      for (std::uint32_t k = FRowSpans[storedRow]; k < FRowSpans[storedRow + 1]; ++k)
        colour += std::size_t(FSpans[k].Count) * 3;
  };
  for (int y = y1; y <= y2; ++y) {
    const int sy = (y - Y) / S;
    std::uint32_t* dst = Board.ScanLine(y);
    const bool repeat = (y - Y) % S != 0 && y > y1;
    advanceTo(sy);
    std::size_t c = colour;
    for (std::uint32_t k = FRowSpans[sy]; k < FRowSpans[sy + 1]; ++k) {
      const TSpan& span = FSpans[k];
      const int a = std::max(X + span.Left * S, C.Left);
      const int b = std::min(X + (span.Left + span.Count) * S - 1, C.Right);
      if (a <= b) {
        if (repeat) {
          // The row above shows the same stored row, clipped the same way.
          const std::uint32_t* above = Board.ScanLine(y - 1);
          std::copy(above + a, above + b + 1, dst + a);
        } else if (S == 1) {
          const std::uint8_t* src = FColors.data() + c + std::size_t(a - X - span.Left) * 3;
          for (int x = a; x <= b; ++x, src += 3)
            dst[x] = src[0] | std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]) << 16 | FFourth;
        } else {
          // Each stored pixel once, written S times; only the first may be cut by the clip.
          const std::uint8_t* src = FColors.data() + c + std::size_t((a - X) / S - span.Left) * 3;
          int x = a;
          for (int run = S - (a - X) % S; x <= b; src += 3, run = S) {
            const std::uint32_t pixel = src[0] | std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]) << 16 | FFourth;
            for (const int end = std::min(b, x + run - 1); x <= end; ++x) dst[x] = pixel;
          }
        }
      }
      c += std::size_t(span.Count) * 3;
    }
  }
}

const TBoardPicture& BoardPicture(TPictureCache& Pictures, unsigned char C, const TLetterTable& Words,
                                  const TDBitmap& Board) {
  std::unique_ptr<TBoardPicture>& slot = Pictures[C - FirstTableChar];
  if (!slot) {
    slot = std::make_unique<TBoardPicture>();
    TDBitmap picture, source;
    LoadScaled(picture, &source, Words.Word(C), Board);
    slot->Assign(picture, &source, Board);
  }
  return *slot;
}

TRect PictureRect(const TDBitmap& Board, const TBoardPicture& Picture) {
  if (Picture.Empty()) return {0, 0, -1, -1};
  const int x = (Board.Width() - Picture.Width()) / 2, y = (Board.Height() - Picture.Height()) / 2;
  return {x, y, x + Picture.Width() - 1, y + Picture.Height() - 1};
}

std::string CaptionText(unsigned char C, const TLetterTable& Words) {
  if (C == 0) return Translate(BoardPrompt);
  if (const std::string& word = Words.Word(C); !word.empty()) return UpperCaseCz(word);
  return std::string(1, char(C));
}

TRect CaptionExtent(const TDBitmap& Board, TCanvas& Canvas, unsigned char C, const TLetterTable& Words) {
  const std::string text = CaptionText(C, Words);
  const TRect r = CaptionRect(Board);
  Canvas.Font.Style = fsBold;
  Canvas.Font.Name = "Arial";
  FitCaptionHeight(text, Canvas, r);
  const TTextSize line = Canvas.TextExtent(text);
  // Room for the rim and for accents and glyphs that reach past their cell.
  const int d = std::abs(RoundDiv(Canvas.Font.Height, 20));
  const int m = d + 4 + line.cy / 4;
  int bottom;
  if (text.find_first_of("\r\n") != std::string::npos) {
    // Line breaks of its own: as many lines as it holds, whatever the box.
    bottom = Board.Height() - 1;
  } else if (line.cx <= r.Right - r.Left && line.cy <= r.Bottom - r.Top) {
    // Fitted, the caption is one line of the box's width, one text cell high.
    bottom = r.Top + line.cy + m;
  } else {
    // Not even the smallest height fits it: wrapped into as many lines as the box holds (one
    // at least), each shortened to the box's width.
    const int lineHeight = std::max(1, Canvas.TextHeight("W"));
    bottom = r.Top + std::max(1, (r.Bottom - r.Top) / lineHeight) * lineHeight + m;
  }
  return {r.Left - m, r.Top - m, r.Right + m, bottom};
}

// The board under the caption: white, and the picture centred on it, inside the clip.
static void DrawBoardBackground(TDBitmap& Board, const TBoardPicture* Picture) {
  Board.Bar(0, 0, Board.Width() - 1, Board.Height() - 1, 0xFFFFFF, ef16);
  if (Picture != nullptr && !Picture->Empty())
    Picture->Draw(Board, (Board.Width() - Picture->Width()) / 2, (Board.Height() - Picture->Height()) / 2);
}

// The caption in the box r: the word, its first letter rimmed in red.
static void DrawCaption(TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words, const TRect& r) {
  Canvas.Brush.Style = bsClear;
  Canvas.Font.Style = fsBold;
  Canvas.Font.Name = "Arial";
  const std::string text = CaptionText(CurrentChar, Words);
  FitCaptionHeight(text, Canvas, r);

  // The first letter four times, D pixels away diagonally: a red rim around the black letter.
  Canvas.Font.Color = clRed;
  const int d = -RoundDiv(Canvas.Font.Height, 20);
  const std::string first = FirstCharacter(text);
  const int pairs[4][2] = {{d, d}, {-d, -d}, {d, -d}, {-d, d}};
  for (const auto& [dx, dy] : pairs) {
    const TRect r2{r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
    DrawMultiLine(Canvas, r2, haLeft, vaTop, first, false, 0);
  }
  Canvas.Font.Color = clBlack;
  DrawMultiLine(Canvas, r, haLeft, vaTop, text, true, 0);
}

static const TBoardPicture* PictureOf(TDBitmap& Board, unsigned char CurrentChar, const TLetterTable& Words,
                                      TPictureCache& Pictures) {
  return IsBoardChar(CurrentChar) ? &BoardPicture(Pictures, CurrentChar, Words, Board) : nullptr;
}

void DrawBoard(TDBitmap& Board, TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words,
               TPictureCache& Pictures) {
  if (Board.Data() == nullptr) return;
  const TRect r = CaptionRect(Board);
  DrawBoardBackground(Board, PictureOf(Board, CurrentChar, Words, Pictures));
  DrawCaption(Canvas, CurrentChar, Words, r);
}

void DrawBoard(TDBitmap& Board, TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words,
               TPictureCache& Pictures, std::span<const TRect> Dirty) {
  if (Board.Data() == nullptr) return;
  const TRect clip = Board.ClipRect();
  const TRect r = CaptionRect(Board);
  const TBoardPicture* picture = PictureOf(Board, CurrentChar, Words, Pictures);
  // The caption is drawn whole and blends with what lies under it: all of that is drawn afresh,
  // so the caption never lands on the one it replaces.
  const TRect caption = CaptionExtent(Board, Canvas, CurrentChar, Words);
  const auto contains = [](const TRect& Outer, const TRect& Inner) {
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
           Outer.Bottom >= Inner.Bottom;
  };
  bool captionDrawn = false;
  const auto part = [&](const TRect& Part) {
    captionDrawn = captionDrawn || contains(Part, caption);
    // Only what the clip of the call lets through.
    const TRect p{std::max(Part.Left, clip.Left), std::max(Part.Top, clip.Top), std::min(Part.Right, clip.Right),
                  std::min(Part.Bottom, clip.Bottom)};
    if (p.Left > p.Right || p.Top > p.Bottom) return;
    Board.SetClipRect(p);
    DrawBoardBackground(Board, picture);
  };
  for (const TRect& d : Dirty) part(d);
  if (!captionDrawn) part(caption);
  Board.SetClipRect(clip);
  DrawCaption(Canvas, CurrentChar, Words, r);
}
