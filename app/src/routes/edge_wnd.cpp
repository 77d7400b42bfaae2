// The graph editing tool's passages page: each picked passage's blocking, priority flags and level.
#include "routes/edge_wnd.h"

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
using gnx::graphedit::kDeleteMarked;
using gnx::graphedit::kFontHeight;
using gnx::graphedit::kLengthText;
using gnx::graphedit::kLockSelected;
using gnx::graphedit::kNewGroup;
using gnx::graphedit::kPassageNameText;
using gnx::graphedit::kPriorityText;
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

// Lists the picked passages in a grid and edits the blocking, priority flag and level of each
// direction. The grid holds no passage data: row 0 is the header, row r stands for pair r - 1 of
// the route tool's list, and OnCell reads the pair and the graph whenever a cell is asked for.
// Edits change the graph inside a transaction and then repaint, so the cells show the graph's new
// state. Creation only sets up the columns; a timer then builds the pairs and fills the rows.
// Commands work on the selected rows and must map them to pairs before the list is rebuilt.
GNX_BEGIN_MESSAGE_MAP(CEdgeWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kGridId, OnCell)
  GNX_ON_NOTIFY(LVN_ITEMCHANGED, kGridId, OnSelected)
  GNX_ON_NOTIFY(GRIDN_CHECKCHANGED, kGridId, OnCheck)
  GNX_ON_NOTIFY(GRIDN_EDITORCREATED, kGridId, OnComboOpened)
  GNX_ON_NOTIFY(LVN_ENDLABELEDITW, kGridId, OnEndEdit)
  GNX_ON_NOTIFY(NM_DBLCLK, kGridId, OnDoubleTap)
  GNX_ON_NOTIFY(GRIDN_BEGINEDIT, kGridId, OnMayChange)
GNX_END_MESSAGE_MAP()

CEdgeWnd::CEdgeWnd() : m_Grid(0, 0, true, true) {}

// Covers a window that goes without OnDestroy having run, so that no timer is left calling a
// destroyed object.
CEdgeWnd::~CEdgeWnd() { gnxsys::CTimer::Stop(this); }

qrl::CGraphEditUtility* CEdgeWnd::Tool() { return dynamic_cast<qrl::CGraphEditUtility*>(GetOwner()); }

// The table is built on the first call and kept in a static vector, so the returned pointer stays
// valid after the call and is the same for each window.
const TWinrect* CEdgeWnd::GetLayoutMap() {
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    return std::vector<TWinrect>{Column(routewnd::Margins()), Rest(kGridId), End(), Last()};
  }();
  return map.data();
}

LRESULT CEdgeWnd::OnCreate(LPARAM createStruct) {
  const int32_t h = Dpi(LOGPIXELSX);
  SetBackgroundColor(kPageColour);
  m_Grid.Create(nullptr, nullptr, this, kGridId, kChildWindow, kStaticEdge);
  FillImages(m_Grid, Tool());
  m_Grid.SetRowHeader(true);
  m_Grid.EnableColResize(false);
  m_Grid.EnableRowResize(false);
  m_Grid.SetColumnCount(8);
  m_Grid.SetListMode(true);
  m_Grid.EnableSelection(true);
  m_Grid.SetOneRowHeight(false);
  m_Grid.EnableWrapLines(true);
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);
  // Just the header for now; RefreshList adds the data rows once the pairs have been built.
  m_Grid.SetRowCount(1);
  m_Grid.SetColumnWidth(0, gnx::ScaleDpi(40, h), false);
  m_Grid.SetColumnWidth(1, gnx::ScaleDpi(120, h), false);
  m_Grid.SetColumnText(1, qrl::LoadProgramString(kPassageNameText).GetBuffer());
  m_Grid.SetColumnText(2, qrl::LoadProgramString(kLengthText).GetBuffer());
  // Columns 3 and 4 show blocking and priority flag of the pair's First edge, columns 5 and 6 the
  // same for Second. The index c - 3 gives column 5 the picture numbered 4.
  const int32_t pictures[4] = {1, 2, 4, 5};
  for (int32_t c = 3; c <= 6; ++c) {
    m_Grid.SetColumnType(c, ccCheckBox);
    m_Grid.SetColumnWidth(c, gnx::ScaleDpi(25, h), false);
    m_Grid.SetColumnImage(c, pictures[c - 3]);
  }
  m_Grid.SetColumnText(7, qrl::LoadProgramString(kPriorityText).GetBuffer());
  m_Grid.SetColumnType(7, ccComboBox);
  m_Grid.SetEditable(true);
  // With only the header row present, these widths follow the header texts, so the texts have to
  // be set before.
  m_Grid.AutoSizeColumn(2);
  m_Grid.AutoSizeColumn(7);
  // OnTimer stops the timer on its first tick, so it works as a single delayed call that fills the
  // list after creation has finished.
  gnxsys::CTimer::Run(this, 12);
  return CWindow::OnCreate(createStruct);
}

