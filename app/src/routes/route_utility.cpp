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

#include "shell/tool_messages.h"

namespace {

constexpr uint32_t kFieldColour = 0xD8E9EC;
constexpr int32_t kFontHeight = 8;
constexpr uint32_t kNameText = qrl::kStrNameColumn;
constexpr int32_t kDeleteMarked = qrl::kCmdDeleteMarked, kShowOnMap = qrl::kCmdShowOnMap,
                  kUnselectAll = qrl::kCmdUnselectAll;
constexpr const char16_t* kRoutesName = u"ROUTES";

using gnx::routewnd::Dpi;
using gnx::routewnd::kPageColour;
using gnx::routewnd::PointerParam;
using gnx::routewnd::Whole;

gnx::CTransaction* Transaction() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client ? client->GetTransaction(kRoutesName, nullptr) : nullptr;
}

// A layout map of records (gnxforms/layout_map.h) whose sizes are scaled vertically.
template <int N>
void BuildMap(gnx::TWinrect (&map)[N], const gnx::TWinrect (&records)[N]) {
  const int32_t v = Dpi(LOGPIXELSY);
  for (int i = 0; i < N; ++i) {
    map[i] = records[i];
    map[i].m_Param = gnx::ScaleDpi(records[i].m_Param, v);
  }
}

}  // namespace

namespace gnx {

// --- route list ---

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

CRouteListWnd::~CRouteListWnd() { gnxsys::CTimer::Stop(this); }

qrl::CRouteUtility* CRouteListWnd::Tool() { return dynamic_cast<qrl::CRouteUtility*>(GetOwner()); }

CRoute* CRouteListWnd::RouteOfRow(int32_t row) {
  qrl::CRouteUtility* tool = Tool();
  if (!tool || row < 1 || row >= m_Grid.GetRowCount()) return nullptr;
  return tool->GetRouteAt(row - 1);
}

const TWinrect* CRouteListWnd::GetLayoutMap() {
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
  gnxsys::CTimer::Run(this, 50);
  return CWindow::OnCreate(createStruct);
}

bool CRouteListWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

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
  m_Grid.SetRowCount(static_cast<int32_t>(table ? table->GetCount() : 0) + 1);
  SizeRows();
  const int32_t position = tool ? tool->IndexOfRoute(nullptr) : -1;
  int32_t row = -1;
  if (position >= 0) {
    row = position + 1;
    m_Grid.ScrollToRow(row);
  }
  m_Grid.SelectRow(row, true, 2, true);
  m_Grid.SetColumnText(2, qrl::LoadProgramString(kNameText).GetBuffer());
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteListWnd::OnGetCellInfo(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  CRoute* route = RouteOfRow(nm->iRow);
  if (!route) return;
  if ((nm->mask & GNF_TEXT) && nm->iColumn == 2) {
    *result = 1;
    route->GetInscription(m_Text);
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
  } else if (nm->mask & GNF_CHECK) {
    *result = 1;
    int64_t exists = 0;
    qrl::CQuorlanGraphUtility* routeTool = Tool() ? Tool()->GetRouteTool() : nullptr;
    if (CAnyUtility* query = routeTool ? routeTool->GetQueryUtility() : nullptr)
      query->RunMessage(qrl::msg::kIsExist, this, &exists, Whole(Tool()->GetRoutesTable()), Whole(route));
    nm->state = exists != 0 ? 1 : 0;
  }
}

void CRouteListWnd::SetSearchText(const char16_t* text) {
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
  const int32_t position = tool && !text.IsEmpty() ? tool->IndexOfRouteName(&text) : -1;
  // The selection below must not write the route's name over what the user types.
  m_Updating = 1;
  if (position >= 0) {
    m_Grid.ScrollToRow(position + 1);
    m_Grid.SelectRow(position + 1, true, 2, true);
  } else {
    m_Grid.SelectRow(-1, true, 2, true);
  }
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
  m_Updating = 1;
  routeTool->ToggleRouteSelection(route);
  m_Updating = 0;
}

void CRouteListWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  RefreshList();
  qrl::CRouteUtility* tool = Tool();
  if (tool && tool->GetCurrentRoute()) return;
  for (uint32_t i = 0; i < m_SavedRows.GetCount(); ++i) {
    const unsigned long int row = m_SavedRows[i];
    if (row != 0 && row < static_cast<unsigned long int>(m_Grid.GetRowCount()))
      m_Grid.SelectRow(static_cast<int32_t>(row), false, 2, true);
  }
  m_SavedRows.Clear();
}

