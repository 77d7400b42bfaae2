// CProjectiveMapper: the renderer of the perspective mode. Its window canvas draws
// through a perspective scaler (gnxgraphics/projective_scaler.h), which maps a trapezium of the
// map onto the screen and leaves a band at the top without map.
//
// In this mode a horizontal scroll turns the view by 3 degrees about its centre, a
// vertical one (or one with both amounts) moves it in map units, and every change of
// the view redraws the whole screen into the memory image: no pixel scrolling, no
// partial redraw, no clip box from the paint region. The image rectangle holds the
// scaler's query rectangle (the map area of the trapezium) of the last draw.
//
// CProjectiveLayer: a map layer with a static routine that draws the lines of a set of
// records as grey bands, each line's buffer zone of 60 metres. Nothing in the system
// calls it yet; it is there for a caller that hands it records.
//
// Neither class is registered: the application constructs the renderer directly.
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnxgeo/layer.h"
#include "gnxgeo/mapper.h"

namespace gnx {

class CAnyCollection;

class CProjectiveMapper : public CMapper {
 public:
  static constexpr double kTurnStep = 3.0;  // degrees

  CProjectiveMapper() = default;
  ~CProjectiveMapper() override = default;

  // The plain Initialize, then the canvas gets a perspective scaler holding the state
  // of its previous one, with the default perspective. False when the plain one fails.
  bool Initialize(CMapView* view, CCanvas* canvas, CAnyObject* owner, TSize screenSize, TSize maxUnwrappedSize,
                  bool autoLabels) override;
  using CMapper::Initialize;
  // As the plain renderer's, but always the whole view.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  // Control and shift together turn the view by 3 degrees (negative delta: -3) and
  // redraw; otherwise the plain wheel, whose scrolls turn or move through Scroll.
  bool DoMouseWheel(int32_t delta, int32_t keys, int32_t x, int32_t y) override;
  // The scaler centres on (x, y) as given; the scroll ranges are reported and the view
  // redrawn. No history is stored.
  void CenterMap(int32_t x, int32_t y, bool record) override;
  // Only dx: the view turns 3 degrees against its sign. Otherwise the view moves by
  // both amounts in map units. Then the whole window is redrawn; save is not used and
  // no history is stored. True.
  bool Scroll(int32_t dx, int32_t dy, bool save) override;
  // The whole view (rect is not used); through the memory image while its rectangle is
  // the scaler's query rectangle, whatever the validity flag says. 0x52100001 carries
  // no rectangle here.
  void Redraw(TLongRect* rect, bool direct) override;
  // The whole screen, whatever rect says.
  void UpdateBackground(TLongRect* rect) override;
  // The plain passes, the clip never turned.
  void DrawMapView(TLongRect* rect, CCanvas* canvas) override;
  using CMapper::FlashBitmap;
  // The whole screen into the memory image: background, then the map below the
  // horizon band.
  virtual void FlashBitmap(TLongRect* rect);
};

class CProjectiveLayer : public CLayer {
 public:
  CProjectiveLayer() = default;
  ~CProjectiveLayer() override = default;

  // Draws each record's line geometry as its buffer zone of 60 metres, filled grey
  // (128, 128, 128) through the area tool of params' tools (set up here, without
  // outline; its scale range is the caller's); points and areas are not drawn. Records are geometry values themselves when the layer says
  // so (or without a layer), else their geometry field's value. False for no records.
  // REQUIRES: params.
  static bool DoPaintStub(CCanvas* canvas, CAnyCollection* records, TDrawParams* params, CLayer* layer);

 private:
  // The band of a line; false for any other kind.
  static bool PaintLineBand(CCanvas* canvas, CGeoType* geometry, TDrawParams* params);
};

}  // namespace gnx
