// A USB receiver unplugged while the program shows it, and plugged in again: the GPS
// start tool, and the guidance screen while it guides. "COM1" is the link of a pty that
// socat makes, the receiver's device node: socat ended takes the device away, socat
// started again makes it anew under the same link. The receiver keeps talking, a fix a
// fifth of a second, each a moment later than the last.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "demomap/town_plan.h"
#include "platform/testing/socat_port.h"
#include "program_harness.h"
#include "screen_places.h"
#include "texts_file.h"

namespace gnx_e2e {
namespace {

// The receiver on socat's pty: at each tick (a fifth of a second) what the test has it
// say, or nothing while it is unplugged.
class CReceiver {
 public:
  explicit CReceiver(const std::string& link) : m_Port(link) {}
  ~CReceiver() {
    m_Quit = true;
    if (m_Thread.joinable()) m_Thread.join();
  }
  bool PlugIn() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Port.Start();
  }
  void Unplug() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Say = nullptr;
    m_Port.Stop();
  }
  // From now on the receiver's fixes lie at the latitude (NMEA's ddmm.mmm), a GGA and
  // an RMC a tick, standing.
  void At(const char* latitude) {
    Say([latitude](int n) {
      char time[16];
      std::snprintf(time, sizeof time, "12%02d%02d.%d0", n / 300 % 60, n / 5 % 60, n % 5 * 2);
      const std::string at = std::string(latitude) + ",N,03300.000,E";
      return NmeaSentence(std::string("GPGGA,") + time + "," + at + ",1,08,0.9,150.0,M,,M,,") +
             NmeaSentence(std::string("GPRMC,") + time + ",A," + at + ",0.0,90.0,170526,,");
    });
  }
  // From now on the receiver says nothing; its device stays.
  void Quiet() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Say = nullptr;
  }
  // From now on the receiver says say(n) at its n-th tick.
  void Say(std::function<std::string(int)> say) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Say = std::move(say);
    if (!m_Thread.joinable()) m_Thread = std::thread([this] { Run(); });
  }
  const std::string& link() const { return m_Port.link(); }

 private:
  void Run() {
    for (int n = 0; !m_Quit; ++n) {
      {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Say) m_Port.Write(m_Say(n));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  platform::testing::SocatPort m_Port;
  std::mutex m_Lock;
  std::function<std::string(int)> m_Say;
  std::atomic<bool> m_Quit{false};
  std::thread m_Thread;
};

struct TReceiverCase {
  const char* language;                                   // ru, uk, en
  // the texts of the language; noData the box's when tracing ends for want of data
  const char *startTitle, *stop, *lost, *back, *dataTab, *noData;
  TScreen screen;
};

void PrintTo(const TReceiverCase& c, std::ostream* os) { *os << c.language << "-" << c.screen.name; }

// The town scripts/run makes, in the case's language, on the case's screen.
class ReceiverComesBackTest : public ProgramTest, public ::testing::WithParamInterface<TReceiverCase> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    const TScreen& s = GetParam().screen;
    MakeTown(GetParam().language, s.width, s.height, s.dpi);
    if (HasFatalFailure()) return;
    m_Receiver = std::make_unique<CReceiver>(m_Temp->path() + "/ttyUSB0");
    ASSERT_TRUE(m_Receiver->PlugIn()) << "socat, one of the test tools, made no pty";
    m_Environment = {{"GNX_COM1", m_Receiver->link()}};
  }
  void TearDown() override {
    m_Receiver.reset();
    ProgramTest::TearDown();
  }
  std::unique_ptr<CReceiver> m_Receiver;
};

