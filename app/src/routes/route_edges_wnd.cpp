// The routes tool's sections page: a route's sections and their passages, blocked and locked.
#include "routes/route_edges_wnd.h"

#include <algorithm>

#include "gnx/btree_index.h"
#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnx/transactor.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxsys/module_resources.h"
#include "platform/gdi.h"
#include "route_utility_common.h"
#include "route_window_common.h"
#include "routes/route_utility.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"
#include "shell/window_background.h"

namespace {

using gnx::routeutil::BuildMap;
using gnx::routeutil::kFieldColour;
using gnx::routeutil::kFontHeight;
using gnx::routeutil::kShowOnMap;
using gnx::routewnd::Dpi;
using gnx::routewnd::kPageColour;
using gnx::routewnd::Whole;

}  // namespace

namespace gnx {

namespace {

// Shows a route's sections in one grid and the passages of the chosen section in another, with
// check boxes for blocking and locking. The route arrives through SetRoute or HandleCommand, and
// the grids then ask for their cells by notification. Choosing a section has the route tool build
// a list of edge pairs, from which the passage grid is answered. Blocks and locks are two views of
// the same graph, so a change made in one grid clears the check marks of the other. The selected
// rows are remembered apart from the grids, so that they can be saved and selected again after the
// rows are refilled.
constexpr int32_t kRouteCalculated = qrl::kCmdRouteCalculated, kRecalculate = qrl::kCmdRecalculateRoute,
                  kMapViewChanged = 1047, kRouteDeleted = qrl::kCmdRouteDeleted;
constexpr uint32_t kSectionText = qrl::kStrSegment, kSectionLengthText = qrl::kStrLengthM,
                   kRouteDistanceText = qrl::kStrRouteM, kLengthText = qrl::kStrLength,
                   kPassagesText = qrl::kStrPassagesLabel;
constexpr const char16_t* kGraphTransactionName = u"GraphTransaction";

// Null when there is no client; the handlers pass the result on to CTransactor as it is.
CTransaction* GraphTransaction() {
  CClient* client = CAnyObject::GetClient();
  return client ? client->GetTransaction(kGraphTransactionName, nullptr) : nullptr;
}

void LoadProgramBitmap(CBitmap& bitmap, int32_t id) {
  // A failed load attaches nothing. The bitmap then has no handle, and for the lock picture
  // LoadBitmaps takes that as a reason to try again next time.
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), id))
    bitmap.AttachHandle(handle);
}

}  // namespace

// OnDoubleTap serves both grids, and the objects it shows are chosen by keyboard focus. The other
// notifications have a handler for each grid, apart from the column resize, which is heard only
// from the sections.
GNX_BEGIN_MESSAGE_MAP(CRouteEdgesWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(GRIDN_COLUMNRESIZED, kSectionsGridId, OnColumnResized)
  GNX_ON_NOTIFY(NM_DBLCLK, kSectionsGridId, OnDoubleTap)
  GNX_ON_NOTIFY(LVN_ITEMCHANGED, kSectionsGridId, OnSectionSelected)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kSectionsGridId, OnSectionCell)
  GNX_ON_NOTIFY(GRIDN_CHECKCHANGED, kSectionsGridId, OnSectionBlock)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kPassagesGridId, OnPassageCell)
  GNX_ON_NOTIFY(NM_DBLCLK, kPassagesGridId, OnDoubleTap)
  GNX_ON_NOTIFY(LVN_ITEMCHANGED, kPassagesGridId, OnPassageSelected)
  GNX_ON_NOTIFY(GRIDN_CHECKCHANGED, kPassagesGridId, OnPassageLock)
  GNX_ON_NOTIFY(GRIDN_BEGINEDIT, kPassagesGridId, OnPassageMayChange)
  GNX_ON_NOTIFY(GRIDN_BEGINEDIT, kSectionsGridId, OnSectionMayChange)
GNX_END_MESSAGE_MAP()

