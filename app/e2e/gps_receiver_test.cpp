// A USB receiver unplugged while the GPS start tool shows it, and plugged in again.
// "COM1" is the link of a pty that socat makes, the receiver's device node: socat ended
// takes the device away, socat started again makes it anew under the same link. The
// receiver keeps talking, a fix a fifth of a second, each a moment later than the last.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/testing/socat_port.h"
#include "program_harness.h"
#include "screen_places.h"

namespace gnx_e2e {
namespace {

// The receiver on socat's pty: its fixes at a place of the test's choosing, or none
// while it is unplugged.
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
    m_Latitude = nullptr;
    m_Port.Stop();
  }
  // From now on the receiver's fixes lie at the latitude (NMEA's ddmm.mmm).
  void At(const char* latitude) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Latitude = latitude;
    if (!m_Thread.joinable()) m_Thread = std::thread([this] { Run(); });
  }
  const std::string& link() const { return m_Port.link(); }

 private:
  void Run() {
    for (int n = 0; !m_Quit; ++n) {
      {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Latitude) {
          char time[16];
          std::snprintf(time, sizeof time, "12%02d%02d.%d0", n / 300 % 60, n / 5 % 60, n % 5 * 2);
          const std::string at = std::string(m_Latitude) + ",N,03300.000,E";
          m_Port.Write(NmeaSentence(std::string("GPGGA,") + time + "," + at + ",1,08,0.9,150.0,M,,M,,") +
                       NmeaSentence(std::string("GPRMC,") + time + ",A," + at + ",0.0,90.0,170526,,"));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  platform::testing::SocatPort m_Port;
  std::mutex m_Lock;
  const char* m_Latitude = nullptr;
  std::atomic<bool> m_Quit{false};
  std::thread m_Thread;
};

struct TReceiverCase {
  const char* language;                                   // ru, uk, en
  const char *startTitle, *stop, *lost, *back, *dataTab;  // the texts of the language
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

INSTANTIATE_TEST_SUITE_P(EachLanguageBothScreens, ReceiverComesBackTest,
                         ::testing::Values(TReceiverCase{"ru", "Пуск GPS", "Остановить GPS", "Приемник потерян",
                                                         "Приемник снова на связи", "Данные GPS", kLarge},
                                           TReceiverCase{"uk", "Пуск GPS", "Зупинити GPS", "Приймач втрачено",
                                                         "Приймач знову на зв'язку", "Дані GPS", kLarge},
                                           TReceiverCase{"en", "Start GPS", "Stop GPS", "Receiver lost",
                                                         "Receiver back", "GPS data", kLarge},
                                           TReceiverCase{"ru", "Пуск GPS", "Остановить GPS", "Приемник потерян",
                                                         "Приемник снова на связи", "Данные GPS", kSmall},
                                           TReceiverCase{"uk", "Пуск GPS", "Зупинити GPS", "Приймач втрачено",
                                                         "Приймач знову на зв'язку", "Дані GPS", kSmall},
                                           TReceiverCase{"en", "Start GPS", "Stop GPS", "Receiver lost",
                                                         "Receiver back", "GPS data", kSmall}),
                         [](const ::testing::TestParamInfo<TReceiverCase>& info) {
                           return std::string(info.param.language) +
                                  (info.param.screen.width == 480 ? "Large" : "Small");
                         });

}  // namespace
}  // namespace gnx_e2e
