/*
 * Maps key codes to board characters with their sounds, and keeps a word per character, defaults
 * first, then CSV rows. Sound names come from these words, so load them before calling SoundNames.
 */
#include "game/uLetterTable.h"

#include "platform/pKeys.h"
#include "storage/uCSVFile.h"
#include "storage/uCharset.h"
#include "storage/uFiles.h"

std::optional<TKeyAction> KeyAction(std::uint8_t VirtualKey) {
  unsigned char code = VirtualKey;
  // Keypad 7 (103) becomes '7' (55), giving sound index 9.
  if (code >= vk::Numpad0 && code <= vk::Numpad9) code = static_cast<unsigned char>('0' + (code - vk::Numpad0));
  if (!IsBoardChar(code)) return std::nullopt;
  return TKeyAction{code, SoundIndexOf(code)};
}

void TLetterTable::InitWords() {
  for (int i = 0; i < TableSlotCount; ++i) FWords[i] = std::string(1, char(FirstTableChar + i));
}

void TLetterTable::LoadWords() { LoadWords(DataDir + "LetterWords.csv"); }

void TLetterTable::LoadWords(const std::string& FileName) {
  InitWords();
  TCSVFile csv(2);
  if (!csv.Open(FileName)) return;
  std::vector<std::string> row;
  while (csv.ReadLine(row)) {
    // A missing or empty first field yields 0, which is no board character, so the row is skipped.
    const unsigned char key = row.empty() || row[0].empty() ? 0 : static_cast<unsigned char>(row[0][0]);
    if (!IsBoardChar(key)) continue;
    FWords[key - FirstTableChar] = row.size() > 1 ? row[1] : std::string();
  }
}

const std::string& TLetterTable::Word(unsigned char C) const {
  // Static, since the returned reference must outlive the call.
  static const std::string none;
  if (C < FirstTableChar || C > LastTableChar) return none;
  return FWords[C - FirstTableChar];
}

std::vector<std::string> TLetterTable::SoundNames() const {
  std::vector<std::string> names;
  names.reserve(BoardCharCount);
  // Ascending codes put digits before letters: names[10] is for 'A', sound index 12.
  for (int c = 0; c < 256; ++c)
    if (IsBoardChar(static_cast<unsigned char>(c))) names.push_back(ConvertToASCII(Word(static_cast<unsigned char>(c))));
  return names;
}
