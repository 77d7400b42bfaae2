// The conversion chain, datums, the Gauss-Krüger family's own numbers, the simple
// projection's frame and the projections' stored forms.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "geo_fixture.h"
#include "gnx/stream.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"

namespace gnx {
namespace {

using testing::HeapTest;

// Checks the projections against fixed numbers, expected byte images and their own inverses.
// Counting subclasses override the datum changes, note each call and pass it on, which shows
// whether ConvertToProjection went by way of WGS84. For the stored forms, Doubles, Int32 and
// Concat build the expected image, Bytes gives what an object writes, and Load feeds an image
// back. A projection is set up first, by SetGK, Initialize or the coefficient setters, and then
// converts; the last test relies on conversions leaving it unchanged.
class ProjectionTest : public HeapTest {};

// Counts the datum changes the chain asks of it.
class CountingGeo : public CGeoProjection {
 public:
  void ConvertToWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                      double* hOut) const override {
    ++m_ToWGS84;
    CGeoProjection::ConvertToWGS84(lon, lat, h, lonOut, latOut, datum, hOut);
  }
  void ConvertFromWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                        double* hOut) const override {
    ++m_FromWGS84;
    CGeoProjection::ConvertFromWGS84(lon, lat, h, lonOut, latOut, datum, hOut);
  }
  // Mutable because the overrides are const. The counts are never reset, so a test reads them as
  // running totals.
  mutable int m_ToWGS84 = 0, m_FromWGS84 = 0;
};

class CountingSimple : public CSimpleProjection {
 public:
  void ConvertToWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                      double* hOut) const override {
    ++m_ToWGS84;
    CSimpleProjection::ConvertToWGS84(lon, lat, h, lonOut, latOut, datum, hOut);
  }
  mutable int m_ToWGS84 = 0;
};

// Takes the central meridian before the centre parallel, the reverse of Initialize. The easting at
// the central meridian includes the zone: zone 5 gives 5 * 1000000 + 500000 = 5500000.
void SetGK(CGoussKrugerPrj& p, double cm, double cp, int32_t zone) {
  p.Initialize(nullptr, 0, cp, cm, 500000, 0, zone);
}

// The bytes are copied out because the stream and its buffer end with this function.
std::vector<uint8_t> Bytes(CAnyObject& o) {
  CStream s;
  o.ObjectToBuffer(&s);
  const auto* b = static_cast<const uint8_t*>(s.GetBuffer());
  return std::vector<uint8_t>(b, b + s.GetSize());
}

std::vector<uint8_t> Doubles(std::initializer_list<double> values) {
  std::vector<uint8_t> out;
  for (double v : values) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return out;
}

std::vector<uint8_t> Int32(int32_t v) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return out;
}

