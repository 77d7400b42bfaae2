// The administration tool's "Attributes" pages of a database and of a map view.
#include "admin/dba_property_wnd.h"

#include <algorithm>
#include <iterator>

#include "admin/dba_utility.h"
#include "dba_common.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/modificator.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/transactor.h"
#include "gnx/version.h"
#include "gnxforms/layout_map.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/bitmap.h"
#include "gnxsys/exception.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/window.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

constexpr uint32_t kPageColour = 14073525;
constexpr int32_t kFontHeight = 8;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr auto kFactAlignment = static_cast<CFont::TAlignment>(17);
// Images 0 to 3 of both grids.
constexpr int32_t kBitmaps[] = {qrl::kBmpBlank, qrl::kBmpGreenStar, qrl::kBmpRedStar, qrl::kBmpPadlock};
constexpr int32_t kFactImage = 3;
constexpr const char16_t* kBasicMaps = u"Basic Maps";
// Row texts: the name (string 22 less its colon), then the database's code, key,
// storage and version, or the map view's corners.
constexpr uint32_t kNameText = qrl::kStrNameLabel;
constexpr uint32_t kDatabaseTexts[] = {kNameText, qrl::kStrCode, qrl::kStrKey, qrl::kStrStorage, qrl::kStrVersion};
constexpr uint32_t kMapviewTexts[] = {kNameText, qrl::kStrMinX, qrl::kStrMinY, qrl::kStrMaxX, qrl::kStrMaxY};

CString RowText(uint32_t id) {
  CString text = qrl::LoadProgramString(id);
  if (id == kNameText && text.GetLength() > 0) text.Delete(text.GetLength() - 1, 1);
  return text;
}

void FillPage(CWindow* window, CCanvas* canvas) {
  if (!canvas) return;
  RECT client{};
  ::GetClientRect(window->GetHandle(), &client);
  const HBRUSH brush = ::CreateSolidBrush(kPageColour);
  ::FillRect(canvas->GetDevice(), &client, brush);
  ::DeleteObject(brush);
}

// The grid under margins of 2 (scaled), sized by its own limits.
const TWinrect* FactLayout(TWinrect (&map)[4], bool& built, int32_t gridID) {
  if (built) return map;
  CacheScreenDpi();
  using namespace layout;
  // The closing records carry the spacer id -1, as the page's first maps had them.
  const TWinrect records[4] = {Column(Margins(ScaleX(2), ScaleY(2))), ToFit(gridID), Record(kWinrectGroupEnd, -1),
                               Record(0, -1)};
  std::copy(std::begin(records), std::end(records), map);
  built = true;
  return map;
}

// Two columns of facts under a row header; column 1 holds the values. Every value cell
// is read-only here: the one that may be edited is opened by its page.
bool BuildFactGrid(CWindow* page, CGridCtrl& grid, int32_t id, const uint32_t (&texts)[5], bool mapView) {
  if (!grid.Create(nullptr, page, id)) return false;
  dba::SetHeaderColours(grid);
  grid.SetColHeader(false);
  grid.SetRowHeader(true);
  grid.SetColumnCount(2);
  grid.SetRowCount(5);
  grid.ShowScrollBar(static_cast<TOrientation>(4), false);
  grid.ShowScrollBar(static_cast<TOrientation>(8), false);
  grid.SetGridLines(true);
  grid.EnableRowResize(false);
  grid.EnableColResize(false);
  CacheScreenDpi();
  grid.SetColumnWidth(0, ScaleX(100), false);
  grid.SetFittingColumn(1);
  grid.SetHasSizeInfo(true);
  grid.SetColumnAlignment(0, kFactAlignment);
  grid.SetColumnAlignment(1, kFactAlignment);
  grid.SetColumnType(1, ccAnyType);
  grid.SetEditable(true);
  CPtrArray<CBitmap>* images = grid.GetBitmapArray();
  for (int32_t bitmapID : kBitmaps) {
    CPtr<CBitmap> bitmap(new CBitmap);
    bitmap->Create(static_cast<uint32_t>(qrl::GetResourceInstance()), bitmapID);
    images->Append(bitmap.Get());
  }
  grid.SetTransparentBitmaps(true, kWhite);
  if (mapView) grid.SetTransparentHeaderBitmaps(true, kWhite);
  grid.GetMemoryFont()->SetHeight(kFontHeight);
  for (int32_t row = 0; row < 5; ++row) {
    grid.SetRowText(row, RowText(texts[row]).GetBuffer());
    // The name of a map view gets its image from its value.
    if (!(mapView && row == 0)) grid.SetRowImage(row, kFactImage);
    grid.SetCellType(row, 1, ccText);
  }
  return true;
}

void ClearColumn(CGridCtrl& grid) {
  for (int32_t row = 0; row < grid.GetRowCount(); ++row) grid.SetCellText(row, 1, u"");
}

