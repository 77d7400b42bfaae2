// Command and notification routing with reflection, and pre-translation of keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/cmd_ui.h"
#include "gnxgraphics/rect.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/list_view.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

// Sends commands, notifications and key messages to a router window and compares what its handlers
// logged with what should have run. Handlers append a line to one shared log, and three globals
// steer what they report back: the bool answer, the notification result and whether an update
// handler lets routing go on. The fixture resets all of these before it creates the router, and a
// test that checks several steps clears the log in between. Child controls are created straight
// from the platform, so they start without an object, and tests then attach one or let the routing
// do so.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
bool g_Answer = true;
LRESULT g_NotifyResult = 1;
bool g_Continue = false;

constexpr UINT kClicked = 0;  // BN_CLICKED
constexpr UINT kOtherCode = 7;

class CRouter : public CWindow {
 public:
  void OnCmd() { Calls().push_back("cmd"); }
  // The answer decides whether the command counts as handled. With false the handler has run and
  // is in the log, yet OnCmdMsg reports false.
  bool OnCmdEx(uint32_t id) {
    Calls().push_back("ex " + std::to_string(id));
    return g_Answer;
  }
  void OnRange(uint32_t id) { Calls().push_back("range " + std::to_string(id)); }
  bool OnCodeBool() {
    Calls().push_back("code");
    return g_Answer;
  }
  void OnClick(NMHDR* header, LRESULT* result) {
    Calls().push_back("notify " + std::to_string(header->idFrom));
    *result = g_NotifyResult;
  }
  // Asking to continue makes OnCmdMsg return false although the handler ran.
  void OnUpdate(gnx::CCmdUI* ui) {
    Calls().push_back("update");
    if (g_Continue) ui->ContinueRouting();
  }
  void OnButton() { Calls().push_back("parent button"); }
  GNX_DECLARE_MESSAGE_MAP()
};

// Id 100 has both a command entry and an update entry; the code passed along picks one, 0 for the
// command and -1 for the update. The range includes both ends, so 119 belongs to it and 120 does
// not. Id 300 answers to kOtherCode only.
GNX_BEGIN_MESSAGE_MAP(CRouter, CWindow)
  GNX_ON_COMMAND(100, OnCmd)
  GNX_ON_COMMAND_EX(101, OnCmdEx)
  GNX_ON_COMMAND_RANGE(110, 119, OnRange)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, kOtherCode, 300, 300, gnx::kSigCmdBool, OnCodeBool)
  GNX_ON_NOTIFY(NM_CLICK, 200, OnClick)
  GNX_ON_UPDATE_COMMAND_UI(100, OnUpdate)
  GNX_ON_CONTROL(kClicked, 5, OnButton)
GNX_END_MESSAGE_MAP()

// A button class that takes its own clicks.
class CSelfButton : public CWindow {
 public:
  void OnClicked() { Calls().push_back("button itself"); }
  GNX_DECLARE_MESSAGE_MAP()
};

// The reflected entry names a code but no id, since the control itself is the source.
GNX_BEGIN_MESSAGE_MAP(CSelfButton, CWindow)
  GNX_ON_CONTROL_REFLECT(kClicked, OnClicked)
GNX_END_MESSAGE_MAP()

class RoutingTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Calls().clear();
    g_Answer = true;
    g_NotifyResult = 1;
    g_Continue = false;
    m_Router = new CRouter;
    const CRect rect(0, 0, 200, 150);
    ASSERT_TRUE(m_Router->Create(u"R", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  }
  void TearDown() override {
    // The window goes first, so subclassed controls get their own procedure back.
    m_Router->DestroyWindow();
    m_Router = nullptr;  // before the heap goes
    FormsTest::TearDown();
  }
  // For a child window the platform reads the menu argument as the control's id, hence the cast. A
  // parent of 0 means the router.
  HWND Child(const char16_t* cls, int id, DWORD style = 0, DWORD exStyle = 0, HWND parent = 0) {
    return CreateWindowExW(exStyle, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 20,
                           parent ? parent : m_Router->GetHandle(), static_cast<HMENU>(id),
                           gnx::GetInstanceHandle(), nullptr);
  }
  CPtr<CRouter> m_Router;
};

TEST_F(RoutingTest, CommandEntriesByIdAndCode) {
  gnx::CCmdUI ui;
  gnx::TCmdHandlerInfo info{nullptr, nullptr};
  struct Case {
    uint32_t id;
    int32_t code;
    bool answer;       // g_Answer
    bool cont;         // the update handler continues routing
    void* extra;
    gnx::TCmdHandlerInfo* info;
    bool routed;
    std::vector<std::string> calls;
  };
  // The same id gives different results by code: 300 with kOtherCode reaches its handler, 300 with
  // 0 finds no entry. In the last row the info pointer turns the call into a query, so the handler
  // is looked up and stored but not run, and the log stays empty.
  const Case cases[] = {
      {100, 0, true, false, nullptr, nullptr, true, {"cmd"}},
      {101, 0, false, false, nullptr, nullptr, false, {"ex 101"}},
      {101, 0, true, false, nullptr, nullptr, true, {"ex 101"}},
      {115, 0, true, false, nullptr, nullptr, true, {"range 115"}},
      {120, 0, true, false, nullptr, nullptr, false, {}},
      {300, kOtherCode, false, false, nullptr, nullptr, false, {"code"}},
      {300, 0, true, false, nullptr, nullptr, false, {}},
      {100, -1, true, false, &ui, nullptr, true, {"update"}},
      {100, -1, true, true, &ui, nullptr, false, {"update"}},
      {100, 0, true, false, nullptr, &info, true, {}},
  };
  for (const Case& c : cases) {
    Calls().clear();
    g_Answer = c.answer;
    g_Continue = c.cont;
    EXPECT_EQ(m_Router->OnCmdMsg(c.id, c.code, c.extra, c.info), c.routed) << c.id << " " << c.code;
    EXPECT_EQ(Calls(), c.calls) << c.id << " " << c.code;
  }
  EXPECT_EQ(ui.m_ContinueRouting, 0) << "the flag is cleared after the handler";
  EXPECT_EQ(info.m_Target, m_Router.Get());
  EXPECT_NE(info.m_Handler, nullptr);
}

