// The reader service on a serial port: a pty pair mapped as COM3, fed at receiver
// speed; the line settings, the trace file, silence, and a device that goes away and
// comes back.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gps/nmea_service.h"
#include "nmea_service_support.h"
#include "nmea_test_support.h"
#include "platform/settings.h"
#include "platform/testing/socat_port.h"

namespace qrl::testing {
namespace {

constexpr uint32_t kFix = CNmeaService::kMsgPosition;
constexpr uint32_t kSats = CNmeaService::kMsgSatellites;
constexpr uint32_t kClosed = CNmeaService::kMsgSourceClosed;
constexpr uint32_t kNoData = CNmeaService::kMsgNoData;
constexpr uint32_t kLost = CNmeaService::kMsgReceiverLost;
constexpr uint32_t kBack = CNmeaService::kMsgReceiverBack;

size_t CountOf(const std::vector<TPosted>& got, uint32_t message) {
  return static_cast<size_t>(
      std::count_if(got.begin(), got.end(), [&](const TPosted& p) { return p.message == message; }));
}

// A 1 Hz log of n epochs: GGA, RMC, GSA and one GSV group, alternating GP and GN
// talkers; epoch i is at latitude 48 + i/60 and sees 1 + i satellites (4 at most).
std::string Log(int n) {
  std::string log;
  for (int i = 0; i < n; ++i) {
    const std::string t = i % 2 ? "GN" : "GP";
    char body[160];
    std::snprintf(body, sizeof body, "%sGGA,1235%02d,48%02d.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", t.c_str(), i,
                  i);
    log += Sentence(body, "\r\n");
    std::snprintf(body, sizeof body, "%sRMC,1235%02d,A,48%02d.000,N,01131.000,E,022.4,084.4,230394,003.1,W", t.c_str(),
                  i, i);
    log += Sentence(body, "\r\n");
    log += Sentence(t + "GSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", "\r\n");
    const int seen = std::min(1 + i, 4);
    std::string gsv = t + "GSV,1,1," + std::to_string(seen);
    for (int s = 0; s < seen; ++s) gsv += "," + std::to_string(10 + s) + ",40,083,46";
    log += Sentence(gsv, "\r\n");
  }
  return log;
}

class NmeaPortTest : public NmeaServiceTest {
 protected:
  void SetUp() override {
    NmeaServiceTest::SetUp();
    m_Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_Master, 0);
    ASSERT_EQ(grantpt(m_Master), 0);
    ASSERT_EQ(unlockpt(m_Master), 0);
    m_Path = ptsname(m_Master);
    platform::SetSetting("COM3", m_Path);
  }
  void TearDown() override {
    platform::SetSetting("COM3", "");
    if (m_Master >= 0) close(m_Master);
    NmeaServiceTest::TearDown();
  }
  std::unique_ptr<CNmeaService> MakePortService() {
    std::unique_ptr<CNmeaService> service = MakeService();
    service->SetPort(u"COM3");
    service->GetParser()->SetCoordinatesOnly(false);
    return service;
  }
  // Writes the bytes at about 4800 baud (2.08 ms a byte, a few bytes a write).
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 5) {
      const size_t n = std::min<size_t>(5, bytes.size() - i);
      ASSERT_EQ(write(m_Master, bytes.data() + i, n), static_cast<ssize_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(2083 * n));
    }
  }
  void CloseFarEnd() {
    close(m_Master);
    m_Master = -1;
  }
  // The bytes to socat's pty at about 4800 baud, a few bytes a write.
  static void FeedPaced(platform::testing::SocatPort& socat, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 8) {
      const size_t n = std::min<size_t>(8, bytes.size() - i);
      socat.Write(bytes.substr(i, n));
      std::this_thread::sleep_for(std::chrono::microseconds(2083 * n));
    }
  }
  // The fixes posted are those of the log's first epochs, in order: epoch i at latitude
  // 48 + i/60 (GGA and RMC of one epoch agree).
  void ExpectEpochs(size_t count) const {
    std::vector<double> fixes;
    for (const TPosted& p : m_Got)
      if (p.message == kFix && (fixes.empty() || fixes.back() != p.latitude)) fixes.push_back(p.latitude);
    ASSERT_EQ(fixes.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_NEAR(fixes[i], 48.0 + static_cast<double>(i) / 60.0, 1e-9) << i;
  }
  int m_Master = -1;
  std::string m_Path;
};

