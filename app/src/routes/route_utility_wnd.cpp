// The routes tool's window: the tabs over its three pages and the page shown.
#include "routes/route_utility_wnd.h"

#include "gnx/stream.h"
#include "platform/gdi.h"
#include "route_window_common.h"
#include "routes/route_utility.h"
#include "shell/resource_instance.h"

namespace {

using gnx::routewnd::kPageColour;

}  // namespace

namespace gnx {

// Hosts three route pages as children of a tab control that fills the window, with the index of
// the shown page in m_Page. OnCreate builds the tabs and then opens the page m_Page names, so a
// saved page comes up only if LoadState ran before the window was created. A tab switch arrives as
// a notification and goes through ChangePage, which saves edits on leaving page 1 and hands the
// tool's current route to page 1 or 2. Commands are passed on to the list page or the sections
// page.
GNX_BEGIN_MESSAGE_MAP(CRouteUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsId, OnPageChange)
GNX_END_MESSAGE_MAP()

CRouteUtilityWnd::CRouteUtilityWnd() = default;

CRouteUtilityWnd::~CRouteUtilityWnd() = default;

LRESULT CRouteUtilityWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kPageColour);
  m_Tabs.SetTabColor(kPageColour);
  m_Tabs.SetBackgroundColor(kPageColour);
  m_Tabs.Create(nullptr, nullptr, this, kTabsId, kChildWindow, kNoBorder);
  const struct {
    CWindow* page;
    int32_t id;
    uint32_t text;
  } pages[kPages] = {
      {&m_ListPage, kListId, 216}, {&m_AttributesPage, kAttributesId, 161}, {&m_SectionsPage, kSectionsId, 237}};
  // The order of this array fixes the tab indices that the m_Page tests rely on: 0 list, 1
  // attributes, 2 sections. Each page is owned by the tool but has the tab control as its parent
  // window.
  for (const auto& p : pages) {
    p.page->SetOwner(GetOwner());
    p.page->Create(nullptr, nullptr, &m_Tabs, p.id, kChildWindow, static_cast<TBorderStyle>(5));
    m_Tabs.AppendTab(p.page, qrl::LoadProgramString(p.text).GetBuffer(), nullptr, 0);
  }
  // A state file from elsewhere may name a page this window does not have.
  if (m_Page < 0 || m_Page >= kPages) m_Page = 0;
  m_Tabs.SetActiveTab(m_Page, true);
  return CWindow::OnCreate(createStruct);
}

void CRouteUtilityWnd::DestroyWindow() {
  // The pages leave the tabs first, then are destroyed before the tab control, which is their
  // parent window.
  m_Tabs.RemoveAllTabs();
  for (CWindow* page : {static_cast<CWindow*>(&m_ListPage), static_cast<CWindow*>(&m_AttributesPage),
                        static_cast<CWindow*>(&m_SectionsPage), static_cast<CWindow*>(&m_Tabs)})
    if (page->IsValidWindow()) page->DestroyWindow();
  CWindow::DestroyWindow();
}

void CRouteUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // The size message can come before OnCreate has made the tabs.
  if (m_Tabs.IsValidWindow()) {
    ::MoveWindow(m_Tabs.GetHandle(), 0, 0, static_cast<int>(cx) + 1, static_cast<int>(cy) + 1, TRUE);
  }
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CRouteUtilityWnd::OnPageChange(NMHDR* header, LRESULT* result) {
  *result = 0;
  ChangePage(reinterpret_cast<TTabSwitch*>(header)->m_Index);
}

void CRouteUtilityWnd::ChangePage(int32_t page) {
  // Must run before m_Page changes: only leaving page 1 saves, and the answer decides whether the
  // list page is filled again.
  const bool saved = m_Page == 1 && m_AttributesPage.SaveChanges();
  auto* tool = dynamic_cast<qrl::CRouteUtility*>(GetOwner());
  CRoute* current = tool ? tool->GetCurrentRoute() : nullptr;
  m_Page = page;
  if (page == 0 && saved) {
    m_ListPage.RefreshList();
    if (tool) m_ListPage.SelectRouteRow(tool->IndexOfRoute(nullptr) + 1, true);
  } else if (page == 1) {
    m_AttributesPage.SetRoute(current);
  } else if (page == 2) {
    m_SectionsPage.SetRoute(current);
  }
}

bool CRouteUtilityWnd::HandleCommand(int32_t command, CAnyObject* parameter) {
  // This command goes to the sections page whichever tab is shown; others follow the tab, with
  // page 1 sharing the list page's handler.
  if (command == 421) return m_SectionsPage.HandleCommand(command, parameter);
  if (m_Page == 0 || m_Page == 1) return m_ListPage.HandleCommand(command);
  return m_SectionsPage.HandleCommand(command, parameter);
}

void CRouteUtilityWnd::RefreshPage() {
  if (m_Page == 1) m_AttributesPage.RefreshCells();
  if (m_Page == 2) m_SectionsPage.RestoreSelection();
}

bool CRouteUtilityWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  stream->WriteI32(m_Page);
  m_ListPage.SaveState(stream);
  m_SectionsPage.SaveState(stream);
  return true;
}

bool CRouteUtilityWnd::LoadState(CStream* stream) {
  if (!stream) return true;
  int32_t page = 0;
  // With no page number to read, the members stay as they were and loading still reports success.
  // The reads below must keep SaveState's order. The number is stored unchecked, as OnCreate
  // checks its range.
  if (!stream->ReadI32(page)) return true;
  m_Page = page;
  m_ListPage.LoadState(stream);
  m_SectionsPage.LoadState(stream);
  return true;
}

}  // namespace gnx
