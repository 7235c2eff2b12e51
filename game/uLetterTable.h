// The letter table (one word for each letter and digit) and the mapping of key presses to board
// characters and their sounds: what the main form shows and plays for a key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The table has a slot for every code from '0' to 'Z'; the seven between '9' and 'A' are unused.
constexpr unsigned char FirstTableChar = '0';
constexpr unsigned char LastTableChar = 'Z';
constexpr int TableSlotCount = LastTableChar - FirstTableChar + 1;

// A board character is one of '0'..'9' and 'A'..'Z'; lower-case letters never are.
constexpr bool IsBoardChar(unsigned char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z');
}
constexpr int BoardCharCount = 36;

// The button module registers its two sounds ("BDown", "BUp") before the letters register theirs,
// in the order '0'..'9', 'A'..'Z'.
constexpr int FirstLetterSoundIndex = 2;

// Sound index of a board character: digits 2..11, letters 12..37; -1 for anything else.
constexpr int SoundIndexOf(unsigned char C) {
  if (C >= '0' && C <= '9') return FirstLetterSoundIndex + (C - '0');
  if (C >= 'A' && C <= 'Z') return FirstLetterSoundIndex + 10 + (C - 'A');
  return -1;
}

struct TKeyAction {
  unsigned char Char;  // the board character to show
  int SoundIndex;      // the sound to play
  bool operator==(const TKeyAction&) const = default;
};

// What a virtual-key code (0..255) means on the board: the keypad digits (96..105) give the same
// characters as the digit row; letters come from their key, so Shift and Caps Lock make no
// difference. Any other code means nothing.
std::optional<TKeyAction> KeyAction(std::uint8_t VirtualKey);

class TLetterTable {
 public:
  TLetterTable() { InitWords(); }

  // Every word becomes its own character: "A" for 'A', "7" for '7'.
  void InitWords();
  // InitWords, then the rows of DataDir + "LetterWords.csv".
  void LoadWords();
  // InitWords, then the rows of FileName: a row whose first field begins with a board character
  // sets that character's word to the second field (even an empty one); other rows are ignored;
  // a later row replaces an earlier. A file that cannot be opened is reported by the file layer
  // (Retry/Ignore) and leaves the defaults.
  void LoadWords(const std::string& FileName);

  // The word of C; "" for a code outside '0'..'Z'.
  const std::string& Word(unsigned char C) const;
  // The names of the 36 letter sounds in registration order: each board character's word with
  // its letters replaced by their ASCII look-alikes ("Čáp" gives "Cap").
  std::vector<std::string> SoundNames() const;

 private:
  std::array<std::string, TableSlotCount> FWords;  // UTF-8
};
