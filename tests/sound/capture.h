// Hears what the player played: SDL's disk driver writes the device's 16-bit stereo output to a
// file. The driver is paced at 1 ms per device period (about ten times real time): with no delay
// at all it writes silence as fast as the disk takes it until the device is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/pSoundPlayer.h"
#include "tests/sound/wave_bytes.h"

struct TFrame {
  std::int16_t Left, Right;
};

class TDiskCapture {
 public:
  TDiskCapture() {
    SoundPlayerClose();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    FPreviousDriver = driver != nullptr ? driver : "";
    FFile = FDir.path + "out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", FFile.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  ~TDiskCapture() {
    SoundPlayerClose();
    if (FPreviousDriver.empty())
      ::unsetenv("SDL_AUDIODRIVER");
    else
      ::setenv("SDL_AUDIODRIVER", FPreviousDriver.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
  }

  int Frequency() {
    TSoundDeviceFormat f;
    return SoundPlayerDevice(f) ? f.Frequency : 0;
  }

  static bool WaitFor(bool (*done)(), int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  static bool WaitStarted(std::uint64_t playId) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::uint64_t ns = 0;
    while (!SoundPlayerStarted(playId, ns)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // Waits until the sound has gone to the device, closes it and returns what it played.
  std::vector<TFrame> Finish() {
    WaitFor([] { return !SoundPlayerBusy(); });
    // One more period so the last buffer reaches the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SoundPlayerClose();
    std::ifstream f(FFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<TFrame> frames(bytes.size() / 4);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + 4 * i);
      frames[i] = {std::int16_t(p[0] | (p[1] << 8)), std::int16_t(p[2] | (p[3] << 8))};
    }
    return frames;
  }

  TTempDir FDir;

 private:
  std::string FFile;
  std::string FPreviousDriver;
};

inline std::size_t CountFrames(const std::vector<TFrame>& frames, std::int16_t left, std::int16_t right) {
  std::size_t n = 0;
  for (const TFrame& f : frames) n += f.Left == left && f.Right == right;
  return n;
}

inline std::size_t CountSounding(const std::vector<TFrame>& frames) {
  std::size_t n = 0;
  for (const TFrame& f : frames) n += f.Left != 0 || f.Right != 0;
  return n;
}