void CEdgeWnd::OnDestroy() {
  LetGoOfPictures(m_Grid);
  gnxsys::CTimer::Stop(this);
  CWindow::OnDestroy();
}

bool CEdgeWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

void CEdgeWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  qrl::CGraphEditUtility* tool = Tool();
  if (qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr)
    routeTool->BuildEdgeWindowPairs(routeTool->GetSelectedPassages());
  RefreshList();
}

// Row 1 gives pair 0; the header, negative rows and rows past the end give null. The pointer leads
// into the tool's list, so it must not be used after BuildEdgeWindowPairs, which empties that
// list.
const qrl::TEdgePair* CEdgeWnd::PairOfRow(int32_t row) {
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool || row < 1) return nullptr;
  qrl::CEdgePairList& pairs = routeTool->GetEdgeWindowPairs();
  return static_cast<uint32_t>(row - 1) < pairs.GetCount() ? &pairs[static_cast<uint32_t>(row - 1)] : nullptr;
}

void CEdgeWnd::RefreshList() {
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  m_Grid.UnselectAll(false, false);
  m_Grid.ClearCheckBits(-1, -1);
  // Going down to the header first drops all old data rows, so none of them carries anything over
  // to another pair. Three pairs then give four rows.
  m_Grid.SetRowCount(1);
  m_Grid.SetRowCount(static_cast<int32_t>(routeTool ? routeTool->GetEdgeWindowPairs().GetCount() : 0) + 1);
  m_Grid.AutoSizeRows();
  const int32_t current = routeTool ? routeTool->GetCurrentPassage() : -1;
  // The stored passage may come from a longer list: index 5 with three pairs would be row 6 of a
  // four-row grid, and is ignored.
  if (current >= 0 && current + 1 < m_Grid.GetRowCount()) {
    m_Grid.ScrollToRow(current + 1);
    m_Grid.SelectRow(current + 1, true, 2, true);
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// The check bits held by the grid have to be dropped before the repaint, or the boxes could show
// the state from before the edit instead of asking OnCell again.
void CEdgeWnd::RefreshChecks() {
  m_Grid.ClearCheckBits(-1, -1);
  if (m_Grid.IsValidWindow()) m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CEdgeWnd::OnCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!pair || !graph) return;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 1) AnswerText(nm, m_Text, PassageName(tool->GetRouteTool(), pair->Representative()));
    else if (nm->iColumn == 2) AnswerText(nm, m_Text, PassageLength(tool, pair->Representative()));
    else if (nm->iColumn == 7)
      AnswerText(nm, m_Text,
                 CString::Format("%d", pair->Representative() ? pair->Representative()->GetPriority(true) : 0));
    else return;
    *result = 1;
  } else if ((nm->mask & GNF_CHECK) && nm->iColumn >= 3 && nm->iColumn <= 6) {
    // Either edge can be missing. A one-way road fills only one half of its pair, and OrientPair
    // moves that edge to Second when its angle lies between 10 and 190.
    CGraphEdge* edge = nm->iColumn <= 4 ? pair->First.Get() : pair->Second.Get();
    const bool flag = nm->iColumn == 4 || nm->iColumn == 6;
    // A missing edge gives -1, apart from the 0 and 1 of an open and a ticked box. Columns 4 and 6
    // tick on a priority flag above 0, columns 3 and 5 on a blocked edge.
    nm->state = !edge ? -1 : (flag ? edge->GetPriority(false) > 0 : graph->IsLock(edge)) ? 1 : 0;
    *result = 1;
  }
}

