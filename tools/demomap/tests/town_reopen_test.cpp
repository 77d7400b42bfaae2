// The demo town read back by a kernel started on a copy of the folder the builder
// made it in (the builder ran in a process of its own): every layer with the records
// of the inventory in its order, the indexes on identifiers and names, the houses of
// each street, the table of the class defined in the map, and the icons in the
// resource database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gnx/boolean.h"
#include "gnx/btree_index.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/float.h"
#include "gnx/table_view.h"
#include "gnxgeo/address.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/rect.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

using gnx::CString;

std::string NumberOf(gnx::CAddress* house) {
  CString text;
  return house && house->GetNumber(text) ? Utf8(text) : "<none>";
}

std::string NameOf(gnx::CStreet* street) {
  return street && street->GetName().IsExist() ? Utf8(*street->GetName().Get()) : "<none>";
}

class TownReopenTest : public TownTest {};

TEST_F(TownReopenTest, EveryLayerIsFoundByNameInAnyCaseWithItsRecordsAndIndex) {
  // asked is the spelling looked up and name the spelling the layer must report, so a lookup that
  // echoed the question back would fail where the two differ.
  const struct {
    const char16_t* asked;
    const char16_t* name;
    uint32_t records;
  } cases[] = {
      {u"settlments", kSettlementLayer, std::size(kSettlements)},
      {u"Streets", kStreetLayer, std::size(kStreets)},
      {u"address", kHouseLayer, std::size(kHouses)},
      {u"Districts", kDistrictLayer, std::size(kDistricts)},
      {u"REGIONS", kRegionLayer, std::size(kRegions)},
      {u"roads", kRoadLayer, std::size(kRoads)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.asked));
    gnx::CLayer* layer = Layer(c.asked);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Utf8(*layer->GetName()), Utf8(c.name));
    EXPECT_EQ(layer->GetCount(), c.records);
    // Its R-tree answers the region's window with every record.
    gnx::CGeoIndex* index = layer->GetGeoIndex();
    ASSERT_NE(index, nullptr);
    gnx::CPtr<gnx::CRect> all(
        new gnx::CRect(kRegionBounds.MinX, kRegionBounds.MinY, kRegionBounds.MaxX, kRegionBounds.MaxY));
    gnx::CPtr<gnx::CFilter> found(layer->CreateFilter(false));
    index->SelectByRect(all.Get(), found.Get(), gnx::CQueryContext::opIntersect);
    // The set bits are counted, so a record the index reports twice still counts once and cannot
    // make up for a missing one.
    EXPECT_EQ(found->GetBitset().GetOneCount(), c.records);
  }
  // An unknown name must give null, not some other layer.
  EXPECT_EQ(Layer(u"no such layer"), nullptr);
}

