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
#include <memory>
#include <optional>
#include <vector>

#include "gnxgeo/cross_node.h"
#include "gnxgeo/poly.h"

namespace gnx {

class CPolyline;
class CPolygonOverlay;
class TSegmentGrid;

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

  // CPolygon::IsInside(x, y, nullptr) for many points against one ring that does not
  // change meanwhile. A point is tested only against the edges whose x-range holds it,
  // in ring order: no other edge can meet its vertical ray (LineInters answers 0 for
  // them and the test carries nothing past such an edge), so every answer is
  // IsInside's own, at a fraction of the edges.
  class TInsideTest {
   public:
    explicit TInsideTest(CPolygon* polygon);
    bool IsInside(TCoord x, TCoord y) const;
    // IsInside for a point off the ring, by exact side tests alone (several times
    // cheaper than the segment intersections IsInside takes); either answer for a point
    // on the ring. For callers that settle points on the ring by another test.
    bool Encloses(TCoord x, TCoord y) const;

   private:
    size_t ColumnOf(TCoord x) const;

    const TPoint* m_Points = nullptr;
    uint32_t m_Count = 0;
    TRect m_Box{};
    double m_Scale = 0;  // columns per unit of the box's width
    // An edge over this many columns or more is kept once, apart, and offered to every
    // point, so that long edges cannot fill every column.
    static constexpr size_t kWideColumns = 64;
    // Column c holds m_ColumnEdges[m_ColumnStart[c], m_ColumnStart[c + 1]): edge ends (1
    // to count - 1), ascending.
    size_t m_Columns = 1;
    std::vector<uint32_t> m_ColumnStart;
    std::vector<uint32_t> m_ColumnEdges;
    std::vector<uint32_t> m_Wide;  // the same, of the wide edges
  };
  // polygon->IsIntersect(ring, kind) for many polygons against one ring that does not
  // change meanwhile: the ring's segments are kept in a grid, so that each polygon's
  // segments meet only the ring's segments near them, and its point test is made once.
  // Every answer is IsIntersect's own: a pair of segments that LineInters finds
  // touching lies in both rings' critical runs of the common rectangle.
  class TIntersectTest {
   public:
    explicit TIntersectTest(CPolygon* ring);
    ~TIntersectTest();
    TIntersectTest(const TIntersectTest&) = delete;
    TIntersectTest& operator=(const TIntersectTest&) = delete;
    // REQUIRES: polygon is not null.
    bool IsIntersect(CPolygon* polygon, TIntersect* kind);
    // polygon->Subtract(ring) with the ring's grid in the crossing search: the same
    // result, at the cost of polygon's size near the ring rather than the ring's.
    // REQUIRES: polygon is not null.
    CGeoType* SubtractFrom(CPolygon* polygon);
    // polygon->Intersect(ring), the same way.
    // REQUIRES: polygon is not null.
    CGeoType* IntersectWith(CPolygon* polygon);
    // polygon->Unite(ring), the same way.
    // REQUIRES: polygon is not null.
    CGeoType* UniteWith(CPolygon* polygon);

   private:
    CPolygon* m_Ring;
    TRect m_Box{};
    std::vector<int32_t> m_Segments;
    std::unique_ptr<TSegmentGrid> m_Grid;
    // The ring's node heads for the operations above, every entry -1 between them: each
    // overlay clears only the entries its nodes took, where a table of its own would be
    // filled over all of the ring.
    TNodeHeads& ClearHeads();
    TNodeHeads m_Heads;
    // Made at the first containment question: most rings asked cross the ring, and the
    // test costs as much to make as the grid.
    const TInsideTest& Inside();
    std::optional<TInsideTest> m_Inside;
    std::vector<int32_t> m_Near;
  };
  // A and other (a polygon or an area circle, taken as its polygon) overlap: the part
  // of both; null when nothing is common.
  virtual CGeoType* DoIntersect(CPolygon* other);

  // --- set operations (both operands unchanged; results are new objects the caller
  // holds through a CPtr) ---
  // By the other's kind: polygons and area circles through the overlay; a composite,
  // rectangle, line circle, point, directed point, bound image or label through its
  // own operation; null for a null or unknown other.
  // d > 0 grows the polygon with round corners, d < 0 shrinks it by -d; null for 0,
  // for a growth past the TCoord range (silent notice 1205) and when nothing is left.
  // A ring of direction -1 is buffered as its normalised copy.
  CGeoType* CreateBufferZone(int32_t d, int32_t accuracy) override;
  CGeoType* Intersect(CGeoType* other) override;
  // REQUIRES: other is not null. Kinds that take nothing away give a copy of A.
  CGeoType* Subtract(CGeoType* other) override;
  // REQUIRES: other is not null.
  CGeoType* Unite(CGeoType* other) override;
  // A - other; *traced (when given) tells whether the result was traced from
  // crossing rings. A result is null, a copy of A, an area with holes (A round a copy
  // of other), traced polygons (direction 1) with lines for pieces too thin to be
  // areas, or a composite of several such parts.
  CGeoType* DoSubtract(CPolygon* other, bool* traced);
  using CGeoType::DoSubtract;
  // A and other together: a copy of one of them, a traced polygon (it may pass a
  // vertex twice where the rings touch), an area with holes when the union encloses
  // some, or a composite of both when they are apart.
  CGeoType* DoUnite(CPolygon* other);
  // A with the parts of the line that lie outside A.
  CGeoType* DoUnite(CPolyline* line);

