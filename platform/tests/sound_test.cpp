// Wave playback: the sink on the driven clock, ALSA's null PCM, and malformed headers.
#include "platform/sound.h"

#include <alsa/asoundlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devices/wave_file.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string* s, uint16_t v) {
  for (int i = 0; i < 2; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// A PCM file with an odd-sized extra chunk before the format, as editors write them.
std::string MakeWave(int channels, int rate, int bits, uint32_t frames) {
  const uint32_t data = frames * channels * bits / 8;
  std::string s = "RIFF";
  Put32(&s, 4 + (8 + 3 + 1) + (8 + 16) + (8 + data));
  s += "WAVE";
  s += "LIST";
  Put32(&s, 3);
  s += "abc";
  s.push_back('\0');  // pad byte
  s += "fmt ";
  Put32(&s, 16);
  Put16(&s, 1);
  Put16(&s, static_cast<uint16_t>(channels));
  Put32(&s, static_cast<uint32_t>(rate));
  Put32(&s, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(&s, static_cast<uint16_t>(channels * bits / 8));
  Put16(&s, static_cast<uint16_t>(bits));
  s += "data";
  Put32(&s, data);
  for (uint32_t i = 0; i < data; ++i) s.push_back(static_cast<char>(i * 7));
  return s;
}

bool ParseBytes(const std::string& s, platform::wave::Wave* w) {
  std::string why;
  return platform::wave::Parse(reinterpret_cast<const uint8_t*>(s.data()), s.size(), w, &why);
}

// Waits until the player thread has written the last record's end. The record tells no
// one when it changes: it is looked at again, with a bound that only ends a hung test.
bool WaitFinished() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    auto played = platform::PlayedSounds();
    if (!played.empty() && played.back().finished) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseDrivenClock(1000);
    platform::SetSetting("SoundOutput", "sink");
    platform::ClearPlayedSounds();
    folder_.Write("one.wav", MakeWave(1, 8000, 16, 8000));   // one second
    folder_.Write("two.wav", MakeWave(2, 22050, 8, 2205));   // a tenth of a second
  }
  void TearDown() override {
    platform::ClearPlayedSounds();
    platform::SetSetting("SoundOutput", "");
    platform::SetSetting("SoundDevice", "");
    platform::UseRealClock();
  }
  std::u16string Path(const char* name) { return platform::FromUtf8(folder_.path() + "/" + name); }

  platform::testing::TempFolder folder_;
};

TEST(WaveFile, ReadsFormatAndData) {
  platform::wave::Wave w;
  ASSERT_TRUE(ParseBytes(MakeWave(2, 44100, 16, 10), &w));
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.frames, 10u);
  EXPECT_EQ(w.data_offset, 12u + 12u + 24u + 8u);
}

TEST(WaveFile, RefusesBadFormats) {
  struct Case {
    int channels, rate, bits;
  };
  platform::wave::Wave w;
  for (const Case& c : {Case{3, 8000, 16}, Case{1, 8000, 24}, Case{1, 0, 8}, Case{0, 8000, 8}}) {
    EXPECT_FALSE(ParseBytes(MakeWave(c.channels, c.rate, c.bits, 4), &w)) << c.channels << " " << c.bits;
  }
}

// Every truncation and random bit flips: never a read past the bytes (ASan watches),
// and an accepted file never claims more samples than the file holds.
TEST(WaveFile, TruncatedAndBitFlippedHeadersAreSafe) {
  const std::string good = MakeWave(2, 11025, 16, 32);
  platform::wave::Wave w;
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string cut = good.substr(0, n);
    std::vector<uint8_t> exact(cut.begin(), cut.end());  // heap copy of exactly n bytes
    std::string why;
    if (platform::wave::Parse(exact.data(), exact.size(), &w, &why)) {
      EXPECT_LE(w.data_offset + size_t{w.frames} * w.frame_bytes(), n);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
  std::mt19937 random(27);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(good.begin(), good.end());
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) bytes[random() % 60] ^= static_cast<uint8_t>(1u << (random() % 8));
    std::string why;
    if (platform::wave::Parse(bytes.data(), bytes.size(), &w, &why)) {
      EXPECT_LE(w.data_offset + size_t{w.frames} * w.frame_bytes(), bytes.size());
      EXPECT_TRUE(w.bits == 8 || w.bits == 16);
      EXPECT_TRUE(w.channels == 1 || w.channels == 2);
    }
  }
}

