// The routes tool: the routes in the layer's name order, the current route, the commands and messages.
#include "routes/route_utility.h"

#include "gnx/btree_index.h"
#include <algorithm>

#include "gnxgeo/any_projection.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnxgraphics/font.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnx/stream.h"
#include "gnx/table_view.h"
#include "gnx/transactor.h"
#include "gnxsys/module_resources.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "routes/graph_utilities.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "gnxforms/dialog.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "route_window_common.h"

#include "route_utility_common.h"
#include "shell/tool_messages.h"

namespace {

using gnx::routeutil::kDeleteMarked;
using gnx::routeutil::kShowOnMap;
using gnx::routeutil::kUnselectAll;
using gnx::routeutil::Transaction;
using gnx::routewnd::PointerParam;
using gnx::routewnd::Whole;

}  // namespace

namespace qrl {

// The window is a member owned by this tool, which is how its attributes page can reach the tool
// through GetOwner.
CRouteUtility::CRouteUtility() {
  m_Window.SetOwner(this);
  SetStyle(0);
}

// The window is destroyed while the tool's members still exist, since its pages use them.
CRouteUtility::~CRouteUtility() { m_Window.DestroyWindow(); }

// Null when the owner is of another type; apart from WalkTo, the methods here that need the tool
// test for that.
CQuorlanGraphUtility* CRouteUtility::GetRouteTool() { return dynamic_cast<CQuorlanGraphUtility*>(GetOwner()); }

bool CRouteUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CRouteUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlrouteutil";
  return true;
}

bool CRouteUtility::IsEnabled() {
  CQuorlanGraphUtility* route = GetRouteTool();
  // An active tool stays enabled even after its last current route is gone; an inactive one needs
  // a current route to be opened.
  return IsActive() || (route && route->GetCurrentRoute());
}

void CRouteUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CRouteUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

// Without a route tool or query utility nothing is sent and the result is left untouched, so a
// caller who passes one must give it a starting value.
void CRouteUtility::SendToQuery(const char16_t* name, int64_t p1, int64_t p2, int64_t* result) {
  int64_t ignored = 0;
  CQuorlanGraphUtility* route = GetRouteTool();
  if (gnx::CAnyUtility* query = route ? route->GetQueryUtility() : nullptr)
    query->RunMessage(name, this, result ? result : &ignored, p1, p2);
}

void CRouteUtility::LoadBitmaps() {
  // Each activation calls this, and the count keeps the pictures from being appended a second
  // time.
  if (m_Pictures.GetCount() > 0) return;
  const auto instance = static_cast<uint32_t>(GetResourceInstance());
  for (int32_t id : {kBmpPassagePicture0, kBmpPassagePicture1, kBmpPassagePicture2, kBmpPassagePicture3,
                     kBmpPassagePicture4, kBmpPassagePicture5}) {
    auto* bitmap = new gnx::CBitmap;
    // A picture that fails to load still takes its place as an empty bitmap, so the later ones
    // keep their index.
    if (const uint32_t handle = gnxsys::_LoadBitmap(instance, id)) bitmap->AttachHandle(handle);
    m_Pictures.Append(bitmap);
  }
  if (!m_LockPicture.GetHandle())
    if (const uint32_t handle = gnxsys::_LoadBitmap(instance, 218)) m_LockPicture.AttachHandle(handle);
}

bool CRouteUtility::DoActivate() {
  LoadBitmaps();
  // The table and the current route are taken over anew at each activation, as the layer or the
  // route may have changed while the tool was inactive. If the tool or layer is missing, they
  // become null.
  CQuorlanGraphUtility* route = GetRouteTool();
  gnx::CLayerView* view = route ? route->GetRoutesLayer() : nullptr;
  m_RoutesTable = view ? view->GetLayer() : nullptr;
  m_CurrentRoute = route ? route->GetCurrentRoute() : nullptr;
  // From here on changes to the selection reach DoMessage, until DoDeactivate detaches the tool
  // again.
  SendToQuery(msg::kAttachSelNotify, Whole(this));
  return true;
}

