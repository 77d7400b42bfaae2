// Command update through a frame's maps: tool-bar buttons at idle, menu items and
// control windows, pop-up menus as they open, key indicators, the forwarded idle
// update and the end of the message loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnxforms/cmd_ui.h"
#include "gnxforms/tool_bar.h"
#include "platform/controls.h"
#include "platform/debug_output.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/message_queue.h"

namespace {

using gnx::CCmdUI;
using gnx::CPtr;
using gnx::CToolBar;

// Shared by the item handler, which appends, and the tests, which read it. It outlives a single
// test, so SetUp clears it, and the pop-up test clears it again before each message it checks.
std::vector<uint32_t>& Visits() {
  static std::vector<uint32_t> visits;
  return visits;
}
// The item whose update handler deletes items, and how many before it (itself too).
uint32_t g_DeleteAt = 0;
// Read only once the item named by g_DeleteAt is visited. A g_DeleteAt of 0 switches deletion off,
// because OnItem is mapped for IDs 300 to 399 and so is not called with 0.
int g_DeleteCount = 0;

// Each handler gives one possible answer to an update request; the map below decides which ID gets
// which answer, with or without a command handler beside it.
class CUpdateFrame : public gnx::CFrameWindow {
 public:
  void OnChecked(CCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(1);
  }
  // Declines the request, so that the outcome rests on whether the same ID has a command handler:
  // 202 has one, 203 has none.
  void OnContinue(CCmdUI* ui) { ui->ContinueRouting(); }
  void OnDisable(CCmdUI* ui) { ui->Enable(false); }
  void OnIndeterminate(CCmdUI* ui) { ui->SetCheck(2); }
  void OnCommand() {}
  // Notes the ID first, then deletes downwards from the item's own position. Deleting a position
  // moves only the items after it, so the lower positions still to be deleted stay right: for 303
  // at position 4 and a count of 2, positions 4 and 3 go, the item and the separator before it.
  void OnItem(CCmdUI* ui) {
    Visits().push_back(ui->m_ID);
    if (ui->m_ID != g_DeleteAt) return;
    for (int i = 0; i < g_DeleteCount; ++i) ui->m_Menu->DeleteMenu(ui->m_Index - i, MF_BYPOSITION);
  }
  GNX_DECLARE_MESSAGE_MAP()
};

// The gaps matter as much as the entries: 204 appears nowhere, and 206 has an update handler but
// no command. The last entry sends a whole range of IDs to one handler.
GNX_BEGIN_MESSAGE_MAP(CUpdateFrame, gnx::CFrameWindow)
  GNX_ON_UPDATE_COMMAND_UI(200, OnChecked)
  GNX_ON_COMMAND(201, OnCommand)
  GNX_ON_UPDATE_COMMAND_UI(202, OnContinue)
  GNX_ON_COMMAND(202, OnCommand)
  GNX_ON_UPDATE_COMMAND_UI(203, OnContinue)
  GNX_ON_UPDATE_COMMAND_UI(205, OnDisable)
  GNX_ON_COMMAND(205, OnCommand)
  GNX_ON_UPDATE_COMMAND_UI(206, OnIndeterminate)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, 0xFFFFFFFF, 300, 399, gnx::kSigUpdateUI, OnItem)
GNX_END_MESSAGE_MAP()

// Records what reaches it: the idle update's parameters, the next-control request.
class CRecorder : public gnx::CWindow {
 public:
  LRESULT OnIdle(WPARAM w, LPARAM l) {
    m_Log.push_back("idle " + std::to_string(w) + " " + std::to_string(l));
    return 1;
  }
  // Logs the state of the watched control at the moment the request arrives, which shows the order
  // of the focus move and the disabling. m_Watched has to be set before that.
  LRESULT OnNext(WPARAM, LPARAM) {
    m_Log.push_back(::IsWindowEnabled(m_Watched) ? "next, enabled" : "next, disabled");
    return 1;
  }
  HWND m_Watched = 0;
  std::vector<std::string> m_Log;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CRecorder, gnx::CWindow)
  GNX_ON_MESSAGE(gnx::kIdleUpdateCmdUI, gnx::kSigResultWL, OnIdle)
  GNX_ON_MESSAGE(WM_NEXTDLGCTL, gnx::kSigResultWL, OnNext)
