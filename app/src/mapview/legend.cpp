// The map legend: the layers in view, grouped by kind, each with a sample of its style.
#include "mapview/legend.h"

#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/query_context.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/address.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "gnxgraphics/scaler.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

constexpr int32_t kTextAlignment = 9;      // left and top
constexpr int32_t kHeadingAlignment = 33;  // left and bottom
constexpr int32_t kMemoryFontHeight = 8;

}  // namespace

// The grid answers its own notifications, reflected back to it: OnGetCellText supplies the text of
// column 1, OnDrawCell paints the sample in column 0, and OnPrepareCell gives headings their own
// canvas.
GNX_BEGIN_MESSAGE_MAP(CQuorlanMapLegendUtilityWnd, CGridCtrl)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, OnGetCellText)
  GNX_ON_NOTIFY_REFLECT(GRIDN_POSTPAINT, OnDrawCell)
  GNX_ON_NOTIFY_REFLECT(GRIDN_PREPAINT, OnPrepareCell)
GNX_END_MESSAGE_MAP()

CQuorlanMapLegendUtilityWnd::CQuorlanMapLegendUtilityWnd() : CGridCtrl(0, 0, true, true) {}

CQuorlanMapLegendUtilityWnd::~CQuorlanMapLegendUtilityWnd() = default;

// Returns 0 when there is no owner, which OnCreate turns into a null pointer; AddLayer and the
// layer loop test for that.
int64_t CQuorlanMapLegendUtilityWnd::Ask(const char16_t* name) {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(name, this, &result);
  return result;
}

LRESULT CQuorlanMapLegendUtilityWnd::OnCreate(LPARAM createStruct) {
  if (CGridCtrl::OnCreate(createStruct) == -1) return -1;
  m_Canvas = reinterpret_cast<CCanvas*>(static_cast<intptr_t>(Ask(qrl::msg::kGetCanvas)));
  m_MapView = reinterpret_cast<CMapView*>(static_cast<intptr_t>(Ask(qrl::msg::kGetMapView)));

  SetHasSizeInfo(true);
  SetColHeader(false);
  SetRowHeader(false);
  SetGridLines(false);
  SetColumnCount(2);
  SetColumnAlignment(1, kTextAlignment);
  const HDC screen = ::GetDC(0);
  const int32_t dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ::ReleaseDC(0, screen);
  // The sample column is 55 pixels at 96 dpi, scaled and rounded to the nearest pixel: at 144 dpi
  // (7920 + 48) / 96 gives 83.
  SetColumnWidth(0, (55 * dpi + 48) / 96, false);
  SetFittingColumn(1);
  SetCustomDraw(true, 0);
  // Rows need heights of their own, because BuildRows makes the headings taller than the layer
  // rows.
  SetOneRowHeight(false);
  SetRowCount(0);
  EnableFocusCell(false);

  // The indexes must be -1 before Reset runs, since it shrinks each row they name.
  for (int32_t& row : m_HeaderRows) row = -1;
  for (CPtrArray<CLayerView>& group : m_Groups) group.Clear();
  GetMemoryFont()->SetHeight(kMemoryFontHeight);

  CWaitCursor wait;
  Reset();
  if (m_MapView) {
    CMapView::TLayerIterator it;
    while (CLayerView* view = m_MapView->GetNextLayer(it)) AddLayer(view);
  }
  BuildRows();
  return 1;
}

void CQuorlanMapLegendUtilityWnd::Reset() {
  // Takes back the extra height BuildRows added, while m_HeaderRows still tells which rows are
  // headings. Only then do the rows and the indexes go.
  for (int32_t row : m_HeaderRows)
    if (row >= 0) SetRowHeight(row, GetRowHeight(row) - kHeadingExtra);
  SetRowCount(0);
  for (int32_t& row : m_HeaderRows) row = -1;
  for (CPtrArray<CLayerView>& group : m_Groups) group.Clear();
  // Samples run parallel to the text group m_Groups[3], so the two are always cleared together.
  m_Samples.Clear();
}

