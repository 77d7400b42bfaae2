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

#include "shell/tool_messages.h"

namespace {

constexpr int32_t kFontHeight = 8;
constexpr uint32_t kLengthText = qrl::kStrLength, kPriorityText = qrl::kStrPriority,
                   kPassageNameText = qrl::kStrPassageName, kPassagesTabText = qrl::kStrPassagesTab,
                   kLockedTabText = qrl::kStrLockedPassages, kToolNameText = qrl::kStrGraphSettings,
                   kNoBlockingText = qrl::kStrNoBlockings, kGroupText = qrl::kStrGroup;
constexpr int32_t kNewGroup = qrl::kCmdNewGroup, kCopyGroup = qrl::kCmdCopyGroup, kDeleteGroup = qrl::kCmdDeleteGroup,
                  kDeleteMarked = qrl::kCmdDeleteMarked, kLockSelected = qrl::kCmdLockPassages,
                  kUnlockSelected = qrl::kCmdUnlockPassages, kShowOnMap = qrl::kCmdShowOnMap;
constexpr const char16_t* kGraphTransactionName = u"GraphTransaction";

using gnx::routewnd::Dpi;
using gnx::routewnd::kPageColour;
using gnx::routewnd::Margins;
using gnx::routewnd::PointerParam;
using gnx::routewnd::Whole;

gnx::CTransaction* GraphTransaction() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client ? client->GetTransaction(kGraphTransactionName, nullptr) : nullptr;
}

void FillImages(gnx::CGridCtrl& grid, qrl::CGraphEditUtility* tool) {
  if (!tool) return;
  gnx::CPtrArray<gnx::CBitmap>* images = grid.GetBitmapArray();
  for (uint32_t i = 0; i < tool->GetImages().GetCount(); ++i) images->Append(tool->GetImages().GetAt(i));
  grid.SetCheckBitmaps(&tool->GetCheckBitmap(), nullptr, nullptr);
  grid.SetTransparentBitmaps(true, 0xFFFFFF);
}

// The grids count their pictures, which live in the tool: held past the window they
// would keep the tool alive.
void LetGoOfPictures(gnx::CGridCtrl& grid) {
  grid.SetCheckBitmaps(nullptr, nullptr, nullptr);
  grid.GetBitmapArray()->Clear();
}

// Answers a text request with text, kept in the page's buffer.
void AnswerText(gnx::GRID_NOTIFY* nm, gnx::CString& buffer, const gnx::CString& text) {
  buffer = text;
  nm->pszText = const_cast<char16_t*>(buffer.GetBuffer() ? buffer.GetBuffer() : u"");
}

gnx::CString PassageName(qrl::CQuorlanGraphUtility* routeTool, gnx::CGraphEdge* edge) {
  gnx::CString name;
  if (routeTool && edge) routeTool->GetPassageName(edge, name);
  return name;
}

gnx::CString PassageLength(qrl::CGraphEditUtility* tool, gnx::CGraphEdge* edge) {
  return gnx::CString::Format("%.0f  ", edge ? edge->GetLengthInMeters(tool ? tool->GetProjection() : nullptr) : 0.0);
}

void SetCommandState(qrl::CQuorlanCommand* command, bool enabled) {
  command->SetEnabled(enabled);
  command->SetChecked(false);
}

}  // namespace