bool CRouteListWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  CVector<uint32_t> rows;
  m_Grid.GetSelectedRows(rows);
  stream->WriteU32(rows.GetCount());
  for (uint32_t i = 0; i < rows.GetCount(); ++i) stream->WriteU32(rows[i]);
  return true;
}

bool CRouteListWnd::LoadState(CStream* stream) {
  m_SavedRows.Clear();
  uint32_t count = 0, row = 0;
  if (!stream || !stream->ReadU32(count)) return true;
  for (uint32_t i = 0; i < count && stream->ReadU32(row); ++i) m_SavedRows.Append(row);
  return true;
}

// --- route attributes ---

GNX_BEGIN_MESSAGE_MAP(CRoutePropertyWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_NOTIFY(LVN_ENDLABELEDITW, kGridId, OnEndEdit)
GNX_END_MESSAGE_MAP()

CRoutePropertyWnd::CRoutePropertyWnd() : m_Grid(0, 0, true, true) {}

CRoutePropertyWnd::~CRoutePropertyWnd() = default;

qrl::CRouteUtility* CRoutePropertyWnd::Tool() { return dynamic_cast<qrl::CRouteUtility*>(GetOwner()); }

bool CRoutePropertyWnd::GetSizeInfo(TSizeinfo& info, int32_t id) {
  return id == kGridId ? m_Grid.GetSizeInfo(info, -1) : false;
}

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
  m_Grid.SetCellType(0, 1, static_cast<TCellClass>(1));
  m_Grid.SetCellType(3, 1, static_cast<TCellClass>(1));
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

void CRoutePropertyWnd::SetRoute(CRoute* route) {
  if (m_Route.Get() == route && route) return;
  CWaitCursor wait;
  qrl::CRouteUtility* tool = Tool();
  m_Route = tool ? tool->GetCurrentRoute() : route;
  if (m_Route) {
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
  for (int32_t row = 0; row < 4; ++row) m_Grid.SetCellText(row, 1, u"");
  if (CRoute* route = m_Route.Get()) {
    m_Grid.SetCellText(0, 1, m_Name.GetBuffer() ? m_Name.GetBuffer() : u"");
    m_Grid.SetCellText(3, 1, m_Comment.GetBuffer() ? m_Comment.GetBuffer() : u"");
    const auto metres = static_cast<long long>(route->GetLengthInMeters() + 0.5);
    m_Grid.SetCellText(1, 1, CString::Format("%I64d", metres).GetBuffer());
    CString format;
    qrl::CRouteUtility* tool = Tool();
    qrl::CQuorlanGraphUtility* routeTool = tool ? tool->GetRouteTool() : nullptr;
    CLayerView* view = routeTool ? routeTool->GetRoutesLayer() : nullptr;
    CArray<CFieldInfo>* fields = view ? view->GetFields() : nullptr;
    if (fields && fields->GetCount() > 2) format = *fields->GetAt(2)->GetFormat();
    CString time;
    route->GetTime().ToString(time, format.GetBuffer() ? format.GetBuffer() : u"");
    m_Grid.SetCellText(2, 1, time.GetBuffer() ? time.GetBuffer() : u"");
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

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
    if (changed) scope.Commit();
  }
  return changed;
}

// --- route sections ---

namespace {

constexpr int32_t kRouteCalculated = qrl::kCmdRouteCalculated, kRecalculate = qrl::kCmdRecalculateRoute,
                  kMapViewChanged = 1047, kRouteDeleted = qrl::kCmdRouteDeleted;
constexpr uint32_t kSectionText = qrl::kStrSegment, kSectionLengthText = qrl::kStrLengthM,
                   kRouteDistanceText = qrl::kStrRouteM, kLengthText = qrl::kStrLength,
                   kPassagesText = qrl::kStrPassagesLabel;
constexpr const char16_t* kGraphTransactionName = u"GraphTransaction";

CTransaction* GraphTransaction() {
  CClient* client = CAnyObject::GetClient();
  return client ? client->GetTransaction(kGraphTransactionName, nullptr) : nullptr;
}

void LoadProgramBitmap(CBitmap& bitmap, int32_t id) {
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), id))
    bitmap.AttachHandle(handle);
}

}  // namespace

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

