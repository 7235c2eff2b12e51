/*
 * Gives buffered, charset-aware file access on top of POSIX calls, and lets a rewrite replace its
 * target in one step. Open picks the file to work on (a private copy when protection applies),
 * then reads or writes the byte order mark. ReadLine and Write go through one in-memory window,
 * while BlockRead and BlockWrite write out a dirty window and then go straight to the descriptor.
 * Positions count from behind a detected mark, so FHeaderSize is added when a position becomes a
 * file offset. Close writes the window out and, for a protected rewrite, has Publish put the copy
 * in the target's place.
 */
#include "storage/uFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/uMsg.h"
#include "common/uStrings.h"
#include "expr/uOutputFormat.h"
#include "storage/uCharset.h"
#include "storage/uFiles.h"

using namespace std::literals;

// Indexed by the charset constant, so the order has to follow those constants. The sv suffix
// matters: it keeps the length of entries that contain zero bytes, which a plain C string would
// cut short.
const std::string_view ByteOrderMarks[FileCharsetCount] = {
    ""sv,
    "\xEF\xBB\xBF"sv,
    "\xFE\xFF"sv,
    "\xFF\xFE"sv,
    "\x00\x00\xFE\xFF"sv,
    "\xFF\xFE\x00\x00"sv,
    "+/v8"sv,
    "+/v9"sv,
    "+/v+"sv,
    "+/v/"sv,
    "\xF7\x64\x4C"sv,
    "\xDD\x73\x66\x73"sv,
    "\x0E\xFE\xFF"sv,
    "\xFB\xEE\x28"sv,
    "\xFB\xEE\x28\xFF"sv,
    "\x84\x31\x95\x33"sv,
};

// These count system calls that moved at least one byte, not calls of the methods: a read that the
// kernel delivers in two parts adds 2 to ReadCount.
std::uint32_t ReadCount = 0;
std::uint64_t ReadBytes = 0;
std::uint32_t WriteCount = 0;
std::uint64_t WriteBytes = 0;

// Names is indexed by Mode, so a new mode needs its entry at the matching place.
std::string FileModeName(TFileMode Mode) {
  static const char* const Names[] = {"fmReadOnly", "fmRewrite", "fmAppend", "fmReadAndWrite"};
  return EnumToDisplayName(Names[Mode], 2);
}

namespace {

// Offset of the first CR or LF in p[0..n), or n. Many bytes at a time: finding the line end
// must not cost more than copying the line.
std::size_t FindLineEndPlain(const char* p, std::size_t n) {
  // With n = 40 the vector loop takes offsets 0 and 16, and the last 8 bytes are compared one by
  // one. The bound i + 16 <= n keeps a load from reaching past p + n.
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Bit k of the mask stands for byte k of the block, so the count of trailing zeros is the
    // distance to the first line end. It is undefined for 0, hence the test before it.
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (ends != 0) return i + static_cast<unsigned>(__builtin_ctz(ends));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n') return i;
  return n;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Built for AVX2 whatever the flags of the rest, so it may only be called after the processor
// check in FindLineEnd.
__attribute__((target("avx2"))) std::size_t FindLineEndAVX2(const char* p, std::size_t n) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const unsigned ends = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
    if (ends != 0) return i + static_cast<unsigned>(__builtin_ctz(ends));
  }
  // Fewer than 32 bytes are left. The plain search counts from p + i, so i is added back; if it
  // finds nothing it returns n - i, and the sum is n as promised.
  return i + FindLineEndPlain(p + i, n - i);
}

std::size_t FindLineEnd(const char* p, std::size_t n) {
  // The processor is asked once, on the first call; later calls only read the stored answer.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? FindLineEndAVX2(p, n) : FindLineEndPlain(p, n);
}
#else
std::size_t FindLineEnd(const char* p, std::size_t n) { return FindLineEndPlain(p, n); }
#endif

// Marks every CR and LF of p[0..n) in Bits (bit i of word i / 64), so that each line of a
// loaded window costs a few bit scans instead of a pass over its bytes.
void MarkLineEndsPlain(const char* p, std::size_t n, std::uint64_t* bits) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 64 <= n; i += 64) {
    std::uint64_t word = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
      const auto m = static_cast<std::uint64_t>(static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
      // Four masks of 16 bits make one word: block k covers bytes 16k to 16k + 15, so its mask
      // moves up by 16k bits.
      word |= m << (16 * k);
    }
    bits[i / 64] = word;
  }
