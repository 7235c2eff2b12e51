// Netpbm pixmaps ("P6" binary, "P3" text; 8- and 16-bit samples) read into and written from a
// surface.
#pragma once

#include <string>
#include <string_view>

#include "graphics/uDBitmap.h"

class TPPMImage {
 public:
  explicit TPPMImage(TDBitmap& Bitmap) : FBitmap(Bitmap) {}
  // Throws EInvalidGraphic for anything but "P3"/"P6" and for a size beyond the picture limit.
  // Samples missing at the end of the data leave their pixels black.
  void LoadFromStream(std::string_view Stream);
  // "P6", 8-bit samples.
  void SaveToStream(std::string& Stream) const;

 private:
  TDBitmap& FBitmap;
};