TEST_F(SoundTest, AsyncCallReturnsAtOnceAndANewSoundStopsTheOld) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PlaySoundW(Path("one.wav").c_str(), 0, SND_FILENAME | SND_ASYNC));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The driven clock stands still, so the first sound is still playing.
  platform::AdvanceClock(250);
  ASSERT_TRUE(PlaySoundW(Path("two.wav").c_str(), 0, SND_FILENAME | SND_ASYNC));
  platform::AdvanceClock(100);
  ASSERT_TRUE(WaitFinished());

  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].output, "sink");
  EXPECT_EQ(played[0].start_ms, 1000u);
  EXPECT_EQ(played[0].channels, 1);
  EXPECT_EQ(played[0].rate, 8000);
  EXPECT_EQ(played[0].bits, 16);
  EXPECT_TRUE(played[0].stopped_early);
  EXPECT_TRUE(played[0].finished);
  EXPECT_GE(played[0].frames, 2000u);  // it heard at least the 250 ms the clock moved ...
  EXPECT_LT(played[0].frames, 8000u);  // ... and not the whole second
  EXPECT_EQ(played[1].start_ms, 1250u);
  EXPECT_EQ(played[1].channels, 2);
  EXPECT_EQ(played[1].bits, 8);
  EXPECT_FALSE(played[1].stopped_early);
  EXPECT_EQ(played[1].frames, 2205u);
}

// SND_NOSTOP waits its turn: refused with EBUSY while a sound plays, played once the
// clock has passed its end.
TEST_F(SoundTest, NoStopLeavesASoundStillPlayingAlone) {
  ASSERT_TRUE(PlaySoundW(Path("one.wav").c_str(), 0, SND_FILENAME | SND_ASYNC));
  errno = 0;
  EXPECT_FALSE(PlaySoundW(Path("two.wav").c_str(), 0, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
  EXPECT_EQ(errno, EBUSY);
  ASSERT_EQ(platform::PlayedSounds().size(), 1u);
  // Its end is the clock's: free at once, whether or not the player thread looked.
  platform::AdvanceClock(1000);
  EXPECT_TRUE(PlaySoundW(Path("two.wav").c_str(), 0, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].frames, played[0].total_frames) << "played whole";
}

TEST_F(SoundTest, UnplayableFilesPlayNothingAndStopNothing) {
  ASSERT_TRUE(PlaySoundW(Path("one.wav").c_str(), 0, SND_FILENAME | SND_ASYNC));
  folder_.Write("bad.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16));
  for (const char* name : {"missing.wav", "bad.wav"}) {
    errno = 0;
    EXPECT_FALSE(PlaySoundW(Path(name).c_str(), 0, SND_FILENAME | SND_ASYNC)) << name;
    EXPECT_NE(errno, 0);
  }
  auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_FALSE(played[0].finished);
  EXPECT_TRUE(PlaySoundW(nullptr, 0, 0));  // null stops
  played = platform::PlayedSounds();
  EXPECT_TRUE(played[0].stopped_early);
}

TEST_F(SoundTest, AlsaPlaysToTheNullDevice) {
  snd_pcm_t* probe = nullptr;
  if (snd_pcm_open(&probe, "null", SND_PCM_STREAM_PLAYBACK, 0) < 0) GTEST_SKIP() << "ALSA has no \"null\" PCM here";
  snd_pcm_close(probe);
  snd_config_update_free_global();
  platform::SetSetting("SoundOutput", "alsa");
  platform::SetSetting("SoundDevice", "null");
  ASSERT_TRUE(PlaySoundW(Path("two.wav").c_str(), 0, SND_FILENAME | SND_ASYNC));
  ASSERT_TRUE(WaitFinished());
  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].output, "alsa:null");
  EXPECT_EQ(played[0].frames, 2205u);
  EXPECT_FALSE(played[0].stopped_early);
}

}  // namespace
