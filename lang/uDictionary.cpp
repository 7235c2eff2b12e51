/*
 * Turns English interface texts into the current language by covering them from left to right with
 * keys from CSV files. The language list is read when the dictionary is built, the entries only
 * when Translate first needs them; FLoadState goes 0, 1, 2 for not read, being read and ready. The
 * index vectors hold positions in FEntries, so SortEntries has to run after the entries change and
 * before the next search. Changing the language or destroying the dictionary first writes loaded
 * entries to the per-user file.
 */
#include "lang/uDictionary.h"

#include <algorithm>
#include <numeric>

#include "common/uLogger.h"
#include "common/uStrings.h"
#include "common/uTranslate.h"
#include "graphics/uText.h"
#include "lang/uTranslate.h"
#include "storage/uCSVFile.h"
#include "storage/uFiles.h"

TDictionary* Dictionary = nullptr;

namespace {

const std::string LanguagesFolder = "Languages/";

constexpr char FoldCase(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C; }

std::string Folded(const std::string& S) {
  std::string result = S;
  for (char& c : result) c = FoldCase(c);
  return result;
}

// The first Count characters of a UTF-8 text (a character is a lead byte with its
// continuation bytes).
std::string CutCharacters(const std::string& S, std::size_t Count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    // Continuation bytes are not counted, so the cut falls before a lead byte and never splits a
    // character. With Count 2, "čeh" takes four bytes: the counter is 2 on reaching h at byte 3,
    // and the first 3 bytes, "če", are returned.
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80 && characters++ == Count) return S.substr(0, i);
  }
  return S;
}

// A name becomes part of file names that are read and written: one that could leave the
// languages folder, or that holds control characters, is refused.
bool UsableName(const std::string& Name) {
  if (Name == "." || Name == "..") return false;
  return std::none_of(Name.begin(), Name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127;
  });
}

bool IsWordChar(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }

// Before and After are the bytes around a key; 0 stands for the start or the end of the text.
bool AtWordBoundary(unsigned char Before, unsigned char After) {
  // Digits and punctuation count as boundaries, but a neighbouring byte of 128 or more does not,
  // since it may belong to an accented letter. A "/" before the key also bars it, while one after
  // it does not.
  return !IsWordChar(Before) && !IsWordChar(After) && Before < 128 && After < 128 && Before != '/';
}

bool KeyAt(const std::string& S, std::size_t Pos, const std::string& Key) {
  if (Key.size() > S.size() - Pos) return false;
  for (std::size_t i = 0; i < Key.size(); ++i)
    if (FoldCase(S[Pos + i]) != FoldCase(Key[i])) return false;
  return true;
}

void AppendQuoted(std::string& Out, const std::string& Text) {
  for (char c : Text) {
    if (c == '"') Out += '"';
    Out += c;
  }
}

// Replaces the key found at Pos (when it stands at a word boundary) and returns the position
// just past what stands there now.
std::size_t ReplaceAt(std::string& S, std::size_t Pos, const TDictEntry& Entry) {
  const std::size_t end = Pos + Entry.English.size();
  const unsigned char before = Pos > 0 ? static_cast<unsigned char>(S[Pos - 1]) : 0;
  const unsigned char after = end < S.size() ? static_cast<unsigned char>(S[end]) : 0;
  // The key is stepped over untranslated and no shorter key is tried. With the key "File" and the
  // text "Filename", the "n" blocks it and 4 is returned; the scan goes on at "n" and fails unless
  // a key fits there.
  if (!AtWordBoundary(before, after)) return end;
  S.replace(Pos, Entry.English.size(), Entry.Translation);
  return Pos + Entry.Translation.size();
}

}  // namespace

TDictionary::TDictionary() { ReadLanguages(); }

TDictionary::~TDictionary() { SaveDictionary(CurrentLanguage()); }

