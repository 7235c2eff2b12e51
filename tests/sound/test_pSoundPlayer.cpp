/*
 * Plays waves and system sounds through the real player and checks the frames that SDL's disk
 * driver wrote. A typical test creates a TDiskCapture, which closes the device and redirects the
 * driver, then loads a wave, plays it and lets Finish wait, close the device and return the
 * output. Exact comparisons use waves made at the device's own rate, so that no resampling alters
 * the samples. The fake log and dialog gather what would otherwise reach the user. Device, driver
 * variable and theme folders are shared by the whole process, so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/pSoundPlayer.h"
#include "platform/pSystemSound.h"
#include "sound/uWave.h"
#include "tests/sound/capture.h"
#include "tests/support/fakes.h"

namespace {

// A flat signal makes a sound recognisable by its value, so its frames can simply be counted in
// the output.
std::vector<std::int16_t> Constant(std::size_t n, std::int16_t value) { return std::vector<std::int16_t>(n, value); }

// Ends in a slash, so file names are appended directly.
const std::string Fixtures = std::string(LETTRINO_FIXTURES) + "/sound/";

}  // namespace

TEST(SoundPlayer, MuLawComesOutAsItsExpandedSamples) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  ASSERT_GT(rate, 0);
  FakeLog log;
  FakeDialog dialog;
  TBytes codes(1024);
  // 7 has no factor in common with 256, so the 1024 codes run through all 256 byte values four
  // times.
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = std::uint8_t(i * 7);
  TWave w;
  // Format tag 7 is mu-law, here with one channel of 8 bits.
  w.LoadFromMemory(Riff({Chunk("fmt ", FmtBody(7, 1, std::uint32_t(rate), 8)), Chunk("data", codes)}), "mu.wav");
  w.Play();
  const std::vector<TFrame> out = capture.Finish();
  std::vector<TFrame> expected;
  // A mono sample is expected unchanged on both sides.
  for (std::uint8_t c : codes) expected.push_back({MuLawTable()[c], MuLawTable()[c]});
  auto same = [](const TFrame& a, const TFrame& b) { return a.Left == b.Left && a.Right == b.Right; };
  // Silence of unknown length may surround the sound, so the expected run is searched for at any
  // offset. The equal count below then shows that nothing else sounded; codes that expand to 0
  // drop out on both sides.
  EXPECT_NE(std::search(out.begin(), out.end(), expected.begin(), expected.end(), same), out.end());
  EXPECT_EQ(CountSounding(out), CountSounding(expected));
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(SoundPlayer, SecondSoundCutsTheFirst) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  FakeLog log;
  FakeDialog dialog;
  // Five seconds against a twentieth: at 44100 Hz that is 220500 and 2205 frames. The first must
  // be long enough to be still playing when the second starts, as the disk driver runs faster than
  // real time.
  const std::size_t longFrames = std::size_t(rate) * 5, shortFrames = std::size_t(rate) / 20;
  TWave first, second;
  first.LoadFromMemory(PcmWave16(1, std::uint32_t(rate), Constant(longFrames, 1000)), "a.wav");
  second.LoadFromMemory(PcmWave16(1, std::uint32_t(rate), Constant(shortFrames, -2000)), "b.wav");
  first.Play();
  // Without this wait the second sound could replace the first before any of it was written, and
  // the count of 1000s would be 0.
  ASSERT_TRUE(TDiskCapture::WaitStarted(SoundPlayerLastPlayId()));
  second.Play();
  const std::vector<TFrame> out = capture.Finish();
  const std::size_t a = CountFrames(out, 1000, 1000);
  EXPECT_GT(a, 0u);
  EXPECT_LT(a, longFrames / 2);
  EXPECT_EQ(CountFrames(out, -2000, -2000), shortFrames);
  // The second sound is whole and after everything of the first.
  auto firstB = std::find_if(out.begin(), out.end(), [](const TFrame& f) { return f.Left == -2000; });
  // Searching backwards finds the last frame of the first sound. The distance from it to rend() is
  // its index plus one, hence the + 1 on the other side: last at 99 and first at 100 compares 100
  // with 101.
  auto lastA = std::find_if(out.rbegin(), out.rend(), [](const TFrame& f) { return f.Left == 1000; });
  ASSERT_NE(firstB, out.end());
  EXPECT_LT(out.rend() - lastA, firstB - out.begin() + 1);
  EXPECT_TRUE(std::all_of(firstB, firstB + std::ptrdiff_t(shortFrames), [](const TFrame& f) { return f.Left == -2000; }));
}

TEST(SoundPlayer, AFactCountDoesNotCutTheSound) {
  // A stale count left by an editing tool, and a count of 0: both play every sample.
  for (const std::uint32_t count : {10u, 0u}) {
    TDiskCapture capture;
    const int rate = capture.Frequency();
    ASSERT_GT(rate, 0);
    FakeLog log;
    FakeDialog dialog;
    const std::size_t frames = std::size_t(rate) / 10;
    TBytes fact;
    Append32(fact, count);
    TWave w;
    w.LoadFromMemory(Riff({Chunk("fmt ", FmtBody(1, 1, std::uint32_t(rate), 16)), Chunk("fact", fact),
                           Chunk("data", Samples16(Constant(frames, 1234)))}),
                     "fact.wav");
    // The loaded wave keeps a non-zero count as it stands, even the wrong 10, while 0 is replaced
    // by the number of samples in the data. Playback follows the data in both cases.
    EXPECT_EQ(w.SampleCount, count == 0 ? frames : count);
    w.Play();
    EXPECT_EQ(CountFrames(capture.Finish(), 1234, 1234), frames) << "fact " << count;
    EXPECT_TRUE(dialog.shown.empty());
  }
}

TEST(SoundPlayer, ADPCMEndsAtItsFactCountUnlessTheCountIsStale) {
  // The fact count trims the padding of the last block; one that would cut into the blocks
  // before it is stale and the whole data plays.
  std::ifstream f(Fixtures + "ms_adpcm.wav", std::ios::binary);
  TBytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto fact = std::search(file.begin(), file.end(), std::begin("fact"), std::begin("fact") + 4);
  ASSERT_NE(fact, file.end());
  for (const std::uint32_t count : {2205u, 100u}) {
    TDiskCapture capture;
    const int rate = capture.Frequency();
    FakeLog log;
    FakeDialog dialog;
    // The count lies 8 bytes after the start of the tag, behind the tag and the chunk size, lowest
    // byte first: 2205 is 0x089D and goes in as 9D 08 00 00.
    for (int i = 0; i < 4; ++i) *(fact + 8 + i) = std::uint8_t(count >> (8 * i));
    TWave w;
    w.LoadFromMemory(file, "ms.wav");
    w.Play();
    // 2205 frames at 22050 Hz are 0.1 s; the 3 blocks hold 3036, 100 frames are 4.5 ms.
    const double sounding = double(CountSounding(capture.Finish())) / rate;
    // Time is compared, not frames, because the device's rate may differ from the file's. With the
    // stale count all 3036 frames play, about 0.138 s, which is clearly over 0.1.
    if (count == 2205)
      EXPECT_NEAR(sounding, 0.1, 0.01);
    else
      EXPECT_GT(sounding, 0.1);
  }
}

TEST(SoundPlayer, StopCutsOff) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  TWave w;
  w.LoadFromMemory(PcmWave16(1, std::uint32_t(rate), Constant(std::size_t(rate) * 5, 500)), "a.wav");
  w.Play();
  ASSERT_TRUE(TDiskCapture::WaitStarted(SoundPlayerLastPlayId()));
  StopSound();
  // Checked directly after the call: StopSound has to leave the player idle on return, not some
  // time later.
  EXPECT_FALSE(SoundPlayerBusy());
  // Frames handed over before the stop may still be in the file, so the limit is two of the five
  // seconds, not zero.
  EXPECT_LT(CountSounding(capture.Finish()), std::size_t(rate) * 2);
}

TEST(SoundPlayer, OtherFormatsAreConvertedToTheDevice) {
  struct Case {
    const char* file;
    double seconds;
  };
  // Decoding and resampling make exact samples unpredictable, so only the length is checked,
  // within a tenth: at 44100 Hz, 0.1 s is 4410 frames, give or take 441.
  const Case cases[] = {{"ima_adpcm.wav", 0.1}, {"ms_adpcm.wav", 0.1}, {"pcm8_stereo.wav", 0.1}, {"alaw.wav", 0.05}};
  for (const Case& c : cases) {
    TDiskCapture capture;
    const int rate = capture.Frequency();
    FakeLog log;
    FakeDialog dialog;
    TWave w;
    w.LoadFromFile(Fixtures + c.file);
    w.Play();
    const std::vector<TFrame> out = capture.Finish();
    EXPECT_TRUE(dialog.shown.empty()) << c.file;
    // A sine: nearly every frame sounds, for about the file's length.
    EXPECT_NEAR(double(CountSounding(out)), c.seconds * rate, 0.1 * c.seconds * rate) << c.file;
  }
}

TEST(SoundPlayer, UndecodableImageIsReported) {
  TDiskCapture capture;
  FakeLog log;
  FakeDialog dialog;
  TWave w;
  // The sample rate of 0 is what makes this image unplayable; the rest is ordinary 16-bit mono
  // PCM.
  w.LoadFromMemory(Riff({Chunk("fmt ", FmtBody(1, 1, 0, 16)), Chunk("data", Samples16({1, 2}))}), "zero.wav");
  w.Play();
  ASSERT_EQ(dialog.shown.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(dialog.shown[0].text.rfind("Error Code 22 - Invalid argument", 0), 0u) << dialog.shown[0].text;
}

TEST(SoundPlayer, WithoutADeviceRunsOnSilentlyAndLogsOnce) {
  // A device still open from an earlier test would keep working and hide the bad driver name.
  SoundPlayerClose();
  const char* previous = std::getenv("SDL_AUDIODRIVER");
  // Copied to a string because the setenv below may invalidate the pointer from getenv.
  const std::string saved = previous != nullptr ? previous : "";
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    FakeLog log;
    FakeDialog dialog;
    TWave w;
    w.LoadFromMemory(PcmWave16(1, 8000, Constant(100, 5)), "a.wav");
    w.Play();
    w.Play();
    PlaySystemSound(3);
    StopSound();
    EXPECT_FALSE(SoundPlayerBusy());
    std::size_t warnings = 0;
    for (const auto& [text, level] : log.lines) {
      // Entries below warning level are allowed; just the complaint about the device is limited to
      // one for all the calls above.
      if (level < mlWarning) continue;
      ++warnings;
      EXPECT_EQ(text.rfind("No sound device", 0), 0u) << text;
    }
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(dialog.shown.empty());
  }
  // Closed before the variable is put back, so that the next test opens the device with the
  // restored driver.
  SoundPlayerClose();
  if (saved.empty())
    ::unsetenv("SDL_AUDIODRIVER");
  else
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

TEST(SoundPlayer, DummyDeviceTakesSoundsQuietly) {
  SoundPlayerClose();
  const char* previous = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = previous != nullptr ? previous : "";
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  FakeLog log;
  FakeDialog dialog;
  TWave w;
  w.LoadFromMemory(PcmWave16(1, 22050, Constant(100, 5)), "a.wav");
  w.Play();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(dialog.shown.empty());
  SoundPlayerClose();
  if (saved.empty())
    ::unsetenv("SDL_AUDIODRIVER");
  else
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

TEST(SoundPlayer, ImageMayGoAwayWhilePlaying) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  {
    // The wave is destroyed at the end of this block, possibly before its tenth of a second has
    // been played. All its frames must still arrive, so the player may not depend on the caller's
    // image.
    TWave w;
    w.LoadFromMemory(PcmWave16(1, std::uint32_t(rate), Constant(std::size_t(rate) / 10, 77)), "a.wav");
    w.Play();
  }
  EXPECT_EQ(CountFrames(capture.Finish(), 77, 77), std::size_t(rate) / 10);
}

TEST(SystemSounds, ThemeEventsPlayThroughThePlayer) {
  ASSERT_FALSE(FindThemeSound("bell").empty()) << "sound-theme-freedesktop is not installed";
  TDiskCapture capture;
  FakeLog log;
  FakeDialog dialog;
  PlaySystemSound(3);
  const std::vector<TFrame> out = capture.Finish();
  EXPECT_GT(CountSounding(out), 1000u);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].first, "Play windows sound .Default.");
  EXPECT_EQ(log.lines[0].second, mlDebug);
}

TEST(SystemSounds, EventsMapToTheFreedesktopNames) {
  struct Case {
    int index;
    const char* file;
  };
  const Case cases[] = {{3, "bell.oga"},
                        {2, "dialog-error.oga"},
                        {4, "dialog-warning.oga"},
                        {0, "dialog-information.oga"},
                        {12, ""}};  // the theme has no dialog-question
  for (const Case& c : cases) {
    // Only the part after the last slash is compared, as the theme's folder depends on the
    // installation.
    const std::string file = GetSystemSoundFile(c.index);
    if (*c.file == 0)
      EXPECT_EQ(file, "") << c.index;
    else
      EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file) << c.index;
  }
  EXPECT_EQ(GetSystemSoundFile(-1), "");
  EXPECT_EQ(GetSystemSoundFile(16), "");
}

TEST(SystemSounds, MissingThemeIsSilenceWithoutAMessage) {
  TTempDir empty;
  // The list is global: it is cleared at the end, or later tests would go on searching this empty
  // folder.
  SoundThemeDirs = {empty.path};
  {
    TDiskCapture capture;
    FakeLog log;
    FakeDialog dialog;
    PlaySystemSound(3);
    PlaySystemSound(12);
    // The default sound that stands in for a missing file is missing here too, so the output stays
    // silent.
    PlayFile(empty.path + "missing.wav");
    EXPECT_EQ(CountSounding(capture.Finish()), 0u);
    for (const auto& [text, level] : log.lines) EXPECT_LT(level, mlWarning) << text;
    EXPECT_TRUE(dialog.shown.empty());
  }
  SoundThemeDirs.clear();
}

TEST(SystemSounds, FileThatCannotPlayFallsBackToTheDefaultSound) {
  TDiskCapture capture;
  FakeLog log;
  FakeDialog dialog;
  PlayFile(capture.FDir.path + "missing.wav");
  EXPECT_GT(CountSounding(capture.Finish()), 1000u);
  EXPECT_EQ(log.lines.at(0).first, "Play sound " + capture.FDir.path + "missing.wav.");
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(SystemSounds, VorbisDecodesToACanonicalImage) {
  std::vector<std::uint8_t> bytes, image;
  int code = 0;
  ASSERT_TRUE(ReadWholeFile(FindThemeSound("bell"), bytes, code));
  std::string error;
  ASSERT_TRUE(DecodeVorbis(bytes, image, error)) << error;
  FakeLog log;
  FakeDialog dialog;
  TWave w;
  w.LoadFromMemory(image, "bell");
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(w.Format.FormatTag, 1);
  EXPECT_EQ(w.Format.BitsPerSample, 16);
  // 44 bytes is the plainest PCM header: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the
  // head of the data chunk.
  EXPECT_EQ(w.DataOffset, 44u);
  EXPECT_GT(w.GetLength(), 100u);

  // Empty input, a bare start of an Ogg page and a file cut off after 64 bytes must be refused by
  // the return value, without a crash.
  for (TBytes bad : {TBytes{}, TBytes{'O', 'g', 'g', 'S', 0, 0}, TBytes(bytes.begin(), bytes.begin() + 64)})
    EXPECT_FALSE(DecodeVorbis(bad, image, error));
}
