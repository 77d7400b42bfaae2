#include "program_layers.h"

#include "build_support.h"
#include "gnx/canvas.h"
#include "gnx/layer_view.h"
#include "gnx/map_view.h"
#include "gnx/message.h"
#include "gnx/ptr.h"
#include "gnx/scaler.h"
#include "gps/gps_utility.h"
#include "routes/graph_utilities.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

namespace demomap {
namespace {

// The default screen, which the canvas of the town's window stands for.
constexpr int32_t kScreenWidth = 480, kScreenHeight = 640;

int64_t Whole(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

// What the GPS utility asks of the map window it works in: the town's map view and a
// canvas fitted to it.
class CTownWindow : public qrl::CQuorlanUtility {
 public:
  explicit CTownWindow(gnx::CMapView* view) : m_View(view) {
    m_Canvas = new gnx::CCanvas;
    m_Canvas->CreateMemoryCanvas();
    m_Canvas->SetScaler(new gnx::CScaler);
    view->InitCanvas(m_Canvas.Get(), gnx::TSize(kScreenWidth, kScreenHeight), gnx::TSize(kScreenWidth, kScreenHeight));
  }

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"GetMapView")) {
      message->SetResult(Whole(m_View));
      return true;
    }
    if (message->IsName(u"GetCanvas")) {
      message->SetResult(Whole(m_Canvas.Get()));
      return true;
    }
    return qrl::CQuorlanUtility::DoMessage(message);
  }

 private:
  gnx::CMapView* m_View;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
};

void MakeRoutesLayer(gnx::CMapView* view) {
  // The route tool makes its layer when it is given a map view without one.
  gnx::CPtr<qrl::CQuorlanGraphUtility> routeTool(new qrl::CQuorlanGraphUtility);
  routeTool->SetMapView(view);
  const bool routes = routeTool->GetRoutesLayer() && routeTool->GetRoutesIndex();
  routeTool.Remove();
  if (!routes) throw CBuildFailure("the route tool made no routes layer");
}

}  // namespace

void MakeProgramLayers(gnx::CMapView* view) {
  MakeRoutesLayer(view);

  // The track and waypoint managers work for the GPS utility in the town's window; the
  // waypoint manager makes its layer when the utility starts.
  gnx::CPtr<CTownWindow> window(new CTownWindow(view));
  gnx::CPtr<qrl::CGpsUtility> gps(new qrl::CGpsUtility);
  gps->SetOwner(window.Get());
  bool made = false;
  if (gps->Activate()) {
    qrl::CTrackManager& tracks = gps->GetTrackManager();
    qrl::CWaypointManager& waypoints = gps->GetWaypointManager();
    made = tracks.GetTracksLayer() && waypoints.GetWaypointsLayer();
    gps->Deactivate();
  }
  gps.Remove();
  window.Remove();
  if (!made) throw CBuildFailure("the track and waypoint managers made no layers");
}

}  // namespace demomap
