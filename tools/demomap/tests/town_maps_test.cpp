// The demo town's map views read back: "Basic Maps" opens with the town, its scheme
// and centre sub-maps and the region; layers are found through the map views by name
// in any case; each settlement sublayer holds exactly its kind; and the projection
// agrees with PROJ on the map's corners and on a street's length.
#include <geodesic.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <string>
#include <vector>

#include "gnxgeo/any_projection.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgeo/sublayer.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

using gnx::CMapView;

// Both overloads write min x, min y, max x, max y in the same order, so a stored rectangle and an
// inventory box compare as text and a failure prints the numbers. They must stay alike, number
// type included: to_string gives "5" for an integer but "5.000000" for a double.
std::string Box(gnx::CRect& r) {
  return std::to_string(r.GetMinX()) + " " + std::to_string(r.GetMinY()) + " " + std::to_string(r.GetMaxX()) + " " +
         std::to_string(r.GetMaxY());
}
std::string Box(const TBox& b) {
  return std::to_string(b.MinX) + " " + std::to_string(b.MinY) + " " + std::to_string(b.MaxX) + " " +
         std::to_string(b.MaxY);
}

// The plane point (metres) of a map point, from the inventory's own statement of the
// map's units and origin.
void Plane(double x, double y, double& easting, double& northing) {
  // Scale first, then shift: map point (0, 0) lands exactly on the origin, and each unit moves the
  // result by kMetresInUnit.
  easting = kOriginEasting + kMetresInUnit * x;
  northing = kOriginNorthing + kMetresInUnit * y;
}

class TownMapsTest : public TownTest {
 protected:
  // Gives null when the package is missing, the index is past its end or the object there is not a
  // map view, so callers assert the result before using it.
  CMapView* MapAt(uint32_t i) {
    gnx::CPackage* maps = Package(kMapsPackage);
    if (!maps || i >= maps->GetObjects()->GetCount()) return nullptr;
    return dynamic_cast<CMapView*>(maps->GetObjects()->GetAt(i));
  }
  static CMapView* SubMap(CMapView* map, const char16_t* name) {
    // The list of sub-maps may not exist at all, which differs from an empty one, so this is asked
    // before the list is dereferenced.
    if (!map->GetSubMapViews().IsExist()) return nullptr;
    for (uint32_t i = 0; i < map->GetSubMapViews()->GetCount(); ++i)
      if (CMapView* sub = map->GetSubMapViews()->GetAt(i); sub && sub->GetName().IsEqual(name, true)) return sub;
    return nullptr;
  }
};

TEST_F(TownMapsTest, BasicMapsOpensWithTheTownItsSubMapsAndTheRegion) {
  gnx::CPackage* maps = Package(kMapsPackage);
  ASSERT_NE(maps, nullptr);
  ASSERT_EQ(maps->GetObjects()->GetCount(), 2u);
  const struct {
    uint32_t index;
    const char16_t* name;
    const char16_t* alias;
    TBox bounds;
    CMapView::TType type;
  } cases[] = {
      {0, kTownMap, kTownAlias, kTownBounds, CMapView::mtCity},
      {1, kRegionMap, kRegionAlias, kRegionBounds, CMapView::mtRegion},
  };
  for (const auto& c : cases) {
    // A failed ASSERT in this loop leaves the whole test, not just the case, so the code after it
    // can use MapAt(0) without a null check.
    SCOPED_TRACE(Utf8(c.name));
    CMapView* map = MapAt(c.index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Utf8(map->GetName()), Utf8(c.name));
    EXPECT_EQ(Utf8(map->GetAlias()), Utf8(c.alias));
    EXPECT_EQ(Box(map->GetBoundsRect()), Box(c.bounds));
    EXPECT_EQ(map->GetType(), c.type);
    EXPECT_EQ(map->GetMaxScale(), kMaxScale);
    EXPECT_NE(dynamic_cast<gnx::CAnyProjection*>(map->GetProjection().Get()), nullptr);
    EXPECT_GT(map->GetLayers().GetCount(), 0u);
  }
  EXPECT_EQ(CMapView::FindMapView(maps, u"town"), MapAt(0));

  CMapView* town = MapAt(0);
  CMapView* scheme = SubMap(town, kSchemeMap);
  CMapView* centre = SubMap(town, kCentreMap);
  ASSERT_TRUE(scheme && centre);
  EXPECT_EQ(town->GetSubMapViews()->GetCount(), 2u);
  for (CMapView* sub : {scheme, centre}) {
    // Pointers are compared here: a sub-map must share the town's own projection object, and an
    // equal copy would fail.
    EXPECT_EQ(sub->GetBasicMap().Get(), town);
    EXPECT_EQ(sub->GetProjection().Get(), town->GetProjection().Get());
  }
  EXPECT_EQ(Box(centre->GetBoundsRect()), Box(kCentreBounds));
  // The centre holds the town's layer views as they were when it was made; the tools'
  // layers came later.
  EXPECT_EQ(centre->GetLayers().GetCount() + std::size(kToolLayers), town->GetLayers().GetCount());
  // The sum above would also hold if the centre had one tool layer and lacked some other layer, so
  // each tool layer is looked up by name as well.
  for (const char16_t* name : kToolLayers) EXPECT_EQ(centre->FindLayer(name, 0, true, false), nullptr);
  // The scheme: the districts, and the main streets alone.
  ASSERT_EQ(scheme->GetLayers().GetCount(), 2u);
  gnx::CLayer* mainStreets = scheme->GetLayers().GetAt(1)->GetLayer();
  ASSERT_NE(mainStreets, nullptr);
  // Must stop the test on a mismatch, since the loop below uses the record number as an index into
  // kMainStreets. The order counts too: record i has to be entry i.
  ASSERT_EQ(mainStreets->GetCount(), std::size(kMainStreets));
  for (uint32_t i = 0; i < mainStreets->GetCount(); ++i)
    EXPECT_EQ(static_cast<gnx::CStreet*>(mainStreets->GetRecord(i))->GetID(), kMainStreets[i]);
}

