#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "overlay_fixtures.h"
#include "gnxgeo/polygon.h"

namespace gnx {
namespace {

using testing::GeoTest;
using testing::OverlayCase;

struct TExpectedNode {
  int32_t kind;
  TPoint pt;
  int32_t segA, segB;
};

struct TTable {
  TCrossNodes nodes;
  TNodeHeads headA, headB;
  bool cross = true, shared = true;
  bool made = false;
};

class PolygonOverlayTest : public GeoTest {
 protected:
  static CPolygon* Ring(const std::vector<TPoint>& points) {
    auto* polygon = new CPolygon;
    polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
    return polygon;
  }
  static void Build(CPolygon* a, CPolygon* b, TTable& t) {
    t.made = a->FindContourCrossings(b, t.nodes, t.headA, t.headB, t.cross, t.shared);
  }
  // The nodes in ring order from node 0.
  static std::vector<TExpectedNode> InRingOrder(TTable& t) {
    std::vector<TExpectedNode> out;
    if (t.nodes.GetCount() == 0) return out;
    int32_t n = 0;
    do {
      const TCrossNode& node = t.nodes[static_cast<uint32_t>(n)];
      out.push_back({node.kind, node.pt, node.segA, node.segB});
      n = node.ringNext;
    } while (n > 0 && out.size() <= t.nodes.GetCount());
    return out;
  }
  // Every node is on exactly the list of its own segment of each ring, and the lists
  // are ordered outward from the segment start.
  static void ExpectListsConsistent(CPolygon* a, CPolygon* b, TTable& t) {
    for (int ring = 0; ring < 2; ++ring) {
      const bool onA = ring == 0;
      TNodeHeads& heads = onA ? t.headA : t.headB;
      const TPoint* p = (onA ? a : b)->GetPoints()->GetPoints();
      std::vector<int> seen(t.nodes.GetCount(), 0);
      for (uint32_t s = 0; s < heads.GetCount(); ++s) {
        int32_t prev = -1, lastX = -1, lastY = -1;
        for (int32_t n = heads[s]; n != -1; n = CPolygon::GetNextOnList(t.nodes[static_cast<uint32_t>(n)], onA)) {
          const TCrossNode& node = t.nodes[static_cast<uint32_t>(n)];
          EXPECT_EQ(onA ? node.segA : node.segB, static_cast<int32_t>(s));
          EXPECT_EQ(onA ? node.prevOnA : node.prevOnB, prev);
          const int32_t dx = std::abs(node.pt.x - p[s].x), dy = std::abs(node.pt.y - p[s].y);
          EXPECT_TRUE(dx >= lastX && dy >= lastY) << "segment " << s << " out of order";
          lastX = dx;
          lastY = dy;
          prev = n;
          ++seen[static_cast<size_t>(n)];
        }
      }
      for (int count : seen) EXPECT_EQ(count, 1);
    }
  }
};

// A node that meets the first of its segment's list at equal distances from the
// segment's start but at another point (a crossing snapped to the other side) is
// linked beside it, not after a node that does not exist.
TEST_F(PolygonOverlayTest, CoincidenceNeedsTheSamePoint) {
  CPtr<CPolygon> a = Ring(testing::Square(0, 0, 10, 10)), b = Ring(testing::Square(5, -5, 15, 5));
  for (bool onA : {true, false}) {
    SCOPED_TRACE(onA ? "on A" : "on B");
    TTable t;
    t.headA.Resize(5 * sizeof(int32_t), false);
    t.headB.Resize(5 * sizeof(int32_t), false);
    for (uint32_t s = 0; s < 5; ++s) t.headA[s] = t.headB[s] = -1;
    TCrossNode first, mirrored;
    first.pt = TPoint(5, 1);
    mirrored.pt = TPoint(5, -1);
    first.kind = cnEnter;
    mirrored.kind = cnExit;
    first.segA = mirrored.segA = 3;
    first.segB = mirrored.segB = 0;
    t.nodes.Append(first);
    t.nodes.Append(mirrored);
    (onA ? t.headA[3] : t.headB[0]) = 0;
    a->InsertCoincidentNode(t.nodes, t.headA, t.headB, b, 0, 1, TPoint(0, 0), onA);
    const int32_t head = onA ? t.headA[3] : t.headB[0];
    ASSERT_TRUE(head == 0 || head == 1);
    const int32_t second = CPolygon::GetNextOnList(t.nodes[static_cast<uint32_t>(head)], onA);
    EXPECT_EQ(second, 1 - head);
    EXPECT_EQ(CPolygon::GetNextOnList(t.nodes[static_cast<uint32_t>(second)], onA), -1);
  }
}

// Hand-worked tables: the kinds in ring order with their segments, and both flags.
TEST_F(PolygonOverlayTest, NodeTablesOfTheBasicArrangements) {
  struct TCase {
    const char* name;
    std::vector<TPoint> a, b;
    std::vector<TExpectedNode> nodes;
    bool cross, shared;
  };
  const std::vector<TCase> cases = {
      {"squares crossing at two edge interiors",
       testing::Square(0, 0, 10, 10),
       testing::Square(5, 5, 15, 15),
       {{cnEnter, {5, 10}, 1, 0}, {cnExit, {10, 5}, 2, 3}},
       true,
       false},
      {"touching at one vertex from outside",
       testing::Square(0, 0, 10, 10),
       testing::Square(10, 10, 20, 20),
       {{cnTouchApart, {10, 10}, 1, 3}},
       false,
       true},
      {"identical rings", testing::Square(0, 0, 10, 10), testing::Square(0, 0, 10, 10), {}, false, true},
      // A comes down onto B's top edge at (5,20), runs along it the same way and turns
      // into B at (10,20); it leaves through B's left edge.
      {"joining a segment and turning in",
       {{2, 25}, {5, 20}, {10, 20}, {10, 10}, {-5, 10}, {-5, 25}, {2, 25}},
       testing::Square(0, 0, 20, 20),
       {{cnEnterAlong, {10, 20}, 1, 1}, {cnExit, {0, 10}, 3, 0}},
       true,
       true},
      // The adjacent squares share the edge x = 10 in opposite directions: A joins the
      // common edge at (10,10) and leaves it at (10,0).
      {"adjacent squares",
       testing::Square(0, 0, 10, 10),
       testing::Square(10, 0, 20, 10),
       {{cnEnterAlong, {10, 10}, 1, 0}, {cnExitAlong, {10, 0}, 2, 3}},
       true,
       true},
      // A's apex touches B's bottom edge from inside B and turns back (the convex
      // corner touches B's ring from within).
      {"vertex of A on an edge of B, from inside",
       {{4, 6}, {6, 6}, {5, 0}, {4, 6}},
       testing::Square(0, 0, 10, 10),
       {{cnTouchWithin, {5, 0}, 1, 3}},
       false,
       true},
      // The same apex from outside B: the corner of A touches B apart.
      {"vertex of A on an edge of B, from outside",
       {{4, -6}, {5, 0}, {6, -6}, {4, -6}},
       testing::Square(0, 0, 10, 10),
       {{cnTouchApart, {5, 0}, 0, 3}},
       false,
       true},
      // A holds B; the tip of a notch in A's bottom touches B's bottom edge, whose
      // two sides both lie inside A there.
      {"reflex vertex of A on an edge of B",
       testing::NotchedAround(),
       testing::Square(0, 0, 10, 10),
       {{cnTouchAround, {5, 0}, 4, 3}},
       false,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPolygon* a = Ring(c.a);
    CPolygon* b = Ring(c.b);
    ASSERT_NE(a->GetDirection(0, -1), cdNegative);
    ASSERT_NE(b->GetDirection(0, -1), cdNegative);
    TTable t;
    Build(a, b, t);
    EXPECT_EQ(t.made, !c.nodes.empty());
    const std::vector<TExpectedNode> got = InRingOrder(t);
    ASSERT_EQ(got.size(), c.nodes.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].kind, c.nodes[k].kind) << "node " << k;
      EXPECT_EQ(got[k].pt, c.nodes[k].pt) << "node " << k;
      EXPECT_EQ(got[k].segA, c.nodes[k].segA) << "node " << k;
      EXPECT_EQ(got[k].segB, c.nodes[k].segB) << "node " << k;
    }
    EXPECT_EQ(t.cross, c.cross);
    EXPECT_EQ(t.shared, c.shared);
    ExpectListsConsistent(a, b, t);
  }
}

TEST_F(PolygonOverlayTest, CrossingsOnOneSegmentAreListedOutwardFromItsStart) {
  // B's comb crosses A's top edge four times; B's segment order makes them in the order
  // x = 20, 80, 60, 40.
  CPolygon* a = Ring(testing::Square(0, 0, 100, 10));
  CPolygon* b = Ring({{20, 5}, {20, 20}, {80, 20}, {80, 5}, {60, 5}, {60, 15}, {40, 15}, {40, 5}, {20, 5}});
  TTable t;
  Build(a, b, t);
  ASSERT_EQ(t.nodes.GetCount(), 4u);
  std::vector<int32_t> xs, kinds;
  for (int32_t n = t.headA[1]; n != -1; n = t.nodes[static_cast<uint32_t>(n)].nextOnA) {
    xs.push_back(t.nodes[static_cast<uint32_t>(n)].pt.x);
    kinds.push_back(t.nodes[static_cast<uint32_t>(n)].kind);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{20, 40, 60, 80}));
  EXPECT_EQ(kinds, (std::vector<int32_t>{cnEnter, cnExit, cnEnter, cnExit}));
  ExpectListsConsistent(a, b, t);
}