CRouteEdgesWnd::CRouteEdgesWnd() : m_SectionsGrid(0, 0, true, true), m_PassagesGrid(0, 0, true, true) {}

// SetRoute starts the timer without asking whether the window exists, so stopping it in OnDestroy
// alone would not cover every page.
CRouteEdgesWnd::~CRouteEdgesWnd() { gnxsys::CTimer::Stop(this); }

// Null when the owner is missing or of another type.
qrl::CRouteUtility* CRouteEdgesWnd::Tool() { return dynamic_cast<qrl::CRouteUtility*>(GetOwner()); }

// Null when either the owner or its route tool is missing, so one test at the caller covers both.
qrl::CQuorlanGraphUtility* CRouteEdgesWnd::RouteTool() {
  qrl::CRouteUtility* tool = Tool();
  return tool ? tool->GetRouteTool() : nullptr;
}

const TWinrect* CRouteEdgesWnd::GetLayoutMap() {
  // The ten places match the ten entries below; the second Last() fills the tenth.
  static TWinrect map[10];
  static bool built = false;
  // The map is filled once and then shared by all pages of this class, so the pointer returned
  // stays valid.
  if (!built) {
    // The passage name gets a row of its own under the caption: the window would
    // otherwise create it without ever giving it a place.
    using namespace layout;
    BuildMap(map, {Column(routewnd::Margins()), Rest(kSectionsGridId), Fixed(0, 1), Fixed(kPassagesLabelId, 14),
                   Fixed(kPassageNameId, 14), Fixed(0, 1), Fixed(kPassagesGridId, 80), End(), Last(), Last()});
    built = true;
  }
  return map;
}

// Can be run again when the window is created anew: each part loads only if it is not there yet,
// so the icons are not added twice.
void CRouteEdgesWnd::LoadBitmaps() {
  if (!m_LockBitmap.GetHandle()) LoadProgramBitmap(m_LockBitmap, qrl::kBmpThirdState);
  if (m_Icons.GetCount() == 0) {
    // The order fixes the picture numbers, 0 for unchecked and 1 for checked. OnCreate copies them
    // in this order and picks by number.
    for (int32_t id : {qrl::kBmpUnchecked, qrl::kBmpChecked}) {
      auto* bitmap = new CBitmap;
      LoadProgramBitmap(*bitmap, id);
      m_Icons.Append(bitmap);
    }
  }
}