bool CRouteUtility::DoDeactivate() {
  // Edits on the attributes page would be lost with the window: they are written now.
  if (m_Window.GetPage() == 1) m_Window.GetAttributesPage().SaveChanges();
  SendToQuery(msg::kDetachSelNotify, Whole(this));
  return true;
}

bool CRouteUtility::DoMessage(gnx::CMessage* message) {
  // The event is turned into a command of the same number, so a route chosen elsewhere takes the
  // same path through OnCommand as one chosen here.
  if (message->GetCode() == kRouteSelected) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(this, nullptr, kRouteSelected, nullptr));
    OnCommand(command.Get(), PointerParam<gnx::CAnyObject>(message->GetParam1()));
    command.Remove();
    return true;
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  if (message->IsName(msg::kRemoveAllSelItems) || message->IsName(msg::kRemoveSelItems) ||
      message->IsName(msg::kAppendSelItems)) {
    // The three selection messages are treated alike: the check marks are cleared and not matched
    // to the new selection. Only the refresh depends on the window existing.
    gnx::CGridCtrl& grid = m_Window.GetListPage().GetGrid();
    grid.ClearCheckBits(-1, -1);
    if (grid.IsValidWindow()) grid.Refresh(true, static_cast<gnx::CRect*>(nullptr));
    return true;
  }
  return gnx::CAnyUtility::DoMessage(message);
}

bool CRouteUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  const int32_t id = command->GetCommandId();
  // The window gets each command before the base class and the two commands below, so a page can
  // take over any of them.
  if (m_Window.IsValidWindow() && m_Window.HandleCommand(id, object)) return true;
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (id == kDeleteMarked) {
    gnx::CVector<uint32_t> rows;
    // The rows are read before the question is shown, and the same list is used for its wording
    // and for the deletion.
    m_Window.GetListPage().GetSelectedRows(rows);
    // The box picks the interface language's part itself: it gets the whole text.
    gnx::CString question;
    question.Load(GetResourceInstance(), rows.GetCount() == 1 ? 235 : 236);
    gnx::CQuorlanMsgBox box(gnx::CQuorlanMsgBox::kQuestion, question.GetBuffer());
    if (box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}), HWND{0}, 0,
                   gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
      box.SetOwner(GetRouteTool());
      box.CenterOnScreen();
      const int64_t answer = box.ShowModal();
      if (box.IsValidWindow()) box.DestroyWindow();
      // Only the answer 1 deletes; other ways of closing the box leave the routes alone.
      if (answer == 1) DeleteRoutes(rows);
    }
    return true;
  }
  if (id == kUnselectAll) {
    gnx::CVector<int32_t> marked;
    // The marks are read before the query is cleared, because a selection message arriving in
    // DoMessage removes them from the grid.
    m_Window.GetListPage().GetCheckedRows(marked);
    SendToQuery(msg::kClear, Whole(m_RoutesTable.Get()));
    if (marked.GetCount() > 0) {
      m_Window.GetListPage().ClearMarks();
      m_Window.GetListPage().GetGrid().Refresh(true, static_cast<gnx::CRect*>(nullptr));
    }
    return true;
  }
  return false;
}

bool CRouteUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  const int32_t id = command->GetCommandId();
  // Deleting and unmarking work on the list, so they are enabled only while page 0 is shown, even
  // if rows remain selected behind another page.
  const bool listShown = m_Window.GetPage() == 0;
  if (id == kShowOnMap) {
    command->SetEnabled(true);
  } else if (id == kDeleteMarked) {
    command->SetEnabled(listShown && m_Window.GetListPage().GetGrid().GetSelectedCount() > 0);
  } else if (id == kUnselectAll) {
    gnx::CVector<int32_t> marked;
    if (listShown) m_Window.GetListPage().GetCheckedRows(marked);
    command->SetEnabled(listShown && marked.GetCount() > 0);
  } else {
    // Commands of other kinds are reported as unhandled, with neither their enabled nor their
    // checked state touched.
    return false;
  }
  command->SetChecked(false);
  return true;
}

