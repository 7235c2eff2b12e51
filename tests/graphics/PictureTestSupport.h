// Helpers for the picture-file tests: a private folder, byte builders for little-endian
// headers, PNG files written with libpng directly or chunk by chunk, and JPEG files.
#pragma once

#include <png.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/uDBitmap.h"

namespace picturetest {

// Owns the folder: the destructor deletes it with everything inside, so paths made with operator/
// are usable only while the object lives.
class TTempDir {
 public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "lettrino-pics-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer it is given, so Pattern has to be a
    // writable string and not a literal.
    Path = mkdtemp(Pattern.data());
    // The trailing slash lets operator/ join names by plain concatenation.
    Path += "/";
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
  std::string operator/(const std::string& Name) const { return Path + Name; }
  std::string Path;
};

inline void WriteFile(const std::string& Name, const std::string& Bytes) {
  // The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
  // the file is closed before the function returns.
  std::ofstream(Name, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  // Reads through to the end of the file without treating line ends or zero bytes specially. A
  // file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Every appender returns the object, so a header reads as one chain whose order is the byte order
// in the file.
struct TBytes {
  std::string S;
  TBytes& U8(unsigned V) {
    S += char(V & 0xFF);
    return *this;
  }
  // Low byte first: U16(0x1234) appends 34 12. Bits above the sixteenth are dropped by the mask in
  // U8.
  TBytes& U16(unsigned V) { return U8(V).U8(V >> 8); }
  // U32(0x11223344) appends 44 33 22 11.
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
  // 2 + 4 + 4 + 4 = 14 bytes. Sizes and offset are written as passed and not derived, so the
  // caller has to make them agree with the data it appends, or can make them disagree on purpose.
  B.U8('B').U8('M').U32(FileSize).U32(0).U32(Offset);
  // A negative height goes out as two's complement: -2 becomes FE FF FF FF.
  B.U32(40).U32(std::uint32_t(W)).U32(std::uint32_t(H)).U16(1).U16(unsigned(Bits)).U32(Compression).U32(ImageSize);
  B.U32(2835).U32(2835).U32(ClrUsed).U32(0);
  return B;
}

// Stored pixel (blue, green, red) of an RGB triple.
constexpr std::uint32_t Px(int R, int G, int B) {
  // Px(1, 2, 3) is 0x010203. Each argument must lie in 0..255, as a larger one would spill into
  // the next channel.
  return std::uint32_t(B) | std::uint32_t(G) << 8 | std::uint32_t(R) << 16;
}

inline std::uint32_t At(const TDBitmap& B, int X, int Y) { return B.GetPixel(X, Y); }

// Rows must hold Height times the row size libpng computes from width, depth and colour type. An
// 8-bit RGB picture 3 wide needs 9 bytes a row, without filter bytes.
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
  // libpng reports an error by jumping back to this point. The writer is then freed and the
  // function returns without a message, leaving whatever part of the file was written.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    std::fclose(F);
    return;
  }
  png_init_io(Png, F);
  png_set_IHDR(Png, Info, png_uint_32(P.Width), png_uint_32(P.Height), P.Depth, P.ColorType,
               P.Interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency have to be set before png_write_info, which writes them ahead of the
  // image data.
  if (!P.Palette.empty()) png_set_PLTE(Png, Info, P.Palette.data(), int(P.Palette.size()));
  if (!P.Alphas.empty())
    png_set_tRNS(Png, Info, const_cast<png_bytep>(P.Alphas.data()), int(P.Alphas.size()), nullptr);
  if (P.HasTransColor) png_set_tRNS(Png, Info, nullptr, 0, const_cast<png_color_16p>(&P.TransColor));
  png_write_info(Png, Info);
  // Known only after the IHDR fields are set. Rows shorter than a byte boundary are padded: 10
  // pixels of 1 bit take 2 bytes.
  const std::size_t RowBytes = png_get_rowbytes(Png, Info);
  std::vector<png_bytep> Rows(std::size_t(P.Height));
  for (int Y = 0; Y < P.Height; ++Y)
    Rows[std::size_t(Y)] = const_cast<png_bytep>(P.Rows.data()) + std::size_t(Y) * RowBytes;
  // Takes the whole picture at once, so libpng can make the Adam7 passes itself when Interlace is
  // set.
  png_write_image(Png, Rows.data());
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  std::fclose(F);
}

// A PNG chunk with its length and CRC.
inline std::string PngChunk(const std::string& Type, const std::string& Data) {
  const auto Length = std::uint32_t(Data.size());
  TBytes B;
  // PNG numbers are big-endian, so the bytes are appended one at a time from the top instead of
  // through U32.
  B.U8(Length >> 24).U8(Length >> 16).U8(Length >> 8).U8(Length).Raw(Type).Raw(Data);
  // The CRC covers the type and the data but not the length, so a caller can alter the length
  // field afterwards and keep a matching CRC.
  const std::string Body = Type + Data;
  const unsigned long Crc = crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()));
  B.U8(Crc >> 24).U8(Crc >> 16).U8(Crc >> 8).U8(Crc);
  return B.S;
}

