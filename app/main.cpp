// Program entry. Until the main window exists, the entry brings up what there is — the folders,
// the log and the letter table —, prints what it resolved and shuts down in reverse order.
#include <cstdio>
#include <string>

#include "game/uLetterTable.h"
#include "platform/pVersionInfo.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"

namespace {

void PrintFolders() {
  const std::pair<const char*, const std::string*> names[] = {
      {"ExeFileName", &ExeFileName},
      {"ExeParameters", &ExeParameters},
      {"ExeDir", &ExeDir},
      {"GraphDir", &GraphDir},
      {"DataDir", &DataDir},
      {"AppDataDir", &AppDataDir},
      {"LocalAppDataDir", &LocalAppDataDir},
      {"AppTempDir", &AppTempDir},
      {"MainIniFileName", &MainIniFileName},
      {"LocalIniFileName", &LocalIniFileName},
      {"MainLogFileName", &MainLogFileName},
  };
  for (const auto& [name, value] : names) std::printf("%-17s %s\n", name, value->c_str());
}

void PrintLetterTable(const TLetterTable& Table) {
  const std::vector<std::string> sounds = Table.SoundNames();
  std::printf("\nKey  Word  (sound)\n");
  int i = 0;
  for (int c = 0; c < 256; ++c) {
    if (!IsBoardChar(static_cast<unsigned char>(c))) continue;
    std::printf("%c    %s  (%d: %s.wav)\n", c, Table.Word(static_cast<unsigned char>(c)).c_str(),
                SoundIndexOf(static_cast<unsigned char>(c)), sounds[i++].c_str());
  }
}

}  // namespace

int main() {
  InitPaths();
  InitializeLog();
  std::printf("%s %s\n\n", VersionInfo::ProductName, VersionInfo::FileVersion);
  PrintFolders();
  {
    TLetterTable table;
    table.LoadWords();
    PrintLetterTable(table);
  }
  DoneLog();
  return 0;
}
