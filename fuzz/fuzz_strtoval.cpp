// Any text read as a number or a duration gives a value and messages: no crash, no hang.
// The first byte picks the separators and the routine; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/uLogger.h"
#include "expr/uInputFormat.h"
#include "expr/uParserMsg.h"
#include "platform/pLocale.h"

namespace {

// Drops each message in both overloads, so the date reading below can report as much as it likes
// without output.
class TSilentLog final : public TLogger {
 public:
  void Add(const std::string&, TMessageLevel) override {}
  void Add(const std::string&, TMessageLevel, TDateTime) override {}
};

// Uses the low two bits only, leaving the higher bits of the same byte free for the other choices:
// 13 (binary 1101) gives case 1 here, then sets regional and picks StrToValMs.
TRegionalSettings Separators(std::uint8_t Choice) {
  TRegionalSettings s;
  switch (Choice % 4) {
    case 0: s.DecimalSeparator = ".", s.ThousandSeparator = ","; break;
    case 1: s.DecimalSeparator = ",", s.ThousandSeparator = "\xC2\xA0"; break;
    case 2: s.DecimalSeparator = ",", s.ThousandSeparator = "."; break;
    default: s.DecimalSeparator = ".", s.ThousandSeparator = " "; break;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::uint8_t choice = Data[0];
  // The explicit length keeps zero bytes inside the text; a one-byte input gives an empty text.
  const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  SetRegionalSettings(Separators(choice));
  const bool regional = choice & 4;

  TParserMessages messages;
  if (choice & 8) {
    StrToValMs(text, -1000000, 0, 1000000000, regional, &messages);
  } else {
    const long double value = StrToValF(text, regional, &messages, -1e300L, 0, 1e300L);
    // Written as a negated range so that a NaN, which fails both comparisons, traps too.
    if (!(value >= -1e300L && value <= 1e300L)) __builtin_trap();
  }
  (void)messages.GetText();
  // EConvertError is an accepted outcome here; any other exception escapes and ends the run.
  try {
    (choice & 16) ? (void)StrToValI(text, regional, -1000, 1, 1000, 1000, nullptr)
                  : (void)StrToValMs(text, 0, 0, 1000, regional, nullptr);
  } catch (const EConvertError&) {
  }

  static TSilentLog log;
  SToDate(text, nsProgram, &log);
  SToMs(text, nsProgram);
  return 0;
}