void TDictionary::ReadLanguages() {
  FLanguages.clear();
  const std::string fileName = ExeDir + LanguagesFolder + "Codes.csv";
  if (!FileExists(fileName)) return;
  TCSVFile csv(2);
  if (!csv.Open(fileName)) return;
  std::vector<std::string> row;
  while (csv.ReadLine(row)) {
    if (row[0].empty()) continue;
    TLanguage language;
    language.Code = CutCharacters(row[0], MaxCodeLength);
    language.Name = CutCharacters(row[1].empty() ? row[0] : row[1], MaxNameLength);
    if (!UsableName(language.Name)) {
      MainLogAdd("Language name '" + language.Name + "' in " + fileName + " cannot name a file; row skipped",
                 mlWarning);
      continue;
    }
    FLanguages.push_back(std::move(language));
  }
}

std::string TDictionary::LanguageName(int Index) const {
  if (Index == -2) return "Default";
  if (Index == -1) return "English";
  if (Index >= 0 && Index < LanguageCount()) return FLanguages[static_cast<std::size_t>(Index)].Name;
  return "Unknown";
}

std::string TDictionary::LanguageNames() const {
  std::string names;
  for (int i = -2; i < LanguageCount(); ++i) {
    if (i > -2) names += '\t';
    names += LanguageName(i);
  }
  return names;
}

// Names are tried before numbers, so a language named "1" would win over index 1. With three
// languages "2" gives 2, while "3" is outside the list and gives -2.
int TDictionary::LanguageIndexOf(const std::string& Text) const {
  for (int i = -2; i < LanguageCount(); ++i)
    if (LanguageName(i) == Text) return i;
  const bool number = !Text.empty() && Text.find_first_not_of("+-0123456789") == std::string::npos;
  const int index = number ? DecimalToInt(Text) : -2;
  return index >= -2 && index < LanguageCount() ? index : -2;
}

void TDictionary::SetLanguage(int Index) {
  if (Index == FLanguageIndex) return;
  // Has to come first: CurrentLanguage depends on the old FLanguageIndex, SaveDictionary writes
  // only while FLoadState is 2, and the saved text is built from FEntries.
  SaveDictionary(CurrentLanguage());
  FLoadState = 0;
  FEntries.clear();
  SortEntries();
  FLanguageIndex = Index;
}

// The pointer leads into FLanguages, so it must not be kept across ReadLanguages, which refills
// that list.
const TLanguage* TDictionary::CurrentLanguage() const {
  if (FLanguages.empty()) return nullptr;
  const int index = FLanguageIndex == -2 ? DefaultLanguage() : FLanguageIndex;
  if (index < 0 || index >= LanguageCount()) return nullptr;
  return &FLanguages[static_cast<std::size_t>(index)];
}

void TDictionary::ReadDictionaryFile(const std::string& FileName) {
  if (!FileExists(FileName)) return;
  TCSVFile csv(2);
  if (!csv.Open(FileName)) return;
  std::vector<std::string> row;
  while (csv.ReadLine(row)) FEntries.push_back({row[0], row[1]});
}

void TDictionary::AddEntry(std::string English, std::string Translation) {
  FEntries.push_back({std::move(English), std::move(Translation)});
}

void TDictionary::SortEntries() {
  const std::size_t count = FEntries.size();
  FOrder.resize(count);
  std::iota(FOrder.begin(), FOrder.end(), 0u);
  // The order among equal lengths is ours to choose: earlier entries first, so that the
  // program's own file wins over the shared ones, and the indexed search can match it.
  std::stable_sort(FOrder.begin(), FOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return FEntries[a].English.size() > FEntries[b].English.size();
  });
  FKeyLengths.resize(count);
  for (std::size_t i = 0; i < count; ++i) FKeyLengths[i] = static_cast<std::uint32_t>(FEntries[FOrder[i]].English.size());

  // An empty key would fit everywhere without moving the scan on; it never fits.
  FFolded.assign(count, std::string());
  FSorted.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (FEntries[i].English.empty()) continue;
    FFolded[i] = Folded(FEntries[i].English);
    FSorted.push_back(i);
  }
  std::sort(FSorted.begin(), FSorted.end(), [&](std::uint32_t a, std::uint32_t b) {
    // std::string compares bytes as unsigned, the order that byteAt and FFirstByte rely on as
    // well. The index breaks ties, so the earliest of equal keys leads its group.
    const int c = FFolded[a].compare(FFolded[b]);
    return c != 0 ? c < 0 : a < b;
  });
  FFirstByte.assign(257, 0);
  // Counts each first byte one slot up, then sums, so slot c ends as the number of keys that start
  // below c. Keys "a", "a" and "c" (bytes 97, 97, 99) give 0 in slot 97, 2 in slots 98 and 99, and
  // 3 in slot 100: "a" has the run 0 to 2 and "c" the run 2 to 3, ends excluded.
  for (std::uint32_t index : FSorted) ++FFirstByte[static_cast<unsigned char>(FFolded[index][0]) + 1];
  for (std::size_t c = 1; c < FFirstByte.size(); ++c) FFirstByte[c] += FFirstByte[c - 1];
}

