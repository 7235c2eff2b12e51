// Key to sound: the time from PlaySoundByIndex of a sound already in memory to the moment the
// device callback takes its first sample, with a 512-frame device buffer. Presses arrive at any
// point of the device period, so each one waits a random part of a period first.
//
//   bench_sound                      both drivers (SDL's dummy and disk drivers, real-time paced)
//   SDL_AUDIODRIVER=pulse bench_sound --benchmark_filter=Env   the machine's own device
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/pSoundPlayer.h"
#include "sound/uSounds.h"

namespace {

std::vector<std::uint8_t> ToneFile(int rate, int frames) {
  std::vector<std::uint8_t> b;
  auto put = [&b](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto id = [&b](const char* s) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(s[i]));
  };
  id("RIFF");
  put(36 + frames * 2, 4);
  id("WAVE");
  id("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(std::uint32_t(rate), 4);
  put(std::uint32_t(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  id("data");
  put(std::uint32_t(frames) * 2, 4);
  for (int i = 0; i < frames; ++i) put(std::uint32_t(std::int16_t((i % 100) * 300 - 15000)), 2);
  return b;
}

// Sets the driver up, registers one loaded letter sound at index 2 (after the two button sounds).
bool Prepare(const char* driver, int rate) {
  SoundsDone();
  if (driver != nullptr) ::setenv("SDL_AUDIODRIVER", driver, 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ::unsetenv("SDL_DISKAUDIODELAY");
  SoundDeviceBufferFrames = 512;
  RegisterSounds({"BDown", "BUp", "Tone"}, false);
  auto wave = std::make_unique<TWave>();
  const std::vector<std::uint8_t> file = ToneFile(rate, rate / 2);
  wave->LoadFromMemory(file, "Tone.wav");
  for (int i = 0; i < 3; ++i) {
    SoundList[std::size_t(i)].Wave = std::make_unique<TWave>();
    SoundList[std::size_t(i)].Wave->LoadFromMemory(file, "Tone.wav");
  }
  TSoundDeviceFormat f;
  return SoundPlayerDevice(f);
}

void Measure(benchmark::State& state, const char* driver, bool positional) {
  if (!Prepare(driver, 44100)) {
    state.SkipWithError("no sound device");
    return;
  }
  TSoundDeviceFormat format;
  SoundPlayerDevice(format);
  const double periodMs = 1000.0 * format.BufferFrames / format.Frequency;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> phase(0, int(periodMs * 1000));
  std::vector<double> ms;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
    const std::uint64_t start = SoundPlayerClockNs();
    if (positional)
      PlaySoundAt(2, 300, 1000);
    else
      PlaySoundByIndex(2);
    const std::uint64_t id = SoundPlayerLastPlayId();
    std::uint64_t started = 0;
    while (!SoundPlayerStarted(id, started)) std::this_thread::yield();
    const double latency = double(started - start) / 1e6;
    ms.push_back(latency);
    state.SetIterationTime(latency / 1000);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
    state.counters["period_ms"] = periodMs;
    state.counters["rate"] = format.Frequency;
  }
  SoundsDone();
}

void BM_KeyToSound_Dummy(benchmark::State& state) { Measure(state, "dummy", false); }
void BM_KeyToSound_Disk(benchmark::State& state) { Measure(state, "disk", false); }
void BM_KeyToSoundAt_Disk(benchmark::State& state) { Measure(state, "disk", true); }
void BM_KeyToSound_Env(benchmark::State& state) { Measure(state, nullptr, false); }

BENCHMARK(BM_KeyToSound_Dummy)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToSound_Disk)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToSoundAt_Disk)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToSound_Env)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// Reading a second of 22 kHz 16-bit sound from memory: the first press of a key.
void BM_LoadWave(benchmark::State& state) {
  const std::vector<std::uint8_t> file = ToneFile(22050, 22050);
  for (auto _ : state) {
    TWave w;
    w.LoadFromMemory(file, "Tone.wav");
    benchmark::DoNotOptimize(w.Image.data());
  }
}
BENCHMARK(BM_LoadWave);

}  // namespace

BENCHMARK_MAIN();
