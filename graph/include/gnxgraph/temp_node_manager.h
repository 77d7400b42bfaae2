// CTempNodeManager: one route request between two map points on a stored road graph,
// with nothing stored changed. Each point is snapped to the graph (a node close by is
// reused, otherwise the point is projected onto the nearest usable edge); a snapped
// point that is no node gets a temporary node, and the road it lies on (both
// directions of it) is replaced by temporary edges to and from that node (gnxgraph/
// temp_edge.h) while the replaced edges are blocked in the graph's lock filter. The
// search then runs between the two graph nodes, and DoRelease takes everything out
// again and unblocks what it blocked.
//
// While a request is open the graph's node array and lock filter are marked not
// serialisable and the graph tells its observers nothing, so nothing temporary
// reaches the database or the graph's listeners. The lock filter carries one extra
// set bit for the request: every temporary edge's record names that position, so
// temporary edges are always usable.
//
// Usage, for every request (the last three stop at the first false):
//   manager.DoPrepare(); manager.SetStartPoint(start) && manager.SetFinishPoint(finish)
//   && manager.Run(path); manager.DoRelease();   // always, also after an exception
// DoRelease undoes exactly what the request did, only while one is open: a second call
// changes nothing, and after a kernel exception thrown half-way it still leaves no
// temporary node, no extra bit, no silenced graph and no marks behind.
//
// A plain class that holds kernel objects by value: it lives on the stack or inside an
// object of the kernel heap (the route task embeds it). Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgraph/dijkstra.h"
#include "gnxgraph/graph_node.h"
#include "gnxgraph/temp_edge.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyProjection;
class CGeoGraph;
class CGeoType;
class CMapView;
class CPath;
class CSubGraph;
class CTerminalRouteNode;
template <class T>
class CArray;

class CTempNodeManager {
 public:
  // The distances of a map view type, in metres.
  struct TRadii {
    double m_Search;
    double m_Edge;
    double m_Node;
  };

  CTempNodeManager();
  // A request still open is released first.
  ~CTempNodeManager();
  CTempNodeManager(const CTempNodeManager&) = delete;
  CTempNodeManager& operator=(const CTempNodeManager&) = delete;

  void SetGraph(CGeoGraph* graph) { m_Graph = graph; }
  // The three radii from the view's type (1, 2, 3; any other counts as 1) and its
  // projection's metres, rounded half away from zero. REQUIRES: before the first request.
  void SetMapView(CMapView* view);
  // The same from a type and a projection (null: map units are metres).
  void SetRadii(int32_t type, CAnyProjection* projection);
  // The distances of a type, in metres.
  static TRadii GetRadiiInMetres(int32_t type);

  // Opens a request. A request still open is released first.
  void DoPrepare();
  // The terminal's graph node: its own, a node near its graph point, or a new
  // temporary one (its graph point is snapped first when it has none). False when it
  // has no map point or cannot be placed on the graph; what was set stays set.
  bool SetStartPoint(CTerminalRouteNode* terminal);
  bool SetFinishPoint(CTerminalRouteNode* terminal);
  // Searches from the start's node to the finish's; the path then runs from start to
  // finish with the terminals as its end nodes. False, the path cleared, without both
  // terminals or when the finish cannot be reached.
  bool Run(CPath& path);
  // Closes the request and puts the graph back as it was before DoPrepare. Nothing
  // while no request is open. The temporary edges and nodes a path still holds are
  // storable from then on, so a route made from the path keeps them as its passages.
  void DoRelease();
  bool IsOpen() const { return m_Open; }

  // Snaps a map point: a node within the node radius, or the nearest point on the
  // nearest usable edge within the search radius (a node within 2 units of that point
  // is taken instead). The node is left alone when there is none. While a request is
  // open the temporary nodes and edges are seen too. False without a graph or when
  // nothing usable is in reach.
  bool SetGraphPoint(TPoint point, CPtr<CGeoPoint>& graphPoint, CPtr<CGraphNode>& node);
  // Snaps the centre of the geometry's bounds and fills the terminal: graph point, a
  // new map point at the centre, real node and name object.
  bool SetGraphPoint(CGeoType* geometry, CAnyObject* object, CTerminalRouteNode& terminal);

  int32_t GetSearchRadius() const { return m_SearchRadius; }
  int32_t GetEdgeRadius() const { return m_EdgeRadius; }
  int32_t GetNodeRadius() const { return m_NodeRadius; }
  uint32_t GetTempNodeCount() const { return m_TempNodes.GetCount(); }
  uint32_t GetTempEdgeCount() const { return m_TempEdges.GetCount(); }

 protected:
  // The nearest nodes within radius: the graph's, or the temporary ones when strictly
  // nearer; distance (may be null) gets theirs, the largest double when none.
  void FindNearNodes(TPoint p, int32_t radius, CPtrArray<CGraphNode>& nodes, double* distance = nullptr);
  // The nearest usable edges within radius: the graph's unblocked ones, the temporary
  // ones, or on a tie the graph's followed by the temporary ones from the last.
  void FindNearEdges(TPoint p, int32_t radius, CPtrArray<CGraphEdge>& edges, double* distance = nullptr);
  // A temporary node at the graph point with the road there split at it; the node
  // already there when one lies within 1 unit; null when no usable edge is in reach.
  CGraphNode* CreateTempNode(CGeoPoint* graphPoint);
  // A new node at the point of e's polyline nearest to pt (pt is moved there) and the
  // polyline's two halves at it.
  CGraphNode* SplitEdgeAtPoint(CGraphEdge* e, TPoint& pt, CPolyline* first, CPolyline* second);

 private:
  // FindNearEdges, or with blocked graph edges kept (snapping passes over them).
  void CollectNearEdges(TPoint p, int32_t radius, CPtrArray<CGraphEdge>& edges, double* distance, bool withLocked);
  bool SetTerminal(CTerminalRouteNode* terminal, CPtr<CTerminalRouteNode>& slot, bool& created);
  bool IsTempNode(CGraphNode* node);
  // e replaced by two temporary edges through node, with the halves as polylines.
  void ReplaceEdge(CGraphEdge* e, CGraphNode* node, CPolyline* first, CPolyline* second);

  CPtr<CArray<CGraphNode>> m_Nodes;
  CPtr<CSubGraph> m_LockFilter;
  CGeoIndex m_TempNodeIndex;
  CGeoIndex m_TempEdgeIndex;
  CPtrArray<CGraphNode> m_TempNodes;
  CPtrArray<CTempEdge> m_TempEdges;
  CPtrArray<CGraphEdge> m_LockedEdges;
  bool m_StartCreated = false;
  bool m_FinishCreated = false;
  CPtr<CTerminalRouteNode> m_Start;
  CPtr<CTerminalRouteNode> m_Finish;
  CPtr<CGeoGraph> m_Graph;
  int32_t m_SearchRadius = 0;
  int32_t m_EdgeRadius = 0;
  int32_t m_NodeRadius = 0;
  CDijkstra m_Dijkstra;

  // What the open request changed, so that DoRelease undoes exactly that.
  bool m_Open = false;
  bool m_NodesMarked = false;      // the node array's mark was set by the request
  bool m_FilterMarked = false;     // the same for the lock filter
  bool m_NodesMarkBefore = false;  // the marks and the flag as the request found them
  bool m_FilterMarkBefore = false;
  bool m_NotifyBefore = true;
  bool m_NotifyChanged = false;
  bool m_BitAppended = false;
};

}  // namespace gnx
