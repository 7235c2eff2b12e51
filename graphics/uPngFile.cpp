// PNG through libpng, fed from memory. The setjmp lives in small functions whose locals have no
// destructors; the reader's state is freed by a guard.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/uPictureCodecs.h"

namespace pictures {

namespace {

struct TPngError {
  char Message[200];
};

struct TMemorySource {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos;
};

void OnError(png_structp Png, png_const_charp Message) {
  auto* E = static_cast<TPngError*>(png_get_error_ptr(Png));
  std::snprintf(E->Message, sizeof E->Message, "%s", Message);
  png_longjmp(Png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp Png, png_bytep Out, png_size_t Count) {
  auto* S = static_cast<TMemorySource*>(png_get_io_ptr(Png));
  if (Count > S->Size - S->Pos) png_error(Png, "PNG data is truncated.");
  std::memcpy(Out, S->Data + S->Pos, Count);
  S->Pos += Count;
}

struct TPngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TPngError Error{};
  TMemorySource Source{};
  ~TPngReader() {
    if (Png != nullptr) png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
  }
};

// How the picture's transparency comes out of the decoder.
enum TPngTransparency { ptNone, ptColor, ptAlpha };

struct TPngHeader {
  png_uint_32 Width, Height;
  TPngTransparency Transparency;
  std::uint32_t Color;  // the one transparent colour as a stored pixel, for ptColor
  bool AlphaInFourth;   // the decoder leaves alpha in the fourth byte
  int ColorType;
  int Passes;  // 7 for an interlaced file, else 1
};

// Reads the header and finds how transparency comes out; KeepAlpha turns any transparency into
// alpha.
bool ReadHeader(TPngReader& R, TPngHeader& H, bool KeepAlpha) {
  if (setjmp(png_jmpbuf(R.Png))) return false;
  png_set_read_fn(R.Png, &R.Source, ReadFromMemory);
  png_read_info(R.Png, R.Info);
  int Depth, ColorType, Interlace;
  png_get_IHDR(R.Png, R.Info, &H.Width, &H.Height, &Depth, &ColorType, &Interlace, nullptr, nullptr);
  H.Transparency = ColorType & PNG_COLOR_MASK_ALPHA ? ptAlpha : ptNone;
  H.Color = 0;
  if (png_get_valid(R.Png, R.Info, PNG_INFO_tRNS)) {
    png_bytep Alphas = nullptr;
    int Count = 0;
    png_color_16p Trans = nullptr;
    png_get_tRNS(R.Png, R.Info, &Alphas, &Count, &Trans);
    H.Transparency = ptAlpha;
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
      // One fully transparent entry and no partial ones: a transparent colour.
      png_colorp Palette = nullptr;
      int Colors = 0;
      png_get_PLTE(R.Png, R.Info, &Palette, &Colors);
      int Clear = -1, Partial = 0;
      for (int K = 0; K < Count && Alphas != nullptr; ++K) {
        if (Alphas[K] == 0 && Clear < 0) Clear = K;
        else if (Alphas[K] != 255) ++Partial;
      }
      // The clear entry's colour stands for transparency only when no visible entry has it
      // too; otherwise the alpha path chooses a colour the picture does not use.
      bool Shared = false;
      for (int K = 0; K < Colors && Clear >= 0 && Clear < Colors; ++K) {
        const bool Visible = K >= Count || Alphas == nullptr || Alphas[K] != 0;
        Shared |= K != Clear && Visible && Palette[K].red == Palette[Clear].red &&
                  Palette[K].green == Palette[Clear].green && Palette[K].blue == Palette[Clear].blue;
      }
      if (Clear >= 0 && Partial == 0 && !Shared && Clear < Colors) {
        H.Transparency = ptColor;
        H.Color = PixelBGR(Palette[Clear].blue, Palette[Clear].green, Palette[Clear].red);
      }
    } else if (Trans != nullptr) {
      auto Scale = [Depth](png_uint_16 V) -> std::uint8_t {
        if (Depth == 16) return std::uint8_t(V >> 8);
        const unsigned Max = (1u << Depth) - 1;
        return std::uint8_t((V & Max) * 255 / Max);
      };
      H.Transparency = ptColor;
      H.Color = ColorType == PNG_COLOR_TYPE_GRAY
                    ? PixelBGR(Scale(Trans->gray), Scale(Trans->gray), Scale(Trans->gray))
                    : PixelBGR(Scale(Trans->blue), Scale(Trans->green), Scale(Trans->red));
      // 16-bit samples cut to 8 bits may meet the colour elsewhere; alpha is exact.
      if (Depth == 16) H.Transparency = ptAlpha;
    }
  }
  if (KeepAlpha && H.Transparency == ptColor) H.Transparency = ptAlpha;
  H.ColorType = ColorType;
  return true;
}

// The transforms that give 8-bit blue, green, red and a fourth byte (alpha where the picture
// has it, else the filler). They allocate rows, so the size is checked before.
bool SetTransforms(TPngReader& R, TPngHeader& H, bool KeepAlpha) {
  if (setjmp(png_jmpbuf(R.Png))) return false;
  const int ColorType = H.ColorType;
  png_set_expand_gray_1_2_4_to_8(R.Png);
  png_set_palette_to_rgb(R.Png);
  if (H.Transparency == ptAlpha) png_set_tRNS_to_alpha(R.Png);
  png_set_scale_16(R.Png);
  png_set_gray_to_rgb(R.Png);
  png_set_bgr(R.Png);
  // Expanding a palette brings its tRNS entries along as alpha.
  H.AlphaInFourth = ColorType & PNG_COLOR_MASK_ALPHA || H.Transparency == ptAlpha ||
                    (ColorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(R.Png, R.Info, PNG_INFO_tRNS));
  if (!H.AlphaInFourth)
    png_set_filler(R.Png, KeepAlpha ? 0xFF : 0, PNG_FILLER_AFTER);
  if (ColorType & PNG_COLOR_MASK_ALPHA && H.Transparency != ptAlpha) png_set_strip_alpha(R.Png);
  H.Passes = png_set_interlace_handling(R.Png);
  png_read_update_info(R.Png, R.Info);
  return png_get_rowbytes(R.Png, R.Info) == png_size_t(H.Width) * 4;
}

// Row by row (each pass of an interlaced file over every row, as png_read_image does), so that
// no array of row pointers as long as the picture is needed.
bool ReadRows(TPngReader& R, TDBitmap& B, int Passes) {
  if (setjmp(png_jmpbuf(R.Png))) return false;
  for (int Pass = 0; Pass < Passes; ++Pass)
    for (int Y = 0; Y < B.Height(); ++Y) png_read_row(R.Png, reinterpret_cast<png_bytep>(B.ScanLine(Y)), nullptr);
  return true;
}

// Ancillary chunks that libpng knows but we never use: skipped unread, so that none of them
// (compressed text, colour profiles) makes libpng allocate anything.
constexpr png_byte UnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
                                    "sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt\0";

// What libpng may allocate for one chunk; its own default build has this limit, Debian's none.
constexpr png_alloc_size_t MaxChunkBytes = 8000000;

// Deflate turns at most 1032 bytes into one.
constexpr std::uint64_t MaxInflateRatio = 1032;

void Open(TPngReader& R, std::string_view Stream) {
  R.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &R.Error, OnError, OnWarning);
  if (R.Png == nullptr) Fail("Out of memory.");
  R.Info = png_create_info_struct(R.Png);
  if (R.Info == nullptr) Fail("Out of memory.");
  R.Source = {reinterpret_cast<const std::uint8_t*>(Stream.data()), Stream.size(), 0};
  // Our own size limit decides; libpng's default would refuse above a million rows only.
  png_set_user_limits(R.Png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(R.Png, MaxChunkBytes);
  png_set_chunk_cache_max(R.Png, 1000);
  png_set_keep_unknown_chunks(R.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(R.Png, PNG_HANDLE_CHUNK_NEVER, UnusedChunks, int(sizeof UnusedChunks / 5));
  // Image data is taken in small pieces, so a file cut short still gives the rows before the cut.
  png_set_compression_buffer_size(R.Png, 4096);
}

// Refuses, before the surface is allocated, a picture whose rows libpng would buffer beyond
// the budget, and one whose file is far too short for the rows its header claims.
void CheckPngClaims(const TPngReader& R, const TPngHeader& H) {
  // libpng keeps the current and the previous row at up to 64 bits a pixel.
  CheckWorkingMemory(H.Width, H.Height, std::uint64_t(H.Width) * 16);
  const std::uint64_t Bits = std::uint64_t(png_get_channels(R.Png, R.Info)) * png_get_bit_depth(R.Png, R.Info);
  const std::uint64_t RawBytes = std::uint64_t(H.Width) * H.Height * Bits / 8;
  const std::uint64_t Left = R.Source.Size - R.Source.Pos;
  if (RawBytes / MaxInflateRatio > Left + 64) Fail("PNG data is truncated.");
}

// Decodes the whole picture into the surface's rows. An error in the rows leaves the rows
// decoded so far and comes back as its message.
std::string DecodeInto(std::string_view Stream, TDBitmap& Bitmap, bool KeepAlpha, TPngHeader& H) {
  TPngReader R;
  Open(R, Stream);
  if (!ReadHeader(R, H, KeepAlpha))
    Fail(R.Error.Message[0] != 0 ? std::string(R.Error.Message) : std::string("PNG header is damaged."));
  CheckPictureSize(H.Width, H.Height);
  CheckPngClaims(R, H);
  if (!SetTransforms(R, H, KeepAlpha))
    Fail(R.Error.Message[0] != 0 ? std::string(R.Error.Message) : std::string("PNG header is damaged."));
  Bitmap.SetSize(int(H.Width), int(H.Height), clNone);
  if (Bitmap.Empty()) Fail("Out of memory.");
  if (!ReadRows(R, Bitmap, H.Passes)) return R.Error.Message[0] != 0 ? R.Error.Message : "PNG data is damaged.";
  return {};
}

// A pixel at least half opaque must never meet the transparent colour. A fainter one may: it
// then composes to that colour within half a level and joins the transparent area, which is
// what it nearly is. (Counting faint pixels would rule out every colour near white: a picture's
// almost invisible fringe holds all sorts of them.)
constexpr std::uint32_t HalfOpaque = 128;

// The transparent colour of a picture with alpha: white, so that edges look as they would on a
// white page, unless the picture holds it; then the colour nearest to white in every channel
// that the picture does not hold (the smallest worst-channel step, then the smallest sum).
// Counting the 24-bit value down instead would lower blue first and give the edges a yellow
// halo on the white board.
std::uint32_t ChooseBackColor(const TDBitmap& B) {
  std::vector<bool> Used(std::size_t(1) << 24);
  const std::size_t N = std::size_t(B.Width()) * std::size_t(B.Height());
  const auto* P = reinterpret_cast<const std::uint32_t*>(B.Block());
  for (std::size_t K = 0; K < N; ++K)
    if (P[K] >> 24 >= HalfOpaque) Used[P[K] & 0xFFFFFF] = true;
  // Shell D: the colours whose largest step down from white is D.
  for (int D = 0; D < 256; ++D) {
    int BestSum = -1;
    std::uint32_t Best = 0;
    for (int DR = 0; DR <= D; ++DR)
      for (int DG = 0; DG <= D; ++DG)
        for (int DB = DR == D || DG == D ? 0 : D; DB <= D; ++DB) {
          const std::uint32_t C =
              PixelBGR(std::uint8_t(255 - DB), std::uint8_t(255 - DG), std::uint8_t(255 - DR));
          if (!Used[C] && (BestSum < 0 || DR + DG + DB < BestSum)) BestSum = DR + DG + DB, Best = C;
        }
    if (BestSum >= 0) return Best;
  }
  // The picture holds every colour; the composition moves the pixels of white by one level.
  return 0xFFFFFF;
}

}  // namespace

void LoadPngStream(TDBitmap& Bitmap, std::string_view Stream) {
  Bitmap.FreeImage();
  TPngHeader H{};
  const std::string Error = DecodeInto(Stream, Bitmap, false, H);
  switch (H.Transparency) {
    case ptNone:
      Bitmap.FTransparent = false;
      Bitmap.FTransparentColor = clNone;
      break;
    case ptColor:
      if (H.AlphaInFourth) {
        const std::size_t N = std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height());
        auto* P = reinterpret_cast<std::uint32_t*>(Bitmap.Block());
        for (std::size_t K = 0; K < N; ++K) P[K] &= 0x00FFFFFFu;
      }
      Bitmap.FTransparent = true;
      Bitmap.FTransparentColor = ColorPixel(H.Color);
      break;
    case ptAlpha: {
      const std::uint32_t C = ChooseBackColor(Bitmap);
      const std::size_t N = std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height());
      auto* P = reinterpret_cast<std::uint32_t*>(Bitmap.Block());
      for (std::size_t K = 0; K < N; ++K) {
        const std::uint32_t A = P[K] >> 24;
        P[K] = Compose(P[K], C, A);
        if (A >= HalfOpaque && P[K] == C) P[K] ^= 1;
      }
      Bitmap.FTransparent = true;
      Bitmap.FTransparentColor = ColorPixel(C);
      break;
    }
  }
  if (!Error.empty()) Fail(Error);
}