TEST_F(RoutingTest, AButtonTakesItsOwnClickFirst) {
  const HWND plain = Child(kButtonClass, 5);
  // Builds what a button sends its parent on a click: the id in the low word, the code in the high
  // word and the button's handle in lParam.
  const auto Click = [&](HWND button, int id) {
    return SendMessageW(m_Router->GetHandle(), WM_COMMAND, MAKEWPARAM(id, kClicked), static_cast<LPARAM>(button));
  };
  Click(plain, 5);
  EXPECT_EQ(Calls(), std::vector<std::string>{"parent button"});

  Calls().clear();
  const HWND own = Child(kButtonClass, 5);
  CPtr<CSelfButton> self(new CSelfButton);
  // Both buttons have id 5, so the attached object alone makes the difference: its reflected entry
  // takes the click and the parent's entry for 5 is not run.
  ASSERT_TRUE(self->Attach(own));
  Click(own, 5);
  EXPECT_EQ(Calls(), std::vector<std::string>{"button itself"});

  // A control's command with id 0 reaches no map.
  Calls().clear();
  EXPECT_FALSE(m_Router->OnCommand(MAKEWPARAM(0, kClicked), static_cast<LPARAM>(plain)));
  EXPECT_TRUE(m_Router->OnCommand(MAKEWPARAM(100, 0), 0));
  EXPECT_EQ(Calls(), std::vector<std::string>{"cmd"});
}

TEST_F(RoutingTest, ANotificationSourceGetsAnObjectAndTheResultDecides) {
  // Registers the list view class; without it the child below could not be created.
  InitCommonControls();
  const HWND list = Child(WC_LISTVIEWW, 200);
  ASSERT_NE(list, 0u);
  ASSERT_EQ(CWindow::FromHandle(list), nullptr);
  NMHDR header{list, 200, NM_CLICK};
  const auto Notify = [&] { return SendMessageW(m_Router->GetHandle(), WM_NOTIFY, 200, reinterpret_cast<LPARAM>(&header)); };
  EXPECT_EQ(Notify(), 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"notify 200"});
  // Nothing attached an object to the list; routing its notification did, with the control's id,
  // and put the toolkit's procedure in front of the control's own.
  CWindow* object = CWindow::FromHandle(list);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetID(), 200);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(list, GWL_WNDPROC)), &CWindow::WndProc);

  // A handler that leaves 0 in the result: not handled, the default answer goes back.
  g_NotifyResult = 0;
  // Starts at 5 so that the 0 checked below must have been written during the call.
  LRESULT result = 5;
  EXPECT_FALSE(m_Router->OnNotify(200, reinterpret_cast<LPARAM>(&header), &result));
  EXPECT_EQ(result, 0);
}

TEST_F(RoutingTest, TabMovesBetweenControlsOfAControlParent) {
  // A platform panel without an object, whose dialog manager moves the focus.
  const HWND panel = Child(kDialogClassName, 9, 0, WS_EX_CONTROLPARENT);
  const HWND first = Child(kEditClass, 1, WS_TABSTOP, 0, panel);
  const HWND second = Child(kEditClass, 2, WS_TABSTOP, 0, panel);
  const HWND outside = Child(kEditClass, 3, WS_TABSTOP);  // the router has no WS_EX_CONTROLPARENT
  struct Case {
    HWND target;
    WPARAM key;
    bool ctrl;
    bool consumed;
    HWND focus;
  };
  // Plain Tab is the one key taken here, moving the focus from first to second. Ctrl+Tab and a
  // letter are left alone, and so is an arrow key in a control whose parent is not a control
  // parent.
  const Case cases[] = {
      {first, VK_TAB, false, true, second},
      {first, VK_TAB, true, false, first},
      {first, 'A', false, false, first},
      {outside, VK_DOWN, false, false, outside},
  };
  for (const Case& c : cases) {
    SetFocus(c.target);
    if (c.ctrl) platform::InjectKeyDown(VK_CONTROL);
    // The key state follows the messages already taken from the queue, so the injected Ctrl counts
    // only after pumping. It is released and pumped again below, or the next row would still see
    // it held.
    platform::PumpMessages();
    MSG message{c.target, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
    EXPECT_EQ(CWindow::CallPreTranslateMessage(&message), c.consumed) << c.key << " ctrl " << c.ctrl;
    EXPECT_EQ(GetFocus(), c.focus) << c.key << " ctrl " << c.ctrl;
    if (c.ctrl) platform::InjectKeyUp(VK_CONTROL);
    platform::PumpMessages();
  }
  DestroyWindow(first);
  // The message names a window that no longer exists, as a queued key can after its target is
  // destroyed; it must be refused.
  MSG dead{first, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(CWindow::CallPreTranslateMessage(&dead));
}

}  // namespace
