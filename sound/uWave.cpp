/*
 * Loads RIFF WAVE sounds into memory, converts them and hands them to the sound player as complete
 * wave images. Loading from a file or from memory goes through one chunk walk over a TWaveSource,
 * which fills Format, SampleCount and the image; A-law and mu-law data is expanded to 16-bit PCM
 * on the way. ConvertChannels builds a new wave with a gain per side, sized through SetSampleCount
 * before samples are written. Playing by file name takes another path: PlayFile keeps decoded
 * images in a small cache shared by later calls and falls back on the theme's default sound.
 */
#include "sound/uWave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

#include "common/uMsg.h"
#include "platform/pSoundPlayer.h"
#include "platform/pSystemSound.h"

namespace {

// Wave fields are little-endian and may lie at odd addresses, so they are put together byte by
// byte: 0x44 0xAC gives 0xAC44, 44100.
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Borrows the bytes: they must stay alive and unchanged as long as the source is read.
class TMemorySource final : public TWaveSource {
 public:
  explicit TMemorySource(std::span<const std::uint8_t> Bytes) : FBytes(Bytes) {}
  std::uint64_t Size() const override { return FBytes.size(); }
  bool ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const override {
    // Offset is tested first so that the subtraction cannot wrap; adding Offset and Count instead
    // could overflow.
    if (Offset > FBytes.size() || Count > FBytes.size() - Offset) return false;
    if (Count != 0) std::memcpy(Buffer, FBytes.data() + Offset, Count);
    return true;
  }

