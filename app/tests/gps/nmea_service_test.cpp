// The reader service over replayed files: pacing on the system clock, the end of the
// file, duplicates, open failures, the state stream and the start/stop life cycle.
#include "qrl/nmea_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "gnx/stream.h"
#include "gnx/testing/sink_capture.h"
#include "nmea_service_support.h"
#include "nmea_test_support.h"
#include "platform/message_box.h"

namespace qrl::testing {
namespace {

constexpr uint32_t kFix = CNmeaService::kMsgPosition;
constexpr uint32_t kNoData = CNmeaService::kMsgNoData;

// A fix at 12:00:second of 17 Dec 2026 (or without a date: GGA), latitude 50 + minute/60.
std::string Rmc(int second, int minute) {
  char body[128];
  std::snprintf(body, sizeof body, "GPRMC,1200%02d.00,A,50%02d.000,N,01000.000,E,0.0,0.0,171226,,", second, minute);
  return Sentence(body);
}
std::string Gga(int second, int minute) {
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,1200%02d,50%02d.000,N,01000.000,E,1,08,0.9,100.0,M,,M,,", second, minute);
  return Sentence(body);
}
double Lat(int minute) { return 50.0 + minute / 60.0; }

std::vector<double> Latitudes(const std::vector<TPosted>& got) {
  std::vector<double> out;
  for (const TPosted& p : got)
    if (p.message == kFix) out.push_back(p.latitude);
  return out;
}

std::string Describe(const std::vector<TPosted>& got) {
  std::string out;
  for (const TPosted& p : got) out += std::to_string(p.message) + " ";
  return out;
}

TEST_F(NmeaServiceTest, ReplayPostsEachFixWhenTheClockPassesItsGap) {
  // With and without dates (time-of-day differences), a duplicate fix posted once,
  // and a 0xFF byte between sentences that is data, not the end of the file.
  struct Case {
    const char* what;
    std::string (*fix)(int, int);
  };
  for (const Case& c : {Case{"dated", &Rmc}, Case{"time of day only", &Gga}}) {
    SCOPED_TRACE(c.what);
    m_Got.clear();
    m_Window->m_Position = CCoordGpsData();
    CSteppedClock& clock = InstallClock();
    const std::string path = WriteFile(std::string("replay_") + (c.fix == &Rmc ? "a" : "b") + ".nmea",
                                       c.fix(0, 1) + c.fix(0, 1) + "\xFF" + c.fix(1, 2) + c.fix(3, 3));
    std::unique_ptr<CNmeaService> service = MakeService();
    service->SetEmulation(1);
    service->SetEmulationFile(Text(path));
    ASSERT_TRUE(service->Start());
    ASSERT_TRUE(PumpUntil([&] { return Latitudes(m_Got).size() == 1; }));
    PumpFor(150);  // the clock stands still: the next fix waits
    EXPECT_EQ(Latitudes(m_Got).size(), 1u) << "the duplicate is not posted and fix 2 is not due";
    clock.AdvanceMs(999);
    PumpFor(100);
    EXPECT_EQ(Latitudes(m_Got).size(), 1u) << "not due before its one-second gap";
    clock.AdvanceMs(1);
    ASSERT_TRUE(PumpUntil([&] { return Latitudes(m_Got).size() == 2; }));
    PumpFor(100);  // the reader takes fix 3 on the standing clock
    clock.AdvanceMs(1999);
    PumpFor(100);
    EXPECT_EQ(Latitudes(m_Got).size(), 2u) << "a two-second gap";
    clock.AdvanceMs(1);
    ASSERT_TRUE(PumpUntil([&] { return m_Got.size() >= 4; })) << Describe(m_Got);
    PumpFor(100);
    EXPECT_EQ(m_Window->Messages(), (std::vector<uint32_t>{kFix, kFix, kFix, kNoData})) << "no 1032 at the end";
    const std::vector<double> lats = Latitudes(m_Got);
    for (size_t i = 0; i < lats.size(); ++i) EXPECT_NEAR(lats[i], Lat(static_cast<int>(i) + 1), 1e-9);
    EXPECT_FALSE(service->IsOpen());
    EXPECT_TRUE(PumpUntil([&] { return !service->IsThreadRunning(); }));
    EXPECT_EQ(service->GetRunningSeconds(), -1.0);
    service->Stop(false);
    gnxsys::SetClock(nullptr);
    m_ClockInstalled = false;
  }
}

TEST_F(NmeaServiceTest, SatellitesBetweenTwoFixesLeaveTheSecondItsGap) {
  // A recording with the satellites in view between fixes: their record has no time,
  // so they are posted at once and the next fix still waits its second.
  CSteppedClock& clock = InstallClock();
  const std::string path = WriteFile("satellites.nmea", Rmc(0, 1) + Sentence("GPGSV,1,1,02,07,40,083,46,08,20,100,30") +
                                                            Rmc(1, 2) + Sentence("GPGSV,1,1,02,07,40,083,44,08,20,100,31") +
                                                            Rmc(2, 3));
  std::unique_ptr<CNmeaService> service = MakeService();
  service->GetParser()->SetCoordinatesOnly(false);  // as the satellite page asks
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  ASSERT_TRUE(service->Start());
  for (size_t fix = 1; fix <= 3; ++fix) {
    SCOPED_TRACE(fix);
    if (fix > 1) {
      clock.AdvanceMs(999);
      PumpFor(150);
      EXPECT_EQ(Latitudes(m_Got).size(), fix - 1) << "not due before its one-second gap: " << Describe(m_Got);
      clock.AdvanceMs(1);
    }
    ASSERT_TRUE(PumpUntil([&] { return Latitudes(m_Got).size() == fix; })) << Describe(m_Got);
    PumpFor(150);  // the satellites after the fix go at once, on the standing clock
  }
  size_t satellites = 0;
  for (const TPosted& p : m_Got) satellites += p.message == CNmeaService::kMsgSatellites;
  EXPECT_EQ(satellites, 2u) << Describe(m_Got);
  service->Stop(false);
  gnxsys::SetClock(nullptr);
  m_ClockInstalled = false;
}

TEST_F(NmeaServiceTest, FactorZeroPostsWithoutWaitingForTheClock) {
  InstallClock();
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += Rmc(i, i);
  const std::string path = WriteFile("fast.nmea", bytes);
  std::unique_ptr<CNmeaService> service = MakeService();
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  service->SetEmulationSpeed(0);
  EXPECT_EQ(service->GetEmulationSpeed(), 0);
  ASSERT_TRUE(service->Start());
  ASSERT_TRUE(PumpUntil([&] { return m_Got.size() == 21; }));
  const std::vector<double> lats = Latitudes(m_Got);
  ASSERT_EQ(lats.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(lats[i], Lat(i), 1e-9);
  EXPECT_EQ(m_Got.back().message, kNoData);
  service->Stop(false);
}

TEST_F(NmeaServiceTest, NoiseAndLongLinesLoseNoFollowingFix) {
  // Garbage, a line far beyond the sentence buffer, a bad checksum and a cut sentence:
  // the fixes around them arrive, then the end of the file.
  const std::string bytes = Rmc(0, 1) + std::string(3000, 'x') + "\n" + "$GPRMC," + std::string(2000, '1') +
                            "\n" + "\x01\x02\xFE\xFF\r\n" + "$GPRMC,120001.00,A,5002.000,N*00\n" + Rmc(2, 2) +
                            "$GPRMC,1200";
  const std::string path = WriteFile("noise.nmea", bytes);
  std::unique_ptr<CNmeaService> service = MakeService();
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  service->SetEmulationSpeed(0);
  ASSERT_TRUE(service->Start());
  ASSERT_TRUE(PumpUntil([&] { return !m_Got.empty() && m_Got.back().message == kNoData; }));
  const std::vector<double> lats = Latitudes(m_Got);
  ASSERT_EQ(lats.size(), 2u);
  EXPECT_NEAR(lats[0], Lat(1), 1e-9);
  EXPECT_NEAR(lats[1], Lat(2), 1e-9);
  service->Stop(false);
}

TEST_F(NmeaServiceTest, ConstructionAndStateStream) {
  std::unique_ptr<CNmeaService> service = MakeService();
  struct stat st {};
  EXPECT_EQ(::stat((SysDir() + "gpstraces").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(service->GetRunningSeconds(), -1.0);
  EXPECT_FALSE(service->IsOpen());
  EXPECT_FALSE(service->IsRunning());
  EXPECT_EQ(platform::ToUtf8(service->GetPort().GetBuffer()), "COM1");
  EXPECT_EQ(platform::ToUtf8(service->GetBaudRate().GetBuffer()), "4800");
  EXPECT_EQ(service->GetEmulationSpeed(), 100);

  service->SetEmulation(1);
  service->SetPort(u"COM3");
  service->SetBaudRate(u"9600");
  service->SetEmulationFile(u"/a.nmea");
  service->SetTraceFile(u"/t");
  service->SetTracing(true);
  service->SetEmulationSpeed(50);
  gnx::CStream stream;
  ASSERT_TRUE(service->SaveState(&stream));
  std::string bytes(static_cast<const char*>(stream.GetBuffer()), stream.GetSize());
  // The texts' stored form, whatever it is, as the string class writes it.
  auto form = [](const char16_t* text) {
    gnx::CStream s;
    gnx::CString(text).ObjectToBuffer(&s);
    return std::string(static_cast<const char*>(s.GetBuffer()), s.GetSize());
  };
  const std::string golden = std::string("\x01\0\0\0", 4) + form(u"COM3") + form(u"9600") + form(u"/a.nmea") +
                             form(u"/t") + std::string("\x01", 1) + std::string("\0\0\0\0\0\0\xE0\x3F", 8);
  EXPECT_EQ(bytes, golden);

  std::unique_ptr<CNmeaService> other = MakeService();
  stream.Seek(0);
  ASSERT_TRUE(other->LoadState(&stream));
  EXPECT_TRUE(other->IsEmulation());
  EXPECT_TRUE(other->IsTracing());
  EXPECT_EQ(platform::ToUtf8(other->GetPort().GetBuffer()), "COM3");
  EXPECT_EQ(platform::ToUtf8(other->GetEmulationFile().GetBuffer()), "/a.nmea");
  EXPECT_EQ(platform::ToUtf8(other->GetTraceFile().GetBuffer()), "/t");
  EXPECT_EQ(other->GetEmulationSpeed(), 50);
  EXPECT_FALSE(other->IsOpen()) << "loading reopens nothing";

  // Every cut of the stream is refused and changes nothing.
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    std::unique_ptr<CNmeaService> fresh = MakeService();
    gnx::CStream part;
    part.Write(golden.data(), static_cast<uint32_t>(cut));
    part.Seek(0);
    EXPECT_FALSE(fresh->LoadState(&part)) << cut;
    EXPECT_FALSE(fresh->IsEmulation()) << cut;
    EXPECT_EQ(fresh->GetEmulationSpeed(), 100) << cut;
  }
}

TEST_F(NmeaServiceTest, AttachedSinksMayRefuseASourceChange) {
  struct CSink : CNmeaServiceEvent {
    CSink(bool answer, std::vector<int>& asked, int name) : m_Answer(answer), m_Asked(asked), m_Name(name) {}
    bool CanChangeSource(int32_t mode) override {
      m_Asked.push_back(m_Name * 10 + mode);
      return m_Answer;
    }
    bool m_Answer;
    std::vector<int>& m_Asked;
    int m_Name;
  };
  std::vector<int> asked;
  CSink first(true, asked, 1), refusing(false, asked, 2), last(true, asked, 3);
  std::unique_ptr<CNmeaService> service = MakeService();
  service->AttachEvent(&first);
  service->AttachEvent(&refusing);
  service->AttachEvent(&last);
  service->SetEmulation(1);
  EXPECT_FALSE(service->IsEmulation());
  EXPECT_EQ(asked, (std::vector<int>{31, 21})) << "last attached first, up to the first refusal";
  service->DetachEvent(&refusing);
  asked.clear();
  service->SetEmulation(1);
  EXPECT_TRUE(service->IsEmulation());
  EXPECT_EQ(asked, (std::vector<int>{31, 11}));
  asked.clear();
  service->SetEmulation(1);
  EXPECT_TRUE(asked.empty()) << "an unchanged mode asks nobody";
}

TEST_F(NmeaServiceTest, OpenFailuresAreReportedAndStartAnswersFalse) {
  const std::string missing = SysDir() + "nowhere/missing.nmea";
  {
    gnx::testing::SinkCapture log;
    std::unique_ptr<CNmeaService> service = MakeService();
    service->SetEmulation(1);
    service->SetEmulationFile(Text(missing));
    EXPECT_FALSE(service->Start());
    EXPECT_FALSE(service->IsThreadRunning());
    const std::string out = log.Output();
    EXPECT_NE(out.find("message.gnx.CNmeaService.OpenFile: No such file or directoryCan't open file:" + missing),
              std::string::npos)
        << out;
  }
  {
    gnx::testing::SinkCapture log;
    std::unique_ptr<CNmeaService> service = MakeService();
    service->SetTraceFile(Text(missing));
    service->SetTracing(true);
    EXPECT_FALSE(service->Start());
    const std::string out = log.Output();
    EXPECT_NE(out.find("No such file or directoryCan't open log file:" + missing), std::string::npos) << out;
  }
  {
    // A port without a device in the port map.
    platform::ClearRecentMessageBoxes();
    std::unique_ptr<CNmeaService> service = MakeService();
    service->SetPort(u"COM3");
    EXPECT_FALSE(service->Start());
    const auto boxes = platform::RecentMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(platform::ToUtf8(boxes[0].caption), "COM3:");
    EXPECT_EQ(platform::ToUtf8(boxes[0].text), "No such device");
  }
}

TEST_F(NmeaServiceTest, StopAndStartAgainKeepReading) {
  // A long replay at full speed: after every Stop the next Start reads again, and a
  // stopped service neither runs nor keeps its source.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += Rmc(i % 60, i % 60);
  const std::string path = WriteFile("cycles.nmea", bytes);
  std::unique_ptr<CNmeaService> service = MakeService();
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  service->SetEmulationSpeed(0);
  for (int cycle = 0; cycle < 100; ++cycle) {
    const size_t before = m_Got.size();
    ASSERT_TRUE(service->Start()) << cycle;
    EXPECT_TRUE(service->IsRunning()) << cycle;
    ASSERT_TRUE(PumpUntil([&] { return m_Got.size() > before; })) << cycle;
    ASSERT_TRUE(service->Stop(cycle % 2 == 0)) << cycle;
    EXPECT_FALSE(service->IsThreadRunning()) << cycle << ": Stop waits for the reader";
    EXPECT_FALSE(service->IsOpen()) << cycle;
    EXPECT_EQ(service->GetRunningSeconds(), -1.0);
    if (cycle % 2 == 0) {
      ASSERT_TRUE(PumpUntil([&] { return m_Got.back().message == CNmeaService::kMsgSourceClosed; }));
    }
  }
  PumpFor(50);
  // Stop(true) posts exactly its own 1032; the stopped reader posts none.
  size_t closed = 0;
  for (const TPosted& p : m_Got) closed += p.message == CNmeaService::kMsgSourceClosed;
  EXPECT_EQ(closed, 50u);
}

}  // namespace
}  // namespace qrl::testing
