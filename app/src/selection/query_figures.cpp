// The selected-objects manager's map-window handler, its selection figures drawn over
// the map, and selecting the records a geometry meets.
#include <vector>

#include "gnx/bitset.h"
#include "gnx/query_context.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/scaler.h"
#include "platform/focus.h"
#include "query_internal.h"
#include "selection/mapper_wnd_event.h"
#include "selection/query_utility.h"
#include "shell/quorlan_command.h"
#include "shell/tool_messages.h"

namespace qrl {

using selection::Whole;

namespace {

// Passes the map window's pointer and focus events to the selection manager while a figure is
// being made, draws that figure over the map, and selects the records a geometry meets. The event
// handlers that forward do so before running the base window handling. Drawing shows the previous
// and the current figure, each with its own pair of scales. Selecting reads the Ctrl key and the
// tolerance once, then goes layer by layer, each adding its changed areas to one shared rectangle,
// which is redrawn at the end if asked and returned.
constexpr int32_t kPolygon = 0x400, kAreaCircle = 0x401, kPoint = 0x1000;
constexpr int kControlKey = 17;
constexpr int32_t kFigureBrush = 0x2E2E2E, kFigurePen = 0xFFFFFF;
constexpr int32_t kSolid = 1, kXorRop = 1;

// Outside states 2 to 6 the manager hears nothing of the window's events, and they only get the
// base handling.
bool IsFigureState(int32_t state) { return state >= 2 && state <= 6; }

// The redraw rectangle of the record's geometry added to rect; nothing without one.
void AddRedrawRect(gnx::CRect* rect, gnx::CAnyObject* record) {
  gnx::CGeoType* geometry = record ? gnx::CGeoType::GetGeoType(record) : nullptr;
  gnx::CRect box;
  if (geometry && geometry->GetRedrawMbr(box, nullptr, nullptr, false)) rect->Unite(box);
}

// Every record of layer whose position is set in bits, in increasing positions.
template <class F>
void ForEachSet(const gnx::CBitset& bits, F call) {
  uint32_t position = 0;
  // The search resumes one past the last hit: bits 2 and 5 give calls for 2 and 5, then a search
  // from 6 that ends the loop.
  for (uint32_t from = 0; bits.FindNext(true, from, position); from = position + 1) call(position);
}

}  // namespace

// --- the handler ---

void CMapperWndEvent::Forward(int32_t id, gnx::CAnyObject* point) {
  if (!m_Manager || !IsFigureState(m_Manager->GetState())) return;
  gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(nullptr, nullptr, id, nullptr));
  // The command's result is not looked at, so the manager cannot keep an event from the base
  // handling that follows.
  m_Manager->OnCommand(command.Get(), point);
  command.Remove();
}

bool CMapperWndEvent::DoMouseDown(uint32_t flags, gnx::CPoint& point) {
  Forward(kPenDown, &point);
  return gnx::CWindowEventEx::DoMouseDown(m_Events.GetEvents(), nullptr, flags, point);
}

bool CMapperWndEvent::DoMouseMove(uint32_t flags, gnx::CPoint& point) {
  Forward(kPenMove, &point);
  return gnx::CWindowEventEx::DoMouseMove(m_Events.GetEvents(), nullptr, flags, point);
}

bool CMapperWndEvent::DoMouseUp(uint32_t flags, gnx::CPoint& point) {
  Forward(kPenUp, &point);
  return gnx::CWindowEventEx::DoMouseUp(m_Events.GetEvents(), nullptr, flags, point);
}

bool CMapperWndEvent::DoDblClick(uint32_t flags, gnx::CPoint& point) {
  Forward(kDoubleTap, &point);
  return gnx::CWindowEventEx::DoDblClick(m_Events.GetEvents(), nullptr, flags, point);
}

// The command carries only an id and the point, so the wheel's delta reaches the base handling but
// not the manager.
bool CMapperWndEvent::DoMouseWheel(uint32_t flags, int16_t delta, gnx::CPoint& point) {
  Forward(kWheel, &point);
  return gnx::CWindowEventEx::DoMouseWheel(m_Events.GetEvents(), nullptr, flags, delta, point);
}