CRouteEdgesWnd::~CRouteEdgesWnd() { gnxsys::CTimer::Stop(this); }

qrl::CRouteUtility* CRouteEdgesWnd::Tool() { return dynamic_cast<qrl::CRouteUtility*>(GetOwner()); }

qrl::CQuorlanGraphUtility* CRouteEdgesWnd::RouteTool() {
  qrl::CRouteUtility* tool = Tool();
  return tool ? tool->GetRouteTool() : nullptr;
}

const TWinrect* CRouteEdgesWnd::GetLayoutMap() {
  static TWinrect map[10];
  static bool built = false;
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

void CRouteEdgesWnd::LoadBitmaps() {
  if (!m_LockBitmap.GetHandle()) LoadProgramBitmap(m_LockBitmap, qrl::kBmpThirdState);
  if (m_Icons.GetCount() == 0) {
    for (int32_t id : {qrl::kBmpUnchecked, qrl::kBmpChecked}) {
      auto* bitmap = new CBitmap;
      LoadProgramBitmap(*bitmap, id);
      m_Icons.Append(bitmap);
    }
  }
}

LRESULT CRouteEdgesWnd::OnCreate(LPARAM createStruct) {
  m_CachedIndex = -1;
  m_Route = nullptr;
  qrl::CRouteUtility* tool = Tool();
  qrl::CQuorlanGraphUtility* routeTool = RouteTool();
  CMapView* view = routeTool ? routeTool->GetMapView() : nullptr;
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
  const struct {
    uint32_t text;
    int32_t width;
    int32_t alignment;
  } columns[4] = {{kSectionText, 86, 9}, {0, 20, 0}, {kSectionLengthText, 62, 12}, {kRouteDistanceText, 54, 12}};
  for (int32_t c = 0; c < 4; ++c) {
    if (columns[c].text) m_SectionsGrid.SetColumnText(c, qrl::LoadProgramString(columns[c].text).GetBuffer());
    m_SectionsGrid.SetColumnWidth(c, gnx::ScaleDpi(columns[c].width, h), false);
    if (columns[c].alignment) m_SectionsGrid.SetColumnAlignment(c, static_cast<CFont::TAlignment>(columns[c].alignment));
  }
  CPtrArray<CBitmap>* icons = m_SectionsGrid.GetBitmapArray();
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
  m_SectionsGrid.SetCheckBitmaps(nullptr, nullptr, &m_LockBitmap);
  m_SectionsGrid.SetOneRowHeight(false);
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
  m_PassagesGrid.SetRowCount(1);
  m_PassagesGrid.SetRowHeight(0, gnx::ScaleDpi(16, v));
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
  m_PassagesGrid.GetMemoryFont()->SetHeight(kFontHeight);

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

void CRouteEdgesWnd::OnSetFocus(CWindow*) {
  if (m_SectionsGrid.IsValidWindow()) m_SectionsGrid.SetFocus();
}

void CRouteEdgesWnd::SizeSectionRows() {
  for (int32_t row = 1; row < m_SectionsGrid.GetRowCount(); ++row) m_SectionsGrid.AutoSizeRow(row);
}

void CRouteEdgesWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  SizeSectionRows();
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteEdgesWnd::OnColumnResized(NMHDR*, LRESULT* result) {
  *result = 0;
  SizeSectionRows();
}

CAnyObject* CRouteEdgesWnd::GetRowItem(int32_t row) {
  if (row <= 0 || !m_Route || row > m_Route->GetItemCount()) return nullptr;
  if (m_CachedIndex != row - 1) {
    m_CachedItem = m_Route->GetItem(row - 1);
    m_CachedIndex = row - 1;
  }
  return m_CachedItem.Get();
}

const qrl::TEdgePair* CRouteEdgesWnd::PairOfRow(int32_t row) {
  qrl::CQuorlanGraphUtility* routeTool = RouteTool();
  if (!routeTool || row < 1) return nullptr;
  qrl::CEdgePairList& pairs = routeTool->GetRouteEdgePairs();
  if (static_cast<uint32_t>(row - 1) >= pairs.GetCount()) return nullptr;
  return &pairs[static_cast<uint32_t>(row - 1)];
}

void CRouteEdgesWnd::GetFocusedPair(qrl::TEdgePair& pair) {
  pair = qrl::TEdgePair{};
  if (const qrl::TEdgePair* focused = PairOfRow(m_PassagesGrid.GetFocusCell().m_Row)) pair = *focused;
}

void CRouteEdgesWnd::ShowRouteRows() {
  m_SectionsGrid.SetRowCount(m_Route ? m_Route->GetItemCount() + 1 : 1);
}

void CRouteEdgesWnd::SetRoute(CRoute* route) {
  if (m_Route.Get() == route) return;
  CWaitCursor wait;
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
  gnxsys::CTimer::Run(this, 5);
}

void CRouteEdgesWnd::RestoreSelection() {
  if (!IsValidWindow()) return;
  if (m_SectionRow >= 0 && m_SectionRow < m_SectionsGrid.GetRowCount()) m_SectionsGrid.ScrollToRow(m_SectionRow);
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
  if (!IsValidWindow()) return false;
  int64_t ignored = 0;
  switch (command) {
    case kShowOnMap: {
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
      m_Route = dynamic_cast<CRoute*>(parameter);
      m_CachedIndex = -1;
      ShowRouteRows();
      RestoreSelection();
      return true;
    case kRecalculate: RestoreSelection(); return true;
    case kMapViewChanged:
    case kRouteDeleted:
      if (parameter && parameter == m_Route.Get()) m_Route = nullptr;
      m_CachedIndex = -1;
      m_SectionsGrid.SetRowCount(1);
      RestoreSelection();
      return true;
    default: return false;
  }
}

void CRouteEdgesWnd::OnSectionCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iRow < 1 || nm->iRow >= m_SectionsGrid.GetRowCount()) return;
  CAnyObject* item = GetRowItem(nm->iRow);
  if (!item) return;
  auto* section = dynamic_cast<CRouteEdge*>(item);
  *result = 1;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 0) {
      m_Route->GetItemName(item, m_Text);
      nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    } else if (nm->iColumn == 2 || nm->iColumn == 3) {
      // Written into the grid's own buffer: m_Text holds the name the grid may still show.
      CString text = nm->iColumn == 3 ? CString::Format("%.0f ", m_Route->GetRouteDistanceInMeters(item, m_Projection.Get()))
                     : section         ? CString::Format("%.0f", section->GetLengthInMeters(m_Projection.Get()))
                                       : CString(u"---");
      if (nm->pszText && nm->cchTextMax > 0) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.GetLength()), nm->cchTextMax - 1);
        for (int32_t i = 0; i < n; ++i) nm->pszText[i] = text.GetBuffer()[i];
        nm->pszText[n] = 0;
      } else {
        m_Text = text;
        nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
      }
    } else {
      *result = 0;
    }
  } else if (nm->mask & GNF_CHECK) {
    if (!section) {
      nm->state = -1;
    } else if (nm->iColumn == 1) {
      nm->state = section->IsBlock(m_Graph.Get()) ? 1 : 0;
    }
  } else if (nm->mask & GNF_BITMAP) {
    qrl::CRouteUtility* tool = Tool();
    if (nm->iColumn == 0 && tool && tool->GetItemBitmap(nm->iRow - 1, m_RowBitmap))
      nm->iImage = reinterpret_cast<intptr_t>(&m_RowBitmap);
  }
}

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
      CPtrArray<CGraphEdge> passages;
      if (CArray<CGraphEdge>* list = section->GetPassages())
        for (uint32_t i = 0; i < list->GetCount(); ++i) passages.Append(list->GetAt(i));
      routeTool->BuildRouteEdgePairs(passages);
      FillPassages(routeTool->GetRouteEdgePairs());
    }
    m_SectionRow = row;
    return;
  }
  m_PassagesGrid.SetRowCount(1);
}

