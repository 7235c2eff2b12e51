// Wave files built byte by byte, so each test shows the structure it feeds the reader.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using TBytes = std::vector<std::uint8_t>;

inline void Append16(TBytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Append32(TBytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
inline void AppendId(TBytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(id[i]));
}

// A chunk: id, size (the body's unless given), body and the pad byte of an odd body.
inline TBytes Chunk(const char* id, const TBytes& body, std::int64_t sizeField = -1) {
  TBytes b;
  AppendId(b, id);
  Append32(b, sizeField < 0 ? std::uint32_t(body.size()) : std::uint32_t(sizeField));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) b.push_back(0);
  return b;
}

inline TBytes FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  TBytes b;
  Append16(b, tag);
  Append16(b, channels);
  Append32(b, rate);
  const std::uint32_t align = (channels * bits + 7) / 8;
  Append32(b, rate * align);
  Append16(b, align);
  Append16(b, bits);
  return b;
}

// "RIFF" <length> "WAVE" and the chunks; the length is the true one unless given.
inline TBytes Riff(const std::vector<TBytes>& chunks, std::int64_t riffLength = -1) {
  TBytes body;
  for (const TBytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  TBytes b;
  AppendId(b, "RIFF");
  Append32(b, riffLength < 0 ? std::uint32_t(body.size() + 4) : std::uint32_t(riffLength));
  AppendId(b, "WAVE");
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline TBytes Samples16(const std::vector<std::int16_t>& samples) {
  TBytes b;
  for (std::int16_t s : samples) Append16(b, std::uint16_t(s));
  return b;
}

inline TBytes PcmWave16(std::uint16_t channels, std::uint32_t rate, const std::vector<std::int16_t>& samples) {
  return Riff({Chunk("fmt ", FmtBody(1, channels, rate, 16)), Chunk("data", Samples16(samples))});
}

// A private folder under the test's temporary folder, removed with its files.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = "/tmp/lettrino-sound-XXXXXX";
    if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != 0) pattern = std::string(t) + "/lettrino-sound-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    path = made != nullptr ? std::string(made) + "/" : std::string();
  }
  ~TTempDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string Write(const std::string& name, const TBytes& bytes) const {
    std::ofstream f(path + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path + name;
  }
  std::string path;
};