#endif
  // A last word that is only partly covered keeps zeros in its upper bits, so a scan finds no line
  // end beyond n.
  for (; i < n; i += 64) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 64 && i + k < n; ++k)
      if (p[i + k] == '\r' || p[i + k] == '\n') word |= std::uint64_t(1) << k;
    bits[i / 64] = word;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void MarkLineEndsAVX2(const char* p, std::size_t n, std::uint64_t* bits) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    // The mask comes back as a signed int. Going through 32 unsigned bits keeps a set top bit from
    // spreading into the upper half when lo is widened and joined with hi.
    const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf))));
    const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, lf))));
    bits[i / 64] = std::uint64_t(hi) << 32 | lo;
  }
  // Here i is a multiple of 64, so the rest starts exactly on a word of its own and no finished
  // word is touched.
  MarkLineEndsPlain(p + i, n - i, bits + i / 64);
}

void MarkLineEnds(const char* p, std::size_t n, std::uint64_t* bits) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) MarkLineEndsAVX2(p, n, bits);
  else MarkLineEndsPlain(p, n, bits);
}
#else
void MarkLineEnds(const char* p, std::size_t n, std::uint64_t* bits) { MarkLineEndsPlain(p, n, bits); }
#endif

int BytesPerChar(std::uint8_t charset) {
  switch (charset) {
    case fcUTF16BE: case fcUTF16LE: return 2;
    case fcUTF32BE: case fcUTF32LE: return 4;
    default: return 1;
  }
}

// A name in Dir for a staging copy that nobody else uses.
std::string StagingName(const std::string& dir, const char* prefix, const std::string& name) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%d.%08llx", static_cast<int>(getpid()),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
  return dir + prefix + name + suffix + ".tmp";
}

// Removes the staging copies of Name in Dir (see StagingName) that a save left behind when its process was killed
// between creating the copy and renaming it. A copy is only removed when the process that made it
// is gone; a live process (ours or another) may still be about to publish it.
void RemoveStaleStaging(const std::string& dir, const char* prefix, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const std::string head = prefix + name + ".";
  while (const dirent* e = readdir(d)) {
    const std::string_view entry = e->d_name;
    // The length test comes first: it guarantees that at least one character lies between head and
    // ".tmp", so the subtraction for rest cannot wrap around.
    if (entry.size() <= head.size() + 4 || entry.compare(0, head.size(), head) != 0 ||
        !entry.ends_with(".tmp"))
      continue;
    // What follows the name is "<pid>.<8 hex digits>".
    const std::string_view rest = entry.substr(head.size(), entry.size() - head.size() - 4);
    const std::size_t dot = rest.find('.');
    // Asking for exactly 8 characters after the first dot spares copies of longer names. When
    // cleaning up for "a", a copy of "a.b" leaves "b.12.0badf00d"; 11 characters follow its first
    // dot, so it is skipped.
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 8) continue;
    const std::string_view pidText = rest.substr(0, dot), hex = rest.substr(dot + 1);
    // At most 9 digits keep the number within a 32-bit pid, as 999999999 is below 2^31, and
    // std::stol cannot throw on what passes.
    if (pidText.size() > 9 || !std::all_of(pidText.begin(), pidText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(pidText)));
    // Signal 0 sends nothing and only probes the process. ESRCH alone proves that it is gone;
    // EPERM, for one, means it exists under another user. A pid of 0 or less would address process
    // groups, so it is ruled out first.
    if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (unlinkat(dirfd(d), e->d_name, 0) == 0)
      MainLogAdd("Removed the leftover copy " + dir + std::string(entry), mlDebug);
  }
  closedir(d);
}

}  // namespace

// Closes with Abort set: a protected copy that was never closed properly must not replace the
// target. Buffered bytes still go to the file that is open, which for an unprotected file is the
// target itself.
TFile::~TFile() {
  if (Opened()) {
    Warning("Forcing close of file %1.", {FTempFileName});
    Close(true, true);
  }
}

// Forgets the window without writing it. Callers run WriteBuffer first, as clearing FBufferDirty
// would otherwise lose the changes. A start of -1 means that there is no window.
void TFile::ResetWindow() {
  FBufferStart = -1;
  FBufferEnd = -1;
  FBufferDirty = false;
  FWindowUTF8 = false;
  FWindowSkip = 0;
  FLineEndsValid = false;
}

// Allocates only when the wanted size differs from the present one. New memory is uninitialised
// and old contents are lost, so a dirty window has to be written before this.
bool TFile::EnsureBuffer() {
  if (FBufferAllocated != FBufferSize) {
    FBuffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(FBufferSize));
    FBufferAllocated = FBufferSize;
  }
  return true;
}