TEST_F(TownReopenTest, StreetsCarryTheirIdsSettlementsLinesAndHouses) {
  gnx::CLayer* streets = Layer(kStreetLayer);
  ASSERT_NE(streets, nullptr);
  // Fatal, because the loop reads the inventory and the layer with one index; it also means record
  // i must be the inventory's street i.
  ASSERT_EQ(streets->GetCount(), std::size(kStreets));
  for (uint32_t i = 0; i < std::size(kStreets); ++i) {
    const TStreet& expected = kStreets[i];
    SCOPED_TRACE(Utf8(expected.name));
    auto* street = dynamic_cast<gnx::CStreetEx*>(streets->GetRecord(i));
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(street->GetID(), expected.id);
    EXPECT_EQ(street->GetSettlementID(), static_cast<int32_t>(expected.settlement));
    EXPECT_EQ(NameOf(street), Utf8(expected.name));
    // A street without a zone must have it absent, not stored as an empty text.
    EXPECT_EQ(street->GetZone().IsExist(), expected.zone != nullptr);
    // The check above does not stop the test, so the zone's presence is tested again before it is
    // read.
    if (expected.zone && street->GetZone().IsExist()) {
      EXPECT_EQ(Utf8(*street->GetZone().Get()), Utf8(expected.zone));
    }

    // The line runs through the intersections of its column or row, in order.
    auto* line = dynamic_cast<gnx::CPolyline*>(street->GetGeo().Get());
    ASSERT_NE(line, nullptr);
    std::vector<TIntersection> through;
    for (uint32_t p = 0; p < line->GetPoints()->GetCount(); ++p) {
      gnx::TPoint at{};
      line->GetPoints()->GetPoint(p, at);
      through.push_back({at.x, at.y});
    }
    std::vector<TIntersection> grid;
    if (expected.axis == TAxis::kColumn)
      for (size_t r = 0; r < kRows; ++r) grid.push_back(Intersection(expected.line, r));
    else if (expected.axis == TAxis::kRow)
      for (size_t c = 0; c < kColumns; ++c) grid.push_back(Intersection(c, expected.line));
    else
      grid = {expected.from, expected.to};
    // Equal sizes keep p inside both lists below.
    ASSERT_EQ(through.size(), grid.size());
    for (size_t p = 0; p < grid.size(); ++p) {
      // Compared without a tolerance: storing a street and reading it back must not move its
      // points.
      EXPECT_EQ(through[p].x, grid[p].x) << p;
      EXPECT_EQ(through[p].y, grid[p].y) << p;
    }

    // Its houses: those of the inventory naming it first or second, in inventory order.
    std::vector<std::string> numbers, stored;
    // A corner house naming streets 3 and 7 is expected under both of them; the single condition
    // adds it once even if both fields name the same street.
    for (const THouse& h : kHouses)
      if (h.street1 == expected.id || h.street2 == expected.id) numbers.push_back(Utf8(h.number));
    for (int32_t n = 0; n < street->GetAddressCount(); ++n) {
      auto* house = dynamic_cast<gnx::CAddress*>(street->GetAddresses()->DoGetInstance(static_cast<uint32_t>(n)));
      stored.push_back(NumberOf(house));
    }
    // Comparing whole lists checks the count, the order and each number at once.
    EXPECT_EQ(stored, numbers);
    // Stated apart from the list comparison, which would still pass if the inventory and the
    // stored town both gained a house on this street.
    if (expected.id == kStreetWithoutHouses) {
      EXPECT_EQ(street->GetAddressCount(), 0);
    }
  }
}

TEST_F(TownReopenTest, TheNameIndexWalksStreetsInFoldedOrder) {
  gnx::CLayer* streets = Layer(kStreetLayer);
  ASSERT_NE(streets, nullptr);
  std::vector<std::u16string> expected;
  for (const TStreet& s : kStreets) expected.emplace_back(s.name);
  // std::sort does not keep the order of equal elements, so the expected order is definite only
  // while no two street names differ in case alone.
  std::sort(expected.begin(), expected.end(), FoldedLess);
  // The town has names whose order changes with case: a plain sort differs.
  std::vector<std::u16string> plain = expected;
  std::sort(plain.begin(), plain.end());
  // Guards the test itself: if both orders agreed, an index that ignored folding would pass.
  ASSERT_NE(plain, expected);

  CString field;
  int32_t language = -1;
  gnx::CBTreeIndex* index = nullptr;
  // The language the name index is kept under is not assumed: the layer's indexes are enumerated
  // until EnumIndex returns false, and the language reported with m_Name is used to fetch the
  // index. Should several match, the last one is taken.
  for (uint32_t n = 0; streets->EnumIndex(n, field, language); ++n)
    if (field.IsEqual(u"m_Name", true)) index = dynamic_cast<gnx::CBTreeIndex*>(streets->GetIndex(u"m_Name", language));
  ASSERT_NE(index, nullptr);
  std::vector<std::u16string> walked;
  gnx::CBTreeIndex::TIterator it;
  // The size limit lets the walk take one entry more than expected, 11 for 10 streets, so an index
  // that runs in a circle still ends and the surplus entry fails the comparison.
  for (gnx::CAnyObject* o = index->GetFirst(it); o && walked.size() <= expected.size(); o = index->GetNext(it)) {
    auto* street = dynamic_cast<gnx::CStreet*>(o);
    ASSERT_NE(street, nullptr);
    walked.emplace_back(street->GetName()->GetBuffer());
  }
  EXPECT_EQ(walked, expected);
}

