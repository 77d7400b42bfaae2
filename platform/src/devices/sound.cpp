// The player thread and its two outputs: ALSA and the recording sink.
#include "platform/sound.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "wave_file.h"

namespace platform {
namespace {

// Voice prompts are a few seconds; a file far beyond that is not one.
constexpr long kMaxWaveBytes = 64L << 20;
constexpr int kSinkPollMs = 5;
constexpr unsigned kAlsaLatencyUs = 100000;
constexpr int kAlsaChunksPerSecond = 50;  // how often the stop flag is looked at
constexpr int kAlsaDrainPollMs = 10;

struct Sound {
  std::vector<uint8_t> bytes;
  wave::Wave wave;
  size_t record = 0;  // index in State::played
  DWORD start_ms = 0;  // the platform clock at the call, not when the thread got going
};

struct State {
  std::mutex lock;  // guards everything below but the thread itself
  std::vector<PlayedSound> played;
  std::condition_variable wake;
  std::atomic<bool> stop{false};
  std::thread player;
  std::mutex player_lock;  // serialises starting and stopping the player
};

State& GetState() {
  static State* state = new State;  // outlives every static that might play a sound
  return *state;
}

void Update(size_t record, uint32_t frames, bool stopped, bool finished) {
  State& st = GetState();
  std::lock_guard<std::mutex> guard(st.lock);
  if (record >= st.played.size()) return;  // cleared meanwhile
  PlayedSound& p = st.played[record];
  p.frames = frames;
  p.stopped_early = stopped;
  p.finished = finished;
}

void SetOutput(size_t record, const std::string& output) {
  State& st = GetState();
  std::lock_guard<std::mutex> guard(st.lock);
  if (record < st.played.size()) st.played[record].output = output;
}

// Plays in the platform clock's time, so a test's driven clock decides when it ends.
void PlayToSink(const Sound& sound) {
  State& st = GetState();
  const DWORD start = sound.start_ms;
  const uint64_t total = sound.wave.frames;
  std::unique_lock<std::mutex> guard(st.lock);
  for (;;) {
    const uint64_t done = std::min<uint64_t>(total, uint64_t{GetTickCount() - start} * sound.wave.rate / 1000);
    if (done >= total || st.stop) {
      guard.unlock();
      Update(sound.record, static_cast<uint32_t>(done), done < total, true);
      return;
    }
    st.wake.wait_for(guard, std::chrono::milliseconds(kSinkPollMs));
  }
}

// false when the PCM would not open or take the format: the sink plays instead.
bool PlayToAlsa(const Sound& sound, const std::string& device) {
  State& st = GetState();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  const wave::Wave& w = sound.wave;
  const snd_pcm_format_t format = w.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(w.channels),
                         static_cast<unsigned>(w.rate), 1, kAlsaLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  SetOutput(sound.record, "alsa:" + device);
  const uint8_t* samples = sound.bytes.data() + w.data_offset;
  const uint32_t chunk = std::max(1, w.rate / kAlsaChunksPerSecond);
  uint32_t done = 0;
  while (done < w.frames && !st.stop) {
    const uint32_t n = std::min(chunk, w.frames - done);
    snd_pcm_sframes_t wrote = snd_pcm_writei(pcm, samples + size_t{done} * w.frame_bytes(), n);
    if (wrote < 0) wrote = snd_pcm_recover(pcm, static_cast<int>(wrote), 1);
    if (wrote < 0) break;
    done += static_cast<uint32_t>(wrote);
  }
  // Let the device play out what it holds, unless told to stop.
  const DWORD drain_limit = RealTickCount() + 1000 + w.frames * 1000ull / w.rate;
  snd_pcm_sframes_t delay = 0;
  while (!st.stop && snd_pcm_delay(pcm, &delay) == 0 && delay > 0 &&
         static_cast<int32_t>(drain_limit - RealTickCount()) > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kAlsaDrainPollMs));
  }
  const bool stopped = done < w.frames;
  snd_pcm_drop(pcm);
  snd_pcm_close(pcm);
  snd_config_update_free_global();  // ALSA's parsed configuration, cached per open
  Update(sound.record, done, stopped, true);
  return true;
}

