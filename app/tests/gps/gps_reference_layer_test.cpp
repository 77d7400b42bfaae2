// The GPS utility's reference layer on the demo town: found by name in the shown view,
// kept until the name changes, and asked for the object nearest a position within a
// distance in metres.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnxgeo/layer.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/street.h"
#include "gps/gps_utility.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

class GpsReferenceLayerTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    // The waypoint manager binds its layer when the GPS utility activates; the town has none.
    {
      gnx::CPtr<gnx::CLayerViewEx> waypoints(new gnx::CLayerViewEx);
      auto* layer = new gnx::CLayer;
      *layer->GetName() = u"WAYPOINTS";
      waypoints->SetLayer(layer);
      MapView0()->AppendLayer(waypoints.Get());
    }
    m_Map = std::make_unique<CFakeMapTool>();
    m_Map->FitCanvas(MapView0());
    m_Map->script.Answer(u"GetMapView", Whole(MapView0()));
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(m_Map.get());
  }
  // Gone before the program's kernel closes.
  void TearDown() override {
    if (m_Gps) m_Gps->DoDeactivate();
    m_Gps.Remove();
    m_Map.reset();
    TownAppTest::TearDown();
  }

  // The town's map views of "Basic Maps", in order.
  std::vector<gnx::CMapView*> Views() {
    std::vector<gnx::CMapView*> views;
    gnx::CPackage* maps = Map()->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
    for (uint32_t i = 0; maps && i < maps->GetObjects()->GetCount(); ++i)
      if (auto* view = dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(i))) views.push_back(view);
    return views;
  }

  std::unique_ptr<CFakeMapTool> m_Map;
  gnx::CPtr<CGpsUtility> m_Gps;
};

TEST_F(GpsReferenceLayerTest, FoundByNameKeptAndAskedForTheNearestObject) {
  ASSERT_TRUE(m_Gps->DoActivate());
  EXPECT_EQ(m_Gps->GetReferenceLayer(), nullptr) << "no name, no layer";
  EXPECT_EQ(m_Gps->FindNearestObject(gnx::TPoint(0, -600), 10.0), nullptr);

  m_Gps->SetReferenceLayerName(gnx::CString(u"streets"));
  gnx::CLayerView* layer = m_Gps->GetReferenceLayer();
  ASSERT_NE(layer, nullptr) << "names are found without regard to case";
  ASSERT_NE(layer->GetLayer(), nullptr);
  EXPECT_EQ(std::u16string(layer->GetLayer()->GetName()->GetBuffer()), demomap::kStreetLayer);
  EXPECT_EQ(m_Gps->GetReferenceLayer(), layer);

  // A crossing lies on two streets; the middle of a block is 200 units (400 m) from
  // the nearest one.
  const demomap::TIntersection crossing = demomap::Intersection(2, 0);
  gnx::CAnyObject* found = m_Gps->FindNearestObject(gnx::TPoint(crossing.x, crossing.y), 10.0);
  EXPECT_NE(dynamic_cast<gnx::CStreet*>(found), nullptr);
  const gnx::TPoint block(200, 400);
  EXPECT_EQ(m_Gps->FindNearestObject(block, 300.0), nullptr);
  EXPECT_NE(dynamic_cast<gnx::CStreet*>(m_Gps->FindNearestObject(block, 500.0)), nullptr) << "500 m are 250 units";

  // Another view shown: the layer is looked up again, there.
  gnx::CMapView* region = nullptr;
  for (gnx::CMapView* view : Views())
    if (view != MapView0()) region = view;
  ASSERT_NE(region, nullptr);
  int64_t result = 0;
  m_Gps->RunMessage(u"UpdateMapView", m_Map.get(), &result, Whole(region));
  EXPECT_EQ(m_Gps->GetMapView(), region);
  gnx::CLayerView* there = m_Gps->GetReferenceLayer();
  ASSERT_NE(there, nullptr);
  EXPECT_NE(there, layer);
  EXPECT_EQ(std::u16string(there->GetLayer()->GetName()->GetBuffer()), demomap::kStreetLayer);
  m_Gps->RunMessage(u"UpdateMapView", m_Map.get(), &result, Whole(MapView0()));
  layer = m_Gps->GetReferenceLayer();

  // Another name (case counts here) looks again; an unknown one finds nothing.
  m_Gps->SetReferenceLayerName(gnx::CString(u"STREETS"));
  EXPECT_EQ(m_Gps->GetReferenceLayer(), layer);
  m_Gps->SetReferenceLayerName(gnx::CString(u"NO SUCH LAYER"));
  EXPECT_EQ(m_Gps->GetReferenceLayer(), nullptr);
  EXPECT_EQ(m_Gps->FindNearestObject(gnx::TPoint(crossing.x, crossing.y), 10.0), nullptr);
}

}  // namespace
}  // namespace qrl::testing