GNX_END_MESSAGE_MAP()

class CommandUpdateTest : public gnx::testing::FormsTest {
 protected:
  // The base SetUp comes first, as the frame needs the heap, the library and the window class it
  // prepares. The globals are reset here so that no test inherits another's deletions or visits.
  void SetUp() override {
    FormsTest::SetUp();
    InitCommonControls();
    Visits().clear();
    g_DeleteAt = 0;
    g_DeleteCount = 0;
    m_Frame = new CUpdateFrame;
    const gnx::CRect rect(0, 0, 240, 300);
    ASSERT_TRUE(m_Frame->Create(u"Frame", &rect, gnx::kNoBorder));
  }
  // The window may be gone already, as one test destroys the frame itself. The reference is
  // dropped before the base TearDown because that takes down the heap the frame lives on, while
  // the member itself would last until the fixture is destroyed.
  void TearDown() override {
    if (m_Frame->IsValidWindow()) m_Frame->DestroyWindow();
    m_Frame = nullptr;
    FormsTest::TearDown();
  }
  // For a child window the menu argument carries the control ID, hence the cast of id.
  HWND Child(const char16_t* cls, int id, DWORD style, HWND parent) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 20, parent,
                           static_cast<HMENU>(id), gnx::GetInstanceHandle(), nullptr);
  }
  CPtr<CUpdateFrame> m_Frame;
};

TEST_F(CommandUpdateTest, ToolBarButtonsFollowTheirHandlersAtIdle) {
  CPtr<CToolBar> bar(new CToolBar);
  ASSERT_TRUE(bar->Create(m_Frame.Get(), WS_CHILD | WS_VISIBLE | gnx::CControlBar::BarAlignTop, 0xE805));
  // Position 3 holds ID 0, which makes a separator, so the cases below skip index 3.
  const uint32_t ids[] = {200, 201, 202, 0, 203, 204, 205, 206};
  ASSERT_TRUE(bar->SetButtons(ids, 8));
  struct Case {
    int index;
    bool enabledWithout;  // after an idle pass that disables nothing
    bool enabled;         // after an idle pass that disables unhandled buttons
    uint32_t checks;      // checked and indeterminate bits
    bool checkButton;
    bool updated;         // DoUpdate's answer
  };
  const Case cases[] = {
      {0, true, true, CToolBar::kStyleChecked, true, true},          // update handler
      {1, true, true, 0, false, false},                              // command handler only
      {2, true, true, 0, false, false},                              // continues, command handler
      {4, true, false, 0, false, false},                             // continues, no command handler
      {5, true, false, 0, false, false},                             // nothing at all
      {6, false, false, 0, false, true},                             // disabled by its handler
      {7, true, false, CToolBar::kStyleIndeterminate, true, true},   // indeterminate, no command
  };
  // The pass that disables nothing runs first, while the unhandled buttons are still enabled.
  // Button 4 (ID 203) shows the difference: enabled after the first pass, disabled after the
  // second.
  for (const WPARAM disable : {WPARAM{0}, WPARAM{1}}) {
    ::SendMessageW(bar->GetHandle(), gnx::kIdleUpdateCmdUI, disable, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(disable) + " button " + std::to_string(c.index));
      const uint32_t style = bar->GetButtonStyle(c.index);
      EXPECT_EQ((style & CToolBar::kStyleDisabled) == 0, disable ? c.enabled : c.enabledWithout);
      EXPECT_EQ(style & (CToolBar::kStyleChecked | CToolBar::kStyleIndeterminate), c.checks);
      EXPECT_EQ((style & TBSTYLE_CHECK) != 0, c.checkButton);
      // Repeats the request by hand for the return value alone, passing 0 so that unhandled
      // buttons are not disabled by it. Button 2 answers false although it has a command handler,
      // since its update handler let routing go on.
      gnx::CToolCmdUI ui;
      ui.m_Other = bar.Get();
      ui.m_Index = static_cast<uint32_t>(c.index);
      ui.m_ID = ids[c.index];
      EXPECT_EQ(ui.DoUpdate(m_Frame.Get(), 0), c.updated);
    }
  }
  // The separator is left alone.
  EXPECT_EQ(bar->GetButtonStyle(3) & 0xFF, TBSTYLE_SEP);
  // Disabling takes the pressed bit off.
  bar->SetButtonStyle(1, bar->GetButtonStyle(1) | CToolBar::kStylePressed);
  // Calls Enable directly, without routing. Both bits are in the mask, so the comparison fails if
  // the pressed bit set just above survives.
  gnx::CToolCmdUI ui;
  ui.m_Other = bar.Get();
  ui.m_Index = 1;
  ui.Enable(false);
  EXPECT_EQ(bar->GetButtonStyle(1) & (CToolBar::kStylePressed | CToolBar::kStyleDisabled), CToolBar::kStyleDisabled);
  bar->DestroyWindow();
}

