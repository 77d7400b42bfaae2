#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_rect.h"
#include "gnxgeo/label.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "overlay_fixtures.h"

namespace gnx {
namespace {

using testing::GeosOracle;
using testing::Square;
using TPiece = std::vector<TPoint>;  // a line, or one point for a point value
using TPieces = std::vector<TPiece>;

std::vector<TPoint> PointsOf(CPoly* p) {
  return std::vector<TPoint>(p->GetPoints()->GetPoints(), p->GetPoints()->GetPoints() + p->GetPoints()->GetCount());
}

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

// The pieces of a result in group order; false when a piece is not a plain line or a
// point, or a composite is empty.
bool Pieces(CGeoType* g, TPieces& out) {
  if (!g) return true;
  const int32_t t = g->GetType();
  if (t & CGeoType::kComposite) {
    CAnyArray* groups = static_cast<CGeoObject*>(g)->GetGroups();
    if (!groups) return false;
    size_t before = out.size();
    for (uint32_t i = 0; i < groups->GetCount(); ++i) {
      auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(i));
      for (uint32_t k = 0; group && k < group->GetCount(); ++k)
        if (!Pieces(static_cast<CGeoType*>(group->DoGetInstance(k)), out)) return false;
    }
    return out.size() > before + 1;
  }
  if (t == CGeoType::kLine) {
    out.push_back(PointsOf(static_cast<CPolyline*>(g)));
    return true;
  }
  if (t == CGeoType::kPoint) {
    auto* p = static_cast<CGeoPoint*>(g);
    out.push_back({TPoint(p->GetX(), p->GetY())});
    return true;
  }
  return false;
}

TPieces PiecesOf(CGeoType* g) {
  TPieces out;
  EXPECT_TRUE(Pieces(g, out)) << "not a result of plain lines and points";
  return out;
}

std::string Show(const TPieces& pieces) {
  std::string s;
  for (const TPiece& p : pieces) {
    s += "[";
    for (const TPoint& q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    s += "]";
  }
  return s.empty() ? "null" : s;
}

double Length(const TPiece& r) {
  double p = 0;
  for (size_t i = 1; i < r.size(); ++i) p += std::hypot(r[i].x - r[i - 1].x, r[i].y - r[i - 1].y);
  return p;
}

// The ring started at vertex s, still closed and clockwise.
std::vector<TPoint> Rotated(const std::vector<TPoint>& ring, size_t s) {
  std::vector<TPoint> out(ring.begin() + static_cast<long>(s), ring.end() - 1);
  out.insert(out.end(), ring.begin(), ring.begin() + static_cast<long>(s));
  out.push_back(out.front());
  return out;
}

class PolylineSetOperationsTest : public testing::GeoTest {};

// The clipping rules against one square, with the square started at each of its
// vertices, so that every contact also meets the closing rules of ring point 0.
TEST_F(PolylineSetOperationsTest, ClipsByAPolygonFromEveryStartVertex) {
  struct TCase {
    const char* name;
    std::vector<TPoint> line;
    TPieces inside, outside;
  };
  const TCase cases[] = {
      {"apart", {{20, 20}, {30, 30}}, {}, {{{20, 20}, {30, 30}}}},
      {"wholly inside, repeated point dropped", {{2, 2}, {5, 5}, {5, 5}, {8, 2}}, {{{2, 2}, {5, 5}, {8, 2}}}, {}},
      {"entering once", {{-5, 5}, {5, 5}}, {{{0, 5}, {5, 5}}}, {{{-5, 5}, {0, 5}}}},
      {"leaving once", {{5, 5}, {5, 15}}, {{{5, 5}, {5, 10}}}, {{{5, 10}, {5, 15}}}},
      {"crossing through", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}, {{{-5, 5}, {0, 5}}, {{10, 5}, {15, 5}}}},
      {"through a vertex into the area", {{-5, -5}, {5, 5}}, {{{0, 0}, {5, 5}}}, {{{-5, -5}, {0, 0}}}},
      {"through two vertices", {{-5, -5}, {15, 15}}, {{{0, 0}, {10, 10}}}, {{{-5, -5}, {0, 0}}, {{10, 10}, {15, 15}}}},
      {"past a convex corner from outside", {{-5, 5}, {5, -5}}, {{{0, 0}}}, {{{-5, 5}, {5, -5}}}},
      {"along one edge", {{0, 2}, {0, 8}}, {{{0, 2}, {0, 8}}}, {}},
      {"along one edge, reversed", {{0, 8}, {0, 2}}, {{{0, 8}, {0, 2}}}, {}},
      {"along a whole edge and beyond", {{0, -5}, {0, 15}}, {{{0, 0}, {0, 10}}}, {{{0, -5}, {0, 0}}, {{0, 10}, {0, 15}}}},
      {"one repeated point inside", {{5, 5}, {5, 5}}, {{{5, 5}}}, {}},
      {"touching an edge from outside at a vertex", {{-5, 5}, {0, 5}, {-5, 8}}, {{{0, 5}}}, {{{-5, 5}, {0, 5}, {-5, 8}}}},
      {"in and out again", {{-5, 2}, {5, 2}, {5, 12}, {15, 12}}, {{{0, 2}, {5, 2}, {5, 10}}},
       {{{-5, 2}, {0, 2}}, {{5, 10}, {5, 12}, {15, 12}}}},
  };
  const std::vector<TPoint> square = Square(0, 0, 10, 10);
  for (size_t start = 0; start + 1 < square.size(); ++start) {
    CPtr<CPolygon> area = Ring(Rotated(square, start));
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", ring from vertex " + std::to_string(start));
      CPtr<CPolyline> line = Line(c.line);
      CPtr<CGeoType> in = line->Intersect(area);
      CPtr<CGeoType> out = line->Subtract(area);
      EXPECT_EQ(Show(PiecesOf(in)), Show(c.inside));
      EXPECT_EQ(Show(PiecesOf(out)), Show(c.outside));
      EXPECT_NE(in.Get(), line.Get());
      EXPECT_NE(out.Get(), line.Get());
      EXPECT_EQ(PointsOf(line), c.line);
    }
  }
}