TEST_F(PolygonOverlayTest, RemovalRelinksListsAndRing) {
  CPolygon* a = Ring(testing::Square(0, 0, 100, 10));
  CPolygon* b = Ring({{20, 5}, {20, 20}, {80, 20}, {80, 5}, {60, 5}, {60, 15}, {40, 15}, {40, 5}, {20, 5}});
  TTable t;
  Build(a, b, t);
  ASSERT_EQ(t.nodes.GetCount(), 4u);
  const int32_t head = t.headA[1];
  CPolygon::UnlinkNode(head, t.nodes, t.headA, t.headB);
  EXPECT_EQ(t.nodes.GetCount(), 4u);  // records stay
  EXPECT_EQ(t.nodes[static_cast<uint32_t>(t.headA[1])].pt, TPoint(40, 10));
  EXPECT_EQ(t.nodes[static_cast<uint32_t>(t.headA[1])].prevOnA, -1);
  EXPECT_EQ(t.headB[0], -1);
  std::vector<TExpectedNode> ring;
  int32_t n = t.nodes[static_cast<uint32_t>(head)].ringNext;  // the removed node keeps its links
  for (int k = 0; k < 3; ++k) {
    ring.push_back({t.nodes[static_cast<uint32_t>(n)].kind, t.nodes[static_cast<uint32_t>(n)].pt, 0, 0});
    n = t.nodes[static_cast<uint32_t>(n)].ringNext;
  }
  EXPECT_EQ(n, t.nodes[static_cast<uint32_t>(head)].ringNext);
  // Down to one node: it is left alone.
  CPolygon::UnlinkNode(1, t.nodes, t.headA, t.headB);
  CPolygon::UnlinkNode(2, t.nodes, t.headA, t.headB);
  EXPECT_EQ(t.nodes[3].ringNext, -1);
  EXPECT_EQ(t.nodes[3].ringPrev, -1);
  EXPECT_EQ(t.headA[1], 3);
}

