// CTempEdge: an edge that stands in for part of a road during one route search. The
// search's start or finish lies between two nodes; the road edge there (the real edge)
// is replaced, for that search only, by temporary edges to and from a temporary node.
// A temporary edge has its own end nodes and weight, answers with its real edge's
// priorities, and is blocked and tested for blocking through it (gnxgraph/graph.h). Its real
// edge may itself be temporary (an edge split twice); GetRealEdge follows the chain to
// the road edge.
//
// It is hooked into its from-node's records (Attach) and unhooked (Detach) with the
// node marked not serialisable meanwhile, so the open transaction never records the
// node: nothing temporary reaches the database.
//
// Stored form: the edge's, then m_RealEdge, m_NodeTo, m_NodeFrom as full references
// (8 bytes each), then m_Weigth u32. A form cut short answers false with the edge
// unchanged.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/graph_node.h"

namespace gnx {

class CTempEdge : public CGraphEdge {
 public:
  CTempEdge() = default;
  ~CTempEdge() override = default;
  CTempEdge(const CTempEdge&) = delete;
  CTempEdge& operator=(const CTempEdge&) = delete;

  // True when the edge is exactly a temporary edge (not of a class derived from it).
  static bool IsTempEdge(const CGraphEdge* edge);

  // The first edge along the chain of real edges that is not temporary; null when
  // this edge has no real edge.
  CGraphEdge* GetRealEdge();
  void SetRealEdge(CGraphEdge* edge);
  void SetNodeFrom(CGraphNode* node);
  void SetNodeTo(CGraphNode* node);

  // Hooks the edge into from with a copy of the real edge's record (index, weight,
  // priorities) naming this edge and leading to to. REQUIRES: a real edge that belongs
  // to its from-node. False when from is full (nothing changes).
  bool Attach(CGraphNode* from, CGraphNode* to);
  // Takes the edge's record out of its from-node again.
  void Detach();
  // The record's index, without a change guard.
  void SetRecordIndex(uint32_t index);
  // The edge's polyline and, from it, its own weight (the graph's mode, the real
  // edge's priorities).
  void SetPolyline(CPolyline* polyline, CGraph* graph);

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGraphEdge::GetPreferredSize() + 28; }

  // --- edge slots ---
  CGraphNode* GetNodeTo() override;
  CGraphNode* GetNodeFrom() override;
  uint32_t GetWeight() override { return m_Weigth; }
  // The real edge's; 0 and nothing without one.
  uint16_t GetPriority(bool high) override;
  void SetPriority(uint16_t value, bool high) override;

 protected:
  CRef<CGraphEdge> m_RealEdge;
  CRef<CGraphNode> m_NodeTo;
  CRef<CGraphNode> m_NodeFrom;
  uint32_t m_Weigth = 0;

  GNX_MEMBERS(CTempEdge);
};

}  // namespace gnx
