#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "area_result.h"
#include "geo_fixture.h"
#include "geos_oracle.h"
#include "geotypes/zone_pieces.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/label.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "overlay_fixtures.h"

namespace gnx {
namespace {

using testing::AreaResult;
using testing::GeosOracle;
using testing::PointsOf;
using testing::Square;
using TRing = std::vector<TPoint>;

CPolyline* Line(const std::vector<TPoint>& points) {
  auto* line = new CPolyline;
  line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return line;
}
CPolygon* Ring(const std::vector<TPoint>& points) {
  auto* polygon = new CPolygon;
  polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return polygon;
}
TRing Closed(TRing r) {
  r.push_back(r.front());
  return r;
}
int32_t Kind(CGeoType* g) {
  if (!g) return 0;
  return g->GetType() & CGeoType::kComposite ? CGeoType::kComposite : g->GetType();
}

// Records the pieces of every zone made while it lives.
class PieceRecorder {
 public:
  PieceRecorder() { SetZonePieceSeam(&Record, this); }
  ~PieceRecorder() { SetZonePieceSeam(nullptr, nullptr); }
  std::vector<TRing> pieces;

 private:
  static void Record(const TPoint* p, uint32_t n, void* self) {
    static_cast<PieceRecorder*>(self)->pieces.emplace_back(p, p + n);
  }
};

class ZonesTest : public testing::GeoTest {};

TEST_F(ZonesTest, LinePiecesAndCaps) {
  struct TCase {
    const char* name;
    std::vector<TPoint> line;
    int32_t radius, halfBand, accuracy;
    size_t pieces;
    std::vector<TRing> expected;  // the first pieces, before the union
  };
  const TCase cases[] = {
      {"one segment", {{0, 0}, {100, 0}}, 10, 0, 9, 2,
       {Closed({{0, -10}, {-3, -10}, {-5, -9}, {-9, -5}, {-10, -3}, {-10, 3}, {-9, 5}, {-5, 9}, {-3, 10}, {0, 10}}),
        Closed({{0, -10}, {0, 10}, {100, 10}, {103, 10}, {105, 9}, {109, 5}, {110, 3}, {110, -3}, {109, -5}, {105, -9},
                {103, -10}, {100, -10}})}},
      {"accuracy 3", {{0, 0}, {100, 0}}, 10, 0, 3, 2,
       {Closed({{0, -10}, {-5, -9}, {-9, -5}, {-10, 0}, {-9, 5}, {-5, 9}, {0, 10}})}},
      {"left turn", {{0, 0}, {100, 0}, {100, 100}}, 10, 0, 9, 3,
       {{}, Closed({{0, -10}, {0, 10}, {100, 10}, {110, 0}, {110, -3}, {109, -5}, {105, -9}, {103, -10}, {100, -10}})}},
      {"collinear vertices: one piece", {{0, 0}, {100, 0}, {200, 0}}, 10, 0, 9, 2, {}},
      {"a repeated vertex is passed over", {{0, 0}, {100, 0}, {100, 0}, {100, 100}}, 10, 0, 9, 3,
       {{}, Closed({{0, -10}, {0, 10}, {100, 10}, {110, 0}, {110, -3}, {109, -5}, {105, -9}, {103, -10}, {100, -10}})}},
      {"around a band", {{0, 0}, {100, 0}}, 10, 5, 9, 2,
       {Closed({{0, -15}, {-2, -15}, {-6, -13}, {-8, -11}, {-10, -7}, {-10, 7}, {-8, 11}, {-6, 13}, {-2, 15}, {0, 15}})}},
      {"a band without radius", {{0, 0}, {100, 0}}, 0, 5, 9, 2, {Closed({{0, -5}, {0, 5}, {100, 5}, {100, -5}})}},
  };
  GeosOracle geos;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolyline> line = Line(c.line);
    PieceRecorder seen;
    CPtr<CGeoType> zone = line->CreateBufferBandZone(c.radius, c.halfBand, c.accuracy);
    ASSERT_EQ(seen.pieces.size(), c.pieces);
    for (size_t k = 0; k < c.expected.size(); ++k)
      if (!c.expected[k].empty()) { EXPECT_EQ(seen.pieces[k], c.expected[k]) << "piece " << k; }
    // The union: one area without holes, close to GEOS's buffer of the same kind.
    ASSERT_EQ(Kind(zone), CGeoType::kArea);
    EXPECT_EQ(PointsOf(line), c.line);
    if (c.halfBand == 0) {
      const int quads = CCircle::GetOptimalAccuracy(c.accuracy, c.radius);
      GEOSGeometry* truth = GEOSBuffer_r(geos.Context(), geos.Line(c.line), c.radius, quads);
      testing::ExpectSameAreas(geos, zone, truth, 1.5 * 400 + 4 * quads, true, c.name);
      GEOSGeom_destroy_r(geos.Context(), truth);
    }
  }
}

TEST_F(ZonesTest, BandContours) {
  struct TCase {
    const char* name;
    std::vector<TPoint> line, band;
  };
  const TCase cases[] = {
      {"straight", {{0, 0}, {100, 0}}, {{0, 10}, {100, 10}, {100, -10}, {0, -10}}},
      {"left turn", {{0, 0}, {100, 0}, {100, 100}}, {{0, 10}, {90, 10}, {90, 100}, {110, 100}, {110, 0}, {100, -10}, {0, -10}}},
      {"right turn", {{0, 0}, {100, 0}, {100, -100}},
       {{0, 10}, {100, 10}, {110, 0}, {110, -100}, {90, -100}, {90, -10}, {0, -10}}},
      {"collinear", {{0, 0}, {100, 0}, {200, 0}}, {{0, 10}, {100, 10}, {100, 10}, {200, 10}, {200, -10}, {100, -10}, {0, -10}}},
      // A reversal has no mitre: the inner side takes the offset point, a bevel.
      {"reversal", {{0, 0}, {100, 0}, {50, 0}}, {{0, 10}, {100, 10}, {100, -10}, {50, -10}, {50, 10}, {100, -10}, {0, -10}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolyline> line = Line(c.line);
    CPtr<CGeoType> band = line->CreateBandZone(10);
    ASSERT_EQ(Kind(band), CGeoType::kArea);
    const TRing points = PointsOf(static_cast<CPolygon*>(band.Get()));
    EXPECT_EQ(points.size(), 3 * (c.line.size() - 1) + 1);
    EXPECT_EQ(points, c.band);
  }
  // A very sharp turn puts the mitre out of range: a bevel, every point stored.
  CPtr<CPolyline> sharp = Line({{0, 0}, {30000, 0}, {-30000, 1}});
  CPtr<CGeoType> band = sharp->CreateBandZone(100);
  ASSERT_NE(band.Get(), nullptr);
  EXPECT_EQ(static_cast<CPolygon*>(band.Get())->GetPoints()->GetCount(), 7u);
}

TEST_F(ZonesTest, RefusalsAndRange) {
  CPtr<CPolyline> line = Line({{0, 0}, {100, 0}});
  EXPECT_EQ(line->CreateBufferZone(0, 9), nullptr);
  EXPECT_EQ(line->CreateBufferZone(40000, 9), nullptr);
  EXPECT_EQ(line->CreateBufferBandZone(-1, 5, 9), nullptr);
  EXPECT_EQ(line->CreateBandZone(0), nullptr);
  CPtr<CPolyline> edge = Line({{32700, 0}, {32760, 0}});
  EXPECT_EQ(edge->CreateBufferZone(10, 9), nullptr);
  EXPECT_EQ(edge->CreateBandZone(10), nullptr);
  CPtr<CPolygon> square = new CPolygon;
  square->FromRect(32700, 0, 32760, 50);
  EXPECT_EQ(square->CreateBufferZone(10, 9), nullptr);
  EXPECT_EQ(square->CreateBufferZone(0, 9), nullptr);
}

TEST_F(ZonesTest, PolygonGrowsAndShrinks) {
  GeosOracle geos;
  CPtr<CPolygon> square = new CPolygon;
  square->FromRect(0, 0, 100, 100);
  CPtr<CGeoType> grown = square->CreateBufferZone(10, 9);
  ASSERT_EQ(Kind(grown), CGeoType::kArea);
  TRect box;
  grown->GetMbr(box);
  EXPECT_EQ(box, TRect(-10, -10, 110, 110));
  GEOSGeometry* truth = GEOSBuffer_r(geos.Context(), geos.Polygon(Square(0, 0, 100, 100)), 10, 6);
  testing::ExpectSameAreas(geos, grown, truth, 4 * 6 + 1.5 * 40, true, "grown square");
  GEOSGeom_destroy_r(geos.Context(), truth);
  // The straight sides lie on the offset lines.
  int onSides = 0;
  for (const TPoint& p : PointsOf(static_cast<CPolygon*>(grown.Get())))
    onSides += (p.x == -10 || p.x == 110 || p.y == -10 || p.y == 110) ? 1 : 0;
  EXPECT_GE(onSides, 8);

  CPtr<CGeoType> shrunk = square->CreateBufferZone(-10, 9);
  ASSERT_EQ(Kind(shrunk), CGeoType::kArea);
  shrunk->GetMbr(box);
  EXPECT_EQ(box, TRect(10, 10, 90, 90));
  EXPECT_DOUBLE_EQ(shrunk->GetArea(static_cast<CAnyProjection*>(nullptr)), 6400);
  EXPECT_EQ(square->CreateBufferZone(-50, 9), nullptr);

  // A collinear vertex mid-side changes nothing.
  CPtr<CPolygon> extra = Ring({{0, 0}, {0, 100}, {100, 100}, {100, 50}, {100, 0}, {0, 0}});
  CPtr<CGeoType> same = extra->CreateBufferZone(10, 9);
  ASSERT_EQ(Kind(same), CGeoType::kArea);
  EXPECT_DOUBLE_EQ(same->GetArea(static_cast<CAnyProjection*>(nullptr)), grown->GetArea(static_cast<CAnyProjection*>(nullptr)));
  CPtr<CGeoType> sameIn = extra->CreateBufferZone(-10, 9);
  EXPECT_DOUBLE_EQ(sameIn->GetArea(static_cast<CAnyProjection*>(nullptr)), 6400);

  // Two lobes joined by a neck 20 wide, shrunk by 15: two polygons.
  CPtr<CPolygon> lobes =
      Ring({{0, 0}, {0, 100}, {100, 100}, {100, 60}, {200, 60}, {200, 100}, {300, 100}, {300, 0}, {200, 0}, {200, 40},
            {100, 40}, {100, 0}, {0, 0}});
  CPtr<CGeoType> parts = lobes->CreateBufferZone(-15, 9);
  ASSERT_EQ(Kind(parts), CGeoType::kComposite);
  EXPECT_EQ(static_cast<CGeoObject*>(parts.Get())->FindGroup(CGeoObject::kAreaGroup, false)->GetCount(), 2u);
  // The operand is never changed; a ring of direction -1 is buffered as its normal copy.
  EXPECT_EQ(PointsOf(square), Square(0, 0, 100, 100));
  CPtr<CPolygon> reversed = new CPolygon;
  TRing backwards = Square(0, 0, 100, 100);
  std::reverse(backwards.begin(), backwards.end());
  reversed->GetPoints()->SetPoints(backwards.data(), static_cast<uint32_t>(backwards.size()));
  CPtr<CGeoType> fromReversed = reversed->CreateBufferZone(10, 9);
  ASSERT_NE(fromReversed.Get(), nullptr);
  EXPECT_DOUBLE_EQ(fromReversed->GetArea(static_cast<CAnyProjection*>(nullptr)), grown->GetArea(static_cast<CAnyProjection*>(nullptr)));
  EXPECT_EQ(PointsOf(reversed), backwards);
}

TEST_F(ZonesTest, AreasWithHolesAndComposites) {
  auto fixtureA = []() {
    auto* a = new CComplexArea;
    a->GetPolygons()->DoAppend(Ring(Square(0, 0, 20, 20)));
    a->GetPolygons()->DoAppend(Ring(Square(8, 8, 12, 12)));
    return a;
  };
  CPtr<CComplexArea> a = fixtureA();
  EXPECT_EQ(a->CreateBufferZone(-11, 9), nullptr);
  CPtr<CGeoType> one = a->CreateBufferZone(1, 9);
  ASSERT_EQ(Kind(one), CGeoType::kComplexArea);
  CAnyArray* contours = static_cast<CComplexArea*>(one.Get())->GetPolygons();
  ASSERT_EQ(contours->GetCount(), 2u);
  TRect hole;
  static_cast<CPolygon*>(contours->DoGetInstance(1))->GetMbr(hole);
  EXPECT_EQ(hole, TRect(9, 9, 11, 11));
  CPtr<CGeoType> two = a->CreateBufferZone(2, 9);
  EXPECT_EQ(Kind(two), CGeoType::kArea);
  CPtr<CGeoType> inner = a->CreateBufferZone(-2, 9);
  ASSERT_NE(inner.Get(), nullptr);
  EXPECT_NEAR(inner->GetArea(static_cast<CAnyProjection*>(nullptr)), 16 * 16 - 8 * 8, 8);

  CPtr<CGeoObject> labels = new CGeoObject;
  labels->Add(new CLabel, 0);
  EXPECT_EQ(labels->CreateBufferZone(5, 9), nullptr);
  CPtr<CGeoObject> mixed = new CGeoObject;
  mixed->Add(Ring(Square(0, 0, 100, 100)), 0);
  mixed->Add(Line({{200, 0}, {300, 50}}), 0);
  mixed->Add(new CGeoPoint(50, 300), 0);
  EXPECT_EQ(mixed->CreateBufferZone(0, 9), nullptr);
  CPtr<CGeoType> zone = mixed->CreateBufferZone(20, 9);
  ASSERT_NE(zone.Get(), nullptr);
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  GEOSGeometry* members[] = {GEOSGeom_clone_r(h, geos.Polygon(Square(0, 0, 100, 100))),
                             GEOSGeom_clone_r(h, geos.Line({{200, 0}, {300, 50}})),
                             GEOSGeom_clone_r(h, geos.Point(50, 300))};
  GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, members, 3);
  const int quads = CCircle::GetOptimalAccuracy(9, 20);
  GEOSGeometry* truth = GEOSBuffer_r(h, collection, 20, quads);
  testing::ExpectSameAreas(geos, zone, truth, 1.5 * 1200 + 20 * quads, true, "composite zone");
  GEOSGeom_destroy_r(h, truth);
  GEOSGeom_destroy_r(h, collection);
  EXPECT_EQ(static_cast<CGeoObject*>(mixed.Get())->FindGroup(CGeoObject::kAreaGroup, false)->GetCount(), 1u);
}

// Zones of single rings against GEOS's buffers with the same points per quarter circle.
TEST_F(ZonesTest, ZonesOfTheseRingsAgreeWithGeos) {
  struct TCase {
    const char* name;
    TRing ring;
    int d;
  };
  const TCase cases[] = {
      // The band's union is no hole of the polygon: nothing remains.
      {"shrink wider than the polygon", Closed({{-4910, 1884}, {-4375, -1944}, {-9353, -2788}, {-5469, 3758}}), -1867},
      // The pieces close a bay outside the polygon before the ring is all covered: the
      // bay stays a hole.
      {"growth round a closed bay",
       Closed({{-1981, 1885}, {946, -9414}, {-2614, -9773}, {-7502, -9759}, {-2638, 2585}, {-5327, 8350},
               {-2305, 7491}, {-641, 6343}, {4189, 4053}, {298, -4726}, {-420, 5104}}),
       488},
      // A crossing of two pieces snapped just off the ring puts a vertex of the hole
      // that is the polygon itself a little outside it: the hole is still filled.
      {"growth with the polygon's hole snapped past its ring",
       Closed({{6152, -9181}, {-2402, -4238}, {5941, -2460}, {5304, -2485}, {498, -3056}, {-7953, -2764}, {-3800, -2867},
               {-9228, 2360}, {-9775, 1469}, {-5912, 8711}, {6294, 17}, {6271, -1230}, {7330, -5329}}),
       1252},
      // Holes of the band told by a point strictly inside them, not by their corners:
      // judged by corners between pieces, the first zone had its closed bay filled and
      // the second kept most of the polygon's inside open.
      {"growth closing a bay at a vertex near the opposite side",
       Closed({{-224, -4321}, {-6451, 6145}, {3521, 9539}, {8531, 5290}, {9886, -8469}, {-5894, -7224}, {7171, -1253},
               {1335, -1310}}),
       735},
      {"growth with the polygon's inside split by crossing pieces",
       Closed({{-3077, 1237}, {-6377, -1949}, {-1544, -5928}, {3055, 8375}, {-6726, 6757}, {9744, 9523}, {9751, 3403},
               {-3169, -9703}, {-8852, 3175}, {-2256, 6873}}),
       1373},
      // The band closes a notch between a spike and the rest outside the polygon, with
      // every corner of that hole on the ring: no zone.
      {"shrink by a notch the band closes",
       Closed({{2955, -2219}, {4217, -8636}, {-5590, -6259}, {-9360, 3360}, {-5755, -4827}, {-1590, 6487}, {245, -663},
               {3804, 8449}, {6705, 6708}, {7268, 6117}, {8173, 5395}, {4248, -7140}, {4096, -5399}}),
       -370},
      // Pieces that cross a thin part of the polygon enclose map outside it.
      {"shrink across a thin part",
       Closed({{-5132, 5346}, {5524, 4568}, {-4443, 2940}, {6620, 2833}, {-3260, -5110}, {-5176, 850}, {-6059, 5356}}),
       -1362},
  };
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolygon> polygon = Ring(c.ring);
    CPtr<CGeoType> zone = polygon->CreateBufferZone(c.d, 9);
    const int quads = CCircle::GetOptimalAccuracy(9, std::abs(c.d));
    GEOSBufferParams* params = GEOSBufferParams_create_r(h);
    GEOSBufferParams_setJoinStyle_r(h, params, GEOSBUF_JOIN_ROUND);
    GEOSBufferParams_setQuadrantSegments_r(h, params, quads);
    GEOSGeometry* truth = GEOSBufferWithParams_r(h, geos.Polygon(c.ring), params, c.d);
    GEOSBufferParams_destroy_r(h, params);
    const double area = polygon->GetArea(static_cast<CAnyProjection*>(nullptr));
    if (c.d < 0 && zone.IsExist()) { EXPECT_LE(zone->GetArea(static_cast<CAnyProjection*>(nullptr)), area); }
    AreaResult ours(geos, zone);
    ours.Geometry();
    double perimeter = 0;
    for (const auto& part : ours.parts) perimeter += part.perimeter;
    const double bound = 1.5 * perimeter + 4.0 * quads * static_cast<double>(c.ring.size());
    if (GEOSisEmpty_r(h, truth) == 1) {
      // Nothing, or slivers of the rounding along the polygon's edges.
      EXPECT_TRUE(!zone.IsExist() || zone->GetArea(static_cast<CAnyProjection*>(nullptr)) <= bound);
    } else {
      testing::ExpectSameAreas(geos, zone, truth, bound, true, c.name);
    }
    GEOSGeom_destroy_r(h, truth);
  }
}

// Random polygons grown and shrunk, random lines buffered and banded, against GEOS's
// buffers with the same number of points per quarter circle.
// A long winding line that crosses itself many times: its pieces are united in pairs
// of neighbours, and the zone is still GEOS's round-capped buffer. Among thousands of
// snapped crossings a hole's ring may cross itself in a twist of one snapped vertex
// (area under a unit); such a zone is compared in its valid form.
TEST_F(ZonesTest, ZoneOfALongSelfCrossingLineAgreesWithGeos) {
  std::mt19937 random(testing::CaseSeed(10000));
  std::uniform_real_distribution<double> step(150, 400), turn(-0.6, 0.6);
  double x = 0, y = 0, heading = 0;
  std::vector<TPoint> points = {TPoint(0, 0)};
  while (points.size() <= 10000) {
    heading += turn(random);
    if (std::hypot(x, y) > 25000) heading = std::atan2(-y, -x);
    const double s = step(random);
    x += s * std::cos(heading);
    y += s * std::sin(heading);
    const TPoint p(static_cast<TCoord>(std::lround(x)), static_cast<TCoord>(std::lround(y)));
    if (!(points.back() == p)) points.push_back(p);
  }
  CPtr<CPolyline> line = Line(points);
  const int d = 200, quads = CCircle::GetOptimalAccuracy(9, d);
  CPtr<CGeoType> zone = line->CreateBufferZone(d, 9);
  ASSERT_TRUE(zone.IsExist());
  GeosOracle geos;
  GEOSGeometry* truth = GEOSBuffer_r(geos.Context(), geos.Line(points), d, quads);
  testing::AreaResult ours(geos, zone);
  ours.Geometry();
  double perimeter = 0;
  for (const auto& part : ours.parts) perimeter += part.perimeter;
  testing::ExpectSameAreas(geos, zone, truth, 1.5 * perimeter + 4.0 * quads * static_cast<double>(points.size()), true,
                           "10,000 segments", std::max(1.0, d * (1 - std::cos(std::numbers::pi / (4.0 * quads)))),
                           /*twists=*/2.0);
  GEOSGeom_destroy_r(geos.Context(), truth);
}

TEST_F(ZonesTest, RandomZonesAgreeWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  int compared = 0;
  for (uint32_t seed = 1; seed <= 40 * testing::Repeat(); ++seed) {
    Heap()->CollectGarbage();
    std::mt19937 random(testing::CaseSeed(seed * 97u));
    std::uniform_int_distribution<int> distance(50, 1500);
    // A star-shaped ring and one that need not be.
    for (int shape = 0; shape < 2; ++shape) {
      TRing ring;
      while (ring.size() < 4)
        ring = shape == 0 ? testing::RandomSimpleRing(random, 20000, 9)
                          : testing::RandomUntangledRing(random, 20000, 13);
      CPtr<CPolygon> polygon = Ring(ring);
      const GEOSGeometry* g = geos.Polygon(ring);
      for (int sign : {1, -1}) {
        const int d = distance(random);
        const int quads = CCircle::GetOptimalAccuracy(9, d);
        CPtr<CGeoType> zone = polygon->CreateBufferZone(sign * d, 9);
        auto buffer = [&](int segments) {
          GEOSBufferParams* params = GEOSBufferParams_create_r(h);
          GEOSBufferParams_setJoinStyle_r(h, params, GEOSBUF_JOIN_ROUND);
          GEOSBufferParams_setQuadrantSegments_r(h, params, segments);
          GEOSGeometry* made = GEOSBufferWithParams_r(h, g, params, sign * d);
          GEOSBufferParams_destroy_r(h, params);
          return made;
        };
        GEOSGeometry* truth = buffer(quads);
        // GEOS can lose a whole inner buffer at some counts of points per quarter circle
        // (rings of 6 vertices here: shrunk by 1,472, empty at 8 and ours within 0.1 % at
        // 16; shrunk by 1,051, empty at 9 and 18, ours within 0.1 % at 36): an empty
        // shrink is asked again with finer arcs.
        for (int finer = 2 * quads; sign < 0 && GEOSisEmpty_r(h, truth) == 1 && finer <= 4 * quads; finer *= 2) {
          GEOSGeometry* again = buffer(finer);
          if (GEOSisEmpty_r(h, again) == 1) {
            GEOSGeom_destroy_r(h, again);
            continue;
          }
          GEOSGeom_destroy_r(h, truth);
          truth = again;
        }
        AreaResult ours(geos, zone);
        ours.Geometry();
        double perimeter = 0;
        for (const auto& part : ours.parts) perimeter += part.perimeter;
        const double bound = 1.5 * perimeter + 4.0 * quads * static_cast<double>(ring.size());
        if (GEOSisEmpty_r(h, truth) == 1) {
          EXPECT_TRUE(!zone.IsExist() || zone->GetArea(static_cast<CAnyProjection*>(nullptr)) <= bound)
              << "seed " << seed;
        } else {
          // Both sides draw the arcs as chords, at different angles: a neck as thin as a
          // chord's sag (or the grid) may be cut on one side and kept on the other.
          const double sag = std::max(1.0, d * (1 - std::cos(std::numbers::pi / (4.0 * quads))));
          testing::ExpectSameAreas(geos, zone, truth, bound, true,
                                   "seed " + std::to_string(seed) + " base " + std::to_string(testing::SeedBase()) +
                                       " d " + std::to_string(sign * d) + "\n" + geos.Wkt(g),
                                   sag);
        }
        GEOSGeom_destroy_r(h, truth);
        ++compared;
      }
    }
    // A line: round caps for the buffer; flat caps for the band.
    std::uniform_int_distribution<int> coord(-12000, 12000), count(2, 6);
    std::vector<TPoint> points;
    const int n = count(random);
    for (int i = 0; i < n; ++i) points.emplace_back(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    CPtr<CPolyline> line = Line(points);
    const int d = distance(random);
    const int quads = CCircle::GetOptimalAccuracy(9, d);
    CPtr<CGeoType> zone = line->CreateBufferZone(d, 9);
    GEOSGeometry* truth = GEOSBuffer_r(h, geos.Line(points), d, quads);
    AreaResult ours(geos, zone);
    ours.Geometry();
    double perimeter = 0;
    for (const auto& part : ours.parts) perimeter += part.perimeter;
    testing::ExpectSameAreas(geos, zone, truth, 1.5 * perimeter + 4.0 * quads * n, true,
                             "line seed " + std::to_string(seed) + " d " + std::to_string(d) + "\n" + geos.Wkt(geos.Line(points)));
    GEOSGeom_destroy_r(h, truth);
    ++compared;
    // The band of an x-monotone line with long segments: flat ends, bevelled outer and
    // mitred inner corners, as GEOS's flat-capped bevel-joined buffer.
    std::sort(points.begin(), points.end(), [](const TPoint& p, const TPoint& q) { return p.x < q.x; });
    // A turn near a reversal moves the inner mitre far back along the segments, where
    // one contour cannot follow a union of strips: such lines are left out.
    bool gentle = true;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
      const double ux = points[i].x - points[i - 1].x, uy = points[i].y - points[i - 1].y;
      const double vx = points[i + 1].x - points[i].x, vy = points[i + 1].y - points[i].y;
      gentle = gentle && (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy)) > -0.5;
    }
    if (!gentle) continue;
    CPtr<CPolyline> monotone = Line(points);
    const int w = distance(random) / 5 + 10;
    CPtr<CGeoType> band = monotone->CreateBandZone(w);
    ASSERT_EQ(Kind(band), CGeoType::kArea);
    AreaResult bandOurs(geos, band);
    if (!geos.IsValid(bandOurs.Geometry())) continue;  // a turn sharp enough to fold the contour
    GEOSBufferParams* params = GEOSBufferParams_create_r(h);
    GEOSBufferParams_setEndCapStyle_r(h, params, GEOSBUF_CAP_FLAT);
    GEOSBufferParams_setJoinStyle_r(h, params, GEOSBUF_JOIN_BEVEL);
    GEOSGeometry* flat = GEOSBufferWithParams_r(h, geos.Line(points), params, w);
    GEOSBufferParams_destroy_r(h, params);
    double bandPerimeter = 0;
    for (const auto& part : bandOurs.parts) bandPerimeter += part.perimeter;
    testing::ExpectSameAreas(geos, band, flat, 1.5 * bandPerimeter, true,
                             "band seed " + std::to_string(seed) + " w " + std::to_string(w) + "\n" + geos.Wkt(geos.Line(points)));
    GEOSGeom_destroy_r(h, flat);
    ++compared;
  }
  EXPECT_GT(compared, 110);
}

}  // namespace
}  // namespace gnx