void DecodePngRGBA(std::string_view Stream, TDBitmap& Bitmap) {
  TPngHeader H{};
  const std::string Error = DecodeInto(Stream, Bitmap, true, H);
  if (!Error.empty()) Fail(Error);
}

namespace {

struct TPngWriter {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TPngError Error{};
  std::string* Out = nullptr;
  ~TPngWriter() {
    if (Png != nullptr) png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
  }
};

void WriteToMemory(png_structp Png, png_bytep Data, png_size_t Count) {
  auto* W = static_cast<TPngWriter*>(png_get_io_ptr(Png));
  bool Ok = true;
  try {
    W->Out->append(reinterpret_cast<const char*>(Data), Count);
  } catch (...) {
    Ok = false;
  }
  if (!Ok) png_error(Png, "Out of memory.");
}

void FlushMemory(png_structp) {}

bool WriteAll(TPngWriter& W, png_uint_32 Width, png_uint_32 Height, png_bytepp Rows, bool RGBOrder,
              png_color_16* Trans) {
  if (setjmp(png_jmpbuf(W.Png))) return false;
  png_set_write_fn(W.Png, &W, WriteToMemory, FlushMemory);
  png_set_IHDR(W.Png, W.Info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(W.Png, 9);
  if (Trans != nullptr) png_set_tRNS(W.Png, W.Info, nullptr, 0, Trans);
  png_write_info(W.Png, W.Info);
  png_set_filler(W.Png, 0, PNG_FILLER_AFTER);
  if (!RGBOrder) png_set_bgr(W.Png);
  png_write_image(W.Png, Rows);
  png_write_end(W.Png, W.Info);
  return true;
}

}  // namespace

}  // namespace pictures

