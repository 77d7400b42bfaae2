// The layers in which the program's tools keep what a person makes and follows over the
// map: the route tool's routes (each with its start and finish flags), the track
// manager's tracks and the waypoint manager's waypoints, each under the name its tool
// gives it. The map's labels give way to them: the map window and the guidance map
// draw them on the label placer's blank canvas before the labels are placed (the
// renderer's 0x52100007), so no street's or place's name lies over a route.
//
// Main thread only.
#pragma once

namespace gnx {
class CCanvas;
class CMapView;
class CRect;
}  // namespace gnx

namespace qrl {

// The names of those layers in a map view (their tables' names).
inline constexpr const char16_t* kDataLayerNames[] = {u"ROUTES", u"TRACKS", u"WAYPOINTS"};

// Draws view's data layers on canvas over clip (map coordinates), each as its layer
// view draws it in the map: only while shown and within its scale range. Nothing for a
// null view or canvas, nor for a layer the view lacks.
void PaintDataLayers(gnx::CMapView* view, gnx::CCanvas* canvas, gnx::CRect* clip);

}  // namespace qrl