// The comma fold appends the parts from left to right, so the argument order is the field order of
// the image.
template <class... T>
std::vector<uint8_t> Concat(T... parts) {
  std::vector<uint8_t> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

bool Load(CAnyObject& o, const std::vector<uint8_t>& bytes) {
  CStream s;
  s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Reading has to start at the first byte, so the stream is rewound after the write.
  s.Seek(0);
  return o.ObjectFromBuffer(&s);
}

TEST_F(ProjectionTest, NewDatumIsWgs84AndCompares) {
  CDatum d;
  EXPECT_DOUBLE_EQ(d.m_b, 6356752.314245179);
  EXPECT_NEAR(d.m_e1_2, 0.0066943799901413165, 1e-18);
  EXPECT_EQ(d.m_m, 1.0);
  // This is the cube root of a * a * b. The arithmetic mean (2a + b) / 3 would be about
  // 6371008.77, far outside the tolerance.
  EXPECT_NEAR(d.GetMeanRadius(), 6371000.79, 0.005);

  CDatum other;
  EXPECT_TRUE(CDatum::IsEqual(&d, &other));
  other.m_b = 1;  // a derived field plays no part
  EXPECT_TRUE(CDatum::IsEqual(&d, &other));
  // The comparison has no tolerance: a prime meridian off by 1e-12 already makes the datums
  // differ.
  other.m_PrimeMerid = 1e-12;
  EXPECT_FALSE(CDatum::IsEqual(&d, &other));
  // Two absent datums count as equal, one absent datum does not. The conversion chain depends on
  // this when it decides whether to go through WGS84.
  EXPECT_TRUE(CDatum::IsEqual(nullptr, nullptr));
  EXPECT_FALSE(CDatum::IsEqual(&d, nullptr));
  EXPECT_FALSE(CDatum::IsEqual(nullptr, &d));

  CDatum shifted;
  shifted.SetDatum(6378245, 298.3, 23.92, -141.27, -80.9, 0.1, -0.35, -0.82, -0.12, 0);
  const CDatum before = shifted;
  // Inverting flips the signs of the shifts and rotations, so doing it twice must restore every
  // compared field, and the derived m_e2_2 must come through as well.
  shifted.Invert();
  EXPECT_EQ(shifted.m_dX, -23.92);
  EXPECT_EQ(shifted.m_EZ, 0.82);
  shifted.Invert();
  EXPECT_TRUE(CDatum::IsEqual(&shifted, &before));
  EXPECT_EQ(shifted.m_e2_2, before.m_e2_2);
  CDatum fresh;
  fresh.Invert();
  EXPECT_EQ(fresh.m_m, -1.0);
}

TEST_F(ProjectionTest, MeridianArcAndTheGaussKrugerExamples) {
  CGoussKrugerPrj gk;
  SetGK(gk, 27, 0, 5);
  // On the central meridian with scale 1 the northing is the meridian arc itself, so the arc for
  // latitude 50 turns up again as y of the first point below.
  const struct {
    double lat, arc;
  } arcs[] = {{0, 0}, {50, 5540847.0417}, {90, 10001965.7293}};
  for (const auto& a : arcs) EXPECT_NEAR(gk.GetMeridLen(a.lat), a.arc, 1e-4) << a.lat;
  EXPECT_EQ(gk.GetMeridLen(0), 0.0);

  const struct {
    double lon, lat, x, y;
  } points[] = {{27, 50, 5500000, 5540847.0417}, {30, 50, 5715070.2649, 5545162.0838}};
  CUTMProjection utm;
  SetGK(utm, 27, 0, 5);
  CGoussKrugerClassic classic;
  SetGK(classic, 27, 0, 5);
  for (const auto& p : points) {
    double x, y, ux, uy, cx, cy;
    gk.ConvertFromGeoProjection(p.lon, p.lat, x, y);
    EXPECT_NEAR(x, p.x, 1e-3);
    EXPECT_NEAR(y, p.y, 1e-3);
    utm.ConvertFromGeoProjection(p.lon, p.lat, ux, uy);
    // Exact equality is meant: with the same parameters both classes must give the same doubles,
    // not merely close ones.
    EXPECT_EQ(ux, x);
    EXPECT_EQ(uy, y);
    classic.ConvertFromGeoProjection(p.lon, p.lat, cx, cy);
    // The classic form swaps the axes, northing first and easting second, and its inverse expects
    // them in that order.
    EXPECT_EQ(cx, y);
    EXPECT_EQ(cy, x);
    double lon, lat;
    classic.ConvertToGeoProjection(cx, cy, lon, lat);
    EXPECT_NEAR(lon, p.lon, 3e-8);  // 3 mm
    EXPECT_NEAR(lat, p.lat, 3e-8);
  }
}

TEST_F(ProjectionTest, ZonesOutOfRangeAndHighLatitudesAreOnlyReported) {
  CGoussKrugerPrj gk;
  // An odd zone number is stored as given, neither clamped nor refused.
  for (int32_t zone : {0, 33, -1}) {
    SetGK(gk, 27, 0, zone);
    EXPECT_EQ(gk.m_Zone, zone);
  }
  SetGK(gk, 27, 0, 5);
  double x = 0, y = 0, lon = 0, lat = 0;
  gk.ConvertFromGeoProjection(28, 89.5, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  gk.ConvertToGeoProjection(x, y, lon, lat);
  EXPECT_NEAR(lat, 89.5, 1e-6);
  // Latitudes no int holds (damaged fields, the no-position mark DBL_MAX) are reported
  // as well, without a cast the sanitizers would stop at; the forward series and the
  // chain through geographic coordinates run on them.
  CGeoProjection geographic;
  // 2147483648 is one past the largest 32-bit int and 4294967295 the largest unsigned one. The
  // results are not examined; the calls only have to return without raising.
  for (double far : {999999999999.0, 4294967295.0, 2147483648.0, -4294967295.0, DBL_MAX, -DBL_MAX, HUGE_VAL}) {
    gk.ConvertFromGeoProjection(28, far, x, y);
    geographic.ConvertToProjection(28, far, x, y, &gk);
  }
}

// A latitude of origin keeps forward and inverse inverses of each other, and the plain
// grid (centre parallel 0) is the same series as before.
TEST_F(ProjectionTest, CentreParallelIsALatitudeOfOrigin) {
  CGoussKrugerPrj gk10, gk0;
  SetGK(gk10, 27, 10, 0);
  SetGK(gk0, 27, 0, 0);
  for (double lat : {-40.0, 10.0, 50.0, 70.0}) {
    double x10, y10, x0, y0, lon, back;
    gk10.ConvertFromGeoProjection(28, lat, x10, y10);
    gk0.ConvertFromGeoProjection(28, lat, x0, y0);
    // Moving the origin to parallel 10 lowers each northing by the arc from the equator to 10
    // degrees and leaves the easting alone.
    EXPECT_NEAR(y0 - y10, gk0.GetMeridLen(10), 1e-6) << lat;
    EXPECT_NEAR(x10, x0, 1e-9);
    gk10.ConvertToGeoProjection(x10, y10, lon, back);
    EXPECT_NEAR(back, lat, 1e-8);
    EXPECT_NEAR(lon, 28, 1e-8);
  }
  double x, y;
  // The origin itself, central meridian and centre parallel, has northing 0.
  gk10.ConvertFromGeoProjection(27, 10, x, y);
  EXPECT_NEAR(y, 0, 1e-9);
}

TEST_F(ProjectionTest, TheChainMeetsInWgs84OnlyWhenDatumsDiffer) {
  CountingGeo a, b;
  double x = 0, y = 0;
  a.ConvertToProjection(30.5, 50.25, x, y, &b);
  // Equal datums skip the geocentric calculation, so the coordinates come back bit for bit and can
  // be compared exactly.
  EXPECT_EQ(x, 30.5);
  EXPECT_EQ(y, 50.25);
  EXPECT_EQ(a.m_ToWGS84 + b.m_FromWGS84, 0);

  // Two projections without a datum are equal too.
  CountingSimple s1, s2;
  s1.ConvertToProjection(3, 4, x, y, &s2);
  EXPECT_EQ(s1.m_ToWGS84, 0);

  // A datum against none always meets in WGS84; the simple side copies.
  s1.ConvertToProjection(30.5, 50.25, x, y, &a);
  EXPECT_EQ(s1.m_ToWGS84, 1);
  EXPECT_EQ(a.m_FromWGS84, 1);
  EXPECT_EQ(x, 30.5);
  EXPECT_EQ(y, 50.25);

  b.m_Datum.SetDatum(6378245, 298.3, 23.92, -141.27, -80.9, 0, -0.35, -0.82, -0.12, 0);
  a.ConvertToProjection(30, 50, x, y, &b);
  // The totals cover the whole test. So far a has only been a target, so 1 here means that this
  // call made its first change to WGS84; b is likewise new to FromWGS84.
  EXPECT_EQ(a.m_ToWGS84, 1);
  EXPECT_EQ(b.m_FromWGS84, 1);
  // The shift must show: 1e-5 degrees is about a metre on the ground.
  EXPECT_GT(std::fabs(x - 30) + std::fabs(y - 50), 1e-5);

  // A null target writes nothing.
  x = 7, y = 8;
  a.ConvertToProjection(30, 50, x, y, nullptr);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST_F(ProjectionTest, ABareProjectionRaisesWithTheSlotsText) {
  CAnyProjection bare;
  CGeoProjection geo;
  CSimpleProjection simple;
  double x = 0, y = 0;
  // As a source it fails at once; as a target, at the first slot the chain reaches: its
  // plane when the datums agree (none on either side), its datum change otherwise.
  const struct {
    const CAnyProjection* from;
    const CAnyProjection* to;
    const char16_t* text;
  } cases[] = {{&bare, &geo, u"<CProjection::ConvertToGeoProjection>. Abstract class method error"},
               {&simple, &bare, u"<CProjection::ConvertFromGeoProjection>. Abstract class method error"},
               {&geo, &bare, u"<CProjection::ConvertFromWGS84>. Abstract class method error"}};
  for (const auto& c : cases) {
    // Cleared before each case, so that the last message belongs to this call and not to an
    // earlier one.
    gnxsys::ClearRecentMessages();
    EXPECT_THROW(c.from->ConvertToProjection(1, 2, x, y, c.to), gnxsys::CException);
    auto messages = gnxsys::RecentMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().key, u"internal.extension.internal_error");
    EXPECT_NE(messages.back().text.find(c.text), std::u16string::npos);
  }
  gnxsys::ClearRecentMessages();
  EXPECT_THROW(bare.ConvertToWGS84(1, 2, 0, x, y, nullptr, nullptr), gnxsys::CException);
  EXPECT_NE(gnxsys::RecentMessages().back().text.find(u"<CProjection::ConvertToWGS84>. Abstract class method error"),
            std::u16string::npos);
  gnxsys::ClearRecentMessages();
  EXPECT_THROW(bare.ConvertFromWGS84(1, 2, 0, x, y, nullptr, nullptr), gnxsys::CException);
  EXPECT_NE(gnxsys::RecentMessages().back().text.find(u"<CProjection::ConvertFromWGS84>. Abstract class method error"),
            std::u16string::npos);
  // None of the raising calls above may have written to its outputs.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// The using declarations make the two coefficient steps public here, so that they can be tested
// without the rest of the chain.
class OpenProjection : public CSimpleProjection {
 public:
  using CAnyProjection::TransformFromGeo;
  using CAnyProjection::TransformToGeo;
};

TEST_F(ProjectionTest, CoefficientSetsAreIndependent) {
  OpenProjection p;
  double x, y;
  p.TransformToGeo(3, 4, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(p.MetersToLocalUnits(250), 250);
  // The order is Cx, Ax, Bx, Cy, By, Ay, so (1, 1) becomes 10 + 2 * 1 = 12 and 20 + 3 * 1 = 23.
  p.SetFromDBKoef({10, 2, 0, 20, 0, 3});
  p.TransformToGeo(1, 1, x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 23);
  // Setting one direction does not derive the other: this one is still the identity, so a caller
  // who wants a matching pair has to set both.
  p.TransformFromGeo(3, 4, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  // The cross factors: X = Cx + Ax x + Bx y, Y = Cy + By x + Ay y.
  p.SetToDBKoef({1, 2, 3, 4, 5, 6});
  p.TransformFromGeo(1, 10, x, y);
  EXPECT_EQ(x, 1 + 2 + 30);
  EXPECT_EQ(y, 4 + 5 + 60);
  p.SetMetresInUnit(10);
  // 250 metres at 10 metres a unit are 25 units.
  EXPECT_EQ(p.MetersToLocalUnits(250), 25);
}

TEST_F(ProjectionTest, SimpleFrameFromABox) {
  CSimpleProjection p;
  // The arguments are latitude, longitude, latitude, longitude and metres per unit. The box centre
  // (31, 50.5) becomes the origin, and longitudes shrink by the cosine of the middle latitude: one
  // degree of longitude is 7075.65 units, half a degree of latitude 5561.934.
  ASSERT_TRUE(p.Initialize(50, 30, 51, 32, 10));
  const struct {
    double lon, lat, x, y;
  } cases[] = {{31, 50.5, 0, 0}, {32, 51, 7075.650, 5561.934}, {30, 50, -7075.650, -5561.934}};
  CGeoProjection geo;
  for (const auto& c : cases) {
    double x, y, lon, lat;
    geo.ConvertToProjection(c.lon, c.lat, x, y, &p);
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
    p.ConvertToProjection(x, y, lon, lat, &geo);
    EXPECT_NEAR(lon, c.lon, 1e-12);
    EXPECT_NEAR(lat, c.lat, 1e-12);
  }
  // The unit of 10 goes into the coefficients alone; the separate metres-in-unit value keeps its
  // 1.
  EXPECT_EQ(p.GetMetresInUnit(), 1.0);

  // No frame for a box without height or a unit of no length: false, nothing changed.
  const auto to = p.GetToDBKoef();
  for (double m : {10.0, 0.0, -1.0}) {
    // The valid unit is paired with a box of no height and the bad units with a good box, so each
    // pass has a single reason to fail.
    const double lat2 = m == 10.0 ? 50 : 51;
    EXPECT_FALSE(p.Initialize(50, 30, lat2, 32, m)) << m;
  }
  const auto after = p.GetToDBKoef();
  EXPECT_EQ(std::memcmp(&to, &after, sizeof to), 0);

  double lon = 1, lat = 2, h = 3;
  p.ConvertToWGS84(30, 50, 100, lon, lat, nullptr, &h);
  EXPECT_EQ(lon, 30);
  EXPECT_EQ(lat, 50);
  // The simple projection copies longitude and latitude but does not write the height, so the
  // caller's 3 stays.
  EXPECT_EQ(h, 3);
}

TEST_F(ProjectionTest, DatumChangeCopiesOnEqualDatumsAndKeepsTheLongitudeSide) {
  CGeoProjection p;
  const CDatum same;
  double lon, lat, h = 0;
  p.ConvertToWGS84(30, 50, 123.5, lon, lat, &same, &h);
  EXPECT_EQ(lon, 30);
  EXPECT_EQ(lat, 50);
  // With equal datums the height is passed through as well.
  EXPECT_EQ(h, 123.5);

  p.m_Datum.SetDatum(6378137, 298.257223563, 5, -3, 2, 0.1, 0.1, 0.1, 0.5, 0);
  for (double start : {120.0, -150.0, 179.9999, -179.9999}) {
    p.ConvertToWGS84(start, 50, 0, lon, lat, &same, nullptr);
    // Near 180 degrees the shifted point may come out with the other sign. The remainder turns a
    // difference such as -359.9998 into 0.0002, so the check measures the real move.
    const double d = std::remainder(lon - start, 360.0);
    EXPECT_LT(std::fabs(d), 1e-3) << start;
  }
  // The polar axis.
  double plon = 5, plat = 0, ph = 0;
  // On the axis longitude has no meaning: the result must be 0 rather than the 5 left in plon. The
  // height counts from the semi-minor axis, which gives 10.
  CProjection::FromGeocentric(0, 0, 6356752.314245179 + 10, &same, plon, plat, &ph);
  EXPECT_EQ(plat, 90);
  EXPECT_EQ(plon, 0);
  EXPECT_NEAR(ph, 10, 1e-6);
  // A null height pointer is allowed.
  CProjection::FromGeocentric(0, 0, -6356752.314245179, &same, plon, plat, nullptr);
  EXPECT_EQ(plat, -90);
}

// Bowring's closed form against the iterated latitude, for points up to 10 km off the
// ellipsoid (datum shifts move points by far less).
TEST_F(ProjectionTest, BowringMatchesTheIteratedSolution) {
  CDatum d;
  d.SetDatum(6378245, 298.3, 0, 0, 0, 0, 0, 0, 0, 0);
  // The steps run from -89.5 to 85.7 and miss the poles, where the division by cos(phi) below
  // would break down.
  for (double lat = -89.5; lat < 90; lat += 7.3)
    for (double h : {-500.0, 0.0, 3000.0, 10000.0}) {
      double X, Y, Z;
      CProjection::ToGeocentric(33.3, lat, h, &d, X, Y, Z);
      const double p = std::hypot(X, Y);
      // This start is exact at height zero; each pass then corrects it with the height found from
      // the previous latitude.
      double phi = std::atan2(Z, p * (1 - d.m_e1_2));
      for (int i = 0; i < 50; ++i) {
        const double N = d.m_a / std::sqrt(1 - d.m_e1_2 * std::sin(phi) * std::sin(phi));
        const double height = p / std::cos(phi) - N;
        phi = std::atan2(Z, p * (1 - d.m_e1_2 * N / (N + height)));
      }
      double lon, latOut, hOut;
      CProjection::FromGeocentric(X, Y, Z, &d, lon, latOut, &hOut);
      // Multiplying by 111320 metres a degree turns the difference into metres, so the limit is a
      // micrometre.
      EXPECT_LT(std::fabs(latOut - phi * 180 / 3.141592653589793) * 111320, 1e-6) << lat << " " << h;
      EXPECT_NEAR(lon, 33.3, 1e-12);
      EXPECT_NEAR(hOut, h, 1e-5) << lat << " " << h;
    }
}

TEST_F(ProjectionTest, StoredFormsAreFieldByField) {
  // Thirteen doubles, 104 bytes: the six coefficients set by SetToDBKoef, the six of the other
  // direction, still the identity, and the metres in a unit. The name set below must not appear.
  const auto base = Doubles({1.5, 2, 0, -3, 0, 4, 0, 1, 0, 0, 0, 1, 2.5});
  CSimpleProjection simple;
  simple.SetToDBKoef({1.5, 2, 0, -3, 0, 4});
  simple.SetMetresInUnit(2.5);
  *simple.GetName() = CString(u"name");
  EXPECT_EQ(Bytes(simple), base);
  EXPECT_EQ(simple.GetPreferredSize(), 104u);

  CDatum d;
  // Ten doubles, 80 bytes. The second is the flattening, not its reciprocal as SetDatum takes it,
  // and derived fields such as m_b are not stored.
  const auto datum = Doubles({6378137, 1 / 298.257223563, 0, 0, 0, 0, 0, 0, 1.0, 0});
  EXPECT_EQ(Bytes(d), datum);
  EXPECT_EQ(d.GetPreferredSize(), 80u);

  CGoussKrugerClassic gk;
  gk.Initialize(nullptr, 7, 0, 39, 500000, 0, 7);
  gk.m_ScaleFactor = 0.9996;
  const auto identity = Doubles({0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1});
  // The sizes add up to 4 + 80 + 4 + 72 + 104 = 264 bytes. The plain geographic form below is 260,
  // one Int32 less.
  const auto gkBytes =
      Concat(Int32(7), datum, Int32(7), Doubles({0, 39, 0, 0, 0, 0.9996, 500000, 0, 0}), identity);
  EXPECT_EQ(Bytes(gk), gkBytes);
  EXPECT_EQ(gk.GetPreferredSize(), 264u);
  CGeoProjection geo;
  EXPECT_EQ(Bytes(geo).size(), 260u);
  EXPECT_EQ(geo.GetPreferredSize(), 260u);

  // Save, load, save: the same bytes; derived datum fields come back; names stay out.
  CGoussKrugerClassic loaded;
  *loaded.GetName() = CString(u"kept");
  ASSERT_TRUE(Load(loaded, gkBytes));
  EXPECT_EQ(Bytes(loaded), gkBytes);
  // The image has no m_b, so loading must work it out again from the stored fields.
  EXPECT_EQ(loaded.m_Datum.m_b, d.m_b);
  EXPECT_TRUE(loaded.GetName()->IsEqual(u"kept", true));

  CDatum krass;
  krass.SetDatum(6378245, 298.3, 23.92, -141.27, -80.9, 0, -0.35, -0.82, -0.12, 0);
  CDatum into;
  ASSERT_TRUE(Load(into, Bytes(krass)));
  EXPECT_EQ(into.m_e2_2, krass.m_e2_2);
  EXPECT_EQ(into.m_Sigma, krass.m_Sigma);
}

// Every cut of a stored form fails the load and leaves the object as it was.
TEST_F(ProjectionTest, FormsCutShortChangeNothing) {
  CGoussKrugerPrj source;
  source.Initialize(nullptr, 3, 1, 2, 3, 4, 5);
  source.m_Datum.SetDatum(6378245, 298.3, 1, 2, 3, 4, 5, 6, 7, 8);
  source.SetToDBKoef({9, 8, 7, 6, 5, 4});
  const auto full = Bytes(source);
  CGoussKrugerPrj target;
  const auto before = Bytes(target);
  // Each length from 0 up to one byte short is tried. The assertions stop at the first bad cut,
  // since a target changed once would fail all later comparisons too.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    ASSERT_FALSE(Load(target, std::vector<uint8_t>(full.begin(), full.begin() + cut))) << cut;
    ASSERT_EQ(Bytes(target), before) << cut;
  }
  CDatum d;
  const auto datumBefore = Bytes(d);
  // Offset 4 skips the leading Int32, leaving 36 of the datum's 80 bytes: the cut falls in the
  // middle of the fifth double.
  EXPECT_FALSE(Load(d, std::vector<uint8_t>(full.begin() + 4, full.begin() + 40)));
  EXPECT_EQ(Bytes(d), datumBefore);
  CSimpleProjection simple;
  // Four bytes short of the 104 needed. Bytes of 0xFF read as doubles are NaN, so an Ax still
  // equal to 1 shows that nothing was taken over.
  EXPECT_FALSE(Load(simple, std::vector<uint8_t>(100, 0xFF)));
  EXPECT_EQ(simple.GetFromDBKoef().Ax, 1);
}

// Conversions only read: two threads on one projection get the answers one thread gets.
TEST_F(ProjectionTest, TwoThreadsConvertThroughOneProjection) {
  CGoussKrugerPrj gk;
  SetGK(gk, 27, 0, 5);
  gk.m_Datum.SetDatum(6378245, 298.3, 23.92, -141.27, -80.9, 0, -0.35, -0.82, -0.12, 0);
  CGeoProjection wgs;
  std::vector<double> expected;
  for (int i = 0; i < 200; ++i) {
    double x, y;
    wgs.ConvertToProjection(24 + i * 0.03, 40 + i * 0.1, x, y, &gk);
    expected.push_back(x);
    expected.push_back(y);
  }
  // The first round records the answers and the other 19 must repeat them exactly. On a mismatch
  // the vector is emptied, which makes the comparison with expected fail on the main thread.
  auto run = [&](std::vector<double>* out) {
    for (int round = 0; round < 20; ++round)
      for (int i = 0; i < 200; ++i) {
        double x, y;
        wgs.ConvertToProjection(24 + i * 0.03, 40 + i * 0.1, x, y, &gk);
        if (round == 0) {
          out->push_back(x);
          out->push_back(y);
        } else if (x != (*out)[2 * i] || y != (*out)[2 * i + 1]) {
          out->clear();
          return;
        }
      }
  };
  std::vector<double> a, b;
  // Each thread fills its own vector, so gk and wgs are the only projections they share. Both are
  // joined before the results are read.
  std::thread t1(run, &a), t2(run, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
}

}  // namespace
}  // namespace gnx