// The receiver page's state frame says that the receiver is lost when its device goes
// (the failed picture beside it), and that it is back when the device returns; the
// reader opened the port again by itself, and the fixes after its return reach the
// data page. No text is cut, at either size, in any language.
TEST_P(ReceiverComesBackTest, TheStartToolSaysTheReceiverIsLostAndBackAndItsFixesGoOn) {
  const TReceiverCase& c = GetParam();
  const TScreen& s = c.screen;
  const std::string name = std::string(c.language) + "-" + s.name;
  const std::string receiving = m_Folder + "/receiver-on-" + name + ".png",
                    lost = m_Folder + "/receiver-lost-" + name + ".png",
                    back = m_Folder + "/receiver-back-" + name + ".png",
                    data = m_Folder + "/receiver-data-" + name + ".png", texts = m_Folder + "/texts.txt";
  const std::string script = CScript(s)
                                 .Started()
                                 .Menu(kGpsButton, {3, 1})
                                 .Titled(c.startTitle)
                                 .Line("texts " + m_Folder + "/texts-before.txt")
                                 .Tap(StartGpsButton(s))
                                 .Shows(c.stop)
                                 .Event("gps_position")
                                 .Shot(receiving)
                                 .Shows(c.lost)
                                 .Shot(lost)
                                 .Shows(c.back)
                                 .Shot(back)
                                 .Line(std::string("tap_text ") + c.dataTab + "\nwait_idle")
                                 .Event("gps_position")
                                 .Shot(data)
                                 .Line("texts " + texts);
  m_Receiver->At("4928.700");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(receiving, 120)) << "no fix before the receiver went";
  m_Receiver->Unplug();
  ASSERT_TRUE(WaitFor(lost, 60)) << "the receiver's loss not shown";
  ASSERT_TRUE(m_Receiver->PlugIn());
  ASSERT_TRUE(WaitFor(back, 60)) << "the receiver's return not shown";
  m_Receiver->At("4930.000");
  ASSERT_TRUE(WaitFor(texts, 60)) << "no fix after the receiver's return";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The state picture at the right of the state frame, by the screen: green while
  // receiving, none of it while the receiver is lost, green again once it is back.
  TPicture on, gone, again;
  ASSERT_TRUE(ReadPng(receiving, on) && ReadPng(lost, gone) && ReadPng(back, again));
  const auto green = [&](const TPicture& p) {
    int n = 0;
    for (int y = s.height / 2; y < s.height - s.S(26); ++y)
      for (int x = s.width / 2; x < s.width; ++x) n += p.At(x, y) == 0x20A020;
    return n;
  };
  EXPECT_GT(green(on), 0) << "the receiving picture";
  EXPECT_EQ(green(gone), 0) << "the failed picture";
  EXPECT_GT(green(again), 0) << "the receiving picture again";
  // The data page shows the fix at 49° 30', taken after the return (the first ones
  // were at 49° 28'); no text of the run was cut.
  bool after = false;
  std::ifstream drawn(texts);
  for (std::string line; std::getline(drawn, line);) {
    SCOPED_TRACE(line);
    EXPECT_NE(line.rfind("cut ", 0), 0u) << "a text cut";
    after = after || line.find("49\u00B0 30'") != std::string::npos;
  }
  EXPECT_TRUE(after) << "the fix after the return on the data page";
}

constexpr const char *kNoDataRu = "Отмена слежения: нет GPS данных.", *kNoDataUk = "Відміна стеження: немає GPS даних.",
                     *kNoDataEn = "Cancel  tracing: not GPS data. ";
const TReceiverCase kReceiverCases[] = {
    {"ru", "Пуск GPS", "Остановить GPS", "Приемник потерян", "Приемник снова на связи", "Данные GPS", kNoDataRu,
     kLarge},
    {"uk", "Пуск GPS", "Зупинити GPS", "Приймач втрачено", "Приймач знову на зв'язку", "Дані GPS", kNoDataUk, kLarge},
    {"en", "Start GPS", "Stop GPS", "Receiver lost", "Receiver back", "GPS data", kNoDataEn, kLarge},
    {"ru", "Пуск GPS", "Остановить GPS", "Приемник потерян", "Приемник снова на связи", "Данные GPS", kNoDataRu,
     kSmall},
    {"uk", "Пуск GPS", "Зупинити GPS", "Приймач втрачено", "Приймач знову на зв'язку", "Дані GPS", kNoDataUk, kSmall},
    {"en", "Start GPS", "Stop GPS", "Receiver lost", "Receiver back", "GPS data", kNoDataEn, kSmall}};

