// The shipped content: every board character has a word, a picture and a recording under the
// names the program derives from the word, and each file is what the readers expect.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder comes from a compile-time macro, so the tests read the source tree from whatever
// directory they are started in.
const fs::path ContentDir = fs::path(LETTRINO_SOURCE_DIR) / "content";
const std::string_view BoardChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A file that cannot be opened gives an empty vector, not an error; the header readers below then
// reject it for its missing signature or mark.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A bounds-checked little or big-endian reader over a byte block; a read past the end fails.
class Cursor {
 public:
  // Only a reference is kept, so the vector must outlive the cursor and a temporary must not be
  // passed in.
  Cursor(const std::vector<uint8_t>& bytes, size_t pos = 0) : bytes_(bytes), pos_(pos) {}
  // The position is compared first and then subtracted, because pos_ + n could wrap for a huge n.
  // With 10 bytes and position 8, n = 2 passes and n = 3 fails.
  bool Has(size_t n) const { return pos_ <= bytes_.size() && n <= bytes_.size() - pos_; }
  size_t Pos() const { return pos_; }
  // A failed call leaves the position where it was, as in the readers below, so nothing is
  // consumed in part.
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  std::optional<std::string> Tag(size_t n) {
    if (!Has(n)) return std::nullopt;
    std::string s(bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
    pos_ += n;
    return s;
  }
  // At most 4 bytes fit the result, and a larger n would shift too far. Bytes 22 56 00 00 (hex)
  // give 0x5622 = 22050.
  std::optional<uint32_t> LE(size_t n) {
    if (!Has(n)) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }
  // Each step moves the earlier bytes up by eight bits, so the first byte ends highest: 00 00 02
  // 00 gives 512.
  std::optional<uint32_t> BE(size_t n) {
    if (!Has(n)) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | bytes_[pos_ + i];
    pos_ += n;
    return v;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_;
};

// The look-alikes of the windows-1250 letters that Czech words use, as the program's table
// gives them. A letter missing here makes the test fail, so that a new word is checked by hand
// against the table before it ships.
const std::map<std::string, char> LookAlikes = {
    {"á", 'a'}, {"č", 'c'}, {"ď", 'd'}, {"é", 'e'}, {"ě", 'e'}, {"í", 'i'}, {"ň", 'n'},
    {"ó", 'o'}, {"ř", 'r'}, {"š", 's'}, {"ť", 't'}, {"ú", 'u'}, {"ů", 'u'}, {"ý", 'y'},
    {"ž", 'z'}, {"Á", 'A'}, {"Č", 'C'}, {"Ď", 'D'}, {"É", 'E'}, {"Ě", 'E'}, {"Í", 'I'},
    {"Ň", 'N'}, {"Ó", 'O'}, {"Ř", 'R'}, {"Š", 'S'}, {"Ť", 'T'}, {"Ú", 'U'}, {"Ů", 'U'},
    {"Ý", 'Y'}, {"Ž", 'Z'},
};

// The file-name stem of a UTF-8 word, or nothing if it holds a character without a known
// look-alike.
std::optional<std::string> AsciiName(std::string_view word) {
  std::string out;
  for (size_t i = 0; i < word.size();) {
    const auto lead = static_cast<unsigned char>(word[i]);
    if (lead < 0x80) {
      out += word[i++];
      continue;
    }
    // The lead byte tells how long the letter is. The table holds two-byte letters only, so a
    // longer one, or a stray continuation byte, fails the lookup and refuses the whole word.
    const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A letter cut off at the end of the word is refused before substr could return a shortened
    // key.
    if (i + len > word.size()) return std::nullopt;
    const auto it = LookAlikes.find(std::string(word.substr(i, len)));
    if (it == LookAlikes.end()) return std::nullopt;
    out += it->second;
    i += len;
  }
  return out;
}

struct Row {
  char key;
  std::string word;
};

// The letter table as the program reads it: comment and empty lines skipped; the first of
// tab, comma or semicolon outside quotes ends the key field; the key is its first character.
std::optional<std::vector<Row>> ReadLetterTable(const fs::path& path, std::string& error) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  // The size is tested first so the three bytes exist. A missing table file also ends here, since
  // it reads as empty.
  if (bytes.size() < 3 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF) {
    error = "no UTF-8 byte-order mark";
    return std::nullopt;
  }
  std::vector<Row> rows;
  std::string text(bytes.begin() + 3, bytes.end());
  size_t start = 0;
  while (start < text.size()) {
    // CR and LF each end a line. For CR LF the second one yields an empty line, which is skipped
    // below, so both styles of line end give the same rows.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Starting with one empty field means fields.back() is valid from the first character on.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        // Inside quotes a doubled quote stands for one quote, and ++i consumes its second half:
        // "a""b" is read as a"b. Separators in here are plain text.
        if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
        else if (c == '"') quoted = false;
        else fields.back() += c;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '\t' || c == ',' || c == ';') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    // An empty key must be caught before fields[0][0] is taken below. An empty word is let through
    // here and caught by CheckWordSet; columns after the second are ignored.
    if (fields.size() < 2 || fields[0].empty()) {
      error = "row without key and word: " + line;
      return std::nullopt;
    }
    rows.push_back({fields[0][0], fields[1]});
  }
  return rows;
}

