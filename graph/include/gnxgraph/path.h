// CPath: the result of one shortest-path search, the edges from the start node to the
// finish node on one graph. The search fills it from the finish backwards; its user
// reverses it into travel order. An in-memory object only: never registered, never
// stored. It is an edge whose end nodes are the path's first and last node; the edge's
// own fields (polyline, from-node, record position) stay empty.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnxgraph/graph_edge.h"

namespace gnx {

class CGraph;

class CPath : public CGraphEdge {
 public:
  CPath() = default;
  ~CPath() override = default;
  CPath(const CPath&) = delete;
  CPath& operator=(const CPath&) = delete;

  uint32_t GetEdgeCount() const { return m_Edges.GetCount(); }
  // Null at or past the count.
  CGraphEdge* GetEdge(uint32_t position) const { return m_Edges.GetAt(position); }
  void Append(CGraphEdge* edge) { m_Edges.Append(edge); }
  // The edges removed and both end nodes emptied; the graph stays.
  void Clear();
  // The edges in the opposite order; the end nodes stay as they are.
  void Reverse();

  CGraph* GetGraph() const { return m_Graph.Get(); }
  void SetGraph(CGraph* graph) { m_Graph = graph; }
  void SetNodeFrom(CGraphNode* node);
  void SetNodeTo(CGraphNode* node);

  // Same graph, same edge count, and edge by edge (from the last) the same object, or
  // both without a polyline, or both with polylines of equal points: the two directions
  // of one road, sharing their polyline, match.
  bool IsEqual(CPath* other);
  // m_Weight = the sum of the edges' weights (a temporary edge's own), 32 bits.
  void CalculteWeight();
  uint32_t GetTotalWeight() const { return m_Weight; }
  // The sum of the edges' lengths: metres with a projection, map units without.
  double GetLengthInMeters(CAnyProjection* projection);

  // --- edge slots ---
  CGraphNode* GetNodeTo() override { return m_NodeTo.IsExist() ? m_NodeTo.Get() : nullptr; }
  CGraphNode* GetNodeFrom() override { return m_NodeFrom.IsExist() ? m_NodeFrom.Get() : nullptr; }

 private:
  CArray<CGraphEdge> m_Edges;
  CPtr<CGraph> m_Graph;
  CRef<CGraphNode> m_NodeTo;
  CRef<CGraphNode> m_NodeFrom;
  uint32_t m_Weight = 0;
};

}  // namespace gnx
