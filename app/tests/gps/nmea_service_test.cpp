// The reader service over replayed files: pacing on the system clock, the end of the
// file, duplicates, open failures, the state stream and the start/stop life cycle.
#include "gps/nmea_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gnx/stream.h"
#include "gnx/testing/sink_capture.h"
#include "gps/state_values.h"
#include "nmea_service_support.h"
#include "nmea_test_support.h"
#include "platform/message_box.h"

namespace qrl::testing {
namespace {

// Builds NMEA logs from numbered fixes, runs CNmeaService over them and checks what reaches the
// fixture's window. A replay test writes its file, sets emulation and path, calls Start and then
// pumps: the reader thread posts, the pump dispatches, and the window appends to m_Got, which the
// checks read. The latitude's minute identifies a fix, so a lost or misplaced one shows in
// Latitudes. Where pacing counts, the stepped clock must be installed before Start and moves only
// when the test moves it, while the pumping helpers run on real time. The state tests start no
// reader and compare streams.
constexpr uint32_t kFix = CNmeaService::kMsgPosition;
constexpr uint32_t kNoData = CNmeaService::kMsgNoData;

// A fix at 12:00:second of 17 Dec 2026 (or without a date: GGA), latitude 50 + minute/60.
std::string Rmc(int second, int minute) {
  char body[128];
  // Both arguments fill two-digit fields and must stay within 0 to 59. Rmc(1, 2) gives the time
  // 120001.00 and the latitude 5002.000, that is 50 degrees and 2 minutes.
  std::snprintf(body, sizeof body, "GPRMC,1200%02d.00,A,50%02d.000,N,01000.000,E,0.0,0.0,171226,,", second, minute);
  return Sentence(body);
}
// A GGA sentence has no date field, so a replay of these fixes can go only by differences between
// times of day. The arguments mean the same as for Rmc, which lets a test switch between the two
// through one function pointer.
std::string Gga(int second, int minute) {
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,1200%02d,50%02d.000,N,01000.000,E,1,08,0.9,100.0,M,,M,,", second, minute);
  return Sentence(body);
}
// NMEA writes degrees and minutes run together, so the expected value is in decimal degrees:
// minute 3 gives 50.05. The divisor has to be a double, since an integer division would give 50
// for each minute below 60.
double Lat(int minute) { return 50.0 + minute / 60.0; }

// Drops whatever is not a position, so a test can count fixes without regard to satellite or
// end-of-data messages mixed in between. The order of arrival is kept.
std::vector<double> Latitudes(const std::vector<TPosted>& got) {
  std::vector<double> out;
  for (const TPosted& p : got)
    if (p.message == kFix) out.push_back(p.latitude);
  return out;
}

// Text for failure messages only: the message numbers in the order received, so a failed count
// also shows what came instead.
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
    // Rmc or Gga. The pointer also picks the file name below, so the two cases do not share a
    // replay file.
    std::string (*fix)(int, int);
  };
  for (const Case& c : {Case{"dated", &Rmc}, Case{"time of day only", &Gga}}) {
    SCOPED_TRACE(c.what);
    m_Got.clear();
    // The window and its position copy outlive the loop's first case. Both the list and the copy
    // are cleared so that the second case does not begin with the last fix of the first.
    m_Window->m_Position = CCoordGpsData();
    CSteppedClock& clock = InstallClock();
    // The file holds 12:00:00 twice, then 12:00:01 and 12:00:03, which makes gaps of one and two
    // seconds. The 0xFF byte stands between sentences because, taken as a signed char, it equals
    // -1, the usual value of EOF.
    const std::string path = WriteFile(std::string("replay_") + (c.fix == &Rmc ? "a" : "b") + ".nmea",
                                       c.fix(0, 1) + c.fix(0, 1) + "\xFF" + c.fix(1, 2) + c.fix(3, 3));
    std::unique_ptr<CNmeaService> service = MakeService();
    service->SetEmulation(1);
    service->SetEmulationFile(Text(path));
    ASSERT_TRUE(service->Start());
    ASSERT_TRUE(PumpUntil([&] { return Latitudes(m_Got).size() == 1; }));
    // These 150 ms are real time, given to the reader to post something it should not. The replay
    // clock does not move meanwhile, so a slow machine cannot make the next fix due and fail the
    // check by accident.
    PumpFor(150);  // the clock stands still: the next fix waits
    EXPECT_EQ(Latitudes(m_Got).size(), 1u) << "the duplicate is not posted and fix 2 is not due";
    // 999 ms and then 1 ms close in on the due time from both sides: at 999 the fix must still
    // wait, at 1000 it must come. The second gap is tested the same way with 1999 and 1, which
    // puts the last fix 3000 ms after the first.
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
    // Four messages are three fixes and the end-of-data message. The wait accepts more than four,
    // and the pumping after it collects late ones, so that the exact comparison below also catches
    // a surplus message.
    ASSERT_TRUE(PumpUntil([&] { return m_Got.size() >= 4; })) << Describe(m_Got);
    PumpFor(100);
    EXPECT_EQ(m_Window->Messages(), (std::vector<uint32_t>{kFix, kFix, kFix, kNoData})) << "no 1032 at the end";
    const std::vector<double> lats = Latitudes(m_Got);
    for (size_t i = 0; i < lats.size(); ++i) EXPECT_NEAR(lats[i], Lat(static_cast<int>(i) + 1), 1e-9);
    EXPECT_FALSE(service->IsOpen());
    // At the end of the file the reader thread finishes by itself, a moment after its last
    // message, so this has to be waited for. Stop is called only afterwards and must cope with a
    // thread that has already ended.
    EXPECT_TRUE(PumpUntil([&] { return !service->IsThreadRunning(); }));
    EXPECT_EQ(service->GetRunningSeconds(), -1.0);
    service->Stop(false);
    // The system clock returns only after Stop, when no reader thread can be using the stepped
    // one. Clearing the flag keeps TearDown from doing it again, and the next case installs the
    // clock anew. That clock keeps its advanced time, which does no harm because only differences
    // count.
    gnxsys::SetClock(nullptr);
    m_ClockInstalled = false;
  }
}

