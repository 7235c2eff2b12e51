/*
 * Loads and saves pictures in the format named by the file's extension, and holds decoders to a
 * shared limit on size. Loading a bmp file tries a direct reader first; what that declines goes,
 * like the other formats, to a decoder working on the whole file in memory. Saving runs the other
 * way: an encoder fills a string, and the file is written only once that has succeeded. Codecs
 * refuse input by throwing, and loading or saving by file name turns such an exception into a log
 * entry and false.
 */
#include "graphics/uPictureFiles.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/uMsg.h"
#include "graphics/PPMImage.h"
#include "graphics/TGAImage.h"
#include "graphics/uMath.h"
#include "graphics/uPictureCodecs.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"

const std::array<TPictureType, 10> PictureExtensions = {{
    {"bmp", "Windows or OS/2 Bitmaps"},
    {"jpg", "JPEG Compilant"},
    {"jpeg", "JPEG Compilant"},
    {"jfif", "JFIF Compilant"},
    {"gif", "Graphics Interchange Format"},
    {"png", "Portable Network Graphics"},
    {"ppm", "Portable Pixelmap"},
    {"tga", "Truevision Targa Graphic"},
    {"tif", "Tag Image File Format"},
    {"tiff", "Tag Image File Format"},
}};

const std::string PictureFilter = [] {
  std::vector<std::string> Extensions, Descriptions;
  for (const TPictureType& T : PictureExtensions) {
    Extensions.emplace_back(T.Extension);
    Descriptions.emplace_back(T.Description);
  }
  return MakePictureFilter(Extensions, Descriptions);
}();

// 64 Mpixel (256 MiB of surface): far above any picture this program shows, far below what a
// lying header can claim.
std::uint64_t MaxPicturePixels = std::uint64_t(1) << 26;

TJpegQualityQuestion JpegQualityQuestion = nullptr;

namespace pictures {

void Fail(const std::string& Message) { throw EInvalidGraphic(Message); }

void CheckPictureSize(std::int64_t Width, std::int64_t Height) {
  if (Width < 1 || Height < 1) Fail("Picture has no pixels.");
  // The limits on each side come first so that the product cannot overflow: at most 2^29 * 2^30 =
  // 2^59.
  if (Width > 0x20000000 || Height > 0x40000000 || std::uint64_t(Width) * std::uint64_t(Height) > MaxPicturePixels)
    Fail(ReplaceArgs("Picture of %1 x %2 pixels is too large.", {std::to_string(Width), std::to_string(Height)}));
}

// Worked out on each call, at four bytes a pixel, so a changed MaxPicturePixels moves this budget
// too.
std::uint64_t WorkingMemoryBudget() { return MaxPicturePixels * 4; }

void CheckWorkingMemory(std::int64_t Width, std::int64_t Height, std::uint64_t Bytes) {
  // Width and Height serve only the message; a need exactly equal to the budget still passes.
  if (Bytes > WorkingMemoryBudget())
    Fail(ReplaceArgs("Picture of %1 x %2 pixels is too large.", {std::to_string(Width), std::to_string(Height)}));
}

}  // namespace pictures

using namespace pictures;

