// Picture files for TDBitmap: loading and saving by file extension, the own reader of plain BMP
// files, and the codecs behind them (libpng, libjpeg, giflib, and our own BMP, ICO, PPM, TGA).
// Every picture the program shows comes in through LoadFromFile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "graphics/uDBitmap.h"

struct TPictureType {
  std::string_view Extension;
  std::string_view Description;
};
extern const std::array<TPictureType, 10> PictureExtensions;
// Open and save dialogs for pictures: one entry per row of PictureExtensions and all files.
extern const std::string PictureFilter;

// A decoder's refusal of its input; caught and logged by LoadFromFile.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pictures larger than this many pixels are refused before anything is allocated, whatever
// their header claims. Fuzzing lowers it.
extern std::uint64_t MaxPicturePixels;

// Loads any supported picture; the surface starts empty. Failures are reported as the file
// kind demands (a question for a missing file, a message for a broken BMP header, the log for
// everything else). True when the picture was read.
bool LoadFromFile(TDBitmap& Bitmap, const std::string& FileName);
// SaveToFileEx with quality -90.
bool SaveToFile(const TDBitmap& Bitmap, const std::string& FileName);
// Writes in the format of the file's extension. Quality matters for JPEG only: 0 counts as -90,
// a value <= 0 is used as -Quality, a positive one is offered to JpegQualityQuestion.
bool SaveToFileEx(const TDBitmap& Bitmap, const std::string& FileName, int& Quality);

// Asks the user for the JPEG quality (1 … 100) starting from Quality; false when cancelled.
// Installed by the value-input dialog; without one a positive quality is used as given.
using TJpegQualityQuestion = bool (*)(int& Quality);
extern TJpegQualityQuestion JpegQualityQuestion;

// The own reader of uncompressed 4-, 8-, 24- and 32-bit bottom-up BMP files with the 40-byte
// information header: 1 read, 0 failed and reported, -1 another kind (decoded by the general
// BMP reader instead).
int ReadBmpFile(TDBitmap& Bitmap, const std::string& FileName);

// Decodes a picture held in memory by its lower-case extension; throws EInvalidGraphic.
void LoadFromStreamByExt(TDBitmap& Bitmap, std::string_view Stream, std::string_view Ext);

// The whole file into memory / the whole buffer as the file; both report their failures.
bool ReadStreamFromFile(const std::string& FileName, std::string& Stream);
bool WriteStreamToFile(const std::string& FileName, const std::string& Stream);

// The encoders, each appending the file's bytes to Stream; they throw EInvalidGraphic.
void SaveBmpToStream(const TDBitmap& Bitmap, std::string& Stream);
void SavePngToStream(const TDBitmap& Bitmap, std::string& Stream);
void SaveJpegToStream(const TDBitmap& Bitmap, std::string& Stream, int Quality);
void SaveGifToStream(const TDBitmap& Bitmap, std::string& Stream);