// Puts a layer into the legend only if it is shown, draws something at the current scale and has
// an object in the visible box. The legend thus describes the map as it stood when the window was
// created.
void CQuorlanMapLegendUtilityWnd::AddLayer(CLayerView* view) {
  if (!view || !m_Canvas || !(view->IsVisible() || view->IsAutoSign())) return;
  const int32_t scale = m_Canvas->GetScaler()->GetRatio();
  const uint32_t mask = view->GetTools()->DefinePrimitivesInRange(scale);
  if (mask == 0) return;
  CAnyObject* sample = FindSampleObject(view);
  if (!sample) return;
  // A layer joins each group whose kinds its mask contains, so one that draws both areas and texts
  // gets two rows.
  for (int g = 0; g < kGroups; ++g) {
    if (!(mask & kGroupKinds[g])) continue;
    m_Groups[g].Append(view);
    // Appended together with the view, so that SampleText finds the object at the view's own
    // index.
    if (g == 3) m_Samples.Append(sample);
  }
}

// Looks in two steps: a query by the visible rectangle collects candidates, then their geometry is
// tested against the same box as a polygon. A null result keeps the layer out of the legend.
CAnyObject* CQuorlanMapLegendUtilityWnd::FindSampleObject(CLayerView* view) {
  CLayer* layer = view ? view->GetLayer() : nullptr;
  if (!layer || !m_Canvas) return nullptr;
  const TLongRect box = m_Canvas->GetScaler()->GetVisibleBox();
  CPtr<CRect> screen(new CRect(box));
  CPtr<CPolygon> area(new CPolygon);
  area->FromRect(box.MinX, box.MinY, box.MaxX, box.MaxY);
  CPtr<CPtrArray<CAnyObject>> found(new CPtrArray<CAnyObject>);
  if (!layer->SelectByRect(screen.Get(), found.Get(), CQueryContext::opIntersect)) return nullptr;
  view->GetAlias(m_Text, -1);
  if (found->GetCount() == 0) return nullptr;
  // For such layers the first candidate is taken without a geometry test.
  if (view->IsAutoSign()) return found->GetAt(0);
  CField* geoField = layer->GetGeoField();
  for (uint32_t i = found->GetCount(); i-- > 0;) {
    CAnyObject* object = found->GetAt(i);
    CGeoType* geometry = nullptr;
    // The geometry may belong to what this holds, so it has to live until the test below is done.
    CAnyPtr value;
    // A layer with a geometry field keeps the shape in that field; otherwise it is taken from the
    // object itself. Candidates without a shape are passed over.
    if (geoField) {
      if (geoField->GetField(object, value)) geometry = dynamic_cast<CGeoType*>(value.DoGetInstance());
    } else {
      geometry = CGeoType::GetGeoType(object);
    }
    if (!geometry) continue;
    CGeoType::TIntersect kind = CGeoType::itNone;
    if (area->IsIntersect(geometry, &kind) || kind == CGeoType::itApart) return object;
  }
  return nullptr;
}

// Each group that has layers takes one heading row and one row per layer. With 2, 0, 3 and 1
// layers the headings stand in rows 0, 3 and 7, the empty group keeps -1, and there are 9 rows.
void CQuorlanMapLegendUtilityWnd::BuildRows() {
  int32_t rows = 0;
  for (int g = 0; g < kGroups; ++g) {
    const int32_t k = static_cast<int32_t>(m_Groups[g].GetCount());
    if (k == 0) continue;
    m_HeaderRows[g] = rows;
    rows += k + 1;
  }
  SetRowCount(rows);
  // Heights are set after SetRowCount, because the rows have to exist first. Reset subtracts the
  // same amount.
  for (int32_t row : m_HeaderRows)
    if (row >= 0) SetRowHeight(row, GetRowHeight(row) + kHeadingExtra);
}