bool CMapperWndEvent::DoShowWindow(bool shown, uint32_t status) {
  return gnx::CWindowEventEx::DoShowWindow(m_Events.GetEvents(), nullptr, shown ? 1 : 0, status);
}

// Losing the focus has no position, so this is the one command sent with a null point.
bool CMapperWndEvent::DoKillFocus(gnx::CWindow* window) {
  Forward(kFocusLost, nullptr);
  return gnx::CWindowEventEx::DoKillFocus(m_Events.GetEvents(), window);
}

bool CMapperWndEvent::OnMouseWheel(gnx::CWindow*, uint32_t flags, int16_t delta, gnx::CPoint& point) {
  return DoMouseWheel(flags, delta, point);
}
bool CMapperWndEvent::OnMouseMove(gnx::CWindow*, uint32_t flags, gnx::CPoint& point) { return DoMouseMove(flags, point); }
bool CMapperWndEvent::OnMouseDown(gnx::CWindow*, uint32_t flags, gnx::CPoint& point) { return DoMouseDown(flags, point); }
bool CMapperWndEvent::OnMouseUp(gnx::CWindow*, uint32_t flags, gnx::CPoint& point) { return DoMouseUp(flags, point); }
bool CMapperWndEvent::OnDblClick(gnx::CWindow*, uint32_t flags, gnx::CPoint& point) { return DoDblClick(flags, point); }
bool CMapperWndEvent::OnShowWindow(gnx::CWindow*, bool shown, uint32_t status) { return DoShowWindow(shown, status); }
bool CMapperWndEvent::OnKillFocus(gnx::CWindow* window) { return DoKillFocus(window); }

// --- figures ---

void CQueryUtility::DrawCircleFigure(gnx::CCanvas* canvas, gnx::CGeoType* figure, double kx, double ky) {
  // A null figure, or one that is not a circle area, casts to null and draws nothing.
  auto* area = dynamic_cast<gnx::CAreaCircle*>(figure);
  gnx::CCircle* circle = area ? area->GetCircle() : nullptr;
  if (!circle) return;
  const int32_t cx = circle->GetCenterX(), cy = circle->GetCenterY();
  const double r = circle->GetRadius();
  if (kx == ky) {
    canvas->Circle(cx, cy, static_cast<int32_t>(r * kx));
    return;
  }
  // Unequal scales make an ellipse inside a box around the centre: radius 100 with scales 1.5 and
  // 0.5 reaches 150 to each side and 50 up and down. Fractions are cut off.
  const auto dx = static_cast<int32_t>(r * kx), dy = static_cast<int32_t>(r * ky);
  canvas->Ellipse(cx - dx, cy - dy, cx + dx, cy + dy);
}

void CQueryUtility::DrawFigures() {
  gnx::CCanvas* canvas = GetCanvas();
  if (!canvas) return;
  int64_t result = 0;
  if (m_Figure && m_State == 5) {
    gnx::CRect box;
    m_Figure->GetMbr(box);
    RunMessage(msg::kRedraw, this, &result, Whole(&box));
  }
  // The canvas's settings are copied before the brush, pen and raster operation change, and put
  // back at the end. A return added between the two would leave the map drawing with the figure's
  // settings.
  gnx::CPtr<gnx::CCanvas> saved(new gnx::CCanvas);
  saved->ApplyCanvas(canvas, false);
  canvas->GetBrush()->SetType(static_cast<gnx::CBrush::TBrushType>(kSolid));
  canvas->GetBrush()->SetColor(kFigureBrush);
  canvas->GetPen()->SetType(static_cast<gnx::CPen::TPenType>(kSolid));
  canvas->GetPen()->SetColor(kFigurePen);
  canvas->GetPen()->SetWidth(1);
  // With exclusive-or, painting the same shape twice brings the pixels back: 0x101010 under the
  // brush becomes 0x3E3E3E, and a second pass makes it 0x101010 again.
  canvas->GetBackground()->SetRop(kXorRop);
  // A missing figure counts as a circle, so a first circle with no predecessor still takes the
  // scaled path. One figure of another type sends both through their own painting, which gets no
  // scales.
  auto isCircle = [](gnx::CGeoType* figure) { return !figure || figure->GetType() == kAreaCircle; };
  if (isCircle(m_Figure.Get()) && isCircle(m_PrevFigure.Get())) {
    // The previous circle is drawn with the scales kept for it, since other ones would miss the
    // pixels it has to restore.
    if (m_PrevFigure) DrawCircleFigure(canvas, m_PrevFigure.Get(), m_PrevFigureScaleX, m_PrevFigureScaleY);
    if (m_Figure) DrawCircleFigure(canvas, m_Figure.Get(), m_FigureScaleX, m_FigureScaleY);
  } else {
    gnx::TDrawParams params;
    if (m_PrevFigure && m_State != 5) m_PrevFigure->DoPaint(canvas, &params);
    // The second painting starts from fresh parameters, not from whatever the first left in its
    // own.
    gnx::TDrawParams own;
    if (m_Figure) m_Figure->DoPaint(canvas, &own);
  }
  canvas->ApplyCanvas(saved.Get(), false);
  saved.Remove();
}

