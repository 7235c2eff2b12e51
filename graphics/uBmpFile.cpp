// The general BMP reader (every kind ReadBmpFile declines: other information headers, top-down
// rows, 1-, 16-bit, bit fields, run-length compression), icons, and the 32-bit BMP writer.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "graphics/uPictureCodecs.h"

namespace pictures {

namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Filled by ReadDibHeader and read by the pixel decoder and the icon loader. Height is already
// free of its sign and of the icon's doubling. Palette has 2^Bits entries up to 8 bits and is
// empty above.
struct TDibInfo {
  int Width = 0;
  int Height = 0;  // rows, positive
  bool TopDown = false;
  int Bits = 0;
  std::uint32_t Compression = BI_RGB;
  std::array<std::uint32_t, 4> Masks{};  // red, green, blue, alpha
  std::vector<std::uint32_t> Palette;     // stored pixels, alpha 255 in the top byte
};

// Reads the information header at the cursor and the masks and colour table behind it.
// HeightDivisor is 2 for icons, whose height counts the AND mask too.
void ReadDibHeader(TCursor& In, TDibInfo& I, int HeightDivisor) {
  // Masks and colour table are located from the header's first byte, so it is kept before anything
  // is read.
  const std::size_t Start = In.Pos();
  std::uint32_t Size;
  // Size counts its own four bytes, which the cursor has already passed; hence the + 4.
  if (!In.U32LE(Size) || Size < 12 || Size > In.Left() + 4) Fail("Bitmap header is truncated.");
  std::int64_t W, H;
  std::uint16_t Planes, Bits;
  std::uint32_t ClrUsed = 0;
  // Of the headers shorter than 40 bytes only the 12-byte one is accepted. Its sizes are unsigned
  // 16-bit numbers, so it is never top-down, and its colour table has 3-byte entries.
  bool Core = Size < 40;
  if (Core) {
    std::uint16_t W16, H16;
    if (Size != 12 || !In.U16LE(W16) || !In.U16LE(H16) || !In.U16LE(Planes) || !In.U16LE(Bits))
      Fail("Bitmap header is damaged.");
    W = W16, H = H16;
  } else {
    std::uint32_t W32, H32, Dummy;
    if (!In.U32LE(W32) || !In.U32LE(H32) || !In.U16LE(Planes) || !In.U16LE(Bits) || !In.U32LE(I.Compression) ||
        !In.U32LE(Dummy) || !In.U32LE(Dummy) || !In.U32LE(Dummy) || !In.U32LE(ClrUsed) || !In.U32LE(Dummy))
      Fail("Bitmap header is truncated.");
    W = std::int32_t(W32), H = std::int32_t(H32);
  }
  // A negative height marks rows stored from the top. H is 64 bits wide, so negating even the
  // lowest 32-bit value does not overflow. The sign goes before the division: an icon's 64 becomes
  // 32 rows.
  I.TopDown = H < 0;
  if (H < 0) H = -H;
  H /= HeightDivisor;
  CheckPictureSize(W, H);
  I.Width = int(W), I.Height = int(H), I.Bits = Bits;
  switch (Bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Fail("Bitmap with " + std::to_string(Bits) + " bits per pixel is not supported.");
  }
  const std::uint32_t C = I.Compression;
  const bool Fields = C == BI_BITFIELDS || C == BI_ALPHABITFIELDS;
  if (!(C == BI_RGB || (C == BI_RLE8 && Bits == 8) || (C == BI_RLE4 && Bits == 4) ||
        (Fields && (Bits == 16 || Bits == 32))))
    Fail("Bitmap compression " + std::to_string(C) + " is not supported.");
  if (I.TopDown && (C == BI_RLE8 || C == BI_RLE4)) Fail("Bitmap header is damaged.");

  if (Fields) {
    // Version 2 and later headers hold the masks; after a 40-byte header they follow it.
    TCursor M = In;
    // Start + 40 is right for both layouts, masks inside a longer header or directly behind a
    // 40-byte one. A copy of the cursor is moved, so In stays put.
    M.Seek(Start + 40);
    // A header of 56 bytes or more has room for the alpha mask. With three masks the fourth stays
    // 0, which TField::Get turns into its default.
    const int N = C == BI_ALPHABITFIELDS || Size >= 56 ? 4 : 3;
    for (int K = 0; K < N; ++K)
      if (!M.U32LE(I.Masks[std::size_t(K)])) Fail("Bitmap header is truncated.");
  } else if (Bits == 16) {
    // Five bits per channel with no alpha mask, so these pixels decode as opaque.
    I.Masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (Bits == 32) {
    I.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  }
  std::size_t PaletteAt = Start + Size;
  // Steps over the three or four masks that follow a 40-byte header. Mask formats have no colour
  // table, so this is where their pixels begin.
  if (Size == 40 && Fields) PaletteAt += C == BI_ALPHABITFIELDS ? 16 : 12;
  if (Bits <= 8) {
    const std::size_t Max = std::size_t(1) << Bits;
    // A count of 0 means the full table, and one too large is cut to it: at 4 bits, 0 and 20 both
    // give 16, while 5 stays 5.
    const std::size_t Count = ClrUsed == 0 || ClrUsed > Max ? Max : ClrUsed;
    const std::size_t EntryBytes = Core ? 3 : 4;
    // The table gets its full size in opaque black first, so an index beyond the stored entries
    // still finds a colour.
    I.Palette.assign(Max, 0xFF000000u);
    TCursor P = In;
    if (P.Seek(PaletteAt))
      for (std::size_t K = 0; K < Count && P.Left() >= EntryBytes; ++K) {
        const std::uint8_t* E = P.Here();
        I.Palette[K] = PixelBGR(E[0], E[1], E[2]) | 0xFF000000u;
        P.Skip(EntryBytes);
      }
    PaletteAt += Count * EntryBytes;
  }
  // Leaves the cursor on the first pixel byte. DecodeIconDib relies on this, and LoadBmpStream
  // falls back to it when the file's own offset cannot be reached.
  In.Seek(std::min(PaletteAt, In.Size()));
}

// One channel of a masked pixel. Get moves the bits down and scales them to 0 … 255 with rounding:
// 16 out of 31 gives (4080 + 15) / 31 = 132. The product is 64 bits wide because a mask may cover
// many bits.
struct TField {
  std::uint32_t Mask = 0;
  int Shift = 0;
  std::uint32_t Max = 0;
  std::uint32_t Get(std::uint32_t V, std::uint32_t Default) const {
    if (Mask == 0) return Default;
    const std::uint32_t F = (V & Mask) >> Shift;
    return Max == 255 ? F : std::uint32_t((std::uint64_t(F) * 255 + Max / 2) / Max);
  }
};

// Mask 0x03E0 gives Shift 5 and Max 31. Zero has to return early, since the search for the lowest
// set bit would find none.
TField MakeField(std::uint32_t Mask) {
  TField F;
  F.Mask = Mask;
  if (Mask == 0) return F;
  while (!(Mask >> F.Shift & 1)) ++F.Shift;
  F.Max = Mask >> F.Shift;
  return F;
}

// Decodes the pixel data into the surface, rows as stored; the fourth byte of each pixel
// holds its alpha (255 where the format has none). Pixels the data does not reach are left.
void DecodeDibPixels(const TDibInfo& I, TCursor In, TDBitmap& B) {
  const int W = I.Width, H = I.Height;
  auto Row = [&](int StoredRow) { return B.ScanLine(I.TopDown ? StoredRow : H - 1 - StoredRow); };
  auto Index = [&](unsigned K) { return K < I.Palette.size() ? I.Palette[K] : 0xFF000000u; };

  if (I.Compression == BI_RLE8 || I.Compression == BI_RLE4) {
    const bool Four = I.Compression == BI_RLE4;
    int X = 0, Y = 0;
    // X moves on even when nothing is drawn, and both bounds are tested here because a move code
    // can land outside the picture.
    auto Put = [&](unsigned K) {
      if (X < W && Y < H) Row(Y)[X] = Index(K);
      ++X;
    };
    std::uint8_t A, V;
    while (Y < H && In.U8(A) && In.U8(V)) {
      if (A > 0) {
        // In the 4-bit form V holds two colours used in turn, high half first: A = 5, V = 0x12
        // draws 1, 2, 1, 2, 1. A run past the right edge is dropped, not wrapped.
        for (int K = 0; K < A && X < W; ++K) Put(Four ? (K & 1 ? V & 0x0F : V >> 4) : V);
        continue;
      }
      // A zero count is an escape: V = 0 ends the row, 1 ends the picture, 2 moves the position,
      // and 3 or more announces that many literal pixels.
      if (V == 0) {
        X = 0, ++Y;
      } else if (V == 1) {
        break;
      } else if (V == 2) {
        std::uint8_t DX, DY;
        if (!In.U8(DX) || !In.U8(DY)) break;
        // Pixels jumped over keep whatever the caller filled the surface with. A move past the
        // last row ends the outer loop.
        X += DX, Y += DY;
      } else {
        const std::size_t Bytes = Four ? (std::size_t(V) + 1) / 2 : V;
        if (In.Left() < Bytes) break;
        const std::uint8_t* S = In.Here();
        for (int K = 0; K < V; ++K) {
          if (X >= W) break;
          Put(Four ? (K & 1 ? S[K / 2] & 0x0F : S[K / 2] >> 4) : S[K]);
        }
        // Literals are padded to an even length: five 4-bit pixels take 3 bytes plus 1. The whole
        // length is skipped even if the row's edge stopped the drawing, or the next code would be
        // read from the middle of the data.
        In.Skip(Bytes + (Bytes & 1));
      }
    }
    return;
  }

  // Stored rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and take (240 + 31) / 32
  // * 4 = 32.
  const std::size_t RowBytes = (std::size_t(W) * std::size_t(I.Bits) + 31) / 32 * 4;
  const TField R = MakeField(I.Masks[0]), G = MakeField(I.Masks[1]), Bl = MakeField(I.Masks[2]),
               Al = MakeField(I.Masks[3]);
  for (int Y = 0; Y < H && !In.AtEnd(); ++Y) {
    const std::size_t Avail = std::min(RowBytes, In.Left());
    const std::uint8_t* S = In.Here();
    std::uint32_t* D = Row(Y);
    // Counts only pixels that are wholly present: 10 bytes at 24 bits give 80 / 24 = 3.
    const int N = int(std::min<std::size_t>(std::size_t(W), Avail * 8 / std::size_t(I.Bits)));
    switch (I.Bits) {
      case 1:
        // The leftmost pixel is in the highest bit of its byte.
        for (int X = 0; X < N; ++X) D[X] = Index(S[X / 8] >> (7 - X % 8) & 1);
        break;
      case 4:
        for (int X = 0; X < N; ++X) D[X] = Index(X & 1 ? S[X / 2] & 0x0F : S[X / 2] >> 4);
        break;
      case 8:
        for (int X = 0; X < N; ++X) D[X] = Index(S[X]);
        break;
      case 24:
        for (int X = 0; X < N; ++X, S += 3) D[X] = PixelBGR(S[0], S[1], S[2]) | 0xFF000000u;
        break;
      case 16:
        for (int X = 0; X < N; ++X, S += 2) {
          const std::uint32_t V = S[0] | S[1] << 8;
          D[X] = PixelBGR(std::uint8_t(Bl.Get(V, 0)), std::uint8_t(G.Get(V, 0)), std::uint8_t(R.Get(V, 0))) |
                 Al.Get(V, 255) << 24;
        }
        break;
      default:
        // Plain 32-bit pixels are copied with their fourth byte as stored, even if it is 0
        // throughout. DecodeIconDib looks at exactly that byte, and LoadBmpStream clears it.
        if (I.Compression == BI_RGB) {
          std::memcpy(D, S, std::size_t(N) * 4);
        } else {
          for (int X = 0; X < N; ++X, S += 4) {
            const std::uint32_t V = std::uint32_t(S[0]) | std::uint32_t(S[1]) << 8 | std::uint32_t(S[2]) << 16 |
                                    std::uint32_t(S[3]) << 24;
            D[X] = PixelBGR(std::uint8_t(Bl.Get(V, 0)), std::uint8_t(G.Get(V, 0)), std::uint8_t(R.Get(V, 0))) |
                   Al.Get(V, 255) << 24;
          }
        }
        break;
    }
    In.Skip(Avail);
  }
}

void ClearFourthBytes(TDBitmap& B) {
  auto* P = reinterpret_cast<std::uint32_t*>(B.Block());
  const std::size_t N = std::size_t(B.Width()) * std::size_t(B.Height());
  for (std::size_t K = 0; K < N; ++K) P[K] &= 0x00FFFFFFu;
}

constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

// The old picture goes first and the new size is set only after the headers pass, so a refused
// file leaves the surface without a picture.
void LoadBmpStream(TDBitmap& Bitmap, std::string_view Stream) {
  Bitmap.FreeImage();
  TCursor In(Stream);
  std::uint8_t B, M;
  std::uint32_t FileSize, Reserved, Offset;
  if (!In.U8(B) || !In.U8(M) || !In.U32LE(FileSize) || !In.U32LE(Reserved) || !In.U32LE(Offset))
    Fail("File is truncated.");
  if (B != 'B' || M != 'M') Fail("File is not bitmap.");
  TDibInfo I;
  ReadDibHeader(In, I, 1);
  Bitmap.SetSize(I.Width, I.Height, clWhite);
  if (Bitmap.Empty()) Fail("Out of memory.");
  // Offset counts from the start of the file, so it needs a cursor over the whole data. An offset
  // out of reach is replaced by the position behind the header and colour table.
  TCursor Pixels(In.Data(), In.Size());
  if (!Pixels.Seek(Offset)) Pixels.Seek(In.Pos());
  // The white fill marks pixels the data does not reach; its fourth byte is already 0.
  DecodeDibPixels(I, Pixels, Bitmap);
  ClearFourthBytes(Bitmap);
}

// Expects an icon image without a file header: colour rows followed by a one-bit AND mask. Each
// pixel ends up combined with Back according to its alpha or mask bit.
void DecodeIconDib(std::string_view Dib, TDBitmap& Bitmap, std::uint32_t Back) {
  TCursor In(Dib);
  TDibInfo I;
  ReadDibHeader(In, I, 2);
  // The mask is found by skipping a fixed number of bytes per row, which run-length data does not
  // have.
  if (I.Compression == BI_RLE4 || I.Compression == BI_RLE8) Fail("Icon image is damaged.");
  Bitmap.SetSize(I.Width, I.Height, clNone);
  if (Bitmap.Empty()) Fail("Out of memory.");
  // Opaque until the AND mask says otherwise.
  std::fill_n(reinterpret_cast<std::uint32_t*>(Bitmap.Block()), std::size_t(I.Width) * I.Height, Back | 0xFF000000u);
  // Must be the same formula as in DecodeDibPixels, or the mask would be looked for in the wrong
  // place.
  const std::size_t RowBytes = (std::size_t(I.Width) * std::size_t(I.Bits) + 31) / 32 * 4;
  DecodeDibPixels(I, In, Bitmap);

  // A 32-bit image with any alpha uses its alpha; every other one the AND mask.
  bool UseAlpha = false;
  // Some 32-bit icons leave every alpha at 0. Taking that literally would make the whole image
  // transparent, so one nonzero value is required before alpha counts.
  if (I.Bits == 32) {
    for (int Y = 0; Y < I.Height && !UseAlpha; ++Y) {
      const std::uint32_t* P = Bitmap.ScanLine(Y);
      for (int X = 0; X < I.Width; ++X)
        if (P[X] >> 24 != 0) {
          UseAlpha = true;
          break;
        }
    }
  }
  // The decoder worked on its own copy of the cursor, so In still stands on the first colour row.
  TCursor Mask = In;
  // One bit per pixel, padded to 4 bytes: a width of 48 takes 8 bytes.
  const std::size_t MaskRowBytes = (std::size_t(I.Width) + 31) / 32 * 4;
  const bool HasMask = Mask.Skip(RowBytes * std::size_t(I.Height));
  for (int Y = 0; Y < I.Height; ++Y) {
    std::uint32_t* P = Bitmap.ScanLine(I.TopDown ? Y : I.Height - 1 - Y);
    // Stays null when the mask is missing or ends early, and such rows are opaque unless alpha is
    // in use.
    const std::uint8_t* MaskRow = nullptr;
    if (HasMask && Mask.Left() >= MaskRowBytes) {
      MaskRow = Mask.Here();
      Mask.Skip(MaskRowBytes);
    }
    for (int X = 0; X < I.Width; ++X) {
      std::uint32_t Alpha = 255;
      if (UseAlpha) Alpha = P[X] >> 24;
      else if (MaskRow != nullptr && (MaskRow[X / 8] >> (7 - X % 8) & 1)) Alpha = 0;
      P[X] = Compose(P[X], Back, Alpha);
    }
  }
}

// Walks the directory for the best entry, decodes it as PNG or as a bitmap without file header,
// and combines it with one key colour that is then declared transparent.
void LoadIcoStream(TDBitmap& Bitmap, std::string_view Stream) {
  constexpr std::uint32_t IconBack = ColorPixel(0x818283);
  Bitmap.FreeImage();
  TCursor In(Stream);
  std::uint16_t Reserved, Type, Count;
  if (!In.U16LE(Reserved) || !In.U16LE(Type) || !In.U16LE(Count) || Reserved != 0 || (Type != 1 && Type != 2) ||
      Count == 0)
    Fail("File is not icon.");
  // The largest image, the deepest colour among equals.
  std::uint64_t BestArea = 0;
  int BestBits = -1;
  std::uint32_t BestOffset = 0, BestSize = 0;
  for (int K = 0; K < Count; ++K) {
    std::uint8_t W, H, Colors, Res;
    std::uint16_t Planes, Bits;
    std::uint32_t Size, Offset;
    if (!In.U8(W) || !In.U8(H) || !In.U8(Colors) || !In.U8(Res) || !In.U16LE(Planes) || !In.U16LE(Bits) ||
        !In.U32LE(Size) || !In.U32LE(Offset))
      break;
    // An entry that starts outside the data is passed over. This also keeps the substr below in
    // range and its subtraction from wrapping.
    if (Offset >= Stream.size()) continue;
    // A size byte of 0 stands for 256, so 0 by 0 counts as 65536 pixels.
    const std::uint64_t Area = std::uint64_t(W == 0 ? 256 : W) * (H == 0 ? 256 : H);
    // Area decides first: 48 x 48 at 8 bits beats 32 x 32 at 32 bits. On a full tie the earlier
    // entry stays.
    if (Area > BestArea || (Area == BestArea && Bits > BestBits)) {
      BestArea = Area, BestBits = Bits, BestOffset = Offset, BestSize = Size;
    }
  }
  // Any usable entry has an area of at least 1, so 0 means that none was found.
  if (BestArea == 0) Fail("Icon has no image.");
  const std::string_view Image =
      Stream.substr(BestOffset, std::min<std::size_t>(BestSize, Stream.size() - BestOffset));
  if (Image.size() >= 8 && std::memcmp(Image.data(), PngSignature, 8) == 0) {
    DecodePngRGBA(Image, Bitmap);
    const std::size_t N = std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height());
    auto* P = reinterpret_cast<std::uint32_t*>(Bitmap.Block());
    for (std::size_t K = 0; K < N; ++K) P[K] = Compose(P[K], IconBack, P[K] >> 24);
  } else {
    DecodeIconDib(Image, Bitmap, IconBack);
  }
  Bitmap.FTransparent = true;
  // Must stay the same colour as IconBack, which both branches put behind the picture.
  Bitmap.FTransparentColor = 0x818283;
}

}  // namespace pictures