// FFileName keeps the name asked for and FTempFileName the file that is really opened. They lead
// to different files only for a protected fmRewrite or fmReadAndWrite; append and read-only always
// work on the target.
bool TFile::Open(const std::string& FileName, TFileMode Mode, TFileFlags Flags) {
  if (Opened()) {
    Warning("Forcing close file %1.", {FileName});
    Close();
  }
  FFileName = FileName;
  FFilePos = 0;
  FMode = Mode;
  FBufferSize = DefaultBufferSize;
  ResetWindow();
  FHeaderSize = 0;
  FFileSize = 0;
  FWriteFailed = false;
  FUnsupportedReported = false;

  const std::string target = ExpandDir(FileName);
  const bool protect = FProtection && (Mode == fmRewrite || Mode == fmReadAndWrite);
  if (protect) {
    InitPaths();
    // A name of our own: two files of the same name may be rewritten at the same time.
    for (;;) {
      // O_EXCL makes creating the file the claim on its name: if another file has it, EEXIST leads
      // to a new random name. The descriptor is closed at once because the loop below opens the
      // file again by name.
      std::string name = StagingName(AppTempDir, "~", ExtractFileName(target));
      int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        close(fd);
        FTempFileName = name;
        break;
      }
      if (errno == EEXIST) continue;
      if (!IOErrorRetry(name, static_cast<std::uint32_t>(errno))) return false;
    }
    // Only fmReadAndWrite needs the old content, so only then is the target copied in. fmRewrite
    // starts from the empty file just made.
    if (Mode == fmReadAndWrite && FileExists(target) && !CopyFileWithRetry(target, FTempFileName, false)) {
      unlink(FTempFileName.c_str());
      return false;
    }
  } else {
    FTempFileName = target;
  }

  MainLogAdd("Opening for " + FileModeName(Mode) + " " + FTempFileName, mlDebug);

  for (;;) {
    // Append also opens for reading, because FillWindow may have to read the file's own bytes
    // through this handle.
    const int access = (Mode == fmReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = open(FTempFileName.c_str(), access);
    // Creation is a second step, taken only when the file is missing. If another process creates
    // it in between, O_EXCL fails with EEXIST and the error goes to IOErrorRetry instead of the
    // file being taken over silently.
    if (fd < 0 && errno == ENOENT && Mode != fmReadOnly)
      fd = open(FTempFileName.c_str(), access | O_CREAT | O_EXCL, 0666);
    int err = errno;
    if (fd >= 0) {
      struct stat st;
      // A directory can be opened read-only without an error, so the type is checked before the
      // handle is accepted.
      if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
        FHandle = fd;
        FFileSize = st.st_size;
        break;
      }
      err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      close(fd);
    }
    if (err == 0 || !IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(err))) {
      if (protect) unlink(FTempFileName.c_str());
      return false;
    }
  }
  if (Flags & ffSequentialScan) posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);

  switch (Mode) {
    case fmReadOnly:
    case fmReadAndWrite:
      DetectMark();
      break;
    case fmRewrite:
      // FHeaderSize stays 0 for a mark written here, so the mark counts as content: after a mark
      // of 3 bytes both FFilePos and FFileSize are 3.
      Truncate();
      WriteMark();
      break;
    case fmAppend:
      // No mark is looked for when appending, so FHeaderSize is 0 and FFileSize is the full length
      // on disk, which is where the new bytes go.
      if (FFileSize > 0) Seek(FFileSize);
      else WriteMark();
      break;
  }
  return true;
}

// Takes the mark out of the visible file. With a 3-byte mark in a 10-byte file, FHeaderSize
// becomes 3, FFileSize 7, and position 0 is file offset 3. Without a known mark FDefaultCharset
// stands.
bool TFile::DetectMark() {
  char head[4] = {' ', ' ', ' ', ' '};
  FCharset = FDefaultCharset;
  // A file may be shorter than the longest mark. Only the bytes that exist are read, and a mark
  // longer than want is never accepted, whatever the filler in head compares to.
  std::int64_t want = std::min<std::int64_t>(4, FFileSize);
  if (want > 0 && !BlockRead(head, want)) return Seek(0);
  for (int v = fcUTF8; v < FileCharsetCount; ++v) {
    std::string_view mark = ByteOrderMarks[v];
    if (std::memcmp(head, mark.data(), mark.size()) == 0 && static_cast<std::int64_t>(mark.size()) <= want) {
      FCharset = static_cast<std::uint8_t>(v);
      FHeaderSize = static_cast<std::int64_t>(mark.size());
      FFileSize -= FHeaderSize;
      break;
    }
  }
  if (FCharset == fcUTF8) {
    // A mark written twice (one tool prepending it to text that had it) is still only a mark:
    // read as text it would stick to the first line as an invisible character.
    const std::string_view mark = ByteOrderMarks[fcUTF8];
    char next[3];
    // Each round moves 3 bytes from content to header: 9 bytes on disk that begin with two marks
    // end with FHeaderSize 6 and FFileSize 3.
    while (FFileSize >= 3 && ReadQuietly(FHeaderSize, next, 3) && std::memcmp(next, mark.data(), 3) == 0) {
      FHeaderSize += 3;
      FFileSize -= 3;
    }
  }
  return Seek(0);
}

