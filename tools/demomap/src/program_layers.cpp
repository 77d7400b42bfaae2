#include "program_layers.h"

#include "build_support.h"
#include "gnx/layer_view.h"
#include "gnx/map_view.h"
#include "gnx/ptr.h"
#include "routes/graph_utilities.h"

namespace demomap {

void MakeProgramLayers(gnx::CMapView* view) {
  // The route tool makes its layer when it is given a map view without one.
  gnx::CPtr<qrl::CQuorlanGraphUtility> routeTool(new qrl::CQuorlanGraphUtility);
  routeTool->SetMapView(view);
  const bool routes = routeTool->GetRoutesLayer() && routeTool->GetRoutesIndex();
  routeTool.Remove();
  if (!routes) throw CBuildFailure("the route tool made no routes layer");
}

}  // namespace demomap
