// The graph editing tool's locked page: the groups of blocked passages and what the active one blocks.
#include "routes/locked_edges_wnd.h"

#include <vector>

#include "gnx/bitset.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnxforms/grid_editors.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "graph_edit_common.h"
#include "platform/gdi.h"
#include "route_window_common.h"
#include "routes/graph_edit_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"

namespace {

using gnx::graphedit::AnswerText;
using gnx::graphedit::FillImages;
using gnx::graphedit::GraphTransaction;
using gnx::graphedit::kCopyGroup;
using gnx::graphedit::kDeleteGroup;
using gnx::graphedit::kFontHeight;
using gnx::graphedit::kGroupText;
using gnx::graphedit::kLengthText;
using gnx::graphedit::kLockSelected;
using gnx::graphedit::kNewGroup;
using gnx::graphedit::kNoBlockingText;
using gnx::graphedit::kPassageNameText;
using gnx::graphedit::kShowOnMap;
using gnx::graphedit::kUnlockSelected;
using gnx::graphedit::LetGoOfPictures;
using gnx::graphedit::PassageLength;
using gnx::graphedit::PassageName;
using gnx::graphedit::SetCommandState;
using gnx::routewnd::Dpi;
using gnx::routewnd::kPageColour;

}  // namespace

namespace gnx {

// Shows two grids, the graph's filter groups above and the passages locked by the active group
// below. The cells are not filled in ahead: the grids ask for them by notification, and the
// handlers answer from the graph and from the route tool's list of locked pairs. Selecting a group
// makes it the graph's lock filter. A change of lock or of active group runs in a graph
// transaction, after which the pair list is rebuilt and the grids are read again, in that order,
// because the passage rows are counted from that list.
GNX_BEGIN_MESSAGE_MAP(CLockedEdgesWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kGroupsId, OnGroupCell)
  GNX_ON_NOTIFY(LVN_ITEMCHANGED, kGroupsId, OnGroupSelected)
  GNX_ON_NOTIFY(LVN_ENDLABELEDITW, kGroupsId, OnGroupRenamed)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kPassagesId, OnPassageCell)
  GNX_ON_NOTIFY(LVN_ITEMCHANGED, kPassagesId, OnPassageSelected)
  GNX_ON_NOTIFY(GRIDN_CHECKCHANGED, kPassagesId, OnPassageCheck)
  GNX_ON_NOTIFY(NM_DBLCLK, kPassagesId, OnDoubleTap)
GNX_END_MESSAGE_MAP()

CLockedEdgesWnd::CLockedEdgesWnd() : m_Groups(0, 0, false, false), m_Passages(0, 0, true, true) {}

// OnDestroy stops the timer too; this covers a page that goes away without having received that
// message.
CLockedEdgesWnd::~CLockedEdgesWnd() { gnxsys::CTimer::Stop(this); }

// Null when the page has no owner or one of another type, so callers test it. A graph or route
// tool obtained through it proves the tool is there, which is why later lines use it unchecked.
qrl::CGraphEditUtility* CLockedEdgesWnd::Tool() { return dynamic_cast<qrl::CGraphEditUtility*>(GetOwner()); }

const TWinrect* CLockedEdgesWnd::GetLayoutMap() {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid and the sizes keep the resolution read at that moment.
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    const int32_t v = Dpi(LOGPIXELSY);
    return std::vector<TWinrect>{
        Column(routewnd::Margins()),
        Fixed(kLabelId, ScaleDpi(14, v)),
        Fixed(0, ScaleDpi(1, v)),
        Fixed(kGroupsId, ScaleDpi(60, v)),
        Fixed(0, ScaleDpi(1, v)),
        Rest(kPassagesId),
        End(),
        Last(),
    };
  }();
  return map.data();
}

