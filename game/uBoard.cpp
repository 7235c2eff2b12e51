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

static void LoadPicture(TDBitmap& Picture, const std::string& Word, const TDBitmap& Board) {
  for (std::string_view ext : TextureExtensions) {
    const std::string file = PictureFileName(Word, ext);
    if (!FileExists(file)) continue;
    LoadFromFile(Picture, file);
    int w2 = Picture.Width() * 2, h2 = Picture.Height() * 2;
    FitByHalving(w2, h2, (3 * Board.Width()) / 4, (3 * Board.Height()) / 4);
    // At its own size the area average is the picture itself.
    if (w2 != Picture.Width() || h2 != Picture.Height()) Picture.Resize(w2, h2, nullptr, nullptr);
    return;
  }
}

const TDBitmap& BoardPicture(TPictureCache& Pictures, unsigned char C, const TLetterTable& Words,
                             const TDBitmap& Board) {
  std::unique_ptr<TDBitmap>& slot = Pictures[C - FirstTableChar];
  if (!slot) {
    slot = std::make_unique<TDBitmap>();
    LoadPicture(*slot, Words.Word(C), Board);
  }
  return *slot;
}

TRect PictureRect(const TDBitmap& Board, const TDBitmap& Picture) {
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

void DrawBoard(TDBitmap& Board, TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words,
               TPictureCache& Pictures) {
  if (Board.Data() == nullptr) return;
  Board.Clear(0xFFFFFF, ef16);
  if (IsBoardChar(CurrentChar)) {
    const TDBitmap& p = BoardPicture(Pictures, CurrentChar, Words, Board);
    if (!p.Empty()) Board.Bmp((Board.Width() - p.Width()) / 2, (Board.Height() - p.Height()) / 2, &p, ef16);
  }

  Canvas.Brush.Style = bsClear;
  Canvas.Font.Style = fsBold;
  Canvas.Font.Name = "Arial";
  const TRect r = CaptionRect(Board);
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