// Needs the route tool and its map view, which supply the graph and the projection used by the
// cell handlers. The page starts without a route, so a route set before creation does not survive
// it.
LRESULT CRouteEdgesWnd::OnCreate(LPARAM createStruct) {
  // No valid row asks for item -1, so this value marks the cache as empty.
  m_CachedIndex = -1;
  m_Route = nullptr;
  qrl::CRouteUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = RouteTool();
  CMapView* view = routeTool ? routeTool->GetMapView() : nullptr;
  // Answering WM_CREATE with -1 makes the creation of the window fail, before any control is
  // created.
  if (!view) return -1;
  m_Graph = routeTool->GetGraph();
  m_Projection = view->GetProjectionOrDefault();
  LoadBitmaps();
  const int32_t h = Dpi(LOGPIXELSX), v = Dpi(LOGPIXELSY);

  CRect client;
  GetClientRect(&client);
  m_SectionsGrid.Create(nullptr, &client, this, kSectionsGridId, kChildWindow, kNoBorder);
  m_SectionsGrid.SetRowHeader(false);
  m_SectionsGrid.SetColumnCount(4);
  m_SectionsGrid.SetRowCount(1);
  m_SectionsGrid.SetHasSizeInfo(true);
  // A text of 0 leaves the header without a caption, as for the check box column, and an alignment
  // of 0 leaves the grid's own setting.
  const struct {
    uint32_t text;
    int32_t width;
    int32_t alignment;
  } columns[4] = {{kSectionText, 86, 9}, {0, 20, 0}, {kSectionLengthText, 62, 12}, {kRouteDistanceText, 54, 12}};
  for (int32_t c = 0; c < 4; ++c) {
    if (columns[c].text) m_SectionsGrid.SetColumnText(c, qrl::LoadProgramString(columns[c].text).GetBuffer());
    m_SectionsGrid.SetColumnWidth(c, gnx::ScaleDpi(columns[c].width, h), false);
    if (columns[c].alignment)
      m_SectionsGrid.SetColumnAlignment(c, static_cast<CFont::TAlignment>(columns[c].alignment));
  }
  CPtrArray<CBitmap>* icons = m_SectionsGrid.GetBitmapArray();
  // Only pointers are handed over; the page keeps the icons in m_Icons, and OnDestroy clears the
  // grid's list.
  for (uint32_t i = 0; i < m_Icons.GetCount(); ++i) icons->Append(m_Icons.GetAt(i));
  m_SectionsGrid.SetTransparentHeaderBitmaps(true, 0xFFFFFF);
  m_SectionsGrid.SetTransparentBitmaps(false, 0xFFFFFF);
  m_SectionsGrid.SetRowHeight(0, gnx::ScaleDpi(18, v));
  // The lengths keep the width of their English headers and of any length, and the
  // segment's name takes what is left of the page, wrapping: all four fit the screen
  // (a longer header ends in "…").
  m_SectionsGrid.SetFittingColumn(0);
  m_SectionsGrid.SetColumnType(1, ccCheckBox);
  m_SectionsGrid.SetColumnImage(1, 0);
  m_SectionsGrid.EnableRowResize(false);
  m_SectionsGrid.EnableSelection(true);
  m_SectionsGrid.SetListMode(true);
  // The grid gets the address of a member of this page, which OnDestroy takes back.
  m_SectionsGrid.SetCheckBitmaps(nullptr, nullptr, &m_LockBitmap);
  m_SectionsGrid.SetOneRowHeight(false);
  // Wrapped names make the row height depend on the column width, hence the calls to
  // SizeSectionRows after each change of width.
  m_SectionsGrid.EnableWrapLines(true);
  m_SectionsGrid.SetGridLines(false);
  m_SectionsGrid.Refresh(true, static_cast<CRect*>(nullptr));
  m_SectionsGrid.GetMemoryFont()->SetHeight(kFontHeight);

  m_PassagesLabel.Create(nullptr, u"", this, kPassagesLabelId, false, static_cast<TBorderStyle>(5));
  m_PassagesLabel.SetBackgroundColor(kPageColour);
  m_PassagesLabel.GetFont()->SetHeight(kFontHeight);
  m_PassagesLabel.SetText(qrl::LoadProgramString(kPassagesText).GetBuffer());
  m_PassageName.Create(nullptr, u"", this, kPassageNameId, false, kStaticEdge);
  m_PassageName.GetFont()->SetHeight(kFontHeight);
  m_PassageName.SetBackgroundColor(kFieldColour);
  m_PassageName.SetTextColor(0x800000);

  m_PassagesGrid.Create(nullptr, nullptr, this, kPassagesGridId, kChildWindow, kStaticEdge);
  if (tool) {
    CPtrArray<CBitmap>* pictures = m_PassagesGrid.GetBitmapArray();
    // These pictures belong to the routes tool and are shared with it, not loaded again.
    for (uint32_t i = 0; i < tool->GetPictures().GetCount(); ++i) pictures->Append(tool->GetPictures().GetAt(i));
    m_PassagesGrid.SetCheckBitmaps(nullptr, nullptr, &tool->GetLockPicture());
  }
  m_PassagesGrid.SetTransparentBitmaps(true, 0xFFFFFF);
  m_PassagesGrid.SetTransparentHeaderBitmaps(true, 0xFFFFFF);
  m_PassagesGrid.SetHasSizeInfo(true);
  m_PassagesGrid.EnableRowResize(false);
  m_PassagesGrid.EnableColResize(false);
  m_PassagesGrid.SetRowHeader(true);
  m_PassagesGrid.SetColumnCount(4);
  m_PassagesGrid.SetColumnAlignment(0, static_cast<CFont::TAlignment>(9));
  m_PassagesGrid.SetColumnAlignment(1, static_cast<CFont::TAlignment>(9));
  m_PassagesGrid.SetGridLines(false);
  m_PassagesGrid.SetListMode(true);
  m_PassagesGrid.EnableSelection(true);
  const int32_t widths[4] = {40, 100, 40, 40};
  for (int32_t c = 0; c < 4; ++c) m_PassagesGrid.SetColumnWidth(c, gnx::ScaleDpi(widths[c], h), false);
  m_PassagesGrid.SetColumnText(1, qrl::LoadProgramString(kLengthText).GetBuffer());
  m_PassagesGrid.SetColumnAlignment(1, static_cast<CFont::TAlignment>(12));
  m_PassagesGrid.SetColumnType(2, ccCheckBox);
  m_PassagesGrid.SetColumnType(3, ccCheckBox);
  m_PassagesGrid.SetColumnImage(2, 1);
  m_PassagesGrid.SetColumnImage(3, 4);
  // The header alone; pairs start at row 1.
  m_PassagesGrid.SetRowCount(1);
  m_PassagesGrid.SetRowHeight(0, gnx::ScaleDpi(16, v));
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
  m_PassagesGrid.GetMemoryFont()->SetHeight(kFontHeight);

  // A single delayed call: OnTimer stops the timer and runs RestoreSelection.
  gnxsys::CTimer::Run(this, 50);
  return CWindow::OnCreate(createStruct);
}