// Map units to longitude and latitude. A plane projection converts plane
// coordinates, which are the map's units through its from-database set; the simple
// projection's conversion is that set itself.
void ToGeographic(const CAnyProjection& projection, double x, double y, double& lon, double& lat) {
  double px = x, py = y;
  if (!dynamic_cast<const CSimpleProjection*>(&projection)) {
    const CAnyProjection::TTransformKoef k = projection.GetFromDBKoef();
    px = k.Cx + k.Ax * x + k.Bx * y;
    py = k.Cy + k.By * x + k.Ay * y;
  }
  projection.ConvertToGeoProjection(px, py, lon, lat);
}

}  // namespace

// --- the database ---

GNX_BEGIN_MESSAGE_MAP(CQuorlanDBPropertyWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
GNX_END_MESSAGE_MAP()

CQuorlanDBPropertyWnd::CQuorlanDBPropertyWnd() : m_Grid(0, 0, true, true) {}

CQuorlanDBPropertyWnd::~CQuorlanDBPropertyWnd() = default;

qrl::CQuorlanDBAUtility* CQuorlanDBPropertyWnd::Tool() { return dynamic_cast<qrl::CQuorlanDBAUtility*>(GetOwner()); }

bool CQuorlanDBPropertyWnd::GetSizeInfo(TSizeinfo& info, int32_t index) {
  return index == kGridID ? m_Grid.GetSizeInfo(info, -1) : false;
}

const TWinrect* CQuorlanDBPropertyWnd::GetLayoutMap() {
  static TWinrect map[4];
  static bool built = false;
  return FactLayout(map, built, kGridID);
}

LRESULT CQuorlanDBPropertyWnd::OnCreate(LPARAM createStruct) {
  if (!BuildFactGrid(this, m_Grid, kGridID, kDatabaseTexts, false)) return -1;
  return CWindow::OnCreate(createStruct);
}

bool CQuorlanDBPropertyWnd::OnEraseBkgnd(CCanvas* canvas) {
  FillPage(this, canvas);
  return true;
}

void CQuorlanDBPropertyWnd::OnSetFocus(CWindow*) {
  if (m_Grid.IsValidWindow()) m_Grid.SetFocus();
}

void CQuorlanDBPropertyWnd::ClearValues() { ClearColumn(m_Grid); }

void CQuorlanDBPropertyWnd::ShowProperties() {
  ClearValues();
  qrl::CQuorlanDBAUtility* tool = Tool();
  CDatabaseProxy* proxy = tool ? tool->GetDBProxy() : nullptr;
  if (proxy && m_Grid.GetRowCount() == kRows) {
    CString name;
    proxy->GetName(name);
    m_Grid.SetCellText(0, 1, name.GetBuffer());
    m_Grid.SetCellText(1, 1, CString::Format(static_cast<double>(proxy->GetBaseID()), 10, 0, 0, false).GetBuffer());
    if (const CString* storage = proxy->GetStorageName()) m_Grid.SetCellText(3, 1, storage->GetBuffer());
    try {
      // The tree opened the database when it listed it; an unopened one has no version
      // to show.
      CDatabase* database = proxy->IsConnected() ? proxy->GetDatabase() : nullptr;
      if (CVersion* version = database ? database->GetVersion() : nullptr)
        m_Grid.SetCellText(4, 1, version->GetVersion().GetBuffer());
    } catch (const gnxsys::CException&) {
      // The row stays empty.
    }
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// --- the map view ---

GNX_BEGIN_MESSAGE_MAP(CQuorlanMapviewPropertyWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_NOTIFY(LVN_ENDLABELEDITW, kGridID, OnEndEdit)
GNX_END_MESSAGE_MAP()

CQuorlanMapviewPropertyWnd::CQuorlanMapviewPropertyWnd() : m_Grid(0, 0, true, true) {}

CQuorlanMapviewPropertyWnd::~CQuorlanMapviewPropertyWnd() = default;

qrl::CQuorlanDBAUtility* CQuorlanMapviewPropertyWnd::Tool() {
  return dynamic_cast<qrl::CQuorlanDBAUtility*>(GetOwner());
}

bool CQuorlanMapviewPropertyWnd::GetSizeInfo(TSizeinfo& info, int32_t index) {
  return index == kGridID ? m_Grid.GetSizeInfo(info, -1) : false;
}

const TWinrect* CQuorlanMapviewPropertyWnd::GetLayoutMap() {
  static TWinrect map[4];
  static bool built = false;
  return FactLayout(map, built, kGridID);
}

LRESULT CQuorlanMapviewPropertyWnd::OnCreate(LPARAM createStruct) {
  if (!BuildFactGrid(this, m_Grid, kGridID, kMapviewTexts, true)) return -1;
  return CWindow::OnCreate(createStruct);
}

bool CQuorlanMapviewPropertyWnd::OnEraseBkgnd(CCanvas* canvas) {
  FillPage(this, canvas);
  return true;
}

void CQuorlanMapviewPropertyWnd::OnSetFocus(CWindow*) {
  if (m_Grid.IsValidWindow()) m_Grid.SetFocus();
}

void CQuorlanMapviewPropertyWnd::ClearValues() { ClearColumn(m_Grid); }

void CQuorlanMapviewPropertyWnd::ShowProperties() {
  ClearValues();
  qrl::CQuorlanDBAUtility* tool = Tool();
  CMapView* view = tool ? tool->GetMapView() : nullptr;
  if (view && m_Grid.GetRowCount() == kRows) {
    const CString& name = view->GetName();
    m_Grid.SetCellText(0, 1, name.GetBuffer());
    m_Grid.SetRowImage(0, name.IsEmpty() ? kRefusedNameImage : kNameImage);
    m_Grid.SetCellType(0, 1, ccEdit);
    try {
      // Without a projection of its own the map's units stand for themselves.
      const CAnyProjection* projection = view->GetProjectionOrDefault();
      const CRect& bounds = view->GetBoundsRect();
      double lon = 0, lat = 0;
      ToGeographic(*projection, bounds.GetMinX(), bounds.GetMinY(), lon, lat);
      m_Grid.SetCellText(1, 1, qrl::CQuorlanDBAUtility::FormatCoordinate(lon, false).GetBuffer());
      m_Grid.SetCellText(2, 1, qrl::CQuorlanDBAUtility::FormatCoordinate(lat, true).GetBuffer());
      ToGeographic(*projection, bounds.GetMaxX(), bounds.GetMaxY(), lon, lat);
      m_Grid.SetCellText(3, 1, qrl::CQuorlanDBAUtility::FormatCoordinate(lon, false).GetBuffer());
      m_Grid.SetCellText(4, 1, qrl::CQuorlanDBAUtility::FormatCoordinate(lat, true).GetBuffer());
    } catch (const gnxsys::CException&) {
      // A projection that cannot convert leaves the corners empty.
      for (int32_t row = 1; row < kRows; ++row) m_Grid.SetCellText(row, 1, u"");
    }
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CQuorlanMapviewPropertyWnd::OnEndEdit(NMHDR* header, LRESULT* result) {
  if (result) *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  // Only the name cell is a name: an edit elsewhere (no cell but that one opens an
  // editor) would otherwise rename the map to a coordinate's text.
  if (!nm || nm->iRow != 0 || nm->iColumn != 1) return;
  Rename(CString(nm->pszText ? nm->pszText : u""));
}

bool CQuorlanMapviewPropertyWnd::SiblingHasName(CMapView* view, const CString& name) {
  CRef<CMapView>& basic = view->GetBasicMap();
  if (basic.IsExist()) {
    // A sub-map: the other sub-maps of its parent.
    CMapView* parent = basic.Get();
    if (!parent || !parent->GetSubMapViews().IsExist()) return false;
    CArray<CMapView>* subs = parent->GetSubMapViews().Get();
    for (uint32_t i = 0; i < subs->GetCount(); ++i) {
      CMapView* sibling = subs->GetAt(i);
      if (sibling && sibling != view && sibling->GetName().IsEqual(name, true)) return true;
    }
    return false;
  }
  // A top-level map: the other maps of its database's "Basic Maps". The map came from
  // there, so the package is only looked up.
  qrl::CQuorlanDBAUtility* tool = Tool();
  CDatabaseProxy* proxy = tool ? tool->GetDBProxy() : nullptr;
  CDatabase* database = proxy && proxy->IsConnected() ? proxy->GetDatabase() : nullptr;
  CPackage* objects = database ? database->GetObjectPackage() : nullptr;
  CPackage* maps = objects ? objects->GetPackage(CString(kBasicMaps), false) : nullptr;
  CArray<CAnyObject>* list = maps ? maps->GetObjects() : nullptr;
  for (uint32_t i = 0; list && i < list->GetCount(); ++i) {
    auto* sibling = dynamic_cast<CMapView*>(list->GetAt(i));
    if (sibling && sibling != view && sibling->GetName().IsEqual(name, true)) return true;
  }
  return false;
}

bool CQuorlanMapviewPropertyWnd::Rename(const CString& text) {
  if (m_Grid.GetRowCount() != kRows) return false;
  m_Grid.SetCellText(0, 1, text.GetBuffer());
  auto refuse = [this]() {
    m_Grid.SetRowImage(0, kRefusedNameImage);
    return false;
  };
  if (text.IsEmpty()) return refuse();
  qrl::CQuorlanDBAUtility* tool = Tool();
  CMapView* view = tool ? tool->GetMapView() : nullptr;
  if (!view) return refuse();
  try {
    // A sibling that cannot be read leaves the name unchecked: it is not taken.
    if (SiblingHasName(view, text)) return refuse();
  } catch (const gnxsys::CException&) {
    return refuse();
  }
  if (!dba::MayAdminister()) {
    refuse();
    dba::ShowNoRights(GetHandle());
    return false;
  }
  CNamedTransaction* transaction = dba::Transaction();
  bool renamed = false;
  try {
    CTransactor scope(transaction);
    CModificator guard(view);
    view->GetName().SetBuffer(text);
    renamed = true;
  } catch (const gnxsys::CException&) {
    renamed = false;
  }
  if (!renamed) {
    transaction->Rollback();
    return refuse();
  }
  transaction->Commit();
  m_Grid.SetRowImage(0, kNameImage);
  int64_t result = 0;
  tool->RunMessage(qrl::msg::kUpdateTree, this, &result);
  return true;
}

}  // namespace gnx
