// Text conversion between the Central European 8-bit code pages, UTF-8 and plain ASCII.
// Text inside the program is UTF-8; windows-1250 is the code page of legacy content and the
// pivot between UTF-8 and the other 8-bit code pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum TCharset : std::uint8_t { csASCII, csWindows1250, csIBM852, csISO88592, csUTF8 };
constexpr int CharsetCount = 5;

// The code pages' names: "ASCII", "windows-1250", "IBM852", "ISO-8859-2", "utf-8".
extern const std::array<std::string, CharsetCount> CharsetNames;

// The byte that Source byte B becomes in To (bytes below 128 are never converted).
unsigned char ConvertByte(unsigned char B, TCharset From, TCharset To);

// Nothing if From == To. Between 8-bit code pages byte by byte through the conversion table;
// to and from UTF-8 through windows-1250 (characters windows-1250 lacks become "?").
void ConvertCharset(std::string& S, TCharset From, TCharset To);

// UTF-8 in and out: every character that windows-1250 has is replaced by its ASCII
// look-alike (Čáp gives Cap); other characters stay as they are.
std::string ConvertToASCII(std::string_view S);
// UTF-8 in and out: a..z and the fifteen Czech lower-case letters become capitals; every other
// character (ś, ä, ô …) stays as it is.
std::string UpperCaseCz(std::string_view S);

bool IsValidUTF8(std::string_view S);
// For a block cut out of a longer text: Skip receives the number of leading continuation bytes
// (the rest of a character begun before the block), which are not checked; unless AtEnd, a
// character cut off by the end of the block counts as valid.
bool IsValidUTF8Block(std::string_view S, bool AtEnd, std::size_t& Skip);
std::string Windows1250ToUTF8(std::string_view S);
// Characters windows-1250 lacks become "?"; bytes that are not valid UTF-8 are kept.
std::string UTF8ToWindows1250(std::string_view S);
// Text that is meant to be UTF-8 (a file with the UTF-8 mark): every ill-formed sequence
// becomes one U+FFFD (each maximal part of a character that was begun, as the Unicode
// standard recommends); every other character is kept.
std::string ReplaceInvalidUTF8(std::string_view Bytes);
void ReplaceInvalidUTF8InPlace(std::string& Text);
// Bytes of a text file without a byte-order mark: kept when they are valid UTF-8, otherwise
// read as windows-1250 (the legacy content) and converted to UTF-8.
std::string DecodeSystemText(std::string_view Bytes);
void DecodeSystemTextInPlace(std::string& Text);

// UTF-16 code units; bytes that are not valid UTF-8 count as windows-1250 characters, unpaired
// surrogates become U+FFFD.
std::u16string UTF8ToWide(std::string_view S);
std::string WideToUTF8(std::u16string_view W);
// Appends the UTF-8 form of a code point (invalid ones as U+FFFD).
void AppendUTF8(std::string& Out, char32_t C);