// Offset is a raw file offset, with no FHeaderSize added. A failed or short read just gives false,
// with no message and no retry, and FFilePos is left alone, which suits probing.
bool TFile::ReadQuietly(std::int64_t Offset, void* Buffer, std::int64_t Count) {
  ssize_t n;
  do n = pread(FHandle, Buffer, static_cast<std::size_t>(Count), Offset);
  while (n < 0 && errno == EINTR);
  if (n > 0) {
    ++ReadCount;
    ReadBytes += static_cast<std::uint64_t>(n);
  }
  return n == Count;
}

// Goes through BlockWrite so that the mark reaches the file as raw bytes at FFilePos and without a
// charset conversion. The range test guards the table index.
bool TFile::WriteMark() {
  if (FCharset >= FileCharsetCount) return true;
  std::string_view mark = ByteOrderMarks[FCharset];
  if (mark.empty()) return true;
  return BlockWrite(mark.data(), static_cast<std::int64_t>(mark.size()));
}

// Leaves the window as it is, dirty or not: the window knows its own place through FBufferStart,
// and the reads and writes pass explicit offsets.
bool TFile::Seek(std::int64_t Pos) {
  if (!Opened()) return false;
  for (;;) {
    if (lseek(FHandle, Pos + FHeaderSize, SEEK_SET) >= 0) {
      FFilePos = Pos;
      return true;
    }
    if (!IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(errno))) return false;
  }
}

// Returns true only for the full Count. At the end of the file it warns and returns false, but Got
// tells how many bytes are valid, which LoadWindow and BlockRead rely on. After a refused retry
// Got is 0.
bool TFile::ReadAt(std::int64_t Pos, void* Buffer, std::int64_t Count, std::int64_t& Got) {
  Got = 0;
  for (;;) {
    auto* p = static_cast<char*>(Buffer);
    // Reset in each round: a retry after an error transfers the whole block again from the start.
    std::int64_t done = 0;
    int err = 0;
    while (done < Count) {
      ssize_t n = pread(FHandle, p + done, static_cast<std::size_t>(Count - done), Pos + FHeaderSize + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      if (n == 0) break;
      ++ReadCount;
      ReadBytes += static_cast<std::uint64_t>(n);
      done += n;
    }
    if (err == 0) {
      Got = done;
      if (done == Count) {
        MainLogAdd("Reading " + BToStr(Count) + " from " + FTempFileName, mlDebug);
        return true;
      }
      Warning("Reading only " + std::to_string(done) + "/" + std::to_string(Count) + " from " + FTempFileName);
      return false;
    }
    if (!IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(err))) return false;
  }
}

bool TFile::WriteAt(std::int64_t Pos, const void* Buffer, std::int64_t Count, std::int64_t& Done) {
  Done = 0;
  for (;;) {
    auto* p = static_cast<const char*>(Buffer);
    std::int64_t done = 0;
    int err = 0;
    while (done < Count) {
      ssize_t n = pwrite(FHandle, p + done, static_cast<std::size_t>(Count - done), Pos + FHeaderSize + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      if (n == 0) break;
      ++WriteCount;
      WriteBytes += static_cast<std::uint64_t>(n);
      done += n;
    }
    if (err == 0) {
      Done = done;
      if (done == Count) {
        MainLogAdd("Writing " + BToStr(Count) + " to " + FTempFileName, mlDebug);
        return true;
      }
      // Remembered until the next Open, because Close looks at it to decide whether a protected
      // copy may replace the original.
      FWriteFailed = true;
      Warning("Writing only " + std::to_string(done) + "/" + std::to_string(Count) + " to " + FTempFileName);
      return false;
    }
    if (!IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(err))) {
      FWriteFailed = true;
      return false;
    }
  }
}

bool TFile::BlockRead(void* Buffer, std::int64_t Count) {
  if (!Opened() || Count < 0) return false;
  // The read below takes its bytes from the file, so changes held only in the window must be there
  // first.
  if (!WriteBuffer()) return false;
  std::int64_t got;
  bool ok = ReadAt(FFilePos, Buffer, Count, got);
  FFilePos += got;
  lseek(FHandle, FFilePos + FHeaderSize, SEEK_SET);
  return ok;
}

// Bypasses the window, which is written first so that older buffered bytes cannot later land on
// top of these. Overwriting inside the file leaves FFileSize alone; only a write past the end
// raises it.
bool TFile::BlockWrite(const void* Buffer, std::int64_t Count) {
  if (!Opened() || Count < 0) return false;
  if (!WriteBuffer()) return false;
  std::int64_t done;
  bool ok = WriteAt(FFilePos, Buffer, Count, done);
  // The window no longer matches the file where the bytes went.
  if (done > 0 && FBufferStart >= 0 && FFilePos <= FBufferEnd && FFilePos + done > FBufferStart) ResetWindow();
  FFilePos += done;
  FFileSize = std::max(FFileSize, FFilePos);
  lseek(FHandle, FFilePos + FHeaderSize, SEEK_SET);
  return ok;
}