TEST_F(TownReopenTest, IdIndexesFindSettlementsAndStreets) {
  gnx::CLayer* settlements = Layer(kSettlementLayer);
  gnx::CLayer* streets = Layer(kStreetLayer);
  ASSERT_TRUE(settlements && streets);
  // The identifier indexes are asked for with language -1, while the name index uses the call's
  // default.
  ASSERT_NE(settlements->GetIndex(u"m_ID", -1), nullptr);
  ASSERT_NE(settlements->GetIndex(u"m_Name"), nullptr) << "the settlement search looks names up through it";
  ASSERT_NE(streets->GetIndex(u"m_ID", -1), nullptr);
  ASSERT_NE(streets->GetIndex(u"m_SettlementID", -1), nullptr);

  // Two settlements of one name; one settlement without streets.
  uint32_t sosnivka = 0;
  for (uint32_t i = 0; i < settlements->GetCount(); ++i) {
    auto* s = dynamic_cast<gnx::CSettlement*>(settlements->GetRecord(i));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetID(), kSettlements[i].id);
    EXPECT_EQ(s->GetType(), kSettlements[i].type);
    EXPECT_EQ(Utf8(s->GetName()), Utf8(kSettlements[i].name));
    if (s->GetName().IsEqual(u"Sosnivka", true)) ++sosnivka;
  }
  EXPECT_EQ(sosnivka, 2u);
  // Checked both ways: the town and settlement 5 must have streets, and every other settlement
  // must have none.
  for (const TSettlement& s : kSettlements) {
    bool hasStreets = false;
    for (uint32_t i = 0; i < streets->GetCount(); ++i)
      hasStreets |=
          static_cast<gnx::CStreetEx*>(streets->GetRecord(i))->GetSettlementID() == static_cast<int32_t>(s.id);
    EXPECT_EQ(hasStreets, s.id == kTownID || s.id == 5) << s.id;
  }
}

TEST_F(TownReopenTest, AreasKeepTheirHoles) {
  // The two inventories are copied into vectors because arrays of different lengths are different
  // types, and the braced list needs both pairs to be of one type.
  for (const auto& [name, areas] :
       {std::pair{kDistrictLayer, std::vector<TArea>(std::begin(kDistricts), std::end(kDistricts))},
        std::pair{kRegionLayer, std::vector<TArea>(std::begin(kRegions), std::end(kRegions))}}) {
    gnx::CLayer* layer = Layer(name);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetCount(), areas.size());
    for (uint32_t i = 0; i < areas.size(); ++i) {
      SCOPED_TRACE(Utf8(areas[i].name));
      gnx::CAnyPtr hold;
      gnx::CGeoType* geometry = layer->GeometryOf(layer->GetRecord(i), hold);
      ASSERT_NE(geometry, nullptr);
      auto* complex = dynamic_cast<gnx::CComplexArea*>(geometry);
      // A complex area is required where the inventory has a hole and refused where it has none.
      EXPECT_EQ(complex != nullptr, areas[i].hasHole);
      if (complex) {
        // The outer outline and the hole.
        EXPECT_EQ(complex->GetPolygons()->GetCount(), 2u);
      }
      gnx::TRect box{};
      ASSERT_TRUE(geometry->GetMbr(box));
      // The box must be that of the outer outline, since a hole inside it cannot widen it; one
      // side on each axis is compared.
      EXPECT_EQ(box.MinX, areas[i].outer.MinX);
      EXPECT_EQ(box.MaxY, areas[i].outer.MaxY);
    }
  }
}