namespace {

// Drops the leading dot and lowers ASCII letters only, whatever the locale, because the formats
// are compared with literals such as "jpg".
std::string LowerExt(const std::string& FileName) {
  std::string Ext = ExtractFileExt(FileName);
  if (!Ext.empty() && Ext[0] == '.') Ext.erase(0, 1);
  for (char& C : Ext)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Ext;
}

bool IsJpegExt(std::string_view Ext) { return Ext == "jpg" || Ext == "jpeg" || Ext == "jfif"; }

// Put together byte by byte, since the BMP header fields sit at offsets such as 10 and 14, which
// are not aligned for a 32-bit read.
std::uint32_t ReadLE32(const std::uint8_t* P) {
  return std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 | std::uint32_t(P[3]) << 24;
}

// Rows of 4-, 8- and 24-bit pixels from Buffer into the surface, bottom row first; whatever
// lies beyond the bytes read keeps the white fill.
void CopyBmpRows(TDBitmap& Bitmap, const std::vector<std::uint8_t>& Buffer, std::uint32_t Offset, int Bits) {
  const int W = Bitmap.Width(), H = Bitmap.Height();
  const std::size_t Size = Buffer.size();
  const std::uint8_t* Data = Buffer.data();
  std::size_t RowBytes = 0;
  // Stored rows are padded to a multiple of four bytes: at width 5, a 4-bit row takes 3 bytes
  // padded to 4, and a 24-bit row 15 padded to 16.
  switch (Bits) {
    case 4: RowBytes = ((std::size_t(W) + 1) / 2 + 3) & ~std::size_t(3); break;
    case 8: RowBytes = (std::size_t(W) + 3) & ~std::size_t(3); break;
    default: RowBytes = (3 * std::size_t(W) + 3) & ~std::size_t(3); break;
  }
  constexpr std::size_t PaletteStart = 54;
  // Counted from the bytes in Buffer, not from the header, so Lookup never reads past the end; an
  // index without an entry leaves its pixel as it was.
  const std::size_t PaletteEntries = Size > PaletteStart ? (Size - PaletteStart) / 4 : 0;
  auto Lookup = [&](unsigned Index, std::uint32_t& Pixel) {
    if (Index >= PaletteEntries) return;
    const std::uint8_t* E = Data + PaletteStart + 4 * std::size_t(Index);
    Pixel = PixelBGR(E[0], E[1], E[2]);
  };
  for (int R = 0; R < H; ++R) {
    const std::size_t Start = std::size_t(Offset) + std::size_t(R) * RowBytes;
    if (Start >= Size) break;
    // The last row present may be cut short; each case below turns the bytes left into whole
    // pixels, so 7 bytes of a 24-bit row give 2 pixels.
    const std::size_t Avail = std::min(RowBytes, Size - Start);
    const std::uint8_t* Src = Data + Start;
    std::uint32_t* Dst = Bitmap.ScanLine(H - 1 - R);
    switch (Bits) {
      case 4: {
        const int N = int(std::min<std::size_t>(std::size_t(W), Avail * 2));
        // The high half of a byte is the left pixel: X = 0 takes the upper four bits of Src[0], X
        // = 1 the lower four.
        for (int X = 0; X < N; ++X) Lookup(X & 1 ? Src[X / 2] & 0x0F : Src[X / 2] >> 4, Dst[X]);
        break;
      }
      case 8: {
        const int N = int(std::min<std::size_t>(std::size_t(W), Avail));
        for (int X = 0; X < N; ++X) Lookup(Src[X], Dst[X]);
        break;
      }
      default: {
        const int N = int(std::min<std::size_t>(std::size_t(W), Avail / 3));
        for (int X = 0; X < N; ++X, Src += 3) Dst[X] = PixelBGR(Src[0], Src[1], Src[2]);
        break;
      }
    }
  }
}

}  // namespace