namespace gnx {

// --- the locked passages ---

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

CLockedEdgesWnd::~CLockedEdgesWnd() { gnxsys::CTimer::Stop(this); }

qrl::CGraphEditUtility* CLockedEdgesWnd::Tool() { return dynamic_cast<qrl::CGraphEditUtility*>(GetOwner()); }

const TWinrect* CLockedEdgesWnd::GetLayoutMap() {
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

LRESULT CLockedEdgesWnd::OnCreate(LPARAM createStruct) {
  const int32_t h = Dpi(LOGPIXELSX), v = Dpi(LOGPIXELSY);
  m_Label.Create(nullptr, u"", this, kLabelId, false, kNoBorder);
  m_Label.SetBackgroundColor(kPageColour);
  m_Label.GetFont()->SetHeight(kFontHeight);
  m_Label.SetText(qrl::LoadProgramString(kGroupText).GetBuffer());

  m_Groups.Create(nullptr, nullptr, this, kGroupsId, kChildWindow, kStaticEdge);
  m_Groups.SetColumnCount(1);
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
  for (int32_t c = 0; c < 5; ++c) m_Passages.SetColumnWidth(c, gnx::ScaleDpi(widths[c], h), false);
  m_Passages.SetFittingColumn(1);
  m_Passages.SetColumnText(1, qrl::LoadProgramString(kPassageNameText).GetBuffer());
  m_Passages.SetColumnText(2, qrl::LoadProgramString(kLengthText).GetBuffer());
  m_Passages.SetColumnType(3, ccCheckBox);
  m_Passages.SetColumnType(4, ccCheckBox);
  m_Passages.SetColumnImage(3, 1);
  m_Passages.SetColumnImage(4, 4);
  m_Passages.SetRowCount(1);
  m_Passages.SetRowHeight(0, gnx::ScaleDpi(18, v));

  gnxsys::CTimer::Run(this, 50);
  return CWindow::OnCreate(createStruct);
}

void CLockedEdgesWnd::OnDestroy() {
  LetGoOfPictures(m_Passages);
  gnxsys::CTimer::Stop(this);
  CWindow::OnDestroy();
}

bool CLockedEdgesWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

void CLockedEdgesWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  RefreshGroups();
  RefreshPassages();
}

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
  for (uint32_t i = 0; i < filters->GetCount(); ++i)
    if (filters->GetAt(i) == active) {
      m_Groups.ScrollToRow(static_cast<int32_t>(i));
      m_Groups.SelectRow(static_cast<int32_t>(i), true, 2, true);
    }
  m_Groups.Refresh(true, static_cast<CRect*>(nullptr));
}

void CLockedEdgesWnd::RefreshPassages() {
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  m_Passages.ClearCheckBits(-1, -1);
  m_Passages.UnselectAll(false, false);
  m_Passages.SetRowCount(static_cast<int32_t>(routeTool ? routeTool->GetLockedPairs().GetCount() : 0) + 1);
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
  AnswerText(nm, m_Text, filter && filter->IsNull() ? qrl::LoadProgramString(kNoBlockingText)
                         : filter                   ? filter->GetName()
                                                    : CString());
  *result = 1;
}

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
  if (qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool()) routeTool->BuildLockedPairs();
  RefreshPassages();
}

void CLockedEdgesWnd::OnGroupSelected(NMHDR* header, LRESULT* result) {
  *result = 1;
  ActivateGroup(reinterpret_cast<GRID_NOTIFY*>(header)->iRow);
}

void CLockedEdgesWnd::RenameGroup(const char16_t* name) {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph || !name) return;
  CSubGraph* active = graph->GetLockFilter();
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
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!pair || !graph) return;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 1) AnswerText(nm, m_Text, PassageName(tool->GetRouteTool(), pair->Representative()));
    else if (nm->iColumn == 2) AnswerText(nm, m_Text, PassageLength(tool, pair->Representative()));
    else return;
    *result = 1;
  } else if ((nm->mask & GNF_CHECK) && (nm->iColumn == 3 || nm->iColumn == 4)) {
    CGraphEdge* edge = nm->iColumn == 3 ? pair->First.Get() : pair->Second.Get();
    nm->state = !edge ? -1 : graph->IsLock(edge) ? 1 : 0;
    *result = 1;
  }
}

void CLockedEdgesWnd::OnPassageSelected(NMHDR* header, LRESULT* result) {
  *result = 1;
  const int32_t row = reinterpret_cast<GRID_NOTIFY*>(header)->iRow;
  m_SelectedRow = PairOfRow(row) ? row : -1;
}

bool CLockedEdgesWnd::SwitchLock(int32_t row, int32_t column) {
  const qrl::TEdgePair* pair = PairOfRow(row);
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  CGraphEdge* edge = !pair ? nullptr : column == 3 ? pair->First.Get() : column == 4 ? pair->Second.Get() : nullptr;
  if (!edge || !graph) return false;
  // The pair list is rebuilt below: the edge is held through it.
  CPtr<CGraphEdge> hold(edge);
  {
    CTransactor scope(GraphTransaction());
    graph->LockEdge(edge, !graph->IsLock(edge));
    scope.Commit();
  }
  if (qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool()) routeTool->BuildLockedPairs();
  RefreshGroups();
  RefreshPassages();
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
  rows.Append(row);
  tool->ShowOnMap(this, routeTool->GetLockedPairs(), rows, 1);
  *result = 1;
}

