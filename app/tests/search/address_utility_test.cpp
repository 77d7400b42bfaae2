// The address search on the demo town: the street list in the order of the "m_Name"
// index, typed street texts and house numbers, the settlement restriction and the
// tool's messages and command.
#include <gtest/gtest.h>

#include <string>

#include "demomap/inventory.h"
#include "gnxgeo/address.h"
#include "gnx/btree_index.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnx/transactor.h"
#include "gnx/client.h"
#include "platform/utf16.h"
#include "search_fixture.h"
#include "shell/quorlan_command.h"

namespace qrl::searchtest {
namespace {

// A settlement class of the program's own, derived from the map's.
class CTownSettlement : public gnx::CSettlement {};

class AddressUtilityTest : public SearchTest {
 protected:
  // The row of the street of that name in the tool's list; -1 when none.
  int32_t RowOf(CAddressUtility* tool, const std::string& name) {
    for (int32_t row = 0; row < tool->GetStreetCount(); ++row)
      if (NameOf(tool->GetStreet(row)) == name) return row;
    return -1;
  }
  // The settlement of that name (the first of them) in the settlements layer.
  gnx::CSettlement* Settlement(const char16_t* name) {
    gnx::CLayer* layer = Layer(demomap::kSettlementLayer);
    for (uint32_t i = 0; layer && i < layer->GetCount(); ++i)
      if (auto* s = dynamic_cast<gnx::CSettlement*>(layer->GetRecord(i)); s && s->GetName().IsEqual(name, true))
        return s;
    return nullptr;
  }
  std::string Title(CAddressUtility* tool) {
    gnx::CString text;
    tool->GetTitle(text);
    return text.GetBuffer() ? platform::ToUtf8(text.GetBuffer()) : "";
  }
};

TEST_F(AddressUtilityTest, StreetRowsAreTheNameIndexInItsOrder) {
  CAddressUtility* tool = AddressTool();
  ASSERT_NE(tool, nullptr);
  gnx::CBTreeIndex* index = tool->GetNameIndex();
  ASSERT_NE(index, nullptr);
  std::string walked;
  gnx::CBTreeIndex::TIterator it;
  for (gnx::CAnyObject* entry = index->GetFirst(it); entry; entry = index->GetNext(it))
    walked += (walked.empty() ? "" : "|") + NameOf(dynamic_cast<gnx::CStreet*>(entry));
  EXPECT_EQ(StreetRows(tool), walked);
  EXPECT_EQ(tool->GetStreetCount(), static_cast<int32_t>(std::size(demomap::kStreets)));
  // Case does not count in the order; a shared prefix sorts the shorter name first.
  EXPECT_LT(RowOf(tool, "apple Lane"), RowOf(tool, "Birch Road"));
  EXPECT_EQ(RowOf(tool, "Park Street") + 1, RowOf(tool, "Parkway"));
  EXPECT_EQ(tool->GetStreet(tool->GetStreetCount()), nullptr);
  EXPECT_EQ(Title(tool), "Yasnohirsk");
}

TEST_F(AddressUtilityTest, TypedTextsFindTheFirstStreetNotLessAndHousesByWholeNumber) {
  CAddressUtility* tool = AddressTool();
  ASSERT_NE(tool, nullptr);
  const struct {
    const char16_t* text;
    const char* street;
  } streets[] = {
      {u"", "apple Lane"},
      {u"Park", "Park Street"},
      {u"park s", "Park Street"},
      {u"Parkw", "Parkway"},
      {u"PARKWAY", "Parkway"},
      {u"Parkwz", "Quay Street"},
      {u"b", "Birch Road"},
      {u"ts", "Tsentralna"},
      // After every name (a Cyrillic letter after every Latin one): the index stays on
      // its last entry.
      {u"ц", "Zelena"},
  };
  for (const auto& c : streets) {
    const int32_t row = tool->FindStreetByText(gnx::CString(c.text));
    EXPECT_EQ(NameOf(tool->GetStreet(row)), c.street) << platform::ToUtf8(c.text);
    EXPECT_EQ(RowOf(tool, c.street), row) << platform::ToUtf8(c.text);
  }

  const int32_t park = RowOf(tool, "Park Street"), mill = RowOf(tool, "Mill Street");
  const struct {
    int32_t street;
    const char16_t* text;
    const char* number;  // null: none
  } houses[] = {
      {park, u"12A", "12a"},  {park, u"12", "12"},       {park, u"2А", "2а"},  // Cyrillic capital
      {park, u"12А/5", "12А/5"}, {mill, u"5/12а", "5/12А"}, {mill, u"12А/5", nullptr},
      {park, u"99", nullptr}, {RowOf(tool, "Quay Street"), u"1", nullptr}, {-1, u"1", nullptr},
  };
  for (const auto& c : houses) {
    const int32_t row = tool->FindHouse(c.street, gnx::CString(c.text));
    if (!c.number) {
      EXPECT_EQ(row, -1) << platform::ToUtf8(c.text);
      continue;
    }
    gnx::CAddress* house = tool->GetAddress(c.street, row);
    ASSERT_NE(house, nullptr) << platform::ToUtf8(c.text);
    gnx::CString number;
    house->GetNumber(tool->GetStreet(c.street)->GetID(), number);
    EXPECT_EQ(platform::ToUtf8(number.GetBuffer()), c.number);
  }

  // FindStreet gives the row of a listed street, -1 for one the index does not hold.
  EXPECT_EQ(tool->FindStreet(tool->GetStreet(mill)), mill);
  gnx::CPtr<gnx::CStreetEx> stranger(new gnx::CStreetEx);
  EXPECT_EQ(tool->FindStreet(stranger.Get()), -1);
  stranger.Remove();
}

TEST_F(AddressUtilityTest, ASettlementOfTheRegionMapRestrictsTheStreets) {
  ShowMapView(TownMapView(1));
  CAddressUtility* tool = AddressTool();
  ASSERT_NE(tool, nullptr);
  gnx::CStream state;
  state.WriteI32(3);
  state.WriteI32(1);
  state.Seek(0);
  tool->LoadState(&state);
  const int32_t fills = tool->GetAddressWnd()->GetFillCount();

  // Not a plain settlement, or not the region's map: nothing changes.
  gnx::CPtr<CTownSettlement> derived(new CTownSettlement);
  FindTool()->OnSettlementChosen(derived.Get());
  EXPECT_EQ(tool->GetSettlement(), nullptr);
  derived.Remove();
  ShowMapView(MapView0());
  CAddressUtility* town = AddressTool();
  FindTool()->OnSettlementChosen(Settlement(u"Zoriane"));
  EXPECT_EQ(town->GetSettlement(), nullptr);
  EXPECT_EQ(town->GetStreetCount(), static_cast<int32_t>(std::size(demomap::kStreets)));

  ShowMapView(TownMapView(1));
  tool = AddressTool();
  state.Seek(0);
  tool->LoadState(&state);
  FindTool()->OnSettlementChosen(Settlement(u"Zoriane"));
  EXPECT_EQ(tool->GetSettlement(), Settlement(u"Zoriane"));
  EXPECT_EQ(StreetRows(tool), "Lisova");
  EXPECT_EQ(Title(tool), "Zoriane (Marsh - Southern)");
  // The first settlement keeps the rows of the state file.
  EXPECT_EQ(tool->GetAddressWnd()->GetStreetRow(), 3);
  EXPECT_EQ(tool->GetAddressWnd()->GetHouseRow(), 1);
  EXPECT_GT(tool->GetAddressWnd()->GetFillCount(), fills);
  // The list's view is no sublayer view of the map's streets view, so it is never drawn.
  gnx::CLayerView* streets = tool->GetBaseStreetsView();
  EXPECT_NE(tool->GetStreetsView(), streets);
  EXPECT_TRUE(!streets->GetSublayers().IsExist() || !streets->GetSublayers()->IsExist(tool->GetStreetsView()));

  // A second one without streets: both lists empty, the rows reset.
  FindTool()->OnSettlementChosen(Settlement(u"Hlynne"));
  EXPECT_EQ(tool->GetStreetCount(), 0);
  EXPECT_EQ(tool->GetStreet(0), nullptr);
  EXPECT_EQ(tool->GetAddress(0, 0), nullptr);
  EXPECT_EQ(tool->FindStreetByText(gnx::CString(u"L")), -1);
  EXPECT_EQ(Title(tool), "Hlynne (Pine - Northern)");
  EXPECT_EQ(tool->GetAddressWnd()->GetStreetRow(), -1);
  EXPECT_EQ(tool->GetAddressWnd()->GetHouseRow(), -1);

  FindTool()->OnSettlementChosen(Settlement(u"Yasnohirsk"));
  EXPECT_EQ(tool->GetStreetCount(), static_cast<int32_t>(std::size(demomap::kStreets)) - 1);
  EXPECT_EQ(RowOf(tool, "Lisova"), -1);
}

TEST_F(AddressUtilityTest, TheRestrictedListFollowsADeletedStreet) {
  ShowMapView(TownMapView(1));
  CAddressUtility* tool = AddressTool();
  ASSERT_NE(tool, nullptr);
  FindTool()->OnSettlementChosen(Settlement(u"Yasnohirsk"));
  ASSERT_NE(RowOf(tool, "Mill Street"), -1);
  gnx::CLayer* streets = tool->GetBaseStreetsView()->GetLayer();
  uint32_t position = 0;
  ASSERT_TRUE(streets->FindRecord(tool->GetStreet(RowOf(tool, "Mill Street")), position));
  {
    gnx::CTransactor scope(m_Client->GetDefaultTransaction());
    streets->DeleteRecord(position, true);
  }
  tool->OpenNameIndex();
  const std::string rows = StreetRows(tool);
  EXPECT_EQ(tool->GetStreetCount(), static_cast<int32_t>(std::size(demomap::kStreets)) - 2) << rows;
  EXPECT_EQ(RowOf(tool, "Mill Street"), -1) << rows;
  EXPECT_EQ(RowOf(tool, "Lisova"), -1) << rows;
  EXPECT_EQ(rows.find("null"), std::string::npos) << rows;
}

TEST_F(AddressUtilityTest, MessagesAndTheUnselectCommand) {
  CAddressUtility* tool = AddressTool();
  ASSERT_NE(tool, nullptr);
  int64_t result = 0;
  EXPECT_TRUE(tool->RunMessage(u"GetType", nullptr, &result));
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(tool->RunMessage(u"GetSipBtn", nullptr, &result));
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(tool->RunMessage(u"GetMapView", nullptr, &result));
  EXPECT_FALSE(tool->RunMessage(u"refresh", nullptr, &result));  // names count their case

  // "GetCurSel": the house of both saved rows, only when both are set.
  const int32_t park = RowOf(tool, "Park Street");
  for (const auto& rows : {std::pair{park, 1}, std::pair{park, -1}, std::pair{-1, 0}}) {
    gnx::CStream state;
    state.WriteI32(rows.first);
    state.WriteI32(rows.second);
    state.Seek(0);
    tool->LoadState(&state);
    result = 0;
    EXPECT_TRUE(tool->RunMessage(u"GetCurSel", nullptr, &result));
    EXPECT_EQ(result, rows.second >= 0 && rows.first >= 0 ? Whole(tool->GetAddress(park, 1)) : 0);
  }

  // 392: enabled while a street or a house is selected; it empties both sets.
  CQuorlanCommand unselect(tool, nullptr, CAddressUtility::kUnselectAll, nullptr);
  ASSERT_TRUE(tool->OnUpdateCommand(&unselect));
  EXPECT_FALSE(unselect.IsEnabled());
  gnx::CLayer* houses = tool->GetAddressesView()->GetLayer();
  ASSERT_TRUE(m_Manager->AppendItem(houses, tool->GetAddress(park, 0), false, 0, false));
  ASSERT_TRUE(tool->OnUpdateCommand(&unselect));
  EXPECT_TRUE(unselect.IsEnabled());
  const int32_t refreshes = tool->GetAddressWnd()->GetRefreshCount();
  EXPECT_TRUE(tool->OnCommand(&unselect, nullptr));
  EXPECT_EQ(m_Manager->GetCount(houses), 0u);
  EXPECT_EQ(tool->GetAddressWnd()->GetRefreshCount(), refreshes + 1);
  ASSERT_TRUE(tool->OnUpdateCommand(&unselect));
  EXPECT_FALSE(unselect.IsEnabled());
}

}  // namespace
}  // namespace qrl::searchtest