struct PngInfo {
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colourType = 0;
  bool transparency = false;  // an alpha channel or a tRNS chunk
};

// Walks the chunks from the signature to IEND and keeps only what the picture checks need. A file
// without IEND runs out of bytes and is reported as truncated, so a result means the chunk chain
// is complete.
std::optional<PngInfo> ReadPngHeader(const fs::path& path, std::string& error) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
    error = "no PNG signature";
    return std::nullopt;
  }
  Cursor cur(bytes, 8);
  PngInfo info;
  bool first = true, sawEnd = false;
  while (!sawEnd) {
    const auto length = cur.BE(4);
    const auto type = cur.Tag(4);
    // The length field counts only the data, so 4 more bytes are needed for the checksum behind
    // it. An empty IEND chunk still needs those 4.
    if (!length || !type || !cur.Has(size_t(*length) + 4)) {
      error = "truncated chunk";
      return std::nullopt;
    }
    // Since IHDR has to come first, width, height and depth are filled in whenever the loop ends
    // normally.
    if (first && *type != "IHDR") {
      error = "first chunk is not IHDR";
      return std::nullopt;
    }
    if (*type == "IHDR") {
      // A second cursor reads the fields, so cur stays at the start of the data for the common
      // Skip below. The length check and the Has above guarantee the 13 bytes, which is why the
      // results are dereferenced without a test.
      Cursor ihdr(bytes, cur.Pos());
      if (*length != 13) {
        error = "IHDR of wrong length";
        return std::nullopt;
      }
      info.width = *ihdr.BE(4);
      info.height = *ihdr.BE(4);
      info.bitDepth = uint8_t(*ihdr.BE(1));
      info.colourType = uint8_t(*ihdr.BE(1));
      // Type 4 is grey with alpha and type 6 is colour with alpha; other types are transparent
      // only through a tRNS chunk.
      info.transparency = info.colourType == 4 || info.colourType == 6;
    }
    if (*type == "tRNS") info.transparency = true;
    if (*type == "IEND") sawEnd = true;
    first = false;
    cur.Skip(size_t(*length) + 4);
  }
  return info;
}

struct WaveInfo {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0, dataBytes = 0;
  size_t dataOffset = 0;
  // Mono 16-bit sound at 22050 Hz takes 44100 bytes a second, so 88200 bytes last 2 seconds. The
  // division is in double: a zero rate gives infinity or NaN, and both fail the range test in
  // ExpectRecording.
  double Seconds() const { return double(dataBytes) / (rate * channels * (bits / 8)); }
};

