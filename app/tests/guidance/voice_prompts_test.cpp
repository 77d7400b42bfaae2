// The voice prompts the build laid in the program folder: every file guidance can ask
// for, in every language, is a wave the player takes, of a spoken length, and not
// silent by sox's own measure; one of them plays through ALSA.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

// The 24 manoeuvre prompts, the four event prompts and the five deviation prompts (one
// for each deviation tolerance offered, and 100 m).
std::set<std::string> PromptNames() {
  std::set<std::string> names;
  for (const char* group : {"left", "right", "take_right", "u_turn"})
    for (const char* tail : {"", "_100", "_150", "_300", "_500", "_1000"})
      names.insert(std::string(group) + tail + ".wav");
  for (const char* name : {"begin_navigation.wav", "finish.wav", "recalc.wav", "we_on_route.wav", "deviat_10.wav",
                           "deviat_20.wav", "deviat_30.wav", "deviat_50.wav", "deviat_100.wav"})
    names.insert(name);
  return names;
}

// sox's RMS amplitude of the file (0..1), -1 when sox says nothing readable.
double RmsAmplitude(const std::string& path) {
  FILE* pipe = popen((std::string(GNX_SOX_TOOL) + " '" + path + "' -n stat 2>&1").c_str(), "r");
  if (!pipe) return -1;
  double rms = -1;
  char line[256];
  while (fgets(line, sizeof line, pipe))
    if (std::sscanf(line, "RMS amplitude: %lf", &rms) == 1) break;
  while (fgets(line, sizeof line, pipe)) {
  }
  pclose(pipe);
  return rms;
}

class VoicePromptFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folder = GNX_PROMPT_FOLDER;
    platform::SetSetting("SoundOutput", "sink");
    platform::ClearPlayedSounds();
  }
  void TearDown() override {
    platform::StopSound();
    platform::ClearPlayedSounds();
    platform::SetSetting("SoundOutput", "");
    platform::SetSetting("SoundDevice", "");
  }
  // Starts the file and gives what the player made of it; false when it refused it.
  bool Play(const std::string& path, platform::PlayedSound* sound) {
    platform::ClearPlayedSounds();
    if (!PlaySoundW(platform::FromUtf8(path).c_str(), 0, SND_FILENAME | SND_ASYNC)) return false;
    const auto played = platform::PlayedSounds();
    if (played.size() != 1) return false;
    *sound = played[0];
    return true;
  }
  std::string m_Folder;
};

TEST_F(VoicePromptFilesTest, EveryLanguageHasEveryPromptAsSpokenPcm) {
  const std::set<std::string> expected = PromptNames();
  ASSERT_EQ(expected.size(), 33u);
  for (const char* language : {"ru", "uk", "en"}) {
    SCOPED_TRACE(language);
    const fs::path folder = fs::path(m_Folder) / language;
    std::set<std::string> present;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) present.insert(entry.path().filename());
    ASSERT_FALSE(ec) << folder << ": " << ec.message();
    EXPECT_EQ(present, expected);
    for (const std::string& name : expected) {
      SCOPED_TRACE(name);
      const std::string path = (folder / name).string();
      platform::PlayedSound sound;
      ASSERT_TRUE(Play(path, &sound));
      EXPECT_EQ(sound.channels, 1);
      EXPECT_EQ(sound.rate, 22050);
      EXPECT_EQ(sound.bits, 16);
      const double seconds = static_cast<double>(sound.total_frames) / 22050.0;
      EXPECT_GE(seconds, 0.3);
      EXPECT_LE(seconds, 5.0);
      // Speech normalised to full scale sits far above this; silence or a lone click does not.
      EXPECT_GT(RmsAmplitude(path), 0.02);
    }
  }
}

TEST_F(VoicePromptFilesTest, APromptPlaysThroughAlsa) {
  platform::SetSetting("SoundOutput", "alsa");
  platform::SetSetting("SoundDevice", "null");
  platform::PlayedSound sound;
  ASSERT_TRUE(Play(m_Folder + "/en/u_turn.wav", &sound));
  // Bounded wait for the player thread to finish the whole prompt.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<platform::PlayedSound> played = platform::PlayedSounds();
  while (!played.empty() && !played.back().finished && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    played = platform::PlayedSounds();
  }
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].output, "alsa:null");
  EXPECT_TRUE(played[0].finished);
  EXPECT_FALSE(played[0].stopped_early);
  EXPECT_EQ(played[0].frames, played[0].total_frames);
  EXPECT_GT(played[0].frames, 0u);
}

}  // namespace
