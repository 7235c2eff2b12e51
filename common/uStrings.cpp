#include "common/uStrings.h"

std::string EnumToDisplayName(std::string_view valueName, std::size_t prefixLength) {
  std::string result;
  if (prefixLength >= valueName.size()) return result;
  std::string_view rest = valueName.substr(prefixLength);
  result.reserve(rest.size() + 4);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (i > 0 && c >= 'A' && c <= 'Z' && rest[i - 1] >= 'a' && rest[i - 1] <= 'z') result += ' ';
    result += c;
  }
  return result;
}