void CRouteEdgesWnd::OnDestroy() {
  // The grids count their pictures, which live in this page and in the routes tool: held
  // past the window they would keep the tool alive.
  for (CGridCtrl* grid : {&m_SectionsGrid, &m_PassagesGrid}) {
    grid->SetCheckBitmaps(nullptr, nullptr, nullptr);
    grid->GetBitmapArray()->Clear();
  }
  gnxsys::CTimer::Stop(this);
  CWindow::OnDestroy();
}

bool CRouteEdgesWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

// Passes the focus on to the sections grid, so that keys reach a list and CollectSelectedObjects,
// which goes by focus, has a grid to read.
void CRouteEdgesWnd::OnSetFocus(CWindow*) {
  if (m_SectionsGrid.IsValidWindow()) m_SectionsGrid.SetFocus();
}

// Fits each data row to its wrapped text. It starts at 1 so that the header keeps the height set
// in OnCreate.
void CRouteEdgesWnd::SizeSectionRows() {
  for (int32_t row = 1; row < m_SectionsGrid.GetRowCount(); ++row) m_SectionsGrid.AutoSizeRow(row);
}

void CRouteEdgesWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // The base class goes first, so that the rows are measured after it has dealt with the new size.
  CWindow::OnSize(type, cx, cy);
  SizeSectionRows();
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteEdgesWnd::OnColumnResized(NMHDR*, LRESULT* result) {
  *result = 0;
  SizeSectionRows();
}

// Turns a grid row into a route item: row 1 is item 0, and with five items row 5 is the last.
// Several cells of a row are asked for in turn, so the last item is kept and not fetched again for
// each. m_CachedItem holds the returned object only until another row is asked for. Whoever
// changes m_Route must set m_CachedIndex to -1, or a row could show an item of the former route.
CAnyObject* CRouteEdgesWnd::GetRowItem(int32_t row) {
  if (row <= 0 || !m_Route || row > m_Route->GetItemCount()) return nullptr;
  if (m_CachedIndex != row - 1) {
    m_CachedItem = m_Route->GetItem(row - 1);
    m_CachedIndex = row - 1;
  }
  return m_CachedItem.Get();
}

