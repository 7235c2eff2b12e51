/*
 * Finds the theme sound file for a system event and turns sound files into in-memory images. An
 * event name is mapped to theme names, and each is searched for in the sound folders until a
 * regular file turns up. Loading reads the whole file first; Ogg data is then decoded through a
 * library opened on demand and wrapped in a WAVE header, while other data is passed on as read.
 * SoundThemeName and SoundThemeDirs are shared settings read at each search, so a change applies
 * to the next one.
 */
#include "platform/pSystemSound.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string SoundThemeName = "freedesktop";
std::vector<std::string> SoundThemeDirs;

namespace {

// System is compared exactly, including case. SystemExit, for example, tries "desktop-logout" and
// turns to "service-logout" only when the first has no file.
struct TEventMap {
  std::string_view System;
  std::vector<std::string_view> Theme;  // tried in order
};

// System event names mapped to the freedesktop sound names; an event the theme has no file for
// is silent.
const TEventMap EventMap[] = {
    {"SystemAsterisk", {"dialog-information", "complete"}},
    {"Close", {"window-close"}},
    {"SystemHand", {"dialog-error"}},
    {".Default", {"bell"}},
    {"SystemExclamation", {"dialog-warning"}},
    {"SystemExit", {"desktop-logout", "service-logout"}},
    {"Maximize", {"window-maximized"}},
    {"MenuCommand", {"menu-click"}},
    {"MenuPopup", {"menu-popup"}},
    {"Minimize", {"window-minimized"}},
    {"Open", {"window-new"}},
    {"AppGPFault", {"dialog-error"}},
    {"SystemQuestion", {"dialog-question"}},
    {"RestoreDown", {"window-unmaximized"}},
    {"RestoreUp", {"window-unminimized"}},
    {"SystemStart", {"desktop-login", "service-login"}},
};

std::vector<std::string> ThemeDirs() {
  // A set list replaces the XDG search entirely and is used as it stands. Its entries need a
  // trailing slash, because FindThemeSound appends the theme name directly.
  if (!SoundThemeDirs.empty()) return SoundThemeDirs;
  std::vector<std::string> dirs;
  auto add = [&dirs](std::string dir) {
    if (dir.empty() || dir[0] != '/') return;  // relative entries are invalid by the XDG rules
    if (dir.back() != '/') dir += '/';
    dirs.push_back(dir + "sounds/");
  };
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome != 0) {
    add(dataHome);
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    add(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dataDirs != nullptr && *dataDirs != 0 ? dataDirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  // The <= lets an empty last entry through, and add drops it: "/a:" yields "/a", then an empty
  // string at start 2 or later, and the loop ends once start passes the size.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    add(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

// stat follows symbolic links, so a link to a regular file counts too.
bool IsRegularFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes the lowest byte first: 4132 (0x1024) in 4 bytes becomes 24 10 00 00. The vector must
// already reach to at + bytes.
void PutLE(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Longest system sound we decode; a theme file is a second or two.
constexpr std::uint64_t MaxDecodedBytes = 64ull << 20;

// Borrows the vector, which must outlive the stream. Position never exceeds the vector's size;
// ReadMem's unsigned subtraction relies on that.
struct TMemoryStream {
  const std::vector<std::uint8_t>* Bytes;
  std::size_t Position;
};

// Counts like fread, in whole items: with 10 bytes left, size 4 and nmemb 5, it copies 8 bytes and
// returns 2. A return of 0 tells the decoder that the data has ended.
size_t ReadMem(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* s = static_cast<TMemoryStream*>(source);
  if (size == 0) return 0;
  const std::size_t left = s->Bytes->size() - s->Position;
  const std::size_t n = std::min(nmemb, left / size);
  if (n == 0) return 0;
  std::memcpy(ptr, s->Bytes->data() + s->Position, n * size);
  s->Position += n * size;
  return n;
}

// Follows fseek: in 100 bytes, SEEK_END with -10 moves to 90. The end itself is a valid target;
// anything outside is refused and leaves Position as it was.
int SeekMem(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<TMemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(s->Position)
                                                                 : ogg_int64_t(s->Bytes->size());
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(s->Bytes->size())) return -1;
  s->Position = std::size_t(to);
  return 0;
}

long TellMem(void* source) { return long(static_cast<TMemoryStream*>(source)->Position); }

}  // namespace

// The folder is the outermost loop, so a fallback theme's file in an earlier folder beats the
// chosen theme's file in a later one. Within a theme, "stereo/" comes before the theme's own
// folder, and .oga before .ogg and .wav.
std::string FindThemeSound(std::string_view ThemeEvent) {
  if (ThemeEvent.empty()) return {};
  std::vector<std::string> themes{SoundThemeName};
  if (SoundThemeName != "freedesktop") themes.emplace_back("freedesktop");
  static const char* const Extensions[] = {".oga", ".ogg", ".wav"};
  for (const std::string& dir : ThemeDirs())
    for (const std::string& theme : themes)
      for (const char* sub : {"stereo/", ""})
        for (const char* ext : Extensions) {
          std::string name = dir + theme + "/" + sub + std::string(ThemeEvent) + ext;
          if (IsRegularFile(name)) return name;
        }
  return {};
}

std::string SystemEventSoundFile(std::string_view EventName) {
  for (const TEventMap& m : EventMap) {
    if (m.System != EventName) continue;
    for (std::string_view event : m.Theme) {
      std::string file = FindThemeSound(event);
      if (!file.empty()) return file;
    }
    // The first matching row decides; an empty result means silence, just as for an unknown event.
    return {};
  }
  return {};
}

bool ReadWholeFile(const std::string& FileName, std::vector<std::uint8_t>& Bytes, int& ErrorCode) {
  Bytes.clear();
  ErrorCode = 0;
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ErrorCode = errno;
    return false;
  }
  struct stat st {};
  // Opening a directory for reading succeeds, so the type is checked here, on the descriptor that
  // will be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ErrorCode = S_ISDIR(st.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
    ::close(fd);
    return false;
  }
  Bytes.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < Bytes.size()) {
    ssize_t n = ::read(fd, Bytes.data() + done, Bytes.size() - done);
    // A signal may interrupt the read before any byte arrives; the same request is simply
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  Bytes.resize(done);  // a file that shrank meanwhile is taken as it is now
  ::close(fd);
  return true;
}

