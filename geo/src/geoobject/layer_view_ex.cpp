// The layer view with projections: arguments converted from the map projection into
// the layer's at the view's borders, passes on a record of the view's own, and the
// layer's geometry converted into a new map projection.
#include "gnxgeo/layer_view_ex.h"

#include <climits>
#include <cmath>

#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/object_view.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

GNX_MEMBER_TABLE(CLayerViewEx) {
  static const TMemberOffset k[] = {GNX_MEMBER(CLayerViewEx, m_LayerProjection),
                                    GNX_MEMBER(CLayerViewEx, m_MapProjection)};
  return {k, 2};
}

bool CLayerViewEx::IsProjected() const {
  return m_LayerProjection.IsExist() && m_MapProjection.IsExist() && !m_LayerProjection.IsEqual(m_MapProjection);
}

// --- stored form ---

bool CLayerViewEx::ObjectToBuffer(CStream* stream) {
  m_LayerProjection.ObjectToBuffer(stream);
  m_MapProjection.ObjectToBuffer(stream);
  return CLayerView::ObjectToBuffer(stream);
}

bool CLayerViewEx::ObjectFromBuffer(CStream* stream) {
  // The layer view's part is of fixed size too: a short form is refused before
  // anything is read.
  if (stream->GetRemaining() < 16 + StoredSize()) return false;
  return m_LayerProjection.ObjectFromBuffer(stream) && m_MapProjection.ObjectFromBuffer(stream) &&
         CLayerView::ObjectFromBuffer(stream);
}

// --- selections ---

bool CLayerViewEx::SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation) {
  if (!IsProjected() || !polygon) return CLayerView::SelectByPolygon(polygon, result, operation);
  CPtr<CAnyProjection> layer(m_LayerProjection.Get()), map(m_MapProjection.Get());
  CPtr<CPolygon> converted(new CPolygon);
  polygon->ConvertToProjection(map.Get(), layer.Get(), converted.Get());
  const bool found = CLayerView::SelectByPolygon(converted.Get(), result, operation);
  converted.Remove();
  return found;
}

bool CLayerViewEx::SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation) {
  if (!IsProjected() || !rect || m_InPass) return CLayerView::SelectByRect(rect, result, operation);
  CPtr<CAnyProjection> layer(m_LayerProjection.Get()), map(m_MapProjection.Get());
  TCoord x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  rect->GetValue(x1, y1, x2, y2);
  CGeoType::ConvertRectToProjection(x1, y1, x2, y2, map.Get(), layer.Get());
  CPtr<CRect> converted(new CRect(x1, y1, x2, y2));
  const bool found = CLayerView::SelectByRect(converted.Get(), result, operation);
  converted.Remove();
  return found;
}

bool CLayerViewEx::SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, CCanvas* canvas) {
  if (!IsProjected() || !point) return CLayerView::SelectByPoint(point, result, tolerance, canvas);
  CPtr<CAnyProjection> layer(m_LayerProjection.Get()), map(m_MapProjection.Get());
  const double x = point->GetX(), y = point->GetY();
  double px = 0, py = 0, tx = 0, ty = 0;
  map->ConvertToProjection(x, y, px, py, layer.Get());
  map->ConvertToProjection(x + tolerance, y, tx, ty, layer.Get());
  CPtr<CPoint> converted(new CPoint(ToCoord(px), ToCoord(py)));
  // The tolerance as a length at the point, so that a shift between the projections
  // does not count.
  const double length = RoundHalfAway(std::hypot(tx - px, ty - py));
  const int32_t reach = length >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
  const bool found = CLayerView::SelectByPoint(converted.Get(), result, reach, canvas);
  converted.Remove();
  return found;
}

// --- passes ---

template <class TPass>
bool CLayerViewEx::Projected(TDrawParams* params, TPass pass) {
  if (!IsProjected()) return pass(params);
  CPtr<CAnyProjection> layer(m_LayerProjection.Get()), map(m_MapProjection.Get());
  TDrawParams own;
  CPtr<CRect> rect(new CRect);
  if (params) {
    own = *params;
    if (params->m_Rect) {
      TCoord x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      params->m_Rect->GetValue(x1, y1, x2, y2);
      CGeoType::ConvertRectToProjection(x1, y1, x2, y2, map.Get(), layer.Get());
      rect->SetValue(x1, y1, x2, y2, true);
      own.m_Rect = rect.Get();
    }
  }
  own.m_SrcProjection = layer.Get();
  own.m_DstProjection = map.Get();
  // The pass's own selection gets the rectangle converted already.
  const bool before = m_InPass;
  m_InPass = true;
  bool answer = false;
  try {
    answer = pass(&own);
  } catch (...) {
    m_InPass = before;
    throw;
  }
  m_InPass = before;
  rect.Remove();
  return answer;
}

bool CLayerViewEx::DoPaint(CCanvas* canvas, TDrawParams* params) {
  return Projected(params, [&](TDrawParams* p) { return CLayerView::DoPaint(canvas, p); });
}

bool CLayerViewEx::DoSign(CCanvas* canvas, TDrawParams* params) {
  return Projected(params, [&](TDrawParams* p) { return CLayerView::DoSign(canvas, p); });
}

// --- presentation and conversion ---

void CLayerViewEx::ImportPresentation(CObjectView* view) {
  CLayerView::ImportPresentation(view);
  if (!view) return;
  if (view->GetObjectProjection().IsExist()) m_LayerProjection = view->GetObjectProjection().Get();
  if (view->GetMapProjection().IsExist()) m_MapProjection = view->GetMapProjection().Get();
}

void CLayerViewEx::ExportPresentation(CObjectView* view) {
  CLayerView::ExportPresentation(view);
  if (!view) return;
  if (m_LayerProjection.IsExist()) view->GetObjectProjection() = m_LayerProjection.Get();
  if (m_MapProjection.IsExist()) view->GetMapProjection() = m_MapProjection.Get();
}

void CLayerViewEx::ConvertToProjection(CAnyProjection* projection) {
  if (m_MapProjection.IsEqual(projection)) return;
  CPtr<CLayer> layer(GetLayer());
  CPtr<CAnyProjection> from(m_LayerProjection.IsExist() ? m_LayerProjection.Get() : nullptr);
  m_MapProjection = projection;
  if (layer.IsExist()) {
    for (uint32_t i = layer->GetCount(); i-- > 0;) {
      CAnyPtr hold;
      if (CGeoType* geometry = layer->GeometryOf(layer->GetRecord(i), hold))
        geometry->ConvertToProjection(from.Get(), projection, nullptr);
    }
    // The tree still holds the old coordinates: nothing would be found or drawn.
    layer->RebuildGeoIndex();
  }
  // The geometry is in the new projection now: a layer projection that was set names it.
  if (from.IsExist()) m_LayerProjection = projection;
}

}  // namespace gnx
