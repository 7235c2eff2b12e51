// Truevision Targa pictures: uncompressed (type 2) and run-length (type 10) true colour of 24
// and 32 bits, either origin, read into and written from a surface.
#pragma once

#include <string>
#include <string_view>

#include "graphics/uDBitmap.h"

class TTGAImage {
 public:
  explicit TTGAImage(TDBitmap& Bitmap) : FBitmap(Bitmap) {}
  // Throws EInvalidGraphic for other kinds and for a size beyond the picture limit. Pixels
  // missing at the end of the data stay black.
  void LoadFromStream(std::string_view Stream);
  // Type 2, 32 bits, bottom-up: the surface's block as it is.
  void SaveToStream(std::string& Stream) const;

 private:
  TDBitmap& FBitmap;
};
