// CProjectiveScaler: the map in perspective, as seen from behind and above the lower
// edge of the screen looking ahead.
//
// A trapezium of the map in front of the viewer (narrow near, wide far away; the near
// edge is the bottom of the visible box) fills the screen through a plane homography,
// m_Forward, and its separately solved inverse, m_Inverse (row-major m0..m8:
// u = (m0 x + m1 y + m2) / w, v = (m3 x + m4 y + m5) / w, w = m6 x + m7 y + m8).
// Polylines are cut at a near line, a few pixels on the viewer's side of the near
// edge, before they are projected, so nothing behind the viewer is mirrored onto the
// screen. Every operation that moves the view rebuilds the perspective.
//
// The map presentation's perspective mapper makes it, copies the canvas's scaler into
// it (ApplyScaler) and calls InitPerspective. It is not registered; its stored form is
// the base's 96 bytes (the perspective is not stored). The untyped ScreenToMap(void*,
// count) stays the base's linear inverse.
//
// Thread safety: none; a scaler belongs to the thread of its canvas.
#pragma once

#include <cstdint>

#include "gnxgraphics/points.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

class CProjectiveScaler : public CScaler {
 public:
  CProjectiveScaler() = default;
  ~CProjectiveScaler() override = default;

  // Builds the transforms from the quadrilateral of four map points (near left, far
  // left, far right, near right), or from the trapezium of the view when null. A
  // singular set keeps the previous matrices.
  void InitPerspective(const TPoint* quadrilateral);
  // The far edge depth metres ahead of the near edge, held within 1.5 .. 10 visible
  // heights.
  void SetSlopeDepth(int32_t depth);

  // --- the base's virtual operations ---
  // The bounding box of the trapezium.
  void GetQueryRect(TLongRect& rect, int32_t unused) override;
  // Nothing: a perspective query rectangle is not widened.
  void PrepareQueryRect(TLongRect&, int32_t) override {}
  // Texts are not turned.
  double GetFontAngle() override { return 0.0; }
  // Screen rows above the clipping line carry no inscriptions.
  bool IsInscriptionVisible(int32_t y) override { return y >= m_InscriptionClippingLine; }
  // Takes effect at the next InitPerspective.
  void SetInscriptionClippingFraction(double fraction) override { m_InscriptionClippingFraction = fraction; }
  void SetScreenSize(int32_t width, int32_t height) override;
  // The base's box, fitting and limits; the pivot, the spans (without rescale) and the
  // scroll offsets stay.
  void SetVisibleBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, bool rescale) override;
  // The far edge of the trapezium depth metres ahead of the point.
  void SetReviewDepth(int32_t depth, const TPoint* point) override;
  void SetRotationAngle(double angle) override;
  using CScaler::MapToScreen;
  using CScaler::MapToScreenEx;
  using CScaler::MapToScreenTrunc;
  using CScaler::ScreenToMap;
  using CScaler::ScreenToMapEx;
  // Through m_Forward; a point with w = 0 leaves sx, sy unchanged.
  void MapToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) override;
  // The three array forms: the polyline cut at the near line, then each point through
  // m_Forward; a point with w = 0 ends the output there.
  int32_t MapToScreen(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) override;
  int32_t MapToScreenTrunc(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) override;
  int32_t MapToScreenEx(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) override;
  void MapToScreenEx(TCoord x, TCoord y, int32_t& sx, int32_t& sy) override { MapToScreen(x, y, sx, sy); }
  // Through m_Inverse; a point with w = 0 leaves x, y unchanged.
  void ScreenToMap(int32_t sx, int32_t sy, TCoord& x, TCoord& y) override;
  void ScreenToMapL(int32_t& x, int32_t& y) override;
  void ScreenToMapEx(int32_t sx, int32_t sy, TCoord& x, TCoord& y) override { ScreenToMap(sx, sy, x, y); }
  void ScreenToMapEx(int32_t& x, int32_t& y) override { ScreenToMapL(x, y); }
  void ScreenToMapEx(TLongPoint* points, int32_t count) override { ScreenToMap(points, count); }
  // The scroll turned with the view, then the base's.
  bool Scroll(CCanvas* canvas, int32_t& dx, int32_t& dy) override;
  // The box and the pivot move by (dx, dy), without the map bounds' limits; true.
  bool ScrollInMapCoords(CCanvas* canvas, int32_t& dx, int32_t& dy) override;
  bool Zoom(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool zoomIn) override;
  // The box moves so that (x, y) is its centre, and the view turns about (x, y).
  void CenterMap(int32_t x, int32_t y) override;

  // --- added ---
  // Through m_Inverse in place; a point with w = 0 ends the loop.
  virtual void ScreenToMap(TLongPoint* points, int32_t count);
  // The fraction of the screen height above the far edge, where no map is drawn.
  double GetHorizonFraction() const { return m_HorizonFraction; }

 protected:
  // The trapezium of the visible box: near left, far left, far right, near right;
  // turned by -m_PerspectiveAngle about pivot (null: the box's centre), which becomes
  // the scaler's pivot.
  void CalculateTrapezium(const TPoint* pivot, TPoint out[4]);
  // The homography taking the four source points to the four destination points, with
  // m0, then m1, then m2 fixed to 1; false, m unchanged, when all three are singular.
  static bool CalculateProjection(const TPoint source[4], const TPoint destination[4], double m[9]);
  // Solves the n x (n + 1) augmented system a into x (Gaussian elimination with partial
  // pivoting, back substitution summing small terms first); false when singular.
  static bool SolveLinearSystem(double a[12][13], int n, double x[12]);
  // The near line from the near corners P0 and P3.
  void CalculateNearLine(const TPoint& p0, const TPoint& p3);

  double m_Forward[9] = {};
  double m_Inverse[9] = {};
  TPoint m_NearLineA;
  TPoint m_NearLineB;
  double m_InscriptionClippingFraction = 0.25;
  double m_InscriptionClippingLine = 0.0;
  double m_SideSpread = 1.5;
  double m_SlopeDepth = 3.0;
  double m_HorizonY = 0.0;
  double m_HorizonFraction = 0.0;
  double m_PerspectiveAngle = 0.0;

 private:
  // The clipped polyline of the array transforms, kept between calls.
  CPoints m_Clipped{false};
};

}  // namespace gnx
