// The Gauss-Krüger family and the datum changes against PROJ, row by row from the
// point file tests/data/projection_points.txt (its head says how to read and re-run it).
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/gouss_kruger.h"
#include "projections/proj_oracle.h"

namespace gnx {
namespace {

// Parses a text file of operation blocks and holds each block's points against PROJ. ReadBlocks
// turns the lines into blocks of parameters, a PROJ string, tolerances and points, and both tests
// read the same file and divide it by kind: datum blocks go to the second, the rest to the first,
// which gets its projection from MakeGaussKruger. Plane results are compared in metres directly;
// geographic ones go through GroundDistance first, so that the tolerances are metres in both
// cases.
constexpr double kEarth = 6371000.0;
constexpr double kRad = 3.141592653589793 / 180;

struct TRow {
  double lon, lat;
  bool hasExpect = false;
  double x = 0, y = 0;
};

// A negative roundtrip means that the block asks for no such check. The datum test compares
// against inverse without that test, and a distance is never below zero, so a datum block has to
// give an inverse line or its points fail.
struct TBlock {
  int line = 0;
  std::string kind;
  std::vector<std::pair<std::string, double>> params;
  std::string proj;
  double tolerance = 0, roundtrip = -1, inverse = -1;
  std::vector<TRow> rows;