TEST_F(PolylineSetOperationsTest, SubtractionFollowsTheOthersKind) {
  CPtr<CPolyline> line = Line({{0, 0}, {10, 0}, {10, 10}});
  const TPieces whole = {{{0, 0}, {10, 0}, {10, 10}}};
  CPtr<CGeoType> point = new CGeoPoint(5, 0);
  CPtr<CGeoType> directed = new CDirectedPoint;
  CPtr<CGeoType> label = new CLabel;
  CPtr<CGeoType> image = new CBoundImage;
  CPtr<CGeoType> lineCircle = new CLineCircle(10, 5, 5);
  for (CGeoType* other : {point.Get(), directed.Get(), label.Get(), image.Get(), lineCircle.Get()}) {
    SCOPED_TRACE(other->GetType());
    CPtr<CGeoType> rest = line->Subtract(other);
    ASSERT_NE(rest.Get(), nullptr);
    EXPECT_NE(rest.Get(), line.Get());
    EXPECT_EQ(Show(PiecesOf(rest)), Show(whole));
  }
  // A rectangle takes away what its polygon covers, not the whole line.
  CPtr<CGeoType> rect = new CGeoRect(5, -5, 15, 5);
  CPtr<CGeoType> cut = line->Subtract(rect);
  EXPECT_EQ(Show(PiecesOf(cut)), Show({{{0, 0}, {5, 0}}, {{10, 5}, {10, 10}}}));
  // A copy keeps the class of the line subtracted from.
  CPtr<CLineCircle> ring = new CLineCircle(100, 100, 10);
  CPtr<CPolygon> far = Ring(Square(0, 0, 10, 10));
  CPtr<CGeoType> same = ring->Subtract(far);
  ASSERT_NE(same.Get(), nullptr);
  EXPECT_EQ(same->GetType(), CGeoType::kLineCircle);
  // A line circle crossing a square is clipped on its generated points.
  CPtr<CLineCircle> across = new CLineCircle(0, 0, 10);
  CPtr<CPolygon> half = Ring(Square(0, -20, 20, 20));
  CPtr<CGeoType> outside = across->Subtract(half);
  TPieces rest = PiecesOf(outside);
  ASSERT_FALSE(rest.empty());
  for (const TPiece& p : rest)
    for (const TPoint& q : p) EXPECT_LE(q.x, 0);
}

