// CPolyline: the line (type code 0x800), a chain of at least 2 vertices, open or
// closed: copying and appending, joining two lines by their ends, length and chord
// direction, drawing and the text along the first segment, the self-overlap test,
// point-on-line and line-on-line containment, the intersection tests against every
// kind and the dispatch of Intersect; the set operations with areas, circles and other
// lines; the buffer zone (round ends and outer corners, a union of one piece per
// segment) and the band zone (flat ends, cut outer corners, mitred inner corners).
//
// Set operations never change either operand. Their pieces are new plain lines and
// points whatever the operand's class: one piece alone, several in a new composite in
// the order found, null when nothing is left.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/memory_buffer.h"
#include "gnxgeo/poly.h"

namespace gnx {

class CAreaCircle;
class CGeoPoint;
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
  // Null for width 0; otherwise CreateBufferBandZone(width, 0, accuracy).
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  // By the other's kind: areas clip, lines take their shared runs away, a rectangle
  // as its polygon; points, directed points, labels and bound images leave a copy.
  CGeoType* Subtract(CGeoType* other) override;
  CGeoType* Unite(CGeoType* other) override;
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
  // The runs both lines share, as lines (joined into chains), then their single
  // crossing and touching points.
  virtual CGeoType* DoIntersect(CPolyline* other);
  // The parts inside the area (outside false; the boundary counts as inside) or
  // outside it (outside true).
  virtual CGeoType* DoIntersect(CPolygon* area, bool outside);
  // A copy of this line together with what is left of other once their shared runs
  // are taken away.
  virtual CGeoType* DoUnite(CPolyline* other);
  // The zone of the given radius around the band of half-width halfBand along the
  // line; null (with the silent notice 1205) when it would leave the TCoord range.
  virtual CGeoType* CreateBufferBandZone(int32_t radius, int32_t halfBand, int32_t accuracy);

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

  // The band of half-width width: one contour of 3 (n - 1) + 1 points, not closed.
  CGeoType* CreateBandZone(int32_t width);
  // The end cap at (x, y) for a segment of direction (dx, dy), from its right side round
  // the back to its left side, into out; answers the number of points written.
  static int32_t EndPointBuf(TCoord x, TCoord y, TPoint* out, double dx, double dy, double width, double halfBand,
                             int32_t steps);

  // --- set operations ---
  // A contact of one segment with an area's boundary: Sense 2 entry, 3 exit, 6 touch;
  // Edge the number k of the ring edge (ring point k - 1 to k) that reported it.
  struct BORDERDOTS {
    TPoint Point;
    int32_t Sense;
    int32_t Edge;
  };
  // A run shared with another line, on segment Segment of this line, From -> To in
  // this line's direction.
  struct COMMONSEGS {
    int32_t Segment;
    TPoint From;
    TPoint To;
  };
  // A single common point on segment Segment; PrevSegment is Segment - 1 when the
  // point is that segment's first point (-1 for segment 0 and otherwise).
  struct COMMONDOTS {
    int32_t Segment;
    int32_t PrevSegment;
    TPoint Point;
  };

  // DoIntersect(area, true), called virtually so that a line circle clips its own way.
  CGeoType* DoSubtract(CPolygon* area);
  // The parts outside the disc; the exact circle decides.
  CGeoType* DoSubtract(CAreaCircle* circle);
  // This line minus the runs it shares with other; a copy when other is not a plain
  // line or nothing is shared.
  CGeoType* DoSubtract(CPolyline* other);
  using CGeoType::DoSubtract;

  // The line against a polygon: itCross when the boundaries meet, itInside when the
  // line lies inside it (true in both cases), else false (itApart or itNone).
  bool DoIsIntersect(CPolygon* area, TIntersect* kind);
  bool DoIsIntersect(CPolyline* other, TIntersect* kind);
  // itContain when the point lies on the line.
  bool DoIsIntersect(TCoord x, TCoord y, TIntersect* kind);

 private:
  // The parts inside the disc appended to lines, single touching points to points (when
  // given); true when the line meets the circle.
  bool IntersectWithAreaCircle(CAreaCircle* circle, CArray<CPolyline>& lines, CArray<CGeoPoint>* points);
  // The runs shared with other and the single common points; true when a run was found.
  bool FindCommonSegs(CPolyline* other, CMemoryBuffer<COMMONSEGS>& runs, CMemoryBuffer<COMMONDOTS>& points);
  // Removes the points that lie on a run of their segment.
  static void DropDotsOnSegs(CMemoryBuffer<COMMONSEGS>& runs, CMemoryBuffer<COMMONDOTS>& points);
  // Orders the runs of each segment along that segment of line.
  static void SortSegmentByLine(CPolyline* line, CMemoryBuffer<COMMONSEGS>& runs);

 protected:
  // How far the segment a -> b runs along the chain: 0 not at all, 2 in part, 3 wholly.
  int32_t CGtestSegmentInsidePolyLine(const TPoint* a, const TPoint* b, const TPoint* points, int32_t count);
};

}  // namespace gnx