// --- selecting by a geometry ---

gnx::CPtr<gnx::CRect> CQueryUtility::SelectByGeometry(gnx::CGeoType* geometry, bool redraw) {
  gnx::CPtr<gnx::CRect> changed;
  // Null comes back only here; later returns hand over a rectangle even when no selection changed.
  if (!m_MapView) return changed;
  // The high bit means the key is down. It is read once, so every layer gets the same mode.
  const bool toggle = (::GetKeyState(kControlKey) & 0x8000) != 0;
  gnx::CScaler* scaler = m_Canvas && m_Canvas->HasScaler() ? m_Canvas->GetScaler() : nullptr;
  // The tolerance is one screen pixel in map units, or one map unit without a scaler.
  const int32_t tolerance = scaler ? scaler->ScreenToMap(1) : 1;
  changed = new gnx::CRect;
  // The bounds start inverted, the left and top at the high end and the right and bottom at the
  // low end, so no real area is covered yet.
  changed->SetValue(32767, 32767, -32768, -32768, false);
  gnx::CPtr<gnx::CMapView> view(m_MapView);
  // The cosmetic layer goes first and skips the activity and scale tests below.
  if (geometry && view->HasCosmeticLayer())
    SelectInLayer(view->GetCosmeticLayer(), geometry, toggle, tolerance, changed.Get());
  gnx::CCanvas* canvas = GetCanvas();
  const int32_t ratio = canvas && canvas->HasScaler() ? canvas->GetScaler()->GetRatio() : 0;
  gnx::CMapView::TLayerIterator it;
  // Collected first: a selection change may refresh what walks the layers.
  std::vector<gnx::CLayer*> layers;
  for (gnx::CLayerView* shown = view->GetNextLayer(it); shown; shown = view->GetNextLayer(it)) {
    gnx::CGeoTools* tools = shown->GetTools();
    // Both scale limits are inclusive: limits of 1000 and 50000 admit a ratio of 50000 but not
    // 60000. Without a scaler the ratio is 0, which leaves out layers with a minimum above 0.
    if (!shown->IsActive() || tools->GetMinScale() > ratio || tools->GetMaxScale() < ratio) continue;
    if (gnx::CLayer* layer = shown->GetLayer()) layers.push_back(layer);
  }
  // Without a geometry no layer is visited, so the existing selection stays as it is.
  for (gnx::CLayer* layer : layers)
    if (geometry) SelectInLayer(layer, geometry, toggle, tolerance, changed.Get());
  int64_t result = 0;
  if (redraw) RunMessage(msg::kRedraw, this, &result, Whole(changed.Get()));
  return changed;
}

