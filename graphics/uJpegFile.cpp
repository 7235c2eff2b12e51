// JPEG through libjpeg(-turbo), fed from memory; rows are decoded straight into the surface.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "graphics/uPictureCodecs.h"

namespace pictures {

namespace {

struct TJpegError {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  bool Truncated;  // the data ended before the picture did
};

void OnExit(j_common_ptr Info) {
  auto* E = reinterpret_cast<TJpegError*>(Info->err);
  E->Pub.format_message(Info, E->Message);
  longjmp(E->Jump, 1);
}

// Warnings about damaged data are not worth a report of their own: the picture shows what
// could be read. Only the end of the data coming early is noted, to be reported afterwards.
void OnMessage(j_common_ptr Info, int Level) {
  if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<TJpegError*>(Info->err)->Truncated = true;
}

// A progressive file may hold any number of scans, each a pass over the whole picture; real
// encoders write about a dozen.
constexpr int MaxScans = 500;

void OnProgress(j_common_ptr Info) {
  auto* D = reinterpret_cast<j_decompress_ptr>(Info);
  if (D->input_scan_number > MaxScans) {
    std::snprintf(reinterpret_cast<TJpegError*>(Info->err)->Message, JMSG_LENGTH_MAX, "JPEG has too many scans.");
    longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1);
  }
}

struct TJpegReader {
  jpeg_decompress_struct Info{};
  TJpegError Error{};
  jpeg_progress_mgr Progress{};
  bool Created = false;
  ~TJpegReader() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

bool ReadHeader(TJpegReader& R, const std::uint8_t* Data, std::size_t Size) {
  if (setjmp(R.Error.Jump)) return false;
  jpeg_create_decompress(&R.Info);
  R.Created = true;
  // What libjpeg may allocate besides the surface; beyond it, it asks for a backing store,
  // which this build does not have, and fails.
  R.Info.mem->max_memory_to_use = long(std::min<std::uint64_t>(WorkingMemoryBudget(), LONG_MAX));
  jpeg_mem_src(&R.Info, Data, static_cast<unsigned long>(Size));
  R.Progress.progress_monitor = OnProgress;
  R.Info.progress = &R.Progress;
  jpeg_read_header(&R.Info, TRUE);
  // Four-channel pictures come as CMYK and are converted here; everything else as BGRX.
  const bool Cmyk = R.Info.jpeg_color_space == JCS_CMYK || R.Info.jpeg_color_space == JCS_YCCK;
  R.Info.out_color_space = Cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  return true;
}

// Refuses, before anything large is allocated, a picture whose decoder would need more than the
// budget, and one whose file is far too short for its header's size.
void CheckJpegClaims(const TJpegReader& R) {
  const jpeg_decompress_struct& I = R.Info;
  // A file of several scans is decoded through a buffer of every coefficient of the picture.
  if (jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&I))) {
    std::uint64_t Coefficients = 0;
    for (int C = 0; C < I.num_components; ++C)
      Coefficients += std::uint64_t(I.comp_info[C].width_in_blocks + I.comp_info[C].h_samp_factor) *
                      (I.comp_info[C].height_in_blocks + I.comp_info[C].v_samp_factor) * DCTSIZE2;
    CheckWorkingMemory(I.image_width, I.image_height, Coefficients * sizeof(JCOEF));
  }
  // Huffman coding spends at least one bit on each block of a scan that holds the DC terms.
  if (!I.arith_code && I.Ss == 0) {
    std::uint64_t Blocks = 0;
    for (int C = 0; C < I.comps_in_scan; ++C)
      Blocks += std::uint64_t(I.cur_comp_info[C]->width_in_blocks) * I.cur_comp_info[C]->height_in_blocks;
    if (Blocks / 8 > I.src->bytes_in_buffer) Fail("JPEG data is truncated.");
  }
}

bool Start(TJpegReader& R) {
  if (setjmp(R.Error.Jump)) return false;
  jpeg_start_decompress(&R.Info);
  return true;
}

