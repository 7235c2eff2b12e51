// The sound manager: a registry of named sounds addressed by index, in the order of their
// registration. Files are loaded on first play and kept for the rest of the run; one sound plays
// at a time, a new one cutting off the old. Button sounds play in stereo, panned to the button.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/uWave.h"

struct TSound {
  std::unique_ptr<TWave> Wave;  // nullptr until first played (or loaded by the dialog)
  bool Enabled = false;
  std::string Name;             // also the options key
  std::string FileName;         // relative to the program folder; "" plays the default sound
  std::string DefaultFileName;  // "Sounds/" + Name + ".wav"; "" for "Warning"
};

// The sounds dialog's working copy of one sound, at the same index.
struct TDSound {
  std::unique_ptr<TWave> Wave;
  bool Enabled = false;
  bool Exists = false;
  std::uint32_t LengthMs = 0;
  std::string FileName;
};

extern std::vector<TSound> SoundList;
extern std::vector<TDSound> SoundCopies;
extern bool SoundsEnabled;     // all sounds on or off
extern bool MusicEnabled;      // kept in the options only
extern bool SoundsRegistered;  // RWSoundOptions is registered with the main options file
extern bool SoundsChanged;     // the user changed a sound in the dialog: write the per-sound keys
extern std::unique_ptr<TWave> PositionalWave;  // the stereo copy PlaySoundAt played last

// The main options file as the sound manager sees it. The options file installs an adapter
// here once it exists; while SoundOptionsFile is nullptr the sounds keep their registration
// defaults and RWSoundOptions is never registered.
class TSoundOptionsFile {
 public:
  using TRW = void (*)(bool Save);
  virtual ~TSoundOptionsFile() = default;
  // Appends RW and runs RW(false).
  virtual void RegisterRW(TRW RW) = 0;
  // Runs RW(true) and removes it.
  virtual void UnregisterRW(TRW RW) = 0;
  virtual void RWBool(const std::string& Section, const std::string& Key, bool Save, bool& Value) = 0;
  // The Boolean form that stores true as all bits set.
  virtual void RWBoolAllBits(const std::string& Section, const std::string& Key, bool Save, bool& Value) = 0;
  virtual void RWString(const std::string& Section, const std::string& Key, bool Save, std::string& Value) = 0;
};
extern TSoundOptionsFile* SoundOptionsFile;

// What the sound manager needs of the sounds dialog; the dialog installs it while it exists.
class TSoundsDialogLink {
 public:
  virtual ~TSoundsDialogLink() = default;
  virtual void ReloadCopies() = 0;  // the options were read again
  virtual void CloseAndFree() = 0;  // shut-down; SoundsDialog is cleared before
};
extern TSoundsDialogLink* SoundsDialog;

// Appends one sound per name, enabled unless DefaultDisabled.
void RegisterSounds(std::span<const std::string> Names, bool DefaultDisabled);
void RegisterSounds(std::initializer_list<std::string> Names, bool DefaultDisabled);

// The sound manager's reader/writer of the "Sounds" section of the main options file.
void RWSoundOptions(bool Save);
// Registers RWSoundOptions (which reads it) unless done already or there is no options file.
void RegisterSoundOptions();

void PlaySoundByIndex(int Index);
// Plays in stereo, fully left at X = 0, fully right at X = Width.
void PlaySoundAt(int Index, int X, int Width);
// The 16.16 gains of PlaySoundAt.
void PositionGains(int X, int Width, std::int32_t& GainLeft, std::int32_t& GainRight);
bool SoundFileExists(int Index);
void SoundsDone();