// The Vorbis decoder is opened with the first Ogg sound: most starts never play one.
struct TVorbisFile {
  decltype(&ov_open_callbacks) Open = nullptr;
  decltype(&ov_info) Info = nullptr;
  decltype(&ov_read) Read = nullptr;
  decltype(&ov_clear) Clear = nullptr;
  std::string Error;
};

// The static local makes one loading attempt per run and keeps its outcome, failure text included.
// The handle stays open because the stored pointers lead into the library.
static const TVorbisFile& VorbisFile() {
  static const TVorbisFile library = [] {
    TVorbisFile l;
    void* handle = dlopen("libvorbisfile.so.3", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* e = dlerror();
      l.Error = std::string("the Ogg Vorbis library cannot be loaded: ") + (e != nullptr ? e : "libvorbisfile.so.3");
      return l;
    }
    l.Open = reinterpret_cast<decltype(l.Open)>(dlsym(handle, "ov_open_callbacks"));
    l.Info = reinterpret_cast<decltype(l.Info)>(dlsym(handle, "ov_info"));
    l.Read = reinterpret_cast<decltype(l.Read)>(dlsym(handle, "ov_read"));
    l.Clear = reinterpret_cast<decltype(l.Clear)>(dlsym(handle, "ov_clear"));
    if (l.Open == nullptr || l.Info == nullptr || l.Read == nullptr || l.Clear == nullptr) {
      // Clears whatever was found, so that a null Open alone tells DecodeVorbis that the library
      // is unusable.
      l = TVorbisFile{};
      l.Error = "the Ogg Vorbis library lacks its functions";
    }
    return l;
  }();
  return library;
}

