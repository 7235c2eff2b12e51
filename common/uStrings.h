// String helpers shared by many subsystems. Strings are UTF-8 in std::string; every helper works
// on bytes, so the bytes of a multi-byte character never match an ASCII argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Cuts `prefixLength` characters ("ml", "fm", …) and puts a blank between a lower-case letter
// and a following capital: ("mlFatalError", 2) gives "Fatal Error".
std::string EnumToDisplayName(std::string_view valueName, std::size_t prefixLength);

// Returns the text from Pos up to the next CR, LF or CR LF (one line end) and moves Pos past
// that line end, or to the end of Text. At or past the end it returns "" and leaves Pos there.
std::string ReadToNewLine(std::string_view Text, std::size_t& Pos);

// Returns the text from Pos up to the next C and moves Pos past it; without a C, the rest of
// Text, with Pos at the end.
std::string ReadToChar(std::string_view Text, std::size_t& Pos, char C);

// Text without any C.
std::string DelChars(std::string_view Text, char C);

// Every occurrence of From replaced by To, left to right; replaced text is not scanned again.
// An empty From changes nothing.
std::string ReplaceAll(std::string_view Text, std::string_view From, std::string_view To);

// Appends "/" unless Dir is empty or already ends with one.
void EnsureTrailingSlash(std::string& Dir);

// Reads a decimal integer at Pos: skips blanks and tabs, then any run of "+" and "-" (each "-"
// flips the sign), then digits up to the first other character; no digits gives 0. Pos ends
// after what was read. A value beyond the range saturates at INT64_MIN / INT64_MAX.
std::int64_t ReadDecimal(std::string_view Text, std::size_t& Pos);

// ReadDecimal from the start of Text, saturated into int: " -+-12x" gives 12.
int DecimalToInt(std::string_view Text);

// True when Text begins with Prefix (compared byte for byte); an empty Prefix always matches.
bool BeginsWith(std::string_view Text, std::string_view Prefix);