void CEdgeWnd::OnMayChange(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  // A row without a pair makes both false, so its four check columns are answered with 1, just
  // like a column whose edge is missing.
  const bool first = pair && pair->First, second = pair && pair->Second;
  *result =
      ((nm->iColumn == 3 || nm->iColumn == 4) && !first) || ((nm->iColumn == 5 || nm->iColumn == 6) && !second) ? 1 : 0;
}

void CEdgeWnd::OnSelected(NMHDR* header, LRESULT* result) {
  *result = 1;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool) return;
  const qrl::TEdgePair* pair = PairOfRow(m_Grid.GetFocusCell().m_Row);
  // Stored as a pair index, one less than the row, which RefreshList turns back by adding 1. The
  // value -1 means no current passage.
  routeTool->SetCurrentPassage(pair && pair->Representative() ? nm->iRow - 1 : -1);
}

bool CEdgeWnd::SwitchCheck(int32_t row, int32_t column) {
  const qrl::TEdgePair* pair = PairOfRow(row);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!pair || !graph || column < 3 || column > 6) return false;
  CGraphEdge* edge = column <= 4 ? pair->First.Get() : pair->Second.Get();
  if (!edge) return false;
  {
    // The inner block ends the transaction before RefreshChecks repaints, so the cells are read
    // again only after the change is complete.
    CTransactor scope(GraphTransaction());
    // Blocking is inverted in columns 3 and 5. In columns 4 and 6 the exclusive or turns a flag of
    // 0 into 1 and 1 into 0.
    if (column == 3 || column == 5) graph->LockEdge(edge, !graph->IsLock(edge));
    else graph->SetPriority(edge, static_cast<uint16_t>(edge->GetPriority(false) ^ 1), false);
    scope.Commit();
  }
  RefreshChecks();
  return true;
}

void CEdgeWnd::OnCheck(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  *result = SwitchCheck(nm->iRow, nm->iColumn) ? 1 : 0;
}

void CEdgeWnd::OnComboOpened(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  auto* combo = reinterpret_cast<CInPlaceComboBox*>(nm->lParam);
  *result = 0;
  if (!combo || nm->iColumn != 7) return;
  // These texts and the range SetLevel accepts have to change together, since a level outside '0'
  // to '5' is refused there.
  for (const char16_t* level : {u"0", u"1", u"2", u"3", u"4", u"5"}) combo->Append(level, nullptr);
  *result = 1;
}

// Writes one level to both directions of the passage, skipping a missing edge. The text "3" sets
// level 3, while "12" and an empty text are refused before a transaction is opened.
bool CEdgeWnd::SetLevel(int32_t row, const char16_t* text) {
  const qrl::TEdgePair* pair = PairOfRow(row);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  // Only the six levels the list offers: a typed text changes nothing.
  if (!pair || !graph || !text || text[0] < u'0' || text[0] > u'5' || text[1] != 0) return false;
  const auto level = static_cast<uint16_t>(text[0] - u'0');
  bool set = false;
  CTransactor scope(GraphTransaction());
  for (CGraphEdge* edge : {pair->First.Get(), pair->Second.Get()})
    if (edge) {
      graph->SetPriority(edge, level, true);
      set = true;
    }
  if (set) scope.Commit();
  return set;
}

void CEdgeWnd::OnEndEdit(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  *result = nm->iColumn == 7 && SetLevel(nm->iRow, nm->pszText) ? 1 : 0;
  // The level is drawn as text that OnCell reads from the graph, so a repaint is enough and the
  // check bits can stay.
  if (*result) m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CEdgeWnd::OnDoubleTap(NMHDR* header, LRESULT* result) {
  *result = 0;
  const int32_t row = reinterpret_cast<GRID_NOTIFY*>(header)->iRow;
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool || !PairOfRow(row)) return;
  CVector<int32_t> rows;
  rows.Append(row);
  tool->ShowOnMap(this, routeTool->GetEdgeWindowPairs(), rows, 1);
  *result = 1;
}

