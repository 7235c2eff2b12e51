// The shipped Czech dictionary for benchmarks of translated forms: the program folder pointed at
// the build (whose Languages/ the content target fills), the dictionary made and set to Czech,
// and every form translated at its creation. Undone when it goes.
#pragma once

#include <string>

#include "controls/uControlsTranslation.h"
#include "controls/uDForm.h"
#include "lang/uDictionary.h"
#include "storage/uFiles.h"

class TBuildCzech {
 public:
  // BinaryDir: the build folder that holds the program and its content.
  explicit TBuildCzech(const std::string& BinaryDir) {
    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = BinaryDir + "/lettrino";
    source.CommandLine = source.ModuleFileName;
    InitPathsFrom(source);
    CreateDictionary();
    Dictionary->SetLanguage(Dictionary->LanguageIndexOf("Czech"));
    FReady = Dictionary->CurrentLanguage() != nullptr;
    if (FReady) InstallFormTranslation();
  }
  ~TBuildCzech() {
    TranslateFormHook = nullptr;
    FreeDictionary();
  }
  TBuildCzech(const TBuildCzech&) = delete;
  TBuildCzech& operator=(const TBuildCzech&) = delete;

  // False when the build's dictionary has no Czech; a benchmark then skips with Missing.
  bool Ready() const { return FReady; }
  static constexpr const char* Missing = "no Czech in the build's Languages/Codes.csv";

 private:
  bool FReady = false;
};
