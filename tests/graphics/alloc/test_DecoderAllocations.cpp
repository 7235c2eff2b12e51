// What the decoders allocate for small files that claim large pictures. This program wraps
// malloc to record the largest single request during a load: a claim that the decoder takes at
// its word shows there even when the memory is never touched.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "graphics/uPictureFiles.h"
#include "tests/graphics/PictureTestSupport.h"
#include "tests/support/fakes.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {

std::atomic<std::size_t> Largest{0};

void Note(std::size_t N) {
  std::size_t L = Largest.load(std::memory_order_relaxed);
  while (N > L && !Largest.compare_exchange_weak(L, N, std::memory_order_relaxed)) {
  }
}

}  // namespace

extern "C" void* malloc(std::size_t N) {
  Note(N);
  return __libc_malloc(N);
}
extern "C" void* calloc(std::size_t Count, std::size_t Size) {
  Note(Count * Size);
  return __libc_calloc(Count, Size);
}
extern "C" void* realloc(void* P, std::size_t N) {
  Note(N);
  return __libc_realloc(P, N);
}

using namespace picturetest;

namespace {

// Headers at the size limit over a few bytes of data are refused as truncated before the surface
// or a decoder's buffers exist; chunks the reader does not use are never allocated.
TEST(DecoderAllocations, SmallFilesCannotClaimLargeMemory) {
  FakeLog Log;
  ASSERT_EQ(MaxPicturePixels, std::uint64_t(1) << 26);
  const std::string Tiny = PngFile(1, 67108864, std::string(12, '\0'));
  EXPECT_LT(Tiny.size(), 80u);
  TBytes Gif;
  Gif.Raw("GIF89a").U16(8192).U16(8192).U8(0x80).U8(0).U8(0).U8(0).U8(0).U8(0).U8(255).U8(255).U8(255);
  Gif.U8(0x2C).U16(0).U16(0).U16(8192).U16(8192).U8(0).U8(2).U8(2).U8(0x44).U8(0x01).U8(0).U8(0x3B);
  const std::string Row = std::string(1, '\0') + std::string(6, char(200));
  // A text chunk whose length field says 1 GiB, over a few bytes.
  std::string Text = PngChunk("tEXt", "Comment");
  Text[0] = 0x40, Text[3] = 0;
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Ext;
    const char* Refusal;  // part of the message, "" for a picture that loads
  } Cases[] = {
      {"PNG of 1 x 67108864 in 69 bytes", Tiny, "png", "truncated"},
      {"progressive JPEG header of 65500 x 1000", WithJpegSize(JpegFile(16, 16, true, false), 65500, 1000), "jpg",
       "truncated"},
      {"GIF of 8192 x 8192 with one data byte", Gif.S, "gif", "truncated"},
      {"PNG whose text chunk claims 1 GiB", PngFile(2, 2, Row + Row, Text), "png", "truncated"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDBitmap B;
    std::string Message;
    Largest = 0;
    try {
      LoadFromStreamByExt(B, C.Bytes, C.Ext);
    } catch (const EInvalidGraphic& E) {
      Message = E.what();
    }
    const std::size_t Peak = Largest;
    if (C.Refusal[0] == 0) EXPECT_EQ(Message, "");
    else EXPECT_NE(Message.find(C.Refusal), std::string::npos) << Message;
    EXPECT_LT(Peak, std::size_t(4) << 20);
  }
}

}  // namespace
