// The message loop on the driven clock: which messages end an idle period, and one
// idle-update pass per period to the frame and each of its descendants.
#include <functional>
#include <vector>

#include "platform/input.h"
#include "platform/message_queue.h"
#include "shell/container_frame.h"
#include "shell/screen_scale.h"
#include "shell/windows_manager.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// A child of the frame that counts the idle-update messages it gets.
class IdleProbe : public gnx::CWindow {
 public:
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == gnx::CContainerApp::kIdleUpdateMessage && wParam == 1 && lParam == 0) ++m_Passes;
    return gnx::CWindow::OnWndMessage(message, wParam, lParam, result);
  }
  int m_Passes = 0;
};

using Step = std::function<void(HWND frame)>;

Step Move(int x, int y) {
  return [x, y](HWND) { platform::InjectStylusMove(x, y); };
}
Step Post(UINT message) {
  return [message](HWND frame) { PostMessageW(frame, message, 0, 0); };
}

class MessageLoopTest : public ShellKernelTest {};

TEST_F(MessageLoopTest, OneIdlePassPerIdlePeriod) {
  ASSERT_TRUE(m_App->CreateUnits());
  gnx::CContainerFrame* frame = m_App->GetMainFrame();
  frame->Show(true);  // stylus input goes to a visible window
  gnx::CPtr<IdleProbe> probe(new IdleProbe);
  ASSERT_TRUE(probe->Create(u"probe", nullptr, m_App->GetWindowsManager()->GetBackgroundWnd(), 5,
                            gnx::kChildWindow, gnx::kNoBorder));

  struct Case {
    const char* what;
    std::vector<std::vector<Step>> periods;  // each inner list is injected when the loop waits
    int passes;
  };
  const Case cases[] = {
      {"the start is one period", {}, 1},
      {"a move to a new point ends idle", {{Move(100, 200)}}, 2},
      {"a move to the same point does not", {{Move(100, 200)}, {Move(100, 200)}}, 2},
      {"a move elsewhere does", {{Move(100, 200)}, {Move(150, 300)}}, 3},
      {"paint never does", {{Post(WM_PAINT)}}, 1},
      {"the system timer message never does", {{Post(0x118)}}, 1},
      {"any other message does", {{Post(WM_USER + 5)}}, 2},
      {"one period however many messages end it", {{Post(WM_USER), Move(120, 250), Post(WM_USER)}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last mouse point of the loop is one no case uses.
    MSG reset{};
    reset.message = WM_MOUSEMOVE;
    reset.pt = {-1000 - static_cast<LONG>(&c - cases), -1000};
    m_App->IsIdleMessage(&reset);
    probe->m_Passes = 0;
    size_t next = 0;
    platform::SetIdleHook([&]() {
      if (next == c.periods.size()) {
        PostQuitMessage(0);
      } else {
        for (const Step& step : c.periods[next]) step(frame->GetHandle());
      }
      ++next;
      return true;
    });
    EXPECT_FALSE(m_App->MessageLoop());
    platform::SetIdleHook({});
    EXPECT_EQ(probe->m_Passes, c.passes);
  }
  probe->DestroyWindow();
  probe.Remove();
}

// The loop's work without its wait, as a benchmark on the driven clock runs it: the
// messages that wait are pumped and the pass an idle-ending one owes is made once the
// queue is empty, once; a paint owes none; the quit message ends it.
TEST_F(MessageLoopTest, PumpingWhatWaitsMakesTheOwedIdlePass) {
  ASSERT_TRUE(m_App->CreateUnits());
  gnx::CContainerFrame* frame = m_App->GetMainFrame();
  gnx::CPtr<IdleProbe> probe(new IdleProbe);
  ASSERT_TRUE(probe->Create(u"probe", nullptr, m_App->GetWindowsManager()->GetBackgroundWnd(), 5, gnx::kChildWindow,
                            gnx::kNoBorder));
  EXPECT_TRUE(m_App->PumpWaiting());
  probe->m_Passes = 0;
  struct Case {
    const char* what;
    std::vector<UINT> posted;
    int passes;
  };
  const Case cases[] = {
      {"nothing waits", {}, 0},
      {"a message ends the idle period", {WM_USER + 5}, 1},
      {"however many", {WM_USER, WM_USER + 1, WM_USER + 2}, 1},
      {"a paint does not", {WM_PAINT}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe->m_Passes = 0;
    for (UINT message : c.posted) PostMessageW(frame->GetHandle(), message, 0, 0);
    EXPECT_TRUE(m_App->PumpWaiting());
    EXPECT_EQ(probe->m_Passes, c.passes);
    MSG left{};
    EXPECT_FALSE(PeekMessageW(&left, 0, 0, 0, PM_NOREMOVE)) << "all pumped";
  }
  PostQuitMessage(0);
  EXPECT_FALSE(m_App->PumpWaiting());
  probe->DestroyWindow();
  probe.Remove();
}

TEST(ScreenScaleTest, LengthsScaleFrom96Dpi) {
  struct Case {
    int32_t v, dpi, scaled;
  };
  const Case cases[] = {{200, 96, 200}, {0, 96, 0}, {200, 192, 400}, {5, 192, 10}, {20, 131, 27},
                        {1, 131, 1},    {3, 72, 2}};
  for (const Case& c : cases) EXPECT_EQ(gnx::ScaleDpi(c.v, c.dpi), c.scaled) << c.v << " at " << c.dpi;
  EXPECT_EQ(std::u16string(gnx::CContainerApp::SplashFileName(129)), u"logo.bmp");
  EXPECT_EQ(std::u16string(gnx::CContainerApp::SplashFileName(130)), u"logoVGA.bmp");
}

}  // namespace
}  // namespace shelltest
