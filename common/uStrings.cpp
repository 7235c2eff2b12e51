/*
 * Cuts, rewrites and reads byte strings, keeping no state between calls. The reading helpers take
 * a position by reference and move it past what they consumed, so they can be chained over one
 * text until the position equals its size. A position beyond the end is pulled back to the size.
 * The rewriting helpers return a new string, except EnsureTrailingSlash, which edits its argument.
 */
#include "common/uStrings.h"

#include <limits>

std::string EnumToDisplayName(std::string_view valueName, std::size_t prefixLength) {
  std::string result;
  if (prefixLength >= valueName.size()) return result;
  std::string_view rest = valueName.substr(prefixLength);
  result.reserve(rest.size() + 4);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    // Only a lower-case letter before a capital opens a gap, so a run of capitals stays together:
    // "mlIOError" with prefix 2 gives "IOError".
    if (i > 0 && c >= 'A' && c <= 'Z' && rest[i - 1] >= 'a' && rest[i - 1] <= 'z') result += ' ';
    result += c;
  }
  return result;
}

std::string ReadToNewLine(std::string_view Text, std::size_t& Pos) {
  if (Pos >= Text.size()) {
    Pos = Text.size();
    return {};
  }
  std::size_t end = Text.find_first_of("\r\n", Pos);
  if (end == std::string_view::npos) {
    std::string line(Text.substr(Pos));
    Pos = Text.size();
    return line;
  }
  std::string line(Text.substr(Pos, end - Pos));
  Pos = end + 1;
  // CR LF counts as one line end: "a\r\n\r\nb" yields "a", "" and "b". A blank line and the end of
  // the text both return "", so callers must tell them apart by Pos.
  if (Text[end] == '\r' && Pos < Text.size() && Text[Pos] == '\n') ++Pos;
  return line;
}

std::string ReadToChar(std::string_view Text, std::size_t& Pos, char C) {
  if (Pos >= Text.size()) {
    Pos = Text.size();
    return {};
  }
  std::size_t end = Text.find(C, Pos);
  if (end == std::string_view::npos) end = Text.size();
  std::string part(Text.substr(Pos, end - Pos));
  Pos = end < Text.size() ? end + 1 : end;
  return part;
}

std::string DelChars(std::string_view Text, char C) {
  std::string result;
  result.reserve(Text.size());
  for (char c : Text)
    if (c != C) result += c;
  return result;
}

std::string ReplaceAll(std::string_view Text, std::string_view From, std::string_view To) {
  // An empty From would match at pos without moving it, and the loop would never end.
  if (From.empty()) return std::string(Text);
  std::string result;
  result.reserve(Text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = Text.find(From, pos)) != std::string_view::npos; pos = hit + From.size()) {
    result.append(Text, pos, hit - pos);
    result.append(To);
  }
  result.append(Text, pos);
  return result;
}

void EnsureTrailingSlash(std::string& Dir) {
  // An empty Dir stays empty, as adding a slash would turn it into the root folder.
  if (!Dir.empty() && Dir.back() != '/') Dir += '/';
}

std::int64_t ReadDecimal(std::string_view Text, std::size_t& Pos) {
  const std::size_t n = Text.size();
  std::size_t i = Pos < n ? Pos : n;
  while (i < n && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  bool negative = false;
  for (; i < n && (Text[i] == '+' || Text[i] == '-'); ++i)
    if (Text[i] == '-') negative = !negative;
  // The magnitude is kept up to 2^63, the largest that either sign can use.
  constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  for (; i < n && Text[i] >= '0' && Text[i] <= '9'; ++i) {
    unsigned digit = unsigned(Text[i] - '0');
    // Tests before multiplying, so nothing overflows. With 922337203685477580 read so far, a digit
    // 8 lands exactly on the limit and a 9 is clamped to it. Once there the value stays, while the
    // remaining digits are still consumed.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  Pos = i;
  // 2^63 has no positive int64 form to negate, so the minimum is returned directly.
  if (negative) return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
  return magnitude == limit ? std::numeric_limits<std::int64_t>::max() : std::int64_t(magnitude);
}

int DecimalToInt(std::string_view Text) {
  std::size_t pos = 0;
  std::int64_t value = ReadDecimal(Text, pos);
  // Compared in 64 bits before narrowing: "3000000000" gives 2147483647.
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(value);
}

bool BeginsWith(std::string_view Text, std::string_view Prefix) { return Text.starts_with(Prefix); }