// Rows from the top; Cmyk rows go through Buffer.
bool ReadRows(TJpegReader& R, TDBitmap& B, std::uint8_t* Buffer) {
  if (setjmp(R.Error.Jump)) return false;
  const bool Cmyk = R.Info.out_color_space == JCS_CMYK;
  const JDIMENSION W = R.Info.output_width;
  while (R.Info.output_scanline < R.Info.output_height) {
    const int Y = int(R.Info.output_scanline);
    std::uint32_t* Row = B.ScanLine(Y);
    JSAMPROW Target = Cmyk ? Buffer : reinterpret_cast<JSAMPROW>(Row);
    if (jpeg_read_scanlines(&R.Info, &Target, 1) != 1) break;
    if (Cmyk) {
      // Adobe writes CMYK inverted: each value is already 255 - ink.
      const std::uint8_t* S = Buffer;
      for (JDIMENSION X = 0; X < W; ++X, S += 4)
        Row[X] = PixelBGR(std::uint8_t(S[2] * S[3] / 255), std::uint8_t(S[1] * S[3] / 255),
                          std::uint8_t(S[0] * S[3] / 255));
    } else {
      for (JDIMENSION X = 0; X < W; ++X) Row[X] &= 0x00FFFFFFu;
    }
  }
  jpeg_finish_decompress(&R.Info);
  return true;
}

}  // namespace

void LoadJpegStream(TDBitmap& Bitmap, std::string_view Stream) {
  Bitmap.FreeImage();
  TJpegReader R;
  R.Info.err = jpeg_std_error(&R.Error.Pub);
  R.Error.Pub.error_exit = OnExit;
  R.Error.Pub.emit_message = OnMessage;
  if (!ReadHeader(R, reinterpret_cast<const std::uint8_t*>(Stream.data()), Stream.size())) Fail(R.Error.Message);
  CheckPictureSize(R.Info.image_width, R.Info.image_height);
  CheckJpegClaims(R);
  if (!Start(R)) Fail(R.Error.Message);
  if (R.Info.output_width != R.Info.image_width || R.Info.output_height != R.Info.image_height)
    Fail("JPEG size changed while decoding.");
  Bitmap.SetSize(int(R.Info.output_width), int(R.Info.output_height), clNone);
  if (Bitmap.Empty()) Fail("Out of memory.");
  std::vector<std::uint8_t> Buffer(R.Info.out_color_space == JCS_CMYK ? std::size_t(R.Info.output_width) * 4 : 0);
  if (!ReadRows(R, Bitmap, Buffer.data())) Fail(R.Error.Message);
  // The rows read so far stay; the picture is reported as not loaded.
  if (R.Error.Truncated) Fail("JPEG data is truncated.");
}

namespace {

struct TJpegWriter {
  jpeg_compress_struct Info{};
  TJpegError Error{};
  bool Created = false;
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  ~TJpegWriter() {
    if (Created) jpeg_destroy_compress(&Info);
    std::free(Out);
  }
};

bool WriteAll(TJpegWriter& W, const TDBitmap& B, int Quality) {
  if (setjmp(W.Error.Jump)) return false;
  jpeg_create_compress(&W.Info);
  W.Created = true;
  jpeg_mem_dest(&W.Info, &W.Out, &W.OutSize);
  W.Info.image_width = JDIMENSION(B.Width());
  W.Info.image_height = JDIMENSION(B.Height());
  W.Info.input_components = 4;
  W.Info.in_color_space = B.FRGBOrder ? JCS_EXT_RGBX : JCS_EXT_BGRX;
  jpeg_set_defaults(&W.Info);
  jpeg_set_quality(&W.Info, Quality, TRUE);
  // Best quality, slowest.
  W.Info.dct_method = JDCT_ISLOW;
  W.Info.optimize_coding = TRUE;
  jpeg_start_compress(&W.Info, TRUE);
  while (W.Info.next_scanline < W.Info.image_height) {
    JSAMPROW Row = reinterpret_cast<JSAMPROW>(B.ScanLine(int(W.Info.next_scanline)));
    jpeg_write_scanlines(&W.Info, &Row, 1);
  }
  jpeg_finish_compress(&W.Info);
  return true;
}

}  // namespace

}  // namespace pictures

using namespace pictures;

void SaveJpegToStream(const TDBitmap& Bitmap, std::string& Stream, int Quality) {
  if (Bitmap.Empty()) Fail("Picture is empty.");
  if (Bitmap.Width() > 65500 || Bitmap.Height() > 65500) Fail("Picture is too large for the JPEG format.");
  TJpegWriter W;
  W.Info.err = jpeg_std_error(&W.Error.Pub);
  W.Error.Pub.error_exit = OnExit;
  W.Error.Pub.emit_message = OnMessage;
  if (!WriteAll(W, Bitmap, Quality)) Fail(W.Error.Message);
  Stream.append(reinterpret_cast<const char*>(W.Out), W.OutSize);
}