TEST_F(TownReopenTest, TheSightsTableReadsBackThroughItsUserDefinedClass) {
  gnx::CTable* sights = Table(kSightTable);
  ASSERT_NE(sights, nullptr);
  gnx::CClass* cls = sights->GetTableClass();
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(cls->IsUserDefined());
  EXPECT_EQ(Utf8(*cls->GetName()), Utf8(kSightClass));
  // The comment is a plain text held in the record, not a reference to a text object.
  gnx::CField* comment = sights->GetField(kSightComment);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->GetOriginal(), gnx::CType::kStringValue);
  // The same field object must come back as from the lookup by name.
  EXPECT_EQ(sights->GetFieldByDBType(kCommentDBType, nullptr), comment) << "the comment is found by its schema word";
  // No field here carries this schema word, and the lookup must say so with null instead of
  // offering another field.
  EXPECT_EQ(sights->GetFieldByDBType(u"inscription", nullptr), nullptr);
  ASSERT_EQ(sights->GetCount(), std::size(kSights));
  for (uint32_t i = 0; i < sights->GetCount(); ++i) {
    gnx::CAnyObject* record = sights->GetRecord(i);
    auto text = [&](const char16_t* name) {
      CString out;
      gnx::CField* field = sights->GetField(name);
      return field && field->ObjectToString(out, record) ? Utf8(out) : std::string("<none>");
    };
    EXPECT_EQ(text(kSightComment), Utf8(kSights[i].comment));
    EXPECT_EQ(text(kSightOpen), kSights[i].open ? "1" : "0");
    // The number passes through text, so equality also needs the conversion to write enough digits
    // to restore the inventory's value.
    EXPECT_EQ(std::stod(text(kSightHeight)), kSights[i].height);
    EXPECT_EQ(std::stod(text(kSightLongitude)), kSights[i].longitude);
  }

  // Its view in the tables package: the longitude in degrees, the height editable,
  // every other entry as a new one (shown, not editable, no format).
  gnx::CPackage* tables = Package(kTablesPackage);
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->GetObjects()->GetCount(), 1u);
  auto* view = dynamic_cast<gnx::CTableView*>(tables->GetObjects()->GetAt(0));
  ASSERT_NE(view, nullptr);
  // Pointer equality: the view must refer to the very table found by name, not to a second
  // instance.
  EXPECT_EQ(view->GetTable(), sights);
  for (const char16_t* name : {kSightComment, kSightOpen, kSightHeight, kSightLongitude}) {
    SCOPED_TRACE(Utf8(name));
    gnx::CFieldInfo* entry = view->GetField(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsShown());
    // Only the one field may be editable. The name is wrapped in a string because comparing two
    // char16_t pointers would compare addresses, not text.
    EXPECT_EQ((entry->GetFlags() & kFieldEditable) != 0, std::u16string(name) == kSightEditableField);
    EXPECT_EQ(Utf8(*entry->GetFormat()), std::u16string(name) == kSightLongitude ? Utf8(kDegreesFormat) : "");
  }
}

TEST_F(TownReopenTest, TheIconsLiveInTheResourceDatabase) {
  gnx::CDatabase* resources = Server()->GetResourceDatabase();
  ASSERT_NE(resources, nullptr);
  gnx::CPackage* bitmaps = resources->GetObjectPackage()->GetPackage(CString(u"Resource.Bitmap"), false);
  ASSERT_NE(bitmaps, nullptr);
  // One bitmap for each icon colour, and the house icon.
  ASSERT_EQ(bitmaps->GetObjects()->GetCount(), std::size(kIconColours) + 1);
  for (uint32_t i = 0; i < bitmaps->GetObjects()->GetCount(); ++i) {
    auto* icon = dynamic_cast<gnx::CBitmap*>(bitmaps->GetObjects()->GetAt(i));
    ASSERT_NE(icon, nullptr);
    // The order matters: with four colours, items 0 to 3 are the coloured icons and item 4, the
    // last, is the house icon with its own size.
    const int32_t size = i < std::size(kIconColours) ? kIconSize : kHouseIconSize;
    EXPECT_EQ(icon->GetWidth(), size);
    EXPECT_EQ(icon->GetHeight(), size);
  }
}

}  // namespace
}  // namespace demomap::testing
