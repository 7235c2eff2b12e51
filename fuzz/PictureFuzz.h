// One picture reader fed with arbitrary bytes: it may refuse them, never crash, hang or claim
// unbounded memory. Pictures are capped at 4 Mpixel here so that a run stays fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "graphics/uDBitmap.h"
#include "graphics/uPictureFiles.h"

inline int FuzzPicture(const std::uint8_t* Data, std::size_t Size, std::string_view Ext) {
  MaxPicturePixels = std::uint64_t(1) << 22;
  TDBitmap Bitmap;
  try {
    LoadFromStreamByExt(Bitmap, std::string_view(reinterpret_cast<const char*>(Data), Size), Ext);
  } catch (const std::exception&) {
  }
  return 0;
}
