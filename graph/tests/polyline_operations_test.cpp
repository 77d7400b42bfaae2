// Polyline operations: joining an edge's points in its direction, splitting, lengths
// along a line, and picking and ordering items; GEOS as the oracle of nearest points,
// lengths along and split halves on seeded polylines.
#include <geos_c.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "gnx/ptr_array.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/poly.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraphics/point.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Checks the polyline operations against results worked out by hand, then against GEOS on random
// lines. The hand-made cases build lines from integer points, and the joins and splits are
// compared as text, so a missing, repeated or misplaced point shows at once. The random test
// chains the operations: the nearest-point search yields a segment index and a point, which feed
// both the split and the lengths along the line. GEOS measures the same line independently, and
// its numbers are what each step must match.
class PolylineOperationsTest : public GraphTest {
 protected:
  static CPolyline* Make(std::initializer_list<std::pair<int, int>> points) {
    auto* line = new CPolyline;
    for (auto [x, y] : points) line->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    return line;
  }
  static std::string Text(CPolyline* line) {
    std::string out;
    CPoints* p = line->GetPoints();
    for (uint32_t i = 0; i < p->GetCount(); ++i)
      out += (i ? " " : "") + std::to_string(p->GetPoints()[i].x) + "," + std::to_string(p->GetPoints()[i].y);
    return out;
  }
};

TEST_F(PolylineOperationsTest, EdgePointsJoinInTheDirectionOfTravel) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(20, 0);
  CGraphNode* c = g->CreateNode(20, 30);
  CPtr<CPolyline> ab(Make({{0, 0}, {10, 5}, {20, 0}}));  // stored from a
  CGraphEdge* forth = g->CreateEdge(a, b, nullptr);
  CGraphEdge* back = g->CreateEdge(b, a, nullptr);
  forth->SetPolyline(ab, g);
  back->SetPolyline(ab, g);
  CGraphEdge* bc = g->CreateEdge(b, c, nullptr);
  bc->SetPolyline(Make({{20, 0}, {20, 30}}), g);
  CGraphEdge* bare = g->CreateEdge(c, a, nullptr);
  // An edge's points are turned to run from its start node to its end node before they join. The
  // point where two edges meet is written once: forth ends at 20,0 and bc begins there, so the
  // joined line has four points, not five.
  const struct {
    const char* what;
    std::vector<CGraphEdge*> edges;
    const char* line;
  } cases[] = {
      {"along the stored order", {forth}, "0,0 10,5 20,0"},
      {"against it: reversed", {back}, "20,0 10,5 0,0"},
      {"the twin turns back along the same points", {forth, back}, "0,0 10,5 20,0 10,5 0,0"},
      {"the same ends, along: the line grows at its front", {back, forth}, "20,0 10,5 0,0 10,5 20,0"},
      {"joined at the meeting end", {forth, bc}, "0,0 10,5 20,0 20,30"},
      {"no polyline: unchanged", {forth, bare}, "0,0 10,5 20,0"},
  };
  for (const auto& k : cases) {
    CPtr<CPolyline> target(new CPolyline);
    // The call also returns true for an edge without a polyline, so false is left for a line that
    // cannot be joined.
    for (CGraphEdge* e : k.edges) EXPECT_TRUE(AppendEdgePoints(target, e)) << k.what;
    EXPECT_EQ(Text(target), k.line) << k.what;
  }
  CPtr<CPolyline> apart(Make({{500, 500}, {600, 600}}));
  EXPECT_FALSE(AppendEdgePoints(apart, bc));  // no end meets
  EXPECT_EQ(Text(apart), "500,500 600,600");
}

