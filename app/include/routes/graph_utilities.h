// The route tools: route planning on the road graph and the editing of passages
// (priorities, blocking).
//
// CQuorlanGraphUtility, the route tool: a task of the map window tool (its owner) that
// finds the road graphs among the layers of the current map view and selects one, owns
// the route calculation task (routes/route_task.h), stores every calculated route in
// the layer "ROUTES" and holds the current one, offers the route menu, answers the
// route messages of the other tools, runs the passage selection by map taps and draws
// its overlay (the task's points and the selected passages) when the map asks.
//
// Passage pairs: the road graph keeps a two-way road as two directed edges; the lists
// of passages show a road once, as a TEdgePair (an edge and its reverse), oriented and
// ordered into connected chains.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/btree_index.h"
#include "gnx/pair.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnx/vector.h"
#include "gnxforms/event_source.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/route.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxsys/timer.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CGeoGraph;
class CNameStrategy;
}  // namespace gnx

namespace qrl {

class CRouteTask;
class CSelectEdgeClickManager;

// A road as two opposite directed edges; either may be null after orientation. The
// representative edge is First when there is one, else Second.
struct TEdgePair {
  gnx::CPtr<gnx::CGraphEdge> First;
  gnx::CPtr<gnx::CGraphEdge> Second;

  gnx::CGraphEdge* Representative() const { return First ? First.Get() : Second.Get(); }
};
using CEdgePairList = gnx::CVector<TEdgePair>;

class CQuorlanGraphUtility : public CQuorlanUtility,
                             public gnxsys::CTimeObserver,
                             public gnx::CWindowEventEx,
                             public gnx::CMapViewEvent {
 public:
  // OrderChains leaves longer lists alone: its matrix is n by n bytes.
  static constexpr uint32_t kMaxOrderedPairs = 1000;

  CQuorlanGraphUtility();
  ~CQuorlanGraphUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  // The graph index, zoom-to-route and select-route, 4 bytes each.
  void SaveState(gnx::CStream* stream) override;
  // A stream too short for all three changes nothing.
  void LoadState(gnx::CStream* stream) override;
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  // While the task exists.
  bool IsActive() override;
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  void CreateCommands() override;
  void OnTimer(uint32_t) override {}

  // --- map view notices: both re-apply the current view ---
  void OnAppendLayer(gnx::CLayerView*) override { SetMapView(m_MapView.Get()); }
  void OnRemoveLayer(gnx::CLayerView*) override { SetMapView(m_MapView.Get()); }

  // The task, made (owned by this tool) when missing.
  CRouteTask* GetRouteTask();
  // Nothing for null or the view already current; otherwise the graphs and the routes
  // layer of the new view.
  void SetMapView(gnx::CMapView* view);
  // Selects graph index of m_GraphViews (the first when out of range; none when the
  // list is empty) and tells the task (409).
  void SelectGraph(int32_t index);
  // The routes layer view of the current map view, made when missing; null without a
  // map view.
  gnx::CLayerView* GetRoutesLayer();
  // Stores a calculated route in "ROUTES" and makes it current (command 408).
  void StoreRoute(gnx::CRoute* route);
  // Adds the route to the selected objects, or takes it out when it is there.
  void ToggleRouteSelection(gnx::CRoute* route);
  void SetCurrentRoute(gnx::CRoute* route);

  gnx::CRoute* GetCurrentRoute() const { return m_CurrentRoute.Get(); }
  gnx::CMapView* GetMapView() const { return m_MapView.Get(); }
  gnx::CAnyUtility* GetQueryUtility() const { return m_QueryUtility.Get(); }
  CQuorlanUtility* GetGpsUtility() const { return m_GpsUtility.Get(); }
  gnx::CGeoGraph* GetGraph();
  gnx::CNameStrategy* GetNameStrategy();
  gnx::CLayerView* GetGraphView();
  gnx::CPtrArray<gnx::CLayerView>& GetGraphViews() { return m_GraphViews; }
  int32_t GetGraphIndex() const { return m_GraphIndex; }
  uint32_t GetZoomToRoute() const { return m_ZoomToRoute; }
  uint32_t GetSelectRoute() const { return m_SelectRoute; }
  void SetZoomToRoute(uint32_t value) { m_ZoomToRoute = value; }
  void SetSelectRoute(uint32_t value) { m_SelectRoute = value; }
  gnx::CTable* GetRoutesTable() const { return m_RoutesTable.Get(); }
  gnx::CBTreeIndex* GetRoutesIndex() const { return m_RoutesIndex.Get(); }
  const gnx::CString& GetRoutesAlias() const { return m_RoutesAlias; }

  // --- passage pairs ---
  // Appends one pair per road of edges to pairs: an edge met first, with its reverse
  // edge from the graph (null on a one-way road); the reverse met later is skipped.
  void MakePairs(gnx::CPtrArray<gnx::CGraphEdge>& edges, CEdgePairList& pairs);
  // A First heading from 10 to 190 degrees (inclusive) changes places with Second.
  static void OrientPair(TEdgePair& pair);
  // Reorders the list so that passages sharing an end follow each other as chains.
  void OrderChains(CEdgePairList& pairs);
  void BuildRouteEdgePairs(gnx::CPtrArray<gnx::CGraphEdge>& edges);
  void BuildEdgeWindowPairs(gnx::CPtrArray<gnx::CGraphEdge>& edges);
  // The locked edges of the selected graph with their reverse edges, paired and
  // oriented (not ordered).
  void BuildLockedPairs();
  CEdgePairList& GetRouteEdgePairs() { return m_RouteEdgePairs; }
  CEdgePairList& GetEdgeWindowPairs() { return m_EdgeWindowPairs; }
  CEdgePairList& GetLockedPairs() { return m_LockedPairs; }
  const gnx::CVector<int>& GetPairOrder() const { return m_PairOrder; }
  // The locked edges of the graph followed by each one's missing reverse edge.
  static void CompleteLockedEdges(gnx::CGeoGraph* graph, gnx::CPtrArray<gnx::CGraphEdge>& edges);

  // --- passage selection by taps ---
  // The point packed x low, y high; 1 when the selection changed.
  int32_t PickPassage(uint32_t point);
  void StartPassageSelection();
  void DropPassageSelection();
  bool IsPassageSelectionRunning() const;
  void PaintSelectedPassages(gnx::CCanvas* canvas);
  void GetPassageName(gnx::CGraphEdge* edge, gnx::CString& name);
  int32_t AppendPassage(gnx::CGraphEdge* edge);
  int32_t FindPassage(gnx::CGraphEdge* edge);
  gnx::CPtrArray<gnx::CGraphEdge>& GetSelectedPassages() { return m_SelectedPassages; }
  int32_t GetCurrentPassage() const { return m_CurrentPassage; }
  void SetCurrentPassage(int32_t passage) { m_CurrentPassage = passage; }
  CSelectEdgeClickManager* GetEdgeClick() const;

 protected:
  bool DoActivate() override;
  // The map window lets go of the tool's and the task's event parts (their drawing
  // requests stay): a stopped tool leaves no handler on the window.
  bool DoDeactivate() override;

 private:
  // The current route's display cleared and the route forgotten.
  void ClearRouteDisplay();
  void PrepareRoutesIndex();
  // "GetActiveUtility" and "FindMapperUtility"; "RunMapper" when the map is not active.
  void CheckMapper();
  CQuorlanUtility* GetActiveUtility();
  CQuorlanUtility* FindMapper();
  void ShowRoutes(bool show);
  void SendToMapper(const char16_t* name, int64_t p1 = 0);
  void BuildPairs(gnx::CPtrArray<gnx::CGraphEdge>& edges, CEdgePairList& pairs, bool order);
  void PaintPair(gnx::CCanvas* canvas, const TEdgePair& pair, gnx::TDrawParams& params, gnx::CBitmap& start,
                 gnx::CBitmap& end);
  void AddCommand(int32_t id);

  gnx::CPtr<CRouteTask> m_RouteTask;
  gnx::CPtr<CSelectEdgeClickManager> m_EdgeClick;
  gnx::CPtr<gnx::CAnyUtility> m_QueryUtility;
  gnx::CPtr<CQuorlanUtility> m_GpsUtility;
  gnx::CString m_RoutesAlias;
  gnx::CPtr<gnx::CRoute> m_CurrentRoute;
  gnx::CPtr<gnx::CTable> m_RoutesTable;
  gnx::CPtr<gnx::CMapView> m_MapView;
  int32_t m_GraphIndex = -1;
  uint32_t m_ZoomToRoute = 0;
  uint32_t m_SelectRoute = 0;
  gnx::CPair m_Graph;
  gnx::CPtrArray<gnx::CLayerView> m_GraphViews;
  CEdgePairList m_RouteEdgePairs;
  gnx::CVector<int> m_PairOrder;
  int32_t m_CurrentPassage = -1;
  gnx::CPtrArray<gnx::CGraphEdge> m_SelectedPassages;
  CEdgePairList m_EdgeWindowPairs;
  CEdgePairList m_LockedPairs;
  gnx::CBitmap m_PassageStartIcon;
  gnx::CBitmap m_PassageEndIcon;
  gnx::CBitmap m_CurrentStartIcon;
  gnx::CBitmap m_CurrentEndIcon;
  gnx::CPtr<gnx::CBTreeIndex> m_RoutesIndex;
};

}  // namespace qrl
