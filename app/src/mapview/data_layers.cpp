// The program's data layers drawn for the label placer.
#include "mapview/data_layers.h"

#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxsys/exception.h"

namespace qrl {

void PaintDataLayers(gnx::CMapView* view, gnx::CCanvas* canvas, gnx::CRect* clip) {
  if (!view || !canvas) return;
  for (const char16_t* name : kDataLayerNames) {
    gnx::CLayerView* layer = view->FindLayer(name, 0, true, false);
    if (!layer) continue;
    gnx::TDrawParams params;
    params.m_Rect = clip;
    // A layer whose records cannot be read (a damaged map) raised the kernel's error
    // when the map was drawn, which logged it; the labels are still placed.
    try {
      layer->DoPaint(canvas, &params);
    } catch (const gnxsys::CException&) {}
  }
}

}  // namespace qrl
