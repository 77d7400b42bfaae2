// The main frame with the managers and recording tools in a connected program folder:
// the command bar of each started tool, the exit question, full screen, the command
// menus, and the commands every tool shares.
#include <functional>
#include <string>
#include <vector>

#include "about/about_utility.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "platform/controls.h"
#include "platform/debug_output.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/message_queue.h"
#include "platform/metrics.h"
#include "platform/scripted_answers.h"
#include "platform/shell.h"
#include "platform/toolbar.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "recording_tools.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/screen_scale.h"
#include "shell/utility_manager.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using gnx::Whole;

// A window tool with command lists, the answers the frame and the base ask for, and a
// record of the messages that reach it.
class BarTool : public RecordingTool {
 public:
  BarTool() { GiveWindow(); }

  // Rebuilds the list on each call, so asking twice does not double the buttons. The same command
  // object goes into both the list and the bar, and the bar is emptied first. An id of 0 stands
  // for a separator, and a null bars still leaves the bar filled.
  bool GetToolBars(gnx::CAnyArray* bars) override {
    if (!m_HasBar) return false;
    m_UtilityToolBar.Clear();
    m_ToolBarCommands.Clear();
    for (int32_t id : m_BarIds) {
      auto* command = m_ToolBarCommands.Append(new qrl::CQuorlanCommand(this, nullptr, id, nullptr));
      m_UtilityToolBar.AppendCommand(command);
    }
    if (bars) bars->DoAppend(&m_UtilityToolBar);
    return true;
  }
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override {
    commands->Clear();
    m_MenuCommands.Clear();
    for (int32_t id : m_MenuIds) commands->Append(m_MenuCommands.Append(new qrl::CQuorlanCommand(this, nullptr, id, nullptr)));
    return true;
  }
  bool IsFullScreen() override { return m_FullScreen; }
  gnx::CString GetHelpFile() override { return m_HelpFile ? gnx::CString(m_HelpFile) : RecordingTool::GetHelpFile(); }
  // Records the name before choosing an answer, so Heard also knows of messages that fall through
  // to the base. "GetSipBtn" is answered either way, with 1 or 0, while "GetUtility" is answered
  // only once a test has set m_Found.
  bool DoMessage(gnx::CMessage* message) override {
    m_Heard.push_back(platform::ToUtf8(message->GetName()->GetBuffer()));
    if (message->IsName(u"GetSipBtn")) {
      message->SetResult(m_Sip ? 1 : 0);
      return true;
    }
    if (message->IsName(u"GetUtility") && m_Found) {
      // The parameter carries the address of a UTF-16 class name as an integer. The text is
      // converted to a string of its own here, so the test can compare it after the message has
      // returned.
      m_AskedFor = platform::ToUtf8(reinterpret_cast<const char16_t*>(static_cast<intptr_t>(message->GetParam1())));
      message->SetResult(Whole(m_Found));
      return true;
    }
    if (message->IsName(u"RunMapper")) return true;
    return RecordingTool::DoMessage(message);
  }
  // Looks for the exact name in everything the tool has received since it was made; the record is
  // not emptied between checks.
  bool Heard(const std::string& name) const {
    for (const std::string& h : m_Heard)
      if (h == name) return true;
    return false;
  }

  std::vector<int32_t> m_BarIds, m_MenuIds;
  bool m_HasBar = true, m_Sip = false, m_FullScreen = false;
  // Null leaves "GetUtility" to the base, which is how a test plays an owner that knows no such
  // tool.
  gnx::CAnyUtility* m_Found = nullptr;
  const char16_t* m_HelpFile = nullptr;
  std::vector<std::string> m_Heard;
  std::string m_AskedFor;
};

// A window tool whose window counts the size-parent messages it gets.
class SizeProbe : public gnx::CWindow {
 public:
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // Counts first and then passes the message on, so the window still reacts to it as a plain one
    // would.
    if (message == 0x361) ++m_SizeParents;
    return gnx::CWindow::OnWndMessage(message, wParam, lParam, result);
  }
  int m_SizeParents = 0;
};
class ProbeTool : public BarTool {
 public:
  ProbeTool() : m_Probe(new SizeProbe) {}
  // Hands out the probe in place of the window that BarTool's constructor gave, so what the frame
  // sends to the tool's window is counted.
  gnx::CAnyObject* GetWindow() override { return m_Probe.Get(); }
  gnx::CPtr<SizeProbe> m_Probe;
};

class ContainerFrameTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    // The language is set through static calls and outlives this application object, so it is
    // saved here and put back in TearDown. The help test reads 2 as "en".
    m_Language = gnx::CAnyObject::GetLangID();
    gnx::CAnyObject::SetLangID(2);
    ASSERT_TRUE(m_App->CreateUnits());
    Frame()->Show(true);
    // Menus and questions run loops of their own inside a call. This hook lets them take the
    // answers a test has queued when they run out of messages.
    platform::SetIdleHook(platform::AnsweringIdleHook({}));
  }
  void TearDown() override {
    platform::SetIdleHook({});
    platform::ClearAnswers();
    // Stops the tools while the manager still exists, before the base fixture takes the
    // application down. A test that has already ended its tools must empty m_Tools, or this loop
    // would pass on pointers to them.
    for (BarTool* tool : m_Tools) {
      int64_t result = 0;
      Manager()->RunMessage(u"StopUtility", nullptr, &result, Whole(tool), 0, 1, 0);
    }
    gnx::CAnyObject::SetLangID(m_Language);
    ShellKernelTest::TearDown();
  }
  gnx::CContainerFrame* Frame() { return m_App->GetMainFrame(); }
  qrl::CUtilityManager* Manager() { return m_App->GetUtilityManager(); }
  template <class T = BarTool>
  T* NewTool(gnx::CAnyUtility* owner = nullptr) {
    // The tool is listed so that TearDown stops it, which is why T must derive from BarTool. With
    // an owner given, the tool's questions go to that tool instead of directly to the manager.
    auto* tool = new T;
    tool->SetOwner(owner ? owner : Manager());
    m_Tools.push_back(tool);
    return tool;
  }
  bool Run(gnx::CAnyUtility* tool) {
    int64_t result = 0;
    // Returns whether the manager handled the message; the value left in result is not looked at.
    return Manager()->RunMessage(u"RunUtility", nullptr, &result, Whole(tool));
  }
  bool Execute(qrl::CQuorlanUtility* tool, int32_t id) {
    // Calls the tool's handler directly, with no menu or button involved. The command lives on the
    // stack, so it is valid only until OnCommand returns.
    qrl::CQuorlanCommand command(tool, nullptr, id, nullptr);
    return tool->OnCommand(&command, nullptr);
  }
  static void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
      // A quit message is taken out of the queue and dropped, so the messages behind it are still
      // dispatched and it cannot end a later loop.
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The commands of a menu, owned by the tool.
  static gnx::CArray<qrl::CQuorlanCommand>* Commands(qrl::CQuorlanUtility* tool, std::vector<int32_t> ids) {
    auto* commands = new gnx::CArray<qrl::CQuorlanCommand>;
    for (int32_t id : ids) commands->Append(new qrl::CQuorlanCommand(tool, nullptr, id, nullptr));
    return commands;
  }

  // Where the pop-up that show opens lies on the screen; it is closed without a choice.
  static RECT OpenedAt(const std::function<void()>& show) {
    RECT where{};
    // The menu keeps control inside show until it closes, so it can only be measured from the idle
    // hook. The hook finds the visible menu window, notes its rectangle and then ends it, which
    // lets show return. If no menu appears, the rectangle stays all zero.
    platform::SetIdleHook([&where]() {
      HWND popup = 0;
      // The callback captures nothing, so the address of popup travels through the LPARAM.
      // Returning TRUE keeps the enumeration going, and the last visible menu window found is the
      // one kept.
      EnumWindows(
          [](HWND hwnd, LPARAM found) {
            char16_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (std::u16string(name) == u"#32768" && IsWindowVisible(hwnd)) *reinterpret_cast<HWND*>(found) = hwnd;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&popup));
      if (popup) {
        GetWindowRect(popup, &where);
        // Zero means no choice. The answer is queued and delivered at once, after the rectangle
        // was read, because the window is gone once the menu closes.
        platform::AnswerNextPopupMenu(0);
        platform::AnswerPending();
      }
      return true;
    });
    show();
    // The measuring hook refers to the local rectangle and must not outlive this call. The
    // fixture's answering hook takes its place again.
    platform::SetIdleHook(platform::AnsweringIdleHook({}));
    return where;
  }

  std::vector<BarTool*> m_Tools;
  int32_t m_Language = 0;
};