// Walks the groups in the order BuildRows laid them out. With 2, 0, 3 and 1 layers, row 5 passes
// the first group (5 - 3 = 2) and the empty one, and is the second layer of group 2. For a heading
// the result is null and kind may name an empty group before it, so kind counts only together with
// a layer.
CLayerView* CQuorlanMapLegendUtilityWnd::RowToLayer(int32_t row, int32_t& kind) {
  int32_t r = row;
  for (int g = 0; g < kGroups; ++g) {
    const int32_t k = static_cast<int32_t>(m_Groups[g].GetCount());
    if (r <= k) {
      kind = g;
      return r >= 1 ? m_Groups[g].GetAt(static_cast<uint32_t>(r - 1)) : nullptr;
    }
    if (k > 0) r -= k + 1;
  }
  return nullptr;
}

int32_t CQuorlanMapLegendUtilityWnd::HeadingGroup(int32_t row) const {
  // Empty groups hold -1 and are skipped, so a negative row never matches one of them.
  for (int g = 0; g < kGroups; ++g)
    if (m_HeaderRows[g] >= 0 && m_HeaderRows[g] == row) return g;
  return -1;
}

void CQuorlanMapLegendUtilityWnd::OnGetCellText(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iColumn != 1 || !(nm->mask & GNF_TEXT)) return;
  const int32_t group = HeadingGroup(nm->iRow);
  if (group >= 0) {
    // The heading texts must have consecutive string numbers in the order of the groups.
    m_Text = qrl::LoadProgramString(kFirstHeadingText + static_cast<uint32_t>(group));
  } else {
    int32_t kind = 0;
    CLayerView* view = RowToLayer(nm->iRow, kind);
    if (!view) return;
    view->GetAlias(m_Text, -1);
  }
  // The grid receives a pointer into m_Text, not a copy. A local string would be gone when this
  // handler returns, hence the member.
  nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
  *result = 1;
}

void CQuorlanMapLegendUtilityWnd::OnDrawCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iColumn != 0 || HeadingGroup(nm->iRow) >= 0) return;
  *result = 1;
  int32_t kind = -1;
  CLayerView* view = RowToLayer(nm->iRow, kind);
  // The notification carries the canvas and the cell rectangle as plain numbers. If either is
  // missing, or the row has no layer, the cell stays without a sample.
  auto* canvas = reinterpret_cast<CCanvas*>(nm->lParam);
  auto* cell = reinterpret_cast<CRect*>(nm->lParam2);
  if (!view || !canvas || !cell) return;
  CGeoTools* tools = view->GetTools();
  CRect r(cell->GetMinX(), cell->GetMinY(), cell->GetMaxX(), cell->GetMaxY());
  // Leaves a margin of 4 pixels at the sides and 2 above and below. A cell of 55 by 20 gives 4 to
  // 51 and 2 to 18, with its centre at 27, 10.
  r.Inflate(-4, -2);
  const int32_t cx = (r.GetMinX() + r.GetMaxX()) / 2, cy = (r.GetMinY() + r.GetMaxY()) / 2;
  switch (kind) {
    case 0: {
      CRegion* clip = canvas->GetRegion();
      // The sample is clipped to its cell, and the former region must be restored before leaving,
      // or the cells painted next would be clipped to this one.
      clip->SaveRegion(canvas);
      clip->Create(r.GetMinX(), r.GetMinY(), r.GetMaxX(), r.GetMaxY(), canvas);
      tools->ExportToCanvas(static_cast<int32_t>(kGroupKinds[0]), canvas);
      canvas->Rectangle(r.GetMinX(), r.GetMinY(), r.GetMaxX() - 1, r.GetMaxY() - 1);
      clip->RestoreRegion(canvas);
      break;
    }
    case 1:
      tools->ExportToCanvas(static_cast<int32_t>(kGroupKinds[1]), canvas);
      // A wide map line would fill the cell, so the sample is limited; the layer's own tools are
      // not changed, only the canvas pen.
      if (canvas->GetPen()->GetWidth() > kWidestSampleLine) canvas->GetPen()->SetWidth(kWidestSampleLine);
      canvas->MoveTo(r.GetMinX(), cy);
      canvas->LineTo(r.GetMaxX(), cy);
      break;
    case 2: {
      tools->ExportToCanvas(static_cast<int32_t>(kGroupKinds[2]), canvas);
      CPtr<CGeoPoint> point(new CGeoPoint(static_cast<TCoord>(cx), static_cast<TCoord>(cy)));
      point->DoPaint(canvas, nullptr);
      break;
    }
    case 3: {
      // Exporting the layer's tools replaces the font. The height is remembered and put back, so
      // the sample shows the layer's face at the size that fits the row. SampleText has to run
      // after this, as it measures in the font now set.
      const int32_t height = canvas->GetFont()->GetHeight();
      tools->ExportToCanvas(static_cast<int32_t>(kGroupKinds[3]), canvas);
      canvas->GetFont()->SetHeight(height);
      SampleText(view, m_Text, canvas, cell->GetMaxX() - r.GetMinX());
      canvas->OutText(&m_Text, r.GetMinX(), r.GetMinY());
      break;
    }
    default: break;
  }
}

