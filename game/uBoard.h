// The alphabet board: a white board, the picture of the character last pressed, scaled by
// powers of two to fit and centred, and the character's word in large bold type in the left
// third, its first letter rimmed in red.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/uLetterTable.h"
#include "graphics/uDBitmap.h"
#include "platform/pCanvas.h"

// A picture at its board size kept in a compact form that draws exactly what drawing the
// bitmap with ef16 onto the board would: only the spans of pixels that are not transparent, at
// three bytes a pixel, and, when the board-size picture is its decoded source doubled (or
// quadrupled...) pixel for pixel, the source alone, enlarged while drawing. Thirty-six pictures
// of 512 x 512 as bitmaps held 36 MiB at full HD and 144 MiB at 4K.
class TBoardPicture {
 public:
  // Picture as scaled for Board; Source the picture before scaling (nullptr: none), kept
  // instead when Picture is Source enlarged by a power of two, pixel for pixel.
  void Assign(const TDBitmap& Picture, const TDBitmap* Source, const TDBitmap& Board);
  bool Empty() const { return FWidth < 1 || FHeight < 1; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Board.Bmp(X, Y, &Picture, ef16) of the picture given to Assign, inside Board's clip.
  void Draw(TDBitmap& Board, int X, int Y) const;
  // The heap bytes the picture holds.
  std::size_t Bytes() const;
  // How many board pixels one stored pixel covers in each direction.
  int Scale() const { return FScale; }

 private:
  struct TSpan {
    std::int32_t Left;   // first stored column
    std::int32_t Count;  // stored pixels
  };
  void Build(const TDBitmap& Stored, std::uint32_t Transparent, bool HasTransparent);

  int FWidth = 0, FHeight = 0;  // at board size
  int FScale = 1;
  std::uint32_t FFourth = 0;    // the fourth byte every drawn pixel carries, in place
  std::vector<std::uint32_t> FRowSpans;  // stored rows + 1 entries: each row's first span
  std::vector<TSpan> FSpans;
  std::vector<std::uint8_t> FColors;     // blue, green, red of every stored pixel, span by span
  // Pictures whose fourth bytes differ are kept whole and drawn as bitmaps.
  std::unique_ptr<TDBitmap> FWhole;
};

// One picture per slot '0'..'Z'; a slot stays empty (nullptr) until its character is first
// drawn, and holds an empty picture when no picture file was found.
using TPictureCache = std::array<std::unique_ptr<TBoardPicture>, TableSlotCount>;

constexpr const char* BoardPrompt = "Press letter key";

// The picture file of Word with extension Ext: GraphDir + "Pictures/" + the ASCII look-alike of
// Word + "." + Ext.
std::string PictureFileName(const std::string& Word, std::string_view Ext);

// The caption box: the clip rectangle's left third, less a twentieth of the board each way.
TRect CaptionRect(const TDBitmap& Board);

// The cached picture of board character C, loaded, scaled for Board and stored on first use:
// from the first picture file found, at twice its size halved until it fits three quarters of
// the board; empty when there is none.
const TBoardPicture& BoardPicture(TPictureCache& Pictures, unsigned char C, const TLetterTable& Words,
                                  const TDBitmap& Board);
// The same picture as a bitmap, as the cache held it before: loaded, scaled for Board, whole.
// Empty when there is none.
void LoadBoardPicture(TDBitmap& Picture, const std::string& Word, const TDBitmap& Board);
// Where Picture lands on Board (centred); an empty rectangle (Right < Left) for an empty one.
TRect PictureRect(const TDBitmap& Board, const TBoardPicture& Picture);

// The caption of C: the prompt for #0, else the word upper-cased, else the character itself.
std::string CaptionText(unsigned char C, const TLetterTable& Words);
// A rectangle that holds every pixel the caption of C touches on Board; uses Canvas to measure.
TRect CaptionExtent(const TDBitmap& Board, TCanvas& Canvas, unsigned char C, const TLetterTable& Words);

// Draws the board for CurrentChar (#0: nothing pressed yet) on Board through Canvas, which
// draws on Board. Loads the character's picture into Pictures on first use.
void DrawBoard(TDBitmap& Board, TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words,
               TPictureCache& Pictures);
// The same on a board that outside the rectangles Dirty already holds what DrawBoard draws there
// (a board of another character at the same size, where Dirty covers both pictures and both
// captions): only Dirty and the caption are drawn again, and the board ends as DrawBoard leaves it.
void DrawBoard(TDBitmap& Board, TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words,
               TPictureCache& Pictures, std::span<const TRect> Dirty);