TEST_F(NmeaPortTest, OpensTheMappedPortWithTheReceiversLineSettings) {
  std::unique_ptr<CNmeaService> service = MakePortService();
  service->SetBaudRate(u"9600");
  ASSERT_TRUE(service->Start());
  EXPECT_TRUE(service->IsRunning());
  const int probe = open(m_Path.c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios2 tio{};
  ASSERT_EQ(ioctl(probe, TCGETS2, &tio), 0);
  close(probe);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_ispeed, 9600u);
  EXPECT_EQ(tio.c_ospeed, 9600u);
  service->Stop(false);
}

TEST_F(NmeaPortTest, ReceivesASplitStreamInOrderTracesItAndWaitsForTheLostDevice) {
  const std::string trace = SysDir() + "gpstraces/trace.nmea";
  std::unique_ptr<CNmeaService> service = MakePortService();
  service->SetTraceFile(Text(trace));
  service->SetTracing(true);
  service->SetAwaitingData();
  ASSERT_TRUE(service->Start());
  const std::string log = Log(4);
  std::thread feeder([&] {
    Feed(log.substr(0, log.size() / 2));
    // Switching tracing off closes nothing: the trace goes on filling.
    service->SetTracing(false);
    Feed(log.substr(log.size() / 2));
  });
  // The test thread pumps while the feeder writes; SetTracing runs there only to
  // change the flag mid-stream, which the source lock covers.
  PumpUntil([&] { return m_Got.size() >= 9 && m_Got.back().satellites == 4; }, 15000);
  feeder.join();
  PumpFor(200);
  EXPECT_FALSE(service->IsAwaitingData());
  ASSERT_FALSE(m_Got.empty());
  EXPECT_EQ(m_Got[0].message, CNmeaService::kMsgFirstSentence);
  std::vector<double> fixes;
  std::vector<uint32_t> satellites;
  for (size_t i = 1; i < m_Got.size(); ++i) {
    if (m_Got[i].message == kFix && (fixes.empty() || fixes.back() != m_Got[i].latitude))
      fixes.push_back(m_Got[i].latitude);
    if (m_Got[i].message == kSats) satellites.push_back(m_Got[i].satellites);
  }
  ASSERT_EQ(fixes.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(fixes[i], 48.0 + i / 60.0, 1e-9);
  EXPECT_EQ(satellites, (std::vector<uint32_t>{1, 2, 3, 4}));
  size_t fixMessages = 0;
  for (const TPosted& p : m_Got) fixMessages += p.message == kFix;
  EXPECT_LE(fixMessages, 8u) << "at most GGA and RMC of each second";

  // The device goes (its pty's far end closed, the node removed): the receiver is
  // lost, not stopped; the service runs on and waits for it, and Stop ends the wait.
  CloseFarEnd();
  ASSERT_TRUE(PumpUntil([&] { return m_Got.back().message == kLost; }));
  EXPECT_FALSE(service->IsOpen());
  EXPECT_TRUE(service->IsReceiverLost());
  EXPECT_TRUE(service->IsRunning()) << "the reader waits for the receiver";
  EXPECT_TRUE(service->IsThreadRunning());
  EXPECT_EQ(CountOf(m_Got, kLost), 1u);
  EXPECT_EQ(CountOf(m_Got, kClosed), 0u);
  service->Stop(true);
  EXPECT_FALSE(service->IsThreadRunning()) << "the stop flag ends the wait";
  EXPECT_FALSE(service->IsRunning());
  EXPECT_FALSE(service->IsReceiverLost());
  Pump();
  EXPECT_EQ(m_Got.back().message, kClosed);
  service.reset();  // closes the trace file
  EXPECT_EQ(ReadFile(trace), log) << "the trace holds exactly the bytes read";
}

// The trace is complete on disk once tracing is switched off or the reader stops, and
// while the reader runs a byte waits in the file's buffer less than a second of the
// service's clock (which stands still here until the test moves it). Each part ends
// with a fix of its own latitude: once the window has that fix, every byte of the
// part has been read and written to the trace.
TEST_F(NmeaPortTest, TheTraceOnDiskHoldsEveryByteReadWithinASecondAndAtTheEnd) {
  CSteppedClock& clock = InstallClock();
  const std::string trace = SysDir() + "gpstraces/complete.nmea";
  std::unique_ptr<CNmeaService> service = MakePortService();
  service->SetTraceFile(Text(trace));
  service->SetTracing(true);
  ASSERT_TRUE(service->Start());
  auto part = [](double latitude) {
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,123600,%02d%06.3f,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                  static_cast<int>(latitude), (latitude - static_cast<int>(latitude)) * 60);
    return Log(5) + Sentence(body, "\r\n");  // 21 sentences, about 1,400 bytes
  };
  auto read = [&](const std::string& bytes, double latitude) {
    ASSERT_EQ(write(m_Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(PumpUntil([&] { return !m_Got.empty() && m_Got.back().message == kFix &&
                                       std::fabs(m_Got.back().latitude - latitude) < 1e-6; }, 20000));
  };
  const std::string a = part(50.5), b = part(51.5), c = part(52.5);
  read(a, 50.5);
  service->SetTracing(false);
  EXPECT_EQ(ReadFile(trace), a) << "tracing switched off";

  // Switched off, the open trace goes on filling; the clock moves a second on.
  read(b, 51.5);
  clock.AdvanceMs(1000);
  EXPECT_TRUE(PumpUntil([&] { return ReadFile(trace) == a + b; }, 20000)) << ReadFile(trace).size();

  read(c, 52.5);
  service->Stop(false);
  EXPECT_EQ(ReadFile(trace), a + b + c) << "the reader stopped";
}

// socat makes the pty and stays the peer, fed at receiver pace; the end of its input
// closes the far end and removes the link: the receiver is lost.
TEST_F(NmeaPortTest, AnIndependentPeerIsReadToItsEnd) {
  platform::testing::SocatPort socat(SysDir() + "gps_socat");
  ASSERT_TRUE(socat.Start()) << "socat, one of the test tools, made no pty";
  platform::SetSetting("COM3", socat.link());

  std::unique_ptr<CNmeaService> service = MakePortService();
  ASSERT_TRUE(service->Start());
  const std::string log = Log(3);
  std::thread feeder([&] { FeedPaced(socat, log); });
  // Pumped while the peer sends, so that each copy is taken near its fix.
  const bool all = PumpUntil([&] { return !m_Got.empty() && m_Got.back().satellites == 3; });
  feeder.join();
  ASSERT_TRUE(all);
  socat.EndInput();
  ASSERT_TRUE(PumpUntil([&] { return m_Got.back().message == kLost; }));
  ExpectEpochs(3);
  EXPECT_FALSE(service->IsOpen());
  service->Stop(false);
}

// A USB receiver unplugged and plugged in again: its device node goes and comes back
// under the same name (socat ended, then started again with the same link). The
// service says that the receiver is lost, runs on, opens the port again on its own once
// the device is back, says so, and the receiver's fixes after it arrive as before.
TEST_F(NmeaPortTest, AReceiverUnpluggedAndPluggedInAgainIsReadOnByItself) {
  platform::testing::SocatPort socat(SysDir() + "gps_usb");
  ASSERT_TRUE(socat.Start()) << "socat, one of the test tools, made no pty";
  platform::SetSetting("COM3", socat.link());
  std::unique_ptr<CNmeaService> service = MakePortService();
  ASSERT_TRUE(service->Start());
  // Epoch i of the log, sent once the one before it has been taken: its satellites
  // (1 + i of them) come last.
  const auto send = [&](int i) {
    return socat.Write(Log(i + 1).substr(Log(i).size())) &&
           PumpUntil([&] { return !m_Got.empty() && m_Got.back().satellites == static_cast<uint32_t>(1 + i); });
  };
  ASSERT_TRUE(send(0) && send(1));

  socat.Stop();
  ASSERT_TRUE(PumpUntil([&] { return !m_Got.empty() && m_Got.back().message == kLost; }));
  EXPECT_TRUE(service->IsReceiverLost());
  EXPECT_TRUE(service->IsRunning());
  EXPECT_FALSE(service->HasReceiverComeBack());

  ASSERT_TRUE(socat.Start());
  ASSERT_TRUE(PumpUntil([&] { return m_Got.back().message == kBack; }));
  EXPECT_FALSE(service->IsReceiverLost());
  EXPECT_TRUE(service->HasReceiverComeBack());
  // The fixes after it: the log's next epochs.
  ASSERT_TRUE(send(2) && send(3));
  ExpectEpochs(4);
  EXPECT_EQ(CountOf(m_Got, kLost), 1u);
  EXPECT_EQ(CountOf(m_Got, kBack), 1u);
  EXPECT_EQ(CountOf(m_Got, kClosed), 0u) << "reception never stopped";
  service->Stop(false);
  EXPECT_FALSE(service->HasReceiverComeBack()) << "until the next start";
}

TEST_F(NmeaPortTest, SilenceIsReportedAfterMoreThanAThousandEmptyReads) {
  std::unique_ptr<CNmeaService> service = MakePortService();
  ASSERT_TRUE(service->Start());
  // The passes are driven here: the thread is stopped, the port stays open.
  service->Disconnect();
  ASSERT_TRUE(service->WaitForService(5000));
  ASSERT_TRUE(service->IsOpen());
  auto passesUntilNoData = [&] {
    for (int pass = 1; pass <= 2000; ++pass) {
      service->Main();
      Pump();
      if (!m_Got.empty()) return pass;
    }
    return -1;
  };
  const int first = passesUntilNoData();
  EXPECT_GE(first, 1);
  EXPECT_LE(first, 501);
  ASSERT_EQ(m_Got.size(), 1u);
  EXPECT_EQ(m_Got[0].message, kNoData);
  m_Got.clear();
  // Counting starts again: 500 reads at once, then one a pass, 1053 after the 1001st.
  EXPECT_EQ(passesUntilNoData(), 501);
  EXPECT_TRUE(service->IsOpen()) << "silence keeps the port";
  // A fix arriving now is still read.
  const std::string fix = Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "\r\n");
  ASSERT_EQ(write(m_Master, fix.data(), fix.size()), static_cast<ssize_t>(fix.size()));
  m_Got.clear();
  for (int pass = 0; pass < 5 && m_Got.empty(); ++pass) {
    service->Main();
    Pump();
  }
  ASSERT_EQ(m_Got.size(), 1u);
  EXPECT_EQ(m_Got[0].message, kFix);
  service->Stop(false);
}

TEST_F(NmeaPortTest, OnePassTakesEverySentenceThatWaits) {
  // Five fixes of a receiver (20 sentences) arrive at once: one pass reads them all, each fix
  // and satellite list offered in turn, and the empty read that follows ends it.
  std::unique_ptr<CNmeaService> service = MakePortService();
  ASSERT_TRUE(service->Start());
  service->Disconnect();
  ASSERT_TRUE(service->WaitForService(5000));
  const std::string log = Log(5);
  ASSERT_EQ(write(m_Master, log.data(), log.size()), static_cast<ssize_t>(log.size()));
  service->Main();
  Pump();
  // The window copies when it handles the message, after the pass: each fix was
  // offered as it came, and every copy is the newest one.
  size_t fixes = 0;
  for (const TPosted& p : m_Got)
    if (p.message == kFix) {
      ++fixes;
      EXPECT_NEAR(p.latitude, 48.0 + 4 / 60.0, 1e-9);
    }
  EXPECT_GE(fixes, 5u);
  service->Stop(false);
}

TEST_F(NmeaPortTest, StopStartAndPortChangesWhileBytesFlow) {
  // A second pty as COM4; the port is switched and the service restarted while a
  // feeder writes to both. Every Start reads again and no pass meets a closed port
  // (that would close the source and post 1032).
  const int other = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(grantpt(other), 0);
  ASSERT_EQ(unlockpt(other), 0);
  platform::SetSetting("COM4", ptsname(other));
  std::unique_ptr<CNmeaService> service = MakePortService();
  // The port not being read fills its pty; a blocking write would then stall the
  // feeder (and the port being read) and hang the join below. Drop what does not fit.
  for (int fd : {m_Master, other}) ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    int i = 0;
    while (feeding) {
      char body[128];
      std::snprintf(body, sizeof body, "GPGGA,12%02d%02d,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", i / 60 % 60,
                    i % 60);
      const std::string s = Sentence(body, "\r\n");
      (void)!write(m_Master, s.data(), s.size());
      (void)!write(other, s.data(), s.size());
      ++i;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // A failed assertion returns at once: the feeder still stops and is joined.
  struct TJoin {
    std::atomic<bool>& feeding;
    std::thread& feeder;
    ~TJoin() {
      feeding = false;
      if (feeder.joinable()) feeder.join();
    }
  } join{feeding, feeder};
  for (int cycle = 0; cycle < 100; ++cycle) {
    const size_t before = m_Got.size();
    ASSERT_TRUE(service->Start()) << cycle;
    ASSERT_TRUE(PumpUntil([&] { return m_Got.size() > before; })) << cycle;
    service->SetPort(cycle % 2 ? u"COM3" : u"COM4");
    ASSERT_TRUE(service->IsOpen()) << cycle;
    service->Stop(false);
  }
  feeding = false;
  feeder.join();
  PumpFor(50);
  for (const TPosted& p : m_Got) EXPECT_EQ(p.message, kFix);
  platform::SetSetting("COM4", "");
  close(other);
}

}  // namespace
}  // namespace qrl::testing