TEST_F(PolylineOperationsTest, SplitAndLengthsAlong) {
  CPtr<CPolyline> line(Make({{0, 0}, {10, 0}, {10, 20}}));
  // Both halves start with a stray point, which must be gone after the split: the operation
  // replaces their contents and does not append.
  CPtr<CPolyline> first(Make({{9, 9}})), second(Make({{9, 9}}));
  // Segment 1 runs from (10,0) to (10,20). The split point (10,5) lies inside it and becomes the
  // last point of the first half and the first point of the second.
  ASSERT_TRUE(SplitPolyline(line, CPoint(10, 5), 1, first, second));
  EXPECT_EQ(Text(first), "0,0 10,0 10,5");
  EXPECT_EQ(Text(second), "10,5 10,20");
  // A single point has no segment to cut, so the split is refused before either half is touched.
  CPtr<CPolyline> one(Make({{1, 1}}));
  EXPECT_FALSE(SplitPolyline(one, CPoint(1, 1), 0, first, second));
  EXPECT_EQ(Text(first), "0,0 10,0 10,5");  // unchanged

  // The length runs from the given point on segment s to the end of the line when forward, else
  // back to its start. From (10,5) both ways give 15: 20 - 5 ahead, and 5 + 10 behind. In the last
  // row s is the index of the final point, so nothing lies ahead and the length is 0.
  const struct {
    uint32_t s;
    bool forward;
    int x, y;
    double length;
  } cases[] = {{1, true, 10, 5, 15.0}, {1, false, 10, 5, 15.0}, {0, true, 4, 0, 6.0 + 20.0}, {0, false, 4, 0, 4.0},
               {2, true, 10, 20, 0.0}};
  for (const auto& k : cases)
    EXPECT_DOUBLE_EQ(GetLengthAlong(line, k.s, k.forward, k.x, k.y, nullptr), k.length) << k.s << k.forward;
  // A line without points gives -1, which keeps it apart from the valid length 0 above.
  CPtr<CPolyline> empty(new CPolyline);
  EXPECT_EQ(GetLengthAlong(empty, 0, true, 0, 0, nullptr), -1.0);
}

TEST_F(PolylineOperationsTest, NearestOrderedAndByAngle) {
  CPtrArray<CGeoType> items;
  EXPECT_EQ(GetNearestItem(&items, TPoint{0, 0}), nullptr);
  SortByDistance(&items, TPoint{0, 0});
  // Distances 1, 1, 0, 2 from the origin.
  CGeoPoint* a = new CGeoPoint(1, 0);
  CGeoPoint* b = new CGeoPoint(0, 1);
  CGeoPoint* c = new CGeoPoint(0, 0);
  CGeoPoint* d = new CGeoPoint(2, 0);
  for (CGeoType* p : {static_cast<CGeoType*>(a), static_cast<CGeoType*>(b), static_cast<CGeoType*>(c),
                      static_cast<CGeoType*>(d)})
    items.Append(p);
  // From (0,5) b is 4 away, c is 5, and a and d are farther still.
  EXPECT_EQ(GetNearestItem(&items, TPoint{0, 5}), b);
  EXPECT_EQ(GetNearestItem(&items, TPoint{1, 1}), a);  // a and b tie: the first
  CPtrArray<CGeoType> single;
  single.Append(d);
  SortByDistance(&single, TPoint{0, 0});
  EXPECT_EQ(single.GetAt(0), d);
  // The gap of 2 moves c over b: the equal a and b come out turned round, as the
  // Shell gaps make them (a plain insertion sort would keep a first).
  SortByDistance(&items, TPoint{0, 0});
  // The gap of 2 compares a with c (1 against 0) and exchanges them, then leaves b and d. That
  // gives c, b, a, d with distances 0, 1, 1, 2, so the gap of 1 has nothing left to move.
  EXPECT_EQ(items.GetAt(0), c);
  EXPECT_EQ(items.GetAt(1), b);
  EXPECT_EQ(items.GetAt(2), a);
  EXPECT_EQ(items.GetAt(3), d);

  CPtrArray<CPolyline> lines;
  EXPECT_EQ(GetItemByAngle(&lines, 0.0), nullptr);
  CPolyline* north = lines.Append(Make({{0, 0}, {2, 100}}));    // bearing about 1
  CPolyline* across = lines.Append(Make({{0, 0}, {-87, 50}}));  // about 300
  CPolyline* twin = lines.Append(Make({{5, 0}, {7, 100}}));     // as north
  // Across north, 359 and about 1 are roughly 2 degrees apart. Without the fold the gap would be
  // about 358, and the line at 300 would win with 59.
  EXPECT_EQ(GetItemByAngle(&lines, 359.0), north);  // folded at north; the lower of two
  EXPECT_EQ(GetItemByAngle(&lines, 305.0), across);
  EXPECT_EQ(GetItemByAngle(&lines, DBL_MAX), north);  // no heading: the lowest position
  (void)twin;
}

