// CGeoRect: an axis-parallel rectangle as an area (type code 0x410), bounds included:
// the constant operand of the geometric queries. It is not registered and stores
// nothing. Where it meets another value the set operations go through the polygon of
// its corners and answer a new value (or null), never the rectangle itself.
#pragma once

#include "gnxgeo/geo_type.h"

namespace gnx {

class CGeoRect : public CGeoType {
 public:
  CGeoRect() = default;
  CGeoRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) : m_Bounds(minX, minY, maxX, maxY) {}
  ~CGeoRect() override = default;

  TRect& GetBounds() { return m_Bounds; }
  void SetBounds(const TRect& bounds) { m_Bounds = bounds; }

  // A new rectangle of the same bounds (the class is not registered, so the kernel
  // cannot make one by class); a target rectangle takes the bounds.
  CAnyObject* Clone(CAnyObject* target) override;

  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kRectangle; }
  // With a projection the area of the corners' polygon; else width x height.
  double GetArea(CAnyProjection* projection) override;
  // itContain when the other's bounds lie inside; else the corners' polygon decides.
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  CGeoType* Intersect(CGeoType* other) override;
  CGeoType* Subtract(CGeoType* other) override;
  CGeoType* Unite(CGeoType* other) override;

 private:
  TRect m_Bounds;
};

}  // namespace gnx
