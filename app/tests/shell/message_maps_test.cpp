// The message maps of the main frame, the map window and the About window: each
// table's entries in order with their signature codes and the base map the search
// goes on with; the frame's activation and setting-change entries by messages sent to
// the real frame. (The map window's arrow keys are tested with the map tool.)
#include <string>
#include <utility>
#include <vector>

#include "about/about_utility.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/msg_map.h"
#include "mapview/map_util.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "shell/container_frame.h"
#include "shell/windows_manager.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using TEntries = std::vector<std::pair<uint32_t, uintptr_t>>;

TEntries EntriesOf(const gnx::TMsgMap* map) {
  TEntries entries;
  for (const gnx::TMsgMapEntry* e = map->m_Entries; e->m_Signature != 0; ++e) {
    EXPECT_EQ(e->m_Code, 0u);
    EXPECT_EQ(e->m_FirstID, 0u);
    EXPECT_EQ(e->m_LastID, 0u);
    entries.emplace_back(e->m_Message, e->m_Signature);
  }
  return entries;
}

TEST(MessageMapsTest, EachTableListsItsMessagesInOrderOverItsBase) {
  struct Case {
    const char* what;
    const gnx::TMsgMap* map;
    const gnx::TMsgMap* (*base)();
    TEntries entries;
  };
  const Case cases[] = {
      {"About window", gnx::CQuorlanAboutUtilityWnd::GetThisMessageMap(), &gnx::CWindow::GetThisMessageMap,
       {{WM_CREATE, 14}, {WM_SIZE, 24}}},
      {"main frame", gnx::CContainerFrame::GetThisMessageMap(), &gnx::CFrameWindow::GetThisMessageMap,
       {{WM_ACTIVATE, 40}, {WM_SETTINGCHANGE, 44}, {WM_SIZE, 24}, {WM_EXITMENULOOP, 19}, {WM_MEASUREITEM, 45},
        {WM_DRAWITEM, 45}}},
      {"map window", gnx::CMapUtilWnd::GetThisMessageMap(), &gnx::CWindow::GetThisMessageMap,
       {{WM_CREATE, 14}, {WM_DESTROY, 17}, {WM_SIZE, 24}, {WM_LBUTTONDOWN, 52}, {WM_LBUTTONUP, 52}, {WM_MOUSEWHEEL, 54},
        {WM_RBUTTONDOWN, 52}, {WM_RBUTTONUP, 52}, {WM_MOUSEMOVE, 52}, {WM_LBUTTONDBLCLK, 52},
        {WM_SETCURSOR, 6}, {WM_KEYDOWN, 23}}},
      {"background window", gnx::CBackgroundWnd::GetThisMessageMap(), &gnx::CWindow::GetThisMessageMap,
       {{WM_SIZE, 24}, {WM_ERASEBKGND, 1}, {WM_SETFOCUS, 34}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EntriesOf(c.map), c.entries);
    // Unlisted messages (WM_COMMAND among them) go on to the base map.
    EXPECT_EQ(c.map->m_Base, c.base);
  }
}

using FrameMessagesTest = ManagerTest;

TEST_F(FrameMessagesTest, ActivationAndSettingChangesReachTheShellWithTheFramesRecord) {
  gnx::CContainerFrame* frame = m_App->GetMainFrame();
  SHACTIVATEINFO* info = gnx::CContainerFrame::GetActivateInfo();
  ASSERT_TRUE(frame->IsValidWindow());
  EXPECT_EQ(info->cbSize, sizeof(SHACTIVATEINFO));
  // The shell keeps the window that lost the activation, and the panel's state.
  info->hwndLastFocus = 0;
  frame->SendMessageW(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(info->hwndLastFocus, frame->GetHandle());
  platform::SetInputPanelUp(true);
  info->flags = 0;
  frame->SendMessageW(WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
  EXPECT_EQ(info->flags & 1u, 1u);
  platform::SetInputPanelUp(false);
  frame->SendMessageW(WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
  EXPECT_EQ(info->flags & 1u, 0u);
}

}  // namespace
}  // namespace shelltest