// Creates the controls with no data in them; the lists are filled later, from OnTimer.
LRESULT CLockedEdgesWnd::OnCreate(LPARAM createStruct) {
  const int32_t h = Dpi(LOGPIXELSX), v = Dpi(LOGPIXELSY);
  m_Label.Create(nullptr, u"", this, kLabelId, false, kNoBorder);
  m_Label.SetBackgroundColor(kPageColour);
  m_Label.GetFont()->SetHeight(kFontHeight);
  m_Label.SetText(qrl::LoadProgramString(kGroupText).GetBuffer());

  m_Groups.Create(nullptr, nullptr, this, kGroupsId, kChildWindow, kStaticEdge);
  m_Groups.SetColumnCount(1);
  // Without a header row, grid row i is group i, counted from 0. The passages grid below has a
  // header, and its data starts at row 1.
  m_Groups.SetColHeader(false);
  m_Groups.SetRowHeader(false);
  m_Groups.EnableColResize(false);
  m_Groups.EnableRowResize(false);
  m_Groups.SetListMode(true);
  m_Groups.EnableSelection(true);
  m_Groups.SetSingleSelection(true);
  // The group's name is edited in place (renaming).
  m_Groups.SetEditable(true);
  m_Groups.SetColumnType(0, ccEdit);
  m_Groups.GetMemoryFont()->SetHeight(kFontHeight);
  m_Groups.SetFittingColumn(0);
  m_Groups.SetRowCount(0);

  m_Passages.Create(nullptr, nullptr, this, kPassagesId, kChildWindow, kStaticEdge);
  // The pictures put into the grid here are taken out again in OnDestroy.
  FillImages(m_Passages, Tool());
  m_Passages.SetRowHeader(true);
  m_Passages.EnableColResize(false);
  m_Passages.EnableRowResize(false);
  m_Passages.SetColumnCount(5);
  m_Passages.SetListMode(true);
  m_Passages.EnableSelection(true);
  m_Passages.GetMemoryFont()->SetHeight(kFontHeight);
  m_Passages.SetOneRowHeight(false);
  // The length and the two locks keep their widths and the passage's name takes what
  // is left of the page: all five fit the screen.
  const int32_t widths[5] = {20, 110, 56, 18, 18};
  // Columns 0, 2, 3 and 4 hold 20 + 56 + 18 + 18 = 112 units between them. The 110 of column 1 is
  // only a starting width, since that column is the fitting one.
  for (int32_t c = 0; c < 5; ++c) m_Passages.SetColumnWidth(c, gnx::ScaleDpi(widths[c], h), false);
  m_Passages.SetFittingColumn(1);
  m_Passages.SetColumnText(1, qrl::LoadProgramString(kPassageNameText).GetBuffer());
  m_Passages.SetColumnText(2, qrl::LoadProgramString(kLengthText).GetBuffer());
  m_Passages.SetColumnType(3, ccCheckBox);
  m_Passages.SetColumnType(4, ccCheckBox);
  m_Passages.SetColumnImage(3, 1);
  m_Passages.SetColumnImage(4, 4);
  // Row 0 is the header, so a count of 1 is an empty list.
  m_Passages.SetRowCount(1);
  m_Passages.SetRowHeight(0, gnx::ScaleDpi(18, v));

  // Works as a single delayed call: OnTimer stops the timer at its first tick and fills both
  // lists.
  gnxsys::CTimer::Run(this, 50);
  return CWindow::OnCreate(createStruct);
}

void CLockedEdgesWnd::OnDestroy() {
  // Done before the base class handles the message, while the grid is still in place.
  LetGoOfPictures(m_Passages);
  gnxsys::CTimer::Stop(this);
  CWindow::OnDestroy();
}

bool CLockedEdgesWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  // True tells the system that the background is painted, so it does not erase it again.
  return true;
}

void CLockedEdgesWnd::OnTimer(uint32_t) {
  // Stopped first, so that the refreshes run once and not every 50 ms.
  gnxsys::CTimer::Stop(this);
  RefreshGroups();
  RefreshPassages();
}

// Turns a grid row into a locked pair: row 1 is pair 0. With three pairs, rows 1 to 3 give a pair,
// while row 0 (the header) and row 4 give null. The pointer leads into the route tool's list, so
// it must not be used after BuildLockedPairs.
const qrl::TEdgePair* CLockedEdgesWnd::PairOfRow(int32_t row) {
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool || row < 1) return nullptr;
  qrl::CEdgePairList& pairs = routeTool->GetLockedPairs();
  return static_cast<uint32_t>(row - 1) < pairs.GetCount() ? &pairs[static_cast<uint32_t>(row - 1)] : nullptr;
}

void CLockedEdgesWnd::RefreshGroups() {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph) {
    m_Groups.SetRowCount(0);
    return;
  }
  CSubGraph* active = graph->GetLockFilter();
  CArray<CSubGraph>* filters = graph->GetFilters();
  m_Groups.SetRowCount(static_cast<int32_t>(filters->GetCount()));
  m_Groups.AutoSizeRows();
  // The group that is the lock filter is found by pointer and selected. That selection comes back
  // through OnGroupSelected to ActivateGroup, which sees the same filter and leaves the graph
  // alone.
  for (uint32_t i = 0; i < filters->GetCount(); ++i)
    if (filters->GetAt(i) == active) {
      m_Groups.ScrollToRow(static_cast<int32_t>(i));
      m_Groups.SelectRow(static_cast<int32_t>(i), true, 2, true);
    }
  m_Groups.Refresh(true, static_cast<CRect*>(nullptr));
}