// Writes a 14-byte file header, a 40-byte information header and the surface's block. The positive
// height declares the rows bottom-up, the order in which the block is written.
void SaveBmpToStream(const TDBitmap& Bitmap, std::string& Stream) {
  const std::uint32_t W = std::uint32_t(Bitmap.Width()), H = std::uint32_t(Bitmap.Height());
  const std::uint64_t PixelBytes = std::uint64_t(W) * H * 4;
  // The file size field has 32 bits, so the sum is made in 64 and tested before anything is
  // appended.
  if (PixelBytes + 54 > 0xFFFFFFFFu) throw EInvalidGraphic("Picture is too large for a bitmap file.");
  std::uint8_t Hd[54] = {'B', 'M'};
  // Stores the low byte first on any host: 54 becomes 54, 0, 0, 0.
  auto Put32 = [&](int At, std::uint32_t V) {
    for (int K = 0; K < 4; ++K) Hd[At + K] = std::uint8_t(V >> (8 * K));
  };
  Put32(2, std::uint32_t(54 + PixelBytes));
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, W);
  Put32(22, H);
  Hd[26] = 1;
  Hd[28] = 32;
  Put32(34, std::uint32_t(PixelBytes));
  Put32(38, 3780);  // 96 pixels per inch
  Put32(42, 3780);
  Stream.append(reinterpret_cast<const char*>(Hd), sizeof Hd);
  if (Bitmap.Empty()) return;
  const std::size_t Start = Stream.size();
  Stream.append(reinterpret_cast<const char*>(Bitmap.Block()), std::size_t(PixelBytes));
  if (Bitmap.FRGBOrder) {
    auto* P = reinterpret_cast<std::uint8_t*>(Stream.data() + Start);
    for (std::size_t K = 0; K < PixelBytes; K += 4) std::swap(P[K], P[K + 2]);
  }
}
