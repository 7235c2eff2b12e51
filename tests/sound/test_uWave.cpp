/*
 * Feeds hand-built RIFF byte vectors to TWave and checks what it keeps, what it reports and how it
 * lays out the image. A load test declares its FakeLog and FakeDialog before the load, then
 * compares the wave's fields with the captured reports. Further tests cover the mu-law and A-law
 * tables, waves built through SetSampleCount, ConvertChannels and files on disk. The number 44
 * recurs because the canonical layout has 12 bytes of RIFF header, 24 of fmt chunk and 8 of data
 * chunk header before the first sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sound/uWave.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/fakes.h"

namespace {

// Every report of a load, as the log saw it.
std::vector<std::string> Reports(const FakeLog& log) {
  // Keeps log order and drops lines below mlWarning, so a test can compare the whole vector: an
  // extra, missing or misplaced report fails just as a wrong text does.
  std::vector<std::string> out;
  for (const auto& [text, level] : log.lines)
    if (level >= mlWarning) out.push_back(text);
  return out;
}

}  // namespace

// TWave is not copyable; tests hold it where it was made.
#define LOAD(name, bytes)  \
  TWave name;              \
  name.LoadFromMemory(bytes, "x.wav")

// Five 16-bit samples make 10 data bytes behind 44 header bytes. A correct file must come through
// byte for byte, and Data() must point into Image rather than at a separate buffer.
TEST(WaveLoad, CanonicalPcmIsTheFileItself) {
  FakeLog log;
  FakeDialog dialog;
  const TBytes file = PcmWave16(1, 22050, {1, -2, 3, -4, 5});
  LOAD(w, file);
  EXPECT_TRUE(Reports(log).empty());
  EXPECT_EQ(w.DataOffset, 44u);
  EXPECT_EQ(w.DataSize, 10u);
  EXPECT_EQ(w.SampleCount, 5u);
  EXPECT_EQ(w.Format.FormatTag, 1);
  EXPECT_EQ(w.Format.SamplesPerSec, 22050u);
  EXPECT_EQ(w.Image, file);
  EXPECT_EQ(w.Data(), w.Image.data() + 44);
}

TEST(WaveLoad, HeaderChecksReportAndGoOn) {
  struct Case {
    const char* name;
    TBytes bytes;
    std::vector<std::string> reports;
    std::uint64_t dataSize;
  };
  const TBytes samples = Samples16({100, 200, 300, 400});
  const TBytes fmt = Chunk("fmt ", FmtBody(1, 1, 8000, 16));
  // The true RIFF length of these files is 4 + 24 + 16 = 44: the form id, the fmt chunk and the
  // data chunk with 8 sample bytes. The length cases write 4, 100000 and 0 instead.
  const Case cases[] = {
      {"shorter than a header", {'R', 'I', 'F', 'F', 0, 0}, {"File truncated.: x.wav"}, 0},
      {"not WAVE", Riff({fmt, Chunk("data", samples)}), {}, 8},  // patched below
      {"not RIFF", Riff({fmt, Chunk("data", samples)}), {}, 8},
      {"RIFF length too small", Riff({fmt, Chunk("data", samples)}, 4), {"Wave bytes following repaired.: x.wav"}, 8},
      {"RIFF length too large", Riff({fmt, Chunk("data", samples)}, 100000),
       {"Wave bytes following repaired.: x.wav"}, 8},
      {"RIFF length zero", Riff({fmt, Chunk("data", samples)}, 0), {"Wave bytes following repaired.: x.wav"}, 8},
  };
  // Each case is taken by value because the two foreign-header cases patch their own bytes and
  // expected reports below.
  for (Case c : cases) {
    // A foreign header is reported, and the chunks behind it are still read.
    if (std::string(c.name) == "not WAVE") {
      // Offset 8 is the form id, behind "RIFF" and the 4-byte length; the length itself stays
      // true, so only the header report is expected.
      std::memcpy(c.bytes.data() + 8, "AVI ", 4);
      c.reports = {"File is not wave.: x.wav"};
    } else if (std::string(c.name) == "not RIFF") {
      std::memcpy(c.bytes.data(), "RIFX", 4);
      c.reports = {"File is not wave.: x.wav"};
    }
    FakeLog log;
    FakeDialog dialog;
    LOAD(w, c.bytes);
    EXPECT_EQ(Reports(log), c.reports) << c.name;
    EXPECT_EQ(w.DataSize, c.dataSize) << c.name;
    // The six-byte file has no samples and no rebuilt image, so the layout checks apply only to
    // the other cases.
    if (c.dataSize != 0) {
      // The image is a wave that tells the truth about its sizes, whatever the file said.
      ASSERT_EQ(w.Image.size(), 44u + c.dataSize) << c.name;
      EXPECT_EQ(std::string(w.Image.begin(), w.Image.begin() + 4), "RIFF") << c.name;
      EXPECT_EQ(std::string(w.Image.begin() + 8, w.Image.begin() + 12), "WAVE") << c.name;
      // The low two bytes of the little-endian length are enough here: the image has 44 + 8 = 52
      // bytes, so the field must hold 44.
      EXPECT_EQ(w.Image[4] | (w.Image[5] << 8), int(w.Image.size() - 8)) << c.name;
      EXPECT_EQ(std::vector<std::uint8_t>(w.Image.begin() + 44, w.Image.end()), samples) << c.name;
    }
  }
}

TEST(WaveLoad, IOErrorsAreShownWithTheFileName) {
  FakeLog log;
  FakeDialog dialog;
  LOAD(w, TBytes({1, 2, 3}));
  ASSERT_EQ(dialog.shown.size(), 1u);
  // The dialog gets the text with %1 still unfilled and the name as an argument, while the log
  // shows the same fault as one joined line, "File truncated.: x.wav".
  EXPECT_EQ(dialog.shown[0].text, "File truncated.\n%1");
  EXPECT_EQ(dialog.shown[0].args, TArgs{"x.wav"});
  EXPECT_EQ(dialog.shown[0].level, mlError);
}

TEST(WaveLoad, ListChunkIsWalkedAndDataReadOnce) {
  FakeLog log;
  FakeDialog dialog;
  // A LIST body starts with a form id and only then holds sub-chunks, padded like top-level ones.
  // Here that is 4 + 12 + 10 + 10 = 36 bytes, so a walk that misses a pad loses its place before
  // "abcd".
  TBytes list = {'I', 'N', 'F', 'O'};
  for (const TBytes& sub : {Chunk("ICMT", {'h', 'i', '!'}), Chunk("ISFT", {'s', 'o'}), Chunk("abcd", {1})})
    list.insert(list.end(), sub.begin(), sub.end());
  const TBytes samples = Samples16({7, 8, 9});
  const TBytes file =
      Riff({Chunk("fmt ", FmtBody(1, 1, 8000, 16)), Chunk("LIST", list), Chunk("data", samples)});
  LOAD(w, file);
  // Listed ids are ignored; an unknown one inside the list is named with the file.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, "Unknown chunk id 'abcd' in file 'x.wav'!");
  EXPECT_EQ(log.lines[0].second, mlWarning);
  EXPECT_EQ(w.DataSize, samples.size());
  // The list stays in the image, so the samples do not start at 44: the file has 94 bytes, the
  // last 6 are samples, and the offset is 88.
  EXPECT_EQ(w.DataOffset, file.size() - samples.size());
  EXPECT_EQ(std::vector<std::uint8_t>(w.Data(), w.Data() + w.DataSize), samples);
}

TEST(WaveLoad, OddChunkIsFollowedByItsPadByte) {
  FakeLog log;
  FakeDialog dialog;
  // "junk" holds 3 bytes and a pad; a reader that ignores the pad meets "\0dat" next.
  const TBytes samples = Samples16({11, 22});
  const TBytes file = Riff({Chunk("fmt ", FmtBody(1, 1, 8000, 16)), Chunk("junk", {0xEE, 0xEE, 0xEE}),
                            Chunk("data", samples)});
  LOAD(w, file);
  EXPECT_EQ(Reports(log), std::vector<std::string>{"Unknown chunk id 'junk' in file 'x.wav'!"});
  // RIFF header, fmt chunk, junk chunk (8 + 3 + 1 pad) and data chunk header add up to 56.
  EXPECT_EQ(w.DataOffset, 12u + 24u + 12u + 8u);
  EXPECT_EQ(w.DataSize, 4u);
}

TEST(WaveLoad, FactChunkGivesTheSampleCount) {
  FakeLog log;
  FakeDialog dialog;
  TBytes fact;
  Append32(fact, 3);
  LOAD(w, Riff({Chunk("fmt ", FmtBody(1, 1, 8000, 16)), Chunk("fact", fact), Chunk("data", Samples16({1, 2, 3, 4}))}));
  // For PCM the fact count is taken as it stands, though the data holds four samples, and it does
  // not shorten DataSize. The G711 tests below expect the opposite for expanded data.
  EXPECT_EQ(w.SampleCount, 3u);
  EXPECT_EQ(w.DataSize, 8u);
}

TEST(WaveLoad, UnacceptedFormatTagIsReportedAndKept) {
  FakeLog log;
  FakeDialog dialog;
  // Zero bits also make the block align (1 * 0 + 7) / 8 = 0 and the byte rate 0, so the load has
  // to cope with empty size fields as well as with the tag.
  LOAD(w, Riff({Chunk("fmt ", FmtBody(85, 1, 8000, 0)), Chunk("data", {1, 2})}));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Invalid wave format. Chunk format tag is %1.");
  EXPECT_EQ(dialog.shown[0].args, TArgs{"85"});
  EXPECT_EQ(w.Format.FormatTag, 85);
  EXPECT_EQ(w.DataSize, 2u);
}

TEST(WaveLoad, AcceptedFormatTagsAreSilent) {
  for (std::uint16_t tag : {1, 2, 6, 7, 17}) {
    FakeLog log;
    FakeDialog dialog;
    // The sample width follows the tag, 16 bits for 1, 8 for 6 and 7, 4 for 2 and 17, so that each
    // header is plausible and a report could not be blamed on a mismatch.
    LOAD(w, Riff({Chunk("fmt ", FmtBody(tag, 1, 8000, tag == 1 ? 16 : tag == 6 || tag == 7 ? 8 : 4)),
                  Chunk("data", {0xFF, 0xFF})}));
    EXPECT_TRUE(Reports(log).empty()) << tag;
  }
}

// Files that lie: each is reported, and nothing is read or allocated past the bytes there are.
TEST(WaveLoad, LyingFilesAreReportedAndBounded) {
  struct Case {
    const char* name;
    TBytes bytes;
    std::vector<std::string> reports;
    std::uint64_t dataSize;
    std::uint32_t sampleCount;
  };
  const TBytes fmt = Chunk("fmt ", FmtBody(1, 1, 8000, 16));
  const TBytes four = Samples16({1, 2});
  // The two lies agree with each other: 36 is the form id, the fmt chunk and the data header, so
  // the RIFF length fits the claimed data. Only the real byte count exposes them, and just the 4
  // bytes present count as data.
  TBytes claimsGigabyte = Riff({fmt, Chunk("data", four, 1u << 30)}, (1u << 30) + 36);
  // The fmt body has 4 bytes where the fields need 16, and the file ends there.
  TBytes fmtBeyondEnd = Riff({Chunk("fmt ", {1, 0, 1, 0})}, -1);
  TBytes zeroHz = Riff({Chunk("fmt ", FmtBody(1, 1, 0, 16)), Chunk("data", four)});
  TBytes zeroChannels = Riff({Chunk("fmt ", FmtBody(1, 0, 8000, 16)), Chunk("data", four)});
  // With data ahead of fmt the tag is still 0 when the data chunk is met, which is the '0' in the
  // report. The count of 2 needs the 2-byte block align, so the later fmt chunk must still be
  // used.
  const Case cases[] = {
      {"1 GB claimed", claimsGigabyte,
       {"Wave bytes following repaired.: x.wav", "File truncated.: x.wav"}, 4, 2},
      {"chunk beyond the end", Riff({fmt, Chunk("LIST", {'I', 'N', 'F', 'O'}, 5000), Chunk("data", four)}),
       {"File truncated.: x.wav"}, 4, 2},  // the list claims the data chunk too
      {"fmt shorter than its fields", fmtBeyondEnd, {"File truncated.: x.wav"}, 0, 0},
      {"data before fmt", Riff({Chunk("data", four), fmt}),
       {"Invalid wave format. Chunk format tag is '0'."}, 4, 2},
      {"0 Hz", zeroHz, {}, 4, 2},
      {"0 channels", zeroChannels, {}, 4, 2},
      {"only a header", Riff({}), {}, 0, 0},
      {"odd data without its pad byte", [] {
         // Removing the pad leaves 39 bytes after the length field, which still says 40. That
         // mismatch is repaired, and all three samples survive.
         TBytes b = Riff({Chunk("fmt ", FmtBody(1, 1, 8000, 8)), Chunk("data", {1, 2, 3})});
         b.pop_back();
         return b;
       }(),
       {"Wave bytes following repaired.: x.wav"}, 3, 3},
      {"chunk header cut", [&] { TBytes b = Riff({fmt}); b.insert(b.end(), {'d', 'a', 't'}); return b; }(),
       {"Wave bytes following repaired.: x.wav"}, 0, 0},
  };
  for (const Case& c : cases) {
    FakeLog log;
    FakeDialog dialog;
    LOAD(w, c.bytes);
    EXPECT_EQ(Reports(log), c.reports) << c.name;
    EXPECT_EQ(w.DataSize, c.dataSize) << c.name;
    EXPECT_EQ(w.SampleCount, c.sampleCount) << c.name;
    // The image may not outgrow the input, which shows that a claimed size such as 1 << 30 never
    // sets the size of the result.
    EXPECT_LE(w.Image.size(), c.bytes.size()) << c.name;
  }
}

TEST(WaveLoad, GetLengthOfZeroHzIsZero) {
  FakeLog log;
  FakeDialog dialog;
  LOAD(w, Riff({Chunk("fmt ", FmtBody(1, 1, 0, 16)), Chunk("data", Samples16({1, 2}))}));
  // The rate is the divisor when samples become milliseconds, so a zero rate needs its own answer.
  EXPECT_EQ(w.GetLength(), 0u);
}

TEST(WaveLoad, HeaderOnlyReadsNoSamples) {
  FakeLog log;
  FakeDialog dialog;
  TWave w;
  // The flag must be set before the load. The count then comes from the chunk sizes alone, 1000
  // bytes at 2 per sample, and GetLength works although no image is kept.
  w.HeaderOnly = true;
  w.LoadFromMemory(PcmWave16(1, 1000, std::vector<std::int16_t>(500, 3)), "x.wav");
  EXPECT_TRUE(w.Image.empty());
  EXPECT_EQ(w.Data(), nullptr);
  EXPECT_EQ(w.SampleCount, 500u);
  EXPECT_EQ(w.GetLength(), 500u);
}

TEST(G711, ReferenceValues) {
  struct Case {
    std::uint8_t code;
    std::int16_t mu, a;
  };
  // Values of the ITU-T reference decoder (sox gives the same).
  const Case cases[] = {
      {0x00, -32124, -5504}, {0x7F, 0, -848},  {0x80, 32124, 5504}, {0xFF, 0, 848},       {0xFE, 8, 880},
      {0x7E, -8, -880},      {0xD5, 716, 8},   {0x55, -716, -8},    {0xAA, 5372, 32256}, {0x2A, -5372, -32256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MuLawTable()[c.code], c.mu) << int(c.code);
    EXPECT_EQ(ALawTable()[c.code], c.a) << int(c.code);
  }
  // The sign bit mirrors every value; the extremes are the reference decoder's.
  for (int i = 0; i < 256; ++i) {
    // Flipping bit 7 pairs 0x00 with 0x80 and 0x7F with 0xFF. The two mu-law zeros pass as well,
    // since -0 equals 0.
    EXPECT_EQ(MuLawTable()[std::size_t(i)], -MuLawTable()[std::size_t(i ^ 0x80)]) << i;
    EXPECT_EQ(ALawTable()[std::size_t(i)], -ALawTable()[std::size_t(i ^ 0x80)]) << i;
  }
  EXPECT_EQ(*std::max_element(MuLawTable().begin(), MuLawTable().end()), 32124);
  EXPECT_EQ(*std::max_element(ALawTable().begin(), ALawTable().end()), 32256);
}

TEST(G711, WholeTablesMatchAnIndependentDecoder) {
  for (const char* file : {"g711_mulaw_s16le.raw", "g711_alaw_s16le.raw"}) {
    std::ifstream f(std::string(LETTRINO_FIXTURES) + "/sound/" + file, std::ios::binary);
    TBytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Each file holds 256 codes of 2 bytes. A missing file reads as an empty vector, so this has
    // to stop the test before the loop indexes into it.
    ASSERT_EQ(bytes.size(), 512u) << file;
    // Index 5 is the first letter after "g711_", 'm' for mu-law and 'a' for A-law.
    const auto& table = file[5] == 'm' ? MuLawTable() : ALawTable();
    for (std::size_t i = 0; i < 256; ++i)
      EXPECT_EQ(table[i], std::int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8))) << file << " code " << i;
  }
}

TEST(G711, MuLawFileBecomesCanonicalPcm) {
  FakeLog log;
  FakeDialog dialog;
  TBytes codes(8000);
  // The cast wraps at 256, so the codes run through the whole table again and again, and sample i
  // holds the value of code i % 256.
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = std::uint8_t(i);
  LOAD(w, Riff({Chunk("fmt ", FmtBody(7, 1, 8000, 8)), Chunk("data", codes)}));
  EXPECT_TRUE(Reports(log).empty());
  // Each code byte becomes a 16-bit sample, so 8000 bytes grow to 16000, and the header must
  // describe the expanded data rather than the 8-bit source.
  ASSERT_EQ(w.Image.size(), 44u + 16000u);
  EXPECT_EQ(w.DataOffset, 44u);
  EXPECT_EQ(w.DataSize, 16000u);
  EXPECT_EQ(w.Format.FormatTag, 1);
  EXPECT_EQ(w.Format.BitsPerSample, 16);
  EXPECT_EQ(w.Format.BlockAlign, 2);
  EXPECT_EQ(w.Format.AvgBytesPerSec, 16000u);
  EXPECT_EQ(std::string(w.Image.begin(), w.Image.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(w.Image.begin() + 36, w.Image.begin() + 40), "data");
  auto sample = [&](std::size_t i) { return std::int16_t(w.Data()[2 * i] | (w.Data()[2 * i + 1] << 8)); };
  EXPECT_EQ(sample(0xFF), 0);
  EXPECT_EQ(sample(0x00), -32124);
  EXPECT_EQ(sample(256 + 0x80), 32124);
}

TEST(G711, ALawUsesItsOwnTable) {
  FakeLog log;
  FakeDialog dialog;
  // These codes tell the tables apart: A-law gives 8 and -8, while mu-law would give 716 and -716.
  LOAD(w, Riff({Chunk("fmt ", FmtBody(6, 1, 8000, 8)), Chunk("data", {0xD5, 0x55})}));
  ASSERT_EQ(w.DataSize, 4u);
  EXPECT_EQ(std::int16_t(w.Data()[0] | (w.Data()[1] << 8)), 8);
  EXPECT_EQ(std::int16_t(w.Data()[2] | (w.Data()[3] << 8)), -8);
}

TEST(G711, FactCountBeyondTheDataStopsAtTheData) {
  FakeLog log;
  FakeDialog dialog;
  TBytes fact;
  // The count claims 1 << 30 samples for 3 data bytes; the expansion must size its output by the
  // data, giving 6 bytes.
  Append32(fact, 0x40000000);
  LOAD(w, Riff({Chunk("fmt ", FmtBody(7, 1, 8000, 8)), Chunk("fact", fact), Chunk("data", {0x00, 0xFF, 0x80})}));
  EXPECT_EQ(w.SampleCount, 3u);
  EXPECT_EQ(w.Image.size(), 44u + 6u);
}

TEST(G711, AStaleFactCountDoesNotCutTheSound) {
  // A tool cut or lengthened the recording and left the old count behind.
  for (const std::uint32_t count : {0u, 1u}) {
    FakeLog log;
    FakeDialog dialog;
    TBytes fact;
    Append32(fact, count);
    LOAD(w, Riff({Chunk("fmt ", FmtBody(7, 1, 8000, 8)), Chunk("fact", fact), Chunk("data", {0x00, 0xFF, 0x80})}));
    EXPECT_EQ(w.SampleCount, 3u) << count;
    ASSERT_EQ(w.Image.size(), 44u + 6u) << count;
    // Bytes 4 and 5 are the third sample. Checking it shows that the last code was really
    // converted and not just given room.
    EXPECT_EQ(std::int16_t(w.Data()[4] | (w.Data()[5] << 8)), MuLawTable()[0x80]) << count;
  }
}

TEST(WaveBuild, CreateComputesTheFormat) {
  TWave w(1, 11025, 4);
  EXPECT_EQ(w.Format.FormatTag, 1);
  EXPECT_EQ(w.Format.AvgBytesPerSec, 5513u);  // 5512.5 rounded up
  // Four bits round up to one byte. Rate times this value would give 11025, so the byte rate above
  // has to be worked out from the bits.
  EXPECT_EQ(w.Format.BlockAlign, 1);
  EXPECT_TRUE(w.Image.empty());
}

TEST(WaveBuild, SetSampleCountWritesTheCanonicalHeader) {
  TWave w(2, 22050, 16);
  ASSERT_TRUE(w.SetSampleCount(3));
  TBytes expected;
  AppendId(expected, "RIFF");
  // Three stereo frames of 16 bits take 3 * 2 * 2 = 12 bytes, and 36 covers the form id, the fmt
  // chunk and the data header.
  Append32(expected, 12 + 36);
  AppendId(expected, "WAVE");
  AppendId(expected, "fmt ");
  Append32(expected, 16);
  const TBytes fmt = FmtBody(1, 2, 22050, 16);
  expected.insert(expected.end(), fmt.begin(), fmt.end());
  AppendId(expected, "data");
  Append32(expected, 12);
  expected.resize(expected.size() + 12, 0);
  EXPECT_EQ(w.Image, expected);
  EXPECT_EQ(w.DataOffset, 44u);
  EXPECT_EQ(w.DataSize, 12u);

  // Growing keeps the samples there are.
  w.Data()[0] = 0x5A;
  // Growing Image may move its bytes, so Data() is called anew afterwards instead of keeping the
  // old pointer.
  ASSERT_TRUE(w.SetSampleCount(5));
  EXPECT_EQ(w.Image.size(), 44u + 20u);
  EXPECT_EQ(w.Data()[0], 0x5A);
  EXPECT_EQ(w.Image[40], 20);

  TWave odd(1, 8000, 4);
  ASSERT_TRUE(odd.SetSampleCount(3));
  EXPECT_EQ(odd.DataSize, 2u);  // 12 bits rounded up to whole bytes
}

TEST(WaveBuild, SetSampleCountRefusesWhatNoRiffFileHolds) {
  TWave w(2, 44100, 16);
  // At 4 bytes a frame this needs about 16 GiB, beyond the 32-bit size fields of RIFF. A product
  // cut to 32 bits would wrap to 0xFFFFFFFC and look possible. A refusal must leave count and
  // image untouched.
  EXPECT_FALSE(w.SetSampleCount(0xFFFFFFFFu));
  EXPECT_EQ(w.SampleCount, 0u);
  EXPECT_TRUE(w.Image.empty());
}

TEST(WaveBuild, GetLength) {
  struct Case {
    std::uint32_t samples, rate, ms;
  };
  // Results round to the nearest millisecond with halves going up: 333.3 gives 333, 666.7 gives
  // 667 and 0.5 gives 1.
  const Case cases[] = {
      {22050, 22050, 1000}, {1, 3, 333}, {2, 3, 667}, {1, 2000, 1}, {0, 44100, 0},
      {44100u * 200, 44100, 200000},  // past 32-bit products
  };
  for (const Case& c : cases) {
    TWave w(1, c.rate, 16);
    w.SampleCount = c.samples;
    EXPECT_EQ(w.GetLength(), c.ms) << c.samples << " at " << c.rate;
  }
}

namespace {

// Builds an 8000 Hz source from raw bytes. SetSampleCount must run first to make room, and data
// must hold whole frames of 8 or 16 bits, since the room is found by integer division: 8 bytes of
// 16-bit stereo give 8 / 2 / 2 = 2 frames.
std::unique_ptr<TWave> Pcm(std::uint16_t channels, std::uint16_t bits, const TBytes& data) {
  auto w = std::make_unique<TWave>(channels, 8000, bits);
  w->SetSampleCount(std::uint32_t(data.size() / (bits / 8) / channels));
  std::copy(data.begin(), data.end(), w->Data());
  return w;
}

// Returns the interleaved samples as plain ints: 16-bit ones signed, 8-bit ones as their raw 0 to
// 255 with silence at 128.
std::vector<int> Values(const TWave& w) {
  std::vector<int> v;
  for (std::uint64_t i = 0; i < w.DataSize; i += w.Format.BitsPerSample / 8)
    v.push_back(w.Format.BitsPerSample == 16 ? std::int16_t(w.Data()[i] | (w.Data()[i + 1] << 8)) : w.Data()[i]);
  return v;
}

}  // namespace

TEST(ConvertChannels, GainArithmetic) {
  struct Case {
    const char* name;
    std::uint16_t srcChannels, bits;
    TBytes data;
    std::uint16_t channels;
    std::int32_t gl, gr;
    std::vector<int> expected;
  };
  // A gain of 65536 is unity, so 32768 halves: -3 becomes -1.5 and truncates to -1. Eight-bit
  // samples are scaled around 128: 1 is -127 from the centre, half of that truncates to -63, and
  // the result is 65. Mono to mono ignores the gains, which is why zeros there still return the
  // source.
  const Case cases[] = {
      {"mono16 left only", 1, 16, Samples16({1000, -1000, 32767, -32768}), 2, 65536, 0,
       {1000, 0, -1000, 0, 32767, 0, -32768, 0}},
      {"mono16 halves truncate toward zero", 1, 16, Samples16({-3, 3, -32768}), 2, 32768, 32768,
       {-1, -1, 1, 1, -16384, -16384}},
      {"stereo16 per side", 2, 16, Samples16({100, 200, -100, -200}), 2, 16384, 49152, {25, 150, -25, -150}},
      {"stereo16 to mono: mean of scaled", 2, 16, Samples16({-3, 0, 5, 4}), 1, 65536, 65536, {-1, 4}},
      {"stereo16 to mono with gains", 2, 16, Samples16({-3, -3}), 1, 32768, 32768, {-1}},
      {"mono8 centred at 128", 1, 8, {0, 1, 128, 255}, 2, 32768, 65536, {64, 0, 65, 1, 128, 128, 191, 255}},
      {"stereo8 to mono", 2, 8, {0, 255, 0, 0}, 1, 65536, 65536, {128, 0}},
      {"mono to mono copies unchanged", 1, 16, Samples16({5, -5}), 1, 0, 0, {5, -5}},
  };
  for (const Case& c : cases) {
    auto src = Pcm(c.srcChannels, c.bits, c.data);
    auto out = ConvertChannels(*src, c.channels, c.gl, c.gr);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->Format.Channels, c.channels) << c.name;
    EXPECT_EQ(out->Format.SamplesPerSec, 8000u) << c.name;
    // SampleCount counts frames, not single values, so changing the number of channels leaves it
    // alone.
    EXPECT_EQ(out->SampleCount, src->SampleCount) << c.name;
    EXPECT_EQ(Values(*out), c.expected) << c.name;
  }
}

TEST(ConvertChannels, RightSilentAndLeftEqualToTheSource) {
  std::vector<std::int16_t> ramp;
  // The ramp runs from -32500 to 32435, nearly the full 16-bit range with both signs, so a clipped
  // or wrongly signed product would show.
  for (int i = -500; i < 500; ++i) ramp.push_back(std::int16_t(i * 65));
  auto src = Pcm(1, 16, Samples16(ramp));
  auto out = ConvertChannels(*src, 2, 65536, 0);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->DataSize, ramp.size() * 4);
  const std::vector<int> v = Values(*out);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    EXPECT_EQ(v[2 * i], ramp[i]);
    EXPECT_EQ(v[2 * i + 1], 0);
  }
}

TEST(ConvertChannels, CountStopsAtTheFramesThereAre) {
  // A "fact" count beyond the data, and a count of every channel's samples.
  auto src = Pcm(2, 16, Samples16({1, 2, 3, 4}));
  // Set after Pcm has sized the data, so count and data disagree: 8 bytes at 4 per frame are 2
  // frames.
  src->SampleCount = 1000;
  auto out = ConvertChannels(*src, 2, 65536, 65536);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->SampleCount, 2u);
  EXPECT_EQ(Values(*out), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ConvertChannels, AStaleCountBelowTheDataConvertsAllOfIt) {
  auto src = Pcm(1, 16, Samples16({1, 2, 3, 4}));
  src->SampleCount = 1;
  auto out = ConvertChannels(*src, 2, 65536, 65536);
  ASSERT_TRUE(out);
  EXPECT_EQ(Values(*out), (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
}

// Each refusal is a null result: a 4-bit source with tag 17, a valid format without samples, and a
// source of six channels.
TEST(ConvertChannels, RefusesWhatItCannotConvert) {
  auto adpcm = std::make_unique<TWave>(1, 8000, 4);
  adpcm->SetSampleCount(8);
  adpcm->Format.FormatTag = 17;
  EXPECT_FALSE(ConvertChannels(*adpcm, 2, 65536, 65536));
  TWave empty(1, 8000, 16);
  EXPECT_FALSE(ConvertChannels(empty, 2, 65536, 65536));
  auto six = std::make_unique<TWave>(6, 8000, 16);
  six->SetSampleCount(2);
  EXPECT_FALSE(ConvertChannels(*six, 2, 65536, 65536));
}

TEST(WaveFiles, LoadFromFileAndWaveLength) {
  FakeLog log;
  FakeDialog dialog;
  TTempDir dir;
  const std::string name = dir.Write("a.wav", PcmWave16(1, 1000, std::vector<std::int16_t>(250, 9)));
  TWave w;
  w.LoadFromFile(name);
  EXPECT_EQ(w.DataSize, 500u);
  EXPECT_EQ(w.Data()[0], 9);
  EXPECT_EQ(WaveLength(name), 250u);
  EXPECT_EQ(WaveLength(dir.path + "missing.wav"), 0u);
  EXPECT_EQ(WaveLength(dir.path), 0u);
  // WaveLength answers 0 for a missing file and for a folder without reporting either, unlike
  // LoadFromFile, which raises a dialog for a missing file.
  EXPECT_TRUE(Reports(log).empty());
}

TEST(WaveFiles, RelativeNamesStartFromTheBaseFolder) {
  FakeLog log;
  FakeDialog dialog;
  TTempDir dir;
  dir.Write("b.wav", PcmWave16(1, 1000, std::vector<std::int16_t>(100, 1)));
  // WaveBaseDir is shared by the whole program, so it is put back at the end. The checks between
  // are EXPECTs, which do not leave the test early and skip that.
  const std::string saved = WaveBaseDir;
  WaveBaseDir = dir.path;
  EXPECT_EQ(WaveLength("b.wav"), 100u);
  EXPECT_EQ(ExpandSoundFileName("/abs/c.wav"), "/abs/c.wav");
  WaveBaseDir = saved;
}

TEST(WaveFiles, MissingFileIsReportedAndLeavesTheWaveAsItWas) {
  FakeLog log;
  FakeDialog dialog;  // answers nothing: Ignore
  TTempDir dir;
  TWave w(1, 8000, 16);
  w.SetSampleCount(2);
  w.LoadFromFile(dir.path + "none.wav");
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_TRUE(dialog.shown[0].retry);
  EXPECT_EQ(log.lines.at(0).first, "Error Code 2 - No such file or directory: " + dir.path + "none.wav");
  EXPECT_EQ(w.DataSize, 4u);
}

TEST(WaveFiles, SoxFixturesLoad) {
  struct Case {
    const char* file;
    std::uint16_t tag, channels, bits;
    std::uint32_t rate;
  };
  // The ADPCM files keep their own tag and 4 bits, while the A-law file is expected as 16-bit PCM
  // because loading expands it.
  const Case cases[] = {
      {"ima_adpcm.wav", 17, 1, 4, 22050},
      {"ms_adpcm.wav", 2, 1, 4, 22050},
      {"pcm8_stereo.wav", 1, 2, 8, 11025},
      {"alaw.wav", 1, 1, 16, 8000},  // expanded
  };
  for (const Case& c : cases) {
    FakeLog log;
    FakeDialog dialog;
    TWave w;
    w.LoadFromFile(std::string(LETTRINO_FIXTURES) + "/sound/" + c.file);
    EXPECT_TRUE(Reports(log).empty()) << c.file;
    EXPECT_EQ(w.Format.FormatTag, c.tag) << c.file;
    EXPECT_EQ(w.Format.Channels, c.channels) << c.file;
    EXPECT_EQ(w.Format.BitsPerSample, c.bits) << c.file;
    EXPECT_EQ(w.Format.SamplesPerSec, c.rate) << c.file;
    EXPECT_GT(w.DataSize, 0u) << c.file;
    // The rate doubles as a key to the duration: the 8000 Hz fixture lasts 50 ms, the others 100.
    EXPECT_NEAR(double(w.GetLength()), c.rate == 8000 ? 50 : 100, 1) << c.file;
  }
}

TEST(WaveLoad, UnknownIdsAreNamedOnceAndAFewAtMost) {
  FakeLog log;
  FakeDialog dialog;
  std::vector<TBytes> chunks{Chunk("fmt ", FmtBody(1, 1, 8000, 16))};
  // Seven chunks carry six different ids. The repeated "junk" is named once, reports end after
  // four names, and the walk must still go on to the data chunk.
  for (const char* id : {"junk", "junk", "bext", "cue ", "smpl", "inst", "PAD "}) chunks.push_back(Chunk(id, {0, 0}));
  chunks.push_back(Chunk("data", Samples16({1})));
  LOAD(w, Riff(chunks));
  EXPECT_EQ(Reports(log), (std::vector<std::string>{"Unknown chunk id 'junk' in file 'x.wav'!",
                                                    "Unknown chunk id 'bext' in file 'x.wav'!",
                                                    "Unknown chunk id 'cue ' in file 'x.wav'!",
                                                    "Unknown chunk id 'smpl' in file 'x.wav'!"}));
  EXPECT_EQ(w.DataSize, 2u);
}
