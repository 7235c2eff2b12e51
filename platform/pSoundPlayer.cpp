#include "platform/pSoundPlayer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>

#include "common/uLogger.h"
#include "platform/pVersionInfo.h"

// SDL is opened with the first sound, not linked: with its sound servers, codecs and display
// libraries it brought a third of the program's shared libraries into every start, for a board
// that may never speak.
namespace {

#define LETTRINO_SDL_FUNCTIONS(X)                                                                     \
  X(AudioStreamAvailable) X(AudioStreamFlush) X(AudioStreamGet) X(AudioStreamPut) X(CloseAudioDevice) \
  X(FreeAudioStream) X(FreeWAV) X(GetError) X(InitSubSystem) X(LoadWAV_RW) X(LockAudioDevice)         \
  X(NewAudioStream) X(OpenAudioDevice) X(PauseAudioDevice) X(QuitSubSystem) X(RWFromConstMem)         \
  X(SetHint) X(UnlockAudioDevice)

struct TSdlApi {
#define LETTRINO_SDL_FIELD(Name) decltype(&::SDL_##Name) Name = nullptr;
  LETTRINO_SDL_FUNCTIONS(LETTRINO_SDL_FIELD)
#undef LETTRINO_SDL_FIELD
};

// The library's functions, or nullptr when it cannot be loaded (then the sounds stay silent).
const TSdlApi* SdlApi() {
  static const TSdlApi* api = [] () -> const TSdlApi* {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TSdlApi loaded;
    bool complete = true;
#define LETTRINO_SDL_LOAD(Name)                                                          \
  loaded.Name = reinterpret_cast<decltype(loaded.Name)>(dlsym(library, "SDL_" #Name)); \
  complete = complete && loaded.Name != nullptr;
    LETTRINO_SDL_FUNCTIONS(LETTRINO_SDL_LOAD)
#undef LETTRINO_SDL_LOAD
    return complete ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace

// Every SDL call below goes through the loaded table; each is made only once SdlApi() answered.
#define SDL_AudioStreamAvailable SdlApi()->AudioStreamAvailable
#define SDL_AudioStreamFlush SdlApi()->AudioStreamFlush
#define SDL_AudioStreamGet SdlApi()->AudioStreamGet
#define SDL_AudioStreamPut SdlApi()->AudioStreamPut
#define SDL_CloseAudioDevice SdlApi()->CloseAudioDevice
#define SDL_FreeAudioStream SdlApi()->FreeAudioStream
#define SDL_FreeWAV SdlApi()->FreeWAV
#define SDL_GetError SdlApi()->GetError
#define SDL_InitSubSystem SdlApi()->InitSubSystem
#define SDL_LoadWAV_RW SdlApi()->LoadWAV_RW
#define SDL_LockAudioDevice SdlApi()->LockAudioDevice
#define SDL_NewAudioStream SdlApi()->NewAudioStream
#define SDL_OpenAudioDevice SdlApi()->OpenAudioDevice
#define SDL_PauseAudioDevice SdlApi()->PauseAudioDevice
#define SDL_QuitSubSystem SdlApi()->QuitSubSystem
#define SDL_RWFromConstMem SdlApi()->RWFromConstMem
#define SDL_SetHint SdlApi()->SetHint
#define SDL_UnlockAudioDevice SdlApi()->UnlockAudioDevice

int SoundDeviceFrequency = 44100;
int SoundDeviceBufferFrames = 512;

namespace {

constexpr int DeviceChannels = 2;
constexpr int DeviceFrameBytes = DeviceChannels * 2;
// Source bytes handed to a conversion stream per step; small enough to keep the callback short.
constexpr int StreamStepFrames = 1024;

// One decoded sound. Either the samples are 16-bit at the device's rate and are copied
// straight (mono doubled to both sides), or a conversion stream turns them into the device's
// format. SDL's float pipeline would scale 16-bit samples by 32767/32768, so the common case
// bypasses it and plays the samples bit for bit.
struct TVoice {
  std::uint8_t* Buffer = nullptr;  // from SDL_LoadWAV_RW
  std::uint32_t Length = 0;
  std::uint32_t Position = 0;
  SDL_AudioSpec SourceFormat{};
  int SourceFrameBytes = 0;
  SDL_AudioStream* Stream = nullptr;
  bool Flushed = false;
  bool Finished = false;
  bool Announced = false;
  std::uint64_t Id = 0;

  ~TVoice() {
    if (Stream != nullptr) SDL_FreeAudioStream(Stream);
    if (Buffer != nullptr) SDL_FreeWAV(Buffer);
  }
};

bool AudioInitialised = false;
bool DeviceFailed = false;
SDL_AudioDeviceID Device = 0;
SDL_AudioSpec Obtained{};
TVoice* Current = nullptr;  // owned; touched by the callback only under the device lock
std::uint64_t PlayCounter = 0;
std::atomic<std::uint64_t> StartedId{0};
std::atomic<std::uint64_t> StartedNs{0};

std::uint64_t NowNs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

int CopyDirect(TVoice& v, std::uint8_t* out, int frames) {
  const std::uint32_t left = (v.Length - v.Position) / std::uint32_t(v.SourceFrameBytes);
  const int n = int(std::min<std::uint32_t>(std::uint32_t(frames), left));
  const std::uint8_t* src = v.Buffer + v.Position;
  if (v.SourceFormat.channels == 2) {
    std::memcpy(out, src, std::size_t(n) * DeviceFrameBytes);
  } else {
    for (int i = 0; i < n; ++i) {
      std::memcpy(out + i * 4, src + i * 2, 2);
      std::memcpy(out + i * 4 + 2, src + i * 2, 2);
    }
  }
  v.Position += std::uint32_t(n) * std::uint32_t(v.SourceFrameBytes);
  if (v.Position + std::uint32_t(v.SourceFrameBytes) > v.Length) v.Finished = true;
  return n * DeviceFrameBytes;
}

int CopyConverted(TVoice& v, std::uint8_t* out, int len) {
  while (!v.Flushed && SDL_AudioStreamAvailable(v.Stream) < len) {
    const std::uint32_t step = std::uint32_t(StreamStepFrames * v.SourceFrameBytes);
    std::uint32_t n = std::min(step, v.Length - v.Position);
    n -= n % std::uint32_t(v.SourceFrameBytes);
    if (n == 0 || SDL_AudioStreamPut(v.Stream, v.Buffer + v.Position, int(n)) != 0) {
      SDL_AudioStreamFlush(v.Stream);
      v.Flushed = true;
      break;
    }
    v.Position += n;
  }
  int got = SDL_AudioStreamGet(v.Stream, out, len);
  if (got < 0) got = 0;
  got -= got % DeviceFrameBytes;
  if (v.Flushed && SDL_AudioStreamAvailable(v.Stream) == 0) v.Finished = true;
  return got;
}

void SDLCALL Callback(void*, Uint8* out, int len) {
  int written = 0;
  TVoice* v = Current;
  if (v != nullptr && !v->Finished) {
    written = v->Stream != nullptr ? CopyConverted(*v, out, len) : CopyDirect(*v, out, len / DeviceFrameBytes);
    if (written > 0 && !v->Announced) {
      v->Announced = true;
      StartedNs.store(NowNs(), std::memory_order_relaxed);
      StartedId.store(v->Id, std::memory_order_release);
    }
  }
  if (written < len) std::memset(out + written, Obtained.silence, std::size_t(len - written));
}

std::uint32_t Le(const std::uint8_t* P, int Bytes) {
  std::uint32_t v = 0;
  for (int i = Bytes - 1; i >= 0; --i) v = (v << 8) | P[i];
  return v;
}

// The frames of a decoded image that are sound. ADPCM data ends in a whole block whose tail is
// padding, and its "fact" chunk tells where the samples stop; a count that would cut more than
// that tail is stale (left by an editing tool) and ignored, as is any count for other formats,
// whose data chunk says it all.
std::uint32_t SoundFrames(std::span<const std::uint8_t> Image, std::uint32_t Decoded) {
  std::uint32_t tag = 0, channels = 0, blockAlign = 0, perBlock = 0, fact = 0;
  bool haveFact = false;
  for (std::size_t pos = 12; pos + 8 <= Image.size();) {
    const std::uint8_t* head = Image.data() + pos;
    const std::size_t size = Le(head + 4, 4);
    const std::size_t body = std::min(size, Image.size() - pos - 8);
    if (std::memcmp(head, "fmt ", 4) == 0 && body >= 16) {
      tag = Le(head + 8, 2);
      channels = Le(head + 10, 2);
      blockAlign = Le(head + 20, 2);
      if (body >= 20 && Le(head + 24, 2) >= 2) perBlock = Le(head + 26, 2);
    } else if (std::memcmp(head, "fact", 4) == 0 && body >= 4) {
      fact = Le(head + 8, 4);
      haveFact = true;
    }
    pos += 8 + size + (size & 1);
  }
  if (!haveFact || fact == 0 || fact >= Decoded || channels == 0 || (tag != 2 && tag != 17)) return Decoded;
  if (perBlock == 0) {
    // Without the extended field: the frames a block of this size holds.
    const std::uint32_t headerBytes = (tag == 2 ? 7 : 4) * channels;
    if (blockAlign <= headerBytes) return Decoded;
    perBlock = (blockAlign - headerBytes) * 2 / channels + (tag == 2 ? 2 : 1);
  }
  return Decoded - fact < perBlock ? fact : Decoded;
}

bool OpenDevice() {
  if (Device != 0) return true;
  if (DeviceFailed) return false;
  if (!AudioInitialised) {
    if (SdlApi() == nullptr) {
      DeviceFailed = true;
      MainLogAdd("No sound library (libSDL2-2.0.so.0), sounds stay silent", mlWarning);
      return false;
    }
    // The name a sound server shows in its mixer.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, VersionInfo::ProductName);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      DeviceFailed = true;
      MainLogAdd(std::string("No sound device, sounds stay silent: ") + SDL_GetError(), mlWarning);
      return false;
    }
    AudioInitialised = true;
  }
  SDL_AudioSpec want{};
  want.freq = SoundDeviceFrequency;
  want.format = AUDIO_S16SYS;
  want.channels = DeviceChannels;
  want.samples = Uint16(std::clamp(SoundDeviceBufferFrames, 64, 8192));
  want.callback = Callback;
  Device = SDL_OpenAudioDevice(nullptr, 0, &want, &Obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (Device == 0) {
    DeviceFailed = true;
    MainLogAdd(std::string("No sound device, sounds stay silent: ") + SDL_GetError(), mlWarning);
    return false;
  }
  // Images from files that lie about their sizes still play as far as their samples go.
  SDL_SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "maximum");
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "dropframe");
  // The image holds the whole sound up to the end of its data; a "fact" count left behind by
  // an editing tool, or one of 0, must not cut it short.
  SDL_SetHint(SDL_HINT_WAVE_FACT_CHUNK, "ignore");
  return true;
}

// Swaps the playing voice under the device lock; the old one is freed outside it.
void Replace(TVoice* v) {
  TVoice* old = nullptr;
  if (Device != 0) {
    SDL_LockAudioDevice(Device);
    old = Current;
    Current = v;
    SDL_UnlockAudioDevice(Device);
    if (v != nullptr) SDL_PauseAudioDevice(Device, 0);
  } else {
    old = Current;
    Current = v;
  }
  delete old;
}

}  // namespace

bool SoundPlayerPlay(std::span<const std::uint8_t> Image, std::string& Error) {
  Error.clear();
  if (!OpenDevice()) return true;
  if (Image.size() > std::size_t(INT_MAX)) {
    Error = "wave image too large";
    return false;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(Image.data(), int(Image.size()));
  if (rw == nullptr) {
    Error = SDL_GetError();
    return false;
  }
  auto* v = new TVoice;
  if (SDL_LoadWAV_RW(rw, 1, &v->SourceFormat, &v->Buffer, &v->Length) == nullptr) {
    Error = SDL_GetError();
    delete v;
    return false;
  }
  v->SourceFrameBytes = int(SDL_AUDIO_BITSIZE(v->SourceFormat.format) / 8) * v->SourceFormat.channels;
  if (v->SourceFrameBytes > 0) {
    const std::uint32_t frameBytes = std::uint32_t(v->SourceFrameBytes);
    v->Length = std::min(v->Length, SoundFrames(Image, v->Length / frameBytes) * frameBytes);
  }
  const bool direct = v->SourceFormat.format == AUDIO_S16SYS && v->SourceFormat.freq == Obtained.freq &&
                      (v->SourceFormat.channels == 1 || v->SourceFormat.channels == 2);
  if (!direct) {
    v->Stream = SDL_NewAudioStream(v->SourceFormat.format, v->SourceFormat.channels, v->SourceFormat.freq, AUDIO_S16SYS,
                                   DeviceChannels, Obtained.freq);
    if (v->Stream == nullptr) {
      Error = SDL_GetError();
      delete v;
      return false;
    }
  }
  if (v->SourceFrameBytes <= 0 || v->Length < std::uint32_t(v->SourceFrameBytes)) v->Finished = true;
  v->Id = ++PlayCounter;
  Replace(v);
  return true;
}

void SoundPlayerStop() { Replace(nullptr); }

bool SoundPlayerBusy() {
  if (Device == 0) return false;
  SDL_LockAudioDevice(Device);
  const bool busy = Current != nullptr && !Current->Finished;
  SDL_UnlockAudioDevice(Device);
  return busy;
}

bool SoundPlayerDevice(TSoundDeviceFormat& Format) {
  if (!OpenDevice()) return false;
  Format.Frequency = Obtained.freq;
  Format.Channels = Obtained.channels;
  Format.BufferFrames = Obtained.samples;
  return true;
}

void SoundPlayerClose() {
  if (Device != 0) {
    SDL_CloseAudioDevice(Device);
    Device = 0;
  }
  delete Current;
  Current = nullptr;
  if (AudioInitialised) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioInitialised = false;
  }
  DeviceFailed = false;
}

std::uint64_t SoundPlayerLastPlayId() { return PlayCounter; }

bool SoundPlayerStarted(std::uint64_t PlayId, std::uint64_t& Ns) {
  if (StartedId.load(std::memory_order_acquire) < PlayId) return false;
  Ns = StartedNs.load(std::memory_order_relaxed);
  return true;
}

std::uint64_t SoundPlayerClockNs() { return NowNs(); }
