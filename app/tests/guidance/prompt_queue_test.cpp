// The guidance's voice on the driven clock: one prompt at a time, turn prompts first.
#include "guidance/prompt_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace qrl {
namespace {

// A mono 16-bit wave of ms milliseconds at 8000 Hz.
void WriteWave(const std::string& path, uint32_t ms) {
  const uint32_t frames = 8 * ms;
  const std::vector<uint8_t> data(frames * 2, 0x10);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + static_cast<uint32_t>(data.size()));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(static_cast<uint32_t>(data.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class PromptQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_WasDriven = platform::IsClockDriven();
    if (!m_WasDriven) platform::UseDrivenClock(100000);
    m_Start = GetTickCount();
    platform::SetSetting("SoundOutput", "sink");
    platform::ClearPlayedSounds();
    for (const char* name : {"turn", "later_turn", "event", "other_event"}) WriteWave(m_Folder.path() + "/" + name + ".wav", 1000);
  }
  void TearDown() override {
    platform::StopSound();
    platform::ClearPlayedSounds();
    platform::SetSetting("SoundOutput", "");
    if (!m_WasDriven) platform::UseRealClock();
  }
  std::u16string Path(const char* name) const { return platform::FromUtf8(m_Folder.path() + "/" + name + ".wav"); }
  // Runs the main thread's timers for ms of the driven clock.
  static void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      platform::AdvanceClock(10);
      platform::PumpMessages();
    }
  }
  // The files started so far, by name, with the milliseconds since the start when each
  // started.
  std::string Heard() const {
    std::string heard;
    for (const platform::PlayedSound& s : platform::PlayedSounds()) {
      const std::string name = s.path.substr(s.path.find_last_of('/') + 1);
      heard += name.substr(0, name.size() - 4) + "@" + std::to_string(s.start_ms - m_Start) + " ";
    }
    return heard;
  }
  platform::testing::TempFolder m_Folder;
  DWORD m_Start = 0;
  bool m_WasDriven = false;
};

// An event and a turn due in one handling: the turn first, the event when it has
// ended.
TEST_F(PromptQueueTest, ATurnDueWithAnEventGoesFirstAndNeitherIsCutOff) {
  CPromptQueue queue;
  queue.Say(Path("event").c_str(), CPromptQueue::kEvent);
  queue.Say(Path("turn").c_str(), CPromptQueue::kTurn);
  EXPECT_EQ(Heard(), "turn@0 ");
  EXPECT_EQ(queue.GetWaiting(), 1u);
  Run(990);
  EXPECT_EQ(Heard(), "turn@0 ");
  Run(100);
  EXPECT_EQ(queue.GetWaiting(), 0u);
  Run(2000);
  const std::vector<platform::PlayedSound> played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_GE(played[1].start_ms - m_Start, 1000u);
  EXPECT_LE(played[1].start_ms - m_Start, 1000u + CPromptQueue::kPollMs);
  // The turn was over when the event began (the player's thread is joined then).
  EXPECT_EQ(played[0].frames, played[0].total_frames) << "cut off";
}

// While a prompt plays: a turn goes ahead of the events waiting, a newer turn takes
// the place of one still waiting, the events keep their order, and a file that cannot
// be played is passed over.
TEST_F(PromptQueueTest, WaitingPromptsQueueBehindThePlayingOne) {
  CPromptQueue queue;
  queue.Say(Path("event").c_str(), CPromptQueue::kEvent);
  Run(100);
  ASSERT_EQ(platform::PlayedSounds().size(), 1u);
  queue.Say(Path("missing").c_str(), CPromptQueue::kEvent);
  queue.Say(Path("other_event").c_str(), CPromptQueue::kEvent);
  queue.Say(Path("turn").c_str(), CPromptQueue::kTurn);
  queue.Say(Path("later_turn").c_str(), CPromptQueue::kTurn);
  EXPECT_EQ(queue.GetWaiting(), 3u);
  Run(4000);
  EXPECT_EQ(queue.GetWaiting(), 0u);
  const std::vector<platform::PlayedSound> played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 3u) << Heard();
  EXPECT_NE(played[1].path.find("later_turn"), std::string::npos) << Heard();
  EXPECT_NE(played[2].path.find("other_event"), std::string::npos) << Heard();
  for (size_t i = 1; i < played.size(); ++i) EXPECT_GE(played[i].start_ms, played[i - 1].start_ms + 1000) << Heard();
}

}  // namespace
}  // namespace qrl
