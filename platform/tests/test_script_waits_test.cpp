// The test script's waiting lines: each holds the script until its moment comes (a
// window shows or goes, a title or a text reads so, the program announces a moment, the
// thread has nothing quick left to do), and gives up after a minute with a message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/script_events.h"
#include "platform/settings.h"
#include "platform/test_script.h"
#include "platform/testing/window_recorder.h"
#include "platform/timers.h"
#include "platform/window_position.h"

namespace {

using platform::ScriptStep;
using wmtest::Make;

TEST(TestScriptWaitsTest, ReadsTheWaitLines) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(platform::ParseTestScript("wait_window #32768\n"
                                        "wait_gone  #32770 \n"
                                        "wait_title Quorlan - Yasnohirsk\r\n"
                                        "wait_text   Park Street (Old Town)  \n"
                                        "wait_event map_drawn\n",
                                        steps, error))
      << error;
  const struct {
    ScriptStep::Kind kind;
    const char* text;
  } expected[] = {{ScriptStep::kWaitWindow, "#32768"},
                  {ScriptStep::kWaitGone, "#32770"},
                  {ScriptStep::kWaitTitle, "Quorlan - Yasnohirsk"},
                  {ScriptStep::kWaitText, "Park Street (Old Town)"},
                  {ScriptStep::kWaitEvent, "map_drawn"}};
  ASSERT_EQ(steps.size(), std::size(expected));
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].kind, expected[i].kind) << i;
    EXPECT_EQ(steps[i].text, expected[i].text) << i;
    EXPECT_EQ(steps[i].line, static_cast<int>(i) + 1);
  }
  // A class or an event is one word; a title or a text is never empty.
  for (const char* line : {"wait_window", "wait_window a b", "wait_gone", "wait_gone a b", "wait_title", "wait_title  ",
                           "wait_text", "wait_event", "wait_event a b"}) {
    steps.clear();
    EXPECT_FALSE(platform::ParseTestScript(std::string("wait 1\n") + line + "\n", steps, error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
    EXPECT_EQ(steps.size(), 1u) << line;
  }
}

// Plays scripts on the driven clock; a line "shot <name>" tells how far a script got.
class ScriptWaits : public wmtest::WindowTest {
 protected:
  // The cases run side by side, each in a process of its own: their files are the
  // process's.
  static std::string Scratch() { return ::testing::TempDir() + "script_waits_" + std::to_string(getpid()) + "_"; }
  void TearDown() override {
    // Whatever a case left running ends with the script over.
    for (int i = 0; i < 5; ++i) Step(100);
    for (const std::string& path : m_Files) std::remove(path.c_str());
    wmtest::WindowTest::TearDown();
  }
  std::string Shot(const std::string& name) {
    const std::string path = Scratch() + name + ".png";
    std::remove(path.c_str());
    m_Files.push_back(path);
    return path;
  }
  void Start(const std::string& script) {
    const std::string path = Scratch() + "script.txt";
    m_Files.push_back(path);
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(script.c_str(), file);
    std::fclose(file);
    platform::SetSetting("test_script", path);
    ASSERT_TRUE(platform::StartTestScript());
    platform::SetSetting("test_script", "");
  }
  // The clock moved on by ms and the thread's messages run, a few times.
  static void Step(DWORD ms, int times = 3) {
    for (int i = 0; i < times; ++i) {
      platform::AdvanceClock(ms);
      platform::PumpMessages();
    }
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // A wait_event after the act, before and after its moment.
  void WaitEventAfter(const std::string& act);

  std::vector<std::string> m_Files;
};

// A top-level window of the class counts while it is shown; a child of the class (a
// dialog's page inside a tool) does not. The script goes on when one shows, and on
// again when none is left.
TEST_F(ScriptWaits, WaitWindowAndWaitGoneFollowTheTopLevelWindowsOfAClass) {
  const std::string shown = Shot("shown"), gone = Shot("gone");
  Start("wait_window RecorderDbl\nshot " + shown + "\nwait_gone RecorderDbl\nshot " + gone + "\n");
  const HWND top = Make(u"Top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Make(u"Page", WS_CHILD | WS_VISIBLE, 0, 0, 80, 80, top, 0, u"RecorderDbl");
  const HWND dialog = Make(u"Dialog", WS_POPUP, 0, 0, 50, 50, 0, 0, u"RecorderDbl");
  Step(100);
  EXPECT_FALSE(Exists(shown)) << "a child and a hidden window do not count";
  ShowWindow(dialog, SW_SHOW);
  Step(100);
  EXPECT_TRUE(Exists(shown));
  Step(100);
  EXPECT_FALSE(Exists(gone)) << "still shown";
  ShowWindow(dialog, SW_HIDE);
  Step(100);
  EXPECT_TRUE(Exists(gone)) << "the child inside the other window is no such window";
}

// The title is the active window's text; a text is any shown window's.
TEST_F(ScriptWaits, WaitTitleReadsTheActiveWindowAndWaitTextAnyWindow) {
  const std::string titled = Shot("titled"), texted = Shot("texted");
  Start("wait_title Second one\nshot " + titled + "\nwait_text Ready now\nshot " + texted + "\n");
  const HWND first = Make(u"First", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  const HWND hidden = Make(u"Second one", WS_POPUP, 0, 0, 100, 100);
  (void)hidden;
  Step(100);
  EXPECT_FALSE(Exists(titled)) << "the text of a window that is not active";
  const HWND second = Make(u"Second one", WS_POPUP | WS_VISIBLE, 100, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), second);
  Step(100);
  EXPECT_TRUE(Exists(titled));
  const HWND label = Make(u"Ready", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, first);
  Step(100);
  EXPECT_FALSE(Exists(texted)) << "the whole text, not its start";
  SetWindowTextW(label, u"Ready now");
  Step(100);
  EXPECT_TRUE(Exists(texted)) << "in a window that is not active";
}

// An announced moment counts only when it came after the script's last act (a tap, or
// a tap on a text): the redraw of an earlier step does not stand for the one the tap
// causes.
TEST_F(ScriptWaits, WaitEventTakesOnlyAMomentAfterTheLastAct) {
  for (const char* act : {"tap 10 10", "tap_text Go"}) {
    SCOPED_TRACE(act);
    WaitEventAfter(act);
    for (int i = 0; i < 5; ++i) Step(100);  // the script over
  }
}

void ScriptWaits::WaitEventAfter(const std::string& act) {
  const std::string first = Shot("first"), second = Shot("second");
  // A text drawn for tap_text to find (a script with a texts line records them).
  const HWND label = CreateWindowExW(0, u"STATIC", u"Go", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, 0, 0, 0, nullptr);
  platform::PumpMessages();
  platform::AnnounceScriptEvent("drawn");
  m_Files.push_back(Scratch() + "texts.txt");
  Start("texts " + Scratch() + "texts.txt\nredraw\nwait_idle\nwait_event drawn\nshot " + first + "\nwait 1000\n" + act +
        "\nwait_event drawn\nshot " + second + "\n");
  Step(100);
  EXPECT_FALSE(Exists(first)) << "announced before the script started";
  platform::AnnounceScriptEvent("other");
  Step(100);
  EXPECT_FALSE(Exists(first)) << "another moment";
  platform::AnnounceScriptEvent("drawn");
  Step(100);
  ASSERT_TRUE(Exists(first));
  platform::AnnounceScriptEvent("drawn");  // before the tap
  Step(500, 4);
  EXPECT_FALSE(Exists(second)) << "announced before the tap";
  platform::AnnounceScriptEvent("drawn");
  Step(100);
  EXPECT_TRUE(Exists(second));
  DestroyWindow(label);
}

// A quick timer is work under way, with a window as without; a slow one is the
// program's steady beat and does not hold the script.
TEST_F(ScriptWaits, WaitIdleWaitsOutAQuickWindowTimer) {
  const std::string idle = Shot("idle");
  const HWND w = Make(u"W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  SetTimer(w, 7, 1000, nullptr);
  SetTimer(w, 8, 50, nullptr);
  Start("wait_idle\nshot " + idle + "\n");
  Step(100, 5);
  EXPECT_FALSE(Exists(idle)) << "a 50 ms window timer runs";
  KillTimer(w, 8);
  Step(100);
  EXPECT_TRUE(Exists(idle)) << "the one-second timer does not count";
}

// Every waiting line gives up after a minute of the clock: the message names the line,
// and the script stops there even when the moment comes later.
TEST_F(ScriptWaits, EveryWaitGivesUpAfterAMinuteAndStopsTheScript) {
  const struct {
    const char* line;
  } cases[] = {{"wait_window Never"}, {"wait_gone Recorder"}, {"wait_title Never"}, {"wait_text Never"},
               {"wait_event never"},  {"wait_file /nonexistent/flag"},          {"wait_idle"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const HWND w = Make(u"W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetTimer(w, 8, 50, nullptr);  // keeps wait_idle waiting
    const std::string after = Shot("after");
    ::testing::internal::CaptureStderr();
    Start(std::string("wait 10\n") + c.line + "\nshot " + after + "\n");
    Step(1000, 58);
    const std::string early = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(early, "") << "still within the minute";
    ::testing::internal::CaptureStderr();
    Step(1000, 5);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("line 2 still waiting after 60 s"), std::string::npos) << message;
    DestroyWindow(w);
    platform::AnnounceScriptEvent("never");
    Step(100);
    EXPECT_FALSE(Exists(after)) << "the script stopped";
  }
}

}  // namespace
