/*
 * Builds, names, resets, stores and converts option values, with the row's VisualStyle choosing
 * the branch in each routine. The makers fill rows, InitOptionNames then gives them the keys that
 * RWOptionTable needs, and each row works on the value at the same index of the parameter array.
 * OptionToStr and StrToOption are the text form, which RWOptionTable also uses to store combos.
 * The colour functions at the end stand apart from the rows and convert between a TColor and its
 * name or number.
 */
#include "dialogs/uOptions.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/uStrings.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"

const std::array<std::string, 2> FalseTrue = {"false", "true"};

namespace {

constexpr const char* InvalidVisualStyle = "Invalid option visual style.";
constexpr const char* InvalidOptionType = "Invalid option type.";
constexpr const char* InvalidParameterValue = "Invalid parameter value.";

struct TColorName {
  TColor Color;
  const char* Name;
};

// Both directions search this table from the top, so if two constants share a value, ColorToString
// gives the name listed first.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

bool EqualsNoCase(std::string_view A, std::string_view B) {
  // The lengths are compared first because this form of std::equal reads as many characters from B
  // as A has. Only ASCII letters are folded, independent of the locale.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(a) == lower(b);
         });
}

std::string_view TrimBlanks(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string Hex8(std::uint32_t Value) {
  // Eight digits and the terminating zero.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", unsigned(Value));
  return text;
}

TOption MakeOption(TVisualStyle Style, std::int32_t Default, std::int32_t Min, std::int32_t Max,
                   std::string DefaultStr = {}) {
  TOption option;
  option.VisualStyle = Style;
  option.Default = Default;
  option.Min = Min;
  option.Max = Max;
  option.DefaultStr = std::move(DefaultStr);
  return option;
}

// A colour typed or stored as a number: both the signed and the unsigned view of its 32 bits
// (-1 and $FFFFFFFF) are accepted.
std::int64_t ReadColorNumber(const std::string& Text, bool Regional, TColor Default, TParserMessages* Messages) {
  // The limits are -2147483648 and 4294967295, which is why the result needs 64 bits; callers cut
  // it back to 32.
  return StrToValI64(Text, Regional, std::numeric_limits<std::int32_t>::min(), std::int64_t(Default),
                     std::numeric_limits<std::uint32_t>::max(), 1, Messages);
}

// A line break written into a value would end the line in the file and let the rest of the
// text pose as keys or sections: each CR LF, CR or LF becomes one blank.
std::string OneLine(const std::string& Text) {
  if (Text.find_first_of("\r\n") == std::string::npos) return Text;
  std::string line;
  line.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' || Text[i] == '\n') {
      // Skipping the LF of a pair makes "a\r\nb" into "a b" with one blank, not two.
      if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += Text[i];
    }
  }
  return line;
}

}  // namespace

// Checks have no use for Min and Max: reading masks the value with 1 and does not clamp it.
TOption CheckOption(bool Default) { return MakeOption(vsCheck, Default ? 1 : 0, 0, 0); }
TOption SpinOption(std::int32_t Default, std::int32_t Min, std::int32_t Max) {
  return MakeOption(vsSpin, Default, Min, Max);
}
TOption FloatOption(double Default, double Min, double Max) {
  TOption option = MakeOption(vsFloat, 0, 0, 0);
  option.DefaultF = Default;
  option.MinF = Min;
  option.MaxF = Max;
  return option;
}
TOption ComboOption(std::int32_t Default, std::int32_t Min, std::int32_t Max, std::string Items) {
  return MakeOption(vsCombo, Default, Min, Max, std::move(Items));
}
TOption ButtonOption() { return MakeOption(vsButton, 0, 0, 0); }
TOption TextOption(TVisualStyle Style, std::string Default) { return MakeOption(Style, 0, 0, 0, std::move(Default)); }
TOption TimeOption(std::int32_t Default, std::int32_t Min, std::int32_t Max) {
  return MakeOption(vsTime, Default, Min, Max);
}
TOption ColorOption(TColor Default) {
  return MakeOption(vsColor, static_cast<std::int32_t>(Default), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max());
}

std::string SplitWords(std::string_view Text) { return EnumToDisplayName(Text, 0); }

void InitOptionNames(const TEnumInfo& Info, std::span<TOption> Options) {
  assert(Info.Names.size() == Options.size());
  // In a build without assertions a length mismatch leaves the surplus rows unnamed and does not
  // read past either end.
  const std::size_t count = std::min(Info.Names.size(), Options.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = Info.Names[i];
    // Names of two characters or fewer give an empty key; substr(2) turns "xxFont" into "Font".
    Options[i].Name = std::string(name.size() > 2 ? name.substr(2) : std::string_view{});
    // RWOptionTable clamps colours to Min..Max, so a colour row left at 0..0 would turn every
    // stored colour into 0.
    if (Options[i].VisualStyle == vsColor) {
      Options[i].Min = std::numeric_limits<std::int32_t>::min();
      Options[i].Max = std::numeric_limits<std::int32_t>::max();
    }
  }
}

