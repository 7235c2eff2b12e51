// Decorative fills: computed colour patterns (gradients, spectra, noise), the standard
// background of forms and control faces, and the arrow buttons of scroll bars and spin buttons.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "graphics/uDBitmap.h"

// The four colours C0 … C3 of a pattern; which of them a style uses is in its name.
using TGenColors = std::array<TColor, 4>;

constexpr int GenerateStyleCount = 17;
// Option-list names of the styles 0 … 16.
extern const std::array<std::string, GenerateStyleCount> GenerateStyleNames;

// Paints the rectangle with pattern Style, blended by Effect. The pattern spans the clipped
// rectangle, so a clipped gradient runs over the visible part only. Phase shifts the pattern
// right and down, wrapping within the rectangle. OnProgress gets the pattern row in 1024ths
// before each row and may stop the fill. With a transparent colour set on Bitmap, pixels of
// that colour are left alone. Styles above 16 compute black.
void GenerateRGB(TDBitmap& Bitmap, int X1, int Y1, int X2, int Y2, int Style, const TGenColors& Colors,
                 TEffect Effect, int Phase, TProgressFunc OnProgress);
// Over the whole surface, Phase 0.
void GenerateRGB(TDBitmap& Bitmap, int Style, const TGenColors& Colors, TEffect Effect,
                 TProgressFunc OnProgress);

// Extensions tried, in order, for the texture and for other pictures looked up by name.
extern const std::array<std::string_view, 5> TextureExtensions;

// The texture shared by every background, loaded on the first call and kept for the run; empty
// when there is no texture picture.
TDBitmap& TextureBitmap();

// A diagonal gradient of Color, light at the top left and dark at the bottom right, with the
// texture laid over it at a quarter strength.
void StandardBackground(TDBitmap& Bitmap, TColor Color);

// Direction 0 up, 1 left, 2 down, 3 right.
enum TArrowDirection : int { adUp, adLeft, adDown, adRight };
constexpr TColor ArrowColor = 0x85614D;

// The arrow button in the box (X1, Y1) – (X2, Y2): a light frame, a shaded face and, when the
// box is at least 7 pixels each way, a solid triangle pointing in Direction, shifted one pixel
// right and down while pressed.
void ArrowButton(TDBitmap& Bitmap, int X1, int Y1, int X2, int Y2, int Direction, bool Highlighted,
                 bool Pressed, TEffect Effect);