// Makes the window that covers Pos the current one. Windows read here start at multiples of
// FBufferSize: with a size of 65536, Pos 70000 and a file of 100000 bytes, it spans 65536 to
// 99999. False means that no byte at Pos could be had.
bool TFile::LoadWindow(std::int64_t Pos) {
  // Comes before EnsureBuffer and ResetWindow, which drop the old content and its dirty flag.
  if (!WriteBuffer()) return false;
  EnsureBuffer();
  std::int64_t start = Pos - Pos % FBufferSize;
  std::int64_t end = std::min(start + FBufferSize - 1, FFileSize - 1);
  ResetWindow();
  if (end < start) return false;
  std::int64_t got;
  ReadAt(start, FBuffer.get(), end - start + 1, got);
  if (got <= 0) return false;
  FBufferStart = start;
  FBufferEnd = start + got - 1;
  // The file may have become shorter than FFileSize says, so a short read can stop before Pos;
  // such a window is of no use to the caller.
  if (FBufferEnd < Pos) {
    ResetWindow();
    return false;
  }
  if (FCharset == fcAnsi || FCharset == fcUTF8) {
    FLineEnds.resize(static_cast<std::size_t>((FBufferSize + 63) / 64));
    MarkLineEnds(FBuffer.get(), static_cast<std::size_t>(got), FLineEnds.data());
    FLineEndsValid = true;
  }
  if (FCharset == fcAnsi || FCharset == fcUTF8) {
    std::size_t skip = 0;
    // Window borders fall on fixed offsets and can split a multi-byte character. The second
    // argument therefore tells whether the window ends the file, and ReadLine relies on the result
    // only for lines that start at or behind FWindowSkip.
    FWindowUTF8 = IsValidUTF8Block(std::string_view(FBuffer.get(), static_cast<std::size_t>(got)),
                                   FBufferEnd >= FFileSize - 1, skip);
    FWindowSkip = static_cast<std::int64_t>(skip);
  }
  return true;
}

// On failure FBufferDirty stays set, so the bytes are kept and a later call tries them again.
bool TFile::WriteBuffer() {
  if (!FBufferDirty) return true;
  std::int64_t last = std::min(FBufferEnd, FFileSize - 1);
  std::int64_t count = last - FBufferStart + 1;
  if (count > 0) {
    std::int64_t done;
    if (!WriteAt(FBufferStart, FBuffer.get(), count, done)) return false;
  }
  FBufferDirty = false;
  return true;
}

// Loads positions From up to but not including To into their place in the window, which must have
// room for them. Moving FBufferEnd is left to the caller. Unlike ReadAt, a retry goes on from the
// bytes already read.
bool TFile::FillWindow(std::int64_t From, std::int64_t To) {
  char* p = FBuffer.get() + (From - FBufferStart);
  const std::int64_t want = To - From;
  std::int64_t got = 0;
  while (got < want) {
    const ssize_t n = pread(FHandle, p + got, static_cast<std::size_t>(want - got), From + FHeaderSize + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(errno))) return false;
      continue;
    }
    if (n == 0) break;  // past the end: a plain file reads zeros there once it is written
    ++ReadCount;
    ReadBytes += static_cast<std::uint64_t>(n);
    got += n;
  }
  if (got > 0) MainLogAdd("Reading " + BToStr(got) + " from " + FTempFileName, mlDebug);
  // The gap has to be filled completely, since the buffer is not initialised and the whole window
  // is written back later.
  std::memset(p + got, 0, static_cast<std::size_t>(want - got));
  return true;
}