bool IsDefault(const TOption& Option, const TParam& Param) {
  switch (Option.VisualStyle) {
    // Only zero or non-zero counts, because true has several forms: the row holds 1, SetDefault
    // stores -1 and a value read from a file ends as 1.
    case vsCheck: return (Param.Num == 0) == (Option.Default == 0);
    // An exact comparison: a value that differs from the default in its last bit counts as
    // changed.
    case vsFloat: return Param.Float == Option.DefaultF;
    case vsButton: return true;
    case vsString:
    case vsFilename:
    case vsDirectory:
    case vsStrings: return Param.Str == Option.DefaultStr;
    case vsSpin:
    case vsCombo:
    case vsTime:
    case vsColor: return Param.Num == Option.Default;
    default: throw EOptionError(InvalidOptionType);
  }
}

void SetDefault(const TOption& Option, TParam& Param) {
  switch (Option.VisualStyle) {
    // True is stored as -1, all bits set, so the mask with 1 in RWOptionTable still finds it true.
    case vsCheck: Param.Num = Option.Default != 0 ? -1 : 0; break;
    case vsFloat: Param.Float = Option.DefaultF; break;
    case vsButton: break;
    case vsString:
    case vsFilename:
    case vsDirectory:
    case vsStrings: Param.Str = Option.DefaultStr; break;
    case vsSpin:
    case vsCombo:
    case vsTime:
    case vsColor: Param.Num = Option.Default; break;
    default: throw EOptionError(InvalidOptionType);
  }
}

void SetDefaults(std::span<const TOption> Options, std::span<TParam> Params) {
  assert(Params.size() >= Options.size());
  for (std::size_t i = 0; i < Options.size() && i < Params.size(); ++i) SetDefault(Options[i], Params[i]);
}

void RWOptionTable(std::span<const TOption> Options, std::span<TParam> Params, TDIniFile& Ini,
                   const std::string& Section, bool Save) {
  assert(Params.size() >= Options.size());
  for (std::size_t i = 0; i < Options.size() && i < Params.size(); ++i) {
    const TOption& option = Options[i];
    TParam& param = Params[i];
    // Relies on vsColor being the last real style in the enumeration. A new style has to go before
    // it or this test must change. Rows ahead of a bad one have already been processed when this
    // throws.
    if (option.VisualStyle > vsColor) throw EOptionError(InvalidVisualStyle);
    if (option.VisualStyle == vsButton) continue;
    // Must come before the reads: the value already in param is what remains when a key is missing
    // or a combo's text cannot be read.
    if (!Save) SetDefault(option, param);
    switch (option.VisualStyle) {
      case vsFloat:
        // NaN is tested first because std::clamp would hand it back unchanged, every comparison
        // with it being false. Infinity becomes MaxF.
        Ini.RWFloat(Section, option.Name, param.Float, Save);
        // A damaged file may hold anything the reader can read, infinity included.
        if (!Save) param.Float = std::isnan(param.Float) ? option.DefaultF
                                                         : std::clamp(param.Float, option.MinF, option.MaxF);
        break;
      case vsCombo:
        if (Save) {
          // Raw is false, so the item's text goes into the file and a stored choice still finds
          // its item if the table's order changes.
          Ini.WriteString(Section, option.Name, OptionToStr(option, param, false));
        } else {
          try {
            // When the text cannot be read, the exception leaves StrToOption before it assigns
            // Num.
            StrToOption(option, Ini.ReadString(Section, option.Name, ""), param);
          } catch (const EConvertError&) {
            // Neither an item nor a readable number: the default stays.
          }
        }
        break;
      case vsString:
      case vsFilename:
      case vsDirectory:
        if (Save)
          Ini.WriteString(Section, option.Name, OneLine(param.Str));
        else
          Ini.RWString(Section, option.Name, param.Str, false);
        break;
      // The escaped form keeps line breaks, so OneLine is not applied here.
      case vsStrings: Ini.RWEscapedString(Section, option.Name, param.Str, Save); break;
      case vsCheck:
      case vsSpin:
      case vsTime:
      case vsColor:
        Ini.RWNum(Section, option.Name, param.Num, Save);
        if (!Save) {
          // A check keeps its lowest bit: -1 becomes 1, 2 becomes 0. For the others std::clamp
          // needs its upper limit at or above the lower, so the inner max makes Min win in a row
          // with Max below Min.
          if (option.VisualStyle == vsCheck)
            param.Num &= 1;
          else
            param.Num = std::clamp(param.Num, option.Min, std::max(option.Min, option.Max));
        }
        break;
      default: break;
    }
  }
}