 private:
  std::span<const std::uint8_t> FBytes;
};

// Reads a file in place: the chunk walk touches only the headers, the data is one block read.
// The buffered file layer takes this over once it is in place.
class TFileSource final : public TWaveSource {
 public:
  // Takes over Fd, which the destructor closes; the caller must not close it as well.
  TFileSource(int Fd, std::uint64_t Size) : FFd(Fd), FSize(Size) {}
  ~TFileSource() override { ::close(FFd); }
  std::uint64_t Size() const override { return FSize; }
  bool ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const override {
    if (Offset > FSize || Count > FSize - Offset) return false;
    auto* out = static_cast<std::uint8_t*>(Buffer);
    while (Count > 0) {
      // pread may deliver less than asked, so the loop goes on from where it stopped. A result of
      // 0 means that the file has become shorter than FSize, and the read fails.
      ssize_t n = ::pread(FFd, out, Count, off_t(Offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      Offset += std::uint64_t(n);
      Count -= std::size_t(n);
    }
    return true;
  }

 private:
  int FFd;
  std::uint64_t FSize;
};

// Tags 6 and 7 are expanded to PCM in ReadData; 2 and 17 keep their coded data, which
// ConvertChannels refuses. Another tag is reported, but the load goes on.
bool IsAcceptedTag(std::uint16_t Tag) { return Tag == 1 || Tag == 2 || Tag == 6 || Tag == 7 || Tag == 17; }

bool IsIgnoredId(const char* Id) {
  static const char* const Ignored[] = {"ICRD", "IENG", "ISBJ", "ICOP", "DISP", "ISFT", "ICMT"};
  for (const char* ignored : Ignored)
    if (std::memcmp(Id, ignored, 4) == 0) return true;
  return false;
}

// One damaged file must not open a dialog per chunk.
constexpr std::size_t MaxUnknownIdWarnings = 4;
// LIST chunks nest; deeper nesting than any real file has is skipped.
constexpr int MaxListDepth = 8;

// G.711 expansion, as the ITU-T reference decoder does it.
std::int16_t ALawToLinear(std::uint8_t a) {
  // The even bits are stored inverted. 0xAA becomes 0xFF: mantissa 0xF0, segment 7, so (240 + 264)
  // << 6 = 32256, positive because the top bit is set. 0x55 becomes 0 and gives -8, the smallest
  // negative step.
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  if (segment == 0)
    t += 8;
  else if (segment == 1)
    t += 0x108;
  else
    t = (t + 0x108) << (segment - 1);
  return std::int16_t((a & 0x80) ? t : -t);
}

// All bits are stored inverted, and the bias added before the shift is taken off after it. 0xFF
// becomes 0: 132 - 132 = 0. 0x00 becomes 0xFF: (120 + 132) << 7 = 32256, and with the sign bit set
// 132 - 32256 = -32124.
std::int16_t MuLawToLinear(std::uint8_t u) {
  constexpr int Bias = 0x84;
  u = std::uint8_t(~u);
  int t = ((u & 0x0F) << 3) + Bias;
  t <<= (u & 0x70) >> 4;
  return std::int16_t((u & 0x80) ? (Bias - t) : (t - Bias));
}

std::string ReadLinkExeDir() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  // readlink writes no terminating zero, so the length comes from its result. The cut keeps the
  // last slash, as ExpandSoundFileName appends the name directly: "/opt/app/run" gives
  // "/opt/app/".
  std::string path(buffer, std::size_t(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

// Indexed by the coded byte; built on the first call and shared from then on.
const std::array<std::int16_t, 256>& ALawTable() {
  static const std::array<std::int16_t, 256> table = [] {
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = ALawToLinear(std::uint8_t(i));
    return t;
  }();
  return table;
}

const std::array<std::int16_t, 256>& MuLawTable() {
  static const std::array<std::int16_t, 256> table = [] {
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = MuLawToLinear(std::uint8_t(i));
    return t;
  }();
  return table;
}

std::string WaveBaseDir = ReadLinkExeDir();

// An empty name expands to the folder itself, so callers that give "" a meaning of its own must
// test for it before.
std::string ExpandSoundFileName(const std::string& FileName) {
  if (!FileName.empty() && FileName[0] == '/') return FileName;
  return WaveBaseDir + FileName;
}

// Describes PCM without samples yet; SetSampleCount makes the image. Sizes are rounded up to whole
// bytes: 16-bit stereo at 44100 gives a BlockAlign of 4 and 176400 bytes per second.
TWave::TWave(std::uint16_t Channels, std::uint32_t SamplesPerSec, std::uint16_t BitsPerSample) {
  Format.FormatTag = 1;
  Format.Channels = Channels;
  Format.SamplesPerSec = SamplesPerSec;
  Format.BitsPerSample = BitsPerSample;
  const std::uint64_t bitsPerFrame = std::uint64_t(Channels) * BitsPerSample;
  Format.AvgBytesPerSec = std::uint32_t((bitsPerFrame * SamplesPerSec + 7) / 8);
  Format.BlockAlign = std::uint16_t((bitsPerFrame + 7) / 8);
}

TWave::~TWave() {
  Format = {};
  Image.clear();
}

// Leaves Quiet, HeaderOnly and LoadedStamp alone: they are set before LoadFromSource calls this
// and must survive it.
void TWave::Clear() {
  Format = {};
  SampleCount = 0;
  DataOffset = 0;
  DataSize = 0;
  Image.clear();
  FDataRead = false;
  FFormatSeen = false;
  FTruncationReported = false;
  FUnknownIds.clear();
}

void TWave::LoadFromFile(const std::string& FileName) {
  const std::string name = ExpandSoundFileName(FileName);
  int fd = -1;
  for (;;) {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    // Saved at once, since the calls that follow may change errno.
    int code = errno;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
      // Taken from the open descriptor, so the stamp belongs to the very file that is read, even
      // if the name is given to another one meanwhile.
      LoadedStamp = {std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, std::int64_t(st.st_size),
                     std::uint64_t(st.st_ino)};
      LoadFromSource(TFileSource(fd, std::uint64_t(st.st_size)), name);
      return;
    }
    if (fd >= 0) {
      // The open succeeded here, so errno says nothing; a folder or other special file gets an
      // error code of its own.
      code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ::close(fd);
    }
    // When quiet, or when no retry is wanted, the wave keeps what it held before, because Clear
    // has not run yet.
    if (Quiet || !IOErrorRetry(name, std::uint32_t(code))) return;
  }
}

void TWave::LoadFromMemory(std::span<const std::uint8_t> Bytes, const std::string& FileName) {
  LoadFromSource(TMemorySource(Bytes), FileName);
}

void TWave::LoadFromSource(const TWaveSource& Source, const std::string& FileName) {
  Clear();
  std::uint8_t header[12];
  if (Source.Size() < 12 || !Source.ReadAt(0, header, 12)) {
    if (!Quiet) IOError(FileName, "File truncated.");
    return;
  }
  // A damaged or foreign header is reported, and whatever chunks follow are still used: the
  // image gets a true header of its own (ReadData).
  if (!Quiet && (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0))
    IOError(FileName, "File is not wave.");
  // The RIFF size leaves out its own 8 bytes of id and size: a 1044-byte file should say 1036. A
  // mismatch is only reported, as the walk goes by the real size.
  if (!Quiet && Source.Size() != std::uint64_t(Get32(header + 4)) + 8)
    IOError(FileName, "Wave bytes following repaired.");
  ReadChunks(Source, 12, Source.Size(), 0, FileName);
  // A "data" chunk met before its "fmt " chunk gets its count once the sample size is known.
  if (SampleCount == 0 && FDataRead) ComputeSampleCount();
}

// Walks the chunks from Begin to End and calls itself for the contents of a LIST. End never passes
// the source's size, so p, which lies at most at End, can be subtracted from that size without
// wrapping.
void TWave::ReadChunks(const TWaveSource& Source, std::uint64_t Begin, std::uint64_t End, int Depth,
                       const std::string& FileName) {
  std::uint64_t pos = Begin;
  // The first test guards the unsigned subtraction: a short LIST can start with Begin beyond End.
  while (pos < End && End - pos >= 8) {
    std::uint8_t head[8];
    if (!Source.ReadAt(pos, head, 8)) return;
    const char* id = reinterpret_cast<const char*>(head);
    const std::uint64_t size = Get32(head + 4);
    const std::uint64_t p = pos + 8;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      // The 16 bytes common to the accepted formats; an extension behind them is stepped over with
      // the rest of the chunk.
      std::uint8_t body[16];
      if (!Source.ReadAt(p, body, 16)) {
        if (!Quiet) IOError(FileName, "File truncated.");
        return;
      }
      Format.FormatTag = Get16(body);
      Format.Channels = Get16(body + 2);
      Format.SamplesPerSec = Get32(body + 4);
      Format.AvgBytesPerSec = Get32(body + 8);
      Format.BlockAlign = Get16(body + 12);
      Format.BitsPerSample = Get16(body + 14);
      FFormatSeen = true;
      if (!IsAcceptedTag(Format.FormatTag))
        if (!Quiet) ErrorMsg("Invalid wave format. Chunk format tag is %1.", {std::to_string(Format.FormatTag)});
    } else if (std::memcmp(id, "fact", 4) == 0) {
      std::uint8_t body[4];
      if (Source.ReadAt(p, body, 4)) SampleCount = Get32(body);
    } else if (std::memcmp(id, "data", 4) == 0) {
      ReadData(Source, size, p, FileName);
    } else if (std::memcmp(id, "LIST", 4) == 0) {
      // The first 4 bytes of a LIST are its type, and its chunks start behind them. The end is
      // held to the enclosing one, so a false size cannot lead the inner walk out of its parent.
      if (size >= 4 && Depth < MaxListDepth)
        ReadChunks(Source, p + 4, std::min(p + size, End), Depth + 1, FileName);
    } else if (!IsIgnoredId(id)) {
      const std::string name(id, 4);
      if (FUnknownIds.size() < MaxUnknownIdWarnings &&
          std::find(FUnknownIds.begin(), FUnknownIds.end(), name) == FUnknownIds.end()) {
        FUnknownIds.push_back(name);
        if (!Quiet) Warning("Unknown chunk id %1 in file %2!", {name, FileName});
      }
    }
    // Tested after the chunk has been handled, so that a "data" chunk cut short still yields the
    // bytes there are. The flag is shared by the nested walks: a LIST around the cut chunk does
    // not report it again.
    if (size > Source.Size() - p) {
      if (!FTruncationReported) {
        FTruncationReported = true;
        if (!Quiet) IOError(FileName, "File truncated.");
      }
      return;
    }
    // Chunks start at even distances: one of 5 bytes is followed by a pad byte that its size does
    // not count.
    pos = p + size + (size & 1);
  }
}

// P is the offset of the data itself, just behind the chunk's id and size. The image becomes a
// copy of the source from its start to the end of the data, so P also serves as DataOffset and
// later chunks are left out.
void TWave::ReadData(const TWaveSource& Source, std::uint64_t ChunkSizeField, std::uint64_t P,
                     const std::string& FileName) {
  if (FDataRead) return;  // the first "data" chunk is the sound
  FDataRead = true;
  if (!FFormatSeen && !Quiet) ErrorMsg("Invalid wave format. Chunk format tag is %1.", {"0"});
  // The data is what the file holds, whatever the chunk claims.
  DataSize = std::min(ChunkSizeField, Source.Size() - P);
  if (P >= UINT32_MAX)
    DataSize = 0;
  else
    DataSize = std::min<std::uint64_t>(DataSize, UINT32_MAX - P);
  // A count from an earlier "fact" chunk stands; 0 means that there was none.
  if (SampleCount == 0) ComputeSampleCount();
  // DataSize and SampleCount are enough for a length; the image stays empty.
  if (HeaderOnly) return;
  DataOffset = std::uint32_t(P);
  Image.resize(std::size_t(P + DataSize));
  if (!Source.ReadAt(0, Image.data(), Image.size())) {
    if (!Quiet) IOError(FileName, "File truncated.");
    Image.clear();
    DataOffset = 0;
    return;
  }
  // The image is a file of its own: its header and sizes must tell the truth.
  std::memcpy(Image.data(), "RIFF", 4);
  Put32(Image.data() + 4, std::uint32_t(Image.size() - 8));
  std::memcpy(Image.data() + 8, "WAVE", 4);
  // The size field of the "data" chunk is the 4 bytes before its data.
  Put32(Image.data() + P - 4, std::uint32_t(DataSize));
  if (Format.FormatTag == 6 || Format.FormatTag == 7) ExpandG711();
}

// Sample frames: what a "fact" chunk counts, and what every length and conversion needs.
void TWave::ComputeSampleCount() {
  // 176400 bytes of 16-bit stereo are 176400 * 8 / 32 = 44100 frames. No channels count as one;
  // with no bits per sample the count stays as it was.
  const std::uint64_t bitsPerFrame = std::uint64_t(Format.BitsPerSample) * std::max<std::uint16_t>(Format.Channels, 1);
  if (bitsPerFrame != 0) SampleCount = std::uint32_t(std::min<std::uint64_t>(DataSize * 8 / bitsPerFrame, UINT32_MAX));
}

// Replaces the image by a 16-bit PCM one with a plain header. 8001 bytes of stereo lose the odd
// last byte: n = 8000, DataSize = 16000, SampleCount = 4000.
void TWave::ExpandG711() {
  const auto& table = Format.FormatTag == 6 ? ALawTable() : MuLawTable();
  const std::uint32_t channels = std::max<std::uint32_t>(Format.Channels, 1);
  // One byte per sample, all the data holds: a "fact" count is a hint that editing tools leave
  // stale, and the sound must play whole.
  const std::uint64_t input = std::min<std::uint64_t>(DataSize, (UINT32_MAX - WaveHeaderSize) / 2);
  const std::uint32_t n = std::uint32_t(input - input % channels);
  std::vector<std::uint8_t> expanded(WaveHeaderSize + std::size_t(n) * 2);
  const std::uint8_t* in = Image.data() + DataOffset;
  std::uint8_t* out = expanded.data() + WaveHeaderSize;
  for (std::uint32_t i = 0; i < n; ++i) Put16(out + 2 * i, std::uint16_t(table[in[i]]));
  // Not before the loop is done, as "in" points into the old image.
  Image = std::move(expanded);
  SampleCount = n / channels;
  Format.FormatTag = 1;
  Format.BitsPerSample = 16;
  Format.AvgBytesPerSec = 2 * channels * Format.SamplesPerSec;
  Format.BlockAlign = std::uint16_t(2 * channels);
  DataSize = 2ull * n;
  DataOffset = WaveHeaderSize;
  WriteHeader();
}

// Needs Format and DataSize up to date and an image with room for the header. The RIFF size is the
// 44 header bytes less the first 8, plus the data: 1000 bytes give 1036.
void TWave::WriteHeader() {
  std::uint8_t* h = Image.data();
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, std::uint32_t(DataSize + 36));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, Format.FormatTag);
  Put16(h + 22, Format.Channels);
  Put32(h + 24, Format.SamplesPerSec);
  Put32(h + 28, Format.AvgBytesPerSec);
  Put16(h + 32, Format.BlockAlign);
  Put16(h + 34, Format.BitsPerSample);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, std::uint32_t(DataSize));
}

