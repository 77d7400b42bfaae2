// The routes tool's list page: the routes by name, searched, marked and shown on the map.
#include "routes/route_list_wnd.h"

#include "gnx/stream.h"
#include "gnxforms/grid_notify.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "platform/gdi.h"
#include "route_utility_common.h"
#include "route_window_common.h"
#include "routes/route_utility.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"
#include "shell/window_background.h"

namespace {

constexpr uint32_t kNameText = qrl::kStrNameColumn;

using gnx::routeutil::BuildMap;
using gnx::routeutil::kFieldColour;
using gnx::routeutil::kFontHeight;
using gnx::routeutil::kShowOnMap;
using gnx::routewnd::Dpi;
using gnx::routewnd::kPageColour;
using gnx::routewnd::Whole;

}  // namespace

namespace gnx {

// Row 0 of the grid is its header, so the route at position n of the tool sits in row n + 1. The
// grid fetches names and check marks through OnGetCellInfo. A new selection reaches OnItemChanged
// and typing reaches OnSearchChanged; each changes what the other watches, and m_Updating keeps
// them from answering each other.
GNX_BEGIN_MESSAGE_MAP(CRouteListWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(NM_DBLCLK, kGridId, OnDoubleTap)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kGridId, OnGetCellInfo)
  GNX_ON_NOTIFY(LVN_ITEMCHANGED, kGridId, OnItemChanged)
  GNX_ON_NOTIFY(GRIDN_COLUMNRESIZED, kGridId, OnColumnResized)
  GNX_ON_NOTIFY(kCheckSwitched, kGridId, OnCheckSwitched)
  GNX_ON_CONTROL(EN_CHANGE, kSearchId, OnSearchChanged)
GNX_END_MESSAGE_MAP()

CRouteListWnd::CRouteListWnd() : m_Grid(0, 0, true, true) {}

// The timer started in OnCreate is still running if the window goes before its first tick, and a
// late tick must not reach a destroyed object.
CRouteListWnd::~CRouteListWnd() { gnxsys::CTimer::Stop(this); }

// Gives null when the owner is missing or of another type, so callers check the result before
// using it.
qrl::CRouteUtility* CRouteListWnd::Tool() { return dynamic_cast<qrl::CRouteUtility*>(GetOwner()); }

// Turns a grid row into a route. With 3 routes the grid has 4 rows: rows 1 to 3 give positions 0
// to 2, while the header row 0, a row of -1 and row 4 give null.
CRoute* CRouteListWnd::RouteOfRow(int32_t row) {
  qrl::CRouteUtility* tool = Tool();
  if (!tool || row < 1 || row >= m_Grid.GetRowCount()) return nullptr;
  return tool->GetRouteAt(row - 1);
}

const TWinrect* CRouteListWnd::GetLayoutMap() {
  // Filled on the first call and shared by later ones, so the returned pointer stays valid. The
  // eight entries below fill the eight elements exactly; another strip needs a larger array.
  static TWinrect map[8];
  static bool built = false;
  if (!built) {
    using namespace layout;
    BuildMap(map, {Column(routewnd::Margins()), Fixed(kLabelId, 12), Fixed(0, 1), Fixed(kSearchId, 16), Fixed(0, 1),
                   Rest(kGridId), End(), Last()});
    built = true;
  }
  return map;
}

LRESULT CRouteListWnd::OnCreate(LPARAM createStruct) {
  m_Label.Create(nullptr, u"", this, kLabelId, false, static_cast<TBorderStyle>(5));
  m_Label.GetFont()->SetHeight(kFontHeight);
  m_Label.SetBackgroundColor(kPageColour);
  m_SearchField.Create(nullptr, this, kSearchId, kStaticEdge);
  m_SearchField.GetFont()->SetHeight(kFontHeight);
  m_SearchField.SetFont(m_SearchField.GetFont());
  m_SearchField.SetBackgroundColor(kFieldColour);

  m_Grid.Create(nullptr, this, kGridId);
  TGridColor colours;
  m_Grid.GetGridColor(colours);
  colours.BackgroundColor = colours.CellBackColor;
  m_Grid.SetGridColor(colours);
  m_Grid.SetGridLines(false);
  m_Grid.SetColHeader(true);
  m_Grid.SetRowHeader(true);
  // Column 2 holds the route names and takes the width the others leave. OnGetCellInfo and
  // RefreshList address it by that number, so moving it means changing them as well.
  m_Grid.SetColumnCount(3);
  m_Grid.SetColumnAlignment(2, static_cast<CFont::TAlignment>(17));
  m_Grid.EnableSelection(true);
  m_Grid.SetListMode(true);
  m_Grid.SetFittingColumn(2);
  m_Grid.SetColumnWidth(0, gnx::ScaleDpi(30, Dpi(LOGPIXELSX)), false);
  m_Grid.SetColumnType(1, static_cast<TCellClass>(3));
  m_Grid.SetOneRowHeight(false);
  m_Grid.EnableWrapLines(true);
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);