using namespace pictures;

void SavePngToStream(const TDBitmap& Bitmap, std::string& Stream) {
  if (Bitmap.Empty()) Fail("Picture is empty.");
  TPngWriter W;
  W.Out = &Stream;
  W.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &W.Error, OnError, OnWarning);
  if (W.Png == nullptr) Fail("Out of memory.");
  W.Info = png_create_info_struct(W.Png);
  if (W.Info == nullptr) Fail("Out of memory.");
  std::vector<png_bytep> Rows(std::size_t(Bitmap.Height()));
  for (int Y = 0; Y < Bitmap.Height(); ++Y) Rows[std::size_t(Y)] = reinterpret_cast<png_bytep>(Bitmap.ScanLine(Y));
  png_color_16 Trans{};
  png_color_16* TransP = nullptr;
  if (Bitmap.FTransparent && Bitmap.FTransparentColor != clNone) {
    const std::uint32_t C = ColorToRGB(Bitmap.FTransparentColor);
    Trans.red = png_uint_16(C & 0xFF), Trans.green = png_uint_16(C >> 8 & 0xFF), Trans.blue = png_uint_16(C >> 16 & 0xFF);
    TransP = &Trans;
  }
  if (!WriteAll(W, png_uint_32(Bitmap.Width()), png_uint_32(Bitmap.Height()), Rows.data(), Bitmap.FRGBOrder, TransP))
    Fail(W.Error.Message[0] != 0 ? W.Error.Message : "PNG could not be written.");
}