// Each return of -1 comes before SetSize, so the general reader takes over a surface that this
// function has not touched.
int ReadBmpFile(TDBitmap& Bitmap, const std::string& FileName) {
  TFile File;
  if (!File.Open(FileName, fmReadOnly, ffSequentialScan)) return 0;
  // Closes the file on every way out, including an exception while the buffer is allocated.
  struct TCloser {
    TFile& F;
    ~TCloser() { F.Close(false); }
  } Closer{File};
  const std::int64_t FileSize = File.FileSize();
  if (FileSize < 54) {
    IOError(FileName, "File is truncated.");
    return 0;
  }
  std::uint8_t Header[54];
  if (!File.BlockRead(Header, sizeof Header)) return 0;
  if (Header[0] != 'B' || Header[1] != 'M') {
    IOError(FileName, "File is not bitmap.");
    return 0;
  }
  const std::uint32_t Offset = ReadLE32(Header + 10);
  const std::uint32_t InfoSize = ReadLE32(Header + 14);
  const auto Width = std::int32_t(ReadLE32(Header + 18));
  const auto Height = std::int32_t(ReadLE32(Header + 22));
  const int Bits = Header[28] | Header[29] << 8;
  const std::uint32_t Compression = ReadLE32(Header + 30);
  const std::uint32_t ImageSize = ReadLE32(Header + 34);

  // Other information headers move the colour table; top-down rows and sizes beyond the limit
  // go to the general reader, which knows them or refuses them with a logged reason.
  if (InfoSize != 40 || Height < 0 || Compression != 0) return -1;
  if (Bits != 4 && Bits != 8 && Bits != 24 && Bits != 32) return -1;
  if (Width > 0 && Height > 0 && std::uint64_t(Width) * std::uint64_t(Height) > MaxPicturePixels) return -1;

  Bitmap.SetSize(Width, Height, clWhite);
  if (Bitmap.Empty()) return 1;

  if (Bits == 32) {
    // The surface's layout: the rows go straight into the block.
    std::int64_t Bytes = ImageSize;
    // The header's image size counts only if it accounts for the whole file. With ImageSize 0 in a
    // 70-byte file, Bytes becomes 16.
    if (FileSize != std::int64_t(ImageSize) + 54) Bytes = FileSize - 54;
    // Caps the read at the size of the surface block; without it a long file would be read past
    // the block's end.
    Bytes = std::min<std::int64_t>(Bytes, std::int64_t(Bitmap.ByteX()) * Bitmap.Height());
    // An offset inside the headers or beyond the file falls back to 54; the next line then keeps
    // the read within the file.
    const std::int64_t Start = Offset >= 54 && Offset <= FileSize ? Offset : 54;
    Bytes = std::min(Bytes, FileSize - Start);
    if (Bytes > 0 && (!File.Seek(Start) || !File.BlockRead(Bitmap.Block(), Bytes))) return 0;
    return 1;
  }

  // Only what the rows can use is read, so a long file cannot claim memory.
  std::size_t RowBytes = Bits == 4 ? ((std::size_t(Width) + 1) / 2 + 3) & ~std::size_t(3)
                         : Bits == 8 ? (std::size_t(Width) + 3) & ~std::size_t(3)
                                     : (3 * std::size_t(Width) + 3) & ~std::size_t(3);
  // RowBytes must follow the same formula as in CopyBmpRows. A 24-bit picture of 5 x 4 at offset
  // 54 needs 54 + 16 * 4 = 118 bytes.
  const std::uint64_t Needed = std::uint64_t(Offset) + std::uint64_t(RowBytes) * std::uint64_t(Height);
  const std::size_t Bytes = std::size_t(std::min<std::uint64_t>(Needed, std::uint64_t(FileSize)));
  std::vector<std::uint8_t> Buffer(Bytes);
  // Read from byte 0, headers included, so that Offset and the colour table position index Buffer
  // directly.
  if (!File.SeekBegin() || !File.BlockRead(Buffer.data(), std::int64_t(Bytes))) return 0;
  CopyBmpRows(Bitmap, Buffer, Offset, Bits);
  return 1;
}

bool ReadStreamFromFile(const std::string& FileName, std::string& Stream) {
  return ReadBufferFromFile(FileName, Stream);
}

bool WriteStreamToFile(const std::string& FileName, const std::string& Stream) {
  return WriteBufferToFile(FileName, Stream.data(), Stream.size());
}

