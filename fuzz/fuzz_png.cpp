// The PNG reader through LoadFromStreamByExt.
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  return FuzzPicture(Data, Size, "png");
}
