// CGraphNode: a point of the road graph where edges meet. It keeps one record
// (TTopoEdge, gnxgraph/graph_edge.h) per edge leaving it, in insertion order, and its
// position m_Index in the graph's node array (all ones in a new node).
//
// Stored form: the point's (x i16, y i16), the record count u32, each record, m_Index
// u32. The whole form is measured against the bytes left before anything is read, so a
// form cut short answers false with the node unchanged.
#pragma once

#include <cstdint>

#include "gnx/vector.h"
#include "gnxgeo/geo_point.h"
#include "gnxgraph/graph_edge.h"

namespace gnx {

class CGraphNode : public CGeoPoint {
 public:
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
  // Positions are one byte and 255 marks a removed edge, so a node holds at most 255.
  static constexpr uint32_t kMaxTopoEdges = 255;

  CGraphNode() = default;
  ~CGraphNode() override;
  CGraphNode(const CGraphNode&) = delete;
  CGraphNode& operator=(const CGraphNode&) = delete;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // The bytes of the whole node form at the stream's position (which is kept); false
  // when the stream does not hold one. Lets derived forms check everything up front.
  static bool MeasureStoredForm(CStream* stream, uint32_t& size);
  // That of any object: the point's own inscription is not wanted for a node.
  bool GetInscription(CString& text) override { return CAnyObject::GetInscription(text); }
  using CAnyObject::GetInscription;

  uint32_t GetIndex() const { return m_Index; }
  void SetIndex(uint32_t index);
  // A process-wide count that moves whenever some node's m_Index may have changed
  // (SetIndex, a node read again over its old state) and whenever a node leaves
  // memory. While it stands still, a reference that reached a node of some index
  // still reaches a node of that index, so a search may keep what it learned.
  static uint64_t GetIndexEpoch();

  uint32_t GetTopoEdgeCount() const { return m_arEdges.GetCount(); }
  // Null at or past the count.
  TTopoEdge* GetTopoEdge(uint32_t i) { return i < m_arEdges.GetCount() ? &m_arEdges[i] : nullptr; }
  // The edge of record i, loaded on demand; null past the count.
  CGraphEdge* GetGraphEdge(uint32_t i);
  bool IsEdgeExist(CGraphEdge* edge);
  // Appends a copy and answers its position; kMaxTopoEdges when the node is full (then
  // nothing changes).
  uint32_t AppendTopoEdge(const TTopoEdge& record);
  // Takes the edge's record out and gives the later edges their new positions; false
  // when no record names the edge.
  bool RemoveTopoEdge(CGraphEdge* edge);

 private:
  CVector<TTopoEdge> m_arEdges;
  uint32_t m_Index = kNoIndex;

  GNX_MEMBERS(CGraphNode);
};

}  // namespace gnx
