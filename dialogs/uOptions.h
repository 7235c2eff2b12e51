// Settings the user may change, declared as static tables of TOption rows (one per value of an
// enumeration) with a parallel array of TParam values. One table drives reading and writing a
// section of an options file, resetting to the defaults and the generic options dialog
// (dialogs/ufOptions.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pSystemColors.h"
#include "storage/uDIniFile.h"

class TParserMessages;

enum TVisualStyle : std::uint8_t {
  vsCheck,      // Num: 0 false, else true (-1 when set by the program)
  vsSpin,       // Num in Min..Max
  vsFloat,      // Float in MinF..MaxF
  vsCombo,      // Num = Min + item position; the items are DefaultStr split at tabs
  vsButton,     // no value: a push button whose click is reported
  vsString,     // Str
  vsFilename,   // Str, a file name
  vsDirectory,  // Str, a folder name
  vsStrings,    // Str of several lines, stored escaped on one line
  vsTime,       // Num, milliseconds in Min..Max
  vsColor,      // Num, a TColor (system colours allowed)
  vsUnknown
};

struct TOption {
  std::string Name;  // the file key; set from the enumeration by InitOptionNames
  TVisualStyle VisualStyle = vsUnknown;
  std::int32_t Default = 0, Min = 0, Max = 0;
  double DefaultF = 0, MinF = 0, MaxF = 0;
  std::string DefaultStr;  // default text; for vsCombo the items separated by tabs
};

// Rows for the tables, one maker per style (a table names only what its style uses).
TOption CheckOption(bool Default);
TOption SpinOption(std::int32_t Default, std::int32_t Min, std::int32_t Max);
TOption FloatOption(double Default, double Min, double Max);
// Items separated by tabs; Num = Min + item position.
TOption ComboOption(std::int32_t Default, std::int32_t Min, std::int32_t Max, std::string Items);
TOption ButtonOption();
// vsString, vsFilename, vsDirectory or vsStrings.
TOption TextOption(TVisualStyle Style, std::string Default);
TOption TimeOption(std::int32_t Default, std::int32_t Min, std::int32_t Max);
TOption ColorOption(TColor Default);

// The current value of one option. Num and Float are kept apart (not overlaid), so reading one
// after writing the other is never undefined.
struct TParam {
  std::string Str;
  std::int32_t Num = 0;
  double Float = 0;
  bool operator==(const TParam&) const = default;
};

// Raised for a table row or a text that cannot stand for an option's value: "Invalid option
// visual style.", "Invalid option type.", "Invalid parameter value.".
class EOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "false" and "true", indexed by a bool.
extern const std::array<std::string, 2> FalseTrue;

// A blank before every ASCII capital that follows an ASCII lower-case letter:
// "StartMenuIcon" gives "Start Menu Icon".
std::string SplitWords(std::string_view Text);

// Names the rows after the enumeration's values without their two-letter prefix, and gives
// colour rows the whole Integer range. Info names one value per row.
void InitOptionNames(const TEnumInfo& Info, std::span<TOption> Options);

bool IsDefault(const TOption& Option, const TParam& Param);
void SetDefault(const TOption& Option, TParam& Param);
void SetDefaults(std::span<const TOption> Options, std::span<TParam> Params);

// Reads (Save false) or writes every row in Section of Ini, keyed by the row's Name. Reading
// starts each value at its default, so a missing key keeps it; numbers are brought into their
// limits, checks keep their lowest bit, combos are stored by item text.
void RWOptionTable(std::span<const TOption> Options, std::span<TParam> Params, TDIniFile& Ini,
                   const std::string& Section, bool Save);

// The items of a vsCombo row (its DefaultStr split at tabs).
std::vector<std::string> ComboItems(const TOption& Option);

// The value as text: checks "false"/"true", numbers in the program's style, a combo's item
// (Raw: its number), a colour as 8 upper-case hexadecimal digits of its RGB value.
std::string OptionToStr(const TOption& Option, const TParam& Param, bool Raw);
// The reverse of OptionToStr. Numbers are read as expressions within the row's limits (an
// empty text gives the default); a number the reader reports on raises EConvertError, a check
// text other than "false"/"true" raises EOptionError (and sets false).
void StrToOption(const TOption& Option, const std::string& Text, TParam& Param);

// A colour's name ("clRed", "clBtnFace", "clNone") or "$" and 8 hexadecimal digits.
std::string ColorToString(TColor Color);
// A colour name (case ignored) or an expression for the number (decimal, "$"/"0x" hexadecimal).
// On failure Color is unchanged and false is returned with the reason in Messages.
bool StringToColor(const std::string& Text, TColor& Color, TParserMessages& Messages);