// Finds the pair behind a passage row, row 1 being pair 0, or null for the header, for a row past
// the end and without a route tool. The list is the one built for the last chosen section, so the
// pointer must not be kept past the next BuildRouteEdgePairs.
const qrl::TEdgePair* CRouteEdgesWnd::PairOfRow(int32_t row) {
  qrl::CQuorlanGraphUtility* routeTool = RouteTool();
  if (!routeTool || row < 1) return nullptr;
  qrl::CEdgePairList& pairs = routeTool->GetRouteEdgePairs();
  if (static_cast<uint32_t>(row - 1) >= pairs.GetCount()) return nullptr;
  return &pairs[static_cast<uint32_t>(row - 1)];
}

// Gives a copy, which stays usable when the list is rebuilt. Without a focused pair the result is
// empty, and its Representative() is null.
void CRouteEdgesWnd::GetFocusedPair(qrl::TEdgePair& pair) {
  pair = qrl::TEdgePair{};
  if (const qrl::TEdgePair* focused = PairOfRow(m_PassagesGrid.GetFocusCell().m_Row)) pair = *focused;
}

// One row for each item and one for the header: 12 items make 13 rows, and no route makes 1.
void CRouteEdgesWnd::ShowRouteRows() { m_SectionsGrid.SetRowCount(m_Route ? m_Route->GetItemCount() + 1 : 1); }

// Changes the route shown; giving the same route again does nothing. The remembered rows survive a
// change to another route, so that RestoreSelection can apply them to it, and are forgotten only
// when the route is null.
void CRouteEdgesWnd::SetRoute(CRoute* route) {
  if (m_Route.Get() == route) return;
  CWaitCursor wait;
  // Both grids are cut down to their headers before the route is replaced, so that no old row is
  // asked for from the new route.
  m_SectionsGrid.SetRowCount(1);
  m_PassagesGrid.SetRowCount(1);
  m_Route = route;
  m_CachedIndex = -1;
  if (m_Route) {
    ShowRouteRows();
  } else {
    m_SectionRow = -1;
    m_PassageRow = -1;
  }
  // The selection is restored from the timer, after this call has returned.
  gnxsys::CTimer::Run(this, 5);
}

// Applies the remembered rows to the grids as they are now filled and draws them again. A row that
// no longer exists is not scrolled to.
void CRouteEdgesWnd::RestoreSelection() {
  if (!IsValidWindow()) return;
  if (m_SectionRow >= 0 && m_SectionRow < m_SectionsGrid.GetRowCount()) m_SectionsGrid.ScrollToRow(m_SectionRow);
  // The section goes before the passage, because the rows of the passage grid belong to the chosen
  // section.
  m_SectionsGrid.SelectRow(m_SectionRow, true, 0, true);
  if (m_PassageRow >= 0 && m_PassageRow < m_PassagesGrid.GetRowCount()) m_PassagesGrid.ScrollToRow(m_PassageRow);
  m_PassagesGrid.SelectRow(m_PassageRow, false, 2, true);
  SizeSectionRows();
  m_SectionsGrid.Refresh(true, static_cast<CRect*>(nullptr));
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteEdgesWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  RestoreSelection();
}

bool CRouteEdgesWnd::HandleCommand(int32_t command, CAnyObject* parameter) {
  // Without a window there are no grids to work on, so the command is reported as not handled.
  if (!IsValidWindow()) return false;
  int64_t ignored = 0;
  switch (command) {
    case kShowOnMap: {
      // The list is created here and handed to both messages as a bare pointer, so it is let go
      // only after the second one has returned.
      CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
      CollectSelectedObjects(*objects);
      if (qrl::CRouteUtility* tool = Tool()) {
        tool->RunMessage(qrl::msg::kRunMapper, this, &ignored, Whole(objects.Get()), 1, 0);
        tool->RunMessage(qrl::msg::kBlink, this, &ignored, Whole(objects.Get()));
      }
      objects.Remove();
      return true;
    }
    case kRouteCalculated:
    case qrl::CRouteUtility::kRouteSelected:
      m_SectionsGrid.SetRowCount(1);
      m_PassagesGrid.SetRowCount(1);
      // A parameter that is null or not a route leaves m_Route null, and ShowRouteRows then shows
      // the header alone.
      m_Route = dynamic_cast<CRoute*>(parameter);
      m_CachedIndex = -1;
      ShowRouteRows();
      RestoreSelection();
      return true;
    case kRecalculate:
      // The route stays the same; only the rows are measured, selected and drawn again.
      RestoreSelection();
      return true;
    case kMapViewChanged:
    case kRouteDeleted:
      // The route is let go only when the parameter is that very object; a null parameter does not
      // count as a match.
      if (parameter && parameter == m_Route.Get()) m_Route = nullptr;
      m_CachedIndex = -1;
      m_SectionsGrid.SetRowCount(1);
      RestoreSelection();
      return true;
    default:
      return false;
  }
}