// Reads the pair list as it stands and does not rebuild it: after a change of locks or of active
// group, BuildLockedPairs has to run first.
void CLockedEdgesWnd::RefreshPassages() {
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  // Ticks and selection go by row number, and a row may now stand for another pair, so both are
  // dropped before the new count is set.
  m_Passages.ClearCheckBits(-1, -1);
  m_Passages.UnselectAll(false, false);
  // One row more than there are pairs, for the header; without a route tool only the header
  // remains.
  m_Passages.SetRowCount(static_cast<int32_t>(routeTool ? routeTool->GetLockedPairs().GetCount() : 0) + 1);
  // The remembered row is selected only if it still exists. With row 4 remembered and three pairs
  // left, the count is 4 and nothing is selected.
  if (m_SelectedRow > 0 && m_SelectedRow < m_Passages.GetRowCount()) {
    m_Passages.ScrollToRow(m_SelectedRow);
    m_Passages.SelectRow(m_SelectedRow, true, 2, true);
  }
  m_Passages.Refresh(true, static_cast<CRect*>(nullptr));
  RecalcLayout(true);
}

void CLockedEdgesWnd::OnGroupCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph || !(nm->mask & GNF_TEXT) || nm->iColumn != 0 || nm->iRow < 0 ||
      static_cast<uint32_t>(nm->iRow) >= graph->GetFilters()->GetCount())
    return;
  CSubGraph* filter = graph->GetFilters()->GetAt(static_cast<uint32_t>(nm->iRow));
  // A null group shows the "no blocking" text in place of a name. The text goes through a member,
  // which outlives this call.
  AnswerText(nm, m_Text,
             filter && filter->IsNull() ? qrl::LoadProgramString(kNoBlockingText)
             : filter                   ? filter->GetName()
                                        : CString());
  *result = 1;
}

// Makes the group of a grid row the lock filter and shows its passages. A row outside the list is
// ignored. The pairs are rebuilt even when the filter stays the same, so a refresh of the groups
// also brings the passages up to date.
void CLockedEdgesWnd::ActivateGroup(int32_t row) {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph || row < 0 || static_cast<uint32_t>(row) >= graph->GetFilters()->GetCount()) return;
  CSubGraph* filter = graph->GetFilters()->GetAt(static_cast<uint32_t>(row));
  // Selecting the active group again (a refresh does) writes nothing.
  if (filter != graph->GetLockFilter()) {
    CTransactor scope(GraphTransaction());
    graph->SetLockFilter(filter);
    scope.Commit();
  }
  // Has to come before RefreshPassages, which takes its row count from this list.
  if (qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool()) routeTool->BuildLockedPairs();
  RefreshPassages();
}

void CLockedEdgesWnd::OnGroupSelected(NMHDR* header, LRESULT* result) {
  *result = 1;
  ActivateGroup(reinterpret_cast<GRID_NOTIFY*>(header)->iRow);
}

// The new name goes to the lock filter and not to a row number: selecting a row has already made
// its group the active one. A null name, as a list view sends for a cancelled edit, changes
// nothing.
void CLockedEdgesWnd::RenameGroup(const char16_t* name) {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph || !name) return;
  CSubGraph* active = graph->GetLockFilter();
  // An unchanged name opens no transaction.
  if (active->GetName().IsEqual(name, true)) return;
  CTransactor scope(GraphTransaction());
  active->SetName(name);
  scope.Commit();
}

void CLockedEdgesWnd::OnGroupRenamed(NMHDR* header, LRESULT* result) {
  *result = 1;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iColumn == 0) RenameGroup(nm->pszText);
}

void CLockedEdgesWnd::OnPassageCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  // The header row gives no pair, so its cells stay unanswered here.
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!pair || !graph) return;
  // Text is looked at first: a request for both text and check is answered with text alone.
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 1) AnswerText(nm, m_Text, PassageName(tool->GetRouteTool(), pair->Representative()));
    else if (nm->iColumn == 2) AnswerText(nm, m_Text, PassageLength(tool, pair->Representative()));
    else return;
    *result = 1;
  } else if ((nm->mask & GNF_CHECK) && (nm->iColumn == 3 || nm->iColumn == 4)) {
    CGraphEdge* edge = nm->iColumn == 3 ? pair->First.Get() : pair->Second.Get();
    // Three answers: -1 when the pair has no edge for this column, 1 when the edge is locked, 0
    // when it is free.
    nm->state = !edge ? -1 : graph->IsLock(edge) ? 1 : 0;
    *result = 1;
  }
}

void CLockedEdgesWnd::OnPassageSelected(NMHDR* header, LRESULT* result) {
  *result = 1;
  const int32_t row = reinterpret_cast<GRID_NOTIFY*>(header)->iRow;
  // Remembers only rows that have a pair; anything else is kept as -1, which RefreshPassages
  // skips.
  m_SelectedRow = PairOfRow(row) ? row : -1;
}

