// The expression parser and its tokenizer on any bytes: a value within the limits, at most a
// hundred messages and one more, a bounded tree; no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/uDParser.h"
#include "expr/uParserMsg.h"

namespace {

void SetSeparators(TDParser& Parser, std::uint8_t Choice) {
  static const char* const Pairs[][2] = {
      {".", ","}, {",", "\xC2\xA0"}, {",", "."}, {".", " "}, {",", "\xE2\x80\xAF"}, {".", ""}, {"::", "'"}, {"", ""}};
  Parser.FDecimalSeparator = Pairs[Choice % 8][0];
  Parser.FThousandSeparator = Pairs[Choice % 8][1];
  Parser.FPeriodDecimal = Choice & 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::uint8_t separators = Data[0];
  const std::uint8_t mode = Data[1];
  const char* text = reinterpret_cast<const char*>(Data + 2);
  const std::size_t length = Size - 2;

  TParserMessages messages;
  {
    TDParser parser(text, length);
    parser.FMessages = &messages;
    SetSeparators(parser, separators);
    switch (mode % 4) {
      case 0: {
        const long double value = parser.GetValue(-1e300L, 0, 1e300L);
        if (!(value >= -1e300L && value <= 1e300L)) __builtin_trap();
        if (ExprTree.NodeCount() > MaxNodes) __builtin_trap();
        break;
      }
      case 1: {
        const int value = parser.GetMs(-1000, 0, 1000000000);
        if (value < -1000 || value > 1000000000) __builtin_trap();
        break;
      }
      case 2: {
        // The picture reader's way: comments on, tokens and integers one by one.
        parser.FComments = true;
        parser.FStrings = mode & 4;
        if (mode & 8) parser.FLineComment = "#";
        for (parser.NextToken(); parser.FInput != itEOI; parser.NextToken()) {
          if (parser.Pos() > length) __builtin_trap();
        }
        break;
      }
      default:
        while (!parser.AtEnd()) {
          const int value = parser.ReadInt(-5, 0, 1000);
          if (value < -5 || value > 1000) __builtin_trap();
          parser.SkipBlanks();
          parser.Skip(1);
        }
        break;
    }
  }
  if (messages.Count() > 101) __builtin_trap();
  (void)messages.GetText();
  return 0;
}
