// The interface dictionary: a flat list of (English, translation) pairs read from CSV files,
// and the translation of texts by covering them with known keys at word boundaries. Texts are
// UTF-8; the word-boundary rule looks at bytes as they stand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/uTranslate.h"

// One row of the language list.
struct TLanguage {
  std::string Code;  // at most 2 characters
  std::string Name;  // at most 16 characters; the stem of the dictionary file names
};

struct TDictEntry {
  std::string English;
  std::string Translation;
};

// Asks a translation service for Text in LangPair ("en|cs"); an empty Translation means no
// answer.
using TOnlineQuery = std::function<void(const std::string& Text, const std::string& LangPair,
                                        std::string& Translation, std::string& ErrorText)>;

class TDictionary {
 public:
  static constexpr std::size_t MaxCodeLength = 2, MaxNameLength = 16;

  TDictionary();  // the language list is read at once
  ~TDictionary();  // saves the current language's per-user copy
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  void ReadLanguages();
  // -2 "Default", -1 "English", a row's name, anything else "Unknown".
  std::string LanguageName(int Index) const;
  // The names of -2 .. LanguageCount() - 1 joined by tabs.
  std::string LanguageNames() const;
  // The index of a stored language option: the name of an entry (-2 .. LanguageCount() - 1),
  // else a number in that range, else -2.
  int LanguageIndexOf(const std::string& Text) const;
  // Saves the old language's copy and forgets its entries; the new ones are read lazily.
  void SetLanguage(int Index);
  static int DefaultLanguage() { return -1; }
  // The current row, or nullptr for "Default", "English" and an index outside the list.
  const TLanguage* CurrentLanguage() const;

  // Text translated when keys cover it completely, else Text unchanged.
  std::string Translate(const std::string& Text);

  // Covers S left to right with the longest fitting key at each position; false when a
  // position fits no key (S may then be partly replaced).
  bool ReplaceKnownTexts(std::string& S) const;
  // The same by trying every key in length order at each position; the reference for the
  // indexed search above.
  bool ReplaceKnownTextsLinear(std::string& S) const;

  void ReadDictionaryFile(const std::string& FileName);
  void AddEntry(std::string English, std::string Translation);
  void SortEntries();
  // The exact content of the per-user copy of Language (without the byte-order mark).
  std::string DictionaryText(const TLanguage& Language) const;
  void SaveDictionary(const TLanguage* Language);
  std::string SavedFileName(const TLanguage& Language) const;

  int LanguageCount() const { return static_cast<int>(FLanguages.size()); }
  const std::vector<TLanguage>& Languages() const { return FLanguages; }
  int LanguageIndex() const { return FLanguageIndex; }
  int EntryCount() const { return static_cast<int>(FEntries.size()); }
  const std::vector<TDictEntry>& Entries() const { return FEntries; }
  std::uint8_t LoadState() const { return FLoadState; }

  // Asked for texts that the dictionary cannot cover; empty (the default unless the program
  // was built with online translation) asks nobody.
  TOnlineQuery OnlineQuery;

 private:
  void Load();
  // Index into FSorted of the longest key (the earliest entry among equal keys) that stands in
  // S at Pos, or -1.
  std::int64_t LongestKeyAt(const std::string& S, std::size_t Pos) const;

  int FLanguageIndex = -2;
  std::vector<TLanguage> FLanguages;
  std::vector<TDictEntry> FEntries;
  std::uint8_t FLoadState = 0;
  // Entry indices, longest key first (earlier entries first among equal lengths), and the key
  // lengths beside them.
  std::vector<std::uint32_t> FOrder;
  std::vector<std::uint32_t> FKeyLengths;
  // The non-empty keys with ASCII letters folded to lower case, and their entry indices sorted
  // by folded key (earlier entries first among equal keys); FFirstByte[c] .. FFirstByte[c + 1]
  // is the run of keys beginning with byte c.
  std::vector<std::string> FFolded;
  std::vector<std::uint32_t> FSorted;
  std::vector<std::uint32_t> FFirstByte;
};

// The plural form a language uses for Count things, by its code: Czech and Slovak say 1 rok,
// 2-4 roky, 0 and 5 or more let (21 let too); any other language counts as English.
TPluralForm PluralForm(const std::string& LanguageCode, std::uint64_t Count);

// The one dictionary of the program, or nullptr.
extern TDictionary* Dictionary;
// Creates Dictionary and puts it behind the free Translate and TranslateCount.
void CreateDictionary();
// Takes it away from Translate and frees it (saving the per-user copy).
void FreeDictionary();
