// BMP files: the own reader (from a file, as it reads) and the general reader behind it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string Name = "/tmp/lettrino-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";
  if (std::FILE* F = std::fopen(Name.c_str(), "wb")) {
    std::fwrite(Data, 1, Size, F);
    std::fclose(F);
    MaxPicturePixels = std::uint64_t(1) << 22;
    TDBitmap Bitmap;
    ReadBmpFile(Bitmap, Name);
  }
  return FuzzPicture(Data, Size, "bmp");
}
