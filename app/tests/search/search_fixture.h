// The object search on a copy of the demo town: the start tool and the selected-objects
// manager under the fake map window tool, which answers "GetMapView" with the map view
// under test and "GetUtility" with the manager, and passes the rest up to a recording
// utility manager. The search tools come from the start tool's object search tool.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gnx/message_param.h"
#include "gnx/ptr.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/map_view.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "search/address_utility.h"
#include "search/find_object_utilities.h"
#include "search/find_settlement_utility.h"
#include "selection/query_utility.h"

namespace qrl::searchtest {

using gnx::Whole;

class SearchTest : public qrl::testing::TownAppTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // The map view the fake map tool gives from now on.
  void ShowMapView(gnx::CMapView* view);
  // Map view n of the town's "Basic Maps" (0 the town, 1 the region).
  gnx::CMapView* TownMapView(uint32_t n);
  // The layer shown by map view 0 under that table name.
  gnx::CLayer* Layer(const char16_t* name);

  CQuorlanFindObjectUtility* FindTool() { return m_Start->GetFindTool(); }
  // The search tools of the current map view, by kind; null when there is none.
  CQuorlanFindSettlementUtility* SettlementTool();
  CAddressUtility* AddressTool();

  // The name of a street (its whole stored text); "null" for none.
  static std::string NameOf(gnx::CStreet* street);
  // The names of the address search's street rows, joined by "|".
  static std::string StreetRows(CAddressUtility* tool);

  gnx::CPtr<qrl::testing::CRecordingOwner> m_Top;
  gnx::CPtr<qrl::testing::CFakeMapTool> m_Map;
  gnx::CPtr<CQueryUtility> m_Manager;
  gnx::CPtr<CQuorlanFindObjectStartUtility> m_Start;
};

}  // namespace qrl::searchtest
