// The map-tool world: what a tool's test runs it in when the tool lives under the map
// window tool. A stand-in for the utility manager (Manager, a recording owner) with the
// map tool's stand-in (Map, a fake map tool) under it; a test's own world derives from
// it and adds only what it needs besides (the tool, a receiver, a surface), which go
// before the map and the manager when the world does.
//
// CStoppingOwner: the utility manager's stand-in that stops a tool on "StopUtility" as
// the utility manager does, after recording the message.
//
// Main thread only; the world goes before the program's kernel closes (the canvas the
// map tool fits is the kernel's).
#pragma once

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "qrl/testing/doubles.h"

namespace qrl::testing {

class CStoppingOwner : public CRecordingOwner {
 protected:
  bool DoMessage(gnx::CMessage* message) override;
};

template <class Manager = CRecordingOwner, class Map = CFakeMapTool>
struct TMapToolWorld {
  Manager manager;
  Map map;

  TMapToolWorld() { map.SetOwner(&manager); }
  TMapToolWorld(const TMapToolWorld&) = delete;
  TMapToolWorld& operator=(const TMapToolWorld&) = delete;

  // The map tool on screen over the view: its canvas fitted to it (returned) and the
  // map's input given to the tool under it ("GetInput" answers 1).
  gnx::CCanvas* ShowMap(gnx::CMapView* view) {
    gnx::CCanvas* canvas = map.FitCanvas(view);
    map.script.Answer(u"GetInput", 1);
    return canvas;
  }
  // Shown, and the program's mapper: the map tool answers "GetMapView" with the view,
  // the manager names it for "FindMapperUtility" and "GetActiveUtility".
  void ShowMapper(gnx::CMapView* view) {
    ShowMap(view);
    map.script.Answer(u"GetMapView", gnx::Whole(view));
    manager.script.Answer(u"FindMapperUtility", gnx::Whole(&map));
    manager.script.Answer(u"GetActiveUtility", gnx::Whole(&map));
  }
};

}  // namespace qrl::testing