// Sizes the image for N frames and rewrites its header: 100 frames of 16-bit stereo take 400 bytes
// of data. False means too large for 32-bit sizes, with the wave left unchanged. The resize can
// move the image, so pointers into it must be fetched again.
bool TWave::SetSampleCount(std::uint32_t N) {
  if (N == SampleCount) return true;
  const std::uint64_t size = (std::uint64_t(Format.BitsPerSample) * Format.Channels * N + 7) / 8;
  if (size > UINT32_MAX - WaveHeaderSize) return false;
  SampleCount = N;
  DataSize = size;
  Image.resize(std::size_t(size) + WaveHeaderSize);
  WriteHeader();
  DataOffset = WaveHeaderSize;
  return true;
}

std::uint32_t TWave::GetLength() const {
  if (Format.SamplesPerSec == 0) return 0;
  // 64-bit: a minute and a half at 44.1 kHz already overflows 32 bits.
  const std::uint64_t rate = Format.SamplesPerSec;
  // Rounded to the nearest millisecond by adding half the divisor: 33 frames at 44100 are 0.75 ms,
  // (66000 + 44100) / 88200 = 1.
  return std::uint32_t((std::uint64_t(SampleCount) * 2000 + rate) / (2 * rate));
}

void TWave::Play() const {
  // A wave that failed to load, or was loaded for its header alone, still cuts off the sound
  // before it.
  if (Image.empty()) {
    SoundPlayerStop();
    return;
  }
  std::string error;
  if (!SoundPlayerPlay(Image, error)) ErrorMsg(ErrorCodeToStr(EINVAL) + ": " + error);
}