void CRouteEdgesWnd::FillPassages(qrl::CEdgePairList& pairs) {
  m_PassagesGrid.UnselectAll(false, false);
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
    if (nm->iColumn == 2 || nm->iColumn == 3) nm->state = !edge ? -1 : m_Graph && m_Graph->IsLock(edge) ? 1 : 0;
    *result = 1;
  } else if ((nm->mask & GNF_TEXT) && nm->iColumn == 1) {
    CGraphEdge* edge = pair->Representative();
    m_Text = CString::Format("%.0f  ", edge ? edge->GetLengthInMeters(m_Projection.Get()) : 0.0);
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
    *result = 1;
  }
}

void CRouteEdgesWnd::OnPassageSelected(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  qrl::TEdgePair pair;
  GetFocusedPair(pair);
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
  objects.Remove();
}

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
  CTransactor scope(GraphTransaction());
  auto* section = nm->iColumn == 1 ? dynamic_cast<CRouteEdge*>(GetRowItem(nm->iRow)) : nullptr;
  if (!section || !m_Graph) return;
  section->SetBlock(!section->IsBlock(m_Graph.Get()), m_Graph.Get());
  *result = 1;
  scope.Commit();
  m_PassagesGrid.ClearCheckBits(-1, -1);
  m_PassagesGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteEdgesWnd::OnPassageLock(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  const qrl::TEdgePair* pair = nm->iRow != 0 ? PairOfRow(nm->iRow) : nullptr;
  if (!pair || !m_Graph) return;
  {
    CTransactor scope(GraphTransaction());
    CGraphEdge* edge = nm->iColumn == 2 ? pair->First.Get() : nm->iColumn == 3 ? pair->Second.Get() : nullptr;
    if (!edge) return;
    m_Graph->LockEdge(edge, !m_Graph->IsLock(edge));
    *result = 1;
    scope.Commit();
  }
  m_SectionsGrid.ClearCheckBits(-1, -1);
  m_SectionsGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRouteEdgesWnd::OnPassageMayChange(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iRow == 0) return;
  const qrl::TEdgePair* pair = PairOfRow(nm->iRow);
  if ((nm->iColumn == 2 && !(pair && pair->First)) || (nm->iColumn == 3 && !(pair && pair->Second))) *result = 1;
}

