// The demo town as the program opens it holds what the search and legend tools look
// for: the layers by the names they try, a hidden view with automatic labels, zones,
// and a table whose view has a comment, a degrees column and an editable field.
#include <gtest/gtest.h>

#include <string>

#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/package.h"
#include "gnx/table_view.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/street.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"

namespace qrl::testing {
namespace {

class TownSearchTest : public TownAppTest {
 protected:
  // The first of the names that finds a layer view of map view 0 (sublayers searched,
  // table names compared); null when none does.
  gnx::CLayerView* FindFirst(std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names)
      if (gnx::CLayerView* view = MapView0()->FindLayer(name, 0, true, false)) return view;
    return nullptr;
  }
};

TEST_F(TownSearchTest, TheSearchToolsFindTheirLayersByTheNamesTheyTry) {
  struct TCase {
    std::initializer_list<const char16_t*> names;
    const char16_t* layer;
  } const cases[] = {
      {{u"SETTLEMENTS", u"Settlments"}, demomap::kSettlementLayer},
      {{u"STR", u"Streets", u"УЛИЦЫ;ВУЛИЦІ;STREETS"}, demomap::kStreetLayer},
      {{u"ADR", u"Address", u"АДРЕС;АДРЕСА;ADDRESS"}, demomap::kHouseLayer},
  };
  for (const TCase& c : cases) {
    gnx::CLayerView* view = FindFirst(c.names);
    ASSERT_NE(view, nullptr) << platform::ToUtf8(c.layer);
    ASSERT_NE(view->GetLayer(), nullptr);
    EXPECT_EQ(platform::ToUtf8(view->GetLayer()->GetName()->GetBuffer()), platform::ToUtf8(c.layer));
  }
}

TEST_F(TownSearchTest, MapViewZeroHasAHiddenAutomaticallyLabelledViewAndStreetsWithZones) {
  int hidden = 0;
  for (uint32_t i = 0; i < MapView0()->GetLayers().GetCount(); ++i) {
    gnx::CLayerView* view = MapView0()->GetLayers().GetAt(i);
    if (!view->IsVisible()) {
      ++hidden;
      EXPECT_TRUE(view->IsAutoSign());
    }
  }
  // The road graph's view, and the waypoints', which draw by their labels alone.
  EXPECT_EQ(hidden, 2);

  gnx::CLayerView* streets = MapView0()->FindLayer(demomap::kStreetLayer, 0, false, false);
  ASSERT_NE(streets, nullptr);
  gnx::CLayer* layer = streets->GetLayer();
  int zoned = 0, empty = 0;
  for (uint32_t i = 0; i < layer->GetCount(); ++i) {
    auto* street = dynamic_cast<gnx::CStreet*>(layer->GetRecord(i));
    ASSERT_NE(street, nullptr);
    if (!street->GetZone().IsExist()) continue;
    const char16_t* text = street->GetZone()->GetBuffer();
    (text && *text ? zoned : empty) += 1;
  }
  EXPECT_EQ(zoned, 1);
  EXPECT_EQ(empty, 1);
}

TEST_F(TownSearchTest, TheSightsOfferACommentADegreesColumnAndAnEditableField) {
  gnx::CPackage* tables = Map()->GetObjectPackage()->GetPackage(gnx::CString(demomap::kTablesPackage), false);
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->GetObjects()->GetCount(), 1u);
  auto* view = dynamic_cast<gnx::CTableView*>(tables->GetObjects()->GetAt(0));
  ASSERT_NE(view, nullptr);
  gnx::CTable* sights = view->GetTable();
  ASSERT_NE(sights, nullptr);
  EXPECT_EQ(platform::ToUtf8(sights->GetName()->GetBuffer()), platform::ToUtf8(demomap::kSightTable));
  gnx::CField* comment = sights->GetFieldByDBType(u"comment", nullptr);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(platform::ToUtf8(comment->GetName()->GetBuffer()), platform::ToUtf8(demomap::kSightComment));
  EXPECT_EQ(sights->GetFieldByDBType(u"inscription", nullptr), nullptr);
  EXPECT_EQ(platform::ToUtf8(view->GetField(demomap::kSightLongitude)->GetFormat()->GetBuffer()), "GGG.MM.SS");
  EXPECT_EQ(view->GetField(demomap::kSightEditableField)->GetFlags() & 1, 1);
}

}  // namespace
}  // namespace qrl::testing
