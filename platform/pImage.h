// Qt images over raw 32-bit pixel memory laid out bottom-up: row 0 (the top row on screen) at
// the highest address, each next row ByteX bytes lower; Block is the lowest address. Bytes of a
// pixel are blue, green, red, unused (or red first when RGBOrder).
#pragma once

#include <cstdint>

#include <QImage>

class QPainter;

// A Format_RGB32 image sharing the memory, upside down (its row 0 is the bottom row). Paint on it
// with a painter transformed by FlipPainter so that text comes out upright. Never a negative
// stride: Qt accepts one and then crashes.
QImage WrapPixels(std::uint8_t* Block, int Width, int Height, std::uint32_t ByteX);
// translate(0, Height) and scale(1, -1).
void FlipPainter(QPainter& Painter, int Height);

// An upright Format_RGB32 copy of the pixels (the unused byte becomes 255 as Qt expects).
QImage PixelsToImage(const std::uint8_t* Block, int Width, int Height, std::uint32_t ByteX, bool RGBOrder);
// Writes an image of exactly Width x Height in any format into the pixels (unused byte 0).
void ImageToPixels(const QImage& Image, std::uint8_t* Block, int Width, int Height, std::uint32_t ByteX,
                   bool RGBOrder);
// Draws the pixels with their top-left corner at (X, Y).
void DrawPixels(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                std::uint32_t ByteX, bool RGBOrder);