std::string CaseName(const ::testing::TestParamInfo<TReceiverCase>& info) {
  return std::string(info.param.language) + (info.param.screen.width == 480 ? "Large" : "Small");
}

INSTANTIATE_TEST_SUITE_P(EachLanguageBothScreens, ReceiverComesBackTest, ::testing::ValuesIn(kReceiverCases), CaseName);

// The receiver falls silent, its device still there: the reader's silence ends tracing
// and the box says so over the start tool. Then the device goes: the box, which no
// longer tells what is so, gives way to the state frame's "Receiver lost"; and once the
// device is back the frame says so with no box over it.
class ReceiverSilentThenLostTest : public ReceiverComesBackTest {};

TEST_P(ReceiverSilentThenLostTest, TheNoDataBoxGivesWayToTheReceiversLossAndReturn) {
  const TReceiverCase& c = GetParam();
  const TScreen& s = c.screen;
  const std::string name = std::string(c.language) + "-" + s.name;
  const std::string receiving = m_Folder + "/texts-receiving.txt",
                    silent = m_Folder + "/receiver-silent-" + name + ".png",
                    lost = m_Folder + "/receiver-silent-lost-" + name + ".png",
                    back = m_Folder + "/receiver-silent-back-" + name + ".png", boxTexts = m_Folder + "/box.txt",
                    texts = m_Folder + "/texts.txt";
  const std::string script = CScript(s)
                                 .Started()
                                 .Menu(kGpsButton, {3, 1})
                                 .Titled(c.startTitle)
                                 .Tap(StartGpsButton(s))
                                 .Shows(c.stop)
                                 .Event("gps_position")
                                 .Line("texts " + receiving)
                                 .DialogShown()
                                 .Shot(silent)
                                 .Line("texts " + boxTexts)
                                 .DialogGone()
                                 .Shows(c.lost)
                                 .Shot(lost)
                                 .Shows(c.back)
                                 .Shot(back)
                                 .Line("texts " + texts);
  m_Receiver->At("4928.700");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(receiving, 120)) << "no fix";
  m_Receiver->Quiet();
  ASSERT_TRUE(WaitFor(boxTexts, 90)) << "no box for the silence";
  m_Receiver->Unplug();
  ASSERT_TRUE(WaitFor(lost, 60)) << "the box stood over the receiver's loss";
  ASSERT_TRUE(m_Receiver->PlugIn());
  ASSERT_TRUE(WaitFor(texts, 60)) << "the receiver's return not shown";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The box says why tracing ended, in the language, whole (its lines' words in turn);
  // no text of the run is cut.
  const auto words = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
  };
  std::vector<std::string> drawn;
  for (const TLine& l : ReadLines(boxTexts)) {
    EXPECT_NE(l.kind, "cut") << l.utf8;
    if (l.kind == "drawn")
      for (const std::string& word : words(l.utf8)) drawn.push_back(word);
  }
  const std::vector<std::string> said = words(c.noData);
  EXPECT_NE(std::search(drawn.begin(), drawn.end(), said.begin(), said.end()), drawn.end())
      << "the box says why tracing ended";
  for (const TLine& l : ReadLines(texts)) EXPECT_NE(l.kind, "cut") << l.utf8;
  // The box's beige face in the middle of the screen, and none of it after the loss.
  TPicture box, gone, again;
  ASSERT_TRUE(ReadPng(silent, box) && ReadPng(lost, gone) && ReadPng(back, again));
  const auto face = [&](const TPicture& p) {
    int n = 0;
    for (int y = s.height / 3; y < s.height * 2 / 3; ++y)
      for (int x = s.width / 4; x < s.width * 3 / 4; ++x) n += p.At(x, y) == 0xECE9D8;
    return n;
  };
  EXPECT_GT(face(box), s.S(40) * s.S(40)) << "the box over the tool";
  EXPECT_EQ(face(gone), 0) << "no box over the receiver's loss";
  EXPECT_EQ(face(again), 0) << "no box over its return";
}