// Copies into the window and writes to the file only when the position leaves it. With a window of
// 100 bytes at 200, writing 70 bytes at 250 puts 50 into it; it is then written out and a new one
// at 300 takes the other 20. Success thus means buffered, not stored: a disk error may only show
// in a later write, Flush or Close.
bool TFile::Write(const void* Buffer, std::int64_t Count) {
  if (!Opened() || Count < 0) return false;
  auto* p = static_cast<const char*>(Buffer);
  while (Count > 0) {
    if (FBufferStart < 0 || FFilePos < FBufferStart || FFilePos >= FBufferStart + FBufferSize) {
      if (!WriteBuffer()) return false;
      EnsureBuffer();
      ResetWindow();
      // A window opened for writing starts at the position itself, not at a multiple of the size,
      // so nothing needs to be read first.
      FBufferStart = FFilePos;
      FBufferEnd = FFilePos - 1;  // nothing held yet
    }
    // The window holds the file's bytes only up to FBufferEnd: the ones between it and the
    // write are loaded first, so that writing the window back never puts stale bytes over
    // the file's own (appended behind a window loaded for reading, say).
    if (FFilePos > FBufferEnd + 1 && !FillWindow(FBufferEnd + 1, FFilePos)) return false;
    // The line marks and the UTF-8 verdict describe the old bytes. Without them ReadLine searches
    // with FindLineEnd and checks each line by itself.
    FLineEndsValid = false;
    FWindowUTF8 = false;
    const std::int64_t offset = FFilePos - FBufferStart;
    const std::int64_t n = std::min(Count, FBufferSize - offset);
    std::memcpy(FBuffer.get() + offset, p, static_cast<std::size_t>(n));
    FBufferDirty = true;
    FFilePos += n;
    // An overwrite in the middle must not give up the valid bytes behind it, so the end only
    // grows.
    FBufferEnd = std::max(FBufferEnd, FFilePos - 1);
    FFileSize = std::max(FFileSize, FFilePos);
    p += n;
    Count -= n;
  }
  return true;
}

bool TFile::Write(std::string_view Text) {
  if (Text.empty()) return true;
  switch (FCharset) {
    case fcAnsi:
    case fcUTF8:
      return Write(Text.data(), static_cast<std::int64_t>(Text.size()));
    case fcUTF16BE:
    case fcUTF16LE: {
      std::u16string wide = UTF8ToWide(Text);
      std::string bytes;
      bytes.reserve(wide.size() * 2);
      for (char16_t u : wide) {
        // The bytes are split by value, so the result does not depend on the byte order of the
        // machine: 0x20AC becomes 20 AC in big endian and AC 20 in little endian.
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (FCharset == fcUTF16BE) { bytes += hi; bytes += lo; }
        else { bytes += lo; bytes += hi; }
      }
      return Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    default:
      Warning("Unsupported charset in file %1", {FFileName});
      return false;
  }
}

// For bytes that are already in the file's encoding; FCharset is not looked at.
bool TFile::WriteNoConversion(std::string_view Text) {
  return Write(Text.data(), static_cast<std::int64_t>(Text.size()));
}

// Cuts the file at the current position. Buffered bytes in front of it are written first, and the
// window is dropped because it may hold bytes from behind the cut.
bool TFile::Truncate() {
  if (!Opened()) return false;
  if (!WriteBuffer()) return false;
  for (;;) {
    if (ftruncate(FHandle, FFilePos + FHeaderSize) == 0) break;
    if (!IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(errno))) return false;
  }
  FFileSize = FFilePos;
  ResetWindow();
  return true;
}

// The window has to go out first: fdatasync only covers what the kernel already has.
bool TFile::Flush() {
  if (!Opened()) return false;
  if (!WriteBuffer()) return false;
  for (;;) {
    if (fdatasync(FHandle) == 0) return true;
    if (errno == EINVAL || errno == EROFS) return true;  // a file that cannot be synced needs no sync
    if (!IOErrorRetry(FTempFileName, static_cast<std::uint32_t>(errno))) return false;
  }
}

