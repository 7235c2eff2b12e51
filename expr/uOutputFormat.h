// Numbers, byte sizes, durations, dates and times written as text, in one of three styles:
// the program's fixed style (everything stored in files), English, and the user's regional
// settings (everything shown).
#pragma once

#include <cstdint>
#include <string>

#include "common/uTypes.h"

enum TNumStyle : std::uint8_t {
  nsProgram,   // "." decimal point, no digit grouping
  nsEnglish,   // "." decimal point, "," between groups of three
  nsRegional   // the user's regional settings (platform/pLocale.h)
};

// The base in which integers are written, 10 at start. Callers that need another base set it
// for one call and set it back. Values outside 2..36 are taken as the nearest of them.
extern int NumericBase;
// When false no group separator is written in any style.
extern bool UseThousandSeparator;

// What the extreme 64-bit values are written as.
extern const char* const OutOf64BitRange;

// Value read as a fixed-point number with |Decimals| digits after the point; with negative
// Decimals trailing zeros of the fraction are dropped.
std::string NToS(std::int64_t Value, int Decimals = 0, TNumStyle Style = nsProgram);
// A floating value with as many decimals as it needs.
std::string FToS(long double Value, TNumStyle Style = nsProgram);
// A byte count: "1 byte", "1023 bytes", "1.5 KiB", … "EiB".
std::string BToStr(std::int64_t Bytes, TNumStyle Style = nsProgram);
// A duration. Format 0 automatic (seconds below a minute, else 1), 1 [h:]m:ss, 2 h:m:ss,
// 3 hh:mm:ss, 4 years, weeks and days, then h:mm:ss. |Decimals| 1..3 digits of the second;
// with Decimals <= 0 they are written only as far as they are not zero.
std::string MsToStr(int Format, int Decimals, bool Pad, std::int64_t Milliseconds,
                    TNumStyle Style = nsProgram);
// The separator between the hours, minutes and seconds of a duration: ":", or in the regional
// style the locale's one unless a duration reader could not tell it from the rest of the
// number (nothing, a blank, a sign or digit, the decimal separator).
std::string DurationTimeSeparator(TNumStyle Style);
// Value's digits placed into a picture mask from the right ("0", "#", ".", ",", "+", "-").
std::string FormatMask(const std::string& Mask, std::int64_t Value);
// The digits of |Value| in Base (2..36); no digits for 0.
std::string NToBase(int Base, std::int64_t Value);
// "s" when |N| is not 1.
std::string Plural(std::int64_t N);

// Date (whole days), time of day (the fraction) and both; a zero date gives "".
std::string DToStr(TNumStyle Style, TDateTime Date);
std::string TToStr(int Decimals, TNumStyle Style, TDateTime Time);
std::string DTToStr(int Decimals, TNumStyle Style, TDateTime DateTime);
