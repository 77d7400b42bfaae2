// CPolyline: the line (type code 0x800), a chain of at least 2 vertices, open or
// closed: copying and appending, joining two lines by their ends, length and chord
// direction, drawing and the text along the first segment, the self-overlap test,
// point-on-line and line-on-line containment, the intersection tests against every
// kind and the dispatch of Intersect. The line set operations and the buffer zones
// answer null until they land.
#pragma once

#include <cstdint>

#include "gnx/poly.h"

namespace gnx {

class CPolygon;

class CPolyline : public CPoly {
 public:
  CPolyline() = default;
  ~CPolyline() override = default;

  // --- kernel slots ---
  // Into target when it is of this very class, else into a new line.
  CAnyObject* Clone(CAnyObject* target) override;

  // --- geometry slots ---
  void GenerateMessage(int32_t& request) override;
  // 0x10 drops duplicates; with 0x01 the answer is SelfIntersectionTest().
  bool TopologyTest(int32_t flags) override;
  CAnyObject* CreateInstance(bool array) override;
  void Delete() override {}
  using CPoly::Delete;
  int32_t GetType() override { return kLine; }
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  // With an inscription tool of style 3 (or no parameters) the text is written along
  // the first segment on the screen, never upside down; otherwise as the base does.
  bool DoSignByObject(CCanvas* canvas, CString& text, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  CGeoType* Intersect(CGeoType* other) override;
  bool IsArea() override { return false; }

  // --- added slots, in slot order ---
  virtual void Append(TCoord x, TCoord y) { GetPoints()->Append(x, y); }
  // False when two segments overlap along a stretch (a line running back over itself);
  // crossings and end-to-end touches pass. Fewer than 2 vertices: false.
  virtual bool SelfIntersectionTest();
  // The point lies on a segment (ends included). Fewer than 2 vertices: false.
  virtual bool IsInside(TCoord x, TCoord y);
  // other lies entirely on this line; a line circle never does.
  virtual bool IsInside(CPolyline* other);
  virtual CGeoType* DoIntersect(CPolyline* other) {
    (void)other;
    return nullptr;
  }
  virtual CGeoType* DoIntersect(CPolygon* area, bool flag) {
    (void)area;
    (void)flag;
    return nullptr;
  }
  virtual CGeoType* DoUnite(CPolyline* other) {
    (void)other;
    return nullptr;
  }
  virtual CGeoType* CreateBufferBandZone(int32_t radius, int32_t halfBand, int32_t accuracy) {
    (void)radius;
    (void)halfBand;
    (void)accuracy;
    return nullptr;
  }

  // --- members ---
  void Append(CPoints* points);
  // Joins other on at this line's last vertex: from other's second vertex when its
  // first is that vertex, reversed without its last when its last is; otherwise all of
  // other in order. An empty line takes all of other.
  void Append(CPolyline* other);
  double GetLength();
  // The direction of the chord first -> last (forward) or last -> first, [0, 360).
  double GetAngle(bool forward);
  // Joins b onto a at a meeting end (a's last with b's first, a's first with b's last,
  // both firsts, both lasts, in that order); false, a unchanged, when no end meets or
  // an operand is null.
  static bool UniteLinesByEnds(CPolyline* a, CPolyline* b);

  // The line against a polygon: itCross when the boundaries meet, itInside when the
  // line lies inside it (true in both cases), else false (itApart or itNone).
  bool DoIsIntersect(CPolygon* area, TIntersect* kind);
  bool DoIsIntersect(CPolyline* other, TIntersect* kind);
  // itContain when the point lies on the line.
  bool DoIsIntersect(TCoord x, TCoord y, TIntersect* kind);

 protected:
  // How far the segment a -> b runs along the chain: 0 not at all, 2 in part, 3 wholly.
  int32_t CGtestSegmentInsidePolyLine(const TPoint* a, const TPoint* b, const TPoint* points, int32_t count);
};

}  // namespace gnx
