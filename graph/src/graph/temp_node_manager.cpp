// Route requests between map points: snapping, temporary nodes and edges, the search,
// and putting the graph back.
#include "gnxgraph/temp_node_manager.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "gnx/array.h"
#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/path.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

namespace {

// Within this distance of a temporary node a second terminal shares it.
constexpr int32_t kSameSpot = 1;
// Within this distance of a projected point an existing node is taken instead.
constexpr int32_t kNodeSnap = 2;

// Half away from zero, held within the 32-bit range.
int32_t RoundRadius(double d) {
  if (std::isnan(d)) return 0;
  const double r = std::trunc(d > 0 ? d + 0.5 : d - 0.5);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

CTempNodeManager::CTempNodeManager() {
  // The temporary edges are indexed by their polylines, as the graph's own edges are.
  CPtr<CGraphEdge> probe(new CGraphEdge);
  if (CClass* edgeClass = probe->GetClass())
    if (CField* field = edgeClass->GetField(CString(u"m_Polyline"))) m_TempEdgeIndex.GetField() = field;
}

CTempNodeManager::~CTempNodeManager() { DoRelease(); }

// --- radii ---

CTempNodeManager::TRadii CTempNodeManager::GetRadiiInMetres(int32_t type) {
  switch (type) {
    case 2:
      return {3000, 100, 100};
    case 3:
      return {5000, 200, 200};
    default:
      return {500, 10, 10};
  }
}

void CTempNodeManager::SetMapView(CMapView* view) {
  if (!view) return;
  // An empty projection reference stands for the default projection.
  SetRadii(view->GetType(), view->GetProjectionOrDefault());
}

void CTempNodeManager::SetRadii(int32_t type, CAnyProjection* projection) {
  const TRadii metres = GetRadiiInMetres(type);
  auto units = [projection](double m) { return RoundRadius(projection ? projection->MetersToLocalUnits(m) : m); };
  m_SearchRadius = units(metres.m_Search);
  m_EdgeRadius = units(metres.m_Edge);
  m_NodeRadius = units(metres.m_Node);
}

// --- the request ---

void CTempNodeManager::DoPrepare() {
  if (m_Open) DoRelease();
  // 1.
  m_TempNodes.Clear();
  m_TempEdges.Clear();
  m_LockedEdges.Clear();
  m_TempNodeIndex.Clear();
  m_TempEdgeIndex.Clear();
  m_Start = nullptr;
  m_Finish = nullptr;
  m_StartCreated = m_FinishCreated = false;
  m_Open = true;
  if (!m_Graph) return;
  // 2-3. Each change is noted as it is made, so that an exception half-way leaves
  // DoRelease knowing what to undo.
  m_Nodes = m_Graph->GetNodes();
  m_NodesMarkBefore = m_Nodes->SetAsNotSerializable(true);
  m_NodesMarked = true;
  m_LockFilter = m_Graph->GetLockFilter();
  m_FilterMarkBefore = m_LockFilter->SetAsNotSerializable(true);
  m_FilterMarked = true;
  // 4.
  m_NotifyBefore = m_Graph->GetNotifyFlag();
  m_Graph->SetNotifyFlag(false);
  m_NotifyChanged = true;
  // 5. One temporary node for each terminal.
  m_Nodes->Reserve(m_Nodes->GetCount() + 2);
  // 6. The position every temporary edge's record names: the number of real edges.
  m_LockFilter->GetBitset()->AppendBit(true);
  m_BitAppended = true;
}

bool CTempNodeManager::SetStartPoint(CTerminalRouteNode* terminal) {
  return SetTerminal(terminal, m_Start, m_StartCreated);
}

bool CTempNodeManager::SetFinishPoint(CTerminalRouteNode* terminal) {
  return SetTerminal(terminal, m_Finish, m_FinishCreated);
}

bool CTempNodeManager::SetTerminal(CTerminalRouteNode* terminal, CPtr<CTerminalRouteNode>& slot, bool& created) {
  // 1.
  if (!terminal || !terminal->GetMapPoint()) return false;
  CPtr<CTerminalRouteNode> hold(terminal);
  // 2.
  if (!terminal->GetGraphPoint()) {
    CGeoPoint* map = terminal->GetMapPoint();
    CPtr<CGeoPoint> graphPoint;
    CPtr<CGraphNode> node;
    if (!SetGraphPoint(TPoint(map->GetX(), map->GetY()), graphPoint, node)) return false;
    terminal->SetGraphPoint(graphPoint.Get());
    terminal->SetRealNode(node.Get());
  }
  // 3.
  if (!terminal->GetRealNode()) {
    CPtr<CGraphNode> node(CreateTempNode(terminal->GetGraphPoint()));
    terminal->SetRealNode(node.Get());
    if (!node) return false;
    created = true;
  } else if (IsTempNode(terminal->GetRealNode())) {
    // Snapped onto a temporary node of this request: it goes with the request, so the
    // terminal must not keep naming it.
    created = true;
  }
  // 4.
  slot = terminal;
  return true;
}

bool CTempNodeManager::Run(CPath& path) {
  path.Clear();
  // 1.
  if (!m_Graph || !m_Start || !m_Finish) return false;
  CGraphNode* start = m_Start->GetRealNode();
  CGraphNode* finish = m_Finish->GetRealNode();
  if (!start || !finish) return false;
  // 2-3.
  m_Dijkstra.SetStartNode(start);
  m_Dijkstra.SetFinishNode(finish);
  if (!m_Dijkstra.Run(m_Graph.Get(), &path)) {
    path.Clear();
    return false;
  }
  // 4.
  path.Reverse();
  path.SetNodeFrom(m_Start.Get());
  path.SetNodeTo(m_Finish.Get());
  return true;
}

void CTempNodeManager::DoRelease() {
  if (!m_Open) return;
  // 1. An edge detached already (split again) finds no record and changes nothing.
  // Out of the graph, the temporary edges, their halves and nodes may be stored by
  // whatever still holds them: a route made from the path keeps them as its passages.
  for (uint32_t k = m_TempEdges.GetCount(); k-- > 0;)
    if (CTempEdge* edge = m_TempEdges.GetAt(k)) {
      edge->Detach();
      edge->SetAsNotSerializable(false);
      if (CPolyline* half = edge->GetPolyline()) half->SetAsNotSerializable(false);
    }
  m_TempEdges.Clear();
  // 2. Through the plain graph, as they were appended: the node index never held them.
  for (uint32_t k = m_TempNodes.GetCount(); k-- > 0;)
    if (CGraphNode* node = m_TempNodes.GetAt(k)) {
      if (m_Graph) m_Graph->CGraph::RemoveNode(node);
      node->SetAsNotSerializable(false);
    }
  m_TempNodes.Clear();
  // 3.
  if (m_LockFilter) {
    for (uint32_t k = m_LockedEdges.GetCount(); k-- > 0;) m_LockFilter->IncludeEdge(m_LockedEdges.GetAt(k));
    if (m_BitAppended) {
      CBitset* bits = m_LockFilter->GetBitset();
      if (bits->GetCount() > 0) bits->Resize(bits->GetCount() - 1, false);
    }
  }
  m_LockedEdges.Clear();
  m_BitAppended = false;
  // 4.
  if (m_NotifyChanged && m_Graph) m_Graph->SetNotifyFlag(m_NotifyBefore);
  m_NotifyChanged = false;
  // 5. The terminals keep their graph points.
  if (m_StartCreated && m_Start) m_Start->SetRealNode(nullptr);
  if (m_FinishCreated && m_Finish) m_Finish->SetRealNode(nullptr);
  m_StartCreated = m_FinishCreated = false;
  // 6. The marks as the request found them.
  if (m_NodesMarked && m_Nodes) m_Nodes->SetAsNotSerializable(m_NodesMarkBefore);
  if (m_FilterMarked && m_LockFilter) m_LockFilter->SetAsNotSerializable(m_FilterMarkBefore);
  m_NodesMarked = m_FilterMarked = false;
  m_Nodes = nullptr;
  m_LockFilter = nullptr;
  // 7.
  m_TempNodeIndex.Clear();
  m_TempEdgeIndex.Clear();
  m_Open = false;
}

// --- snapping ---

bool CTempNodeManager::SetGraphPoint(TPoint p, CPtr<CGeoPoint>& graphPoint, CPtr<CGraphNode>& node) {
  // 1.
  if (!m_Graph) return false;
  // 2.
  {
    CPtrArray<CGraphNode> near;
    FindNearNodes(p, m_NodeRadius, near);
    if (near.GetCount() > 0) {
      node = near.GetAt(0);
      graphPoint = node.Get();
      return true;
    }
  }
  // 3-5. The nearest edges or nodes, edges first when at least as near; the first
  // usable edge of them. While a request is open the temporary nodes and edges count
  // too, so that a point on a road another terminal split still lands on that road.
  CPtr<CGraphEdge> edge;
  {
    CPtrArray<CGraphEdge> edges;
    CPtrArray<CGraphNode> nodes;
    double toEdge = DBL_MAX, toNode = DBL_MAX;
    // Outside a request the temporary indexes are empty: the stored graph alone.
    CollectNearEdges(p, m_SearchRadius, edges, &toEdge, true);
    FindNearNodes(p, m_SearchRadius, nodes, &toNode);
    if (edges.GetCount() == 0 || toNode < toEdge) {
      if (nodes.GetCount() == 0) return false;
      node = nodes.GetAt(0);
      graphPoint = node.Get();
      return true;
    }
    for (uint32_t i = 0; i < edges.GetCount() && !edge; ++i) {
      CGraphEdge* candidate = edges.GetAt(i);
      if (CTempEdge::IsTempEdge(candidate) || !m_Graph->IsLock(candidate)) edge = candidate;
    }
    if (!edge) return false;
  }
  // 6.
  CPolyline* line = edge->GetPolyline();
  if (!line || line->GetPoints()->GetCount() == 0) return false;
  int32_t segment = 0, nx = p.x, ny = p.y;
  line->Distance(p.x, p.y, &segment, &nx, &ny);
  const TPoint projected(static_cast<TCoord>(nx), static_cast<TCoord>(ny));
  // 7.
  {
    CPtrArray<CGraphNode> near;
    FindNearNodes(projected, kNodeSnap, near);
    if (near.GetCount() > 0) {
      node = near.GetAt(0);
      graphPoint = node.Get();
      return true;
    }
  }
  // 8.
  graphPoint = new CGeoPoint(projected.x, projected.y);
  return true;
}

bool CTempNodeManager::SetGraphPoint(CGeoType* geometry, CAnyObject* object, CTerminalRouteNode& terminal) {
  if (!geometry) return false;
  CRect box;
  if (!geometry->GetMbr(box)) return false;
  TCoord cx = 0, cy = 0;
  box.GetCenterPoint(cx, cy);
  CPtr<CGeoPoint> graphPoint;
  CPtr<CGraphNode> node;
  if (!SetGraphPoint(TPoint(cx, cy), graphPoint, node)) return false;
  terminal.SetGraphPoint(graphPoint.Get());
  CPtr<CGeoPoint> centre(new CGeoPoint(cx, cy));
  terminal.SetMapPoint(centre.Get());
  terminal.SetRealNode(node.Get());
  terminal.SetNameObject(object);
  return true;
}

void CTempNodeManager::FindNearNodes(TPoint p, int32_t radius, CPtrArray<CGraphNode>& nodes, double* distance) {
  double toTemp = DBL_MAX, toGraph = DBL_MAX;
  CPoint at(p.x, p.y);
  CPtrArray<CGraphNode> temp, graph;
  m_TempNodeIndex.SelectByPoint(&at, &temp, radius, &toTemp, true);
  if (m_Graph) m_Graph->GetNearestNodes(&at, radius, graph, &toGraph);
  // A stored node as near as a temporary one wins.
  CPtrArray<CGraphNode>& chosen = toTemp < toGraph ? temp : graph;
  for (uint32_t i = 0; i < chosen.GetCount(); ++i) nodes.Append(chosen.GetAt(i));
  if (distance) *distance = toTemp < toGraph ? toTemp : toGraph;
}

void CTempNodeManager::FindNearEdges(TPoint p, int32_t radius, CPtrArray<CGraphEdge>& edges, double* distance) {
  CollectNearEdges(p, radius, edges, distance, false);
}

void CTempNodeManager::CollectNearEdges(TPoint p, int32_t radius, CPtrArray<CGraphEdge>& edges, double* distance,
                                        bool withLocked) {
  double toTemp = DBL_MAX, toGraph = DBL_MAX;
  CPoint at(p.x, p.y);
  CPtrArray<CGraphEdge> temp, graph;
  m_TempEdgeIndex.SelectByPoint(&at, &temp, radius, &toTemp, true);
  if (m_Graph) {
    m_Graph->GetNearestEdges(&at, radius, graph, &toGraph);
    if (!withLocked)
      for (uint32_t k = graph.GetCount(); k-- > 0;)
        if (m_Graph->IsLock(graph.GetAt(k))) graph.DoDelete(k);
  }
  if (graph.GetCount() == 0) toGraph = DBL_MAX;
  if (toGraph <= toTemp)
    for (uint32_t i = 0; i < graph.GetCount(); ++i) edges.Append(graph.GetAt(i));
  if (toGraph >= toTemp)
    for (uint32_t k = temp.GetCount(); k-- > 0;) edges.Append(temp.GetAt(k));
  if (distance) *distance = toTemp < toGraph ? toTemp : toGraph;
}

// --- temporary nodes and edges ---

bool CTempNodeManager::IsTempNode(CGraphNode* node) { return node && m_TempNodes.IsExist(node); }

CGraphNode* CTempNodeManager::CreateTempNode(CGeoPoint* graphPoint) {
  // 1.
  if (!graphPoint || !m_Graph || !m_Open) return nullptr;
  TPoint pt(graphPoint->GetX(), graphPoint->GetY());
  // 2.
  {
    CPtrArray<CGraphNode> near;
    CPoint at(pt.x, pt.y);
    if (m_TempNodeIndex.SelectByPoint(&at, &near, kSameSpot, nullptr, true) && near.GetCount() > 0)
      return near.GetAt(0);
  }
  // 3.
  CPtrArray<CGraphEdge> edges;
  FindNearEdges(pt, m_EdgeRadius, edges);
  if (edges.GetCount() == 0) return nullptr;
  // 4. The halves of the first edge serve only the edges along the same polyline
  // object: its other direction, or the temporary halves of both. Another road just
  // as near keeps its edges: joining it through this road's geometry would invent a
  // connection.
  CPtr<CGraphNode> node;
  CPtr<CPolyline> first(new CPolyline), second(new CPolyline);
  first->SetAsNotSerializable(true);
  second->SetAsNotSerializable(true);
  CPolyline* shared = nullptr;
  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    CGraphEdge* e = edges.GetAt(i);
    if (!node) {
      // 4.1.
      node = SplitEdgeAtPoint(e, pt, first.Get(), second.Get());
      shared = e->GetPolyline();
      m_TempNodes.Append(node.Get());
      m_Graph->CGraph::AppendNode(node.Get());
      m_TempNodeIndex.Append(node.Get(), 0, false);
    } else if (e->GetPolyline() != shared) {
      continue;
    }
    ReplaceEdge(e, node.Get(), first.Get(), second.Get());
  }
  // 5.
  return node.Get();
}

void CTempNodeManager::ReplaceEdge(CGraphEdge* e, CGraphNode* node, CPolyline* first, CPolyline* second) {
  // 4.2.
  CPtr<CGraphNode> from(e->GetNodeFrom());
  CPtr<CGraphNode> to(e->GetNodeTo());
  if (!from || !to) return;
  // 4.3. Each change is listed before it is made, so DoRelease finds it.
  if (CTempEdge::IsTempEdge(e)) {
    static_cast<CTempEdge*>(e)->Detach();
    m_TempEdgeIndex.Delete(e, false);
  } else {
    m_LockedEdges.Append(e);
    m_LockFilter->ExcludeEdge(e);
  }
  // 4.4.
  CPtr<CTempEdge> t1(new CTempEdge), t2(new CTempEdge);
  for (CTempEdge* t : {t1.Get(), t2.Get()}) {
    t->SetAsNotSerializable(true);
    t->SetRealEdge(e);
    m_TempEdges.Append(t);
  }
  t1->Attach(from.Get(), node);
  t2->Attach(node, to.Get());
  // 4.5.
  const uint32_t position = m_Graph->GetEdges()->GetCount();
  t1->SetRecordIndex(position);
  t2->SetRecordIndex(position);
  // 4.6.
  int32_t at = 0;
  const bool firstFromStart = first->GetPoints()->Find(from->GetX(), from->GetY(), at, 0);
  t1->SetPolyline(firstFromStart ? first : second, m_Graph.Get());
  t2->SetPolyline(firstFromStart ? second : first, m_Graph.Get());
  // 4.7.
  m_TempEdgeIndex.Append(t1.Get(), 0, false);
  m_TempEdgeIndex.Append(t2.Get(), 0, false);
}

CGraphNode* CTempNodeManager::SplitEdgeAtPoint(CGraphEdge* e, TPoint& pt, CPolyline* first, CPolyline* second) {
  CPolyline* line = e->GetPolyline();
  int32_t segment = 0, nx = pt.x, ny = pt.y;
  if (line && line->GetPoints()->GetCount() > 0) line->Distance(pt.x, pt.y, &segment, &nx, &ny);
  pt = TPoint(static_cast<TCoord>(nx), static_cast<TCoord>(ny));
  if (line) SplitPolyline(line, CPoint(pt.x, pt.y), static_cast<uint32_t>(segment), first, second);
  auto* node = new CGraphNode;
  node->SetAsNotSerializable(true);
  node->SetValue(pt.x, pt.y);
  return node;
}

}  // namespace gnx