bool CLockedEdgesWnd::HandleCommand(int32_t command) {
  qrl::CGraphEditUtility* tool = Tool();
  CGraph* graph = tool ? tool->GetEditGraph() : nullptr;
  if (!graph) return false;
  switch (command) {
    case kNewGroup: {
      CTransactor scope(GraphTransaction());
      graph->SetLockFilter(graph->CreateSubGraph());
      scope.Commit();
      break;
    }
    case kCopyGroup: {
      CTransactor scope(GraphTransaction());
      CPtr<CSubGraph> active(graph->GetLockFilter());
      CSubGraph* copy = graph->CreateSubGraph();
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
      return true;
    }
    default: return false;
  }
  RefreshGroups();
  return true;
}

bool CLockedEdgesWnd::UpdateCommand(qrl::CQuorlanCommand* command) {
  switch (command->GetCommandId()) {
    case kNewGroup: SetCommandState(command, true); return true;
    case kCopyGroup:
    case kDeleteGroup: SetCommandState(command, m_Groups.GetFocusCell().m_Row > 0); return true;
    case kLockSelected:
    case kUnlockSelected: SetCommandState(command, false); return true;
    default: return false;
  }
}

// --- the picked passages ---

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

CEdgeWnd::~CEdgeWnd() { gnxsys::CTimer::Stop(this); }

qrl::CGraphEditUtility* CEdgeWnd::Tool() { return dynamic_cast<qrl::CGraphEditUtility*>(GetOwner()); }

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
  m_Grid.SetRowCount(1);
  m_Grid.SetColumnWidth(0, gnx::ScaleDpi(40, h), false);
  m_Grid.SetColumnWidth(1, gnx::ScaleDpi(120, h), false);
  m_Grid.SetColumnText(1, qrl::LoadProgramString(kPassageNameText).GetBuffer());
  m_Grid.SetColumnText(2, qrl::LoadProgramString(kLengthText).GetBuffer());
  const int32_t pictures[4] = {1, 2, 4, 5};
  for (int32_t c = 3; c <= 6; ++c) {
    m_Grid.SetColumnType(c, ccCheckBox);
    m_Grid.SetColumnWidth(c, gnx::ScaleDpi(25, h), false);
    m_Grid.SetColumnImage(c, pictures[c - 3]);
  }
  m_Grid.SetColumnText(7, qrl::LoadProgramString(kPriorityText).GetBuffer());
  m_Grid.SetColumnType(7, ccComboBox);
  m_Grid.SetEditable(true);
  m_Grid.AutoSizeColumn(2);
  m_Grid.AutoSizeColumn(7);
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
  m_Grid.SetRowCount(1);
  m_Grid.SetRowCount(static_cast<int32_t>(routeTool ? routeTool->GetEdgeWindowPairs().GetCount() : 0) + 1);
  m_Grid.AutoSizeRows();
  const int32_t current = routeTool ? routeTool->GetCurrentPassage() : -1;
  if (current >= 0 && current + 1 < m_Grid.GetRowCount()) {
    m_Grid.ScrollToRow(current + 1);
    m_Grid.SelectRow(current + 1, true, 2, true);
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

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
      AnswerText(nm, m_Text, CString::Format("%d", pair->Representative() ? pair->Representative()->GetPriority(true) : 0));
    else return;
    *result = 1;
  } else if ((nm->mask & GNF_CHECK) && nm->iColumn >= 3 && nm->iColumn <= 6) {
    CGraphEdge* edge = nm->iColumn <= 4 ? pair->First.Get() : pair->Second.Get();
    const bool flag = nm->iColumn == 4 || nm->iColumn == 6;
    nm->state = !edge ? -1 : (flag ? edge->GetPriority(false) > 0 : graph->IsLock(edge)) ? 1 : 0;
    *result = 1;
  }
}

void CEdgeWnd::OnMayChange(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  const bool first = pair && pair->First, second = pair && pair->Second;
  *result = ((nm->iColumn == 3 || nm->iColumn == 4) && !first) || ((nm->iColumn == 5 || nm->iColumn == 6) && !second) ? 1 : 0;
}

