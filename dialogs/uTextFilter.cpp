/*
 * Decides whether a text matches the typed pattern by bringing both to one prepared form, without
 * marks and in upper case as the switches say, and comparing the bytes. A changed setting goes
 * through Changed, which drops the cached pattern and character forms before it signals, so a
 * listener that filters at once sees the new state. Matches prepares its text itself, while
 * MatchesPrepared and MatchesPreparedRow expect text prepared under the present switches. The
 * const methods fill mutable caches, so one filter cannot serve two threads at once.
 */
#include "dialogs/uTextFilter.h"

#include <QLocale>
#include <QString>
#include <algorithm>

#include "storage/uCharset.h"

void TTextFilter::Changed() {
  FPreparedValid = false;
  // The switches may have changed how characters are prepared.
  FCharForms.fill(TCharForm{});
  if (OnChange) OnChange();
}

// Sets the fields directly instead of through the setters, so listeners get one signal rather than
// up to five.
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

static std::size_t FirstCharLength(std::string_view S);

// Holds just the switches that alter prepared text: case is bit 0, diacritics bit 1, both give 3.
// A new pattern leaves the stamp as it is, since texts prepared before stay usable.
std::uint64_t TTextFilter::PrepareStamp() const { return (FIgnoreCase ? 1u : 0u) | (FIgnoreDiacritics ? 2u : 0u); }

void TTextFilter::PrepareInto(std::string_view Text, std::string& Out) const {
  // Every character is prepared on its own (the conversion and the upper-casing both map
  // character by character): ASCII through a table, a two-byte character through the forms made
  // once; anything else, from there on, the long way.
  const std::size_t n = Text.size();
  Out.clear();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c < 0x80) {
      Out += FIgnoreCase ? AsciiUpper.Upper[c] : char(c);
      ++i;
      continue;
    }
    const auto next = i + 1 < n ? static_cast<unsigned char>(Text[i + 1]) : 0u;
    // Lead bytes C2 to DF with a continuation byte are the valid two-byte characters; a lead byte
    // at the very end gets 0 as its follower and fails too.
    if (c < 0xC2 || c > 0xDF || (next & 0xC0) != 0x80) break;
    // The index is the code point: C3 A9 gives (3 << 6) | 0x29 = 0xE9, and the largest, DF BF,
    // gives 0x7FF, the last entry.
    TCharForm& form = FCharForms[((c & 0x1Fu) << 6) | (next & 0x3Fu)];
    if (form.Length == 0xFF) {
      std::string one;
      PrepareSlow(Text.substr(i, 2), one);
      if (one.size() > sizeof form.Bytes) break;
      form.Length = std::uint8_t(one.size());
      std::copy(one.begin(), one.end(), form.Bytes);
    }
    Out.append(form.Bytes, form.Length);
    i += 2;
  }
  if (i < n) {
    std::string rest;
    PrepareSlow(Text.substr(i), rest);
    Out += rest;
  }
}

void TTextFilter::PrepareSlow(std::string_view Text, std::string& Out) const {
  std::string rest = FIgnoreDiacritics ? ConvertToASCII(Text) : std::string(Text);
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
  Out = std::move(rest);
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

// Once T has run out, its words are empty, which only an empty word of P can match. "th is"
// against "this is my" pairs th with this and is with is, then ends as P is used up.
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
  PrepareInto(Text, FText);
  return MatchesPrepared(FText);
}

const std::string& TTextFilter::PreparedPattern() const {
  if (!FPreparedValid) {
    FPrepared = PrepareText(FPattern);
    FPreparedValid = true;
  }
  return FPrepared;
}

bool TTextFilter::MatchesPrepared(std::string_view Prepared) const {
  const std::string& p = PreparedPattern();
  if (!FIntelligent) return Prepared.starts_with(p);
  return IntelligentMatch(p, Prepared);
}

bool TTextFilter::MatchesPreparedRow(const char* Texts, const std::size_t* Starts, std::size_t Count) const {
  const std::string_view p = PreparedPattern();
  // The base class takes what the row search cannot: plain prefix mode, an empty or one-character
  // pattern, and a pattern with a zero byte, which could match across cells.
  if (!FIntelligent || p.size() <= FirstCharLength(p) || p.find('\0') != std::string_view::npos)
    return TRowFilter::MatchesPreparedRow(Texts, Starts, Count);
  // A longer pattern held anywhere: one search over the whole row, whose zero bytes keep a match
  // from spanning two cells. Else word by word, where a first word must begin the cell.
  if (std::string_view(Texts + Starts[0], Starts[Count] - Starts[0]).find(p) != std::string_view::npos) return true;
  for (std::size_t i = 0; i < Count; ++i) {
    // Starts holds Count + 1 offsets and each cell ends with its zero byte: with Starts 0, 5, 8
    // the first cell has 5 - 0 - 1 = 4 bytes.
    const std::string_view t(Texts + Starts[i], Starts[i + 1] - Starts[i] - 1);
    // A leading space makes the first word empty, which begins any cell, so the quick test of the
    // first byte must not apply then.
    if ((p[0] == ' ' || (!t.empty() && t[0] == p[0])) && WordsMatch(p, t)) return true;
  }
  return false;
}
