// The route-tool world: the map-tool world made the program's mapper over a map view,
// with the route tool (CQuorlanGraphUtility) run under its map tool, as the route
// windows, the graph editor and guidance find it. The test keeps the route tool and
// releases it before the world goes.
//
// RouteToolTest: the demo town's fixture with that world over the town's first map
// view (m_World) and its route tool (m_Route). A fixture that derives from it releases
// its own tools first, then calls RouteToolTest::TearDown, which deactivates and
// releases the route tool and lets the world go.
//
// Main thread only.
#pragma once

#include <memory>

#include "gnx/ptr.h"
#include "gnxgeo/map_view.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/map_tool_world.h"
#include "routes/graph_utilities.h"

namespace qrl::testing {

struct TRouteToolWorld : TMapToolWorld<> {
  // The world shown as the mapper over the view, and a new route tool under the map
  // tool into tool, activated. Whether it activated.
  bool RunRouteTool(gnx::CMapView* view, gnx::CPtr<CQuorlanGraphUtility>& tool);
};

class RouteToolTest : public TownAppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<TRouteToolWorld> m_World;
  gnx::CPtr<CQuorlanGraphUtility> m_Route;
};

}  // namespace qrl::testing