TEST_F(PolylineSetOperationsTest, TwoLines) {
  struct TCase {
    const char* name;
    std::vector<TPoint> a, b;
    TPieces common, rest;
  };
  const TCase cases[] = {
      {"apart", {{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, {}, {{{0, 0}, {10, 0}}}},
      {"crossing once", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, {{{5, 5}}}, {{{0, 0}, {10, 10}}}},
      {"a run and a crossing elsewhere", {{0, 0}, {10, 0}, {10, 10}}, {{2, 0}, {6, 0}, {6, 5}, {15, 5}},
       {{{2, 0}, {6, 0}}, {{10, 5}}}, {{{0, 0}, {2, 0}}, {{6, 0}, {10, 0}, {10, 10}}}},
      {"crossing at a vertex of each", {{0, 0}, {5, 5}, {10, 0}}, {{0, 10}, {5, 5}, {10, 10}}, {{{5, 5}}},
       {{{0, 0}, {5, 5}, {10, 0}}}},
      {"crossings at the ends of a run", {{0, 0}, {10, 0}}, {{5, 5}, {5, 0}, {8, 0}, {8, 3}}, {{{5, 0}, {8, 0}}},
       {{{0, 0}, {5, 0}}, {{8, 0}, {10, 0}}}},
      {"last segment on the other line", {{0, 0}, {10, 0}, {10, 10}}, {{10, -5}, {10, 20}}, {{{10, 0}, {10, 10}}},
       {{{0, 0}, {10, 0}}}},
      {"first segment on the other line", {{10, 10}, {10, 0}, {0, 0}}, {{10, -5}, {10, 20}}, {{{10, 10}, {10, 0}}},
       {{{10, 0}, {0, 0}}}},
      {"runs met out of order join into one chain", {{5, 0}, {10, 0}, {10, 3}, {0, 3}, {0, 0}, {5, 0}},
       {{0, 0}, {10, 0}}, {{{0, 0}, {5, 0}, {10, 0}}}, {{{10, 0}, {10, 3}, {0, 3}, {0, 0}}}},
      {"the other line runs back along itself", {{0, 0}, {20, 0}}, {{2, 0}, {12, 0}, {12, 5}, {14, 5}, {14, 0}, {6, 0}},
       {{{2, 0}, {12, 0}}, {{6, 0}, {14, 0}}}, {{{0, 0}, {2, 0}}, {{14, 0}, {20, 0}}}},
      {"minus itself", {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}, {{{0, 0}, {10, 0}, {10, 10}}}, {}},
      // On a closed line the last segment meets the first: the closing point ends a run.
      {"closed line, a run ending at its closing point", {{4, 0}, {7, 0}, {4, 3}, {4, 0}}, {{4, 0}, {4, 3}, {7, 0}, {8, 1}},
       {{{7, 0}, {4, 3}, {4, 0}}}, {{{4, 0}, {7, 0}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolyline> a = Line(c.a), b = Line(c.b);
    CPtr<CGeoType> common = a->Intersect(b);
    CPtr<CGeoType> rest = a->Subtract(b);
    EXPECT_EQ(Show(PiecesOf(common)), Show(c.common));
    EXPECT_EQ(Show(PiecesOf(rest)), Show(c.rest));
    EXPECT_EQ(PointsOf(a), c.a);
    EXPECT_EQ(PointsOf(b), c.b);
  }
  // The union: a copy of this line, then the rest of the other.
  CPtr<CPolyline> a = Line({{0, 0}, {10, 0}}), b = Line({{5, 0}, {15, 0}, {15, 5}});
  CPtr<CGeoType> both = a->Unite(b);
  EXPECT_EQ(Show(PiecesOf(both)), Show({{{0, 0}, {10, 0}}, {{10, 0}, {15, 0}, {15, 5}}}));
  CPtr<CGeoType> self = a->Unite(a);
  ASSERT_NE(self.Get(), nullptr);
  EXPECT_NE(self.Get(), a.Get());
  EXPECT_EQ(Show(PiecesOf(self)), Show({{{0, 0}, {10, 0}}}));
}

// Two line circles hand their operations to each other: each must end.
TEST_F(PolylineSetOperationsTest, TwoLineCirclesEnd) {
  CPtr<CLineCircle> a = new CLineCircle(0, 0, 20), b = new CLineCircle(15, 0, 20);
  CPtr<CGeoType> common = a->Intersect(b);
  TPieces points = PiecesOf(common);
  EXPECT_EQ(points.size(), 2u) << Show(points);
  CPtr<CGeoType> both = a->Unite(b);
  ASSERT_NE(both.Get(), nullptr);
  EXPECT_TRUE(both->GetType() & CGeoType::kComposite);
  CPtr<CGeoType> rest = a->Subtract(b);
  ASSERT_NE(rest.Get(), nullptr);
  EXPECT_EQ(rest->GetType(), CGeoType::kLineCircle);
}

TEST_F(PolylineSetOperationsTest, LineMinusADisc) {
  struct TCase {
    const char* name;
    std::vector<TPoint> line;
    TPieces rest;
    TCoord cx = 0, cy = 0;
    int32_t radius = 10;
  };
  const TCase cases[] = {
      {"apart", {{20, 20}, {30, 20}}, {{{20, 20}, {30, 20}}}},
      {"inside", {{-2, 0}, {3, 0}}, {}},
      {"entering once", {{-20, 0}, {0, 0}}, {{{-20, 0}, {-10, 0}}}},
      {"leaving once", {{0, 0}, {0, 20}, {5, 20}}, {{{0, 10}, {0, 20}, {5, 20}}}},
      {"through", {{-20, 0}, {20, 0}}, {{{-20, 0}, {-10, 0}}, {{10, 0}, {20, 0}}}},
      {"in at a vertex's segment, out later", {{-20, 0}, {-5, 0}, {-5, 20}}, {{{-20, 0}, {-10, 0}}, {{-5, 9}, {-5, 20}}}},
      // Both roots of the segment's line round to one x; the far one is not on it.
      {"steep segment ending inside",
       {{-524, 228}, {-232, 777}, {-231, -182}, {10, 457}},
       {{{-524, 228}, {-232, 777}, {-231, 196}}, {{-106, 150}, {10, 457}}},
       -280, -128, 328},
      // The segment's far root lies just past its end, which is inside the disc: the
      // line goes on inside.
      {"segment ending just inside", {{111, -419}, {531, -78}, {598, -288}}, {{{111, -419}, {200, -347}}}, 410, -267, 225},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CAreaCircle> disc = new CAreaCircle(c.cx, c.cy, c.radius);
    CPtr<CPolyline> line = Line(c.line);
    CPtr<CGeoType> rest = line->DoSubtract(disc.Get());
    EXPECT_EQ(Show(PiecesOf(rest)), Show(c.rest));
  }
}

// --- GEOS ---

// A line that crosses into a thin part of an area and out again at once, both crossings
// snapped onto the area vertex it passes: in and out meet at that vertex, and the next
// segment lies outside.
TEST_F(PolylineSetOperationsTest, InAndOutAtOneSnappedVertex) {
  struct TCase {
    const char* name;
    std::vector<TPoint> ring, line;
    TPieces inside, outside;
  };
  const TCase cases[] = {
      {"leaving just past the segment's start vertex",
       {{15, 15}, {16, 6}, {16, 3}, {15, 15}},
       {{8, 3}, {7, 9}, {16, 6}, {-2, 10}},
       {{{16, 6}}},
       {{{8, 3}, {7, 9}, {16, 6}}, {{16, 6}, {-2, 10}}}},
      {"the same line backwards",
       {{15, 15}, {16, 6}, {16, 3}, {15, 15}},
       {{-2, 10}, {16, 6}, {7, 9}, {8, 3}},
       {{{16, 6}}},
       {{{-2, 10}, {16, 6}}, {{16, 6}, {7, 9}, {8, 3}}}},
      {"along an edge, then in and out",
       {{11, 9}, {15, 13}, {7, 0}, {11, 9}},
       {{-1, 0}, {-1, 10}, {5, 2}, {13, 11}, {14, 12}, {18, -2}},
       {{{11, 9}, {13, 11}, {14, 12}}},
       {{{-1, 0}, {-1, 10}, {5, 2}, {11, 9}}, {{14, 12}, {18, -2}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CPolygon> area = Ring(c.ring);
    CPtr<CPolyline> line = Line(c.line);
    CPtr<CGeoType> in = line->Intersect(area);
    CPtr<CGeoType> out = line->Subtract(area);
    EXPECT_EQ(Show(PiecesOf(in)), Show(c.inside));
    EXPECT_EQ(Show(PiecesOf(out)), Show(c.outside));
  }
}

// Pieces shorter than this can be lost to the snapping of their ends to the grid.
constexpr double kSliver = 3.0;

struct TGeosParts {
  double lineLength = 0;
  int lines = 0;  // merged pieces longer than a sliver
  // Merged pieces surely longer than a sliver, and maybe longer: the snapping of its
  // ends moves a piece's length by up to 1.5.
  int linesSure = 0, linesMaybe = 0;
  int shortLines = 0;  // merged pieces no longer than a sliver can become
  std::set<std::pair<double, double>> points;
};

TGeosParts PartsOf(GeosOracle& geos, GEOSGeometry* g) {
  TGeosParts out;
  GEOSContextHandle_t h = geos.Context();
  if (!g) return out;
  GEOSGeometry* merged = nullptr;
  const int n = GEOSGetNumGeometries_r(h, g);
  std::vector<GEOSGeometry*> lines;
  for (int i = 0; i < n; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
    const int type = GEOSGeomTypeId_r(h, part);
    if (GEOSisEmpty_r(h, part) == 1) continue;
    if (type == GEOS_POINT) {
      double x = 0, y = 0;
      GEOSGeomGetX_r(h, part, &x);
      GEOSGeomGetY_r(h, part, &y);
      out.points.emplace(x, y);
    } else if (type == GEOS_LINESTRING) {
      lines.push_back(GEOSGeom_clone_r(h, part));
    }
  }
  if (!lines.empty()) {
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    GEOSLength_r(h, all, &out.lineLength);
    merged = GEOSLineMerge_r(h, all);
    for (int i = 0; merged && i < GEOSGetNumGeometries_r(h, merged); ++i) {
      double length = 0;
      GEOSLength_r(h, GEOSGetGeometryN_r(h, merged, i), &length);
      if (length > kSliver) ++out.lines;
      if (length > kSliver + 1.5) ++out.linesSure;
      if (length > kSliver - 1.5) ++out.linesMaybe;
      if (length <= kSliver + 1.5) ++out.shortLines;
    }
    if (merged) GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, all);
  }
  return out;
}

// The length of the lines among the pieces with stretches covered twice counted once.
double DissolvedLength(GeosOracle& geos, const TPieces& pieces) {
  GEOSContextHandle_t h = geos.Context();
  std::vector<GEOSGeometry*> lines;
  for (const TPiece& p : pieces)
    if (p.size() > 1) lines.push_back(GEOSGeom_clone_r(h, geos.Line(p)));
  if (lines.empty()) return 0;
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
  GEOSGeometry* dissolved = GEOSUnaryUnion_r(h, all);
  double length = 0;
  if (dissolved) GEOSLength_r(h, dissolved, &length);
  if (dissolved) GEOSGeom_destroy_r(h, dissolved);
  GEOSGeom_destroy_r(h, all);
  return length;
}

// The point half way along a piece.
std::pair<double, double> Middle(const TPiece& p) {
  const double half = Length(p) / 2;
  double walked = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    const double d = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    if (walked + d >= half && d > 0) {
      const double t = (half - walked) / d;
      return {p[i - 1].x + t * (p[i].x - p[i - 1].x), p[i - 1].y + t * (p[i].y - p[i - 1].y)};
    }
    walked += d;
  }
  return {p[0].x, p[0].y};
}

std::vector<TPoint> RandomLine(std::mt19937& random, int lo, int hi, int maxVertices, bool monotone) {
  std::uniform_int_distribution<int> count(2, maxVertices), coord(lo, hi);
  std::vector<TPoint> line;
  const int n = count(random);
  for (int i = 0; i < n; ++i) line.emplace_back(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
  if (monotone) std::sort(line.begin(), line.end(), [](const TPoint& p, const TPoint& q) { return p.x < q.x; });
  return line;
}

// Random lines against random polygons: lengths within the grid snapping of each
// crossing, the same pieces where GEOS can tell them, and each piece on its side.
TEST_F(PolylineSetOperationsTest, ClippingAgreesWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  int compared = 0, counted = 0;
  // Star-shaped rings, grid rings and rings that need not be star-shaped.
  for (int regime = 0; regime < 3; ++regime) {
    for (uint32_t seed = 1; seed <= 150 * testing::Repeat(); ++seed) {
      Heap()->CollectGarbage();
      std::mt19937 random(testing::CaseSeed(seed * 104729u + static_cast<uint32_t>(regime)));
      const std::vector<TPoint> ring = regime == 0   ? testing::RandomSimpleRing(random, 20000, 12)
                                       : regime == 2 ? testing::RandomUntangledRing(random, 20000, 12)
                                                     : testing::RandomGridRing(random, 16, 7);
      if (ring.size() < 4) continue;
      CPtr<CPolygon> area = Ring(ring);
      if (!area->SelfIntersectionTest() || area->GetDirection(0, -1) != cdPositive) continue;
      const GEOSGeometry* gArea = geos.Polygon(ring);
      if (!geos.IsValid(gArea)) continue;
      const std::vector<TPoint> points =
          regime != 1 ? RandomLine(random, -12000, 12000, 50, seed % 2 == 0) : RandomLine(random, -2, 18, 8, seed % 2 == 0);
      CPtr<CPolyline> line = Line(points);
      const GEOSGeometry* gLine = geos.Line(points);
      GEOSGeometry* contacts = GEOSIntersection_r(h, gLine, geos.Boundary(gArea));
      const int crossings = contacts ? GEOSGetNumGeometries_r(h, contacts) : 0;
      if (contacts) GEOSGeom_destroy_r(h, contacts);
      const bool simple = geos.IsSimple(gLine);
      // Whether the line runs back over a stretch of itself (not merely crosses itself).
      const bool doubled = !simple && std::fabs(DissolvedLength(geos, {points}) - Length(points)) > 1e-6;
      const std::string where = "regime " + std::to_string(regime) + " seed " + std::to_string(seed) + " base " +
                                std::to_string(testing::SeedBase()) + "\nline " +
                                geos.Wkt(gLine) + "\narea " + geos.Wkt(gArea);
      for (int op = 0; op < 2; ++op) {
        CPtr<CGeoType> result = op == 0 ? line->Intersect(area) : line->Subtract(area);
        TPieces ours;
        ASSERT_TRUE(Pieces(result, ours)) << where;
        GEOSGeometry* truth = (op == 0 ? GEOSIntersection_r : GEOSDifference_r)(h, gLine, gArea);
        const TGeosParts theirs = PartsOf(geos, truth);
        const std::string truthWkt = geos.Wkt(truth);
        GEOSGeom_destroy_r(h, truth);
        // A piece of the other side shorter than the snapping can vanish into one
        // point, and the two pieces either side of it become one.
        GEOSGeometry* other = (op == 0 ? GEOSDifference_r : GEOSIntersection_r)(h, gLine, gArea);
        const int vanishing = PartsOf(geos, other).shortLines;
        GEOSGeom_destroy_r(h, other);
        double length = 0;
        int lines = 0, linesSure = 0, linesMaybe = 0;
        for (const TPiece& p : ours)
          if (p.size() > 1) {
            length += Length(p);
            if (Length(p) > kSliver) ++lines;
            if (Length(p) > kSliver + 1.5) ++linesSure;
            if (Length(p) > kSliver - 1.5) ++linesMaybe;
            // Each piece lies on its side of the boundary, give or take the snapping.
            const auto mid = Middle(p);
            const GEOSGeometry* m = geos.Point(mid.first, mid.second);
            const double off = geos.Distance(m, geos.Boundary(gArea));
            if (off > 1.5) {
              if (op == 0) EXPECT_TRUE(GEOSCovers_r(h, gArea, m) == 1) << Show({p}) << "\n" << where;
              else EXPECT_FALSE(geos.Contains(gArea, m)) << Show({p}) << "\n" << where;
            }
          }
        ++compared;
        // A line that runs back over itself keeps both passes; GEOS dissolves the
        // doubled stretch, so the length is compared net of it.
        if (doubled) length = DissolvedLength(geos, ours);
        EXPECT_NEAR(length, theirs.lineLength, 3.0 * (crossings + 1)) << (op ? "minus " : "within ") << Show(ours) << "\n" << where;
        if (regime != 1 && simple) {
          ++counted;
          if (lines != theirs.lines) {
            // A piece near the sliver length may fall either side of it on each side.
            const std::string what = (op ? "minus " : "within ") + Show(ours) + "\n" + where + "\ntruth " + truthWkt;
            EXPECT_LE(linesSure, theirs.linesMaybe) << what;
            EXPECT_LE(theirs.linesSure, linesMaybe + vanishing) << what;
          }
        }
      }
      EXPECT_EQ(PointsOf(line), points);
      EXPECT_EQ(PointsOf(area), ring);
    }
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(counted, 60);
}

// A walk on the grid in the eight directions; with from, it first follows a stretch of
// from's vertices (either way), so that the two lines share runs.
std::vector<TPoint> GridWalk(std::mt19937& random, const std::vector<TPoint>* from) {
  std::uniform_int_distribution<int> count(1, 4), coord(0, 8), dir(0, 7), step(1, 3);
  std::vector<TPoint> line;
  if (from) {
    std::uniform_int_distribution<size_t> at(0, from->size() - 1);
    size_t i = at(random), j = at(random);
    if (i == j) j = (i + 1) % from->size();
    if (i < j) line.assign(from->begin() + static_cast<long>(i), from->begin() + static_cast<long>(j) + 1);
    else line.assign(from->rbegin() + static_cast<long>(from->size() - 1 - i), from->rbegin() + static_cast<long>(from->size() - j));
  } else {
    line.emplace_back(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
  }
  const int extra = count(random);
  for (int k = 0; k < extra; ++k) {
    static const int dx[] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int d = dir(random), s = step(random);
    line.emplace_back(static_cast<TCoord>(line.back().x + dx[d] * s), static_cast<TCoord>(line.back().y + dy[d] * s));
  }
  return line;
}

// Random lines against each other: the shared length and the single crossing points
// of GEOS's intersection.
TEST_F(PolylineSetOperationsTest, TwoLinesAgreeWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  int withRuns = 0, compared = 0;
  for (int regime = 0; regime < 2; ++regime) {
    for (uint32_t seed = 1; seed <= 200 * testing::Repeat(); ++seed) {
      Heap()->CollectGarbage();
      std::mt19937 random(testing::CaseSeed(seed * 7919u + static_cast<uint32_t>(regime)));
      const std::vector<TPoint> pa = regime == 0 ? RandomLine(random, -12000, 12000, 30, false) : GridWalk(random, nullptr);
      const std::vector<TPoint> pb =
          regime == 0 ? RandomLine(random, -12000, 12000, 30, false) : GridWalk(random, seed % 3 ? &pa : nullptr);
      const GEOSGeometry* ga = geos.Line(pa);
      const GEOSGeometry* gb = geos.Line(pb);
      // Lines that run over themselves share a run twice; GEOS counts it once.
      if (regime == 1 && (!geos.IsSimple(ga) || !geos.IsSimple(gb))) continue;
      CPtr<CPolyline> a = Line(pa), b = Line(pb);
      CPtr<CGeoType> common = a->Intersect(b);
      TPieces ours;
      ASSERT_TRUE(Pieces(common, ours));
      GEOSGeometry* truth = GEOSIntersection_r(h, ga, gb);
      const TGeosParts theirs = PartsOf(geos, truth);
      GEOSGeom_destroy_r(h, truth);
      const std::string where = "regime " + std::to_string(regime) + " seed " + std::to_string(seed) + " base " +
                                std::to_string(testing::SeedBase()) + "\nA " +
                                geos.Wkt(ga) + "\nB " + geos.Wkt(gb) + "\nours " + Show(ours);
      double length = 0;
      size_t points = 0;
      for (const TPiece& p : ours) {
        if (p.size() > 1) length += Length(p);
        else ++points;
      }
      ++compared;
      if (theirs.lineLength > 0) ++withRuns;
      EXPECT_NEAR(length, theirs.lineLength, 1e-9) << where;
      // GEOS's points are exact where ours are snapped (two may snap to one grid point),
      // so only their number is compared.
      EXPECT_EQ(points, theirs.points.size()) << where;
      // What is left and what is shared make up the line.
      CPtr<CGeoType> rest = a->Subtract(b);
      TPieces left;
      ASSERT_TRUE(Pieces(rest, left));
      double restLength = 0;
      for (const TPiece& p : left) restLength += Length(p);
      GEOSGeometry* diff = GEOSDifference_r(h, ga, gb);
      const TGeosParts theirRest = PartsOf(geos, diff);
      GEOSGeom_destroy_r(h, diff);
      EXPECT_NEAR(restLength, theirRest.lineLength, 1e-9) << where << "\nrest " << Show(left);
    }
  }
  EXPECT_GT(compared, 250);
  EXPECT_GT(withRuns, 20);
}

TEST_F(PolylineSetOperationsTest, DiscAgreesWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  for (uint32_t seed = 1; seed <= 100 * testing::Repeat(); ++seed) {
    Heap()->CollectGarbage();
    std::mt19937 random(testing::CaseSeed(seed));
    std::uniform_int_distribution<int> centre(-500, 500), radius(20, 400);
    const int cx = centre(random), cy = centre(random), r = radius(random);
    CPtr<CAreaCircle> disc = new CAreaCircle(static_cast<TCoord>(cx), static_cast<TCoord>(cy), r);
    const std::vector<TPoint> points = RandomLine(random, -900, 900, 12, seed % 2 == 0);
    CPtr<CPolyline> line = Line(points);
    CPtr<CGeoType> rest = line->DoSubtract(disc.Get());
    TPieces ours;
    ASSERT_TRUE(Pieces(rest, ours));
    GEOSGeometry* truth = GEOSDifference_r(h, geos.Line(points), geos.Disc(cx, cy, r, 64));
    const TGeosParts theirs = PartsOf(geos, truth);
    GEOSGeom_destroy_r(h, truth);
    double length = 0;
    for (const TPiece& p : ours) length += Length(p);
    EXPECT_NEAR(length, theirs.lineLength, 2.0 * (static_cast<double>(ours.size()) + theirs.lines + 1))
        << "seed " << seed << " base " << testing::SeedBase() << " " << Show(ours);
  }
}

}  // namespace
}  // namespace gnx