void CQueryUtility::SelectInLayer(gnx::CLayer* layer, gnx::CGeoType* geometry, bool toggle, int32_t tolerance,
                                  gnx::CRect* changed) {
  if (!layer) return;
  gnx::CPtr<gnx::CLayer> hold(layer);
  // A. The previous selection goes, its area changes.
  if (!toggle)
    if (gnx::CSubtable* set = FindSet(layer); set && set->GetCount() > 0) {
      // The areas are gathered before the set is cleared, while its bits still tell which records
      // were selected.
      ForEachSet(set->GetFilter()->GetBitsetReadOnly(),
                 [&](uint32_t position) { AddRedrawRect(changed, layer->GetRecord(position)); });
      ClearSet(layer);
    }
  // B, C. What the geometry meets.
  gnx::CRect box;
  geometry->GetMbr(box);
  gnx::CPtr<gnx::CFilter> found(layer->CreateFilter(false));
  const auto operation =
      static_cast<gnx::CQueryContext::TOperationType>(static_cast<int32_t>(m_SelectOperation ? m_SelectOperation->GetValue() : 0));
  switch (geometry->GetType()) {
    case kPolygon:
      // A polygon no more than one unit wide finds nothing, yet without Ctrl the old selection has
      // already gone by then.
      if (box.GetWidth() > 1)
        if (auto* polygon = dynamic_cast<gnx::CPolygon*>(geometry)) layer->SelectByPolygon(polygon, found.Get(), operation);
      break;
    case kAreaCircle: {
      auto* area = dynamic_cast<gnx::CAreaCircle*>(geometry);
      gnx::CCircle* circle = area ? area->GetCircle() : nullptr;
      if (!area || !circle) break;
      gnx::CPtr<gnx::CGeoType> scaled;
      // Unequal scales turn the circle into a new shape, which is searched only if it is a
      // polygon. If scaling yields nothing, the circle's own area is used.
      if (m_FigureScaleX != m_FigureScaleY)
        scaled = area->Scale(circle->GetCenterX(), circle->GetCenterY(), m_FigureScaleX, m_FigureScaleY);
      auto* polygon = scaled ? dynamic_cast<gnx::CPolygon*>(scaled.Get()) : area;
      if (polygon) layer->SelectByPolygon(polygon, found.Get(), operation);
      break;
    }
    case kPoint: {
      auto* at = dynamic_cast<gnx::CGeoPoint*>(geometry);
      if (!at) break;
      gnx::CPtr<gnx::CPoint> point(new gnx::CPoint(at->GetX(), at->GetY()));
      // Only the point search uses the tolerance; the polygon searches take the operation instead.
      layer->SelectByPoint(point.Get(), found.Get(), tolerance, true);
      point.Remove();
      break;
    }
    default: break;
  }
  // D. With Ctrl, what was selected and is met again is deselected, and no longer counts
  // as found.
  if (toggle)
    if (gnx::CSubtable* set = FindSet(layer)) {
      // With 2, 5 and 7 selected and 5 and 9 met, the common part is 5. It is deselected and
      // struck from the found ones, so 9 joins and 2, 7 and 9 end up selected.
      gnx::CPtr<gnx::CBitset> both(set->GetFilter()->GetBitset().BinaryAND(found->GetBitset()));
      if (both) {
        gnx::CPtr<gnx::CFilter> common(layer->CreateFilter(false));
        common->GetBitset().SetBits(*both);
        // The bits were changed directly, so the filter's index is reset before a subtable is
        // built from it.
        common->ResetIndex();
        gnx::CPtr<gnx::CSubtable> items(layer->CreateSubtable(common.Get(), true));
        RemoveSelItems(layer, items.Get());
        // Their marks go too, so their area changes as well.
        ForEachSet(*both, [&](uint32_t position) { AddRedrawRect(changed, layer->GetRecord(position)); });
        // Exclusive-or works as removal here because every common bit is also set in the found
        // ones.
        found->GetBitset().UnaryXOR(*both);
        found->ResetIndex();
        // The subtable only carried the records to the call above, so it is taken off the layer
        // again.
        layer->RemoveSubtable(items.Get());
        items.Remove();
        common.Remove();
        both.Remove();
      }
    }
  // E. What was found joins the selection (a layer without a set gets one).
  found->ResetIndex();
  gnx::CPtr<gnx::CSubtable> items(layer->CreateSubtable(found.Get(), true));
  AppendSelItems(layer, items.Get(), false, true, 0, kLayerSet);
  layer->RemoveSubtable(items.Get());
  items.Remove();
  // F. Its area changes too.
  ForEachSet(found->GetBitsetReadOnly(), [&](uint32_t position) { AddRedrawRect(changed, layer->GetRecord(position)); });
  found.Remove();
}

}  // namespace qrl
