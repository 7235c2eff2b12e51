// Wave files from outside: the header checks, the chunk walk, the expansion and the channel
// conversion must stay inside the bytes they were given.
#include <cstddef>
#include <cstdint>

#include "sound/uWave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  TWave header;
  header.HeaderOnly = true;
  header.LoadFromMemory(bytes, "fuzz.wav");
  TWave wave;
  wave.LoadFromMemory(bytes, "fuzz.wav");
  (void)wave.GetLength();
  if (auto stereo = ConvertChannels(wave, 2, 40000, 20000)) (void)stereo->GetLength();
  if (auto mono = ConvertChannels(wave, 1, 65536, 30000)) (void)mono->GetLength();
  return 0;
}