INSTANTIATE_TEST_SUITE_P(EachLanguageBothScreens, ReceiverSilentThenLostTest, ::testing::ValuesIn(kReceiverCases),
                         CaseName);

// --- the receiver unplugged while guidance guides ---

// The RMC sentences of the town's guidance drive, a second apart: where the car is,
// how fast and whither, one sentence a fix.
std::vector<std::string> DriveFixes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> fixes;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > 6 && line.compare(3, 3, "RMC") == 0) fixes.push_back(line + "\r\n");
  }
  return fixes;
}

// The guidance strip's parts on the screen of the case (Sx, Sy of its dpi): the speed's
// area, and the bars of the graph at the strip's right, each with the point of its
// fill that every lit bar has.
struct TStrip {
  explicit TStrip(const TScreen& s) : s(s) {}
  int Top() const { return s.height - s.S(55); }
  int BarsLeft() const { return s.width - s.S(50); }
  int RoadLeft() const { return s.S(40) + s.S(1); }
  int SpeedLeft() const { return RoadLeft() + (BarsLeft() - RoadLeft()) * 6 / 10; }
  int SpeedTop() const { return Top() + s.S(21) + s.S(18); }
  // The ink inside the speed's area, off its frame: anything not the strip's grey.
  int SpeedInk(const TPicture& p) const {
    int n = 0;
    for (int y = SpeedTop() + s.S(2); y < s.height - s.S(2); ++y)
      for (int x = SpeedLeft() + s.S(2); x < BarsLeft() - s.S(2); ++x) n += p.At(x, y) != 0xC0C0C0;
    return n;
  }
  // The rows of the speed's area in which the lines on either side of it are not all
  // there.
  int BrokenLines(const TPicture& p) const {
    int n = 0;
    for (int y = SpeedTop() + s.S(2); y < s.height - s.S(2); ++y)
      n += p.At(SpeedLeft(), y) != 0x000080 || p.At(BarsLeft(), y) != 0x000080;
    return n;
  }
  int LitBars(const TPicture& p) const {
    const int left = BarsLeft() + (s.width - BarsLeft() - s.S(36)) / 2, bottom = s.height - s.S(1);
    int lit = 0;
    for (int i = 0; i < 12; ++i) lit += p.At(left + i * s.S(3) + s.S(3) / 2, bottom - 1) == 0x000080;
    return lit;
  }
  const TScreen& s;
};

class ReceiverLostInGuidanceTest : public ReceiverComesBackTest {
 protected:
  void SetUp() override {
    ReceiverComesBackTest::SetUp();
    m_Environment.push_back({"GNX_SOUNDOUTPUT", "sink"});
  }
};

