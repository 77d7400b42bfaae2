// CLayerViewEx: a layer view whose layer keeps its geometry in a projection of its own.
// When both projections are set, and they are not one and the same, everything that
// arrives in map coordinates (a pass's query rectangle, a selecting polygon, rectangle,
// point and tolerance) is converted into the layer's projection first, and the
// parameters handed down carry both projections so that each geometry draws itself
// converted into the map's. Otherwise the view is a plain layer view. Clones are made
// by the layer view and carry no projections.
//
// Stored form: the layer projection and the map projection (8-byte references), then
// the layer view's form. A form cut short reads as false with the view unchanged.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>

#include "gnxgeo/layer_view.h"

namespace gnx {

class CAnyProjection;

class CLayerViewEx : public CLayerView {
 public:
  CLayerViewEx() = default;
  ~CLayerViewEx() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CLayerView::GetPreferredSize() + 16; }

  // The layer view's operations on the arguments converted into the layer projection.
  bool SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation) override;
  // Inside a pass of this view the rectangle is already in the layer's units and is
  // not converted again.
  bool SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation) override;
  // The point rounded half away from zero; the tolerance becomes the distance between
  // the converted point and the converted point shifted by the tolerance along x.
  bool SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, CCanvas* canvas) override;
  // The layer view's pass on a record of the view's own: a copy of the caller's (when
  // given) with the query rectangle converted and both projections set. The caller's
  // record is never changed. Params may be null here.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  bool DoSign(CCanvas* canvas, TDrawParams* params) override;
  // The tools, then each projection the object view has.
  void ImportPresentation(CObjectView* view) override;
  // The tools, then each projection this view has, shared.
  void ExportPresentation(CObjectView* view) override;

  // Converts the layer's geometry from the layer projection into projection, in place,
  // records from the last to the first, and makes projection the map projection. A
  // layer projection that was set names projection afterwards too, so the geometry is
  // never converted twice. Nothing for the map projection already set.
  void ConvertToProjection(CAnyProjection* projection);

  CRef<CAnyProjection>& GetLayerProjection() { return m_LayerProjection; }
  CRef<CAnyProjection>& GetMapProjection() { return m_MapProjection; }
  // Both set, and not the same projection.
  bool IsProjected() const;

 private:
  template <class TPass>
  bool Projected(TDrawParams* params, TPass pass);

  CRef<CAnyProjection> m_LayerProjection;
  CRef<CAnyProjection> m_MapProjection;
  bool m_InPass = false;  // in memory: a pass of this view runs

  GNX_MEMBERS(CLayerViewEx);
};

}  // namespace gnx