// Flips the lock of one edge: column 3 is the pair's first edge, column 4 its second. Returns
// false, with nothing changed, when there is no such edge or no graph.
bool CLockedEdgesWnd::SwitchLock(int32_t row, int32_t column) {
  const qrl::TEdgePair* pair = PairOfRow(row);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  CGraphEdge* edge = !pair ? nullptr : column == 3 ? pair->First.Get() : column == 4 ? pair->Second.Get() : nullptr;
  if (!edge || !graph) return false;
  // The pair list is rebuilt below: the edge is held through it.
  CPtr<CGraphEdge> hold(edge);
  {
    // The block ends the transaction before the pairs are rebuilt and the grids read again.
    CTransactor scope(GraphTransaction());
    graph->LockEdge(edge, !graph->IsLock(edge));
    scope.Commit();
  }
  // From here on the pair found above must not be used, as its list is replaced.
  if (qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool()) routeTool->BuildLockedPairs();
  RefreshGroups();
  RefreshPassages();
  // The passage page shows check marks of its own for the same locks, so it is told to read them
  // again.
  tool->GetEditWnd().GetPassagePage().RefreshChecks();
  return true;
}

void CLockedEdgesWnd::OnPassageCheck(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  *result = SwitchLock(nm->iRow, nm->iColumn) ? 1 : 0;
}

void CLockedEdgesWnd::OnDoubleTap(NMHDR* header, LRESULT* result) {
  *result = 0;
  const int32_t row = reinterpret_cast<GRID_NOTIFY*>(header)->iRow;
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool || !PairOfRow(row)) return;
  CVector<int32_t> rows;
  // Grid row numbers, counted from 1, and not indexes into the pair list; the menu command passes
  // its rows in the same way.
  rows.Append(row);
  tool->ShowOnMap(this, routeTool->GetLockedPairs(), rows, 1);
  *result = 1;
}

// Returns true when the command belongs to this page, even if there was nothing to do. The
// commands that change groups end in RefreshGroups, whose selection of the active group brings the
// passages up to date as well.
bool CLockedEdgesWnd::HandleCommand(int32_t command) {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph) return false;
  switch (command) {
    case kNewGroup: {
      CTransactor scope(GraphTransaction());
      // The group is created and made active in one transaction, so both are committed together.
      graph->SetLockFilter(graph->CreateSubGraph());
      scope.Commit();
      break;
    }
    case kCopyGroup: {
      CTransactor scope(GraphTransaction());
      // Holds the source group while the new one is created and takes its place as the lock
      // filter.
      CPtr<CSubGraph> active(graph->GetLockFilter());
      CSubGraph* copy = graph->CreateSubGraph();
      // Copying the null group gives a new group with no name set and no bits copied. Otherwise a
      // group "North" gives "North copy".
      if (!active->IsNull()) {
        CString name(active->GetName());
        name += u" copy";
        copy->SetName(name.GetBuffer());
        // Init copies the bits and counts them: the count decides when the graph drops a set.
        copy->Init(graph, active->GetBitset());
      }
      graph->SetLockFilter(copy);
      scope.Commit();
      break;
    }
    case kDeleteGroup: {
      CSubGraph* active = graph->GetLockFilter();
      // The null group, or one that is not in the list, is not deleted. The command still counts
      // as handled, and the lists are not read again.
      if (active->IsNull() || !graph->GetFilters()->IsExist(active)) return true;
      CTransactor scope(GraphTransaction());
      graph->RemoveLockFilter(active);
      scope.Commit();
      break;
    }
    case kShowOnMap: {
      if (qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool()) {
        CVector<int32_t> rows;
        m_Passages.GetSelectedRows(rows);
        tool->ShowOnMap(this, routeTool->GetLockedPairs(), rows, 0);
      }
      // Nothing has changed, so the refresh below is passed over and the selection stays.
      return true;
    }
    default:
      return false;
  }
  RefreshGroups();
  return true;
}

bool CLockedEdgesWnd::UpdateCommand(qrl::CQuorlanCommand* command) {
  switch (command->GetCommandId()) {
    // clang-format off
    case kNewGroup: SetCommandState(command, true); return true;
    case kCopyGroup:
    // Row 0 is the first group of this headerless grid, so copying and deleting are offered from
    // the second group on.
    case kDeleteGroup: SetCommandState(command, m_Groups.GetFocusCell().m_Row > 0); return true;
    case kLockSelected:
    // Claimed here but set to false, in step with HandleCommand, which does not carry them out.
    case kUnlockSelected: SetCommandState(command, false); return true;
    default: return false;
      // clang-format on
  }
}

}  // namespace gnx
