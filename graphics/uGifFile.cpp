// GIF through giflib: the first frame of a file, and encoding with a palette of at most 256
// colours (exact when the picture has no more, else median cut with Floyd-Steinberg dithering).
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "graphics/uPictureCodecs.h"

namespace pictures {

namespace {

// Decodes the first image of an in-memory GIF into a surface, and encodes a surface as a one-frame
// GIF appended to a string. giflib does the parsing and LZW work and reaches memory through two
// callbacks, which find their source or target in UserData. Loading walks the records up to the
// first image, builds a pixel palette and then copies rows. Saving first settles the palette and
// one index per pixel, and only then opens the encoder. Small guard structs close the giflib
// handles when a failure leaves the function early.
struct TGifSource {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos;
};

// Returns fewer bytes than asked at the end of the data, which giflib takes as a read error. Pos
// never passes Size, so the subtraction cannot wrap.
int ReadFromMemory(GifFileType* Gif, GifByteType* Out, int Count) {
  auto* S = static_cast<TGifSource*>(Gif->UserData);
  const std::size_t N = std::min<std::size_t>(std::size_t(std::max(Count, 0)), S->Size - S->Pos);
  std::memcpy(Out, S->Data + S->Pos, N);
  S->Pos += N;
  return int(N);
}

struct TGifReader {
  GifFileType* Gif = nullptr;
  ~TGifReader() {
    int Error;
    if (Gif != nullptr) DGifCloseFile(Gif, &Error);
  }
};

// GifErrorString gives null for codes it does not know, and a std::string must not be built from
// null.
std::string GifMessage(int Code) {
  const char* Text = GifErrorString(Code);
  return Text != nullptr ? Text : "GIF data is damaged.";
}

}  // namespace

// The old picture is dropped before anything is parsed, so a failure in the header leaves the
// surface without it.
void LoadGifStream(TDBitmap& Bitmap, std::string_view Stream) {
  Bitmap.FreeImage();
  TGifSource Source{reinterpret_cast<const std::uint8_t*>(Stream.data()), Stream.size(), 0};
  TGifReader R;
  int Error = 0;
  R.Gif = DGifOpen(&Source, ReadFromMemory, &Error);
  if (R.Gif == nullptr) Fail(GifMessage(Error));
  GifFileType* Gif = R.Gif;

  // -1 means no transparency. A later graphics control block before the image replaces the value
  // of an earlier one.
  int TransparentIndex = -1;
  for (;;) {
    GifRecordType Type;
    if (DGifGetRecordType(Gif, &Type) == GIF_ERROR) Fail(GifMessage(Gif->Error));
    if (Type == TERMINATE_RECORD_TYPE) Fail("GIF has no image.");
    if (Type == EXTENSION_RECORD_TYPE) {
      int Code;
      GifByteType* Ext;
      if (DGifGetExtension(Gif, &Code, &Ext) == GIF_ERROR) Fail(GifMessage(Gif->Error));
      // Ext[0] is the length of the block, so at least 4 bytes must be there before the flags in
      // Ext[1] and the index in Ext[4] are read.
      if (Code == GRAPHICS_EXT_FUNC_CODE && Ext != nullptr && Ext[0] >= 4)
        TransparentIndex = Ext[1] & 1 ? Ext[4] : -1;
      // The remaining sub-blocks have to be read up to the null that ends them, or the next record
      // type would be taken from the middle of the extension.
      while (Ext != nullptr)
        if (DGifGetExtensionNext(Gif, &Ext) == GIF_ERROR) Fail(GifMessage(Gif->Error));
      continue;
    }
    if (Type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(Gif) == GIF_ERROR) Fail(GifMessage(Gif->Error));
    break;
  }

  // The frame's own colour table takes precedence over the global one.
  const GifImageDesc& D = Gif->Image;
  const ColorMapObject* Map = D.ColorMap != nullptr ? D.ColorMap : Gif->SColorMap;
  if (Map == nullptr || Map->Colors == nullptr) Fail("GIF has no colour table.");
  // The logical screen, or the frame's extent when the screen is smaller.
  const std::int64_t W = std::max<std::int64_t>(Gif->SWidth, std::int64_t(D.Left) + D.Width);
  const std::int64_t H = std::max<std::int64_t>(Gif->SHeight, std::int64_t(D.Top) + D.Height);
  CheckPictureSize(W, H);
  if (D.Width < 1 || D.Height < 1) Fail("GIF image is damaged.");
  // One LZW code stands for at most 4096 pixels and takes at least one bit.
  if (std::uint64_t(D.Width) * std::uint64_t(D.Height) / (4096 * 8) > Source.Size - Source.Pos)
    Fail("GIF data is truncated.");

  // All 256 entries exist and start at zero, so any index byte a row delivers stays inside the
  // array even when the colour table is shorter.
  std::array<std::uint32_t, 256> Palette{};
  for (int K = 0; K < Map->ColorCount && K < 256; ++K)
    Palette[std::size_t(K)] = PixelBGR(Map->Colors[K].Blue, Map->Colors[K].Green, Map->Colors[K].Red);
  // Transparent pixels get a colour no palette entry has, so that the border vote can find them
  // and nothing of the picture is mistaken for them.
  std::uint32_t Clear = 0;
  if (TransparentIndex >= 0) {
    // The search ends: the step is odd, so no value repeats within 2^24 steps, while at most 256
    // entries can be in the way.
    Clear = ColorPixel(0x818283);
    auto Used = [&](std::uint32_t C) {
      for (int K = 0; K < Map->ColorCount && K < 256; ++K)
        if (K != TransparentIndex && Palette[std::size_t(K)] == C) return true;
      return false;
    };
    while (Used(Clear)) Clear = (Clear + 0x010101) & 0xFFFFFF;
    Palette[std::size_t(TransparentIndex)] = Clear;
  }
  Bitmap.SetSize(int(W), int(H), clNone);
  if (Bitmap.Empty()) Fail("Out of memory.");
  // The frame may cover only part of the screen; the area around it has to count as transparent
  // too.
  if (TransparentIndex >= 0)
    std::fill_n(reinterpret_cast<std::uint32_t*>(Bitmap.Block()), std::size_t(W) * std::size_t(H), Clear);

  std::vector<GifPixelType> Line(std::size_t(D.Width));
  static constexpr int PassStart[4] = {0, 4, 2, 1}, PassStep[4] = {8, 8, 4, 2};
  bool Broken = false;
  auto ReadRow = [&](int Y) {
    if (Broken) return;
    if (DGifGetLine(Gif, Line.data(), D.Width) == GIF_ERROR) {
      Broken = true;
      return;
    }
    // W and H were chosen to cover Left + Width and Top + Height, so a frame set off from the
    // corner still writes inside the surface.
    std::uint32_t* Row = Bitmap.ScanLine(D.Top + Y) + D.Left;
    for (int X = 0; X < D.Width; ++X) Row[X] = Palette[Line[std::size_t(X)]];
  };
  // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4, then 2,
  // 6, then 1, 3, 5, 7, 9.
  if (D.Interlace) {
    for (int Pass = 0; Pass < 4; ++Pass)
      for (int Y = PassStart[Pass]; Y < D.Height; Y += PassStep[Pass]) ReadRow(Y);
  } else {
    for (int Y = 0; Y < D.Height; ++Y) ReadRow(Y);
  }
  if (TransparentIndex >= 0) Bitmap.UseBorderTransparency();
  else Bitmap.FTransparent = false;
  // The rows read so far stay; the picture is reported as not loaded.
  if (Broken) Fail(Source.Pos >= Source.Size ? std::string("GIF data is truncated.") : GifMessage(Gif->Error));
}

namespace {

// Median cut over a 15-bit histogram.
struct TBox {
  int Lo[3], Hi[3];  // inclusive 5-bit bounds per channel (0 red, 1 green, 2 blue)
  std::uint64_t Count;
};

// Index of a histogram cell from three 5-bit levels; (31, 31, 31) gives 32767, the last of the
// 32768 cells.
int Key(int R, int G, int B) { return R << 10 | G << 5 | B; }

// Returns at most Colors entries, fewer when the occupied cells run out first.
std::vector<std::array<std::uint8_t, 3>> MedianCut(const std::vector<std::uint32_t>& Hist, int Colors) {
  // Counts the pixels of a box and tightens its bounds to the occupied cells. After this both end
  // slices of every axis hold pixels, which the split relies on to get two non-empty halves.
  auto Shrink = [&](TBox& Bx) {
    int Lo[3] = {31, 31, 31}, Hi[3] = {0, 0, 0};
    Bx.Count = 0;
    for (int R = Bx.Lo[0]; R <= Bx.Hi[0]; ++R)
      for (int G = Bx.Lo[1]; G <= Bx.Hi[1]; ++G)
        for (int B = Bx.Lo[2]; B <= Bx.Hi[2]; ++B)
          if (const std::uint32_t N = Hist[std::size_t(Key(R, G, B))]) {
            Bx.Count += N;
            const int V[3] = {R, G, B};
            for (int C = 0; C < 3; ++C) Lo[C] = std::min(Lo[C], V[C]), Hi[C] = std::max(Hi[C], V[C]);
          }
    if (Bx.Count > 0) std::copy_n(Lo, 3, Bx.Lo), std::copy_n(Hi, 3, Bx.Hi);
  };
  std::vector<TBox> Boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
  Shrink(Boxes[0]);
  while (int(Boxes.size()) < Colors) {
    // Split the box with the most pixels among those that can still be split.
    int Best = -1;
    for (int K = 0; K < int(Boxes.size()); ++K) {
      const TBox& Bx = Boxes[std::size_t(K)];
      const bool Splittable = Bx.Hi[0] > Bx.Lo[0] || Bx.Hi[1] > Bx.Lo[1] || Bx.Hi[2] > Bx.Lo[2];
      if (Splittable && (Best < 0 || Bx.Count > Boxes[std::size_t(Best)].Count)) Best = K;
    }
    // Every box is down to a single cell, so no further split is possible.
    if (Best < 0) break;
    TBox A = Boxes[std::size_t(Best)];
    // The longest axis is split; on equal lengths red goes before green and green before blue.
    int Axis = 0;
    for (int C = 1; C < 3; ++C)
      if (A.Hi[C] - A.Lo[C] > A.Hi[Axis] - A.Lo[Axis]) Axis = C;
    // The median along the axis.
    std::vector<std::uint64_t> Slice(32, 0);
    for (int R = A.Lo[0]; R <= A.Hi[0]; ++R)
      for (int G = A.Lo[1]; G <= A.Hi[1]; ++G)
        for (int B = A.Lo[2]; B <= A.Hi[2]; ++B) {
          const int V[3] = {R, G, B};
          Slice[std::size_t(V[Axis])] += Hist[std::size_t(Key(R, G, B))];
        }
    std::uint64_t Sum = 0;
    int Cut = A.Lo[Axis];
    // V stops one short of Hi, so the upper half keeps at least one slice. With counts 10, 0, 30
    // at levels 4, 5, 6 the sum never reaches half of 40, Cut ends at 5 and level 6 forms the
    // upper box.
    for (int V = A.Lo[Axis]; V < A.Hi[Axis]; ++V) {
      Sum += Slice[std::size_t(V)];
      Cut = V;
      if (Sum * 2 >= A.Count) break;
    }
    TBox B = A;
    A.Hi[Axis] = Cut;
    B.Lo[Axis] = Cut + 1;
    Shrink(A);
    Shrink(B);
    Boxes[std::size_t(Best)] = A;
    Boxes.push_back(B);
  }
  std::vector<std::array<std::uint8_t, 3>> Palette;
  for (const TBox& Bx : Boxes) {
    std::uint64_t S[3] = {0, 0, 0}, N = 0;
    for (int R = Bx.Lo[0]; R <= Bx.Hi[0]; ++R)
      for (int G = Bx.Lo[1]; G <= Bx.Hi[1]; ++G)
        for (int B = Bx.Lo[2]; B <= Bx.Hi[2]; ++B) {
          const std::uint64_t C = Hist[std::size_t(Key(R, G, B))];
          N += C, S[0] += C * std::uint64_t(R), S[1] += C * std::uint64_t(G), S[2] += C * std::uint64_t(B);
        }
    if (N == 0) continue;
    std::array<std::uint8_t, 3> E;
    // The mean level is scaled from 0 … 31 to 0 … 255 and rounded: one pixel at level 16 gives
    // (4080 + 15) / 31 = 132.
    for (int C = 0; C < 3; ++C) E[std::size_t(C)] = std::uint8_t((S[C] * 255 + N * 31 / 2) / (N * 31));
    Palette.push_back(E);
  }
  return Palette;
}

struct TGifWriter {
  GifFileType* Gif = nullptr;
  ~TGifWriter() {
    int Error;
    if (Gif != nullptr) EGifCloseFile(Gif, &Error);
  }
};

// giflib compares the returned count with the one it asked for, so the full Count reports success.
int WriteToMemory(GifFileType* Gif, const GifByteType* Data, int Count) {
  auto* Out = static_cast<std::string*>(Gif->UserData);
  Out->append(reinterpret_cast<const char*>(Data), std::size_t(std::max(Count, 0)));
  return Count;
}

}  // namespace

}  // namespace pictures

