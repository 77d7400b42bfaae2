// CPolygon: the single closed ring (type code 0x400): the last point repeats the first,
// and after TopologyTest with bit 0x04 the ring has direction 1 (clockwise with y up,
// positive signed area). Vertex ranges with from > to wrap through the end of the
// ring; point 0 and point n-1 always move together.
//
// The exact tests work on the integer coordinates: the point-in-polygon test with its
// boundary flag, containment of values by kind, IsIntersect with its kinds, the
// polygon-polygon test over critical intervals and the self-intersection test.
#pragma once

#include <cstdint>

#include "gnx/poly.h"

namespace gnx {

class CPolyline;

class CPolygon : public CPoly {
 public:
  CPolygon() = default;
  ~CPolygon() override = default;

  // The ring (x1,y1), (x1,y2), (x2,y2), (x2,y1), (x1,y1), each value held at the limits.
  void FromRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Planar signed area of the stored points; 0 for fewer than 2.
  static double GetArea(CPoints* points);
  using CGeoType::GetArea;
  double GetPerim();
  // The direction of the sub-ring from..to (to = -1: the last distinct vertex); an
  // empty polygon answers 1, fewer than 3 vertices 0.
  TContDirectionType GetDirection(int32_t from, int32_t to);

  // Whether the value lies inside, by its kind (see the implementation).
  bool IsInside(CGeoType* value);
  // Every tested member of the composite lies inside; untested kinds answer false.
  bool IsInside(CGeoObject* value);
  // IsIntersect with kind itContain.
  bool IsInside(CPolygon* other);
  bool IsInside(CPolyline* other);
  bool DoIsIntersect(CPolygon* other, TIntersect* kind);
  // IsInside(x, y); the kind is itContain for a point inside or on the boundary.
  bool DoIsIntersect(TCoord x, TCoord y, TIntersect* kind);

  // --- kernel slots ---
  CAnyObject* Clone(CAnyObject* target) override;

  // --- geometry slots ---
  void GenerateMessage(int32_t& request) override;
  // 0x10 drop duplicates, 0x20 gaps, 0x01 self-intersection, 0x04 direction 1.
  bool TopologyTest(int32_t flags) override;
  CAnyObject* CreateInstance(bool array) override;
  void Delete() override {}
  int32_t GetType() override { return kArea; }
  double GetArea(CAnyProjection* projection) override;
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;

  // --- CPoly slots ---
  bool IsArea() override { return true; }
  bool IsPointInRange(int32_t i, int32_t from, int32_t to) override;
  bool Delete(int32_t from, int32_t to) override;
  using CPoly::Delete;
  bool MoveVertex(int32_t dx, int32_t dy, uint32_t from, int32_t to) override;
  bool ExtractVertex(CPoints& out, int32_t from, int32_t to, bool withNeighbours) override;
  void HighlightVertexes(CCanvas* canvas, uint32_t from, int32_t to) override;

  // --- added slots, in slot order ---
  // True when the ring neither crosses nor overlaps itself (it may touch itself at a
  // vertex without crossing); a failure raises the silent
  // "notify.gnx.CQuorlanConverter.ConvertGeoField" and changes nothing.
  virtual bool SelfIntersectionTest();
  // Point in polygon, the boundary counting as inside (onBoundary set then).
  virtual bool IsInside(TCoord x, TCoord y, bool* onBoundary);
  virtual CGeoType* DoIntersect(CPolygon* other) {
    (void)other;
    return nullptr;
  }

 protected:
  // Whether the path p3-p5-p4 crosses the path p1-p5-p2 at their common vertex p5.
  static bool Test2segLineX2segLineInter(const TPoint* p1, const TPoint* p2, const TPoint* p3, const TPoint* p4,
                                         const TPoint* p5);
};

}  // namespace gnx