TEST_F(NmeaServiceTest, SatellitesBetweenTwoFixesLeaveTheSecondItsGap) {
  // A recording with the satellites in view between fixes: their record has no time,
  // so they are posted at once and the next fix still waits its second.
  CSteppedClock& clock = InstallClock();
  // Fixes at 0, 1 and 2 seconds with one GSV sentence in each gap. The two GSV sentences differ in
  // their signal values, 46 and 30 against 44 and 31, so the second is not a repeat of the first.
  const std::string path = WriteFile("satellites.nmea", Rmc(0, 1) + Sentence("GPGSV,1,1,02,07,40,083,46,08,20,100,30") +
                                                            Rmc(1, 2) + Sentence("GPGSV,1,1,02,07,40,083,44,08,20,100,31") +
                                                            Rmc(2, 3));
  std::unique_ptr<CNmeaService> service = MakeService();
  // Has to be set before Start, while no reader thread is using the parser.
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
    // The pause also lets the reader get past the satellites to the next fix before the clock
    // moves. If the untimed record upset the schedule, that fix would come early and fail the
    // check at 999 ms.
    PumpFor(150);  // the satellites after the fix go at once, on the standing clock
  }
  // One message for each GSV sentence. The sum adds a bool per entry, so fixes and the end-of-data
  // message count as zero.
  size_t satellites = 0;
  for (const TPosted& p : m_Got) satellites += p.message == CNmeaService::kMsgSatellites;
  EXPECT_EQ(satellites, 2u) << Describe(m_Got);
  service->Stop(false);
  gnxsys::SetClock(nullptr);
  m_ClockInstalled = false;
}