// Answers the text, check or picture of a section cell, testing in that order and serving one kind
// for each request. The result stays 0 for the header, for rows without an item and for text
// columns it does not know.
void CRouteEdgesWnd::OnSectionCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iRow < 1 || nm->iRow >= m_SectionsGrid.GetRowCount()) return;
  CAnyObject* item = GetRowItem(nm->iRow);
  if (!item) return;
  // Not every item of a route is a section. Null is an ordinary case here: such an item shows
  // dashes for its length and has no check box.
  auto* section = dynamic_cast<CRouteEdge*>(item);
  *result = 1;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 0) {
      // m_Route needs no test, since GetRowItem gives an item only when there is a route.
      m_Route->GetItemName(item, m_Text);
      nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    } else if (nm->iColumn == 2 || nm->iColumn == 3) {
      // Written into the grid's own buffer: m_Text holds the name the grid may still show.
      CString text = nm->iColumn == 3
                         ? CString::Format("%.0f ", m_Route->GetRouteDistanceInMeters(item, m_Projection.Get()))
                     : section ? CString::Format("%.0f", section->GetLengthInMeters(m_Projection.Get()))
                               : CString(u"---");
      // The last place is kept for the closing zero: with room for 8 characters, at most 7 are
      // copied, and a longer number is cut.
      if (nm->pszText && nm->cchTextMax > 0) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.GetLength()), nm->cchTextMax - 1);
        for (int32_t i = 0; i < n; ++i) nm->pszText[i] = text.GetBuffer()[i];
        nm->pszText[n] = 0;
      } else {
        // Without a buffer the text has to outlive this call, so the member takes it after all.
        m_Text = text;
        nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
      }
    } else {
      *result = 0;
    }
  } else if (nm->mask & GNF_CHECK) {
    if (!section) {
      // -1 stands for a cell without a state, unlike 0, which is a section that is not blocked.
      nm->state = -1;
    } else if (nm->iColumn == 1) {
      nm->state = section->IsBlock(m_Graph.Get()) ? 1 : 0;
    }
  } else if (nm->mask & GNF_BITMAP) {
    qrl::CRouteUtility* tool = Tool();
    // The grid receives the address of the bitmap, so it has to be a member and not a local. The
    // tool counts items from 0, hence the row less one.
    if (nm->iColumn == 0 && tool && tool->GetItemBitmap(nm->iRow - 1, m_RowBitmap))
      nm->iImage = reinterpret_cast<intptr_t>(&m_RowBitmap);
  }
}

