// Helpers for the picture-file tests: a private folder, byte builders for little-endian
// headers, and PNG files written with libpng directly.
#pragma once

#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/uDBitmap.h"

namespace picturetest {

class TTempDir {
 public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "lettrino-pics-XXXXXX").string();
    Path = mkdtemp(Pattern.data());
    Path += "/";
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
  std::string operator/(const std::string& Name) const { return Path + Name; }
  std::string Path;
};

inline void WriteFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

struct TBytes {
  std::string S;
  TBytes& U8(unsigned V) {
    S += char(V & 0xFF);
    return *this;
  }
  TBytes& U16(unsigned V) { return U8(V).U8(V >> 8); }
  TBytes& U32(std::uint32_t V) { return U16(V & 0xFFFF).U16(V >> 16); }
  TBytes& Raw(const std::string& R) {
    S += R;
    return *this;
  }
  TBytes& Zeros(std::size_t N) {
    S.append(N, '\0');
    return *this;
  }
};

// "BM" file header and a 40-byte information header.
inline TBytes BmpHeader(int W, int H, int Bits, std::uint32_t Compression, std::uint32_t Offset,
                        std::uint32_t FileSize, std::uint32_t ImageSize = 0, std::uint32_t ClrUsed = 0) {
  TBytes B;
  B.U8('B').U8('M').U32(FileSize).U32(0).U32(Offset);
  B.U32(40).U32(std::uint32_t(W)).U32(std::uint32_t(H)).U16(1).U16(unsigned(Bits)).U32(Compression).U32(ImageSize);
  B.U32(2835).U32(2835).U32(ClrUsed).U32(0);
  return B;
}

// Stored pixel (blue, green, red) of an RGB triple.
constexpr std::uint32_t Px(int R, int G, int B) {
  return std::uint32_t(B) | std::uint32_t(G) << 8 | std::uint32_t(R) << 16;
}

inline std::uint32_t At(const TDBitmap& B, int X, int Y) { return B.GetPixel(X, Y); }

struct TPngPicture {
  int Width = 0, Height = 0;
  int ColorType = PNG_COLOR_TYPE_RGB;
  int Depth = 8;
  bool Interlace = false;
  std::vector<std::uint8_t> Rows;  // packed rows, top first
  std::vector<png_color> Palette;
  std::vector<std::uint8_t> Alphas;  // tRNS for palettes
  bool HasTransColor = false;
  png_color_16 TransColor{};
};

inline void WritePng(const std::string& Name, const TPngPicture& P) {
  FILE* F = std::fopen(Name.c_str(), "wb");
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    std::fclose(F);
    return;
  }
  png_init_io(Png, F);
  png_set_IHDR(Png, Info, png_uint_32(P.Width), png_uint_32(P.Height), P.Depth, P.ColorType,
               P.Interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!P.Palette.empty()) png_set_PLTE(Png, Info, P.Palette.data(), int(P.Palette.size()));
  if (!P.Alphas.empty())
    png_set_tRNS(Png, Info, const_cast<png_bytep>(P.Alphas.data()), int(P.Alphas.size()), nullptr);
  if (P.HasTransColor) png_set_tRNS(Png, Info, nullptr, 0, const_cast<png_color_16p>(&P.TransColor));
  png_write_info(Png, Info);
  const std::size_t RowBytes = png_get_rowbytes(Png, Info);
  std::vector<png_bytep> Rows(std::size_t(P.Height));
  for (int Y = 0; Y < P.Height; ++Y)
    Rows[std::size_t(Y)] = const_cast<png_bytep>(P.Rows.data()) + std::size_t(Y) * RowBytes;
  png_write_image(Png, Rows.data());
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  std::fclose(F);
}

}  // namespace picturetest
