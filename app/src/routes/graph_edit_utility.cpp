// The graph editing tool: the graph it edits, its pictures, its commands and the passages it shows on the map.
#include "routes/graph_edit_utility.h"

#include <vector>

#include "gnxgeo/any_projection.h"
#include "gnx/bitset.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraphics/font.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/graph_edge.h"
#include "gnxforms/grid_editors.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/map_view.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnxgraph/sub_graph.h"
#include "gnx/transactor.h"
#include "gnxsys/module_resources.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "shell/container_frame.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "route_window_common.h"

#include "graph_edit_common.h"
#include "shell/tool_messages.h"

namespace {

using gnx::graphedit::kCopyGroup;
using gnx::graphedit::kDeleteGroup;
using gnx::graphedit::kDeleteMarked;
using gnx::graphedit::kLockSelected;
using gnx::graphedit::kNewGroup;
using gnx::graphedit::kToolNameText;
using gnx::graphedit::kUnlockSelected;
using gnx::routewnd::PointerParam;
using gnx::routewnd::Whole;

}  // namespace

namespace qrl {

CGraphEditUtility::CGraphEditUtility() {
  // The window finds its way back to the tool through this owner: OnCreate and ChangePage cast it
  // to CGraphEditUtility, and the pages are given the same owner.
  m_Window.SetOwner(this);
  SetStyle(0);
}

// The window is a member of the tool, so it is taken down here, while the pictures its pages may
// borrow still exist.
CGraphEditUtility::~CGraphEditUtility() { m_Window.DestroyWindow(); }

// Gives the owner as the route tool, or null when the owner is missing or of another class.
// Callers test the result before use.
CQuorlanGraphUtility* CGraphEditUtility::GetRouteTool() { return dynamic_cast<CQuorlanGraphUtility*>(GetOwner()); }

// Has to come before activation to count: DoActivate takes the route tool's own graph only while
// the one set here is null.
void CGraphEditUtility::SetEditGraph(gnx::CGraph* graph) { m_EditGraph = graph; }

bool CGraphEditUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  return gnx::CAnyUtility::DoMessage(message);
}

void CGraphEditUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CGraphEditUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

bool CGraphEditUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kToolNameText);
  return true;
}

bool CGraphEditUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlgrapheditutil";
  return true;
}

// Prepares what the pages read later: the projection for lengths, the graph, the locked pairs and
// the pictures. A missing map view or route tool does not make it fail; the members concerned just
// stay null or unfilled.
bool CGraphEditUtility::DoActivate() {
  int64_t result = 0;
  auto* view = RunMessage(msg::kGetMapView, this, &result) ? PointerParam<gnx::CMapView>(result) : nullptr;
  m_Projection = view ? view->GetProjectionOrDefault() : nullptr;
  if (CQuorlanGraphUtility* routeTool = GetRouteTool()) {
    // Pairs from an earlier run are dropped first, then the graph is settled, and only after that
    // are the locked pairs built.
    routeTool->GetEdgeWindowPairs().RemoveAll();
    if (!m_EditGraph) m_EditGraph = routeTool->GetGraph();
    routeTool->BuildLockedPairs();
  }
  // The empty array is the sign that the pictures are not loaded. Without this test a second
  // activation would append the six again and shift nothing but the count, which FillImages copies
  // into the grids.
  if (m_Images.GetCount() == 0) {
    const auto instance = static_cast<uint32_t>(GetResourceInstance());
    for (int32_t id : {qrl::kBmpPassagePicture0, qrl::kBmpPassagePicture1, qrl::kBmpPassagePicture2,
                       qrl::kBmpPassagePicture3, qrl::kBmpPassagePicture4, qrl::kBmpPassagePicture5}) {
      auto* bitmap = new gnx::CBitmap;
      // A bitmap that fails to load is still appended, without a handle, so that picture 3 stays
      // at index 3.
      if (const uint32_t handle = gnxsys::_LoadBitmap(instance, id)) bitmap->AttachHandle(handle);
      m_Images.Append(bitmap);
    }
    // DoDeactivate does not touch the check bitmap, so its handle can still be there when the
    // other pictures are loaded again.
    if (!m_CheckBitmap.GetHandle())
      if (const uint32_t handle = gnxsys::_LoadBitmap(instance, 218)) m_CheckBitmap.AttachHandle(handle);
  }
  return true;
}

bool CGraphEditUtility::DoDeactivate() {
  m_Images.Clear();
  return true;
}

// The window acts first and its answer is not used; the base class gets the command in either
// case.
bool CGraphEditUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  if (m_Window.IsValidWindow()) m_Window.HandleCommand(command->GetCommandId());
  return CQuorlanUtility::OnCommand(command, object);
}

// The order is the reverse of OnCommand: the base class settles the state if it can, and only what
// it leaves open goes to the page shown.
bool CGraphEditUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  return command && m_Window.IsValidWindow() && m_Window.UpdateCommand(command);
}

// Builds both lists anew for the page now shown, so it has to run again after each page change;
// ChangePage asks the frame for that tool bar after storing the new page.
void CGraphEditUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  // Page 0 is the page of locked groups, since the window appends that tab first.
  const bool locked = m_Window.GetActivePage() == 0;
  for (int32_t id : {kCmdMenu, 0, kCmdShowOnMap, 0})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  static constexpr int32_t kLockedCommands[] = {kNewGroup, kCopyGroup, kDeleteGroup};
  static constexpr int32_t kPassageCommands[] = {kDeleteMarked, kLockSelected, kUnlockSelected};
  // Both arrays need the same length. The conditional then yields an array the loop can walk; with
  // different lengths they would decay to pointers and the loop would not compile.
  for (int32_t id : locked ? kLockedCommands : kPassageCommands)
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  for (int32_t id : {0, kCmdNotepad, kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  // The administration belongs to no tool: the main frame runs it.
  if (HasSeveralMapDatabases()) {
    m_MenuCommands.Append(new CQuorlanCommand(nullptr, nullptr, kCmdAdministrator, nullptr));
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, 0, nullptr));
  }
  for (int32_t id : {kCmdAbout, kCmdHelp, 0, kCmdExit})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
}

bool CGraphEditUtility::GetToolBars(gnx::CAnyArray* bars) { return HandOutToolBar(bars); }

bool CGraphEditUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

// Translates grid rows into edges for the map. Row 0 is skipped and row n stands for pairs[n - 1]:
// with three pairs, rows 0, 1 and 4 give only the edge of pairs[0].
void CGraphEditUtility::ShowOnMap(gnx::CWindow* sender, const CEdgePairList& pairs, const gnx::CVector<int32_t>& rows,
                                  int64_t fit) {
  gnx::CPtr<gnx::CAnyPtrArray> edges(new gnx::CAnyPtrArray);
  for (uint32_t i = 0; i < rows.GetCount(); ++i) {
    const int32_t row = rows[i];
    if (row >= 1 && static_cast<uint32_t>(row - 1) < pairs.GetCount())
      if (gnx::CGraphEdge* edge = pairs[static_cast<uint32_t>(row - 1)].Representative()) edges->DoAppend(edge);
  }
  int64_t ignored = 0;
  // The message carries the array as a plain number, so the local pointer has to hold it until the
  // call returns. An empty array is sent as well.
  RunMessage(msg::kRunMapper, sender, &ignored, Whole(edges.Get()), 1, fit);
  edges.Remove();
}

}  // namespace qrl
