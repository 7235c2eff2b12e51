#include "sound/uSounds.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

#include "common/uMsg.h"
#include "platform/pSoundPlayer.h"

std::vector<TSound> SoundList;
std::vector<TDSound> SoundCopies;
bool SoundsEnabled = true;
bool MusicEnabled = true;
bool SoundsRegistered = false;
bool SoundsChanged = false;
std::unique_ptr<TWave> PositionalWave;
TSoundOptionsFile* SoundOptionsFile = nullptr;
TSoundsDialogLink* SoundsDialog = nullptr;

namespace {

const std::string Section = "Sounds";

TSound* SoundAt(int Index) {
  if (Index < 0 || std::size_t(Index) >= SoundList.size()) return nullptr;
  return &SoundList[std::size_t(Index)];
}

// Loads the sound's file once; a load that fails badly leaves the sound off for the run.
bool EnsureLoaded(TSound& Sound) {
  if (Sound.Wave) return true;
  try {
    auto wave = std::make_unique<TWave>();
    wave->LoadFromFile(Sound.FileName);
    Sound.Wave = std::move(wave);
    return true;
  } catch (const std::exception& e) {
    LogException(e, "TWave");
    return false;
  }
}

// Runs SoundsDone at the end of the run if the frame has not.
struct TSoundsFinalisation {
  ~TSoundsFinalisation() { SoundsDone(); }
} SoundsFinalisation;

}  // namespace

void RegisterSounds(std::span<const std::string> Names, bool DefaultDisabled) {
  for (const std::string& name : Names) {
    SoundCopies.emplace_back();
    TSound& s = SoundList.emplace_back();
    s.Name = name;
    s.DefaultFileName = name == "Warning" ? std::string() : "Sounds/" + name + ".wav";
    s.FileName = s.DefaultFileName;
    s.Enabled = !DefaultDisabled;
  }
}

void RegisterSounds(std::initializer_list<std::string> Names, bool DefaultDisabled) {
  RegisterSounds(std::span<const std::string>(Names.begin(), Names.size()), DefaultDisabled);
}

void RWSoundOptions(bool Save) {
  if (SoundOptionsFile == nullptr) return;
  SoundOptionsFile->RWBool(Section, "Enabled", Save, SoundsEnabled);
  SoundOptionsFile->RWBool(Section, "Music", Save, MusicEnabled);
  if (!Save || SoundsChanged) {
    for (TSound& s : SoundList) {
      SoundOptionsFile->RWString(Section, s.Name, Save, s.FileName);
      SoundOptionsFile->RWBoolAllBits(Section, s.Name + " Enabled", Save, s.Enabled);
    }
  }
  if (!Save && SoundsDialog != nullptr) SoundsDialog->ReloadCopies();
}

void RegisterSoundOptions() {
  if (SoundsRegistered || SoundOptionsFile == nullptr) return;
  SoundsRegistered = true;
  SoundOptionsFile->RegisterRW(RWSoundOptions);
}

// The sound to play for Index, or nullptr when nothing (more) is to be done: sounds are off,
// the index is unknown or disabled, or it has no file and the default sound played instead.
static TSound* SoundToPlay(int Index) {
  if (!SoundsEnabled) return nullptr;
  RegisterSoundOptions();
  // The options just read may have switched all sounds off.
  if (!SoundsEnabled) return nullptr;
  TSound* s = SoundAt(Index);
  if (s == nullptr || !s->Enabled) return nullptr;
  // No file is the default sound, not the program folder read as a wave.
  if (s->FileName.empty()) {
    PlaySystemSound(3);
    return nullptr;
  }
  return s;
}

void PlaySoundByIndex(int Index) {
  TSound* s = SoundToPlay(Index);
  if (s == nullptr) return;
  s->Enabled = false;
  if (EnsureLoaded(*s)) {
    s->Enabled = true;
    s->Wave->Play();
  }
}

void PositionGains(int X, int Width, std::int32_t& GainLeft, std::int32_t& GainRight) {
  if (Width <= 0) {
    GainLeft = GainRight = 32768;
    return;
  }
  // 64-bit: the products pass 2^31 on screens wider than 32767 pixels.
  GainLeft = std::int32_t(std::clamp<std::int64_t>((std::int64_t(Width) - X) * 65536 / Width, 0, 65536));
  GainRight = std::int32_t(std::clamp<std::int64_t>(std::int64_t(X) * 65536 / Width, 0, 65536));
}

void PlaySoundAt(int Index, int X, int Width) {
  TSound* s = SoundToPlay(Index);
  if (s == nullptr) return;
  if (!EnsureLoaded(*s)) {
    s->Enabled = false;
    return;
  }
  std::int32_t gainLeft = 0, gainRight = 0;
  PositionGains(X, Width, gainLeft, gainRight);
  StopSound();
  PositionalWave.reset();
  PositionalWave = ConvertChannels(*s->Wave, 2, gainLeft, gainRight);
  // A sound that cannot be converted (ADPCM) still plays, only not placed.
  if (PositionalWave)
    PositionalWave->Play();
  else
    s->Wave->Play();
}

bool SoundFileExists(int Index) {
  TSound* s = SoundAt(Index);
  if (s == nullptr || s->FileName.empty()) return false;
  struct stat st {};
  return ::stat(ExpandSoundFileName(s->FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SoundsDone() {
  StopSound();
  if (TSoundsDialogLink* dialog = SoundsDialog; dialog != nullptr) {
    SoundsDialog = nullptr;
    dialog->CloseAndFree();
  }
  if (SoundsRegistered) {
    SoundsRegistered = false;
    if (SoundOptionsFile != nullptr) SoundOptionsFile->UnregisterRW(RWSoundOptions);
  }
  SoundList.clear();
  SoundCopies.clear();
  PositionalWave.reset();
  SoundPlayerClose();
}
