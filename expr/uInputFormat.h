// Numbers, durations, dates and times read back from text. Numbers and durations go through
// the expression parser, so every numeric input accepts expressions ("1.5*60", "max(3;7)"),
// the words MIN and MAX, and reports its problems as parser messages.
//
// With Regional set, the user's decimal and thousand separators (platform/pLocale.h) are used,
// otherwise "." and ",". When the caller passes no message list, any message becomes one
// EConvertError holding all of them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/uLogger.h"
#include "common/uTypes.h"
#include "expr/uOutputFormat.h"

class TParserMessages;

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

long double StrToValF(const std::string& Text, bool Regional, TParserMessages* Messages,
                      long double Min, long double Default, long double Max);
// round(Factor × the value read with the limits divided by Factor): Factor 1000 reads seconds
// into milliseconds.
int StrToValI(const std::string& Text, bool Regional, int Min, int Default, int Max, int Factor,
              TParserMessages* Messages);
std::uint32_t StrToValU(const std::string& Text, bool Regional, std::uint32_t Min,
                        std::uint32_t Default, std::uint32_t Max, std::uint32_t Factor,
                        TParserMessages* Messages);
std::int64_t StrToValI64(const std::string& Text, bool Regional, std::int64_t Min,
                         std::int64_t Default, std::int64_t Max, std::int64_t Factor,
                         TParserMessages* Messages);
// A byte: limits 0 and 255, factor 1.
std::uint8_t StrToValB(const std::string& Text, bool Regional, std::uint8_t Default,
                       TParserMessages* Messages);
// A duration in milliseconds: "1:30" and "90" are 90000, "1.5" is 1500.
int StrToValMs(const std::string& Text, int Min, int Default, int Max, bool Regional,
               TParserMessages* Messages);

// A date as a day number: "31.12.2009", "2009-12-31", "12/31/2009", "2009:12:31", "091231",
// "20091231"; months above 50 lose 50. An impossible date gives 0 and the warning
// "Invalid date %1.", added to Log when one is given, else reported. nsRegional reads the
// locale's own formats.
TDateTime SToDate(const std::string& Text, TNumStyle Style, TLogger* Log = nullptr);
// A date, a blank and a time of day.
TDateTime SToDateTime(const std::string& Text, TNumStyle Style);
// A time of day or duration in milliseconds: "1:30" is 90000, "1:30.25" 90250.
std::int64_t SToMs(const std::string& Text, TNumStyle Style);
// A time of day as the fraction of a day.
TDateTime SToTime(const std::string& Text, TNumStyle Style);