bool DecodeVorbis(const std::vector<std::uint8_t>& Bytes, std::vector<std::uint8_t>& Image, std::string& Error) {
  Image.clear();
  const TVorbisFile& ov = VorbisFile();
  if (ov.Open == nullptr) {
    Error = ov.Error;
    return false;
  }
  TMemoryStream stream{&Bytes, 0};
  // No close callback: the bytes belong to the caller, and ov_clear has nothing to release there.
  ov_callbacks callbacks{ReadMem, SeekMem, nullptr, TellMem};
  OggVorbis_File vf;
  if (ov.Open(&stream, &vf, nullptr, 0, callbacks) != 0) {
    Error = "not an Ogg Vorbis stream";
    return false;
  }
  vorbis_info* info = ov.Info(&vf, -1);
  if (info == nullptr || info->channels <= 0 || info->channels > 8 || info->rate <= 0) {
    ov.Clear(&vf);
    Error = "invalid Ogg Vorbis stream";
    return false;
  }
  const int channels = info->channels;
  const long rate = info->rate;
  // Reserves room for the WAVE header, which is filled in last, once the data size is known.
  Image.assign(44, 0);
  char buffer[8192];
  int section = 0;
  for (;;) {
    // Asks for little-endian, 16-bit, signed samples, which is what the header below declares.
    long n = ov.Read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    // A hole is a gap in the stream's data; decoding goes on after it.
    if (n == OV_HOLE) continue;
    if (n <= 0) break;
    // A chained stream that changes its format ends the sound here.
    vorbis_info* now = ov.Info(&vf, section);
    // One header can describe only one channel count and rate, so samples of another format must
    // not be appended.
    if (now == nullptr || now->channels != channels || now->rate != rate) break;
    if (Image.size() + std::size_t(n) > MaxDecodedBytes) break;
    Image.insert(Image.end(), buffer, buffer + n);
  }
  ov.Clear(&vf);
  const std::uint32_t frameBytes = std::uint32_t(channels) * 2;
  // Cuts a partial last frame: in stereo a frame is 4 bytes, so 4098 bytes of samples become 4096.
  Image.resize(44 + (Image.size() - 44) / frameBytes * frameBytes);
  const std::uint32_t dataSize = std::uint32_t(Image.size() - 44);
  std::memcpy(Image.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data, 4132
  // for 4096 bytes of samples.
  PutLE(Image, 4, dataSize + 36, 4);
  std::memcpy(Image.data() + 8, "WAVEfmt ", 8);
  PutLE(Image, 16, 16, 4);
  PutLE(Image, 20, 1, 2);
  PutLE(Image, 22, std::uint32_t(channels), 2);
  PutLE(Image, 24, std::uint32_t(rate), 4);
  // Bytes per second: 44100 Hz in stereo gives 44100 * 4 = 176400.
  PutLE(Image, 28, std::uint32_t(rate) * frameBytes, 4);
  PutLE(Image, 32, frameBytes, 2);
  PutLE(Image, 34, 16, 2);
  std::memcpy(Image.data() + 36, "data", 4);
  PutLE(Image, 40, dataSize, 4);
  return true;
}

bool LoadSoundFileImage(const std::string& FileName, std::vector<std::uint8_t>& Image, std::string& Error) {
  std::vector<std::uint8_t> bytes;
  int code = 0;
  if (!ReadWholeFile(FileName, bytes, code)) {
    Error = std::strerror(code);
    return false;
  }
  // The content decides, not the extension, so Ogg data in a file named .wav is decoded as well.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeVorbis(bytes, Image, Error);
  Image = std::move(bytes);
  return true;
}