std::optional<WaveInfo> ReadWaveHeader(const fs::path& path, std::string& error) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  Cursor cur(bytes);
  const auto riff = cur.Tag(4);
  const auto riffSize = cur.LE(4);
  const auto wave = cur.Tag(4);
  // riffSize needs no test of its own: had it failed, fewer than 4 bytes would be left and the
  // WAVE tag would have failed too.
  if (!riff || *riff != "RIFF" || !wave || *wave != "WAVE") {
    error = "no RIFF/WAVE header";
    return std::nullopt;
  }
  // The size field leaves out the 8 bytes of the RIFF tag and of itself: a file of 88244 bytes
  // must say 88236.
  if (size_t(*riffSize) + 8 != bytes.size()) {
    error = "RIFF size does not match the file";
    return std::nullopt;
  }
  WaveInfo info;
  bool sawFormat = false, sawData = false;
  while (cur.Has(8)) {
    const auto id = cur.Tag(4);
    const auto size = cur.LE(4);
    if (!cur.Has(*size)) {
      error = "chunk " + *id + " runs past the end";
      return std::nullopt;
    }
    if (*id == "fmt ") {
      Cursor fmt(bytes, cur.Pos());
      info.format = uint16_t(*fmt.LE(2));
      info.channels = uint16_t(*fmt.LE(2));
      info.rate = *fmt.LE(4);
      fmt.Skip(6);  // byte rate, block align
      info.bits = uint16_t(*fmt.LE(2));
      sawFormat = true;
    } else if (*id == "data") {
      // Requiring fmt first means the sample layout is known by the time the data is found.
      if (!sawFormat) {
        error = "data before fmt";
        return std::nullopt;
      }
      info.dataBytes = *size;
      info.dataOffset = cur.Pos();
      sawData = true;
    }
    // RIFF chunks are padded to an even length and the size does not count the pad byte: a chunk
    // of 5 bytes is stepped over as 6.
    cur.Skip(*size + (*size & 1));
  }
  if (!sawFormat || !sawData) {
    error = "missing fmt or data chunk";
    return std::nullopt;
  }
  return info;
}

// A failed ASSERT leaves only this helper, so a caller's loop goes on and one run reports every
// bad picture. The longer side counts: 512 x 300 meets a minimum of 512. Passing false for
// wantTransparency does not forbid transparency.
void ExpectPicture(const fs::path& path, uint32_t minLongSide, bool wantTransparency) {
  std::string error;
  const auto png = ReadPngHeader(path, error);
  ASSERT_TRUE(png) << path << ": " << error;
  EXPECT_GE(std::max(png->width, png->height), minLongSide) << path;
  EXPECT_EQ(png->bitDepth, 8) << path;
  if (wantTransparency) {
    EXPECT_TRUE(png->transparency) << path << ": no transparent background";
  }
}

void ExpectRecording(const fs::path& path, double minSeconds, double maxSeconds) {
  std::string error;
  const auto wave = ReadWaveHeader(path, error);
  ASSERT_TRUE(wave) << path << ": " << error;
  EXPECT_EQ(wave->format, 1) << path << ": not PCM";
  EXPECT_EQ(wave->channels, 1) << path;
  EXPECT_EQ(wave->rate, 22050u) << path;
  EXPECT_EQ(wave->bits, 16) << path;
  EXPECT_GE(wave->Seconds(), minSeconds) << path;
  EXPECT_LE(wave->Seconds(), maxSeconds) << path;
}

// A spoken word as the generator finishes it: trimmed to the speech with a short quiet lead-in
// and tail (the player never starts or stops mid-wave, and a key press is heard at once),
// unclipped, and about as loud as every other word.
void ExpectFinishedWord(const fs::path& path) {
  std::string error;
  const auto wave = ReadWaveHeader(path, error);
  ASSERT_TRUE(wave) << path << ": " << error;
  // The loop below takes each pair of bytes as one sample, which holds only for 16-bit mono PCM,
  // so other formats stop here.
  ASSERT_TRUE(wave->format == 1 && wave->bits == 16 && wave->channels == 1) << path;
  const std::vector<uint8_t> bytes = ReadAll(path);
  std::vector<int> samples;
  // Samples are stored low byte first, and the cast to int16_t restores the sign: FF FF becomes
  // -1. ReadWaveHeader has checked that the data lies within the file; the i + 1 test drops an odd
  // last byte.
  for (size_t i = wave->dataOffset; i + 1 < wave->dataOffset + wave->dataBytes; i += 2)
    samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
  ASSERT_FALSE(samples.empty()) << path;

  const int audible = 328;  // 1 % of full scale
  // first starts at the sample count as a mark for "nothing audible found", which the silence
  // check after the loop relies on.
  size_t first = samples.size(), last = 0;
  double peak = 0, energy = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const int a = std::abs(samples[i]);
    if (a >= audible) {
      first = std::min(first, i);
      last = i;
    }
    peak = std::max(peak, double(a));
    energy += double(samples[i]) * samples[i];
  }
  // Passing this also means peak and energy are above zero, so the logarithms below are finite.
  ASSERT_LT(first, samples.size()) << path << ": silent";
  // As a double it makes the divisions below give fractions of a second. At 22050 Hz the lead-in
  // must be 662 to 2205 samples and the tail 2205 to 6615.
  const double rate = wave->rate;
  EXPECT_GE(first / rate, 0.03) << path << ": starts without a quiet lead-in";
  EXPECT_LE(first / rate, 0.10) << path << ": silence before the word";
  EXPECT_GE((samples.size() - 1 - last) / rate, 0.10) << path << ": stops without a quiet tail";
  EXPECT_LE((samples.size() - 1 - last) / rate, 0.30) << path << ": silence after the word";
  // Decibels relative to full scale, 32768. The limit of -0.95 dB allows a peak of about 29370.
  const double peakDb = 20 * std::log10(peak / 32768);
  // The average runs over the whole recording, quiet lead-in and tail included. The window of -22
  // to -18 dB is an RMS of roughly 2600 to 4130.
  const double rmsDb = 20 * std::log10(std::sqrt(energy / samples.size()) / 32768);
  EXPECT_LE(peakDb, -0.95) << path << ": no headroom, may be clipped";
  EXPECT_GE(rmsDb, -22.0) << path << ": much quieter than the other words";
  EXPECT_LE(rmsDb, -18.0) << path << ": much louder than the other words";
}