// Guidance on the town's drive, the route planned from the GPS position to the drive's
// destination; the car drives on, its receiver is unplugged, and plugged in again. While
// the reader has lost it the guidance screen shows no signal (no bar of its graph lit)
// and no speed; back, the bars and the speed show again and the route goes on with the
// next fixes (the distance ahead shorter than when the receiver went). No text is cut.
TEST_P(ReceiverLostInGuidanceTest, WithoutTheReceiverGuidanceShowsNoSignalAndGoesOnWhenItIsBack) {
  const TReceiverCase& c = GetParam();
  const TScreen& s = c.screen;
  const std::vector<std::string> fixes =
      DriveFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  ASSERT_GT(fixes.size(), 100u);
  const std::string name = std::string(c.language) + "-" + s.name;
  const std::string started = m_Folder + "/guidance-start-" + name + ".png",
                    driving = m_Folder + "/guidance-driving-" + name + ".png",
                    lost = m_Folder + "/guidance-lost-" + name + ".png",
                    back = m_Folder + "/guidance-back-" + name + ".png", before = m_Folder + "/texts-before.txt",
                    after = m_Folder + "/texts-after.txt";
  // A tap on the guidance map opens the guidance menu in the middle of the screen; this
  // one is above it, so that lifting the stylus chooses nothing.
  const TPlace map = s.P(10, 40);
  const std::string script = CScript(s)
                                 .Started()
                                 .Menu(kGpsButton, {3, 1})
                                 .Titled(c.startTitle)
                                 .Tap(StartGpsButton(s))
                                 .Shows(c.stop)
                                 .Event("gps_position")
                                 .Press(kMapButton)
                                 .MapDrawn()
                                 .Menu(kRouteButton, {1})
                                 .Menu(kRouteButton, {2})
                                 .Tap(s.DemoTown(demomap::DemoTownPlan().drive.back()))
                                 .MapDrawn()
                                 .Menu(kGpsButton, {0})
                                 .Shot(started)
                                 .Event("gps_position")
                                 .Shot(driving)
                                 .Event("gps_receiver_lost")
                                 .Shot(lost)
                                 .Line("texts " + before)
                                 .Event("gps_receiver_back")
                                 // The guidance menu opened and closed again: a fix
                                 // after it is one after the return.
                                 .Tap(map)
                                 .Line("wait_window #32768\nwait_idle")
                                 .Key(27)
                                 .Line("wait_gone #32768\nwait_idle")
                                 .Event("gps_position")
                                 .Shot(back)
                                 .Line("texts " + after);
  // The car stands at the drive's first fix until guidance has begun, then drives on,
  // a fix a tick; unplugged, it is where it was when it is plugged in again.
  struct TDrive {
    std::vector<std::string> fixes;
    std::atomic<size_t> next{0};
    std::atomic<bool> moving{false};
  };
  const auto drive = std::make_shared<TDrive>();
  drive->fixes = fixes;
  const auto say = [drive](int) {
    const size_t i = drive->moving ? drive->next.fetch_add(1) : drive->next.load();
    return drive->fixes[std::min(i, drive->fixes.size() - 1)];
  };
  m_Receiver->Say(say);
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(started, 120)) << "guidance did not begin";
  drive->next = 1;
  drive->moving = true;
  ASSERT_TRUE(WaitFor(driving, 60)) << "no fix under guidance";
  m_Receiver->Unplug();
  ASSERT_TRUE(WaitFor(before, 60)) << "the receiver's loss not seen";
  ASSERT_TRUE(m_Receiver->PlugIn());
  m_Receiver->Say(say);
  ASSERT_TRUE(WaitFor(after, 60)) << "no fix after the receiver's return";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  const TStrip strip(s);
  TPicture on, gone, again;
  ASSERT_TRUE(ReadPng(driving, on) && ReadPng(lost, gone) && ReadPng(back, again));
  EXPECT_GE(strip.LitBars(on), 3) << "the signal while receiving";
  EXPECT_GT(strip.SpeedInk(on), 10) << "the receiver's speed";
  EXPECT_EQ(strip.LitBars(gone), 0) << "no signal without the receiver";
  EXPECT_EQ(strip.SpeedInk(gone), 0) << "no speed without the receiver";
  EXPECT_EQ(strip.BrokenLines(gone), 0) << "the lines beside the speed, cleared";
  EXPECT_GE(strip.LitBars(again), 3) << "the signal again";
  EXPECT_GT(strip.SpeedInk(again), 10) << "the speed again";
  // The distances: the last ones shown before the loss, then a shorter way ahead once
  // the fixes after the return came.
  const std::vector<std::string> was = StripDistances(before), is = StripDistances(after);
  ASSERT_FALSE(was.empty());
  ASSERT_FALSE(is.empty());
  EXPECT_NE(is.back(), was.back()) << "the route went on";
  // No text cut on the guidance screen (its map and strip) or in the task bar; the
  // labels of the map tool's own window, drawn while the route was planned, are its
  // renderer's.
  for (const std::string& file : {before, after})
    for (const TLine& l : ReadLines(file))
      if (l.window_class != "CMapUtilWnd") {
        EXPECT_NE(l.kind, "cut") << l.window_class << " " << l.id << " " << l.utf8;
      }
}

INSTANTIATE_TEST_SUITE_P(EachLanguageBothScreens, ReceiverLostInGuidanceTest, ::testing::ValuesIn(kReceiverCases),
                         CaseName);

}  // namespace
}  // namespace gnx_e2e
