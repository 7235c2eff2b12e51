// The text filter of the find dialog: whether a text matches a typed pattern, with switches for
// letter case, diacritic marks and an "intelligent" word-prefix mode. A grid view keeps the rows
// of which at least one cell matches; every change of the filter makes it filter again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/uDView.h"

class TTextFilter : public TRowFilter {
 public:
  TTextFilter() { Reset(); }

  const std::string& Pattern() const { return FPattern; }
  bool IgnoreCase() const { return FIgnoreCase; }
  bool IgnoreDiacritics() const { return FIgnoreDiacritics; }
  // Stored and signalled only; no matching rule reads it.
  bool WholeWords() const { return FWholeWords; }
  bool Intelligent() const { return FIntelligent; }

  // The defaults (empty pattern, ignore case and diacritics, intelligent mode); always signals.
  void Reset();
  // Each stores and signals only when the value differs.
  void SetPattern(const std::string& Text);
  void SetIgnoreCase(bool Value);
  void SetIgnoreDiacritics(bool Value);
  void SetWholeWords(bool Value);
  void SetIntelligent(bool Value);

  // The normalisation applied to both the pattern and the text before comparing:
  // diacritics to their ASCII look-alikes, then upper case, as the switches say.
  std::string PrepareText(std::string_view Text) const;
  bool IsEmpty() const override { return FPattern.empty(); }
  bool Matches(const std::string& Text) const override;
  std::uint64_t PrepareStamp() const override;
  void Prepare(std::string_view Text, std::string& Out) const override { PrepareInto(Text, Out); }
  bool MatchesPrepared(std::string_view Prepared) const override;
  bool MatchesPreparedRow(const char* Texts, const std::size_t* Starts, std::size_t Count) const override;

 protected:
  // PrepareText into a buffer that keeps its memory between calls; descendants that compare
  // differently override this.
  virtual void PrepareInto(std::string_view Text, std::string& Out) const;


 private:
  void Changed();

  std::string FPattern;
  bool FIgnoreCase = true;
  bool FIgnoreDiacritics = true;
  bool FWholeWords = false;
  bool FIntelligent = true;
  // The prepared pattern, made once per change rather than once per cell.
  mutable std::string FPrepared;
  mutable bool FPreparedValid = false;
  mutable std::string FText;
  // The prepared form of each two-byte UTF-8 character (U+0080 .. U+07FF, where the Latin
  // letters with their marks lie), made on first use for the present switches: a text is then
  // prepared in one pass without the tables' and the locale's conversions.
  struct TCharForm {
    std::uint8_t Length = 0xFF;  // 0xFF: not made yet
    char Bytes[7] = {};
  };
  mutable std::array<TCharForm, 0x800> FCharForms;
  void PrepareSlow(std::string_view Text, std::string& Out) const;
  const std::string& PreparedPattern() const;
};

// Intelligent matching of a prepared pattern P against a prepared text T: a one-character P
// must be T's first character; a longer one matches when contained in T, or else word by word,
// each word of P a prefix of the next word of T ("t i m p" finds "this is my pen").
bool IntelligentMatch(std::string_view P, std::string_view T);
bool WordsMatch(std::string_view P, std::string_view T);