void CRouteUtility::CreateCommands() {
  // Both lists are emptied before they are filled, so a repeated call rebuilds them and doesn't
  // double the entries.
  m_ToolBarCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kCmdShowOnMap, kCmdUnselectAll, kCmdDeleteMarked, 0, kCmdFindObjects, kCmdNotepad,
                     kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Clear();
  // The administration belongs to no tool: the main frame runs it.
  if (HasSeveralMapDatabases())
    m_MenuCommands.Append(new CQuorlanCommand(nullptr, nullptr, kCmdAdministrator, nullptr));
  for (int32_t id : {0, kCmdAbout, kCmdHelp, 0, kCmdExit})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
}

bool CRouteUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CRouteUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

// --- positions ---

gnx::CRoute* CRouteUtility::GetRouteAt(int32_t position) {
  // Positions count from 0, while rows in the list count from 1, so DeleteRoutes subtracts one
  // before calling. A negative or too large position gives null.
  if (position < 0) return nullptr;
  CQuorlanGraphUtility* route = GetRouteTool();
  if (route) route->GetRoutesLayer();
  // With an index the position follows the index order, otherwise the record order of the table.
  // IndexOfRoute makes the same choice, so the two agree as long as the index stays available.
  gnx::CBTreeIndex* index = route ? route->GetRoutesIndex() : nullptr;
  if (index) {
    if (!m_RoutesTable || static_cast<uint32_t>(position) >= m_RoutesTable->GetCount()) return nullptr;
    return dynamic_cast<gnx::CRoute*>(index->GetInstance(static_cast<uint32_t>(position)));
  }
  if (!m_RoutesTable || static_cast<uint32_t>(position) >= m_RoutesTable->GetCount()) return nullptr;
  return dynamic_cast<gnx::CRoute*>(m_RoutesTable->GetRecord(static_cast<uint32_t>(position)));
}

// Counts the records that come before the one sought, so the cost grows with its position. In an
// index of A, B and C, C gives 2; null or a record not in the index gives 3, one past the last
// position. The route tool and its index must exist, which callers check first.
int32_t CRouteUtility::WalkTo(gnx::CAnyObject* found) {
  gnx::CBTreeIndex* index = GetRouteTool()->GetRoutesIndex();
  int32_t count = 0;
  gnx::CBTreeIndex::TIterator it;
  for (gnx::CAnyObject* record = index->GetFirst(it); record && record != found; record = index->GetNext(it)) ++count;
  return count;
}

int32_t CRouteUtility::IndexOfRoute(gnx::CRoute* route) {
  // Null stands for the current route, and -1 means there is none to look for.
  if (!route) route = m_CurrentRoute.Get();
  if (!route) return -1;
  CQuorlanGraphUtility* tool = GetRouteTool();
  if (tool) tool->GetRoutesLayer();
  gnx::CBTreeIndex* index = tool ? tool->GetRoutesIndex() : nullptr;
  if (!index) {
    for (uint32_t i = 0; m_RoutesTable && i < m_RoutesTable->GetCount(); ++i)
      if (m_RoutesTable->GetRecord(i) == route) return static_cast<int32_t>(i);
    return -1;
  }
  gnx::CBTreeIndex::TIterator it;
  return WalkTo(index->SetCurrent(route, it));
}

int32_t CRouteUtility::IndexOfRouteName(const gnx::CString* text) {
  gnx::CString name;
  // Null text stands for the current route's name. An empty name is not searched for and gives -1.
  if (text) {
    name = *text;
  } else if (m_CurrentRoute) {
    name = m_CurrentRoute->GetName();
  }
  if (name.IsEmpty()) return -1;
  CQuorlanGraphUtility* tool = GetRouteTool();
  if (tool) tool->GetRoutesLayer();
  gnx::CBTreeIndex* index = tool ? tool->GetRoutesIndex() : nullptr;
  if (!index) {
    for (uint32_t i = 0; m_RoutesTable && i < m_RoutesTable->GetCount(); ++i)
      if (auto* route = dynamic_cast<gnx::CRoute*>(m_RoutesTable->GetRecord(i)); route && route->GetName().IsEqual(name, false))
        return static_cast<int32_t>(i);
    return -1;
  }
  gnx::CBTreeIndex::TIterator it;
  // The position is that of the record SetCurrent returns for the name; if it returns null, WalkTo
  // gives the number of records and not -1.
  return WalkTo(index->SetCurrent(&name, it, true));
}