TEST_F(ContainerFrameTest, EachStartedToolGetsAFreshBarOfItsCommands) {
  struct Case {
    const char* what;
    std::vector<int32_t> ids;
    bool hasBar, sip;
  };
  const Case cases[] = {
      {"menu, separator, about", {144, 0, 352}, true, false},
      {"one command, with the input-panel button", {306}, true, true},
      {"no tool bars: an empty bar", {}, false, false},
  };
  HWND previous = 0;
  // The tools are started one after another without stopping the one before, so each round also
  // checks that the frame swaps its bar.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarTool* tool = NewTool();
    tool->m_BarIds = c.ids;
    tool->m_HasBar = c.hasBar;
    tool->m_Sip = c.sip;
    ASSERT_TRUE(Run(tool));
    gnx::CCeUtilityToolBar* bar = Frame()->GetUtilityToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(tool->Heard("GetSipBtn"));
    ASSERT_EQ(bar->GetCount(), static_cast<int>(c.ids.size()));
    for (size_t i = 0; i < c.ids.size(); ++i) {
      // A separator has no command. The cast of a null pointer is simply null, so it can come
      // before the id is checked.
      auto* command = dynamic_cast<qrl::CQuorlanCommand*>(bar->GetCommand(static_cast<int>(i)));
      if (c.ids[i] == 0) {
        EXPECT_EQ(bar->GetCommand(static_cast<int>(i)), nullptr);
      } else {
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetCommandId(), c.ids[i]);
      }
    }
    // The input-panel button takes the right end of the bar from its buttons.
    RECT whole{}, buttons{};
    GetWindowRect(bar->GetHandle(), &whole);
    GetWindowRect(GetWindow(bar->GetHandle(), GW_CHILD), &buttons);
    EXPECT_EQ(buttons.right < whole.right, c.sip);
    EXPECT_EQ(Frame()->m_CommandBarHandle, bar->GetHandle());
    EXPECT_TRUE(IsWindow(bar->GetHandle()));
    // The bar of the tool before is gone.
    if (previous) { EXPECT_FALSE(IsWindow(previous)); }
    previous = bar->GetHandle();
  }
}

// The confirmation is a state of the frame that outlives a failed close. A plain WM_CLOSE without
// it does nothing; "Yes" sets it, and it stays set when a tool refuses to stop, so the next
// WM_CLOSE needs no question.
TEST_F(ContainerFrameTest, OnlyAConfirmedExitClosesAndARefusedStopKeepsTheConfirmation) {
  BarTool* tool = NewTool();
  ASSERT_TRUE(Run(tool));
  const HWND frame = Frame()->GetHandle();

  SendMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_FALSE(Frame()->IsExitConfirmed());

  for (WPARAM id : {WPARAM{1}, WPARAM{gnx::CContainerFrame::kExitCommand}}) {
    SCOPED_TRACE(id);
    platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kSecondButton});  // "No"
    SendMessageW(frame, WM_COMMAND, id, 0);
    // AnswerPending turns false once the queued answer has been used, so this fails if the command
    // skipped the question.
    EXPECT_FALSE(platform::AnswerPending());  // the question was asked
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_FALSE(Frame()->IsExitConfirmed());
  }

  // The refusal comes from the tool's window, after the user has agreed, which separates
  // "confirmed" from "closed".
  tool->Window()->m_RefuseClose = true;
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});  // "Yes"
  SendMessageW(frame, WM_COMMAND, 1, 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_TRUE(Frame()->IsExitConfirmed());
  EXPECT_TRUE(tool->Window()->IsValidWindow());

  // Asked no more: no answer is queued, and the close goes through.
  tool->Window()->m_RefuseClose = false;
  SendMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(Manager()->GetRunningCount(), 0u);
  Pump();
  // Closing the frame has already stopped the tools, as the running count of 0 shows, so TearDown
  // must not be given them again.
  m_Tools.clear();
}