void CEdgeWnd::OnSelected(NMHDR* header, LRESULT* result) {
  *result = 1;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::CGraphEditUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (!routeTool) return;
  const qrl::TEdgePair* pair = PairOfRow(m_Grid.GetFocusCell().m_Row);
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
    CTransactor scope(GraphTransaction());
    if (column == 3 || column == 5)
      graph->LockEdge(edge, !graph->IsLock(edge));
    else
      graph->SetPriority(edge, static_cast<uint16_t>(edge->GetPriority(false) ^ 1), false);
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
  for (const char16_t* level : {u"0", u"1", u"2", u"3", u"4", u"5"}) combo->Append(level, nullptr);
  *result = 1;
}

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
      for (uint32_t i = 0; i < rows.GetCount(); ++i)
        if (const qrl::TEdgePair* pair = PairOfRow(rows[i])) {
          if (pair->First) removed.Append(pair->First.Get());
          if (pair->Second) removed.Append(pair->Second.Get());
        }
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
    case kShowOnMap: tool->ShowOnMap(this, routeTool->GetEdgeWindowPairs(), rows, 0); return true;
    case kLockSelected: LockSelected(true); return true;
    case kUnlockSelected: LockSelected(false); return true;
    default: return false;
  }
}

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

// --- the tool's window ---

GNX_BEGIN_MESSAGE_MAP(CGraphEditUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsId, OnPageChange)
GNX_END_MESSAGE_MAP()

CGraphEditUtilityWnd::CGraphEditUtilityWnd() = default;

CGraphEditUtilityWnd::~CGraphEditUtilityWnd() { gnxsys::CTimer::Stop(this); }

LRESULT CGraphEditUtilityWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kPageColour);
  m_Tabs.SetTabColor(kPageColour);
  m_Tabs.SetBackgroundColor(kPageColour);
  CRect client;
  GetClientRect(&client);
  m_Tabs.Create(nullptr, &client, this, kTabsId, kChildWindow, kNoBorder);
  m_LockedPage.SetOwner(GetOwner());
  m_LockedPage.Create(nullptr, nullptr, &m_Tabs, kLockedId, kChildWindow, kNoBorder);
  m_Tabs.AppendTab(&m_LockedPage, qrl::LoadProgramString(kLockedTabText).GetBuffer(), nullptr, 0);
  auto* tool = dynamic_cast<qrl::CGraphEditUtility*>(GetOwner());
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  if (routeTool && routeTool->GetSelectedPassages().GetCount() > 0) {
    m_PassagePage.SetOwner(GetOwner());
    m_PassagePage.Create(nullptr, nullptr, &m_Tabs, kPassagesId, kChildWindow, kNoBorder);
    m_Tabs.AppendTab(&m_PassagePage, qrl::LoadProgramString(kPassagesTabText).GetBuffer(), nullptr, 0);
  }
  // A saved page this window does not have (no passages picked, or a state file from
  // elsewhere) shows the first.
  if (m_ActivePage < 0 || m_ActivePage >= m_Tabs.GetTabCount()) m_ActivePage = 0;
  gnxsys::CTimer::Run(this, 200);
  return CWindow::OnCreate(createStruct);
}

void CGraphEditUtilityWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  m_Tabs.SetActiveTab(m_ActivePage, true);
}

void CGraphEditUtilityWnd::DestroyWindow() {
  gnxsys::CTimer::Stop(this);
  m_Tabs.RemoveAllTabs();
  for (CWindow* page : {static_cast<CWindow*>(&m_LockedPage), static_cast<CWindow*>(&m_PassagePage),
                        static_cast<CWindow*>(&m_Tabs)})
    if (page->IsValidWindow()) page->DestroyWindow();
  CWindow::DestroyWindow();
}

void CGraphEditUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (m_Tabs.IsValidWindow())
    ::MoveWindow(m_Tabs.GetHandle(), 0, 0, static_cast<int>(cx), static_cast<int>(cy), TRUE);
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
  m_ActivePage = page;
  if (page == 0) {
    m_LockedPage.RefreshGroups();
    m_LockedPage.RefreshPassages();
  }
  // The tool bar holds the page's commands.
  if (frame && tool) frame->ShowUtilityToolBar(tool);
}

