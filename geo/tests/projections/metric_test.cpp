// Lengths and areas in metres against PROJ's geodesic routines on the same sphere.
#include <geodesic.h>

#include <cmath>
#include <algorithm>
#include <random>
#include <vector>

#include "geo_fixture.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxgraphics/points.h"
#include "projections/proj_oracle.h"

namespace gnx {
namespace {

constexpr double kPi = 3.141592653589793;

class MetricTest : public testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    geod_init(&m_Sphere, CDatum().GetMeanRadius(), 0);
  }
  double GeodLength(const std::vector<TDoublePoint>& line) {
    double sum = 0;
    for (size_t i = 1; i < line.size(); ++i) {
      double s = 0;
      geod_inverse(&m_Sphere, line[i - 1].y, line[i - 1].x, line[i].y, line[i].x, &s, nullptr, nullptr);
      sum += s;
    }
    return sum;
  }
  double GeodArea(const std::vector<TDoublePoint>& ring) {
    std::vector<double> lats, lons;
    for (const auto& p : ring) {
      lats.push_back(p.y);
      lons.push_back(p.x);
    }
    double area = 0, perimeter = 0;
    geod_polygonarea(&m_Sphere, lats.data(), lons.data(), static_cast<int>(ring.size()), &area, &perimeter);
    return std::fabs(area);
  }
  geod_geodesic m_Sphere;
};

// Map units of hundredths of a degree about (lon0, lat0), no datum (WGS84 geographic).
CSimpleProjection* Hundredths(CSimpleProjection& p, double lon0, double lat0) {
  p.SetFromDBKoef({lon0, 0.01, 0, lat0, 0, 0.01});
  return &p;
}

TEST_F(MetricTest, TheWorkedLengthsAndRing) {
  CDatum wgs;
  EXPECT_NEAR(wgs.GetMeanRadius(), 6371000.79, 0.005);
  CSimpleProjection halves;  // map units are half degrees
  halves.SetFromDBKoef({0, 0.5, 0, 0, 0, 0.5});
  const TPoint degree[] = {TPoint(0, 0), TPoint(2, 0)};
  const TPoint across[] = {TPoint(359, 0), TPoint(-359, 0)};
  EXPECT_NEAR(halves.GetLengthInMeters(degree, 2), 111194.94, 0.005);
  EXPECT_NEAR(halves.GetLengthInMeters(across, 2), 111194.94, 0.005);
  EXPECT_EQ(halves.GetLengthInMeters(degree, 1), 0);
  CGeoProjection geo;
  const TDoublePoint geoAcross[] = {{179.5, 0}, {-179.5, 0}};
  EXPECT_NEAR(geo.GetLengthInMeters(geoAcross, 2), 111194.94, 0.005);
  const TDoublePoint pole[] = {{10, 90}, {120, 89}};
  EXPECT_NEAR(geo.GetLengthInMeters(pole, 2), 111194.94, 0.005);

  CSimpleProjection degrees;
  const std::vector<std::vector<TPoint>> rings = {
      {TPoint(30, 50), TPoint(31, 50), TPoint(31, 51), TPoint(30, 51)},
      {TPoint(30, 51), TPoint(31, 51), TPoint(31, 50), TPoint(30, 50)},
      {TPoint(30, 50), TPoint(31, 50), TPoint(31, 51), TPoint(30, 51), TPoint(30, 50)}};
  for (const auto& ring : rings)
    EXPECT_NEAR(degrees.GetAreaInMetres(ring.data(), static_cast<uint32_t>(ring.size())), 7864414573.8, 0.5);
  EXPECT_EQ(degrees.GetAreaInMetres(rings[0].data(), 2), 0);
  EXPECT_EQ(degrees.GetAreaInMetres(rings[0].data(), 0), 0);
}

TEST_F(MetricTest, LengthsAgreeWithGeodesicsOnTheSphere) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-80, 80), step(-3, 3);
  CGeoProjection geo;
  for (int i = 0; i < 200; ++i) {
    std::vector<TDoublePoint> line = {{lon(random), lat(random)}};
    const int n = 2 + i % 6;
    for (int k = 1; k < n; ++k) {
      double x = line.back().x + step(random) * 5, y = std::fmax(-85, std::fmin(85, line.back().y + step(random)));
      if (x > 180) x -= 360;  // steps across the antimeridian
      if (x < -180) x += 360;
      line.push_back({x, y});
    }
    const double ours = geo.GetLengthInMeters(line.data(), static_cast<uint32_t>(line.size()));
    ASSERT_NEAR(ours, GeodLength(line), 1e-3 * (line.size() - 1)) << i;
  }
}