TEST_F(ContainerFrameTest, AFullScreenToolKeepsTheFrameOverTheWholeScreen) {
  BarTool* tool = NewTool();
  tool->m_FullScreen = true;
  ASSERT_TRUE(Run(tool));
  const gnx::CRect small(10, 30, 110, 130);
  // Asks for a 100 x 100 rectangle away from the corner. The frame must answer with the whole
  // screen, from 0,0, as long as the current tool says it is full screen.
  Frame()->Move(&small, true);
  RECT r{};
  GetWindowRect(Frame()->GetHandle(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_FALSE(platform::IsTaskBarShown());
  // The tool's window was laid out on the nested size message.
  RECT client{}, pane{};
  GetClientRect(Frame()->GetHandle(), &client);
  GetClientRect(tool->Window()->GetHandle(), &pane);
  EXPECT_EQ(pane.right, client.right);
  EXPECT_EQ(pane.bottom, client.bottom);
  // The hidden task bar is a state of the shell and not of this frame, so it is shown again for
  // the tests that follow.
  SHFullScreen(Frame()->GetHandle(), SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
}

TEST_F(ContainerFrameTest, OnlyADelayedLayoutSendsTheToolWindowTheSizeParentMessage) {
  ProbeTool* tool = NewTool<ProbeTool>();
  ASSERT_TRUE(Run(tool));
  SizeProbe* probe = tool->m_Probe.Get();
  // Starting the tool may already have laid it out, so counting begins here. A plain RecalcLayout
  // must then leave the count at 0, and the same call after DelayRecalcLayout must bring it to 1.
  probe->m_SizeParents = 0;
  Frame()->RecalcLayout(true);
  EXPECT_EQ(probe->m_SizeParents, 0);
  Frame()->DelayRecalcLayout(true);
  Frame()->RecalcLayout(true);
  EXPECT_EQ(probe->m_SizeParents, 1);
}

TEST_F(ContainerFrameTest, CommandMenusMeasureAndRunTheirCommands) {
  BarTool* tool = NewTool();
  tool->m_BarIds = {144, 0, 147};
  ASSERT_TRUE(Run(tool));

  platform::AnswerNextPopupMenu(0);
  Frame()->ShowCommandMenu(0, Commands(tool, {353, 0, 352}));
  EXPECT_FALSE(platform::AnswerPending());
  // The frame keeps the command list after the menu has closed: 353 is at 0, the separator at 1
  // and 352 at 2. The measure and draw messages sent below find their items by id in this same
  // list.
  EXPECT_EQ(Frame()->IndexOfMenuCommand(qrl::kCmdAbout), 2);
  EXPECT_EQ(Frame()->IndexOfMenuCommand(0), 1);
  EXPECT_EQ(Frame()->FindMenuCommand(999), nullptr);

  struct Case {
    int32_t dpi;
    UINT item, width, height;
  };
  // At 96 dpi a command is 200 x 30 and a separator 200 x 8. Both sides follow the scale, so 192
  // dpi doubles them to 400 x 60 and 400 x 16.
  const Case cases[] = {{96, 352, 200, 30}, {96, 0, 200, 8}, {192, 353, 400, 60}, {192, 0, 400, 16}};
  // The scale is kept in globals that the loops below overwrite. It is saved here and put back
  // after each loop, since the placement checks and later tests go by the real one.
  const int32_t dpiX = gnx::g_ScreenDpiX, dpiY = gnx::g_ScreenDpiY;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    gnx::g_ScreenDpiX = gnx::g_ScreenDpiY = c.dpi;
    MEASUREITEMSTRUCT record{};
    record.CtlType = ODT_MENU;
    record.itemID = c.item;
    SendMessageW(Frame()->GetHandle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(record.itemWidth, c.width);
    EXPECT_EQ(record.itemHeight, c.height);
  }
  gnx::g_ScreenDpiX = dpiX;
  gnx::g_ScreenDpiY = dpiY;

  // Drawn into a bitmap at 96 and 192 dpi: the face, the selection from the text
  // margin, the separator's grey line inset on both sides.
  struct Look {
    int32_t dpi;
    UINT item, state;
    int x, y;  // in units of 96 dpi, inside a 200 x 30 item
    COLORREF colour;
  };
  const COLORREF face = GetSysColor(15) & 0xFFFFFF;
  // The points lie on both sides of each edge. A selected item is still face-coloured at x = 1 and
  // 10 but highlighted at 21, and the separator's line shows at x = 6 but not at 4 or 196.
  const Look looks[] = {
      {96, 352, ODS_SELECTED, 1, 1, face},          {96, 352, ODS_SELECTED, 21, 1, 0x923716},
      {96, 352, 0, 21, 1, face},                    {96, 352, ODS_DISABLED, 199, 29, 0},
      {96, 0, 0, 6, 4, 0x808080},                   {96, 0, 0, 4, 4, face},
      {96, 0, 0, 196, 4, face},                     {192, 353, ODS_SELECTED, 21, 1, 0x923716},
      {192, 353, ODS_SELECTED, 10, 1, face},       {192, 0, 0, 6, 4, 0x808080},
      {192, 0, 0, 4, 4, face},
  };
  HDC screen = GetDC(0);
  for (const Look& l : looks) {
    SCOPED_TRACE(testing::Message() << l.dpi << " dpi, item " << l.item << " at " << l.x << "," << l.y);
    gnx::g_ScreenDpiX = gnx::g_ScreenDpiY = l.dpi;
    // Turns the 96 dpi units into pixels: k is 2 at 192 dpi, so the point 21,1 is read at pixel
    // 42,2.
    const int k = l.dpi / 96;
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context because a new memory context holds a monochrome
    // bitmap, and one compatible with that would lose the colours being checked.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200 * k, 30 * k);
    HGDIOBJ old = SelectObject(memory, bitmap);
    DRAWITEMSTRUCT record{};
    record.CtlType = ODT_MENU;
    record.itemID = l.item;
    record.itemState = l.state;
    record.hDC = memory;
    record.rcItem = RECT{0, 0, 200 * k, (l.item == 0 ? 8 : 30) * k};
    SendMessageW(Frame()->GetHandle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(GetPixel(memory, l.x * k, l.y * k) & 0xFFFFFF, l.colour);
    // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  ReleaseDC(0, screen);
  gnx::g_ScreenDpiX = dpiX;
  gnx::g_ScreenDpiY = dpiY;

  // Centred for a 200 x 70 menu for id 0 and for an id the bar has no button of; for a
  // bar button, rising from just above it at its left.
  const int32_t cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  for (uint32_t id : {0u, 77u}) {
    SCOPED_TRACE(id);
    const RECT centred = OpenedAt([&]() { Frame()->ShowCommandMenu(id, Commands(tool, {353, 0, 352})); });
    // On a 640 x 480 screen at 96 dpi this gives left = (640 - 200) / 2 = 220 and top = (480 - 70)
    // / 2 - 1 = 204.
    EXPECT_EQ(centred.left, (cx - gnx::ScaleX(200)) / 2);
    EXPECT_EQ(centred.top, (cy - gnx::ScaleY(70)) / 2 - 1);
  }
  // The tools ask by their command's id (the first button is 255, the third 3), a
  // button's own id finds it too.
  gnx::CCeUtilityToolBar* bar = Frame()->GetUtilityToolBar();
  ASSERT_NE(bar, nullptr);
  const struct {
    uint32_t asked, button;
  } buttons[] = {{144, 255}, {147, 3}, {255, 255}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.asked);
    RECT button{};
    // TB_GETRECT looks a button up by its id, not by its position, and answers in the toolbar's
    // client coordinates. They are converted because the menu's rectangle is in screen
    // coordinates.
    ASSERT_TRUE(bar->m_MenuToolBar->SendMessageW(TB_GETRECT, b.button, reinterpret_cast<LPARAM>(&button)));
    POINT corner{button.left, button.top};
    ClientToScreen(bar->m_MenuToolBar->GetHandle(), &corner);
    const RECT above = OpenedAt([&]() { Frame()->ShowCommandMenu(b.asked, Commands(tool, {353})); });
    EXPECT_EQ(above.left, corner.x);
    EXPECT_EQ(above.bottom, corner.y - 1);
    Pump();
  }
  EXPECT_EQ(Frame()->GetPopupCommandId(), 0u);  // back to none when the loop ended

  // The next menu replaces the first; choosing "About..." runs the About tool.
  platform::AnswerNextPopupMenu(352);
  Frame()->ShowCommandMenu(qrl::kCmdMenu, Commands(tool, {352}));
  // The first list held the help command at 0; not finding it now shows that the lists are
  // replaced and not joined.
  EXPECT_EQ(Frame()->IndexOfMenuCommand(qrl::kCmdHelp), -1);
  // Lets anything the choice has posted run before the manager is asked for the active tool.
  Pump();
  int64_t active = 0;
  ASSERT_TRUE(Manager()->RunMessage(u"GetActiveUtility", nullptr, &active));
  // The result carries an object pointer as an integer. It is turned back into the base type
  // first, and only then does the dynamic cast test what kind of tool it is.
  auto* about = dynamic_cast<qrl::CQuorlanAboutUtility*>(reinterpret_cast<gnx::CAnyObject*>(active));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->GetOwner(), tool);
  int64_t result = 0;
  // The About tool was not made by NewTool, so TearDown does not know it and it is stopped here.
  Manager()->RunMessage(u"StopUtility", nullptr, &result, active, 0, 1, 0);
}

TEST_F(ContainerFrameTest, TheToolBaseOpensThePrincipalMenusTheMapAndHelp) {
  // The tool asks through its owner, which answers "GetUtility" when it knows a tool.
  BarTool* owner = NewTool();
  BarTool* tool = NewTool(owner);
  // This tool is never started. It only supplies the menu commands once the owner names it as the
  // answer to "GetUtility".
  BarTool* found = NewTool();
  found->m_MenuIds = {306, 0, 353};

  EXPECT_FALSE(Execute(tool, qrl::kCmdSelectedObjects));  // nobody answers: not handled
  EXPECT_TRUE(Execute(tool, qrl::kCmdMap));               // handled all the same, no menu
  EXPECT_EQ(Frame()->FindMenuCommand(306), nullptr);

  struct Case {
    int32_t id;
    const char* className;
  };
  const Case cases[] = {{145, "CQueryUtility"}, {146, "CGpsUtility"}, {147, "CQuorlanGraphUtility"},
                        {149, "CQuorlanNotepadUtility"}, {150, "CQuorlanFindObjStartUtility"}};
  owner->m_Found = found;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    platform::AnswerNextPopupMenu(0);
    EXPECT_TRUE(Execute(tool, c.id));
    // The owner gives the same tool for every question, so the class name it was asked for is what
    // tells the five commands apart.
    EXPECT_EQ(owner->m_AskedFor, c.className);
    // The positions are those of found's own list, 306, 0, 353, so the menu was built from the
    // tool the owner returned and not from the asking tool.
    EXPECT_EQ(Frame()->IndexOfMenuCommand(qrl::kCmdHelp), 2);
    EXPECT_EQ(Frame()->IndexOfMenuCommand(0), 1);
  }

  EXPECT_TRUE(Execute(tool, qrl::kCmdShowOnMap));
  EXPECT_TRUE(owner->Heard("RunMapper"));
  EXPECT_FALSE(Execute(tool, 264));

  // The page of the interface language when the build installed it (help/<language>/),
  // else the page as the tool names it; nothing outside the help folder.
  const char* language = gnx::CAnyObject::GetLangID() == 0 ? "ru" : gnx::CAnyObject::GetLangID() == 1 ? "uk" : "en";
  const struct {
    const char16_t* helpFile;  // null: the base's
    std::string opened;        // the end of the path handed to the browser; empty: none
  } pages[] = {
      {nullptr, std::string("/help/") + language + "/quor001.htm"},
      {u"help\\quor210.htm", std::string("/help/") + language + "/quor210.htm"},
      {u"help\\quor999.htm", "/help/quor999.htm"},  // no page of the language
      {u"help\\..\\..\\secret.htm", ""},
      {u"setting\\secret.htm", ""},
  };
  for (const auto& c : pages) {
    SCOPED_TRACE(c.opened);
    tool->m_HelpFile = c.helpFile;
    // The output is emptied for each page, so the launch found below belongs to this command
    // alone.
    platform::ClearRecentDebugOutput();
    // The command counts as handled even when the path is refused; only the absence of a launch
    // tells the two outcomes apart.
    EXPECT_TRUE(Execute(tool, qrl::kCmdHelp));
    std::vector<std::string> opened;
    for (const std::u16string& line : platform::RecentDebugOutput()) {
      std::string text = platform::ToUtf8(line.c_str());
      while (!text.empty() && text.back() == '\n') text.pop_back();
      // A launch is recognised by its trace line in the debug output. The line ends are cut off
      // first because the check below compares the end of the text.
      if (text.rfind("CreateProcess ", 0) == 0) opened.push_back(text);
    }
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("CreateProcess iexplore.exe /", 0), 0u) << opened[0];
    // Without this check a shorter line would make the subtraction wrap round, and substr would
    // throw instead of reporting a failure.
    ASSERT_GE(opened[0].size(), c.opened.size());
    EXPECT_EQ(opened[0].substr(opened[0].size() - c.opened.size()), c.opened) << opened[0];
  }
}

}  // namespace
}  // namespace shelltest
