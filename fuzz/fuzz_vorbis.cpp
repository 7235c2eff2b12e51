// Ogg Vorbis files played by name: the memory callbacks and the image building must stay inside
// the bytes they were given, whatever libvorbisfile asks of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pSystemSound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::vector<std::uint8_t> image;
  std::string error;
  DecodeVorbis(bytes, image, error);
  return 0;
}
