// The presentation of the demo town: the layer views with their styles and the map
// views of "Basic Maps" that show them.
#pragma once

#include <vector>

namespace gnx {
class CBitmap;
class CDatabase;
class CLayer;
class CMapView;
class CServer;
}  // namespace gnx

namespace demomap {

// The layers the views show, and the icons (kIconColours' order, then the house icon).
struct TTownLayers {
  gnx::CLayer* settlements;
  gnx::CLayer* streets;
  gnx::CLayer* houses;
  gnx::CLayer* districts;
  gnx::CLayer* regions;
  gnx::CLayer* roads;
  gnx::CLayer* graph;  // the road graph: a hidden layer view of the town
  std::vector<gnx::CBitmap*> icons;
  bool large;
};

// Makes the map views into the map's "Basic Maps", the town first, and returns the
// town's. REQUIRES: an open transaction; throws the builder's failures.
gnx::CMapView* MakeMapViews(gnx::CServer* server, gnx::CDatabase* map, const TTownLayers& layers);

// The layers of the demo town a person is shown (demomap/town_plan.h), beyond those of
// TTownLayers; icons holds the settlement kinds', the house's, then the place kinds'.
struct TDemoLayers {
  TTownLayers town;
  gnx::CLayer* parks;
  gnx::CLayer* water;
  gnx::CLayer* industry;
  gnx::CLayer* squares;
  gnx::CLayer* railways;
  gnx::CLayer* places;
};

// Makes that town's map views: the town with its scheme and centre, and the region.
// Every name is labelled by the automatic label pass; house numbers only close up.
gnx::CMapView* MakeDemoMapViews(gnx::CServer* server, gnx::CDatabase* map, const TDemoLayers& layers);

}  // namespace demomap