// Narrows the sorted keys byte by byte with binary searches, instead of looking at each key. Pos
// must lie inside S and SortEntries must have run, since FFirstByte is empty until then.
std::int64_t TDictionary::LongestKeyAt(const std::string& S, std::size_t Pos) const {
  const unsigned char first = static_cast<unsigned char>(FoldCase(S[Pos]));
  std::size_t lo = FFirstByte[first], hi = FFirstByte[first + 1];
  std::int64_t best = -1;
  // [lo, hi) holds the keys that agree with S on their first depth bytes; sorted, a key of
  // exactly that length comes first, and among equal keys the earliest entry.
  for (std::size_t depth = 1; lo < hi; ++depth) {
    // A longer match overwrites a shorter one. For "Open file" with the keys "Open" and "Open
    // file", best is set at depth 4 and again at depth 9, where the text ends.
    if (FFolded[FSorted[lo]].size() == depth) best = static_cast<std::int64_t>(lo);
    if (Pos + depth >= S.size()) break;
    const char c = FoldCase(S[Pos + depth]);
    // Byte `depth` of a key, -1 for a key that ends before it.
    auto byteAt = [&](std::uint32_t index) {
      const std::string& key = FFolded[index];
      return depth < key.size() ? static_cast<int>(static_cast<unsigned char>(key[depth])) : -1;
    };
    const int want = static_cast<unsigned char>(c);
    const auto begin = FSorted.begin();
    lo = static_cast<std::size_t>(std::lower_bound(begin + lo, begin + hi, want,
                                                   [&](std::uint32_t index, int v) { return byteAt(index) < v; }) - begin);
    hi = static_cast<std::size_t>(std::upper_bound(begin + lo, begin + hi, want,
                                                   [&](int v, std::uint32_t index) { return v < byteAt(index); }) - begin);
  }
  return best;
}

// With "File" as "Soubor" and "menu" as "nabidka", "File menu" first becomes "Soubor menu" with p
// at 6; the blank moves p to 7, "menu" is replaced and p reaches 14, the end. One blank is skipped
// per step, so a second one in a row must begin a key.
bool TDictionary::ReplaceKnownTexts(std::string& S) const {
  std::size_t p = 0;
  // The condition leaves a last single character unsearched, so a closing "." or ":" needs no key
  // and a one-character text counts as covered.
  while (p + 1 < S.size()) {
    if (S[p] == ' ') ++p;
    const std::int64_t found = LongestKeyAt(S, p);
    if (found < 0) return false;
    p = ReplaceAt(S, p, FEntries[FSorted[static_cast<std::size_t>(found)]]);
  }
  return true;
}

bool TDictionary::ReplaceKnownTextsLinear(std::string& S) const {
  std::size_t p = 0;
  while (p + 1 < S.size()) {
    if (S[p] == ' ') ++p;
    bool fitted = false;
    for (std::uint32_t index : FOrder) {
      const TDictEntry& entry = FEntries[index];
      if (entry.English.empty() || !KeyAt(S, p, entry.English)) continue;
      p = ReplaceAt(S, p, entry);
      fitted = true;
      break;
    }
    if (!fitted) return false;
  }
  return true;
}

