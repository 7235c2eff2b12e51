// The desktop's event sounds: the freedesktop sound theme stands in for the sound scheme of
// named system events, and Ogg Vorbis files (the theme's format) are decoded to wave images so
// that they play through our own player like any other sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The theme searched first; "freedesktop" is always searched after it.
extern std::string SoundThemeName;
// Folders holding sound themes, each ending with "/". Empty: $XDG_DATA_HOME/sounds/ and
// every $XDG_DATA_DIRS entry + "/sounds/" (default /usr/local/share:/usr/share).
extern std::vector<std::string> SoundThemeDirs;

// The theme file of a system event ("SystemHand", ".Default", …), or "" when the theme has
// no sound for it.
std::string SystemEventSoundFile(std::string_view EventName);
// The theme file of a theme event ("dialog-error", "bell"), or "".
std::string FindThemeSound(std::string_view ThemeEvent);

// A playable wave image of a sound file: a RIFF WAVE file as it stands, an Ogg Vorbis file
// decoded to 16-bit PCM. False with Error set when the file cannot be read or decoded.
bool LoadSoundFileImage(const std::string& FileName, std::vector<std::uint8_t>& Image, std::string& Error);

// Ogg Vorbis bytes decoded to a canonical 44-byte-header 16-bit PCM image.
bool DecodeVorbis(const std::vector<std::uint8_t>& Bytes, std::vector<std::uint8_t>& Image, std::string& Error);

// Reads a whole file. The buffered file layer takes this over once it is in place.
bool ReadWholeFile(const std::string& FileName, std::vector<std::uint8_t>& Bytes, int& ErrorCode);