// Returns the next line as UTF-8 without its line end, and false when the file is not open or the
// position is at the end. A blank line gives true with an empty Line, so callers must test the
// result, not the text.
bool TFile::ReadLine(std::string& Line) {
  Line.clear();
  if (!Opened() || FFilePos >= FFileSize) return false;
  if (FCharset == fcAnsi || FCharset == fcUTF8) {
    bool checked = false;  // the line lies in one window that holds valid UTF-8
    bool first = true;
    for (;;) {
      if (FFilePos >= FFileSize) break;
      if (!InWindow(FFilePos) && !LoadWindow(FFilePos)) {
        FFilePos = FFileSize;  // an unreadable rest ends the file
        break;
      }
      const char* base = FBuffer.get();
      const std::int64_t length = std::min(FBufferEnd, FFileSize - 1) - FBufferStart + 1;
      const std::int64_t offset = FFilePos - FBufferStart;
      std::int64_t stop;
      if (FLineEndsValid) {
        std::size_t w = static_cast<std::size_t>(offset) / 64;
        const std::size_t last = static_cast<std::size_t>(length - 1) / 64;
        // The shift hides line ends in front of the position. Offset 70 lies in word 1, and bits 0
        // to 5 are cleared; if bit 9 is the next one set, stop is 64 + 9 = 73 and the line has 3
        // bytes.
        std::uint64_t bits = FLineEnds[w] & (~std::uint64_t(0) << (offset % 64));
        while (bits == 0 && w < last) bits = FLineEnds[++w];
        stop = bits != 0 ? std::min<std::int64_t>(length, static_cast<std::int64_t>(w * 64) + __builtin_ctzll(bits)) : length;
      } else {
        stop = offset + static_cast<std::int64_t>(FindLineEnd(base + offset, static_cast<std::size_t>(length - offset)));
      }
      // Only a line that starts in this window and behind the skipped bytes can rely on the
      // window's check; one that runs on from an earlier window cannot.
      checked = first && FWindowUTF8 && offset >= FWindowSkip;
      first = false;
      Line.append(base + offset, static_cast<std::size_t>(stop - offset));
      if (stop == length) {  // the line goes on in the next window
        FFilePos = FBufferStart + length;
        checked = false;
        continue;
      }
      // Steps over the CR or LF. The text is already in Line, so the loading of another window
      // below may overwrite the buffer.
      FFilePos = FBufferStart + stop + 1;
      if (base[stop] == '\r' && FFilePos < FFileSize) {
        // The LF of a CR LF pair may start the next window.
        if (InWindow(FFilePos) || LoadWindow(FFilePos)) {
          if (FBuffer[static_cast<std::size_t>(FFilePos - FBufferStart)] == '\n') ++FFilePos;
        }
      }
      break;
    }
    // A line from a window of valid UTF-8 is taken as it stands, even under fcAnsi, so unmarked
    // UTF-8 text is not run through the system charset.
    if (!checked) {
      if (FCharset == fcAnsi) DecodeSystemTextInPlace(Line);
      else ReplaceInvalidUTF8InPlace(Line);  // a marked file is UTF-8: a stray byte damages only itself
    }
    return true;
  }

  // Wider and rarer encodings: unit by unit.
  const int unit = BytesPerChar(FCharset);
  // Delivers one byte and moves on, loading windows as needed, so a unit may lie across two of
  // them. An unreadable rest counts as the end of the file.
  auto next = [this](unsigned char& b) {
    if (FFilePos >= FFileSize) return false;
    if (!InWindow(FFilePos) && !LoadWindow(FFilePos)) {
      FFilePos = FFileSize;
      return false;
    }
    b = static_cast<unsigned char>(FBuffer[static_cast<std::size_t>(FFilePos - FBufferStart)]);
    ++FFilePos;
    return true;
  };
  std::string raw;
  for (;;) {
    unsigned char u[4] = {0, 0, 0, 0};
    int got = 0;
    while (got < unit && next(u[got])) ++got;
    if (got == 0) break;
    std::uint32_t value = 0;
    if (got == unit) {
      bool bigEndian = FCharset == fcUTF16BE || FCharset == fcUTF32BE;
      // Puts the most significant byte on top in either order: 41 00 in UTF-16LE gives 0x0041, as
      // does 00 41 in UTF-16BE.
      for (int i = 0; i < unit; ++i) value |= std::uint32_t(u[bigEndian ? i : unit - 1 - i]) << (8 * (unit - 1 - i));
    }
    if (got == unit && value == '\n') break;
    if (got == unit && unit == 2 && value == '\r') {
      // CR, or CR LF as one line end
      std::int64_t save = FFilePos;
      unsigned char a = 0, b = 0;
      if (next(a) && next(b)) {
        std::uint32_t following = FCharset == fcUTF16BE ? (a << 8 | b) : (b << 8 | a);
        if (following != '\n') FFilePos = save;
      } else {
        FFilePos = save;
      }
      break;
    }
    raw.append(reinterpret_cast<const char*>(u), static_cast<std::size_t>(got));
    // The file ended inside a unit. The loops below take whole units only, so 5 bytes of UTF-16
    // give two units and the last byte is dropped.
    if (got < unit) break;
  }
  switch (FCharset) {
    case fcUTF16BE:
    case fcUTF16LE: {
      std::u16string wide;
      for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        auto a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
        wide += static_cast<char16_t>(FCharset == fcUTF16BE ? (a << 8 | b) : (b << 8 | a));
      }
      Line = WideToUTF8(wide);
      break;
    }
    case fcUTF32BE:
    case fcUTF32LE:
      for (std::size_t i = 0; i + 3 < raw.size(); i += 4) {
        std::uint32_t c = 0;
        for (int k = 0; k < 4; ++k) {
          // Bytes are taken from the most significant down, so k runs forwards for big endian and
          // backwards for little endian.
          auto b = static_cast<unsigned char>(raw[i + static_cast<std::size_t>(FCharset == fcUTF32BE ? k : 3 - k)]);
          c = c << 8 | b;
        }
        AppendUTF8(Line, c);
      }
      break;
    // Line stays empty but the position has moved on, so a caller that loops until false still
    // comes to the end.
    default:
      // One warning per file: a report per line would bury the user in dialogs.
      if (!FUnsupportedReported) {
        FUnsupportedReported = true;
        Warning("Unsupported charset in file %1", {FFileName});
      }
      break;
  }
  return true;
}

