// The routes tool's attributes page: the current route's name, length, time and comment.
#include "routes/route_property_wnd.h"

#include "gnx/transactor.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "platform/gdi.h"
#include "route_utility_common.h"
#include "route_window_common.h"
#include "routes/route_utility.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"

namespace {

using gnx::routeutil::BuildMap;
using gnx::routeutil::kFontHeight;
using gnx::routeutil::Transaction;
using gnx::routewnd::Dpi;
using gnx::routewnd::kPageColour;

}  // namespace

namespace gnx {

// A finished cell edit arrives from the grid as a notification under kGridId and goes through
// OnEndEdit to EndEdit; the page reads no cell text back from the grid.
GNX_BEGIN_MESSAGE_MAP(CRoutePropertyWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_NOTIFY(LVN_ENDLABELEDITW, kGridId, OnEndEdit)
GNX_END_MESSAGE_MAP()

CRoutePropertyWnd::CRoutePropertyWnd() : m_Grid(0, 0, true, true) {}

CRoutePropertyWnd::~CRoutePropertyWnd() = default;

// Null when the owner is not a CRouteUtility, so SetRoute, RefreshCells and SaveChanges each test
// the result before using it.
qrl::CRouteUtility* CRoutePropertyWnd::Tool() { return dynamic_cast<qrl::CRouteUtility*>(GetOwner()); }

bool CRoutePropertyWnd::GetSizeInfo(TSizeinfo& info, int32_t id) {
  return id == kGridId ? m_Grid.GetSizeInfo(info, -1) : false;
}

// The map is built on the first call and then shared by every instance of the page. Its size of
// four matches the four entries handed to BuildMap, so a new entry needs a larger array.
const TWinrect* CRoutePropertyWnd::GetLayoutMap() {
  static TWinrect map[4];
  static bool built = false;
  if (!built) {
    using namespace layout;
    BuildMap(map, {Column(routewnd::Margins()), ToFit(kGridId), End(), Last()});
    built = true;
  }
  return map;
}

// The row count has to be set before RefreshCells runs, because that method returns at once while
// the grid has fewer than four rows.
LRESULT CRoutePropertyWnd::OnCreate(LPARAM createStruct) {
  m_Grid.Create(nullptr, nullptr, this, kGridId, kChildWindow, kStaticEdge);
  m_Grid.SetRowHeader(true);
  m_Grid.SetColHeader(false);
  m_Grid.SetColumnCount(2);
  m_Grid.SetRowCount(4);
  m_Grid.SetHasSizeInfo(true);
  m_Grid.ShowScrollBar(static_cast<TOrientation>(4), false);
  m_Grid.ShowScrollBar(static_cast<TOrientation>(8), false);
  m_Grid.SetColumnWidth(0, gnx::ScaleDpi(100, Dpi(LOGPIXELSX)), false);
  m_Grid.SetTransparentHeaderBitmaps(true, 0xFFFFFF);
  m_Grid.SetRowHeight(0, gnx::ScaleDpi(18, Dpi(LOGPIXELSY)));
  m_Grid.SetFittingColumn(1);
  m_Grid.SetEditable(true);
  m_Grid.SetColumnAlignment(0, static_cast<CFont::TAlignment>(17));
  m_Grid.SetColumnAlignment(1, static_cast<CFont::TAlignment>(17));
  m_Grid.SetColumnType(1, static_cast<TCellClass>(7));
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);
  const uint32_t headers[4] = {232, 238, 239, 240};
  // Column 0 is the row header: it shows the row's own text, not a cell's.
  for (int32_t row = 0; row < 4; ++row) m_Grid.SetRowText(row, qrl::LoadProgramString(headers[row]).GetBuffer());
  // Rows 0 and 3, the name and the comment, are the two whose edits EndEdit keeps. They get their
  // own cell type over the one set for the whole column.
  m_Grid.SetCellType(0, 1, static_cast<TCellClass>(1));
  m_Grid.SetCellType(3, 1, static_cast<TCellClass>(1));
  // SetRoute can store a route while the grid still lacks its rows; this call then puts the stored
  // values on show.
  RefreshCells();
  return CWindow::OnCreate(createStruct);
}

bool CRoutePropertyWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

void CRoutePropertyWnd::OnSetFocus(CWindow*) {
  if (m_Grid.IsValidWindow()) m_Grid.SetFocus();
}

// Setting the same route again returns early, which keeps edits not yet saved in m_Name and
// m_Comment. A null route goes through each time and reloads.
void CRoutePropertyWnd::SetRoute(CRoute* route) {
  if (m_Route.Get() == route && route) return;
  CWaitCursor wait;
  qrl::CRouteUtility* tool = Tool();
  // With a tool present its current route wins and the argument serves only for the comparison
  // above, so the tool must have stored its new route before it calls here.
  m_Route = tool ? tool->GetCurrentRoute() : route;
  if (m_Route) {
    // These are working copies: the grid shows and edits them, and the route itself stays
    // unchanged until SaveChanges.
    m_Name = m_Route->GetName();
    m_Comment = m_Route->GetComment();
  } else {
    m_Name = u"";
    m_Comment = u"";
  }
  RefreshCells();
}

void CRoutePropertyWnd::RefreshCells() {
  if (m_Grid.GetRowCount() < 4) return;
  // All four cells are blanked first, so a page without a route shows no values of the previous
  // one.
  for (int32_t row = 0; row < 4; ++row) m_Grid.SetCellText(row, 1, u"");
  if (CRoute* route = m_Route.Get()) {
    m_Grid.SetCellText(0, 1, m_Name.GetBuffer() ? m_Name.GetBuffer() : u"");
    m_Grid.SetCellText(3, 1, m_Comment.GetBuffer() ? m_Comment.GetBuffer() : u"");
    // Adding a half before the cast rounds to the nearest metre: 1234.6 becomes 1235.1 and is cut
    // to 1235.
    const auto metres = static_cast<long long>(route->GetLengthInMeters() + 0.5);
    m_Grid.SetCellText(1, 1, CString::Format("%I64d", metres).GetBuffer());
    CString format;
    qrl::CRouteUtility* tool = Tool();
    qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
    CLayerView* view = routeTool ? routeTool->GetRoutesLayer() : nullptr;
    CArray<CFieldInfo>* fields = view ? view->GetFields() : nullptr;
    // The time takes the display format of the layer's third field. If a link in the chain is null
    // or there are fewer than three fields, the format stays empty.
    if (fields && fields->GetCount() > 2) format = *fields->GetAt(2)->GetFormat();
    CString time;
    route->GetTime().ToString(time, format.GetBuffer() ? format.GetBuffer() : u"");
    m_Grid.SetCellText(2, 1, time.GetBuffer() ? time.GetBuffer() : u"");
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// Null text counts as empty. Only rows 0 and 3 are remembered; text put in row 1 or 2 is
// overwritten when RefreshCells fills in the route's length and time again.
void CRoutePropertyWnd::EndEdit(int32_t row, const char16_t* text) {
  m_Grid.SetCellText(row, 1, text ? text : u"");
  if (row == 0) m_Name = text ? text : u"";
  if (row == 3) m_Comment = text ? text : u"";
  RefreshCells();
}

void CRoutePropertyWnd::OnEndEdit(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  EndEdit(nm->iRow, nm->pszText);
}

// Returns true only when something was written; a missing route or table gives false, just as
// unchanged values do.
bool CRoutePropertyWnd::SaveChanges() {
  CRoute* route = m_Route.Get();
  qrl::CRouteUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  CLayerView* view = routeTool ? routeTool->GetRoutesLayer() : nullptr;
  CTable* table = view ? view->GetLayer() : nullptr;
  if (!route || !table) return false;
  bool changed = false;
  {
    CTransactor scope(Transaction());
    // An emptied name is not written and the route keeps its old one, whereas the comment below
    // may be emptied.
    if (!m_Name.IsEmpty() && !m_Name.IsEqual(route->GetName(), true)) {
      CString name(m_Name);
      table->SetValue(route, u"Name", &name);
      changed = true;
    }
    if (!m_Comment.IsEqual(route->GetComment(), true)) {
      CString comment(m_Comment);
      table->SetValue(route, u"Comment", &comment);
      changed = true;
    }
    // The commit covers both fields together and is left out when neither differs.
    if (changed) scope.Commit();
  }
  return changed;
}

}  // namespace gnx