bool CGraphEditUtilityWnd::HandleCommand(int32_t command) {
  if (m_ActivePage == 1 && m_PassagePage.IsValidWindow()) return m_PassagePage.HandleCommand(command);
  return m_LockedPage.HandleCommand(command);
}

bool CGraphEditUtilityWnd::UpdateCommand(qrl::CQuorlanCommand* command) {
  if (m_ActivePage == 1 && m_PassagePage.IsValidWindow()) return m_PassagePage.UpdateCommand(command);
  return m_LockedPage.UpdateCommand(command);
}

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
  m_ActivePage = value;
  if (stream->ReadI32(value)) m_LockedPage.m_SelectedRow = value;
  m_PassagePage.LoadState(stream);
  return true;
}

}  // namespace gnx

namespace qrl {

CGraphEditUtility::CGraphEditUtility() {
  m_Window.SetOwner(this);
  SetStyle(0);
}

CGraphEditUtility::~CGraphEditUtility() { m_Window.DestroyWindow(); }

CQuorlanGraphUtility* CGraphEditUtility::GetRouteTool() { return dynamic_cast<CQuorlanGraphUtility*>(GetOwner()); }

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

bool CGraphEditUtility::DoActivate() {
  int64_t result = 0;
  auto* view = RunMessage(msg::kGetMapView, this, &result) ? PointerParam<gnx::CMapView>(result) : nullptr;
  m_Projection = view ? view->GetProjectionOrDefault() : nullptr;
  if (CQuorlanGraphUtility* routeTool = GetRouteTool()) {
    routeTool->GetEdgeWindowPairs().RemoveAll();
    if (!m_EditGraph) m_EditGraph = routeTool->GetGraph();
    routeTool->BuildLockedPairs();
  }
  if (m_Images.GetCount() == 0) {
    const auto instance = static_cast<uint32_t>(GetResourceInstance());
    for (int32_t id : {qrl::kBmpPassagePicture0, qrl::kBmpPassagePicture1, qrl::kBmpPassagePicture2,
                       qrl::kBmpPassagePicture3, qrl::kBmpPassagePicture4, qrl::kBmpPassagePicture5}) {
      auto* bitmap = new gnx::CBitmap;
      if (const uint32_t handle = gnxsys::_LoadBitmap(instance, id)) bitmap->AttachHandle(handle);
      m_Images.Append(bitmap);
    }
    if (!m_CheckBitmap.GetHandle())
      if (const uint32_t handle = gnxsys::_LoadBitmap(instance, 218)) m_CheckBitmap.AttachHandle(handle);
  }
  return true;
}

bool CGraphEditUtility::DoDeactivate() {
  m_Images.Clear();
  return true;
}

bool CGraphEditUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  if (m_Window.IsValidWindow()) m_Window.HandleCommand(command->GetCommandId());
  return CQuorlanUtility::OnCommand(command, object);
}

bool CGraphEditUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  return command && m_Window.IsValidWindow() && m_Window.UpdateCommand(command);
}

void CGraphEditUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  const bool locked = m_Window.GetActivePage() == 0;
  for (int32_t id : {kCmdMenu, 0, kCmdShowOnMap, 0})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  static constexpr int32_t kLockedCommands[] = {kNewGroup, kCopyGroup, kDeleteGroup};
  static constexpr int32_t kPassageCommands[] = {kDeleteMarked, kLockSelected, kUnlockSelected};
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

void CGraphEditUtility::ShowOnMap(gnx::CWindow* sender, const CEdgePairList& pairs, const gnx::CVector<int32_t>& rows,
                                  int64_t fit) {
  gnx::CPtr<gnx::CAnyPtrArray> edges(new gnx::CAnyPtrArray);
  for (uint32_t i = 0; i < rows.GetCount(); ++i) {
    const int32_t row = rows[i];
    if (row >= 1 && static_cast<uint32_t>(row - 1) < pairs.GetCount())
      if (gnx::CGraphEdge* edge = pairs[static_cast<uint32_t>(row - 1)].Representative()) edges->DoAppend(edge);
  }
  int64_t ignored = 0;
  RunMessage(msg::kRunMapper, sender, &ignored, Whole(edges.Get()), 1, fit);
  edges.Remove();
}

}  // namespace qrl