std::vector<std::string> ComboItems(const TOption& Option) {
  std::vector<std::string> items;
  const std::string_view text = Option.DefaultStr;
  // Empty text means no items at all; without this return the loop would deliver one empty item.
  if (text.empty()) return items;
  std::size_t pos = 0;
  while (true) {
    const std::size_t tab = text.find('\t', pos);
    // For "Small\tLarge" the first tab is at 5, giving "Small"; pos becomes 6 and the rest,
    // "Large", ends the loop. Neighbouring tabs and a tab at the end produce empty items, which
    // keeps positions in step with Num.
    items.emplace_back(text.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }
  return items;
}

std::string OptionToStr(const TOption& Option, const TParam& Param, bool Raw) {
  switch (Option.VisualStyle) {
    case vsCheck: return FalseTrue[Param.Num != 0];
    case vsSpin:
    case vsTime: return NToS(Param.Num);
    case vsFloat: return FToS(Param.Float, nsProgram);
    case vsCombo: {
      if (Raw) return NToS(Param.Num);
      const std::vector<std::string> items = ComboItems(Option);
      // Subtracted in 64 bits so that a large Num and a negative Min cannot overflow. With Min =
      // 1, Num = 3 selects items[2]; a number outside the items is returned as digits, which
      // StrToOption can read.
      const std::int64_t position = std::int64_t(Param.Num) - Option.Min;
      if (position >= 0 && position < std::int64_t(items.size())) return items[std::size_t(position)];
      return NToS(Param.Num);
    }
    case vsString:
    case vsFilename:
    case vsDirectory:
    case vsStrings: return Param.Str;
    // System colours are resolved to their present RGB value here, so text made from one reads
    // back as a fixed colour.
    case vsColor: return Hex8(ColorToRGB(static_cast<TColor>(Param.Num)));
    default: return {};
  }
}

void StrToOption(const TOption& Option, const std::string& Text, TParam& Param) {
  switch (Option.VisualStyle) {
    case vsCheck:
      // The comparison is exact, so "True" or " true" raises the error.
      if (Text == FalseTrue[0]) {
        Param.Num = 0;
      } else if (Text == FalseTrue[1]) {
        Param.Num = -1;
      } else {
        // Set before the throw, so a caller that catches the error finds a defined value.
        Param.Num = 0;
        throw EOptionError(InvalidParameterValue);
      }
      break;
    case vsFloat:
      Param.Float = static_cast<double>(StrToValF(Text, false, nullptr, Option.MinF, Option.DefaultF, Option.MaxF));
      break;
    case vsCombo: {
      const std::vector<std::string> items = ComboItems(Option);
      // Item text is tried before numbers. With Min = 0 and the items "5" and "10", the text "10"
      // selects position 1 and gives Num = 1, not 10. A text that matches no item is read as Num
      // itself, not as a position.
      const auto found = std::find(items.begin(), items.end(), Text);
      if (found != items.end())
        Param.Num = Option.Min + static_cast<std::int32_t>(found - items.begin());
      else
        Param.Num = StrToValI(Text, false, Option.Min, Option.Default, Option.Max, 1, nullptr);
      break;
    }
    case vsString:
    case vsFilename:
    case vsDirectory:
    case vsStrings: Param.Str = Text; break;
    case vsColor: {
      // What OptionToStr writes (8 hexadecimal digits, no prefix) reads back as hexadecimal.
      const std::string_view trimmed = TrimBlanks(Text);
      // This goes ahead of the number reader, so eight digits count as hexadecimal even when all
      // are decimal: "00000010" gives 16. Eight checked digits also fit std::stoul, which
      // therefore cannot throw.
      if (trimmed.size() == 8 && std::all_of(trimmed.begin(), trimmed.end(), IsHexDigit)) {
        Param.Num = static_cast<std::int32_t>(ColorToRGB(static_cast<TColor>(std::stoul(std::string(trimmed), nullptr, 16))));
        break;
      }
      const std::int64_t value = ReadColorNumber(Text, false, static_cast<TColor>(Option.Default), nullptr);
      Param.Num = static_cast<std::int32_t>(ColorToRGB(static_cast<TColor>(value)));
      break;
    }
    case vsSpin:
    case vsTime: Param.Num = StrToValI(Text, false, Option.Min, Option.Default, Option.Max, 1, nullptr); break;
    default: break;
  }
}

std::string ColorToString(TColor Color) {
  for (const TColorName& entry : ColorNames)
    if (entry.Color == Color) return entry.Name;
  // The value is written as it is, without ColorToRGB, so an unnamed system colour keeps its
  // identity.
  return "$" + Hex8(Color);
}

bool StringToColor(const std::string& Text, TColor& Color, TParserMessages& Messages) {
  const std::string_view trimmed = TrimBlanks(Text);
  for (const TColorName& entry : ColorNames)
    if (EqualsNoCase(trimmed, entry.Name)) {
      Color = entry.Color;
      return true;
    }
  // Messages may hold entries from earlier work, so failure shows as a growing count, not as a
  // count above zero.
  const int before = Messages.Count();
  // Unlike StrToOption this reads in the regional style, and the current Color serves as the
  // reader's default.
  const std::int64_t value = ReadColorNumber(Text, true, Color, &Messages);
  if (Messages.Count() > before) return false;
  // Assigned after the failure test, which keeps Color intact on errors. The cast folds both
  // notations together: -1 and 4294967295 become $FFFFFFFF.
  Color = static_cast<TColor>(static_cast<std::uint32_t>(value));
  return true;
}