void CRouteEdgesWnd::OnSectionMayChange(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  *result = nm->iRow == 1 || nm->iRow == m_SectionsGrid.GetRowCount() - 1 ? 1 : 0;
}

bool CRouteEdgesWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  stream->WriteI32(m_SectionRow);
  stream->WriteI32(m_PassageRow);
  return true;
}

bool CRouteEdgesWnd::LoadState(CStream* stream) {
  int32_t row = -1;
  if (stream && stream->ReadI32(row)) m_SectionRow = row;
  if (stream && stream->ReadI32(row)) m_PassageRow = row;
  return true;
}

// --- the tool's window ---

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
  } pages[kPages] = {{&m_ListPage, kListId, 216}, {&m_AttributesPage, kAttributesId, 161}, {&m_SectionsPage, kSectionsId, 237}};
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
  m_Tabs.RemoveAllTabs();
  for (CWindow* page : {static_cast<CWindow*>(&m_ListPage), static_cast<CWindow*>(&m_AttributesPage),
                        static_cast<CWindow*>(&m_SectionsPage), static_cast<CWindow*>(&m_Tabs)})
    if (page->IsValidWindow()) page->DestroyWindow();
  CWindow::DestroyWindow();
}

void CRouteUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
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
  if (!stream->ReadI32(page)) return true;
  m_Page = page;
  m_ListPage.LoadState(stream);
  m_SectionsPage.LoadState(stream);
  return true;
}

}  // namespace gnx

namespace qrl {

CRouteUtility::CRouteUtility() {
  m_Window.SetOwner(this);
  SetStyle(0);
}

CRouteUtility::~CRouteUtility() { m_Window.DestroyWindow(); }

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
  return IsActive() || (route && route->GetCurrentRoute());
}

void CRouteUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CRouteUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

void CRouteUtility::SendToQuery(const char16_t* name, int64_t p1, int64_t p2, int64_t* result) {
  int64_t ignored = 0;
  CQuorlanGraphUtility* route = GetRouteTool();
  if (gnx::CAnyUtility* query = route ? route->GetQueryUtility() : nullptr)
    query->RunMessage(name, this, result ? result : &ignored, p1, p2);
}

void CRouteUtility::LoadBitmaps() {
  if (m_Pictures.GetCount() > 0) return;
  const auto instance = static_cast<uint32_t>(GetResourceInstance());
  for (int32_t id : {kBmpPassagePicture0, kBmpPassagePicture1, kBmpPassagePicture2, kBmpPassagePicture3,
                     kBmpPassagePicture4, kBmpPassagePicture5}) {
    auto* bitmap = new gnx::CBitmap;
    if (const uint32_t handle = gnxsys::_LoadBitmap(instance, id)) bitmap->AttachHandle(handle);
    m_Pictures.Append(bitmap);
  }
  if (!m_LockPicture.GetHandle())
    if (const uint32_t handle = gnxsys::_LoadBitmap(instance, 218)) m_LockPicture.AttachHandle(handle);
}