using namespace pictures;

void SaveGifToStream(const TDBitmap& Bitmap, std::string& Stream) {
  if (Bitmap.Empty()) Fail("Picture is empty.");
  const int W = Bitmap.Width(), H = Bitmap.Height();
  // GIF stores width and height in 16 bits each.
  if (W > 0xFFFF || H > 0xFFFF) Fail("Picture is too large for the GIF format.");
  // Byte positions of red and blue within a pixel; green is in byte 1 in either order.
  const int RI = Bitmap.FRGBOrder ? 0 : 2, BI = 2 - RI;
  auto Channel = [&](std::uint32_t P, int C) { return int(P >> (8 * (C == 0 ? RI : C == 1 ? 1 : BI)) & 0xFF); };

  // Palette and indices: exact when the colours fit, else median cut and dithering.
  std::vector<std::array<std::uint8_t, 3>> Palette;
  std::vector<GifPixelType> Indices(std::size_t(W) * std::size_t(H));
  std::unordered_map<std::uint32_t, int> Exact;
  bool Fits = true;
  for (int Y = 0; Y < H && Fits; ++Y) {
    const std::uint32_t* Row = Bitmap.ScanLine(Y);
    for (int X = 0; X < W; ++X) {
      // The top byte is masked off, so pixels that differ only there share one palette entry.
      const std::uint32_t P = Row[X] & 0xFFFFFF;
      auto It = Exact.find(P);
      if (It == Exact.end()) {
        // A 257th colour ends the exact attempt; the partial palette and indices are overwritten
        // below.
        if (Exact.size() == 256) {
          Fits = false;
          break;
        }
        It = Exact.emplace(P, int(Palette.size())).first;
        Palette.push_back({std::uint8_t(Channel(P, 0)), std::uint8_t(Channel(P, 1)), std::uint8_t(Channel(P, 2))});
      }
      Indices[std::size_t(Y) * std::size_t(W) + std::size_t(X)] = GifPixelType(It->second);
    }
  }
  if (!Fits) {
    std::vector<std::uint32_t> Hist(32768, 0);
    for (int Y = 0; Y < H; ++Y) {
      const std::uint32_t* Row = Bitmap.ScanLine(Y);
      for (int X = 0; X < W; ++X) {
        const std::uint32_t P = Row[X];
        std::uint32_t& N = Hist[std::size_t(Key(Channel(P, 0) >> 3, Channel(P, 1) >> 3, Channel(P, 2) >> 3))];
        // The count stops at its maximum instead of wrapping to zero, which would make the cell
        // look empty.
        if (N < 0xFFFFFFFFu) ++N;
      }
    }
    Palette = MedianCut(Hist, 256);
    // Palette index per 5-bit cell, -1 until first needed. The first colour that falls into a cell
    // decides for all later ones there, which limits the palette searches to 32768.
    std::vector<std::int16_t> Nearest(32768, -1);
    auto Find = [&](int R, int G, int B) {
      const int K = Key(R >> 3, G >> 3, B >> 3);
      std::int16_t& N = Nearest[std::size_t(K)];
      if (N < 0) {
        int Best = 0, BestD = 1 << 30;
        for (int I = 0; I < int(Palette.size()); ++I) {
          const auto& E = Palette[std::size_t(I)];
          const int DR = E[0] - R, DG = E[1] - G, DB = E[2] - B;
          const int Dist = DR * DR + DG * DG + DB * DB;
          if (Dist < BestD) BestD = Dist, Best = I;
        }
        N = std::int16_t(Best);
      }
      return int(N);
    };
    // Floyd-Steinberg: errors in sixteenths carried to the right and to the next row.
    std::vector<int> Err(std::size_t(W + 2) * 3 * 2, 0);
    int* Cur = Err.data();
    int* Next = Err.data() + std::size_t(W + 2) * 3;
    for (int Y = 0; Y < H; ++Y) {
      // After the swap Next still holds the errors of an older row.
      std::fill_n(Next, std::size_t(W + 2) * 3, 0);
      const std::uint32_t* Row = Bitmap.ScanLine(Y);
      for (int X = 0; X < W; ++X) {
        int V[3];
        for (int C = 0; C < 3; ++C) V[C] = std::clamp(Channel(Row[X], C) + Cur[(X + 1) * 3 + C] / 16, 0, 255);
        const int I = Find(V[0], V[1], V[2]);
        Indices[std::size_t(Y) * std::size_t(W) + std::size_t(X)] = GifPixelType(I);
        // The shares 7, 3, 5 and 1 add up to 16. An error of 10 stores 70 for the right neighbour,
        // which reads it as 70 / 16 = 4.
        for (int C = 0; C < 3; ++C) {
          const int E = V[C] - Palette[std::size_t(I)][std::size_t(C)];
          Cur[(X + 2) * 3 + C] += E * 7;
          Next[X * 3 + C] += E * 3;
          Next[(X + 1) * 3 + C] += E * 5;
          Next[(X + 2) * 3 + C] += E;
        }
      }
      std::swap(Cur, Next);
    }
  }

  // Colour tables have a power of two as size: 5 colours need 3 bits and a table of 8, and a
  // single colour still gets 2 entries.
  int Bits = 1;
  while ((1 << Bits) < int(Palette.size())) ++Bits;
  ColorMapObject* Map = GifMakeMapObject(1 << Bits, nullptr);
  if (Map == nullptr) Fail("Out of memory.");
  for (std::size_t K = 0; K < Palette.size(); ++K)
    Map->Colors[K] = {Palette[K][0], Palette[K][1], Palette[K][2]};

  TGifWriter Wr;
  int Error = 0;
  Wr.Gif = EGifOpen(&Stream, WriteToMemory, &Error);
  if (Wr.Gif == nullptr) {
    GifFreeMapObject(Map);
    Fail(GifMessage(Error));
  }
  EGifSetGifVersion(Wr.Gif, true);
  const bool Ok = EGifPutScreenDesc(Wr.Gif, W, H, Bits, 0, Map) != GIF_ERROR &&
                  EGifPutImageDesc(Wr.Gif, 0, 0, W, H, false, nullptr) != GIF_ERROR;
  // giflib keeps its own copy of the table, so this one is released on success and failure alike,
  // before Fail can leave.
  GifFreeMapObject(Map);
  if (!Ok) Fail(GifMessage(Wr.Gif->Error));
  for (int Y = 0; Y < H; ++Y)
    if (EGifPutLine(Wr.Gif, Indices.data() + std::size_t(Y) * std::size_t(W), W) == GIF_ERROR)
      Fail(GifMessage(Wr.Gif->Error));
  // Closing writes the end of the file, so its result has to be checked here. The guard gives up
  // the handle first, or it would be closed twice.
  GifFileType* Gif = Wr.Gif;
  Wr.Gif = nullptr;
  if (EGifCloseFile(Gif, &Error) == GIF_ERROR) Fail(GifMessage(Error));
}