  // --- overlay engine: the crossing-node table of this ring (A) and another (B) ---
  // Both rings closed and of direction 1. Builds the nodes of every point where the
  // rings cross or touch, each linked into the list of its segment of A (headA, one
  // entry per point of A), of its segment of B (headB) and into the ring of all nodes.
  // cross: a node of kind 2-5 was made; shared: a node of kind 6-8 was made or a
  // collinear contact met. Points are equal only when both coordinates are; no
  // tolerance anywhere. True when a node was made.
  //
  // gridOfB, when given, is a grid over every segment of B (place k is segment k): B's
  // segments are then taken from it, where otherwise B's critical runs of the common
  // rectangle are found over all of B. The same pairs meet in the same order, since a
  // pair that touches lies in those runs; so a ring of few points against a large B
  // whose grid is kept costs its own size, not B's. headBClear: headB already holds
  // an entry for every point of B, each -1 (a table kept beside such a grid), so that
  // it is not filled again.
  bool FindContourCrossings(CPolygon* other, TCrossNodes& nodes, TNodeHeads& headA, TNodeHeads& headB, bool& cross,
                            bool& shared, TSegmentGrid* gridOfB = nullptr, bool headBClear = false);
  // Links node (whose point equals that of the group starting at first) into the A list
  // (onA) or the B list; other is the ring whose segments the nodes are compared by (B
  // for A's lists, A for B's lists), start the start point of the list's segment.
  //
  // Order within a group of equal points, as the tracing needs it (it switches rings at
  // the first crossing node it meets in the walking direction): touching nodes are
  // passed over; a crossing node N is placed against each crossing member E by their
  // segments on the other ring, first by where those segments lie against each other
  // near the point; when that cannot tell (the two segments are collinear or both end
  // at the point, which only a ring through the point twice gives), exits come before
  // entries (on B's lists, senses seen from B: an entry of A is an exit of B), and
  // nodes of one sense keep the order made. So a walker arriving inside the other ring
  // meets the exit from the region it is in first, and one walking B backwards meets
  // the entry first. The node last placed in the group carries the group mark.
  void InsertCoincidentNode(TCrossNodes& nodes, TNodeHeads& headA, TNodeHeads& headB, CPolygon* other, int32_t first,
                            int32_t node, const TPoint& start, bool onA);
  // Follows the common stretch of A from segment i and of B (bPoints) from segment j,
  // each first moved on when its advance flag is set; true when the stretch ends at a
  // vertex of A inside a segment of B. Stops after one full round of either ring.
  bool FollowCommonRun(CPoints* bPoints, int32_t i, int32_t j, bool advanceA, bool advanceB);
  // The angular test at a shared point X with the reference direction X-R: true when
  // P2-X and P4-X are collinear; otherwise the directions P1..P4 - X are ranked by their
  // counter-clockwise turn from X-R, m the first (in order 1..4) that turns less than
  // every earlier one below a half turn, M the first that turns more than every
  // earlier one past 0; the answer is M <= 2 when m is one of the last pair (one of
  // P1, P2 with one of P3, P4) that run the same way, else m <= 2. Every comparison is
  // an exact sign of integer products.
  static bool IsCrossingByAngles(const TPoint& r, const TPoint& x, const TPoint& p1, const TPoint& p2,
                                 const TPoint& p3, const TPoint& p4);
  static int32_t GetNextOnList(const TCrossNode& node, bool onA) { return onA ? node.nextOnA : node.nextOnB; }
  // Joins the node's neighbours on both lists and in the ring; the node's own fields
  // stay. REQUIRES: the ring holds another node.
  static void UnlinkNode(int32_t node, TCrossNodes& nodes, TNodeHeads& headA, TNodeHeads& headB);

 protected:
  // One overlay of two rings (the set operations' work state).
  friend class CPolygonOverlay;

  // IsInside(x, y, onBoundary) over the edges next(low, high) gives, each as the index
  // of its end point: ascending, every edge whose rectangle meets the ray (x from low
  // to high) among them, 0 once no edge is left.
  template <class TNext>
  static bool RayTest(const TPoint* p, uint32_t n, const TRect& box, TCoord x, TCoord y, bool* onBoundary,
                      TNext&& next);

  // Whether the path p3-p5-p4 crosses the path p1-p5-p2 at their common vertex p5.
  static bool Test2segLineX2segLineInter(const TPoint* p1, const TPoint* p2, const TPoint* p3, const TPoint* p4,
                                         const TPoint* p5);
};

}  // namespace gnx
