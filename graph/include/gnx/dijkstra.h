// CDijkstra: the cheapest directed path between two nodes of a road graph, by
// Dijkstra's algorithm over an array min-heap with decrease-key. An edge costs the
// 16-bit weight of the record through which its from-node reaches it; only records the
// graph's lock filter marks usable are followed; no turn costs, no heuristic.
//
// Equal-cost paths are resolved the same way every time: a node keeps its predecessor
// unless a strictly cheaper one comes; a node's records are examined from the last to
// the first; in the heap a label rises only past a strictly greater parent, and
// sifting down takes the right child on equal costs and stops at an equal child.
//
// One label per node, indexed by the node's m_Index, lives in m_Labels during a search
// only. Queue positions and its count are 32 bits, so any graph the kernel holds can be
// searched. A record whose to-node is missing or whose index is not below the node
// count (damaged map data) is skipped.
//
// Lives on the kernel heap; never registered, never stored.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/vector.h"

namespace gnx {

class CGraph;
class CGraphNode;
class CPath;

struct TDijkstraLabel {
  static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

  uint32_t HeapIndex = 0;  // 1-based position in the heap; written on every push and swap
  uint32_t NodeIndex = 0;  // m_Index of the label's node, written when first reached
  int32_t Cost = 0;
  uint32_t PrevNode = kNoNode;  // m_Index of the predecessor; kNoNode while not reached
  uint8_t PrevEdge = 0;         // the record of the predecessor used to get here
  bool IsFinal = false;
};

// A min-heap of label pointers by Cost (signed) in slots 1 to Count; slot 0 unused.
class CDijkstraQueue : public CBuffer<TDijkstraLabel*> {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  CDijkstraQueue();
  ~CDijkstraQueue() override = default;
  CDijkstraQueue(const CDijkstraQueue&) = delete;
  CDijkstraQueue& operator=(const CDijkstraQueue&) = delete;

  // Room for n labels, every slot null, nothing queued.
  void Reset(uint32_t n);
  uint32_t GetQueued() const { return m_Count; }
  void Push(TDijkstraLabel* label);
  // The cheapest label, taken out; null when nothing is queued.
  TDijkstraLabel* PopMin();
  // The label's heap position; kNotFound when it is not queued.
  uint32_t Find(const TDijkstraLabel* label) const;
  // Restores the heap order around position p after its label's cost fell.
  void Update(uint32_t p);
  // The label at heap position p (1 to GetQueued()).
  TDijkstraLabel* At(uint32_t p) const { return GetBuffer()[p]; }

 private:
  void SiftUp(uint32_t p);
  void SiftDown(uint32_t p);

  uint32_t m_Count = 0;
};

class CDijkstra : public CAnyObject {
 public:
  CDijkstra() = default;
  ~CDijkstra() override = default;
  CDijkstra(const CDijkstra&) = delete;
  CDijkstra& operator=(const CDijkstra&) = delete;

  // REQUIRES: nodes of the graph that Run searches.
  void SetStartNode(CGraphNode* node) { m_StartNode = node; }
  void SetFinishNode(CGraphNode* node) { m_FinishNode = node; }

  // Searches from the start to the finish node. True: the path holds the graph and the
  // edges from the finish back to the start, and GetPathWeight their weights' sum.
  // False, the path untouched, when a terminal is missing or not a node of the graph,
  // or the finish cannot be reached over usable edges.
  bool Run(CGraph* graph, CPath* path);
  uint32_t GetPathWeight() const { return m_PathWeight; }
  // The labels of a search in progress; empty between searches.
  uint32_t GetLabelCount() const { return m_Labels.GetCount(); }

 private:
  void Init(uint32_t nodes);
  void ReleaseLabels() { m_Labels.SetSize(0); }
  // The label of the node at position index, null past the labels.
  TDijkstraLabel* GetLabel(uint32_t index) { return index < m_Labels.GetCount() ? &m_Labels[index] : nullptr; }

  CVector<TDijkstraLabel> m_Labels;
  CDijkstraQueue m_Queue;
  uint32_t m_PathWeight = 0;
  CPtr<CGraphNode> m_StartNode;
  CPtr<CGraphNode> m_FinishNode;
};

}  // namespace gnx