  // The first entry of a name wins when it is given twice.
  double Param(const std::string& name, double otherwise) const {
    for (const auto& [k, v] : params)
      if (k == name) return v;
    return otherwise;
  }
};

// "3 mm" -> 0.003.
double Length(std::istringstream& in) {
  double value = 0;
  std::string unit;
  in >> value >> unit;
  if (unit == "mm") return value / 1000;
  if (unit == "cm") return value / 100;
  if (unit == "m") return value;
  // The failure is recorded without a throw, and the 0 returned leaves the strictest tolerance in
  // force.
  ADD_FAILURE() << "unit " << unit;
  return 0;
}

std::vector<TBlock> ReadBlocks() {
  std::ifstream file(std::string(GNX_GEO_TEST_DATA) + "/projection_points.txt");
  EXPECT_TRUE(file.good());
  std::vector<TBlock> blocks;
  std::string text;
  int number = 0;
  while (std::getline(file, text)) {
    ++number;
    std::istringstream in(text);
    std::string word;
    // Blank and comment lines are skipped after they are counted, so number stays the line in the
    // file that failure messages quote.
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "operation") {
      blocks.emplace_back();
      blocks.back().line = number;
      in >> blocks.back().kind;
      for (std::string pair; in >> pair;) {
        const auto eq = pair.find('=');
        // A word such as cm=27 becomes the pair ("cm", 27).
        blocks.back().params.emplace_back(pair.substr(0, eq), std::stod(pair.substr(eq + 1)));
      }
      continue;
    }
    if (blocks.empty()) {
      ADD_FAILURE() << "line " << number << " outside a block";
      continue;
    }
    TBlock& b = blocks.back();
    if (word == "proj") {
      // The PROJ string holds spaces, so the rest of the line is taken whole, less the blanks
      // after the keyword.
      std::getline(in >> std::ws, b.proj);
    } else if (word == "tolerance") {
      b.tolerance = Length(in);
    } else if (word == "roundtrip") {
      b.roundtrip = Length(in);
    } else if (word == "inverse") {
      b.inverse = Length(in);
    } else if (word == "accept") {
      TRow row;
      in >> row.lon >> row.lat;
      b.rows.push_back(row);
    } else if (word == "expect") {
      EXPECT_FALSE(b.rows.empty()) << number;
      // EXPECT_FALSE does not leave the loop, and back() on an empty vector is undefined.
      if (b.rows.empty()) continue;
      in >> b.rows.back().x >> b.rows.back().y;
      b.rows.back().hasExpect = true;
    } else if (word == "grid") {
      // Latitudes stand before the slash and offsets from the central meridian after it. With
      // cm=27, "grid 0 50 / -3 3" gives four points: longitudes 24 and 30 at latitude 0, then the
      // same at 50.
      std::vector<double> lats, dlons;
      bool second = false;
      for (std::string v; in >> v;) {
        if (v == "/")
          second = true;
        else
          (second ? dlons : lats).push_back(std::stod(v));
      }
      for (double lat : lats)
        for (double d : dlons) b.rows.push_back({b.Param("cm", 0) + d, lat});
    } else {
      ADD_FAILURE() << "line " << number << ": " << word;
    }
  }
  return blocks;
}

// Gives null for a kind it does not know, which the caller must check. Without an "a" parameter
// the datum stays as constructed.
std::unique_ptr<CGoussKrugerPrj> MakeGaussKruger(const TBlock& b) {
  std::unique_ptr<CGoussKrugerPrj> p;
  if (b.kind == "gk") p = std::make_unique<CGoussKrugerPrj>();
  if (b.kind == "utm") p = std::make_unique<CUTMProjection>();
  if (b.kind == "classic") p = std::make_unique<CGoussKrugerClassic>();
  if (!p) return p;
  p->Initialize(nullptr, 0, b.Param("cp", 0), b.Param("cm", 0), b.Param("fe", 0), b.Param("fn", 0),
                static_cast<int32_t>(b.Param("zone", 0)));
  p->m_ScaleFactor = b.Param("k", 1);
  if (b.Param("a", 0) != 0) p->m_Datum.SetDatum(b.Param("a", 0), b.Param("rf", 0), 0, 0, 0, 0, 0, 0, 0, 0);
  return p;
}

// Flat approximation for points close together. The remainder folds a longitude difference of
// 359.999 to -0.001, so a pair astride the antimeridian is not a whole turn apart. One degree of
// latitude comes to about 111195 m.
double GroundDistance(double lon1, double lat1, double lon2, double lat2) {
  const double dlon = std::remainder(lon2 - lon1, 360.0) * std::cos(lat1 * kRad);
  return kEarth * kRad * std::hypot(dlon, lat2 - lat1);
}

class ProjectionPointsTest : public testing::HeapTest {};

TEST_F(ProjectionPointsTest, GaussKrugerFamilyAgreesWithProj) {
  int checked = 0;
  for (const TBlock& b : ReadBlocks()) {
    if (b.kind == "datum") continue;
    auto ours = MakeGaussKruger(b);
    ASSERT_TRUE(ours) << "block at line " << b.line;
    testing::ProjOperation proj(b.proj);
    ASSERT_TRUE(proj.IsValid()) << b.proj;
    for (const TRow& r : b.rows) {
      SCOPED_TRACE(::testing::Message() << "block at line " << b.line << ", point " << r.lon << " " << r.lat);
      double x, y, px, py;
      ours->ConvertFromGeoProjection(r.lon, r.lat, x, y);
      ASSERT_TRUE(proj.Run(r.lon, r.lat, px, py));
      EXPECT_LE(std::hypot(x - px, y - py), b.tolerance) << x << " " << y << " against " << px << " " << py;
      if (r.hasExpect) {
        EXPECT_NEAR(x, r.x, 1e-3);
        EXPECT_NEAR(y, r.y, 1e-3);
      }
      if (b.roundtrip >= 0) {
        double lon, lat;
        ours->ConvertToGeoProjection(x, y, lon, lat);
        EXPECT_LE(GroundDistance(r.lon, r.lat, lon, lat), b.roundtrip) << lon << " " << lat;
      }
      ++checked;
    }
  }
  // Guards against a file that is missing or nearly empty, where the loops would pass by checking
  // little.
  EXPECT_GT(checked, 200);
}

TEST_F(ProjectionPointsTest, DatumChangesAgreeWithProjsHelmertPipeline) {
  int checked = 0;
  const CDatum wgs84;
  for (const TBlock& b : ReadBlocks()) {
    if (b.kind != "datum") continue;
    CGeoProjection ours;
    ours.m_Datum.SetDatum(b.Param("a", 0), b.Param("rf", 0), b.Param("dx", 0), b.Param("dy", 0), b.Param("dz", 0),
                          b.Param("rx", 0), b.Param("ry", 0), b.Param("rz", 0), b.Param("s", 0), 0);
    testing::ProjOperation proj(b.proj);
    ASSERT_TRUE(proj.IsValid()) << b.proj;
    for (const TRow& r : b.rows) {
      SCOPED_TRACE(::testing::Message() << "block at line " << b.line << ", point " << r.lon << " " << r.lat);
      double lon, lat, plon, plat;
      // Changing to WGS84 matches the PROJ pipeline run forward, changing from it the same
      // pipeline run inverse.
      ours.ConvertToWGS84(r.lon, r.lat, 0, lon, lat, &wgs84, nullptr);
      ASSERT_TRUE(proj.Run(r.lon, r.lat, plon, plat));
      EXPECT_LE(GroundDistance(plon, plat, lon, lat), b.tolerance);
      ours.ConvertFromWGS84(r.lon, r.lat, 0, lon, lat, &wgs84, nullptr);
      ASSERT_TRUE(proj.Run(r.lon, r.lat, plon, plat, true));
      EXPECT_LE(GroundDistance(plon, plat, lon, lat), b.inverse);
      ++checked;
    }
  }
  // An exact count: adding or removing a datum point in the file means changing it here.
  EXPECT_EQ(checked, 15);
}

}  // namespace
}  // namespace gnx
