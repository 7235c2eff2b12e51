// The alphabet board: a white board, the picture of the character last pressed, scaled by
// powers of two to fit and centred, and the character's word in large bold type in the left
// third, its first letter rimmed in red.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "game/uLetterTable.h"
#include "graphics/uDBitmap.h"
#include "platform/pCanvas.h"

// One picture per slot '0'..'Z'; a slot stays empty (nullptr) until its character is first
// drawn, and holds an empty bitmap when no picture file was found.
using TPictureCache = std::array<std::unique_ptr<TDBitmap>, TableSlotCount>;

constexpr const char* BoardPrompt = "Press letter key";

// The picture file of Word with extension Ext: GraphDir + "Pictures/" + the ASCII look-alike of
// Word + "." + Ext.
std::string PictureFileName(const std::string& Word, std::string_view Ext);

// The caption box: the clip rectangle's left third, less a twentieth of the board each way.
TRect CaptionRect(const TDBitmap& Board);

// The cached picture of board character C, loaded, scaled for Board and stored on first use:
// from the first picture file found, at twice its size halved until it fits three quarters of
// the board; empty when there is none.
const TDBitmap& BoardPicture(TPictureCache& Pictures, unsigned char C, const TLetterTable& Words,
                             const TDBitmap& Board);
// Where Picture lands on Board (centred); an empty rectangle (Right < Left) for an empty one.
TRect PictureRect(const TDBitmap& Board, const TDBitmap& Picture);

// The caption of C: the prompt for #0, else the word upper-cased, else the character itself.
std::string CaptionText(unsigned char C, const TLetterTable& Words);
// A rectangle that holds every pixel the caption of C touches on Board; uses Canvas to measure.
TRect CaptionExtent(const TDBitmap& Board, TCanvas& Canvas, unsigned char C, const TLetterTable& Words);

// Draws the board for CurrentChar (#0: nothing pressed yet) on Board through Canvas, which
// draws on Board. Loads the character's picture into Pictures on first use.
void DrawBoard(TDBitmap& Board, TCanvas& Canvas, unsigned char CurrentChar, const TLetterTable& Words,
               TPictureCache& Pictures);
