// The route-tool world: the map-tool world with the route tool run under it.
#include "qrl/testing/route_tool_world.h"

namespace qrl::testing {

bool TRouteToolWorld::RunRouteTool(gnx::CMapView* view, gnx::CPtr<CQuorlanGraphUtility>& tool) {
  ShowMapper(view);
  tool = new CQuorlanGraphUtility;
  tool->SetOwner(&map);
  return tool->Activate();
}

void RouteToolTest::SetUp() {
  TownAppTest::SetUp();
  if (HasFatalFailure()) return;
  m_World = std::make_unique<TRouteToolWorld>();
  ASSERT_TRUE(m_World->RunRouteTool(MapView0(), m_Route));
}

void RouteToolTest::TearDown() {
  if (m_Route) {
    m_Route->Deactivate();
    m_Route.Remove();
  }
  m_World.reset();
  TownAppTest::TearDown();
}

}  // namespace qrl::testing
