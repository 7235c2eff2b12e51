// The system sound player: one SDL audio device, opened on first use, that plays one sound at a
// time from a RIFF WAVE image in memory. A new sound replaces the one that is playing at the
// next device period. The player decodes the image into a buffer of its own when the sound
// starts, so the caller's image may go away at any time afterwards.
//
// Without a sound device (no driver, no server) the player stays silent; the first failure to
// open the device is logged once, later plays return at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Wanted device properties, read when the device is opened. The device always takes 16-bit
// stereo; the frequency is a wish that the driver may change.
extern int SoundDeviceFrequency;    // 44100
extern int SoundDeviceBufferFrames; // 512: one device period, the bound of start latency

struct TSoundDeviceFormat {
  int Frequency = 0;
  int Channels = 0;
  int BufferFrames = 0;
};

// Starts Image at once, cutting off whatever plays. False with Error set when the image is not
// a wave that can be decoded; true (and silence) when there is no sound device.
bool SoundPlayerPlay(std::span<const std::uint8_t> Image, std::string& Error);
// Cuts off the sound that plays; does not open the device.
void SoundPlayerStop();
// True while a sound still has samples to give to the device.
bool SoundPlayerBusy();
// Opens the device if needed; false when there is none.
bool SoundPlayerDevice(TSoundDeviceFormat& Format);
// Closes the device and SDL's audio subsystem; the next play opens them again (and the
// environment, SDL_AUDIODRIVER and friends, is read again).
void SoundPlayerClose();

// Start-latency probe: every successful SoundPlayerPlay gets a number; the device callback
// records the steady-clock time (ns) at which it first took samples of that sound.
std::uint64_t SoundPlayerLastPlayId();
// True when the sound numbered PlayId (or a later one) has reached the device; StartedNs is
// then the time the callback first took its samples.
bool SoundPlayerStarted(std::uint64_t PlayId, std::uint64_t& StartedNs);
// The steady clock the probe uses, in nanoseconds.
std::uint64_t SoundPlayerClockNs();