void CRouteUtility::SetCurrentRoute(gnx::CRoute* route) {
  // The sections page lets go of the old route at every change, even while hidden, so it can't
  // keep showing one that has been replaced.
  if (m_CurrentRoute.Get() != route) m_Window.GetSectionsPage().SetRoute(nullptr);
  // Stored before the pages are told, because the attributes page asks the tool for the current
  // route and doesn't rely on its argument. Only the page on show is updated.
  m_CurrentRoute = route;
  if (m_Window.GetPage() == 1 && m_Window.GetAttributesPage().GetRoute() != route)
    m_Window.GetAttributesPage().SetRoute(route);
  if (m_Window.GetPage() == 2 && m_Window.GetSectionsPage().GetRoute() != route)
    m_Window.GetSectionsPage().SetRoute(route);
}

void CRouteUtility::DeleteRoutes(gnx::CVector<uint32_t>& rows) {
  if (rows.GetCount() == 0 || !m_RoutesTable) return;
  gnx::CWaitCursor wait;
  int32_t last = -1;
  {
    gnx::CTransactor scope(Transaction());
    // All routes are looked up before the first is removed, since each removal shifts the
    // positions behind it. Rows 2 and 3 mean positions 1 and 2; with position 1 already removed,
    // position 2 would name the route from row 4.
    gnx::CPtrArray<gnx::CRoute> routes;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) {
      last = static_cast<int32_t>(rows[i]);
      if (gnx::CRoute* route = GetRouteAt(static_cast<int32_t>(rows[i]) - 1)) routes.Append(route);
    }
    for (uint32_t i = 0; i < routes.GetCount(); ++i) {
      // The query utility drops the route from its selection while the record still exists; only
      // then is it removed from the table.
      SendToQuery(msg::kRemoveItem, Whole(m_RoutesTable.Get()), Whole(routes.GetAt(i)));
      m_RoutesTable->RemoveRecord(routes.GetAt(i));
    }
    // One commit covers all removals, and the transaction's scope ends before the list is read
    // again.
    scope.Commit();
  }
  // The current route is dropped here and in the route tool whichever rows were deleted, so
  // neither holds on to a removed record.
  m_CurrentRoute = nullptr;
  if (CQuorlanGraphUtility* route = GetRouteTool()) route->SetCurrentRoute(nullptr);
  int64_t ignored = 0;
  RunMessage(msg::kSetCurrentObject, this, &ignored);
  gnx::CRouteListWnd& list = m_Window.GetListPage();
  list.RefreshList();
  const int32_t count = list.RowCount();
  // The selection stays on the last deleted row number if it still exists, otherwise goes to row
  // 1, or to none. With 4 rows left, 3 stays 3 and 5 becomes 1; with a single row left and 5
  // deleted, the result is -1.
  const int32_t row = last < count ? last : count >= 2 ? 1 : -1;
  list.SelectRouteRow(row, true);
  list.RefreshList();
}

bool CRouteUtility::GetItemBitmap(int32_t item, gnx::CBitmap& bitmap) {
  CQuorlanGraphUtility* tool = GetRouteTool();
  gnx::CRoute* route = tool ? tool->GetCurrentRoute() : nullptr;
  if (!route) return false;
  gnx::CAnyObject* object = route->GetItem(static_cast<uint32_t>(item));
  // An end of the route supplies its own picture, and an edge uses that of the node it starts
  // from. Other items leave the bitmap as it was and still return true; false means only that
  // there is no current route.
  if (auto* terminal = dynamic_cast<gnx::CTerminalRouteNode*>(object)) {
    terminal->GetGraphPointBitmap(bitmap);
  } else if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(object)) {
    if (auto* from = dynamic_cast<gnx::CRouteNode*>(edge->GetNodeFrom())) bitmap.AttachHandle(from->GetBitmap());
  }
  return true;
}

}  // namespace qrl