// Addresses show their number, other objects their inscription. The fallback sample stands in when
// there is no text or it is wider than the room. A view outside the text group leaves the text
// unchanged.
void CQuorlanMapLegendUtilityWnd::SampleText(CLayerView* view, CString& text, CCanvas* drawing, int32_t room) {
  uint32_t at = 0;
  while (at < m_Groups[3].GetCount() && m_Groups[3].GetAt(at) != view) ++at;
  if (at >= m_Groups[3].GetCount() || at >= m_Samples.GetCount()) return;
  CAnyObject* object = m_Samples.GetAt(at);
  if (auto* address = dynamic_cast<CAddress*>(object)) {
    address->GetNumber(text);
  } else if (!object || !object->GetInscription(text) || text.IsEmpty()) {
    text = kFallbackSample;
  }
  // Measured in the font it is drawn in: the layer's face and weight can be wider than
  // the window's.
  CCanvas* measure = drawing ? drawing : GetCanvas();
  // A negative room stands for the full width of the sample column.
  if (room < 0) room = GetColumnWidth(0);
  if (measure->GetTextWidth(&text) > room) text = kFallbackSample;
}

void CQuorlanMapLegendUtilityWnd::OnPrepareCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (nm->iColumn != 1 || HeadingGroup(nm->iRow) < 0) return;
  // The heading canvas is set up once: bold is the sign that it was done. The first painting
  // canvas lends its settings, and then the font is changed.
  if (!m_HeaderCanvas.GetFont()->GetBold()) {
    if (auto* canvas = reinterpret_cast<CCanvas*>(nm->lParam)) m_HeaderCanvas.ApplyCanvas(canvas, false);
    CFont* font = m_HeaderCanvas.GetFont();
    font->SetBold(true);
    font->SetUnderlined(true);
    font->SetAlignment(kHeadingAlignment);
  }
  // From here on the grid paints this cell with the heading canvas instead of its own.
  nm->lParam = reinterpret_cast<intptr_t>(&m_HeaderCanvas);
  *result = 1;
}

}  // namespace gnx

namespace qrl {

CQuorlanMapLegendUtility::CQuorlanMapLegendUtility() {
  // The window asks its owner for the canvas and the view while it is being created, so the owner
  // has to be set before that.
  m_Window.SetOwner(this);
  SetStyle(0);
}

CQuorlanMapLegendUtility::~CQuorlanMapLegendUtility() = default;

bool CQuorlanMapLegendUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CQuorlanMapLegendUtility::DoDeactivate() {
  // The groups and samples point to layer views and map objects, and should not be kept once the
  // tool has stopped.
  m_Window.Reset();
  return true;
}

void CQuorlanMapLegendUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kShowMap, 0, kCmdFindObjects, kCmdNotepad, kCmdSelectedObjects, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Clear();
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CQuorlanMapLegendUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CQuorlanMapLegendUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

// The base class answers first. Of the remaining commands only kShowMap is known here, and it is
// available whenever the legend is.
bool CQuorlanMapLegendUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command || command->GetCommandId() != kShowMap) return false;
  command->SetEnabled(true);
  command->SetChecked(false);
  return true;
}

}  // namespace qrl