  m_Updating = 0;
  m_SearchField.SetFocus();
  // The list stays unfilled until the tick: OnTimer calls RefreshList first and then selects the
  // rows LoadState has kept, which needs the rows to exist.
  gnxsys::CTimer::Run(this, 50);
  return CWindow::OnCreate(createStruct);
}

bool CRouteListWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

// Starts at 1 to leave the header's height alone. Names wrap, so a row's height depends on the
// column width; the methods that change the width or the number of rows call this again before
// they redraw.
void CRouteListWnd::SizeRows() {
  for (int32_t row = 1; row < m_Grid.GetRowCount(); ++row) m_Grid.AutoSizeRow(row);
}

void CRouteListWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  SizeRows();
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// The grid fits its name column on a timer after its own resize, so rows sized in OnSize
// or by a refill before that wrapped the names at the old, narrower width.
void CRouteListWnd::OnColumnResized(NMHDR*, LRESULT* result) {
  *result = 0;
  SizeRows();
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteListWnd::RefreshList() {
  qrl::CRouteUtility* tool = Tool();
  m_Grid.ClearCheckBits(-1, -1);
  CTable* table = tool ? tool->GetRoutesTable() : nullptr;
  // One row more than there are routes, for the header. Without a tool or a table the count is 1
  // and the grid shows the header alone.
  m_Grid.SetRowCount(static_cast<int32_t>(table ? table->GetCount() : 0) + 1);
  SizeRows();
  const int32_t position = tool ? tool->IndexOfRoute(nullptr) : -1;
  int32_t row = -1;
  if (position >= 0) {
    row = position + 1;
    m_Grid.ScrollToRow(row);
  }
  // Position 4 selects row 5; with no position found, row is still -1, the same value
  // OnSearchChanged passes for no match. m_Updating is not raised here, so the selection may put
  // the route's name into the search field.
  m_Grid.SelectRow(row, true, 2, true);
  m_Grid.SetColumnText(2, qrl::LoadProgramString(kNameText).GetBuffer());
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// A result of 1 marks the request as answered and 0 leaves it to the grid. The header row has no
// route and so ends at the null check.
void CRouteListWnd::OnGetCellInfo(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  CRoute* route = RouteOfRow(nm->iRow);
  if (!route) return;
  if ((nm->mask & GNF_TEXT) && nm->iColumn == 2) {
    *result = 1;
    route->GetInscription(m_Text);
    // The grid reads the text after this handler returns, so pszText must point into a member and
    // not a local string. The next text request overwrites it.
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
  } else if (nm->mask & GNF_CHECK) {
    *result = 1;
    // Whether a route is checked is asked of the query utility at each request and not stored in
    // this window. Without a route tool or a query utility the value stays 0 and the row shows
    // unchecked.
    int64_t exists = 0;
    qrl::CQuorlanGraphUtility* routeTool = Tool() ? Tool()->GetRouteTool() : nullptr;
    if (CAnyUtility* query = routeTool ? routeTool->GetQueryUtility() : nullptr)
      query->RunMessage(qrl::msg::kIsExist, this, &exists, Whole(Tool()->GetRoutesTable()), Whole(route));
    nm->state = exists != 0 ? 1 : 0;
  }
}

void CRouteListWnd::SetSearchText(const char16_t* text) {
  // Restores the earlier value instead of writing 0, so a call made while m_Updating is already
  // raised does not lower it too soon. Raised, the flag makes OnSearchChanged ignore the change of
  // text made here.
  const uint8_t before = m_Updating;
  m_Updating = 1;
  m_SearchField.SetText(text);
  m_Updating = before;
}

void CRouteListWnd::OnItemChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::CRouteUtility* tool = Tool();
  if (!tool) return;
  int64_t ignored = 0;
  tool->RunMessage(qrl::msg::kSetCurrentObject, this, &ignored);
  qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool();
  if (nm->iRow >= 0 && nm->iRow < m_Grid.GetRowCount()) {
    *result = 1;
    CVector<int32_t> rows;
    m_Grid.GetSelectedRows(rows);
    CRoute* route = nullptr;
    CString text;
    // Only a single selected row names a current route. With none or several selected, route stays
    // null and text empty, so both tools below are given null and the search field is emptied
    // unless m_Updating is raised.
    if (rows.GetCount() == 1) {
      route = RouteOfRow(rows[0]);
      if (route) {
        tool->RunMessage(qrl::msg::kSetCurrentObject, this, &ignored, Whole(route));
        text = route->GetName();
      }
    }
    // A selection the search made leaves the user's text alone.
    if (!m_Updating) SetSearchText(text.GetBuffer() ? text.GetBuffer() : u"");
    if (routeTool) routeTool->SetCurrentRoute(route);
    tool->SetCurrentRoute(route);
    return;
  }
  tool->SetCurrentRoute(nullptr);
  if (routeTool) routeTool->SetCurrentRoute(nullptr);
  if (!m_Updating) SetSearchText(u"");
}

void CRouteListWnd::OnSearchChanged() {
  if (m_Updating) return;
  qrl::CRouteUtility* tool = Tool();
  CString text;
  m_SearchField.GetTitle(text);
  // Empty text skips the lookup and counts as no match, which clears the selection below. A match
  // at position 0 selects row 1.
  const int32_t position = tool && !text.IsEmpty() ? tool->IndexOfRouteName(&text) : -1;
  // The selection below must not write the route's name over what the user types.
  m_Updating = 1;
  if (position >= 0) {
    m_Grid.ScrollToRow(position + 1);
    m_Grid.SelectRow(position + 1, true, 2, true);
  } else {
    m_Grid.SelectRow(-1, true, 2, true);
  }
  // Plain 0 is enough, since the check at the top lets the method get here only when the flag was
  // down.
  m_Updating = 0;
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteListWnd::SelectRouteRow(int32_t row, bool add) { m_Grid.SelectRow(row, add, 2, true); }

bool CRouteListWnd::HandleCommand(int32_t command) {
  if (command != kShowOnMap) return false;
  qrl::CRouteUtility* tool = Tool();
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  int64_t fit = 0;
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (CRoute* route = RouteOfRow(rows[i])) objects->DoAppend(route);
  // The fit value is worked out for a single route only: 1 if the query utility reports that it
  // has the route, otherwise 0. Two selected routes are sent with 0 and without asking.
  if (rows.GetCount() == 1 && objects->GetCount() == 1 && tool) {
    int64_t exists = 0;
    qrl::CQuorlanGraphUtility* routeTool = tool->GetRouteTool();
    if (CAnyUtility* query = routeTool ? routeTool->GetQueryUtility() : nullptr)
      query->RunMessage(qrl::msg::kIsExist, this, &exists, Whole(tool->GetRoutesTable()), Whole(RouteOfRow(rows[0])));
    fit = exists != 0 ? 1 : 0;
  }
  int64_t ignored = 0;
  if (tool) tool->RunMessage(qrl::msg::kRunMapper, this, &ignored, Whole(objects.Get()), 1, fit, 0);
  objects.Remove();
  return true;
}

// Works on the selected rows and not on the row in the notification. Unlike the show command it
// passes 1 without asking the query utility, and then sends the same routes to blink.
void CRouteListWnd::OnDoubleTap(NMHDR*, LRESULT* result) {
  *result = 1;
  qrl::CRouteUtility* tool = Tool();
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  CPtr<CPtrArray<CAnyObject>> objects(new CPtrArray<CAnyObject>);
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (CRoute* route = RouteOfRow(rows[i])) objects->Append(route);
  int64_t ignored = 0;
  if (tool) {
    tool->RunMessage(qrl::msg::kRunMapper, this, &ignored, Whole(objects.Get()), 1, 1);
    tool->RunMessage(qrl::msg::kBlink, this, &ignored, Whole(objects.Get()));
  }
  objects.Remove();
}

void CRouteListWnd::OnCheckSwitched(NMHDR* header, LRESULT* result) {
  *result = 1;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::CRouteUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
  CRoute* route = RouteOfRow(nm->iRow);
  if (!routeTool || !route) return;
  // Raised around the toggle so that a selection change it sets off leaves the text in the search
  // field alone.
  m_Updating = 1;
  routeTool->ToggleRouteSelection(route);
  m_Updating = 0;
}

void CRouteListWnd::OnTimer(uint32_t) {
  // Stopping the timer first makes this a single run after creation.
  gnxsys::CTimer::Stop(this);
  RefreshList();
  qrl::CRouteUtility* tool = Tool();
  // A current route already has its row selected by RefreshList, and the saved selection must not
  // replace it.
  if (tool && tool->GetCurrentRoute()) return;
  for (uint32_t i = 0; i < m_SavedRows.GetCount(); ++i) {
    const unsigned long int row = m_SavedRows[i];
    // The list may be shorter than when the rows were saved. With 3 routes there are 4 rows, so a
    // saved 3 is selected and a saved 4 is skipped, as is the header row 0.
    if (row != 0 && row < static_cast<unsigned long int>(m_Grid.GetRowCount()))
      m_Grid.SelectRow(static_cast<int32_t>(row), false, 2, true);
  }
  m_SavedRows.Clear();
}

// Writes the number of selected rows and then each row, so rows 2 and 5 become 2, 2, 5. LoadState
// reads in the same order, and the two must change together. These are row numbers, not routes.
bool CRouteListWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  CVector<uint32_t> rows;
  m_Grid.GetSelectedRows(rows);
  stream->WriteU32(rows.GetCount());
  for (uint32_t i = 0; i < rows.GetCount(); ++i) stream->WriteU32(rows[i]);
  return true;
}

// Only remembers the rows; the grid may still be empty, and OnTimer selects them later. If the
// stream ends early, the rows read so far are kept: a count of 3 followed by two numbers gives two
// rows.
bool CRouteListWnd::LoadState(CStream* stream) {
  m_SavedRows.Clear();
  uint32_t count = 0, row = 0;
  if (!stream || !stream->ReadU32(count)) return true;
  for (uint32_t i = 0; i < count && stream->ReadU32(row); ++i) m_SavedRows.Append(row);
  return true;
}

}  // namespace gnx