// Touches only edges whose state differs from the wanted one. If one of three selected edges is
// already blocked, locking changes the other two; if none differs, nothing is committed and the
// result is false.
bool CEdgeWnd::LockSelected(bool lock) {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph) return false;
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  bool changed = false;
  CTransactor scope(GraphTransaction());
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (const qrl::TEdgePair* pair = PairOfRow(rows[i]))
      for (CGraphEdge* edge : {pair->First.Get(), pair->Second.Get()})
        if (edge && graph->IsLock(edge) != lock) {
          graph->LockEdge(edge, lock);
          changed = true;
        }
  if (changed) {
    scope.Commit();
    RefreshChecks();
  }
  return changed;
}

bool CEdgeWnd::HandleCommand(int32_t command) {
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool) return false;
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  switch (command) {
    case kDeleteMarked: {
      CPtrArray<CGraphEdge> removed;
      // Both directions are collected. If one stayed selected, MakePairs would find its reverse
      // through the graph and the passage would return as a full row. The edges themselves stay in
      // the graph.
      for (uint32_t i = 0; i < rows.GetCount(); ++i)
        if (const qrl::TEdgePair* pair = PairOfRow(rows[i])) {
          if (pair->First) removed.Append(pair->First.Get());
          if (pair->Second) removed.Append(pair->Second.Get());
        }
      // A reference to the tool's own list, so the edges to keep are copied out before Clear
      // empties it and then added back through AppendPassage.
      CPtrArray<CGraphEdge>& selected = routeTool->GetSelectedPassages();
      CPtrArray<CGraphEdge> kept;
      for (uint32_t i = 0; i < selected.GetCount(); ++i)
        if (!removed.IsExist(selected.GetAt(i))) kept.Append(selected.GetAt(i));
      selected.Clear();
      for (uint32_t i = 0; i < kept.GetCount(); ++i) routeTool->AppendPassage(kept.GetAt(i));
      routeTool->BuildEdgeWindowPairs(selected);
      RefreshList();
      return true;
    }
    // clang-format off
    case kShowOnMap: tool->ShowOnMap(this, routeTool->GetEdgeWindowPairs(), rows, 0); return true;
    // The command counts as handled even if no edge had to change, so LockSelected's result is not
    // passed on.
    case kLockSelected: LockSelected(true); return true;
    case kUnlockSelected: LockSelected(false); return true;
    default: return false;
      // clang-format on
  }
}

// True means the page has set the command's state. The group commands are always disabled here,
// and ids it does not know are left untouched with false.
bool CEdgeWnd::UpdateCommand(qrl::CQuorlanCommand* command) {
  const int32_t id = command->GetCommandId();
  if (id == kNewGroup || id == kCopyGroup || id == kDeleteGroup) {
    SetCommandState(command, false);
    return true;
  }
  if (id == kDeleteMarked) {
    SetCommandState(command, m_Grid.GetSelectedCount() > 0);
    return true;
  }
  if (id != kLockSelected && id != kUnlockSelected) return false;
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  bool enabled = false;
  // One edge that the command applies to is enough, so the search ends there. Without a graph the
  // loop does not run and the command is disabled.
  for (uint32_t i = 0; graph && i < rows.GetCount() && !enabled; ++i)
    if (const qrl::TEdgePair* pair = PairOfRow(rows[i]))
      for (CGraphEdge* edge : {pair->First.Get(), pair->Second.Get()})
        if (edge) {
          const bool locked = graph->IsLock(edge);
          enabled = enabled || (id == kLockSelected ? !locked : locked || edge->GetPriority(false) > 0);
        }
  SetCommandState(command, enabled);
  return true;
}

}  // namespace gnx
