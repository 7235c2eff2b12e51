// String helpers shared by many subsystems. Strings are UTF-8 in std::string.
#pragma once

#include <string>
#include <string_view>

// Cuts `prefixLength` characters ("ml", "fm", …) and puts a blank between a lower-case letter
// and a following capital: ("mlFatalError", 2) gives "Fatal Error".
std::string EnumToDisplayName(std::string_view valueName, std::size_t prefixLength);
