#include "dialogs/uTextFilter.h"

#include <QLocale>
#include <QString>
#include <algorithm>

#include "storage/uCharset.h"

void TTextFilter::Changed() {
  FPreparedValid = false;
  if (OnChange) OnChange();
}

void TTextFilter::Reset() {
  FPattern.clear();
  FIgnoreCase = true;
  FIgnoreDiacritics = true;
  FWholeWords = false;
  FIntelligent = true;
  Changed();
}

void TTextFilter::SetPattern(const std::string& Text) {
  if (Text == FPattern) return;
  FPattern = Text;
  Changed();
}

void TTextFilter::SetIgnoreCase(bool Value) {
  if (Value == FIgnoreCase) return;
  FIgnoreCase = Value;
  Changed();
}

void TTextFilter::SetIgnoreDiacritics(bool Value) {
  if (Value == FIgnoreDiacritics) return;
  FIgnoreDiacritics = Value;
  Changed();
}

void TTextFilter::SetWholeWords(bool Value) {
  if (Value == FWholeWords) return;
  FWholeWords = Value;
  Changed();
}

void TTextFilter::SetIntelligent(bool Value) {
  if (Value == FIntelligent) return;
  FIntelligent = Value;
  Changed();
}

namespace {

struct TUpperTable {
  char Upper[128];
  constexpr TUpperTable() : Upper() {
    for (int c = 0; c < 128; ++c) Upper[c] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
};
constexpr TUpperTable AsciiUpper;

}  // namespace

std::string TTextFilter::PrepareText(std::string_view Text) const {
  std::string s;
  PrepareInto(Text, s);
  return s;
}

void TTextFilter::PrepareInto(std::string_view Text, std::string& Out) const {
  // ASCII converts to itself and upper-cases without the locale: one pass over the bytes, which
  // stops at the first other character; only the rest goes through the tables and the locale.
  const std::size_t n = Text.size();
  Out.resize(n);
  std::size_t i = 0;
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c >= 0x80) break;
    Out[i] = FIgnoreCase ? AsciiUpper.Upper[c] : char(c);
  }
  if (i == n) return;
  Out.resize(i);
  std::string rest = FIgnoreDiacritics ? ConvertToASCII(Text.substr(i)) : std::string(Text.substr(i));
  if (FIgnoreCase) {
    bool ascii = true;
    for (char& c : rest) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        ascii = false;
        break;
      }
      c = AsciiUpper.Upper[static_cast<unsigned char>(c)];
    }
    if (!ascii) rest = QLocale().toUpper(QString::fromUtf8(rest.data(), qsizetype(rest.size()))).toStdString();
  }
  Out += rest;
}

// Bytes of the UTF-8 character that starts S (1 for a stray byte).
static std::size_t FirstCharLength(std::string_view S) {
  if (S.empty()) return 0;
  const auto lead = static_cast<unsigned char>(S[0]);
  std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  n = std::min(n, S.size());
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) return 1;
  return n;
}

bool WordsMatch(std::string_view P, std::string_view T) {
  std::size_t p = 0, t = 0;
  const auto nextWord = [](std::string_view S, std::size_t& At) {
    if (At > S.size()) return std::string_view();
    const std::size_t end = std::min(S.find(' ', At), S.size());
    const std::string_view word = S.substr(At, end - At);
    At = end + 1;
    return word;
  };
  while (p <= P.size()) {
    const std::string_view pw = nextWord(P, p);
    const std::string_view tw = nextWord(T, t);
    if (!tw.starts_with(pw)) return false;
  }
  return true;
}

bool IntelligentMatch(std::string_view P, std::string_view T) {
  if (!P.empty() && FirstCharLength(P) == P.size()) return T.starts_with(P);
  if (T.find(P) != std::string_view::npos) return true;
  return WordsMatch(P, T);
}

bool TTextFilter::Matches(const std::string& Text) const {
  if (!FPreparedValid) {
    FPrepared = PrepareText(FPattern);
    FPreparedValid = true;
  }
  PrepareInto(Text, FText);
  if (!FIntelligent) return FText.starts_with(FPrepared);
  return IntelligentMatch(FPrepared, FText);
}