inline std::string Deflated(const std::string& Raw) {
  // compressBound gives the worst case. compress2 then overwrites Size with the real length, and
  // the resize below cuts the unused tail.
  uLongf Size = compressBound(uLong(Raw.size()));
  std::string Out(Size, '\0');
  compress2(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()), 9);
  Out.resize(Size);
  return Out;
}

// An 8-bit RGB PNG of Width x Height whose IDAT holds the filtered rows Raw, with Extra chunks
// before it.
inline std::string PngFile(std::uint32_t Width, std::uint32_t Height, const std::string& Raw,
                           const std::string& Extra = "") {
  // Width and Height are not checked against Raw, which is how a test can claim 67108864 rows over
  // 12 bytes.
  TBytes Ihdr;
  Ihdr.U8(Width >> 24).U8(Width >> 16).U8(Width >> 8).U8(Width);
  // After the height come depth 8, colour type 2 (RGB), and zeros for compression, filter method
  // and no interlacing.
  Ihdr.U8(Height >> 24).U8(Height >> 16).U8(Height >> 8).U8(Height).U8(8).U8(2).U8(0).U8(0).U8(0);
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", Ihdr.S) + Extra + PngChunk("IDAT", Deflated(Raw)) +
         PngChunk("IEND", "");
}

// A JPEG of a colour ramp: baseline or progressive, chroma halved both ways or kept whole.
inline std::string JpegFile(int W, int H, bool Progressive, bool FullChroma) {
  std::vector<std::uint8_t> Rgb(std::size_t(W) * 3);
  jpeg_compress_struct C{};
  jpeg_error_mgr Err{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  // With a null pointer and size 0 the library allocates the buffer itself, hence the std::free at
  // the end.
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = JDIMENSION(W), C.image_height = JDIMENSION(H), C.input_components = 3;
  C.in_color_space = JCS_RGB;
  // Reads in_color_space, so that is set first, and overwrites the sampling factors and scan
  // script, so changes to them come after.
  jpeg_set_defaults(&C);
  // The default gives luma factors of 2 and chroma factors of 1. Lowering luma to 1 makes all
  // three components equal in size.
  if (FullChroma) C.comp_info[0].h_samp_factor = C.comp_info[0].v_samp_factor = 1;
  if (Progressive) jpeg_simple_progression(&C);
  jpeg_start_compress(&C, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (C.next_scanline < C.image_height) {
    const int Y = int(C.next_scanline);
    for (int X = 0; X < W; ++X)
      Rgb[std::size_t(X) * 3] = std::uint8_t(X * 37), Rgb[std::size_t(X) * 3 + 1] = std::uint8_t(Y * 53),
                          Rgb[std::size_t(X) * 3 + 2] = std::uint8_t((X + Y) * 11);
    JSAMPROW Row = Rgb.data();
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  // The output pointer and size are final only after jpeg_finish_compress. The bytes are copied
  // before the buffer is freed.
  std::string Bytes(reinterpret_cast<const char*>(Out), Size);
  std::free(Out);
  return Bytes;
}

// The same JPEG with its frame header claiming another size.
inline std::string WithJpegSize(std::string Jpeg, int W, int H) {
  // The bound keeps K + 8, the last byte patched, inside the string.
  for (std::size_t K = 0; K + 9 < Jpeg.size(); ++K)
    if (std::uint8_t(Jpeg[K]) == 0xFF && (std::uint8_t(Jpeg[K + 1]) == 0xC0 || std::uint8_t(Jpeg[K + 1]) == 0xC2)) {
      // After the marker come two length bytes and one precision byte, then height and width, high
      // byte first. A width of 65500 is stored as FF DC. The compressed data stays that of the
      // small picture.
      Jpeg[K + 5] = char(H >> 8), Jpeg[K + 6] = char(H), Jpeg[K + 7] = char(W >> 8), Jpeg[K + 8] = char(W);
      break;
    }
  return Jpeg;
}

}  // namespace picturetest