TEST_F(MetricTest, RingAreasAgreeWithGeodesicsOnTheSphere) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> lon(-170, 170), lat(-70, 70), radius(20, 100);
  for (int i = 0; i < 400; ++i) {
    // A star-shaped ring about a centre, in hundredths of a degree.
    const double lon0 = lon(random), lat0 = lat(random);
    CSimpleProjection frame;
    Hundredths(frame, lon0, lat0);
    const int n = 3 + i % 10;
    std::vector<TPoint> ring;
    std::vector<TDoublePoint> geo;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * kPi * k / n, r = radius(random);
      ring.emplace_back(ToCoord(r * std::cos(a)), ToCoord(r * std::sin(a)));
      geo.push_back({lon0 + ring.back().x * 0.01, lat0 + ring.back().y * 0.01});
    }
    if (i % 2) {
      std::reverse(ring.begin(), ring.end());
      std::reverse(geo.begin(), geo.end());
    }
    const double ours = frame.GetAreaInMetres(ring.data(), static_cast<uint32_t>(ring.size()));
    // The excesses are taken against the north pole: south of the equator those
    // triangles grow towards a hemisphere and their tangents lose digits, a few square
    // metres in 4e9 at 70°S.
    const double expected = GeodArea(geo);
    ASSERT_NEAR(ours, expected, lat0 >= 0 ? 1.0 : std::fmax(1.0, 4e-9 * expected)) << i << " at " << lat0;
  }
}

// A projection with a datum measures through its own inverse: ten metres per map unit
// about (27°, 50°) of a Gauss-Krüger zone, checked through PROJ's inverse.
TEST_F(MetricTest, AProjectionWithADatumMeasuresThroughItsOwnPlane) {
  CGoussKrugerPrj gk;
  gk.Initialize(nullptr, 0, 0, 27, 500000, 0, 5);
  gk.SetFromDBKoef({5500000, 10, 0, 5540847.0417, 0, 10});
  testing::ProjOperation tmerc("+proj=tmerc +lat_0=0 +lon_0=27 +k=1 +x_0=5500000 +y_0=0 +ellps=WGS84");
  const std::vector<TPoint> line = {TPoint(0, 0), TPoint(0, 1000), TPoint(20000, -3000), TPoint(-32000, 32000)};
  std::vector<TDoublePoint> geo;
  for (const TPoint& p : line) {
    double lon, lat;
    ASSERT_TRUE(tmerc.Run(5500000 + 10.0 * p.x, 5540847.0417 + 10.0 * p.y, lon, lat, true));
    geo.push_back({lon, lat});
  }
  EXPECT_NEAR(gk.GetLengthInMeters(line.data(), 4), GeodLength(geo), 0.01);
  EXPECT_NEAR(gk.GetAreaInMetres(line.data(), 4), GeodArea(geo), 1000.0);
}

TEST_F(MetricTest, LocalPlaneAreaIsSignedAndCloseToTheSphericalOne) {
  CSimpleProjection frame;
  Hundredths(frame, 30, 50);
  const std::vector<TPoint> ring = {TPoint(0, 0), TPoint(100, 0), TPoint(100, 100), TPoint(0, 100), TPoint(0, 0)};
  CPoints points(false);
  for (const TPoint& p : ring) points.Append(p.x, p.y);
  const double spherical = frame.GetAreaInMetres(ring.data(), 5);
  const double local = frame.GetAreaInMetresPrev(&points);
  // The sign is the planar area's (this counter-clockwise ring gives a negative one).
  EXPECT_LT(local, 0);
  EXPECT_NEAR(-local, spherical, spherical * 1e-3);
  CPoints reversed(false);
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) reversed.Append(it->x, it->y);
  EXPECT_NEAR(frame.GetAreaInMetresPrev(&reversed), -local, 1e-6 * spherical);

  // No width or no height: no area (not a division by zero).
  for (const auto& flat : {std::vector<TPoint>{TPoint(0, 0), TPoint(0, 50), TPoint(0, 100)},
                           std::vector<TPoint>{TPoint(0, 7), TPoint(50, 7), TPoint(10, 7)}}) {
    CPoints line(false);
    for (const TPoint& p : flat) line.Append(p.x, p.y);
    EXPECT_EQ(frame.GetAreaInMetresPrev(&line), 0);
  }
  CPoints empty(false);
  EXPECT_EQ(frame.GetAreaInMetresPrev(&empty), 0);
}

}  // namespace
}  // namespace gnx