TEST_F(TownMapsTest, LayersAreFoundThroughTheMapViewsByNameInAnyCase) {
  gnx::CPackage* maps = Package(kMapsPackage);
  ASSERT_NE(maps, nullptr);
  for (const char16_t* name : {kSettlementLayer, kStreetLayer, kHouseLayer, kDistrictLayer, kRegionLayer, kRoadLayer}) {
    std::u16string lower = name, upper = name;
    // Fold lowers a capital by adding 32 ('A' 65 becomes 'a' 97); the next line goes the other way
    // for a to z alone and leaves other characters as they are.
    for (char16_t& c : lower) c = Fold(c);
    for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    for (const std::u16string& asked : {lower, upper}) {
      SCOPED_TRACE(Utf8(asked.c_str()));
      gnx::CLayerView* view = gnx::CLayerView::FindLayer(maps, asked.c_str());
      ASSERT_NE(view, nullptr);
      // Two separate searches must meet at one object: the map views' own search and the fixture's
      // walk over the layers' package by table name.
      EXPECT_EQ(view->GetLayer(), Layer(name));
    }
  }
  // A name that no layer bears must give null, not some other layer's view.
  EXPECT_EQ(gnx::CLayerView::FindLayer(maps, u"TRAMS"), nullptr);
}

TEST_F(TownMapsTest, StreetLabelsFindTheirSettlementThroughTheMapViews) {
  gnx::CLayer* streets = Layer(kStreetLayer);
  ASSERT_NE(streets, nullptr);
  const struct {
    uint32_t record;
    const char* label;
  } cases[] = {{0, "Yasnohirsk Park Street"}, {9, "Zoriane Lisova"}};
  for (const auto& c : cases) {
    gnx::CString text;
    ASSERT_TRUE(streets->GetRecord(c.record)->GetInscription(text));
    EXPECT_EQ(Utf8(text), c.label);
  }
}

TEST_F(TownMapsTest, EachSettlementSublayerHoldsExactlyItsKind) {
  CMapView* region = MapAt(1);
  ASSERT_NE(region, nullptr);
  gnx::CLayerView* view = region->FindLayer(kSettlementLayer, 0, false, false);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->GetSublayers().IsExist());
  // With the look-up of every kind below, the equal count also rules out a sublayer beyond the
  // listed kinds.
  ASSERT_EQ(view->GetSublayers()->GetCount(), std::size(kSettlementKinds));
  for (uint32_t k = 0; k < std::size(kSettlementKinds); ++k) {
    SCOPED_TRACE(Utf8(kSettlementKinds[k].alias));
    // The alias is the kind's name in the map's language.
    const int32_t language = gnx::CAnyObject::GetLangID();
    // The alias holds several texts parted by semicolons and the language number picks one, so
    // another active language could make the search below ask for the wrong text. The fixture's
    // SetUp sets the language by making the map the active database.
    ASSERT_EQ(language, kLanguage);
    const gnx::CString alias =
        gnx::CString(kSettlementKinds[k].alias).GetPartOfString(static_cast<uint32_t>(language), u";");
    gnx::CLayerView* sub = view->FindSublayer(alias.GetBuffer(), true);
    ASSERT_NE(sub, nullptr);
    auto* sublayer = dynamic_cast<gnx::CSublayer*>(sub->GetLayer());
    ASSERT_NE(sublayer, nullptr);
    std::vector<uint32_t> ids, expected;
    for (uint32_t i = 0; i < sublayer->GetCount(); ++i) {
      auto* s = dynamic_cast<gnx::CSettlement*>(sublayer->GetRecord(i));
      ASSERT_NE(s, nullptr);
      ids.push_back(s->GetID());
    }
    for (const TSettlement& s : kSettlements)
      if (s.type == kSettlementKinds[k].type) expected.push_back(s.id);
    // Vectors compare element by element, so a missing, foreign or repeated settlement fails, and
    // so does another order: ids 5, 2 do not match 2, 5.
    EXPECT_EQ(ids, expected);
    // The icon is stored in the resource database, so this relies on SetUp having attached it.
    EXPECT_NE(sub->GetTools()->GetPointTool()->GetIcon(), nullptr);
    // Found by its table name too, in any case, among the sublayers.
    EXPECT_EQ(region->FindLayer(kSettlementKinds[k].table, 0, true, false), sub);
    EXPECT_EQ(Utf8(*sublayer->GetName()), Utf8(kSettlementKinds[k].table));
  }
}