// GEOS' view of a line: length, distance to a point and the distance along it of the
// nearest point.
class Geos {
 public:
  Geos() : m_Context(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(m_Context); }
  // The geometry takes ownership of the coordinate sequence, so the sequence is not freed
  // separately; the caller must free the geometry.
  GEOSGeometry* Line(CPolyline* line) {
    CPoints* p = line->GetPoints();
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(m_Context, p->GetCount(), 2);
    for (uint32_t i = 0; i < p->GetCount(); ++i) GEOSCoordSeq_setXY_r(m_Context, s, i, p->GetPoints()[i].x, p->GetPoints()[i].y);
    return GEOSGeom_createLineString_r(m_Context, s);
  }
  GEOSGeometry* Point(double x, double y) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(m_Context, 1, 2);
    GEOSCoordSeq_setXY_r(m_Context, s, 0, x, y);
    return GEOSGeom_createPoint_r(m_Context, s);
  }
  double Length(GEOSGeometry* g) {
    double l = 0;
    GEOSLength_r(m_Context, g, &l);
    return l;
  }
  double Distance(GEOSGeometry* a, GEOSGeometry* b) {
    double d = 0;
    GEOSDistance_r(m_Context, a, b, &d);
    return d;
  }
  // Gives the distance from the start of the line to the place on it nearest the point.
  double Project(GEOSGeometry* line, GEOSGeometry* point) { return GEOSProject_r(m_Context, line, point); }
  void Free(GEOSGeometry* g) { GEOSGeom_destroy_r(m_Context, g); }

 private:
  // Each geometry is made and destroyed with this context, so all of them must be freed before
  // this object goes.
  GEOSContextHandle_t m_Context;
};

TEST_F(PolylineOperationsTest, NearestPointsLengthsAlongAndHalvesAgreeWithGeos) {
  Geos geos;
  // The fixed seed repeats the same lines on each run, so the k printed with a failure leads back
  // to its case.
  std::mt19937 random(84);
  for (int k = 0; k < 300; ++k) {
    CPtr<CPolyline> line(new CPolyline);
    // Gives 2 to 8 points; a line string needs at least two.
    const int n = 2 + static_cast<int>(random() % 7);
    for (int i = 0; i < n; ++i) line->Append(static_cast<TCoord>(random() % 2000), static_cast<TCoord>(random() % 2000));
    const int px = static_cast<int>(random() % 2000), py = static_cast<int>(random() % 2000);
    // The search fills in the segment index and the nearest point in whole units. That rounding
    // can put the point slightly off the line, hence the tolerance of 1.0 in the checks below.
    int32_t s = 0, nx = 0, ny = 0;
    const double d = line->Distance(px, py, &s, &nx, &ny);
    GEOSGeometry* gl = geos.Line(line);
    GEOSGeometry* gp = geos.Point(px, py);
    GEOSGeometry* gn = geos.Point(nx, ny);
    const double total = geos.Length(gl);
    // Measured from the original point, not the rounded one, so it does not depend on the result
    // under test.
    const double along = geos.Project(gl, gp);
    EXPECT_NEAR(d, geos.Distance(gl, gp), 1.0) << k;
    EXPECT_NEAR(geos.Distance(gl, gn), 0.0, 1.0) << k;  // the near point lies on the line

    CPtr<CPolyline> first(new CPolyline), second(new CPolyline);
    ASSERT_TRUE(SplitPolyline(line, CPoint(static_cast<TCoord>(nx), static_cast<TCoord>(ny)), s, first, second));
    GEOSGeometry* g1 = geos.Line(first);
    GEOSGeometry* g2 = geos.Line(second);
    // The split point divides the total into the part behind it and the part ahead. The halves and
    // the two lengths along the line must both give these same two numbers.
    EXPECT_NEAR(geos.Length(g1), along, 1.0) << k;
    EXPECT_NEAR(geos.Length(g2), total - along, 1.0) << k;
    EXPECT_NEAR(GetLengthAlong(line, s, true, nx, ny, nullptr), total - along, 1.0) << k;
    EXPECT_NEAR(GetLengthAlong(line, s, false, nx, ny, nullptr), along, 1.0) << k;
    for (GEOSGeometry* g : {gl, gp, gn, g1, g2}) geos.Free(g);
  }
}

}  // namespace
}  // namespace gnx::testing
