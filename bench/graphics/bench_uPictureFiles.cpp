// Decoding a 4000 x 3000 PNG and JPEG through LoadFromFile against the library alone decoding
// the same file into a plain buffer. The files are made once in the temporary folder.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/uPictureFiles.h"

namespace {

constexpr int W = 4000, H = 3000;

std::string Sample(const char* Ext) {
  const std::string Name = (std::filesystem::temp_directory_path() / ("lettrino-bench-4000x3000." + std::string(Ext))).string();
  // A file left by an earlier run is used as it is, so a change to the picture below takes effect
  // only once that file is deleted or the name changes.
  if (std::filesystem::exists(Name)) return Name;
  // A photo-like picture: smooth gradients with a little noise.
  TDBitmap B;
  B.SetSize(W, H, clNone);
  std::uint32_t Seed = 12345;
  for (int Y = 0; Y < H; ++Y) {
    std::uint32_t* Row = B.ScanLine(Y);
    for (int X = 0; X < W; ++X) {
      // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
      Seed = Seed * 1103515245u + 12345u;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. The low bits of such a
      // generator repeat after short periods.
      const int N = int(Seed >> 28) - 8;
      // Clamping keeps a channel within its byte: 3 with noise -8 becomes 0 instead of spilling
      // into the channels above.
      auto C = [&](int V) { return std::uint32_t(std::clamp(V + N, 0, 255)); };
      // The low byte grows with X, the next with Y, the third along the diagonal; X = 2000 gives
      // 2000 * 255 / 4000 = 127 before the noise.
      Row[X] = C(X * 255 / W) | C(Y * 255 / H) << 8 | C((X + Y) * 255 / (W + H)) << 16;
    }
  }
  SaveToFile(B, Name);
  return Name;
}

void LoadFromFilePng(benchmark::State& State) {
  const std::string Name = Sample("png");
  for (auto _ : State) {
    // The bitmap is made anew in each pass, so its memory is part of the time, as the buffer is in
    // the library's benchmark.
    TDBitmap B;
    LoadFromFile(B, Name);
    benchmark::DoNotOptimize(B.Block());
  }
}

void LibpngIntoBuffer(benchmark::State& State) {
  const std::string Name = Sample("png");
  for (auto _ : State) {
    std::FILE* F = std::fopen(Name.c_str(), "rb");
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    if (setjmp(png_jmpbuf(Png))) break;
    png_init_io(Png, F);
    png_read_info(Png, Info);
    // No conversion is requested, so the rows keep the file's own pixel layout. The row size must
    // be asked for after this call.
    png_read_update_info(Png, Info);
    const std::size_t RowBytes = png_get_rowbytes(Png, Info);
    std::vector<png_byte> Buffer(RowBytes * H);
    std::vector<png_bytep> Rows(H);
    // libpng writes through a table of row pointers; these point into one block, row 2 starting at
    // 2 * RowBytes. The table has H entries, so the file must be H rows high.
    for (int Y = 0; Y < H; ++Y) Rows[std::size_t(Y)] = Buffer.data() + std::size_t(Y) * RowBytes;
    png_read_image(Png, Rows.data());
    png_destroy_read_struct(&Png, &Info, nullptr);
    std::fclose(F);
    benchmark::DoNotOptimize(Buffer.data());
  }
}

void LoadFromFileJpeg(benchmark::State& State) {
  const std::string Name = Sample("jpg");
  for (auto _ : State) {
    TDBitmap B;
    LoadFromFile(B, Name);
    benchmark::DoNotOptimize(B.Block());
  }
}

void LibjpegIntoBuffer(benchmark::State& State) {
  const std::string Name = Sample("jpg");
  for (auto _ : State) {
    std::FILE* F = std::fopen(Name.c_str(), "rb");
    jpeg_decompress_struct Info;
    jpeg_error_mgr Err;
    // The standard handler ends the program on a fatal error, so there is no jump back as with
    // libpng.
    Info.err = jpeg_std_error(&Err);
    jpeg_create_decompress(&Info);
    jpeg_stdio_src(&Info, F);
    jpeg_read_header(&Info, TRUE);
    // This goes between reading the header, which sets the default, and starting the
    // decompression, which fixes the output size used below.
    Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&Info);
    const std::size_t RowBytes = std::size_t(Info.output_width) * 3;
    std::vector<JSAMPLE> Buffer(RowBytes * Info.output_height);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
    // row.
    while (Info.output_scanline < Info.output_height) {
      JSAMPROW Row = Buffer.data() + RowBytes * Info.output_scanline;
      jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    std::fclose(F);
    benchmark::DoNotOptimize(Buffer.data());
  }
}

BENCHMARK(LibpngIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromFilePng)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromFileJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