// Gains are 16.16 fixed point, 65536 being full volume. The result is a new wave, or nullptr when
// the source is not 8- or 16-bit PCM in mono or stereo, or holds no whole frame; Source is not
// changed.
std::unique_ptr<TWave> ConvertChannels(const TWave& Source, std::uint16_t Channels, std::int32_t GainLeft,
                                       std::int32_t GainRight) {
  const TPCMFormat& f = Source.Format;
  if (f.FormatTag != 1 || (f.BitsPerSample != 8 && f.BitsPerSample != 16) || (f.Channels != 1 && f.Channels != 2) ||
      (Channels != 1 && Channels != 2) || Source.Data() == nullptr)
    return nullptr;
  const int bytes = f.BitsPerSample / 8;
  // The frames the data holds: a "fact" count beyond the data, a stale one below it, or one
  // that counts every channel's samples would cut or overrun the copy.
  const std::uint32_t count =
      std::uint32_t(std::min<std::uint64_t>(Source.DataSize / (std::uint64_t(f.Channels) * bytes), UINT32_MAX));
  if (count == 0) return nullptr;
  auto out = std::make_unique<TWave>(Channels, f.SamplesPerSec, f.BitsPerSample);
  if (!out->SetSampleCount(count)) return nullptr;
  const std::uint64_t frames = out->DataSize / (std::uint64_t(Channels) * bytes);
  // With gains between 0 and 1 a scaled sample stays within its own range, so the narrowing in put
  // cannot overflow.
  const std::int64_t gl = std::clamp(GainLeft, 0, 65536);
  const std::int64_t gr = std::clamp(GainRight, 0, 65536);
  const std::uint8_t* src = Source.Data();
  std::uint8_t* dst = out->Data();
  // Mono to mono is a plain copy; the gains are not applied.
  if (f.Channels == 1 && Channels == 1) {
    std::memcpy(dst, src, std::size_t(frames) * bytes);
    return out;
  }
  const int srcStride = f.Channels;
  // A mono source feeds both sides from its one sample.
  const int right = f.Channels == 2 ? 1 : 0;
  // Samples centred at 0: 16-bit as they are, 8-bit less 128.
  auto get = [&](std::uint64_t i) -> std::int64_t {
    return bytes == 2 ? std::int16_t(Get16(src + 2 * i)) : std::int64_t(src[i]) - 128;
  };
  // The inverse of get: an 8-bit 200 is read as 72, half gain makes it 36, and 164 is written.
  auto put = [&](std::uint64_t i, std::int64_t v) {
    if (bytes == 2)
      Put16(dst + 2 * i, std::uint16_t(std::int16_t(v)));
    else
      dst[i] = std::uint8_t(v + 128);
  };
  for (std::uint64_t i = 0; i < frames; ++i) {
    // A 16-bit mono sample of 1000 with gains 49152 and 16384, a button a quarter of the way
    // across, gives 750 left and 250 right.
    const std::int64_t l = get(i * srcStride) * gl / 65536;
    const std::int64_t r = get(i * srcStride + right) * gr / 65536;
    if (Channels == 2) {
      put(i * 2, l);
      put(i * 2 + 1, r);
    } else {
      // Halved so that the sum of two loud sides still fits a sample.
      put(i, (l + r) / 2);
    }
  }
  return out;
}