bool UseAlsa() {
  const std::string output = GetSetting("SoundOutput", "auto");
  if (output == "alsa") return true;
  if (output != "auto") return false;
  const char* interactive = std::getenv("GNX_INTERACTIVE");
  return interactive && *interactive;
}

void Play(std::shared_ptr<Sound> sound, bool alsa, std::string device) {
  if (!alsa || !PlayToAlsa(*sound, device)) PlayToSink(*sound);
}

// Stops and joins the player. REQUIRES: st.player_lock held.
void StopPlayer(State& st) {
  if (!st.player.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(st.lock);
    st.stop = true;
  }
  st.wake.notify_all();
  st.player.join();
  st.stop = false;
}

// Whether the player still plays its sound. The sink's sound ends when the platform
// clock says so, whether or not its thread has looked yet: a driven clock decides.
// REQUIRES: st.player_lock held.
bool IsPlaying(State& st) {
  if (!st.player.joinable()) return false;
  std::lock_guard<std::mutex> guard(st.lock);
  if (st.played.empty() || st.played.back().finished) return false;
  const PlayedSound& p = st.played.back();
  if (p.output != "sink" || p.rate <= 0) return true;
  return uint64_t{GetTickCount() - p.start_ms} * static_cast<uint64_t>(p.rate) / 1000 < p.total_frames;
}

bool ReadWave(const std::string& path, Sound* sound) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  bool ok = size >= 0 && size <= kMaxWaveBytes;
  if (ok) {
    sound->bytes.resize(static_cast<size_t>(size));
    ok = std::fread(sound->bytes.data(), 1, sound->bytes.size(), f) == sound->bytes.size();
  }
  const int error = errno;
  std::fclose(f);
  std::string why;
  if (!ok) {
    errno = error ? error : EIO;
    return false;
  }
  if (!wave::Parse(sound->bytes.data(), sound->bytes.size(), &sound->wave, &why)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

}  // namespace

std::vector<PlayedSound> PlayedSounds() {
  State& st = GetState();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.played;
}

void ClearPlayedSounds() {
  StopSound();  // a sound still playing would write into a record that is gone
  State& st = GetState();
  std::lock_guard<std::mutex> guard(st.lock);
  st.played.clear();
}

void StopSound() {
  State& st = GetState();
  std::lock_guard<std::mutex> guard(st.player_lock);
  StopPlayer(st);
}

}  // namespace platform

BOOL PlaySoundW(LPCWSTR name, HMODULE module, DWORD flags) {
  using namespace platform;
  if (!name) {
    StopSound();
    return TRUE;
  }
  if (module != 0 || !(flags & SND_FILENAME)) {
    errno = EINVAL;  // sounds come from files only
    return FALSE;
  }
  auto sound = std::make_shared<Sound>();
  const std::string path = ToUtf8(name);
  if (!ReadWave(path, sound.get())) return FALSE;

  State& st = GetState();
  std::lock_guard<std::mutex> guard(st.player_lock);
  if ((flags & SND_NOSTOP) && IsPlaying(st)) {
    errno = EBUSY;
    return FALSE;
  }
  StopPlayer(st);
  PlayedSound record;
  record.path = path;
  record.output = "sink";
  record.start_ms = GetTickCount();
  record.channels = sound->wave.channels;
  record.rate = sound->wave.rate;
  record.bits = sound->wave.bits;
  record.total_frames = sound->wave.frames;
  {
    std::lock_guard<std::mutex> state_guard(st.lock);
    sound->record = st.played.size();
    sound->start_ms = record.start_ms;
    st.played.push_back(record);
  }
  st.player = std::thread(Play, sound, UseAlsa(), GetSetting("SoundDevice", "default"));
  if (!(flags & SND_ASYNC)) st.player.join();
  return TRUE;
}