// CurrentLanguage must not be nullptr here; Translate tests that before it calls. State 1 makes a
// Translate call that arrives during the reading return its text instead of starting another load.
void TDictionary::Load() {
  FLoadState = 1;
  FEntries.clear();
  const TLanguage& language = *CurrentLanguage();
  ReadDictionaryFile(ExeDir + language.Name + ".csv");
  ReadDictionaryFile(ExeDir + LanguagesFolder + "Common" + language.Name + ".csv");
  ForceDirs(AppDataDir + LanguagesFolder);
#ifdef LETTRINO_ONLINE_TRANSLATION
  ReadDictionaryFile(SavedFileName(language));
#else
  ReadDictionaryFile(ExeDir + LanguagesFolder + language.Name + ".csv");
#endif
  SortEntries();
  FLoadState = 2;
}

std::string TDictionary::Translate(const std::string& Text) {
  const TLanguage* language = CurrentLanguage();
  if (language == nullptr) return Text;
  if (FLoadState == 0) Load();
  if (FLoadState == 1) return Text;

  std::string t = DelAmpersands(Text);
  bool dots = false;
  // Looks for the first "...", which has to be the very end: "Open..." is searched as "Open",
  // while "Wait...." with four dots keeps them all.
  if (t.size() >= 3 && t.find("...") == t.size() - 3) {
    t.resize(t.size() - 3);
    dots = true;
  }
  std::string covered = t;
  if (ReplaceKnownTexts(covered)) return dots ? covered + "..." : covered;

  if (OnlineQuery) {
    std::string answer, errorText;
    OnlineQuery(t, "en|" + language->Code, answer, errorText);
    // Stored under the whole stripped text; this call still returns Text, and a later one can find
    // the answer. OnlineQuery must have filled answer before it returns.
    AddEntry(t, answer.empty() ? Text : answer);
    SortEntries();
  }
  return Text;
}

std::string TDictionary::SavedFileName(const TLanguage& Language) const {
  return AppDataDir + LanguagesFolder + Language.Name + ".csv";
}

std::string TDictionary::DictionaryText(const TLanguage& Language) const {
  std::string text = "#en," + Language.Code + "\r\n";
  for (const TDictEntry& entry : FEntries) {
    text += '"';
    AppendQuoted(text, entry.English);
    text += "\",\"";
    AppendQuoted(text, entry.Translation);
    text += "\"\r\n";
  }
  return text;
}

void TDictionary::SaveDictionary(const TLanguage* Language) {
  // Before the files were read the copy would hold the header alone and wipe what an earlier
  // run collected.
  if (Language == nullptr || FLoadState != 2) return;
  ForceDirs(AppDataDir + LanguagesFolder);
  WriteStringToFile(SavedFileName(*Language), DictionaryText(*Language), false, 1);
}

TPluralForm PluralForm(const std::string& LanguageCode, std::uint64_t Count) {
  if (LanguageCode == "cs" || LanguageCode == "sk") return Count == 1 ? pfOne : Count >= 2 && Count <= 4 ? pfFew : pfOther;
  return Count == 1 ? pfOne : pfOther;
}

void CreateDictionary() {
  if (Dictionary != nullptr) return;
  Dictionary = new TDictionary;
#ifdef LETTRINO_ONLINE_TRANSLATION
  Dictionary->OnlineQuery = [](const std::string& Text, const std::string& LangPair, std::string& Translation,
                               std::string& ErrorText) {
    TranslateOnline(LETTRINO_TRANSLATION_SERVICE, Text, LangPair, Translation, ErrorText);
  };
#endif
  SetTranslator([](const std::string& Text) { return Dictionary != nullptr ? Dictionary->Translate(Text) : Text; });
  SetPluralRule([](std::uint64_t Count) {
    const TLanguage* language = Dictionary != nullptr ? Dictionary->CurrentLanguage() : nullptr;
    return PluralForm(language != nullptr ? language->Code : std::string(), Count);
  });
}

void FreeDictionary() {
  // Taken out before the delete, so that no translation or plural call reaches the dictionary
  // while its destructor saves the entries.
  SetTranslator({});
  SetPluralRule({});
  delete Dictionary;
  Dictionary = nullptr;
}
