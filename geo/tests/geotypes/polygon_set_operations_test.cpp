#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "overlay_fixtures.h"
#include "area_result.h"

namespace gnx {
namespace {

using testing::GeoTest;
using testing::GeosOracle;
using testing::Square;

using testing::AreaResult;
using testing::Length;
using testing::PointsOf;

class PolygonSetOperationsTest : public GeoTest {
 protected:
  static CPolygon* Ring(const std::vector<TPoint>& points) {
    auto* polygon = new CPolygon;
    polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
    return polygon;
  }
  static int32_t Kind(CGeoType* g) { return g ? (g->GetType() & CGeoType::kComposite ? CGeoType::kComposite : g->GetType()) : 0; }
};

// Results of each operation by kind, with their areas checked against GEOS.
TEST_F(PolygonSetOperationsTest, ResultsOfTheBasicAndDegenerateArrangements) {
  constexpr int32_t kNull = 0, kPoly = CGeoType::kArea, kHoles = CGeoType::kComplexArea,
                    kMulti = CGeoType::kComposite, kPt = CGeoType::kPoint;
  constexpr int32_t kAny = -1;  // a line, a point or nothing: no area
  struct TCase {
    std::string name;
    std::vector<TPoint> a, b;
    int32_t intersect, subtract, unite;
  };
  std::vector<TCase> cases = {
      {"disjoint", Square(0, 0, 10, 10), Square(20, 20, 30, 30), kNull, kPoly, kMulti},
      {"B strictly inside A", Square(0, 0, 30, 30), Square(10, 10, 20, 20), kPoly, kHoles, kPoly},
      {"A strictly inside B", Square(10, 10, 20, 20), Square(0, 0, 30, 30), kPoly, kNull, kPoly},
      {"squares overlapping at a corner", Square(0, 0, 10, 10), Square(5, 5, 15, 15), kPoly, kPoly, kPoly},
      {"triangle inside a square, apex on its edge", {{4, 6}, {6, 6}, {5, 0}, {4, 6}}, Square(0, 0, 10, 10), kPoly,
       kNull, kPoly},
      // A bar across the mouth of a U: two common pieces, and a union round a hole.
      {"bar closing a U",
       {{0, 0}, {0, 30}, {10, 30}, {10, 10}, {20, 10}, {20, 30}, {30, 30}, {30, 0}, {0, 0}},
       Square(5, 20, 25, 40), kMulti, kPoly, kHoles},
  };
  const int32_t degenerate[][3] = {
      {kPoly, kPoly, kPoly},   // shared edge, same direction
      {kAny, kPoly, kPoly},    // shared edge, opposite direction
      {kPt, kPoly, kPoly},     // shared vertex from outside
      {kPoly, kNull, kPoly},   // shared vertex from inside
      {kPoly, kPoly, kPoly},   // collinear partial overlap, same direction
      {kAny, kPoly, kPoly},    // collinear partial overlap, opposite direction
      {kPoly, kNull, kPoly},   // identical rings
      {kPoly, kHoles, kPoly},  // nested with a touching vertex
      {kPoly, kNull, kPoly},   // vertex of A on an edge of B, turning back
      {kPoly, kPoly, kPoly},   // four ring arms at one point
  };
  const auto fixtures = testing::DegenerateOverlayCases();
  ASSERT_EQ(fixtures.size(), std::size(degenerate));
  for (size_t k = 0; k < fixtures.size(); ++k)
    cases.push_back({fixtures[k].name, fixtures[k].a, fixtures[k].b, degenerate[k][0], degenerate[k][1], degenerate[k][2]});

  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolygon> a = Ring(c.a), b = Ring(c.b);
    const GEOSGeometry* ga = geos.Polygon(c.a);
    const GEOSGeometry* gb = geos.Polygon(c.b);
    const struct {
      const char* op;
      CGeoType* (*run)(CPolygon*, CPolygon*);
      GEOSGeometry* (*oracle)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
      int32_t expected;
    } ops[] = {
        {"intersect", [](CPolygon* x, CPolygon* y) { return x->Intersect(y); }, GEOSIntersection_r, c.intersect},
        {"subtract", [](CPolygon* x, CPolygon* y) { return x->Subtract(y); }, GEOSDifference_r, c.subtract},
        {"unite", [](CPolygon* x, CPolygon* y) { return x->Unite(y); }, GEOSUnion_r, c.unite},
    };
    for (const auto& op : ops) {
      SCOPED_TRACE(op.op);
      CPtr<CGeoType> result = op.run(a, b);
      if (op.expected == kAny) {
        EXPECT_TRUE(Kind(result) != kPoly && Kind(result) != kHoles) << Kind(result);
      } else {
        EXPECT_EQ(Kind(result), op.expected);
      }
      EXPECT_NE(result.Get(), a.Get());
      EXPECT_NE(result.Get(), b.Get());
      AreaResult ours(geos, result);
      if (!ours.known) continue;  // the parts of a composite cannot be listed yet
      GEOSGeometry* truth = op.oracle(h, ga, gb);
      double areaOurs = 0, areaTruth = 0, areaDiff = 0;
      GEOSArea_r(h, ours.Geometry(), &areaOurs);
      GEOSArea_r(h, truth, &areaTruth);
      GEOSGeometry* diff = GEOSSymDifference_r(h, ours.Geometry(), truth);
      if (!diff) {
        // GEOS cannot overlay an invalid result: a failure of this row, not of the binary.
        ADD_FAILURE() << "GEOS cannot overlay our result " << geos.Wkt(ours.Geometry());
        GEOSGeom_destroy_r(h, truth);
        continue;
      }
      GEOSArea_r(h, diff, &areaDiff);
      const double bound = op.expected == kPoly && c.name != "four ring arms at one point" ? 1e-9 : 1.5 * 40;
      EXPECT_NEAR(areaOurs, areaTruth, bound);
      EXPECT_LE(areaDiff, bound);
      EXPECT_TRUE(ours.directionsOk);
      GEOSGeom_destroy_r(h, diff);
      GEOSGeom_destroy_r(h, truth);
    }
    // Operands never change.
    EXPECT_EQ(PointsOf(a), c.a);
    EXPECT_EQ(PointsOf(b), c.b);
  }
}

TEST_F(PolygonSetOperationsTest, CopiesAndShapesTheRulesName) {
  // B inside A: the hole is a copy of B, the outer contour a copy of A.
  CPtr<CPolygon> a = Ring(Square(0, 0, 30, 30)), b = Ring(Square(10, 10, 20, 20));
  CPtr<CGeoType> holed = a->Subtract(b);
  ASSERT_EQ(Kind(holed), CGeoType::kComplexArea);
  CAnyArray* contours = static_cast<CComplexArea*>(holed.Get())->GetPolygons();
  ASSERT_EQ(contours->GetCount(), 2u);
  EXPECT_EQ(PointsOf(static_cast<CPolygon*>(contours->DoGetInstance(0))), Square(0, 0, 30, 30));
  EXPECT_EQ(PointsOf(static_cast<CPolygon*>(contours->DoGetInstance(1))), Square(10, 10, 20, 20));

  // Identical rings: the intersection copies A, the union B (equal areas and counts).
  CPtr<CPolygon> same1 = Ring(Square(0, 0, 10, 10)), same2 = Ring(Square(0, 0, 10, 10));
  CPtr<CGeoType> meet = same1->Intersect(same2), join = same1->Unite(same2);
  EXPECT_EQ(PointsOf(static_cast<CPolygon*>(meet.Get())), Square(0, 0, 10, 10));
  EXPECT_EQ(PointsOf(static_cast<CPolygon*>(join.Get())), Square(0, 0, 10, 10));

  // Touching at one vertex: the intersection is that point, the union one ring that
  // passes it twice.
  CPtr<CPolygon> left = Ring(Square(0, 0, 10, 10)), right = Ring(Square(10, 10, 20, 20));
  CPtr<CGeoType> point = left->Intersect(right);
  ASSERT_EQ(Kind(point), CGeoType::kPoint);
  EXPECT_EQ(static_cast<CGeoPoint*>(point.Get())->GetX(), 10);
  EXPECT_EQ(static_cast<CGeoPoint*>(point.Get())->GetY(), 10);
  CPtr<CGeoType> ring = left->Unite(right);
  ASSERT_EQ(Kind(ring), CGeoType::kArea);
  EXPECT_EQ(PointsOf(static_cast<CPolygon*>(ring.Get())),
            (std::vector<TPoint>{{0, 0}, {0, 10}, {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 0}, {0, 0}}));

  // Adjacent squares unite into one ring over (0,0)-(20,10).
  CPtr<CPolygon> west = Ring(Square(0, 0, 10, 10)), east = Ring(Square(10, 0, 20, 10));
  CPtr<CGeoType> both = west->Unite(east);
  ASSERT_EQ(Kind(both), CGeoType::kArea);
  auto* joined = static_cast<CPolygon*>(both.Get());
  EXPECT_DOUBLE_EQ(joined->GetArea(static_cast<CAnyProjection*>(nullptr)), 200);
  TRect box;
  joined->GetMbr(box);
  EXPECT_EQ(box, TRect(0, 0, 20, 10));

  // The corner overlap's difference comes out in direction 1.
  CPtr<CPolygon> p = Ring(Square(0, 0, 10, 10)), q = Ring(Square(5, 5, 15, 15));
  CPtr<CGeoType> rest = p->Subtract(q);
  ASSERT_EQ(Kind(rest), CGeoType::kArea);
  EXPECT_EQ(static_cast<CPolygon*>(rest.Get())->GetDirection(0, -1), cdPositive);
  EXPECT_DOUBLE_EQ(static_cast<CPolygon*>(rest.Get())->GetArea(static_cast<CAnyProjection*>(nullptr)), 75);
}

TEST_F(PolygonSetOperationsTest, SubtractionTellsWhetherItTraced) {
  struct TCase {
    const char* name;
    std::vector<TPoint> a, b;
    bool traced;
  };
  const TCase cases[] = {
      {"disjoint", Square(0, 0, 10, 10), Square(20, 0, 30, 10), false},
      {"nested", Square(0, 0, 30, 30), Square(10, 10, 20, 20), false},
      {"touching", Square(0, 0, 10, 10), Square(10, 10, 20, 20), false},
      {"crossing", Square(0, 0, 10, 10), Square(5, 5, 15, 15), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolygon> a = Ring(c.a), b = Ring(c.b);
    bool traced = !c.traced;
    CPtr<CGeoType> result = a->DoSubtract(b, &traced);
    EXPECT_EQ(traced, c.traced);
  }
}

TEST_F(PolygonSetOperationsTest, OtherKindsFollowTheDispatch) {
  CPtr<CPolygon> a = Ring(Square(0, 0, 10, 10));
  CPtr<CPolyline> inside = new CPolyline;
  inside->GetPoints()->Append(2, 2);
  inside->GetPoints()->Append(8, 8);
  CPtr<CGeoType> united = a->Unite(inside);
  ASSERT_EQ(Kind(united), CGeoType::kArea);
  EXPECT_NE(united.Get(), a.Get());
  EXPECT_EQ(PointsOf(static_cast<CPolygon*>(united.Get())), Square(0, 0, 10, 10));
  // A line takes nothing away from an area.
  CPtr<CGeoType> rest = a->Subtract(inside);
  ASSERT_EQ(Kind(rest), CGeoType::kArea);
  EXPECT_NE(rest.Get(), a.Get());
  EXPECT_EQ(a->Intersect(nullptr), nullptr);
}

// Rings that are not star-shaped and spikes that turn back on the other ring, each
// operation's area against GEOS's within the grid-snapping bound.
TEST_F(PolygonSetOperationsTest, MoreArrangementsAgreeWithGeos) {
  struct TCase {
    const char* name;
    std::vector<TPoint> a, b;
  };
  const TCase cases[] = {
      // The union's outer contour has a vertex where one of its holes has one.
      {"union whose hole shares the outer contour's first point",
       {{4, 3}, {5, 38}, {17, 6}, {6, 28}, {4, 3}},
       {{10, 33}, {10, 30}, {10, 18}, {14, 34}, {37, 31}, {35, 17}, {34, 12}, {24, 4}, {4, 5}, {22, 9}, {13, 15},
        {7, 7}, {3, 15}, {10, 33}}},
      // A spike of A turns back at a point inside an edge of B, from outside B and from
      // inside it.
      {"spike turning back on an edge from outside",
       {{0, 0}, {0, 10}, {4, 10}, {6, 20}, {8, 10}, {10, 10}, {10, 0}, {0, 0}}, Square(0, 20, 10, 30)},
      {"spike turning back on an edge from inside",
       {{0, 0}, {0, 10}, {4, 10}, {6, 20}, {8, 10}, {10, 10}, {10, 0}, {0, 0}}, Square(2, 5, 12, 20)},
      {"spike of A across B turning back on B's far edge",
       {{0, 0}, {0, 10}, {4, 10}, {6, 20}, {8, 10}, {10, 10}, {10, 0}, {0, 0}}, Square(-5, 14, 15, 20)},
      // Both rings have a vertex at one point with collinear edges there; B arrives from
      // outside A and runs on along A's edge, or leaves that run into A, at the point.
      {"arrival from outside onto a shared corner and a run along the edge",
       Square(0, 0, 10, 10), {{10, 10}, {5, 10}, {5, 5}, {15, 5}, {10, 10}}},
      {"the same ring backwards", Square(0, 0, 10, 10), {{10, 10}, {15, 5}, {5, 5}, {5, 10}, {10, 10}}},
      {"a run along the edge that turns into A at a vertex of A",
       {{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 10}, {5, 10}, {5, 5}, {8, 14}, {2, 14}, {2, 10}}},
      {"entry and exit at one vertex of A on a run", {{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}, {0, 0}},
       {{2, 10}, {5, 10}, {3, 4}, {7, 4}, {5, 10}, {8, 10}, {8, 14}, {2, 14}, {2, 10}}},
      {"B's corner on A's edge, in and out there", Square(0, 0, 10, 10),
       {{5, 10}, {2, 4}, {8, 4}, {5, 10}, {8, 16}, {2, 16}, {5, 10}}},
  };
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolygon> a = Ring(c.a), b = Ring(c.b);
    const GEOSGeometry* ga = geos.Polygon(c.a);
    const GEOSGeometry* gb = geos.Polygon(c.b);
    const double bound = 1.5 * (Length(c.a) + Length(c.b));
    const struct {
      const char* op;
      CGeoType* (*run)(CPolygon*, CPolygon*);
      GEOSGeometry* (*oracle)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
    } ops[] = {
        {"intersect", [](CPolygon* x, CPolygon* y) { return x->Intersect(y); }, GEOSIntersection_r},
        {"subtract", [](CPolygon* x, CPolygon* y) { return x->Subtract(y); }, GEOSDifference_r},
        {"unite", [](CPolygon* x, CPolygon* y) { return x->Unite(y); }, GEOSUnion_r},
    };
    for (const auto& op : ops) {
      SCOPED_TRACE(op.op);
      CPtr<CGeoType> result = op.run(a, b);
      AreaResult ours(geos, result);
      ASSERT_TRUE(ours.known);
      GEOSGeometry* truth = op.oracle(h, ga, gb);
      double areaOurs = 0, areaTruth = 0;
      GEOSArea_r(h, ours.Geometry(), &areaOurs);
      GEOSArea_r(h, truth, &areaTruth);
      EXPECT_NEAR(areaOurs, areaTruth, bound) << geos.Wkt(ours.Geometry());
      EXPECT_TRUE(ours.directionsOk);
      if (GEOSGeometry* diff = GEOSSymDifference_r(h, ours.Geometry(), truth)) {
        double areaDiff = 0;
        GEOSArea_r(h, diff, &areaDiff);
        EXPECT_LE(areaDiff, bound);
        GEOSGeom_destroy_r(h, diff);
      } else {
        ADD_FAILURE() << "GEOS cannot overlay our result " << geos.Wkt(ours.Geometry());
      }
      GEOSGeom_destroy_r(h, truth);
    }
  }
}

// Random simple polygon pairs against GEOS's overlay of the same integer rings: area
// and place within the grid-snapping bound, the same topology in general position, and
// valid results in both regimes.
TEST_F(PolygonSetOperationsTest, RandomPairsAgreeWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  int compared = 0, skipped = 0, snapped = 0;
  for (int regime = 0; regime < 3; ++regime) {
    for (uint32_t seed = 1; seed <= 120 * testing::Repeat(); ++seed) {
      Heap()->CollectGarbage();
      std::mt19937 random(testing::CaseSeed(seed * 7919u + static_cast<uint32_t>(regime)));
      std::vector<TPoint> ra, rb;
      if (regime == 0) {
        ra = testing::RandomSimpleRing(random, 20000, 10);
        rb = testing::RandomSimpleRing(random, 20000, 10);
      } else if (regime == 2) {
        ra = testing::RandomUntangledRing(random, 20000, 12);
        rb = testing::RandomUntangledRing(random, 20000, 12);
      } else {
        ra = testing::RandomGridRing(random, 16, 7);
        rb = testing::RandomGridRing(random, 16, 7);
      }
      if (ra.size() < 4 || rb.size() < 4) continue;
      CPtr<CPolygon> a = Ring(ra), b = Ring(rb);
      if (!a->SelfIntersectionTest() || !b->SelfIntersectionTest()) continue;
      if (a->GetDirection(0, -1) != cdPositive || b->GetDirection(0, -1) != cdPositive) continue;
      const GEOSGeometry* ga = geos.Polygon(ra);
      const GEOSGeometry* gb = geos.Polygon(rb);
      if (!geos.IsValid(ga) || !geos.IsValid(gb)) continue;
      const double bound = 1.5 * (Length(ra) + Length(rb));
      const std::string wkt = "regime " + std::to_string(regime) + " seed " + std::to_string(seed) + " base " +
                              std::to_string(testing::SeedBase()) + "\nA " +
                              geos.Wkt(ga) + "\nB " + geos.Wkt(gb);
      const struct {
        const char* op;
        CGeoType* (*run)(CPolygon*, CPolygon*);
        GEOSGeometry* (*oracle)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
      } ops[] = {
          {"intersect", [](CPolygon* x, CPolygon* y) { return x->Intersect(y); }, GEOSIntersection_r},
          {"subtract", [](CPolygon* x, CPolygon* y) { return x->Subtract(y); }, GEOSDifference_r},
          {"unite", [](CPolygon* x, CPolygon* y) { return x->Unite(y); }, GEOSUnion_r},
      };
      for (const auto& op : ops) {
        CPtr<CGeoType> result = op.run(a, b);
        AreaResult ours(geos, result);
        if (!ours.known) {
          ++skipped;
          continue;
        }
        ++compared;
        GEOSGeometry* truth = op.oracle(h, ga, gb);
        double areaOurs = 0, areaTruth = 0, areaDiff = 0;
        GEOSArea_r(h, ours.Geometry(), &areaOurs);
        GEOSArea_r(h, truth, &areaTruth);
        const std::string mineWkt = geos.Wkt(ours.Geometry());
        GEOSGeometry* diff = GEOSSymDifference_r(h, ours.Geometry(), truth);
        if (!diff && !ours.Exact(ra, rb)) {
          // GEOS cannot overlay a result the snapping made invalid: compare by area only.
          EXPECT_NEAR(areaOurs, areaTruth, bound) << op.op << " ours " << mineWkt << "\n" << wkt;
          ++snapped;
          GEOSGeom_destroy_r(h, truth);
          continue;
        }
        if (!diff) {
          ADD_FAILURE() << op.op << ": GEOS cannot overlay our result " << mineWkt << "\n" << wkt;
          GEOSGeom_destroy_r(h, truth);
          continue;
        }
        GEOSArea_r(h, diff, &areaDiff);
        GEOSGeom_destroy_r(h, diff);
        EXPECT_NEAR(areaOurs, areaTruth, bound) << op.op << " ours " << mineWkt << "\n" << wkt;
        EXPECT_LE(areaDiff, bound) << op.op << "\n" << wkt;
        char* reason = nullptr;
        GEOSGeometry* location = nullptr;
        const bool exact = ours.Exact(ra, rb);
        const char valid = GEOSisValidDetail_r(h, ours.Geometry(), 0, &reason, &location);
        // On the grid a hole of the result can touch the outer ring at two vertices (the
        // exact result is two polygons): the same place in a form GEOS does not take.
        bool samePlace = false;
        if (valid != 1 && regime == 1) {
          GEOSGeometry* made = GEOSMakeValid_r(h, ours.Geometry());
          double madeArea = -1;
          if (made) GEOSArea_r(h, made, &madeArea);
          samePlace = std::fabs(madeArea - areaOurs) < 1e-6;
          if (made) GEOSGeom_destroy_r(h, made);
        }
        if ((exact || regime != 1) && !samePlace) {
          EXPECT_EQ(valid, 1) << op.op << " " << (reason ? reason : "") << " ours " << mineWkt << "\n" << wkt;
        } else {
          ++snapped;
        }
        if (reason) GEOSFree_r(h, reason);
        if (location) GEOSGeom_destroy_r(h, location);
        if (exact || regime != 1) { EXPECT_TRUE(ours.directionsOk) << op.op << " ours " << mineWkt << "\n" << wkt; }
        if (regime != 1) {
          // The same components (slivers the grid cannot hold left out), matched by
          // area, with the same holes. A part or hole near the sliver threshold (area about
          // 1.5 x its perimeter) can fall either side of it on each side: such parts
          // are matched with either.
          struct TPart {
            double area, perimeter;
            int sureHoles, maybeHoles;
          };
          std::vector<TPart> theirs, mine;
          for (int k = 0; k < GEOSGetNumGeometries_r(h, truth); ++k) {
            const GEOSGeometry* g = GEOSGetGeometryN_r(h, truth, k);
            if (GEOSGeomTypeId_r(h, g) != GEOS_POLYGON || GEOSisEmpty_r(h, g) == 1) continue;
            double area = 0, length = 0;
            GEOSArea_r(h, g, &area);
            GEOSLength_r(h, g, &length);
            theirs.push_back({area, length, testing::BigHoles(h, g, 2.0), testing::BigHoles(h, g, 1.0)});
          }
          for (const auto& part : ours.parts) mine.push_back({part.area, part.perimeter, part.sureHoles, part.maybeHoles});
          auto above = [](const std::vector<TPart>& parts, double factor) {
            std::vector<std::pair<double, std::pair<int, int>>> out;
            for (const TPart& p : parts)
              if (p.area >= factor * p.perimeter) out.emplace_back(p.area, std::make_pair(p.sureHoles, p.maybeHoles));
            std::sort(out.begin(), out.end());
            return out;
          };
          const auto theirsSure = above(theirs, 2.0), theirsMaybe = above(theirs, 1.0);
          const auto mineSure = above(mine, 2.0), mineMaybe = above(mine, 1.0);
          EXPECT_LE(mineSure.size(), theirsMaybe.size()) << op.op << "\n" << wkt;
          EXPECT_LE(theirsSure.size(), mineMaybe.size()) << op.op << "\n" << wkt;
          const bool sameMaybe = mineMaybe.size() == theirsMaybe.size();
          const auto& m = sameMaybe ? mineMaybe : mineSure;
          const auto& t = sameMaybe ? theirsMaybe : theirsSure;
          // Holes likewise: the sure ones of each side are at most the maybe ones of the other.
          if (m.size() == t.size())
            for (size_t k = 0; k < m.size(); ++k) {
              EXPECT_LE(m[k].second.first, t[k].second.second) << op.op << "\n" << wkt;
              EXPECT_LE(t[k].second.first, m[k].second.second) << op.op << "\n" << wkt;
            }
        }
        GEOSGeom_destroy_r(h, truth);
      }
      EXPECT_EQ(PointsOf(a), ra);
      EXPECT_EQ(PointsOf(b), rb);
    }
  }
  EXPECT_GT(compared, 300) << skipped << " composite results could not be listed";
  EXPECT_GT(compared - snapped, 250) << snapped << " results moved by snapping, checked by area only";
}

// Rings that cross themselves (bow-ties, spikes, repeated vertices) end without a
// hang and leave the operands as they were.
TEST_F(PolygonSetOperationsTest, NonSimpleRingsEndAndChangeNothing) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> coord(0, 12), count(3, 8);
  for (int n = 0; n < 300; ++n) {
    std::vector<TPoint> ra, rb;
    for (auto* r : {&ra, &rb}) {
      const int k = count(random);
      for (int i = 0; i < k; ++i) r->emplace_back(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
      r->push_back(r->front());
    }
    CPtr<CPolygon> a = Ring(ra), b = Ring(rb);
    CPtr<CGeoType> x = a->Intersect(b), y = a->Subtract(b), z = a->Unite(b);
    ASSERT_EQ(PointsOf(a), ra) << n;
    ASSERT_EQ(PointsOf(b), rb) << n;
  }
}

}  // namespace
}  // namespace gnx