TEST_F(CommandUpdateTest, IdsThatAreNeverRoutedCountAsUpdated) {
  CCmdUI ui;
  // 0x1FFFF is there for its low word, which is 0xFFFF.
  for (const uint32_t id : {0u, 0xFFFFu, 0x1FFFFu}) {
    ui.m_ID = id;
    // The 7 is a marker: finding it unchanged shows that DoUpdate returned without touching the
    // field, even with disabling asked for.
    ui.m_EnableChanged = 7;
    EXPECT_TRUE(ui.DoUpdate(m_Frame.Get(), 1));
    EXPECT_EQ(ui.m_EnableChanged, 7);
  }
}

TEST_F(CommandUpdateTest, ControlWindowsAndMenuItems) {
  CPtr<CRecorder> parent(new CRecorder);
  const gnx::CRect rect(0, 0, 200, 100);
  ASSERT_TRUE(parent->Create(u"P", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  const HWND check = Child(u"button", 11, BS_AUTOCHECKBOX, parent->GetHandle());
  const HWND label = Child(u"static", 12, 0, parent->GetHandle());
  parent->m_Watched = check;
  CCmdUI ui;
  ui.m_Other = parent->GetDlgItemCtrl(11);
  ASSERT_NE(ui.m_Other.Get(), nullptr);
  ::SetFocus(check);
  // The next-control request depends on the focus, so the test stops here if the button did not
  // get it.
  ASSERT_EQ(::GetFocus(), check);
  ui.Enable(false);
  // The focus is asked to move on while the control is still enabled.
  EXPECT_EQ(parent->m_Log, std::vector<std::string>{"next, enabled"});
  EXPECT_FALSE(::IsWindowEnabled(check));
  EXPECT_EQ(ui.m_EnableChanged, 1);
  ui.SetCheck(1);
  EXPECT_EQ(::SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  ui.SetText(u"Text");
  char16_t text[16] = {};
  ::GetWindowTextW(check, text, 16);
  EXPECT_EQ(std::u16string(text), u"Text");
  // A control that is no button is not checked.
  ui.m_Other = parent->GetDlgItemCtrl(12);
  ui.SetCheck(1);
  EXPECT_EQ(::SendMessageW(label, BM_GETCHECK, 0, 0), 0);

  CPtr<gnx::CMenu> menu(new gnx::CMenu);
  ASSERT_TRUE(menu->CreatePopupMenu());
  ASSERT_TRUE(menu->AddMenu(MF_STRING, 40, u"&Old"));
  CCmdUI item;
  // With m_Menu set, the same three kinds of call act on a menu item instead of a control window.
  item.m_Menu = menu;
  item.m_ID = 40;
  item.Enable(false);
  item.SetRadio(true);
  item.SetText(u"New");
  // Checked after SetText, so this also shows that changing the text keeps the grayed and checked
  // states, and the next line that it keeps the ID.
  EXPECT_EQ(menu->GetMenuState(0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), MF_GRAYED | MF_CHECKED);
  EXPECT_EQ(menu->GetMenuItemID(0), 40u);
  gnx::CString itemText;
  menu->GetMenuString(0, itemText, MF_BYPOSITION);
  EXPECT_TRUE(itemText.IsEqual(u"New", true));
  item.m_Menu = nullptr;
  menu->DestroyMenu();
  parent->DestroyWindow();
  parent.Remove();
}

// The update walks the menu by position while handlers shrink it. When 303 at position 4 deletes
// itself and the separator at 3, item 304 moves from position 5 to 3; a walk that simply went on
// to 5 would miss it. The separator adds no visit in any case.
TEST_F(CommandUpdateTest, PopupItemsAreUpdatedOnceEachWhileHandlersDeleteThem) {
  struct Case {
    const char* name;
    uint32_t deleteAt;
    int deleteCount;
    std::vector<uint32_t> visits;
  };
  const Case cases[] = {
      {"no deletion", 0, 0, {300, 301, 302, 303, 304, 350}},
      {"deletes itself", 302, 1, {300, 301, 302, 303, 304, 350}},
      {"deletes itself and the one before", 303, 2, {300, 301, 302, 303, 304, 350}},
      {"the last deletes itself", 304, 1, {300, 301, 302, 303, 304, 350}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<gnx::CMenu> popup(new gnx::CMenu);
    ASSERT_TRUE(popup->CreatePopupMenu());
    const HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(sub, MF_STRING, 350, u"Sub item");
    for (uint32_t id = 300; id <= 302; ++id) popup->AddMenu(MF_STRING, id, u"Item");
    popup->AddMenu(MF_SEPARATOR, 0, u"");
    popup->AddMenu(MF_STRING, 303, u"Item");
    popup->AddMenu(MF_STRING, 304, u"Item");
    ::AppendMenuW(popup->GetHandle(), MF_POPUP, static_cast<UINT_PTR>(sub), u"Sub");
    Visits().clear();
    g_DeleteAt = c.deleteAt;
    g_DeleteCount = c.deleteCount;
    ::SendMessageW(m_Frame->GetHandle(), WM_INITMENUPOPUP, popup->GetHandle(), 0);
    // The sub-menu's entry stands for its first item.
    EXPECT_EQ(Visits(), c.visits);
    // A system menu is not updated.
    Visits().clear();
    // No deletion is wanted in the second send. Its lParam of 1 << 16 sets the high word, which
    // marks the menu as the window menu.
    g_DeleteAt = 0;
    ::SendMessageW(m_Frame->GetHandle(), WM_INITMENUPOPUP, popup->GetHandle(), 1 << 16);
    EXPECT_TRUE(Visits().empty());
    // Destroys the attached sub-menu too, so sub needs no call of its own.
    popup->DestroyMenu();
  }
}

TEST_F(CommandUpdateTest, OpeningAMenuClosesAFocusedDropDown) {
  for (const DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
    SCOPED_TRACE(kind);
    const HWND combo = CreateWindowExW(0, u"combobox", u"", WS_CHILD | WS_VISIBLE | kind, 0, 0, 100, 80,
                                       m_Frame->GetHandle(), static_cast<HMENU>(21), gnx::GetInstanceHandle(),
                                       nullptr);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
    // A drop-down list takes the focus itself; a drop-down gives it to its edit.
    ::SetFocus(combo);
    ::SendMessageW(combo, CB_SHOWDROPDOWN, 1, 0);
    // Without this the later check for 0 would also pass on a list that never opened. The message
    // that follows is again marked as for the window menu, so the closing does not depend on items
    // being updated.
    ASSERT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    ::SendMessageW(m_Frame->GetHandle(), WM_INITMENUPOPUP, 0, 1 << 16);
    EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    ::DestroyWindow(combo);
  }
}

TEST_F(CommandUpdateTest, KeyIndicatorsFollowTheToggleStates) {
  const HWND button = Child(u"button", 30, 0, m_Frame->GetHandle());
  CCmdUI ui;
  ui.m_Other = m_Frame->GetDlgItemCtrl(30);
  // The enabled state of a plain button serves as the read-out of the indicator.
  const auto enabledAfterUpdate = [&](uint32_t id) {
    ui.m_ID = id;
    EXPECT_TRUE(ui.DoUpdate(m_Frame.Get(), 0));
    return ::IsWindowEnabled(button) != 0;
  };
  EXPECT_FALSE(enabledAfterUpdate(0xE701));
  // Key 0x14 drives indicator 0xE701 and key 0x90 drives 0xE702. The messages are pumped after
  // each injection and before the state is read.
  platform::InjectKey(0x14);
  platform::PumpMessages();
  EXPECT_TRUE(enabledAfterUpdate(0xE701));
  EXPECT_FALSE(enabledAfterUpdate(0xE702));
  platform::InjectKey(0x90);
  platform::PumpMessages();
  EXPECT_TRUE(enabledAfterUpdate(0xE702));
  // The second press switches 0xE701 off again, so the indicator follows the toggle and not the
  // number of presses seen.
  platform::InjectKey(0x14);
  platform::PumpMessages();
  EXPECT_FALSE(enabledAfterUpdate(0xE701));
  EXPECT_FALSE(enabledAfterUpdate(0xE703));
  EXPECT_FALSE(enabledAfterUpdate(0xE706));

  // 0xE704 has no entry; asked directly, the handler warns and lets routing go on.
  ui.m_ID = 0xE704;
  EXPECT_FALSE(ui.DoUpdate(m_Frame.Get(), 0));
  // Cleared so that the last line of output can only come from the direct call below.
  platform::ClearRecentDebugOutput();
  m_Frame->OnUpdateKeyIndicator(&ui);
  ASSERT_FALSE(platform::RecentDebugOutput().empty());
  EXPECT_EQ(platform::RecentDebugOutput().back(), u"Warning: OnUpdateKeyIndicator - unknown indicator 0xE704.\n");
  EXPECT_EQ(ui.m_ContinueRouting, 1);
}

TEST_F(CommandUpdateTest, IdleUpdateReachesTheCommandBar) {
  CPtr<CRecorder> commandBar(new CRecorder);
  const gnx::CRect rect(0, 0, 20, 20);
  ASSERT_TRUE(commandBar->Create(u"C", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  m_Frame->m_CommandBar = commandBar.Get();
  // Starts with bits set so that the zero expected afterwards proves the update cleared them. The
  // frame is sent a wParam of 0, yet the bar must log 1.
  m_Frame->m_IdleFlags = 0xD;
  EXPECT_EQ(::SendMessageW(m_Frame->GetHandle(), gnx::kIdleUpdateCmdUI, 0, 0), 1);
  EXPECT_EQ(commandBar->m_Log, std::vector<std::string>{"idle 1 0"});
  EXPECT_EQ(m_Frame->m_IdleFlags, 0u);
  // The frame lives on until TearDown, so it lets go of the bar before the bar's window is
  // destroyed.
  m_Frame->m_CommandBar = nullptr;
  commandBar->DestroyWindow();
  commandBar.Remove();
}

TEST_F(CommandUpdateTest, OnlyTheMainFrameEndsTheMessageLoop) {
  ASSERT_EQ(gnx::CWindow::GetMainWnd(), m_Frame.Get());
  MSG msg{};
  CPtr<gnx::CFrameWindow> second(new gnx::CFrameWindow);
  const gnx::CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(second->Create(u"Second", &rect, gnx::kNoBorder));
  EXPECT_NE(gnx::CWindow::GetMainWnd(), second.Get());
  // The caption's OK button closes a frame.
  ::SendMessageW(second->GetHandle(), WM_COMMAND, 1, 0);
  EXPECT_FALSE(second->IsValidWindow());
  EXPECT_FALSE(::PeekMessageW(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  m_Frame->DestroyWindow();
  // The filter admits only WM_QUIT, and PM_REMOVE takes it out of the queue so that it is not left
  // for later code.
  ASSERT_TRUE(::PeekMessageW(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
