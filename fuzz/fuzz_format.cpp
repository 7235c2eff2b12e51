// Every output routine takes any value, any number of decimals, any base and any mask.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "expr/uOutputFormat.h"
#include "platform/pLocale.h"

namespace {

// Reads fixed-size values from the front of the input; missing bytes read as zero.
class TCursor {
 public:
  TCursor(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  template <class T>
  T Take() {
    T value{};
    // FPos never passes FSize, so the subtraction cannot wrap; with 3 bytes left, an eight-byte
    // Take copies 3 and leaves the other 5 zero.
    const std::size_t n = std::min(sizeof(T), FSize - FPos);
    std::memcpy(&value, FData + FPos, n);
    FPos += n;
    return value;
  }
  std::string Rest() const { return std::string(reinterpret_cast<const char*>(FData + FPos), FSize - FPos); }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TCursor in(Data, Size);
  const auto value = in.Take<std::int64_t>();
  const auto decimals = in.Take<std::int32_t>();
  const auto flags = in.Take<std::uint16_t>();
  long double real = 0;
  // Ten bytes fill an x86 extended long double; its padding stays out of the input. Any bit
  // pattern may come, NaN and infinities included.
  const auto realBytes = in.Take<std::array<std::uint8_t, 10>>();
  std::memcpy(&real, realBytes.data(), realBytes.size());
  // The fixed values use 8 + 4 + 2 + 10 = 24 bytes, so the mask starts at byte 24 and is empty for
  // shorter inputs.
  const std::string mask = in.Rest().substr(0, 256);

  const auto style = static_cast<TNumStyle>(flags % 3);
  TRegionalSettings regional;
  regional.DecimalSeparator = flags & 4 ? "," : ".";
  // The cut counts bytes, so the separator may be empty or end inside a UTF-8 character.
  regional.ThousandSeparator = flags & 8 ? "\xC2\xA0" : mask.substr(0, 2);
  regional.Grouping = mask.substr(0, 5);
  // A digit from 0 to 5: flags 0x0100 gives 16 % 6 = 4.
  regional.NegativeNumberFormat = std::string(1, char('0' + (flags >> 4) % 6));
  regional.LeadingZero = flags & 128 ? "1" : "0";
  SetRegionalSettings(regional);
  // Bases 2 to 36: flags 0x2400 gives 36 % 35 = 1, so base 3.
  NumericBase = 2 + (flags >> 8) % 35;
  UseThousandSeparator = flags & 0x8000;

  (void)NToS(value, decimals, style);
  (void)FToS(real, style);
  (void)BToStr(value, style);
  (void)MsToStr(decimals % 7, decimals / 7 % 5, flags & 64, value, style);
  (void)FormatMask(mask, value);
  (void)NToBase(decimals, value);
  (void)DToStr(style == nsRegional ? nsProgram : style, static_cast<double>(real));
  (void)DTToStr(decimals, style == nsRegional ? nsProgram : style, static_cast<double>(real));
  // The base is global and outlives this call; the next input's SetRegionalSettings thus runs
  // under 10.
  NumericBase = 10;
  return 0;
}