// Ext is compared exactly, so it must come in lower case and without the dot, as LowerExt returns
// it.
void LoadFromStreamByExt(TDBitmap& Bitmap, std::string_view Stream, std::string_view Ext) {
  if (Ext == "bmp") {
    LoadBmpStream(Bitmap, Stream);
  } else if (IsJpegExt(Ext)) {
    LoadJpegStream(Bitmap, Stream);
  } else if (Ext == "gif") {
    LoadGifStream(Bitmap, Stream);
  } else if (Ext == "png") {
    LoadPngStream(Bitmap, Stream);
  } else if (Ext == "ppm") {
    TPPMImage(Bitmap).LoadFromStream(Stream);
    Bitmap.FTransparent = false;
  } else if (Ext == "tga") {
    TTGAImage(Bitmap).LoadFromStream(Stream);
    Bitmap.FTransparent = false;
  } else if (Ext == "ico") {
    LoadIcoStream(Bitmap, Stream);
  } else {
    Fail("Picture format not supported.");
  }
}

bool LoadFromFile(TDBitmap& Bitmap, const std::string& FileName) {
  Bitmap.FreeImage();
  // Asks again until the file exists or the retry is declined; by then the old picture has already
  // been released.
  while (!FileExistsEx(FileName))
    if (!IOErrorRetry(FileName, std::uint32_t(ENOENT))) return false;
  bool Result = false;
  try {
    const std::string Ext = LowerExt(FileName);
    // -1 stands for "not decoded yet" and sends the file through the stream decoders. A 0 from
    // ReadBmpFile skips them, as that reader has already given up on the file.
    int R = -1;
    if (Ext == "bmp") {
      R = ReadBmpFile(Bitmap, FileName);
      Result = R == 1;
    }
    if (R == -1) {
      std::string Stream;
      if (ReadStreamFromFile(FileName, Stream)) {
        LoadFromStreamByExt(Bitmap, Stream, Ext);
        Result = true;
      }
    }
    if (Bitmap.FRGBOrder && Result) Bitmap.SwapRB();
  } catch (const std::exception& E) {
    // The surface is not released here, so rows that a decoder had already placed, as from a
    // truncated JPEG, stay in Bitmap although the result is false.
    LogException(E, "TDBitmap");
    Result = false;
  }
  return Result;
}

bool SaveToFile(const TDBitmap& Bitmap, const std::string& FileName) {
  // Negative, so that no question about the quality is asked.
  int Quality = -90;
  return SaveToFileEx(Bitmap, FileName, Quality);
}

bool SaveToFileEx(const TDBitmap& Bitmap, const std::string& FileName, int& Quality) {
  const std::string Ext = LowerExt(FileName);
  try {
    std::string Stream;
    if (Ext == "bmp") {
      SaveBmpToStream(Bitmap, Stream);
    } else if (IsJpegExt(Ext)) {
      // Quality is the caller's variable: this default, and whatever the question sets, are seen
      // by the caller afterwards.
      if (Quality == 0) Quality = -90;
      if (Quality > 0 && JpegQualityQuestion != nullptr && !JpegQualityQuestion(Quality)) return false;
      // The sign only tells whether to ask, so it is dropped here: -90 encodes at 90, and 250 is
      // held to 100.
      SaveJpegToStream(Bitmap, Stream, Range(1, Quality < 0 ? -Quality : Quality, 100));
    } else if (Ext == "gif") {
      SaveGifToStream(Bitmap, Stream);
    } else if (Ext == "png") {
      SavePngToStream(Bitmap, Stream);
    } else if (Ext == "ppm") {
      TPPMImage(const_cast<TDBitmap&>(Bitmap)).SaveToStream(Stream);
    } else if (Ext == "tga") {
      TTGAImage(const_cast<TDBitmap&>(Bitmap)).SaveToStream(Stream);
    } else {
      IOError(FileName, "Picture format not supported.");
      return false;
    }
    // Reached only after the encoder has finished, so a failed or cancelled save leaves an
    // existing file untouched.
    return WriteStreamToFile(FileName, Stream);
  } catch (const std::exception& E) {
    LogException(E, "TDBitmap");
    return false;
  }
}
