// CGeoGraph: the road graph as a map database keeps it. A CGraph that also knows where
// its nodes and edges lie: two R-trees (gnxgeo/geo_index.h), one over the nodes (a node is
// its own point geometry) and one over the edges keyed by their field "m_Polyline",
// kept in step with every change. It answers the geometric questions of routing and
// guidance (nearest nodes, edges or either; the edge a moving vehicle is on; the
// other direction of a road), draws itself (usable edges, blocked edges dashed, nodes)
// and holds the name strategy of its routes.
//
// "Nearest" answers every object at the smallest distance (ties kept). A heading is in
// compass degrees; the largest double stands for none.
//
// Stored form: the graph's, then m_NodeGeoIndex, m_EdgeGeoIndex and m_NameStrategy as
// references (8 bytes each). m_GroupIndex and m_AllowDrawing are not stored. A form
// cut short answers false with the graph unchanged.
#pragma once

#include <cstdint>

#include "gnx/btree_index.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnxgeo/geo_index.h"
#include "gnxgraph/graph.h"

namespace gnx {

class CPoint;
class CPolyline;

class CGeoGraph : public CGraph {
 public:
  CGeoGraph();
  ~CGeoGraph() override;
  CGeoGraph(const CGeoGraph&) = delete;
  CGeoGraph& operator=(const CGeoGraph&) = delete;

  CGeoIndex* GetNodeIndex() { return m_NodeGeoIndex.Get(); }
  CGeoIndex* GetEdgeIndex() { return m_EdgeGeoIndex.Get(); }
  bool IsAllowDrawing() const { return m_AllowDrawing; }
  void SetAllowDrawing(bool allow) { m_AllowDrawing = allow; }

  // The edge's polyline replaced, its weight recomputed, the edge index kept in step.
  // Nothing when either is null.
  void SetPolyline(CGraphEdge* edge, CPolyline* polyline);
  // The node moved, the node index kept in step; its edges' polylines stay. Nothing
  // for null or for the node's own place.
  void SetCoords(CGraphNode* node, TCoord x, TCoord y);

  // The nodes (edges) nearest to the point within radius; distance (may be null) gets
  // their distance, or the largest double when none.
  bool GetNearestNodes(CPoint* point, int32_t radius, CPtrArray<CGraphNode>& nodes, double* distance);
  bool GetNearestEdges(CPoint* point, int32_t radius, CPtrArray<CGraphEdge>& edges, double* distance);
  // The nearest edges or nodes, edges first (and only) when they are at least as near.
  bool GetNearestItems(CPoint* point, int32_t radius, CAnyPtrArray& items);
  // The edges whose polylines meet the geometry.
  bool GetNearestEdges(CGeoType* geometry, CPtrArray<CGraphEdge>& edges);
  // The usable edge within radius whose compass bearing is nearest the heading; on
  // equal differences the lowest position of the index's answer. Null when none.
  CGraphEdge* GetNearestEdgeConsideringAngle(CPoint& point, int32_t radius, double heading);
  // The edge running the other way along the same polyline object; null when none.
  CGraphEdge* GetBackwardsEdge(CGraphEdge* edge);

  // The strategy that names this graph's routes (its class comes with route naming).
  void SetNameStrategy(CAnyObject* strategy);
  CAnyObject* GetNameStrategy() { return m_NameStrategy.IsExist() ? m_NameStrategy.Get() : nullptr; }

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGraph::GetPreferredSize() + 24; }

  // --- geometry slots ---
  // The CRect form's answer copied; always true.
  bool GetMbr(TRect& rect) override;
  // The union of both indexes' rectangles; false (rectangle left empty) when both hold
  // nothing.
  bool GetMbr(CRect& rect) override;
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  // The closed bounding rectangles overlap; the kind is not written.
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;

  // --- graph slots: the graph's, then the indexes ---
  void AppendNode(CGraphNode* node) override;
  void InsertNode(uint32_t position, CGraphNode* node) override;
  bool AppendEdge(CGraphEdge* edge, CGraphNode* from, CGraphNode* to, const TTopoEdge* record) override;
  bool RemoveNode(CGraphNode* node) override;
  bool RemoveEdge(CGraphEdge* edge) override;
  // Through the edge index around the node (the square +-1).
  void GetEdgesPointedTo(CGraphNode* node, CPtrArray<CGraphEdge>& edges) override;

 protected:
  CRef<CGeoIndex> m_NodeGeoIndex;
  CRef<CGeoIndex> m_EdgeGeoIndex;
  CRef<CAnyObject> m_NameStrategy;
  CPtr<CBTreeIndex> m_GroupIndex;  // held and released; nothing here consults it
  bool m_AllowDrawing = true;

  GNX_MEMBERS(CGeoGraph);
};

}  // namespace gnx
