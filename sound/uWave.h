// One sound in memory as a complete RIFF WAVE image, ready for the system sound player; the
// reading of wave files with tolerant checks, the expansion of A-law and µ-law to 16-bit PCM,
// PCM images of our own and stereo copies with separate left and right gains. Beside it, the
// routines that play the desktop's system sounds and stop playback.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Body of the "fmt " chunk, little-endian on disk.
struct TPCMFormat {
  std::uint16_t FormatTag = 0;  // 1 PCM, 2 MS ADPCM, 6 A-law, 7 µ-law, 17 IMA ADPCM
  std::uint16_t Channels = 0;
  std::uint32_t SamplesPerSec = 0;
  std::uint32_t AvgBytesPerSec = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;
};
static_assert(sizeof(TPCMFormat) == 16);

constexpr std::uint32_t WaveHeaderSize = 44;

// A file as it stands on disk: a recording replaced under the same name gives another stamp.
struct TFileStamp {
  std::int64_t MTimeNs = -1;
  std::int64_t Size = -1;
  std::uint64_t Inode = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of a file now; the default stamp when it is missing.
TFileStamp FileStampOf(const std::string& FileName);

// Where a wave's bytes come from: a file or a block in memory. Reads never go past Size().
class TWaveSource {
 public:
  virtual ~TWaveSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly Count bytes at Offset, or false.
  virtual bool ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const = 0;
};

class TWave {
 public:
  TWave() = default;
  // PCM format with the given values; no image yet.
  TWave(std::uint16_t Channels, std::uint32_t SamplesPerSec, std::uint16_t BitsPerSample);
  ~TWave();
  TWave(const TWave&) = delete;
  TWave& operator=(const TWave&) = delete;

  TPCMFormat Format;
  std::uint32_t SampleCount = 0;
  std::uint32_t DataOffset = 0;
  std::uint64_t DataSize = 0;
  // The whole file image: a loaded file's bytes up to the end of its data, or the canonical
  // header and the samples of a built or expanded sound.
  std::vector<std::uint8_t> Image;
  // Set before loading: only the headers are read (a file's length, cheaply).
  bool HeaderOnly = false;
  // Set before loading: faults are not reported (a length shown in a list; the file is reported
  // when it is loaded to be played).
  bool Quiet = false;
  // The file LoadFromFile read, as it stood then.
  TFileStamp LoadedStamp;

  // First sample byte inside Image, or nullptr without an image.
  std::uint8_t* Data() { return Image.empty() ? nullptr : Image.data() + DataOffset; }
  const std::uint8_t* Data() const { return Image.empty() ? nullptr : Image.data() + DataOffset; }

  // A file that cannot be opened is reported and leaves the wave as it was.
  void LoadFromFile(const std::string& FileName);
  // The same checks and chunk walk over bytes in memory; FileName names them in reports.
  void LoadFromMemory(std::span<const std::uint8_t> Bytes, const std::string& FileName);
  void LoadFromSource(const TWaveSource& Source, const std::string& FileName);

  // Resizes to N samples (existing bytes kept) and writes the canonical header. False, and no
  // change, when the image would not fit a RIFF file.
  bool SetSampleCount(std::uint32_t N);
  // Milliseconds, rounded half away from zero; 0 without a sample rate.
  std::uint32_t GetLength() const;
  // Plays the image asynchronously, cutting off whatever plays; an empty wave only stops.
  void Play() const;

 private:
  void Clear();
  void CheckHeader(const TWaveSource& Source, const std::string& FileName);
  void ReadChunks(const TWaveSource& Source, std::uint64_t Begin, std::uint64_t End, int Depth,
                  const std::string& FileName);
  void ReadData(const TWaveSource& Source, std::uint64_t ChunkSizeField, std::uint64_t P,
                const std::string& FileName);
  void ComputeSampleCount();
  void ExpandG711();
  void WriteHeader();

  bool FDataRead = false;
  bool FFormatSeen = false;
  bool FTruncationReported = false;
  std::vector<std::string> FUnknownIds;
};

// The standard G.711 expansions (ITU-T reference decoder values), built once.
const std::array<std::int16_t, 256>& ALawTable();
const std::array<std::int16_t, 256>& MuLawTable();

// A new wave with Channels (1 or 2) and the source's rate and sample size, the samples scaled
// by the 16.16 gains (0 … 65536). nullptr for sources it cannot convert (not 8 or 16 bits, not
// one or two channels, no samples).
std::unique_ptr<TWave> ConvertChannels(const TWave& Source, std::uint16_t Channels, std::int32_t GainLeft,
                                       std::int32_t GainRight);

// Length in milliseconds of a wave file from its headers; 0 when the file does not exist.
std::uint32_t WaveLength(const std::string& FileName, bool Quiet = false);

// The folder that relative sound file names start from. Stands in for the program folder
// until the folder unit is in place; defaults to the folder of the running program.
extern std::string WaveBaseDir;
// FileName relative to WaveBaseDir made full; full names stay.
std::string ExpandSoundFileName(const std::string& FileName);

// System event names by index.
extern const std::array<std::string, 16> SystemSoundNames;

void StopSound();
// Plays a sound file by name (a wave or an Ogg Vorbis file); one that cannot be played falls
// back to the default sound, and without that to silence.
void PlayFile(const std::string& FileName);
// The sound file of system event Index, or "" when the desktop has none.
std::string GetSystemSoundFile(int Index);
void PlaySystemSound(int Index);
