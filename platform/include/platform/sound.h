// Wave playback: PlaySoundW plays a RIFF/WAVE PCM file without blocking the caller.
//
// One sound plays at a time, on one player thread: a new call stops the sound still
// playing (the thread is told by a flag and joined, never killed) and starts the new
// one. The output is ALSA's PCM (setting "SoundDevice", default "default") when the
// setting "SoundOutput" is "alsa", or "auto" (the default) and the program is run for
// a person (GNX_INTERACTIVE) and the PCM opens; otherwise a recording sink that
// "plays" in the platform clock's time and keeps what was played. Every sound started
// is recorded below, whatever the output. Safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_FILENAME = 0x00020000;

// With SND_FILENAME, plays the wave file at name (asynchronously with SND_ASYNC,
// else returns when it ends); name null stops what plays. TRUE when the sound
// started (or, for null, always). A missing, unreadable or malformed file plays
// nothing, stops nothing and answers FALSE (errno set); there is no default sound.
// With SND_NOSTOP a sound still playing is left alone: FALSE with errno EBUSY, and
// nothing starts. module must be 0.
BOOL PlaySoundW(LPCWSTR name, HMODULE module, DWORD flags);

namespace platform {

struct PlayedSound {
  std::string path;         // UTF-8
  std::string output;       // "sink" or "alsa:<device>"
  DWORD start_ms = 0;       // the platform clock when it started
  int channels = 0;
  int rate = 0;             // frames per second
  int bits = 0;             // 8 or 16 per sample
  uint32_t frames = 0;      // frames played (all of them unless stopped early)
  uint32_t total_frames = 0;
  bool stopped_early = false;
  bool finished = false;    // false while it still plays
};

// Every sound started since the last ClearPlayedSounds, oldest first.
std::vector<PlayedSound> PlayedSounds();
// Stops what plays and forgets the records.
void ClearPlayedSounds();

// Stops what plays and waits for the player thread (tests call it before they end).
void StopSound();

}  // namespace platform
