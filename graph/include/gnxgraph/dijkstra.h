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
// One label per node, indexed by the node's m_Index, is in use during a search only;
// the labels' memory stays from one search to the next, and a label counts as reached
// only when it carries the current search's stamp, so a search starts without sweeping
// every node. Queue positions and its count are 32 bits, so any graph the kernel holds
// can be searched. A record whose to-node is missing or whose index is not below the
// node count (damaged map data) is skipped.
//
// Following a record costs the resolution of its to-node, only to learn that node's
// m_Index, and expanding a node the resolution of its element in the node array. The
// search keeps what it learned, from one Run to the next on the same graph, beside
// each node's label: the node itself with the array element's 8 bytes it was resolved
// from, and per record the to-node's index with the reference's 8 bytes. Where the
// bytes are still the same, the node and the index are taken as learned; anything
// else is resolved again. All of it is forgotten when another graph is searched or
// CGraphNode::GetIndexEpoch moves (an index changed, or a node left memory, so the
// same bytes might name another node or index). Weights and the lock filter are read
// from the records every time.
//
// Lives on the kernel heap; never registered, never stored.
#pragma once

#include <cstdint>

#include "gnx/array.h"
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
  uint32_t Stamp = 0;  // the search that reached the label; the fields above hold for it only

  // Kept from one search to the next (see CDijkstra): the node, resolved from the node
  // array's element whose bytes are NodeBytes (0: not learned), and where its records'
  // targets are kept: TargetsCount of them from TargetsFirst. RecordsHint is where the
  // node's records were last seen; it is only ever prefetched, never read, as the
  // records may have moved since.
  uint64_t NodeBytes = 0;
  CGraphNode* Node = nullptr;
  const void* RecordsHint = nullptr;
  uint32_t TargetsFirst = 0;
  uint32_t TargetsCount = 0;
};

// What a search learned about one record: its to-node's index, read through the
// reference whose 8 bytes are kept in To (0: nothing learned).
struct TDijkstraTarget {
  uint64_t To = 0;
  uint32_t Index = 0;
};

// One heap slot: the label and a copy of its Cost, so that sifting compares costs side
// by side in the heap instead of reaching into labels spread over the whole graph.
struct TDijkstraQueueSlot {
  TDijkstraLabel* Label = nullptr;
  int32_t Cost = 0;
};

// A min-heap of labels by Cost (signed) in slots 1 to Count; slot 0 unused. A slot's
// cost is taken from its label by Push and Update.
class CDijkstraQueue : public CBuffer<TDijkstraQueueSlot> {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  CDijkstraQueue();
  ~CDijkstraQueue() override = default;
  CDijkstraQueue(const CDijkstraQueue&) = delete;
  CDijkstraQueue& operator=(const CDijkstraQueue&) = delete;

  // Room for n labels, nothing queued.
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
  TDijkstraLabel* At(uint32_t p) const { return GetBuffer()[p].Label; }

 private:
  void SiftUp(uint32_t p);
  void SiftDown(uint32_t p);

  uint32_t m_Count = 0;
};

class CDijkstra : public CAnyObject {
 public:
  CDijkstra();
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
  uint32_t GetLabelCount() const { return m_LabelCount; }

 private:
  void Init(CGraph* graph, uint32_t nodes);
  void ReleaseLabels() { m_LabelCount = 0; }
  // The label of the node at position index, null past the labels; one not reached in
  // this search is made fresh first.
  TDijkstraLabel* GetLabel(uint32_t index) {
    if (index >= m_LabelCount) return nullptr;
    TDijkstraLabel* label = &m_Labels[index];
    if (label->Stamp != m_Stamp) {
      label->HeapIndex = 0;
      label->NodeIndex = 0;
      label->Cost = 0;
      label->PrevNode = TDijkstraLabel::kNoNode;
      label->PrevEdge = 0;
      label->IsFinal = false;
      label->Stamp = m_Stamp;
    }
    return label;
  }
  // Forgets everything kept from earlier searches (see above).
  void ForgetLearned(uint64_t epoch);
  // The kept targets of the node's records (label's node), made room for when the node
  // is new to them or its record count changed.
  TDijkstraTarget* TargetsOf(TDijkstraLabel* label, uint32_t records);
  // Asks for the memory that expanding the label's node will read first.
  void Prefetch(const CArray<CGraphNode>* nodes, const TDijkstraLabel* label) const;
  // The node at position index of the array (label's node): the kept one while the
  // element's bytes are those it was learned from, else resolved and kept.
  CGraphNode* NodeAt(CArray<CGraphNode>* nodes, TDijkstraLabel* label, uint32_t index);

  CVector<TDijkstraLabel> m_Labels;
  uint32_t m_LabelCount = 0;
  uint32_t m_Stamp = 0;
  CDijkstraQueue m_Queue;
  // What was learned (see above) holds for m_TargetsGraph while the index epoch stays
  // m_TargetsEpoch.
  CVector<TDijkstraTarget> m_Targets;
  const CGraph* m_TargetsGraph = nullptr;
  uint64_t m_TargetsEpoch = 0;
  uint32_t m_PathWeight = 0;
  CPtr<CGraphNode> m_StartNode;
  CPtr<CGraphNode> m_FinishNode;
};

}  // namespace gnx