std::uint32_t WaveLength(const std::string& FileName, bool Quiet) {
  const std::string name = ExpandSoundFileName(FileName);
  struct stat st {};
  // A missing file has length 0 without a message; LoadFromFile would ask for a retry unless
  // quiet.
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  TWave wave;
  wave.HeaderOnly = true;
  wave.Quiet = Quiet;
  wave.LoadFromFile(name);
  return wave.GetLength();
}

// Built like LoadedStamp, so comparing the two shows whether a file has changed since it was
// loaded. A file that cannot be examined gives the default stamp.
TFileStamp FileStampOf(const std::string& FileName) {
  struct stat st {};
  if (::stat(ExpandSoundFileName(FileName).c_str(), &st) != 0) return {};
  return {std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, std::int64_t(st.st_size),
          std::uint64_t(st.st_ino)};
}

// The position is the index PlaySystemSound takes, so the order must not change: the sound manager
// plays entry 3, ".Default", for a sound without a file.
const std::array<std::string, 16> SystemSoundNames = {
    "SystemAsterisk", "Close",   "SystemHand", ".Default",   "SystemExclamation", "SystemExit",
    "Maximize",       "MenuCommand", "MenuPopup", "Minimize", "Open",              "AppGPFault",
    "SystemQuestion", "RestoreDown", "RestoreUp", "SystemStart"};