// Looks in the folder itself, not below it. The extension is given with its dot and case matters;
// a missing folder throws. The set makes the listing order irrelevant when CheckWordSet compares
// names.
std::set<std::string> FilesWithExtension(const fs::path& folder, const std::string& ext) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ext) names.insert(entry.path().filename().string());
  return names;
}

// One word set: the Czech content itself, or a pack with the same folders under packs/.
void CheckWordSet(const fs::path& root) {
  SCOPED_TRACE(root.string());
  std::string error;
  const auto rows = ReadLetterTable(root / "Data" / "LetterWords.csv", error);
  ASSERT_TRUE(rows) << error;

  std::map<char, std::string> words;
  for (const Row& row : *rows) {
    EXPECT_NE(BoardChars.find(row.key), std::string_view::npos) << "row for a non-board key " << row.key;
    // emplace does not overwrite, so after a duplicate is reported the first row's word is the one
    // checked further on.
    EXPECT_TRUE(words.emplace(row.key, row.word).second) << "second row for " << row.key;
  }

  std::set<std::string> pictures, recordings;
  // Going by the board characters, not by the rows, is what finds a missing row. A failed ASSERT
  // in this loop leaves CheckWordSet, so the leftover checks after it do not run then.
  for (char c : BoardChars) {
    SCOPED_TRACE(std::string("key ") + c);
    const auto it = words.find(c);
    ASSERT_NE(it, words.end()) << "no row";
    ASSERT_FALSE(it->second.empty()) << "empty word";
    const auto name = AsciiName(it->second);
    ASSERT_TRUE(name) << it->second << " has a letter without a look-alike";
    // Digits are exempt, as their words need not begin with the digit. The ASCII name is compared,
    // so "Čáp" fits key C; a lower-case initial would fail.
    if (c >= 'A' && c <= 'Z') {
      EXPECT_EQ((*name)[0], c) << it->second << " does not begin with its key";
    }
    // Different words can fall together once the accents go: "Pás" and "Pas" both give Pas, and
    // two keys would then use the same files.
    EXPECT_TRUE(pictures.insert(*name + ".png").second) << "two keys share " << *name;
    recordings.insert(*name + ".wav");
    ExpectPicture(root / "Graphics" / "Pictures" / (*name + ".png"), 512, true);
    ExpectRecording(root / "Sounds" / (*name + ".wav"), 0.2, 3.0);
    ExpectFinishedWord(root / "Sounds" / (*name + ".wav"));
  }
  // Nothing left over from words that were renamed.
  EXPECT_EQ(FilesWithExtension(root / "Graphics" / "Pictures", ".png"), pictures);
  // The button clicks share this folder but belong to no word, so they are taken out before the
  // comparison; ButtonClicksAreShortPcm covers them.
  std::set<std::string> sounds = FilesWithExtension(root / "Sounds", ".wav");
  sounds.erase("BDown.wav");
  sounds.erase("BUp.wav");
  EXPECT_EQ(sounds, recordings);
}

}  // namespace

TEST(AsciiName, FollowsTheLookAlikeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"Čáp", "Cap"}, {"Tučňák", "Tucnak"}, {"Loď", "Lod"}, {"Nůžky", "Nuzky"},
      {"ŘEŤÍZEK", "RETIZEK"}, {"Ďábel", "Dabel"}, {"Yo-yo", "Yo-yo"}, {"Sýr", "Syr"},
  };
  // An optional without a value equals no string, so a refused word fails here too.
  for (const auto& [word, name] : cases) EXPECT_EQ(AsciiName(word), name) << word;
  EXPECT_FALSE(AsciiName("Ärger")) << "a letter outside the table is refused, not guessed";
}

