// CCircle: a circle as centre and radius, the value the area circle and the line
// circle keep; and the accuracy rule of every circle approximation and round join.
// It is never a map object's geometry by itself, so it keeps type code 0.
//
// Stored form, 8 bytes: centre x and y (i16), radius (i32), little-endian. A form cut
// short answers false with the circle unchanged. The radius is a 32-bit value; only
// SetRadius refuses values below 1.
//
// Changes open a change guard only when a value really changes; Move by (0, 0) and
// Rotate by 0 take none. Scaling keeps the circle a circle: unequal factors raise, and
// a result radius below 1 or above 2^31 - 1 leaves the circle as it was (reported
// silently).
#pragma once

#include <cstdint>

#include "gnxgeo/geo_type.h"

namespace gnx {

class CPolygon;
class CPolyline;

class CCircle : public CGeoType {
 public:
  CCircle() : m_CenterX(0), m_CenterY(0), m_Radius(0) {}
  CCircle(TCoord x, TCoord y, int32_t radius) : m_CenterX(x), m_CenterY(y), m_Radius(radius) {}
  ~CCircle() override = default;

  TCoord GetCenterX() const { return m_CenterX; }
  TCoord GetCenterY() const { return m_CenterY; }
  int32_t GetRadius() const { return m_Radius; }
  void GetCenter(TCoord& x, TCoord& y) const {
    x = m_CenterX;
    y = m_CenterY;
  }
  void SetCenter(TCoord x, TCoord y);
  void SetCenterX(TCoord x);
  void SetCenterY(TCoord y);
  // Raises "Radius must be more than zero : <CCircle::SetRadius>" (type 3) for a new
  // radius below 1.
  void SetRadius(int32_t radius);

  // x - r, y - r, x + r, y + r computed in 64 bits, each held at the TCoord limits.
  static void CalculateMbr(TCoord x, TCoord y, int32_t r, TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY);
  // Steps per quarter circle: min(trunc(pi r / 6) + 1, 300, max); max 0 gives 1.
  static int32_t GetOptimalAccuracy(int32_t max, int32_t radius);

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGeoType::GetPreferredSize() + 8; }

  // --- geometry slots ---
  CAnyObject* CreateInstance(bool array) override;
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  bool GetMbr(CRect& rect) override;
  using CGeoType::GetMbr;
  // The circle with the canvas's pen and brush when it meets the scaler's visible box
  // (always, on a canvas without a scaler). The parameters are not read.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  // The centre converted; the radius is the distance from the converted centre to the
  // converted point (cx + r, cy), at least 1. Into a circle target, else into this.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;

  // The common points of the circle line with the segment: 0, 1 (in a) or 2 (a then b,
  // in walking order from (x1, y1)). kind: 6 the line touches, 2 entering the disc
  // (also for two points), 3 leaving it; untouched when there is no point.
  int32_t IntersectSegment(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord& ax, TCoord& ay, TCoord& bx, TCoord& by,
                           int32_t* kind);
  // The filled circle against a value; itInside: the disc lies inside the argument,
  // itContain: the argument lies inside the disc.
  bool DoIsIntersect(CPolygon* polygon, TIntersect* kind);
  bool DoIsIntersect(CPolyline* line, TIntersect* kind);
  bool DoIsIntersect(CCircle* other, TIntersect* kind);
  // filled: the point lies in the disc; otherwise on the circle line (rounded distance).
  bool DoIsIntersect(TCoord x, TCoord y, TIntersect* kind, bool filled);

 private:
  TCoord m_CenterX;
  TCoord m_CenterY;
  int32_t m_Radius;

  GNX_MEMBERS(CCircle);
};

}  // namespace gnx