void StopSound() { SoundPlayerStop(); }

namespace {

// Decoded images of the files played by name (system sounds are Ogg files that would otherwise
// be decoded at every message), keyed by name and checked against the file's time and size.
struct TCachedImage {
  std::int64_t MTime = 0;
  std::int64_t Size = -1;
  std::vector<std::uint8_t> Image;
};
std::map<std::string, TCachedImage> FileImages;
constexpr std::size_t MaxCachedImages = 16;

// False when nothing was played, so that PlayFile can try its fallback. A failed decode is not
// remembered and is tried again at the next call.
bool PlayFileImage(const std::string& Name) {
  struct stat st {};
  if (::stat(Name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto it = FileImages.find(Name);
  if (it == FileImages.end() || it->second.MTime != st.st_mtim.tv_sec || it->second.Size != st.st_size) {
    TCachedImage entry{st.st_mtim.tv_sec, st.st_size, {}};
    std::string error;
    if (!LoadSoundFileImage(Name, entry.Image, error)) {
      MainLogAdd("Sound file " + Name + " cannot be read: " + error, mlDebug);
      return false;
    }
    // A full cache is emptied as a whole. That invalidates "it", which is why it is set anew from
    // the insertion.
    if (FileImages.size() >= MaxCachedImages) FileImages.clear();
    it = FileImages.insert_or_assign(Name, std::move(entry)).first;
  }
  std::string error;
  if (SoundPlayerPlay(it->second.Image, error)) return true;
  MainLogAdd("Sound file " + Name + " cannot be played: " + error, mlDebug);
  return false;
}

}  // namespace

void PlayFile(const std::string& FileName) {
  MainLogAdd("Play sound " + FileName + ".", mlDebug);
  if (FileName.empty()) return;
  const std::string name = ExpandSoundFileName(FileName);
  if (PlayFileImage(name)) return;
  // The default event's sound replaces a file that did not play, unless it is the very file that
  // has just failed. The fallback's own failure is only logged.
  const std::string fallback = SystemEventSoundFile(".Default");
  if (!fallback.empty() && fallback != name) PlayFileImage(fallback);
}

std::string GetSystemSoundFile(int Index) {
  if (Index < 0 || Index >= int(SystemSoundNames.size())) return {};
  return SystemEventSoundFile(SystemSoundNames[std::size_t(Index)]);
}

void PlaySystemSound(int Index) {
  if (Index < 0 || Index >= int(SystemSoundNames.size())) return;
  MainLogAdd("Play windows sound " + SystemSoundNames[std::size_t(Index)] + ".", mlDebug);
  // An event without a sound in the theme gives "", which PlayFile logs and leaves silent.
  PlayFile(GetSystemSoundFile(Index));
}
