// Types shared by every subsystem: message levels, dialog answers, date-time values, string pairs.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

// Days since 1899-12-30, time of day as the fraction (local time unless a name says UTC).
using TDateTime = double;

struct TStringPair {
  std::string Name;
  std::string Value;
  bool operator==(const TStringPair&) const = default;
};

// Ordered: filtering compares levels.
enum TMessageLevel : std::uint8_t {
  mlConfirmation,
  mlDebug,
  mlInformation,
  mlWarning,
  mlError,
  mlFatalError,
  mlNone
};
constexpr int MessageLevelCount = 7;

// "Confirmation" … "None", made from the enumeration's own value names.
extern const std::array<std::string, MessageLevelCount> MessageLevelNames;

// Answers and buttons of the message routines; the ordinal is the bit in TDlgButtons.
enum TDlgBtn : std::uint8_t {
  mbOK,
  mbYes,
  mbYesToAll,
  mbRetry,
  mbIgnore,
  mbAbort,
  mbDelete,
  mbDeleteAll,
  mbNo,
  mbNoToAll,
  mbCancel,
  mbAll,
  mbHelp,
  mbClose
};
constexpr int DlgBtnCount = 14;

// Captions of the buttons, "&" marking the accelerator.
extern const std::array<std::string, DlgBtnCount> DlgBtnNames;

// A set of TDlgBtn stored as a 16-bit word.
class TDlgButtons {
 public:
  constexpr TDlgButtons() = default;
  constexpr TDlgButtons(std::initializer_list<TDlgBtn> buttons) {
    for (TDlgBtn b : buttons) FBits |= std::uint16_t(1u << b);
  }
  constexpr bool Has(TDlgBtn b) const { return (FBits >> b) & 1u; }
  constexpr std::uint16_t Bits() const { return FBits; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TDlgButtons&) const = default;

 private:
  std::uint16_t FBits = 0;
};