bool TFile::Publish(const std::string& Target) {
  std::string target = Target;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link points to, not the link.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      free(real);
    }
  }
  // Also fills st, whose permission bits are put on the new copy further down.
  const bool existed = stat(target.c_str(), &st) == 0;
  const std::string dir = ExtractFilePath(target);
  const std::string name = ExtractFileName(target);
  MainLogAdd("Copy file \"" + FTempFileName + "\" to \"" + target + "\"", mlDebug);
  for (;;) {
    // Copy next to the target, make it durable, then rename over the target: a crash at any
    // moment leaves either the old or the new content, never a mix or an empty file.
    int err = 0;
    std::string staging;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
      // The copy has to be in the target's own directory because rename cannot cross file systems.
      // Only a name already taken leads to another attempt; other errors end the loop.
      staging = StagingName(dir, ".", name);
      out = open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) err = errno;
    int in = err == 0 ? open(FTempFileName.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (err == 0 && in < 0) err = errno;
    if (err == 0) {
      std::vector<char> block(static_cast<std::size_t>(DefaultBufferSize));
      for (;;) {
        ssize_t n = read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { err = errno; break; }
        if (n == 0) break;
        ++ReadCount;
        ReadBytes += static_cast<std::uint64_t>(n);
        for (ssize_t done = 0; done < n;) {
          ssize_t w = write(out, block.data() + done, static_cast<std::size_t>(n - done));
          if (w < 0 && errno == EINTR) continue;
          // A write that moves nothing is turned into EIO, as the loop would otherwise never end.
          if (w <= 0) { err = w < 0 ? errno : EIO; break; }
          ++WriteCount;
          WriteBytes += static_cast<std::uint64_t>(w);
          done += w;
        }
        if (err) break;
      }
    }
    if (in >= 0) close(in);
    // The mode is set before the rename, so the target never shows up under its name with other
    // permissions. A new file keeps 0666 less the umask.
    if (err == 0 && existed) fchmod(out, st.st_mode & 07777);
    // Must precede the rename: otherwise a crash could leave the new name in place with its data
    // not yet on disk.
    if (err == 0 && fsync(out) != 0) err = errno;
    if (out >= 0 && close(out) != 0 && err == 0) err = errno;
    if (err == 0 && rename(staging.c_str(), target.c_str()) != 0) err = errno;
    if (err == 0) {
      // Syncing the directory makes the rename itself durable. A failure here is ignored, as the
      // target has already been replaced.
      int d = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (d >= 0) {
        fsync(d);
        close(d);
      }
      // Done only after success. The copy behind FTempFileName carries our own pid and is passed
      // over here; Close deletes it.
      RemoveStaleStaging(dir, ".", name);
      if (!AppTempDir.empty()) RemoveStaleStaging(AppTempDir, "~", name);
      return true;
    }
    // Each retry starts over with a new name, so the incomplete copy is removed first.
    if (out >= 0) unlink(staging.c_str());
    if (!ErrorRetry(CopyErrorText(static_cast<std::uint32_t>(err), FTempFileName, target)))
      return false;
  }
}

// ChangeFileTime sets the modification time to now, and Abort keeps a protected copy from being
// published. Without protection the bytes are already in the target, and Abort undoes nothing.
bool TFile::Close(bool ChangeFileTime, bool Abort) {
  if (!Opened()) {
    Warning("Cannot again close file %1.", {FTempFileName});
    return false;
  }
  MainLogAdd("Closing " + FTempFileName, mlDebug);
  // Needs the handle, so it comes before close. A failure is kept in FWriteFailed, which stops the
  // publishing below.
  WriteBuffer();
  FBuffer.reset();
  FBufferAllocated = 0;
  ResetWindow();
  if (ChangeFileTime && FMode != fmReadOnly) {
    // UTIME_OMIT leaves the access time as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    futimens(FHandle, times);
  }
  // Linux releases the descriptor even when close reports an error, so there is nothing to
  // retry: the error is reported and a protected rewrite is not published.
  bool ok = true;
  if (close(FHandle) != 0 && errno != EINTR) {
    IOError(FTempFileName, static_cast<std::uint32_t>(errno));
    FWriteFailed = true;
    ok = false;
  }
  FHandle = -1;

  const bool protect = FProtection && (FMode == fmRewrite || FMode == fmReadAndWrite);
  if (protect && !Abort) {
    const std::string target = ExpandDir(FFileName);
    if (FWriteFailed) {
      // The copy is incomplete: the original stays as it was.
      ok = false;
    } else if (!DirectoryExists(ExtractFilePath(target))) {
      IOError(FFileName, static_cast<std::uint32_t>(ENOENT));
      ok = false;
    } else if (!Publish(target)) {
      ok = false;
    }
    // Reached after success and after each failure above, so the working copy does not outlive a
    // Close without Abort.
    DeleteFileLogged(FTempFileName);
  }
  return ok;
}