TEST(Content, CzechWordsHavePicturesAndRecordings) { CheckWordSet(ContentDir); }

TEST(Content, EnglishPackHasPicturesAndRecordings) { CheckWordSet(ContentDir / "packs" / "en"); }

TEST(Content, ButtonClicksAreShortPcm) {
  for (const char* name : {"BDown.wav", "BUp.wav"}) {
    // The clicks are checked for format and length only, not for the lead-in, tail and loudness
    // asked of words.
    ExpectRecording(ContentDir / "Sounds" / name, 0.01, 0.2);
    ExpectRecording(ContentDir / "packs" / "en" / "Sounds" / name, 0.01, 0.2);
  }
}

TEST(Content, MenuImagesExistForEveryCommonEntry) {
  for (const char* name :
       {"Restart", "Exit", "GlobalOptions", "Sounds", "ViewIniFile", "ViewLogFile",
        "ViewAllLogFiles", "LoggingLevel", "WebHomepage", "LocalHomepage", "Messages",
        "Parameters", "CheckForUpdate", "About", "HideMainMenu", "FullScreen", "ChildMode", "OK",
        "Cancel", "Apply", "Yes", "No"}) {
    ExpectPicture(ContentDir / "Graphics" / "Images" / (std::string(name) + ".png"), 32, true);
  }
}

TEST(Content, FormGraphicsAreValid) {
  ExpectPicture(ContentDir / "Graphics" / "Form.png", 64, false);
  ExpectPicture(ContentDir / "Graphics" / "Logo.png", 256, false);
  ExpectPicture(ContentDir / "Graphics" / "Lettrino.png", 128, true);

  const std::vector<uint8_t> ico = ReadAll(ContentDir / "Graphics" / "Lettrino.ico");
  Cursor cur(ico);
  EXPECT_EQ(cur.LE(2), 0u);
  EXPECT_EQ(cur.LE(2), 1u) << "not an icon resource";
  // The ICO header is three 16-bit numbers: zero, the type (1 for an icon) and the count of
  // directory entries that follow.
  const auto count = cur.LE(2);
  ASSERT_TRUE(count && *count > 0);
  for (uint32_t i = 0; i < *count; ++i) {
    // Each directory entry has 16 bytes. The first 8 describe the image's shape and are passed
    // over; its size and offset follow, in that order.
    ASSERT_TRUE(cur.Skip(8));
    const auto size = cur.LE(4), offset = cur.LE(4);
    ASSERT_TRUE(size && offset);
    // The sum is made in 64 bits because two 32-bit values could wrap and seem to fit.
    EXPECT_LE(uint64_t(*offset) + *size, ico.size()) << "icon image " << i << " past the end";
  }
}

// Every argument is a parameter by the prefix rule: the help page says so in both languages and
// names each parameter, and nowhere calls an argument a file the program opens.
TEST(Content, ReadMeSaysWhatTheArgumentsDo) {
  const std::vector<uint8_t> bytes = ReadAll(ContentDir / "ReadMe" / "index.html");
  const std::string html(bytes.begin(), bytes.end());
  // The texts are matched byte for byte, line break included, so rewrapping the sentence in the
  // page breaks this test even if its words stay the same.
  for (const char* needle : {"<code>-Help</code>", "<code>-Minimized</code>", "<code>-Exit</code>",
                             "<code>-ChildMode</code>", "<code>-Log=</code>", "<code>help.txt</code>",
                             "Every\nargument is a parameter", "Každý argument je parametr"})
    EXPECT_NE(html.find(needle), std::string::npos) << needle;
  EXPECT_EQ(html.find("files handed"), std::string::npos);
}

TEST(Content, ReadMeNamesTheLinuxFolders) {
  const std::vector<uint8_t> bytes = ReadAll(ContentDir / "ReadMe" / "index.html");
  const std::string html(bytes.begin(), bytes.end());
  for (const char* needle : {"~/.config/Lettrino/", "~/.local/state/Lettrino/", "Log/Lettrino.log",
                             "LetterWords.csv", "lang=\"cs\"", "lang=\"en\""})
    EXPECT_NE(html.find(needle), std::string::npos) << needle;
}
