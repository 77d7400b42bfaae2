// The graph editing tool's window: the tabs over its two pages and the page shown.
#include "routes/graph_edit_utility_wnd.h"

#include "gnx/stream.h"
#include "graph_edit_common.h"
#include "platform/gdi.h"
#include "route_window_common.h"
#include "routes/graph_edit_utility.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace {

using gnx::graphedit::kLockedTabText;
using gnx::graphedit::kPassagesTabText;
using gnx::routewnd::kPageColour;
using gnx::routewnd::PointerParam;

}  // namespace

namespace gnx {

GNX_BEGIN_MESSAGE_MAP(CGraphEditUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsId, OnPageChange)
GNX_END_MESSAGE_MAP()

CGraphEditUtilityWnd::CGraphEditUtilityWnd() = default;

// The timer started in OnCreate knows this object by its address and must not fire after it is
// gone.
CGraphEditUtilityWnd::~CGraphEditUtilityWnd() { gnxsys::CTimer::Stop(this); }

LRESULT CGraphEditUtilityWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kPageColour);
  m_Tabs.SetTabColor(kPageColour);
  m_Tabs.SetBackgroundColor(kPageColour);
  CRect client;
  GetClientRect(&client);
  // The tab window comes first because both pages are created as its children.
  m_Tabs.Create(nullptr, &client, this, kTabsId, kChildWindow, kNoBorder);
  m_LockedPage.SetOwner(GetOwner());
  m_LockedPage.Create(nullptr, nullptr, &m_Tabs, kLockedId, kChildWindow, kNoBorder);
  // The order of the two AppendTab calls fixes the page numbers: 0 for locked groups, 1 for
  // passages. ChangePage, HandleCommand, UpdateCommand and the tool's CreateCommands all rely on
  // them.
  m_Tabs.AppendTab(&m_LockedPage, qrl::LoadProgramString(kLockedTabText).GetBuffer(), nullptr, 0);
  auto* tool = dynamic_cast<qrl::CGraphEditUtility*>(GetOwner());
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  // The passages page exists only if passages were selected when the window was created, which is
  // why later code tests its window before using it.
  if (routeTool && routeTool->GetSelectedPassages().GetCount() > 0) {
    m_PassagePage.SetOwner(GetOwner());
    m_PassagePage.Create(nullptr, nullptr, &m_Tabs, kPassagesId, kChildWindow, kNoBorder);
    m_Tabs.AppendTab(&m_PassagePage, qrl::LoadProgramString(kPassagesTabText).GetBuffer(), nullptr, 0);
  }
  // A saved page this window does not have (no passages picked, or a state file from
  // elsewhere) shows the first.
  if (m_ActivePage < 0 || m_ActivePage >= m_Tabs.GetTabCount()) m_ActivePage = 0;
  // The page is not opened here: OnTimer does it, once creation is over.
  gnxsys::CTimer::Run(this, 200);
  return CWindow::OnCreate(createStruct);
}

// Runs once per creation, because the timer is stopped before the tab is set.
void CGraphEditUtilityWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  m_Tabs.SetActiveTab(m_ActivePage, true);
}

// The tabs let go of the pages first, then the pages go before the tab window that is their
// parent. The validity test covers a passages page that was never created and a second call, such
// as the one from the tool's destructor.
void CGraphEditUtilityWnd::DestroyWindow() {
  gnxsys::CTimer::Stop(this);
  m_Tabs.RemoveAllTabs();
  for (CWindow* page :
       {static_cast<CWindow*>(&m_LockedPage), static_cast<CWindow*>(&m_PassagePage), static_cast<CWindow*>(&m_Tabs)})
    if (page->IsValidWindow()) page->DestroyWindow();
  CWindow::DestroyWindow();
}

void CGraphEditUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // A size message may come before OnCreate has made the tabs, hence the test.
  if (m_Tabs.IsValidWindow()) ::MoveWindow(m_Tabs.GetHandle(), 0, 0, static_cast<int>(cx), static_cast<int>(cy), TRUE);
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CGraphEditUtilityWnd::OnPageChange(NMHDR* header, LRESULT* result) {
  *result = 0;
  ChangePage(reinterpret_cast<TTabSwitch*>(header)->m_Index);
}

void CGraphEditUtilityWnd::ChangePage(int32_t page) {
  auto* tool = dynamic_cast<qrl::CGraphEditUtility*>(GetOwner());
  int64_t result = 0;
  auto* frame = tool && tool->RunMessage(qrl::msg::kGetMainFrame, this, &result) ? PointerParam<CContainerFrame>(result)
                                                                                 : nullptr;
  // The page number has to be stored before the frame is asked for the tool bar, since
  // CreateCommands picks its commands by it.
  m_ActivePage = page;
  if (page == 0) {
    // The locked page is read afresh each time it is shown, groups before passages.
    m_LockedPage.RefreshGroups();
    m_LockedPage.RefreshPassages();
  }
  // The tool bar holds the page's commands.
  if (frame && tool) frame->ShowUtilityToolBar(tool);
}

// Commands go to the page shown; anything but a live passages page falls back to the locked page.
// UpdateCommand chooses in the same way, so state and action come from one page.
bool CGraphEditUtilityWnd::HandleCommand(int32_t command) {
  if (m_ActivePage == 1 && m_PassagePage.IsValidWindow()) return m_PassagePage.HandleCommand(command);
  return m_LockedPage.HandleCommand(command);
}

bool CGraphEditUtilityWnd::UpdateCommand(qrl::CQuorlanCommand* command) {
  if (m_ActivePage == 1 && m_PassagePage.IsValidWindow()) return m_PassagePage.UpdateCommand(command);
  return m_LockedPage.UpdateCommand(command);
}

// Writes the page, the selected row and then the passages page's own data. LoadState must read in
// just this order.
bool CGraphEditUtilityWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  stream->WriteI32(m_ActivePage);
  stream->WriteI32(m_LockedPage.m_SelectedRow);
  m_PassagePage.SaveState(stream);
  return true;
}

bool CGraphEditUtilityWnd::LoadState(CStream* stream) {
  int32_t value = 0;
  if (!stream || !stream->ReadI32(value)) return true;
  // Taken over unchecked, because the number of tabs is not known until OnCreate, which puts an
  // unfit page back to 0.
  m_ActivePage = value;
  if (stream->ReadI32(value)) m_LockedPage.m_SelectedRow = value;
  m_PassagePage.LoadState(stream);
  return true;
}

}  // namespace gnx