TEST_F(PolygonOverlayTest, CommonRunFollowingStopsOnRingsThatCoincide) {
  CPolygon* a = Ring(testing::Square(0, 0, 10, 10));
  CPolygon* b = Ring(testing::Square(0, 0, 10, 10));
  EXPECT_FALSE(a->FollowCommonRun(b->GetPoints(), 0, 0, true, true));
  // B's edge holds an extra vertex: the stretch ends at A's vertex (10,10) inside
  // B's segment (5,10)-(20,10)... of a wider ring.
  CPolygon* wide = Ring({{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}});
  EXPECT_TRUE(a->FollowCommonRun(wide->GetPoints(), 0, 0, true, true));
}

// The angular test ranks turns exactly; on inputs where angles in doubles are exact
// enough (no two directions parallel) it answers as the arcsine form does.
TEST_F(PolygonOverlayTest, CrossingByAnglesRanksTurnsExactly) {
  auto reference = [](const TPoint& r, const TPoint& x, const TPoint* p) {
    const double pi = 3.141592653589793;
    auto angle = [&](const TPoint& q) {
      const double rx = r.x - x.x, ry = r.y - x.y, ux = q.x - x.x, uy = q.y - x.y;
      const double c = rx * uy - ry * ux, d = rx * ux + ry * uy;
      double t = std::asin(c / (std::hypot(rx, ry) * std::hypot(ux, uy)));
      if (d < 0) t = pi - t;
      else if (c < 0) t = 2 * pi + t;
      return t;
    };
    const double c24 = double(p[1].x - x.x) * (p[3].y - x.y) - double(p[1].y - x.y) * (p[3].x - x.x);
    if (c24 == 0) return true;
    int pp = 0, qq = 0;
    for (int s = 0; s < 2; ++s)
      for (int t = 2; t < 4; ++t) {
        const double ax = p[s].x - x.x, ay = p[s].y - x.y, bx = p[t].x - x.x, by = p[t].y - x.y;
        if (ax * by - ay * bx == 0 && ax * bx + ay * by > 0) {
          pp = s + 1;
          qq = t + 1;
        }
      }
    double lo = pi, hi = 0;
    int m = 0, big = 0;
    for (int s = 0; s < 4; ++s) {
      const double a = angle(p[s]);
      if (a < lo) {
        lo = a;
        m = s + 1;
      } else if (a > hi) {
        hi = a;
        big = s + 1;
      }
    }
    return (m == pp || m == qq) ? big <= 2 : m <= 2;
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(-50, 50);
  int compared = 0;
  for (int n = 0; n < 3000; ++n) {
    const TPoint x(0, 0);
    TPoint r(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    TPoint p[4];
    for (TPoint& q : p) q = TPoint(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    const TPoint all[5] = {r, p[0], p[1], p[2], p[3]};
    bool parallel = false;
    for (int s = 0; s < 5; ++s)
      for (int t = s + 1; t < 5; ++t)
        parallel = parallel || int64_t(all[s].x) * all[t].y - int64_t(all[s].y) * all[t].x == 0;
    if (parallel && n % 4 != 0) continue;
    if (parallel) {
      // Parallel directions only where the answer does not hang on a tie of angles:
      // u2 and u4 collinear, which answers true at once.
      p[3] = TPoint(static_cast<TCoord>(p[1].x * 2), static_cast<TCoord>(p[1].y * 2));
      if (p[1] == x) continue;
      EXPECT_TRUE(CPolygon::IsCrossingByAngles(r, x, p[0], p[1], p[2], p[3]));
      continue;
    }
    ++compared;
    EXPECT_EQ(CPolygon::IsCrossingByAngles(r, x, p[0], p[1], p[2], p[3]), reference(r, x, p))
        << n << ": R(" << r.x << "," << r.y << ") " << p[0].x << "," << p[0].y << " " << p[1].x << "," << p[1].y
        << " " << p[2].x << "," << p[2].y << " " << p[3].x << "," << p[3].y;
  }
  EXPECT_GT(compared, 1500);
  // A pair running the same way decides by the largest turn: here u1 and u3 coincide
  // in direction.
  EXPECT_EQ(CPolygon::IsCrossingByAngles({-10, 0}, {0, 0}, {0, -10}, {10, 3}, {0, -20}, {5, 9}),
            reference({-10, 0}, {0, 0}, std::vector<TPoint>{{0, -10}, {10, 3}, {0, -20}, {5, 9}}.data()));
}

TEST_F(PolygonOverlayTest, DegenerateFixturesGiveConsistentTables) {
  for (const OverlayCase& c : testing::DegenerateOverlayCases()) {
    SCOPED_TRACE(c.name);
    CPolygon* a = Ring(c.a);
    CPolygon* b = Ring(c.b);
    TTable t;
    Build(a, b, t);
    ExpectListsConsistent(a, b, t);
    EXPECT_EQ(t.cross, c.cross);
    EXPECT_EQ(t.shared, c.shared);
  }
}

// Random simple rings in general position against GEOS: the crossing nodes are the
// boundaries' intersection points (to the snapping of crossings), entries and exits
// alternate along A, and A's boundary after an entry runs inside B.
TEST_F(PolygonOverlayTest, RandomRingsAgreeWithGeos) {
  testing::GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  int compared = 0;
  for (uint32_t seed = 1; seed <= 150 * testing::Repeat(); ++seed) {
    Heap()->CollectGarbage();
    std::mt19937 random(testing::CaseSeed(seed));
    const std::vector<TPoint> ra = testing::RandomSimpleRing(random, 20000, 12);
    const std::vector<TPoint> rb = testing::RandomSimpleRing(random, 20000, 12);
    if (ra.empty() || rb.empty()) continue;
    CPolygon* a = Ring(ra);
    CPolygon* b = Ring(rb);
    const GEOSGeometry* ga = geos.Polygon(ra);
    const GEOSGeometry* gb = geos.Polygon(rb);
    // General position: no vertex of either ring on the other's boundary.
    GEOSGeometry* ba = GEOSBoundary_r(h, ga);
    GEOSGeometry* bb = GEOSBoundary_r(h, gb);
    GEOSGeometry* meet = GEOSIntersection_r(h, ba, bb);
    bool general = true;
    for (const TPoint& p : ra) general = general && geos.Distance(geos.Point(p.x, p.y), bb) > 2;
    for (const TPoint& p : rb) general = general && geos.Distance(geos.Point(p.x, p.y), ba) > 2;
    std::vector<std::pair<double, double>> points;
    const int parts = GEOSGetNumGeometries_r(h, meet);
    for (int k = 0; k < parts; ++k) {
      const GEOSGeometry* g = GEOSGetGeometryN_r(h, meet, k);
      if (GEOSGeomTypeId_r(h, g) != GEOS_POINT) general = false;
      double x = 0, y = 0;
      GEOSGeomGetX_r(h, g, &x);
      GEOSGeomGetY_r(h, g, &y);
      points.emplace_back(x, y);
    }
    std::string wkt = "seed " + std::to_string(seed) + " base " + std::to_string(testing::SeedBase()) + "\nA " +
                      geos.Wkt(ga) + "\nB " + geos.Wkt(gb);
    GEOSGeom_destroy_r(h, meet);
    GEOSGeom_destroy_r(h, ba);
    GEOSGeom_destroy_r(h, bb);
    if (!general) continue;
    ++compared;
    TTable t;
    Build(a, b, t);
    ASSERT_EQ(t.nodes.GetCount(), points.size()) << wkt;
    for (uint32_t n = 0; n < t.nodes.GetCount(); ++n) {
      const TPoint& p = t.nodes[n].pt;
      double best = 1e9;
      for (const auto& q : points) best = std::min(best, std::hypot(p.x - q.first, p.y - q.second));
      EXPECT_LE(best, 1.5) << wkt;
      EXPECT_TRUE(t.nodes[n].kind == cnEnter || t.nodes[n].kind == cnExit) << wkt;
    }
    char* matrix = GEOSRelate_r(h, ga, gb);
    const bool interiorsMeet = matrix[0] != 'F';
    const bool crossing = t.nodes.GetCount() > 0;
    GEOSFree_r(h, matrix);
    EXPECT_EQ(t.cross, crossing) << wkt;
    EXPECT_FALSE(t.shared) << wkt;
    if (crossing) {
      EXPECT_TRUE(interiorsMeet) << wkt;
    }
    // Along A: kinds alternate; the stretch after an entry lies inside B.
    int32_t lastKind = 0;
    for (uint32_t s = 0; s + 1 < a->GetPoints()->GetCount(); ++s) {
      for (int32_t n = t.headA[s]; n != -1; n = t.nodes[static_cast<uint32_t>(n)].nextOnA) {
        const TCrossNode& node = t.nodes[static_cast<uint32_t>(n)];
        if (lastKind) {
          EXPECT_NE(node.kind, lastKind) << wkt;
        }
        lastKind = node.kind;
        const TPoint to = node.nextOnA != -1 ? t.nodes[static_cast<uint32_t>(node.nextOnA)].pt : ra[s + 1];
        const double len = std::hypot(to.x - node.pt.x, to.y - node.pt.y);
        if (len < 4) continue;
        const GEOSGeometry* mid = geos.Point((node.pt.x + to.x) / 2.0, (node.pt.y + to.y) / 2.0);
        EXPECT_EQ(GEOSContains_r(h, gb, mid) == 1, node.kind == cnEnter) << wkt;
      }
    }
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace gnx
