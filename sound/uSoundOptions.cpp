/*
 * Lets the sound manager read and write its settings in a TDIniFile through the TSoundOptionsFile
 * interface, using one adapter that is owned here and published in SoundOptionsFile.
 */
#include "sound/uSoundOptions.h"

#include <memory>

#include "sound/uSounds.h"
#include "storage/uDIniFile.h"

namespace {

class TIniSoundOptions final : public TSoundOptionsFile {
 public:
  explicit TIniSoundOptions(TDIniFile& Ini) : FIni(Ini) {}

  void RegisterRW(TRW RW) override { FIni.RegisterRW(Routine(RW)); }
  void UnregisterRW(TRW RW) override { FIni.UnregisterRW(Routine(RW)); }
  void RWBool(const std::string& Section, const std::string& Key, bool Save, bool& Value) override {
    FIni.RWBool(Section, Key, Value, Save);
  }
  void RWBoolAllBits(const std::string& Section, const std::string& Key, bool Save, bool& Value) override {
    FIni.RWBoolM(Section, Key, Value, Save);
  }
  void RWString(const std::string& Section, const std::string& Key, bool Save, std::string& Value) override {
    FIni.RWString(Section, Key, Value, Save);
  }

 private:
  // A plain routine is identified by its own address.
  static TRWOptions Routine(TRW RW) {
    return {reinterpret_cast<const void*>(RW), nullptr, [RW](bool Save) { RW(Save); }};
  }

  // Not owned: the ini file must outlive the adapter, so detach before it is freed.
  TDIniFile& FIni;
};

std::unique_ptr<TIniSoundOptions> Adapter;

}  // namespace

void UseSoundOptionsFile(TDIniFile* Ini) {
  // Cleared first because the next line destroys the old adapter, and SoundOptionsFile must not
  // point to it by then.
  SoundOptionsFile = nullptr;
  Adapter = Ini ? std::make_unique<TIniSoundOptions>(*Ini) : nullptr;
  SoundOptionsFile = Adapter.get();
}