TEST_F(NmeaServiceTest, FactorZeroPostsWithoutWaitingForTheClock) {
  // The clock is installed but never advanced, so a fix that waited for its one-second offset
  // would never arrive and the wait below would time out. TearDown takes the clock out again.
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
  // Twenty fixes and the end-of-data message.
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
  // The sentence with the bad checksum carries the same latitude as the good fix after it,
  // 5002.000. Only the count of two fixes, not the latitudes, can therefore show that it was
  // dropped.
  const std::string path = WriteFile("noise.nmea", bytes);
  std::unique_ptr<CNmeaService> service = MakeService();
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  service->SetEmulationSpeed(0);
  ASSERT_TRUE(service->Start());
  // Waits for the end of the file instead of a number of messages, so an extra fix made out of
  // noise would be in the list when it is counted. The test for an empty list comes first because
  // back() needs an element.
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
  // Constructing the service is enough to create the trace folder in the program folder; nothing
  // has been started yet.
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
  // The layout is a 32-bit mode, four texts, one tracing byte and the factor as a 64-bit double,
  // all little-endian. Speed 50 is stored as 0.5, whose bits are 0x3FE0000000000000, hence the
  // final E0 3F. The explicit lengths are needed because a string made from a plain literal would
  // end at its first zero byte.
  const std::string golden = std::string("\x01\0\0\0", 4) + form(u"COM3") + form(u"9600") + form(u"/a.nmea") +
                             form(u"/t") + std::string("\x01", 1) + std::string("\0\0\0\0\0\0\xE0\x3F", 8);
  EXPECT_EQ(bytes, golden);

  std::unique_ptr<CNmeaService> other = MakeService();
  // Saving leaves the position at the end of the stream, so it is rewound before it is read.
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

// A whole state stream, each value as given (a damaged or edited file may hold any).
struct TServiceState {
  int32_t mode = 1;
  std::u16string port = u"COM3", rate = u"9600", emulation = u"/a.nmea", trace = u"/t.nmea";
  uint8_t tracing = 1;
  double factor = 0.5;

  // Writes the fields in the order SaveState uses and rewinds, so the result can go straight to
  // LoadState. A field added to the saved state has to be added here at the same place.
  gnx::CStream Stream() const {
    gnx::CStream stream;
    stream.WriteI32(mode);
    for (const std::u16string* text : {&port, &rate, &emulation, &trace})
      gnx::CString(text->c_str()).ObjectToBuffer(&stream);
    stream.WriteU8(tracing);
    uint64_t bits;
    // The factor's bits are copied unchanged, so infinities and NaN reach the stream exactly as a
    // damaged file would hold them.
    std::memcpy(&bits, &factor, 8);
    stream.WriteU64(bits);
    stream.Seek(0);
    return stream;
  }
};

// A value the settings page could not have set is refused and the default kept; the
// stream's other values are still taken.
TEST_F(NmeaServiceTest, StateValuesThePageCouldNotHaveSetAreRefusedOneByOne) {
  // The rows' lambdas must capture nothing, or they would not convert to the plain function
  // pointer in Row. They can still name this constant and the path below because one is constexpr
  // and the other static.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A path of kMaxStoredPath units: one more than any file dialog gives.
  static const std::u16string longPath = u"/" + std::u16string(kMaxStoredPath - 1, u'a');
  // One damaged value and the complete expected outcome, so a row also proves that the other
  // values were taken. A null trace means that only the length of the stored path is checked.
  struct Row {
    const char* what;
    void (*damage)(TServiceState&);
    int32_t speed;  // expected; 100 is the default
    const char* port;
    const char* rate;
    bool emulation, tracing;
    const char* trace;
  };
  using S = TServiceState;
  // The factor is taken from 0 to 10 inclusive and reads back as a percentage, so 10 gives 1000
  // and the next double above it is refused. COM10 is taken, while COM0, COM11 and lower case are
  // not. A refused or empty trace path also switches tracing off, since there is no file to write,
  // but a bad tracing byte leaves the path in place.
  const Row rows[] = {
      {"sound", [](S&) {}, 50, "COM3", "9600", true, true, "/t.nmea"},
      {"factor -5", [](S& s) { s.factor = -5; }, 100, "COM3", "9600", true, true, "/t.nmea"},
      {"factor 1e300", [](S& s) { s.factor = 1e300; }, 100, "COM3", "9600", true, true, "/t.nmea"},
      {"factor 1e10", [](S& s) { s.factor = 1e10; }, 100, "COM3", "9600", true, true, "/t.nmea"},
      {"factor +inf", [](S& s) { s.factor = kInf; }, 100, "COM3", "9600", true, true, "/t.nmea"},
      {"factor -inf", [](S& s) { s.factor = -kInf; }, 100, "COM3", "9600", true, true, "/t.nmea"},
      {"factor NaN", [](S& s) { s.factor = std::numeric_limits<double>::quiet_NaN(); }, 100, "COM3", "9600", true, true, "/t.nmea"},
      {"factor just above 10", [](S& s) { s.factor = std::nextafter(10.0, 11.0); }, 100, "COM3",
       "9600", true, true, "/t.nmea"},
      {"factor 0 (at once)", [](S& s) { s.factor = 0; }, 0, "COM3", "9600", true, true, "/t.nmea"},
      {"factor 10", [](S& s) { s.factor = 10; }, 1000, "COM3", "9600", true, true, "/t.nmea"},
      {"mode 2", [](S& s) { s.mode = 2; }, 50, "COM3", "9600", false, true, "/t.nmea"},
      {"mode -1", [](S& s) { s.mode = -1; }, 50, "COM3", "9600", false, true, "/t.nmea"},
      {"port COM0", [](S& s) { s.port = u"COM0"; }, 50, "COM1", "9600", true, true, "/t.nmea"},
      {"port COM11", [](S& s) { s.port = u"COM11"; }, 50, "COM1", "9600", true, true, "/t.nmea"},
      {"port com3", [](S& s) { s.port = u"com3"; }, 50, "COM1", "9600", true, true, "/t.nmea"},
      {"port a device", [](S& s) { s.port = u"/dev/ttyS0"; }, 50, "COM1", "9600", true, true,
       "/t.nmea"},
      {"port empty", [](S& s) { s.port = u""; }, 50, "COM1", "9600", true, true, "/t.nmea"},
      {"port COM10", [](S& s) { s.port = u"COM10"; }, 50, "COM10", "9600", true, true, "/t.nmea"},
      {"rate 4801", [](S& s) { s.rate = u"4801"; }, 50, "COM3", "4800", true, true, "/t.nmea"},
      {"rate 0", [](S& s) { s.rate = u"0"; }, 50, "COM3", "4800", true, true, "/t.nmea"},
      {"rate huge", [](S& s) { s.rate = u"99999999999"; }, 50, "COM3", "4800", true, true,
       "/t.nmea"},
      {"rate with a space", [](S& s) { s.rate = u"9600 "; }, 50, "COM3", "4800", true, true,
       "/t.nmea"},
      {"rate 256000", [](S& s) { s.rate = u"256000"; }, 50, "COM3", "256000", true, true,
       "/t.nmea"},
      {"trace with a line feed", [](S& s) { s.trace = u"/t\n.nmea"; }, 50, "COM3", "9600", true,
       false, ""},
      {"trace too long", [](S& s) { s.trace = longPath; }, 50, "COM3", "9600", true, false, ""},
      {"trace the longest", [](S& s) { s.trace = longPath.substr(1); }, 50, "COM3", "9600", true, true,
       nullptr},
      {"tracing without a file", [](S& s) { s.trace = u""; }, 50, "COM3", "9600", true, false, ""},
      {"tracing 2", [](S& s) { s.tracing = 2; }, 50, "COM3", "9600", true, false, "/t.nmea"},
      {"replay file with a control", [](S& s) { s.emulation = u"/a\x01.nmea"; }, 50, "COM3",
       "9600", true, true, "/t.nmea"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TServiceState state;
    row.damage(state);
    gnx::CStream stream = state.Stream();
    std::unique_ptr<CNmeaService> service = MakeService();
    // A refused value does not fail the load, unlike a stream that is cut short.
    ASSERT_TRUE(service->LoadState(&stream));
    EXPECT_EQ(service->GetEmulationSpeed(), row.speed);
    EXPECT_EQ(platform::ToUtf8(service->GetPort().GetBuffer()), row.port);
    EXPECT_EQ(platform::ToUtf8(service->GetBaudRate().GetBuffer()), row.rate);
    EXPECT_EQ(service->IsEmulation(), row.emulation);
    EXPECT_EQ(service->IsTracing(), row.tracing);
    const std::string trace = platform::ToUtf8(service->GetTraceFile().GetBuffer());
    if (row.trace) {
      EXPECT_EQ(trace, row.trace);
    } else {
      EXPECT_EQ(trace.size(), kMaxStoredPath - 1);
    }
    const std::string emulation = platform::ToUtf8(service->GetEmulationFile().GetBuffer());
    // Only rows whose name begins with "replay" expect the replay file to be refused, so the name
    // is part of the test: a new row that damages that path has to begin with the same word.
    EXPECT_EQ(emulation, std::string(row.what).rfind("replay", 0) == 0 ? "" : "/a.nmea");
  }
}

TEST_F(NmeaServiceTest, AttachedSinksMayRefuseASourceChange) {
  struct CSink : CNmeaServiceEvent {
    // All sinks write into one shared list, which records the order across them. An entry is name
    // times ten plus mode, so 31 is sink 3 asked about mode 1.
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
  // Declared before the service and therefore destroyed after it. Two of them are still attached
  // when the service goes, so they must outlive it.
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
  // The folder itself does not exist. Opening a trace for writing would create a missing file in
  // an existing folder, so only a missing folder makes both the replay and the trace fail to open.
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
  // The remainder keeps both values within two digits. Time steps back once a minute, from 59 to
  // 0, which does not matter at speed 0, and neighbouring fixes always differ, so none repeats the
  // one before.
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
    // Compares with the count from before Start, because m_Got grows through all the cycles and is
    // never cleared.
    ASSERT_TRUE(PumpUntil([&] { return m_Got.size() > before; })) << cycle;
    ASSERT_TRUE(service->Stop(cycle % 2 == 0)) << cycle;
    EXPECT_FALSE(service->IsThreadRunning()) << cycle << ": Stop waits for the reader";
    EXPECT_FALSE(service->IsOpen()) << cycle;
    EXPECT_EQ(service->GetRunningSeconds(), -1.0);
    if (cycle % 2 == 0) {
      // Stop(true) posts its message after the reader has ended, so it is the last one in the
      // queue. Taking it here keeps it from mixing with the messages of the next cycle.
      ASSERT_TRUE(PumpUntil([&] { return m_Got.back().message == CNmeaService::kMsgSourceClosed; }));
    }
  }
  PumpFor(50);
  // Stop(true) posts exactly its own 1032; the stopped reader posts none.
  size_t closed = 0;
  for (const TPosted& p : m_Got) closed += p.message == CNmeaService::kMsgSourceClosed;
  // The even cycles from 0 to 98 are 50 of the 100. The pumping before the count brings in any
  // late message, which would push the total above that.
  EXPECT_EQ(closed, 50u);
}

}  // namespace
}  // namespace qrl::testing
