// The framework's one buffered file: four modes, byte-order marks, line reading through a
// 128 KiB window, and rewrites through a temporary copy that replaces the real file only when
// it is closed. Every failed system call is a Retry/Ignore question (IOErrorRetry); without a
// person to answer it counts as Ignore and the call returns false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TFileMode : std::uint8_t { fmReadOnly, fmRewrite, fmAppend, fmReadAndWrite };
// "Read Only", "Rewrite", "Append", "Read And Write".
std::string FileModeName(TFileMode Mode);

// Text encodings of a file, numbered as stored in TFile::FCharset.
enum TFileCharset : std::uint8_t {
  fcAnsi,  // no mark: UTF-8 when valid, else windows-1250
  fcUTF8,
  fcUTF16BE,
  fcUTF16LE,
  fcUTF32BE,
  fcUTF32LE,
  fcUTF7,  // 6..9: the four forms of the UTF-7 mark
  fcUTF1 = 10,
  fcUTFEBCDIC,
  fcSCSU,
  fcBOCU1,  // 13, 14: two forms of the mark
  fcGB18030 = 15
};
constexpr int FileCharsetCount = 16;
// The byte-order mark of each TFileCharset value (empty for fcAnsi).
extern const std::string_view ByteOrderMarks[FileCharsetCount];

// Open flags. Only the sequential-scan hint has a meaning here.
using TFileFlags = std::uint32_t;
constexpr TFileFlags ffNone = 0;
constexpr TFileFlags ffSequentialScan = 1;

// Process-wide counters of successful system reads and writes.
extern std::uint32_t ReadCount;
extern std::uint64_t ReadBytes;
extern std::uint32_t WriteCount;
extern std::uint64_t WriteBytes;

class TFile {
 public:
  static constexpr std::int64_t DefaultBufferSize = 131072;

  TFile() = default;
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Open(const std::string& FileName, TFileMode Mode, TFileFlags Flags = ffSequentialScan);
  bool Opened() const { return FHandle >= 0; }
  // Publishes a protected rewrite unless Abort; ChangeFileTime stamps the last-write time.
  bool Close(bool ChangeFileTime = true, bool Abort = false);

  bool Seek(std::int64_t Pos);
  bool SeekBegin() { return Seek(0); }
  bool SeekEnd() { return Seek(FFileSize); }
  // Unbuffered, at the current position.
  bool BlockRead(void* Buffer, std::int64_t Count);
  bool BlockWrite(const void* Buffer, std::int64_t Count);
  // The next text line without its end, decoded to UTF-8; false at end of file.
  bool ReadLine(std::string& Line);
  // Buffered, at the current position.
  bool Write(const void* Buffer, std::int64_t Count);
  // Text in the file's charset; an empty string writes nothing.
  bool Write(std::string_view Text);
  bool WriteNoConversion(std::string_view Text);
  bool Truncate();
  bool Flush();
  bool Eof() const { return FFilePos >= FFileSize; }

  std::uint8_t FCharset = fcUTF8;  // new text files get UTF-8 with a mark
  bool FProtection = true;         // rewrites go through a temporary copy
  std::uint8_t FDefaultCharset = fcAnsi;

  const std::string& FileName() const { return FFileName; }
  const std::string& TempFileName() const { return FTempFileName; }
  TFileMode Mode() const { return FMode; }
  std::int64_t FilePos() const { return FFilePos; }
  std::int64_t FileSize() const { return FFileSize; }
  std::int64_t HeaderSize() const { return FHeaderSize; }
  std::uint8_t Charset() const { return FCharset; }
  int Handle() const { return FHandle; }

 private:
  // Unbuffered transfers at a position after the mark, with logging, counters and Retry.
  bool ReadAt(std::int64_t Pos, void* Buffer, std::int64_t Count, std::int64_t& Got);
  bool WriteAt(std::int64_t Pos, const void* Buffer, std::int64_t Count, std::int64_t& Done);
  bool InWindow(std::int64_t Pos) const { return FBufferStart >= 0 && Pos >= FBufferStart && Pos <= FBufferEnd; }
  bool DetectMark();
  // A plain read at a raw file offset (mark included), for looking ahead while detecting.
  bool ReadQuietly(std::int64_t Offset, void* Buffer, std::int64_t Count);
  bool WriteMark();
  bool LoadWindow(std::int64_t Pos);
  bool WriteBuffer();
  // Loads the file's bytes From..To-1 into the window (zeros past the file's end).
  bool FillWindow(std::int64_t From, std::int64_t To);
  bool EnsureBuffer();
  void ResetWindow();
  bool Publish(const std::string& Target);

  int FHandle = -1;
  std::string FFileName;
  std::string FTempFileName;
  TFileMode FMode = fmReadOnly;
  // The window: the buffer holds the file's bytes FBufferStart..FBufferEnd (as on disk, or
  // newer when dirty); -1: no window loaded.
  std::int64_t FBufferStart = -1;
  std::int64_t FBufferEnd = -1;
  std::int64_t FBufferSize = DefaultBufferSize;
  bool FBufferDirty = false;
  // Not cleared when made: only the bytes read or written are ever looked at, and a window of
  // 128 KiB for a file of a few lines would otherwise be touched whole at every open.
  std::unique_ptr<char[]> FBuffer;
  std::int64_t FBufferAllocated = 0;
  std::int64_t FHeaderSize = 0;
  std::int64_t FFilePos = 0;
  std::int64_t FFileSize = 0;
  // For text without a mark or with the UTF-8 one: the loaded window is valid UTF-8 from byte
  // FWindowSkip on, so that lines inside it need no check of their own.
  bool FWindowUTF8 = false;
  std::int64_t FWindowSkip = 0;
  // CR and LF positions of the loaded window, one bit per byte.
  std::vector<std::uint64_t> FLineEnds;
  bool FLineEndsValid = false;
  bool FUnsupportedReported = false;
  bool FWriteFailed = false;  // a protected rewrite with a failed write is not published
};