// Choosing a section rebuilds the route tool's pairs from its passages and fills the second grid
// with them. The row is remembered for RestoreSelection even when the item is not a section.
void CRouteEdgesWnd::OnSectionSelected(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const int32_t row = nm->iRow;
  if (row > 0 && row < m_SectionsGrid.GetRowCount()) {
    CAnyObject* item = GetRowItem(row);
    if (!item) return;
    *result = 1;
    qrl::CQuorlanGraphUtility* routeTool = RouteTool();
    if (auto* section = dynamic_cast<CRouteEdge*>(item); section && routeTool) {
      // The passages are gathered into an array of the kind BuildRouteEdgePairs takes. A section
      // without a list gives an empty array.
      CPtrArray<CGraphEdge> passages;
      if (CArray<CGraphEdge>* list = section->GetPassages())
        for (uint32_t i = 0; i < list->GetCount(); ++i) passages.Append(list->GetAt(i));
      routeTool->BuildRouteEdgePairs(passages);
      FillPassages(routeTool->GetRouteEdgePairs());
    }
    m_SectionRow = row;
    return;
  }
  // For the header or a row out of range the passages are emptied, but m_SectionRow keeps its
  // value, so the earlier choice can still be restored.
  m_PassagesGrid.SetRowCount(1);
}

// Only the count is taken from the argument. The cells are answered later through PairOfRow, so
// the list passed must be the route tool's own, already rebuilt.
void CRouteEdgesWnd::FillPassages(qrl::CEdgePairList& pairs) {
  m_PassagesGrid.UnselectAll(false, false);
  // Check marks go by row number, and those of the former section would otherwise stand beside the
  // new passages.
  m_PassagesGrid.ClearCheckBits(-1, -1);
  m_PassagesGrid.SetRowCount(static_cast<int32_t>(pairs.GetCount()) + 1);
  RecalcLayout(true);
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteEdgesWnd::OnPassageCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const qrl::TEdgePair* pair = nm->iRow != 0 ? PairOfRow(nm->iRow) : nullptr;
  if (!pair) return;
  if (nm->mask & GNF_CHECK) {
    CGraphEdge* edge = nm->iColumn == 2 ? pair->First.Get() : nm->iColumn == 3 ? pair->Second.Get() : nullptr;
    // The same three states as for sections: -1 when the pair has no edge for this column, 1 when
    // it is locked, 0 when it is free. Without a graph an edge counts as free.
    if (nm->iColumn == 2 || nm->iColumn == 3) nm->state = !edge ? -1 : m_Graph && m_Graph->IsLock(edge) ? 1 : 0;
    *result = 1;
  } else if ((nm->mask & GNF_TEXT) && nm->iColumn == 1) {
    CGraphEdge* edge = pair->Representative();
    // The length is that of the pair's representative edge, one figure for both columns of locks,
    // or 0 if there is none.
    m_Text = CString::Format("%.0f  ", edge ? edge->GetLengthInMeters(m_Projection.Get()) : 0.0);
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
    *result = 1;
  }
}