TEST_F(TownMapsTest, TheProjectionAgreesWithProjOnCornersAndAStreetLength) {
  CMapView* town = MapAt(0);
  ASSERT_NE(town, nullptr);
  gnx::CAnyProjection* projection = town->GetProjection().Get();
  ASSERT_NE(projection, nullptr);
  PJ_CONTEXT* context = proj_context_create();
  PJ* tmerc = proj_create(context, kProjDefinition);
  ASSERT_NE(tmerc, nullptr);
  // Map point to degrees by PROJ alone: units to plane metres, then the inverse projection, whose
  // radians are turned into degrees. Longitude comes out first, then latitude.
  auto inverse = [&](double x, double y, double& lon, double& lat) {
    double e = 0, n = 0;
    Plane(x, y, e, n);
    PJ_COORD r = proj_trans(tmerc, PJ_INV, proj_coord(e, n, 0, 0));
    lon = proj_todeg(r.lp.lam);
    lat = proj_todeg(r.lp.phi);
  };

  // The corners, to about a millimetre on the ground.
  const auto from = projection->GetFromDBKoef();
  for (const TBox& b : {kTownBounds, kRegionBounds})
    for (auto [x, y] : {std::pair{b.MinX, b.MinY}, {b.MinX, b.MaxY}, {b.MaxX, b.MinY}, {b.MaxX, b.MaxY}}) {
      SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
      // An affine step from map units to the projection's own plane. Mind the cross terms: Bx
      // multiplies y in px, while By multiplies x in py.
      const double px = from.Cx + from.Ax * x + from.Bx * y, py = from.Cy + from.By * x + from.Ay * y;
      double lon = 0, lat = 0, plon = 0, plat = 0;
      projection->ConvertToGeoProjection(px, py, lon, lat);
      inverse(x, y, plon, plat);
      // One degree of latitude is about 111 km, so 1e-8 of a degree is about 1.1 mm; a degree of
      // longitude is shorter away from the equator.
      EXPECT_NEAR(lon, plon, 1e-8);
      EXPECT_NEAR(lat, plat, 1e-8);
    }

  // A street's length on the datum's sphere: PROJ's geodesic with that radius and no
  // flattening, segment by segment, to a millimetre.
  gnx::CLayer* streets = Layer(kStreetLayer);
  ASSERT_NE(streets, nullptr);
  auto* street = dynamic_cast<gnx::CStreet*>(streets->GetRecord(6));  // a row of the grid
  ASSERT_NE(street, nullptr);
  auto* line = dynamic_cast<gnx::CPolyline*>(street->GetGeo().Get());
  ASSERT_NE(line, nullptr);
  struct geod_geodesic sphere;
  geod_init(&sphere, projection->GetDatum()->GetMeanRadius(), 0.0);
  double expected = 0;
  // Written as i + 1 < count because the count is unsigned: with no points, count - 1 would wrap
  // to a huge number, whereas this form runs no step. Three points give two segments.
  for (uint32_t i = 0; i + 1 < line->GetPoints()->GetCount(); ++i) {
    gnx::TPoint a{}, b{};
    line->GetPoints()->GetPoint(i, a);
    line->GetPoints()->GetPoint(i + 1, b);
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0, s12 = 0;
    inverse(a.x, a.y, lon1, lat1);
    inverse(b.x, b.y, lon2, lat2);
    // Takes latitude before longitude, the reverse of the lambda's outputs; swapped arguments
    // would still compile. The two nulls decline the azimuths.
    geod_inverse(&sphere, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
    expected += s12;
  }
  const double length = projection->GetLengthInMeters(line->GetPoints()->GetPoints(), line->GetPoints()->GetCount());
  EXPECT_NEAR(length, expected, 1e-3);
  // The check above takes its radius from the projection under test, so a wrong radius would
  // stretch both lengths alike and pass. This one rests on the inventory's columns and unit alone,
  // and is loose to leave room for the difference between sphere and plane.
  EXPECT_NEAR(length, (kColumnX[kColumns - 1] - kColumnX[0]) * kMetresInUnit, 32.0);  // within 1% of the plane
  // The transformation was created in the context, so it has to go first.
  proj_destroy(tmerc);
  proj_context_destroy(context);
}

}  // namespace
}  // namespace demomap::testing