bool CRouteUtility::DoActivate() {
  LoadBitmaps();
  CQuorlanGraphUtility* route = GetRouteTool();
  gnx::CLayerView* view = route ? route->GetRoutesLayer() : nullptr;
  m_RoutesTable = view ? view->GetLayer() : nullptr;
  m_CurrentRoute = route ? route->GetCurrentRoute() : nullptr;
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
  if (m_Window.IsValidWindow() && m_Window.HandleCommand(id, object)) return true;
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (id == kDeleteMarked) {
    gnx::CVector<uint32_t> rows;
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
      if (answer == 1) DeleteRoutes(rows);
    }
    return true;
  }
  if (id == kUnselectAll) {
    gnx::CVector<int32_t> marked;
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
    return false;
  }
  command->SetChecked(false);
  return true;
}

void CRouteUtility::CreateCommands() {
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
  if (position < 0) return nullptr;
  CQuorlanGraphUtility* route = GetRouteTool();
  if (route) route->GetRoutesLayer();
  gnx::CBTreeIndex* index = route ? route->GetRoutesIndex() : nullptr;
  if (index) {
    if (!m_RoutesTable || static_cast<uint32_t>(position) >= m_RoutesTable->GetCount()) return nullptr;
    return dynamic_cast<gnx::CRoute*>(index->GetInstance(static_cast<uint32_t>(position)));
  }
  if (!m_RoutesTable || static_cast<uint32_t>(position) >= m_RoutesTable->GetCount()) return nullptr;
  return dynamic_cast<gnx::CRoute*>(m_RoutesTable->GetRecord(static_cast<uint32_t>(position)));
}

int32_t CRouteUtility::WalkTo(gnx::CAnyObject* found) {
  gnx::CBTreeIndex* index = GetRouteTool()->GetRoutesIndex();
  int32_t count = 0;
  gnx::CBTreeIndex::TIterator it;
  for (gnx::CAnyObject* record = index->GetFirst(it); record && record != found; record = index->GetNext(it)) ++count;
  return count;
}

int32_t CRouteUtility::IndexOfRoute(gnx::CRoute* route) {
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
  return WalkTo(index->SetCurrent(&name, it, true));
}

void CRouteUtility::SetCurrentRoute(gnx::CRoute* route) {
  if (m_CurrentRoute.Get() != route) m_Window.GetSectionsPage().SetRoute(nullptr);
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
    gnx::CPtrArray<gnx::CRoute> routes;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) {
      last = static_cast<int32_t>(rows[i]);
      if (gnx::CRoute* route = GetRouteAt(static_cast<int32_t>(rows[i]) - 1)) routes.Append(route);
    }
    for (uint32_t i = 0; i < routes.GetCount(); ++i) {
      SendToQuery(msg::kRemoveItem, Whole(m_RoutesTable.Get()), Whole(routes.GetAt(i)));
      m_RoutesTable->RemoveRecord(routes.GetAt(i));
    }
    scope.Commit();
  }
  m_CurrentRoute = nullptr;
  if (CQuorlanGraphUtility* route = GetRouteTool()) route->SetCurrentRoute(nullptr);
  int64_t ignored = 0;
  RunMessage(msg::kSetCurrentObject, this, &ignored);
  gnx::CRouteListWnd& list = m_Window.GetListPage();
  list.RefreshList();
  const int32_t count = list.RowCount();
  const int32_t row = last < count ? last : count >= 2 ? 1 : -1;
  list.SelectRouteRow(row, true);
  list.RefreshList();
}

bool CRouteUtility::GetItemBitmap(int32_t item, gnx::CBitmap& bitmap) {
  CQuorlanGraphUtility* tool = GetRouteTool();
  gnx::CRoute* route = tool ? tool->GetCurrentRoute() : nullptr;
  if (!route) return false;
  gnx::CAnyObject* object = route->GetItem(static_cast<uint32_t>(item));
  if (auto* terminal = dynamic_cast<gnx::CTerminalRouteNode*>(object)) {
    terminal->GetGraphPointBitmap(bitmap);
  } else if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(object)) {
    if (auto* from = dynamic_cast<gnx::CRouteNode*>(edge->GetNodeFrom())) bitmap.AttachHandle(from->GetBitmap());
  }
  return true;
}

}  // namespace qrl