void CRouteEdgesWnd::OnPassageSelected(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::TEdgePair pair;
  // The name shown follows the focused row, while the row remembered below comes from the
  // notification.
  GetFocusedPair(pair);
  // Emptied first, so that a row without a passage clears the name field and does not leave the
  // former name there.
  m_Text = CString();
  if (CGraphEdge* edge = pair.Representative())
    if (qrl::CQuorlanGraphUtility* routeTool = RouteTool()) routeTool->GetPassageName(edge, m_Text);
  m_PassageName.SetText(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
  m_PassageRow = nm->iRow;
}

void CRouteEdgesWnd::OnDoubleTap(NMHDR*, LRESULT* result) {
  *result = 1;
  CPtr<CPtrArray<CAnyObject>> objects(new CPtrArray<CAnyObject>);
  CollectSelectedObjects(*objects);
  int64_t ignored = 0;
  if (qrl::CRouteUtility* tool = Tool()) {
    tool->RunMessage(qrl::msg::kRunMapper, this, &ignored, Whole(objects.Get()), 1, 1);
    tool->RunMessage(qrl::msg::kBlink, this, &ignored, Whole(objects.Get()));
  }
  // Both messages have returned by now, so the list they were given can go.
  objects.Remove();
}

// Gathers what is selected in the grid that has the keyboard focus: route items from the sections,
// or the representative edge of each pair from the passages. With the focus elsewhere the list
// stays empty. Rows with nothing behind them, such as the header, are left out.
void CRouteEdgesWnd::CollectSelectedObjects(CAnyPtrArray& objects) {
  CWindow* focus = CWindow::FindFocus();
  CVector<int32_t> rows;
  if (focus == &m_SectionsGrid) {
    m_SectionsGrid.GetSelectedRows(rows);
    for (uint32_t i = 0; i < rows.GetCount(); ++i)
      if (CAnyObject* item = GetRowItem(rows[i])) objects.DoAppend(item);
  } else if (focus == &m_PassagesGrid) {
    m_PassagesGrid.GetSelectedRows(rows);
    for (uint32_t i = 0; i < rows.GetCount(); ++i)
      if (const qrl::TEdgePair* pair = PairOfRow(rows[i]); pair && pair->Representative())
        objects.DoAppend(pair->Representative());
  }
}

void CRouteEdgesWnd::OnSectionBlock(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  // Opened before the checks below; the early return leaves it without a commit, with nothing
  // changed.
  CTransactor scope(GraphTransaction());
  auto* section = nm->iColumn == 1 ? dynamic_cast<CRouteEdge*>(GetRowItem(nm->iRow)) : nullptr;
  if (!section || !m_Graph) return;
  // The new value is the opposite of what the graph says now, not what the check box shows.
  section->SetBlock(!section->IsBlock(m_Graph.Get()), m_Graph.Get());
  *result = 1;
  scope.Commit();
  // Blocking a section bears on the locks of its passages, so the other grid drops its marks and
  // asks for them again.
  m_PassagesGrid.ClearCheckBits(-1, -1);
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

// Flips the lock of one edge in the graph: column 2 is the pair's first edge, column 3 its second.
// Any other column, or a missing edge, changes nothing.
void CRouteEdgesWnd::OnPassageLock(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const qrl::TEdgePair* pair = nm->iRow != 0 ? PairOfRow(nm->iRow) : nullptr;
  if (!pair || !m_Graph) return;
  {
    // The inner block closes the transaction before the sections are drawn again.
    CTransactor scope(GraphTransaction());
    CGraphEdge* edge = nm->iColumn == 2 ? pair->First.Get() : nm->iColumn == 3 ? pair->Second.Get() : nullptr;
    if (!edge) return;
    m_Graph->LockEdge(edge, !m_Graph->IsLock(edge));
    *result = 1;
    scope.Commit();
  }
  // A section's block is read from the graph, which has just changed, so its marks are asked for
  // again too.
  m_SectionsGrid.ClearCheckBits(-1, -1);
  m_SectionsGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

// Answers 1 to refuse a change where the pair has no edge for the column, the same cells that
// OnPassageCell gives the state -1. Other columns and the header get 0.
void CRouteEdgesWnd::OnPassageMayChange(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iRow == 0) return;
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  if ((nm->iColumn == 2 && !(pair && pair->First)) || (nm->iColumn == 3 && !(pair && pair->Second))) *result = 1;
}

// Refuses changes in the first and the last data row. With six grid rows, header included, these
// are rows 1 and 5; with a single item both tests meet in row 1.
void CRouteEdgesWnd::OnSectionMayChange(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  *result = nm->iRow == 1 || nm->iRow == m_SectionsGrid.GetRowCount() - 1 ? 1 : 0;
}

// Writes the section row and then the passage row; LoadState must read them in the same order.
// Having no stream counts as success.
bool CRouteEdgesWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  stream->WriteI32(m_SectionRow);
  stream->WriteI32(m_PassageRow);
  return true;
}

// Each value is taken over only if it could be read, so a short or missing stream leaves the
// earlier rows in place. The grids are not touched here: the rows take effect at the next
// RestoreSelection, which checks them against the row counts before scrolling.
bool CRouteEdgesWnd::LoadState(CStream* stream) {
  int32_t row = -1;
  if (stream && stream->ReadI32(row)) m_SectionRow = row;
  if (stream && stream->ReadI32(row)) m_PassageRow = row;
  return true;
}

}  // namespace gnx
