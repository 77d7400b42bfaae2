// The shortest-path search over the graph's records and its label queue.
#include "gnx/dijkstra.h"

#include <cstring>

#include "gnx/graph.h"
#include "gnx/graph_node.h"
#include "gnx/path.h"

namespace gnx {

// --- queue ---

CDijkstraQueue::CDijkstraQueue() {
  SetAsNotSerializable(true);
  Reserve(10);
}

void CDijkstraQueue::Reset(uint32_t n) {
  const uint32_t bytes = (n + 1) * static_cast<uint32_t>(sizeof(TDijkstraLabel*));
  Resize(bytes, true);
  std::memset(CAnyBuffer::GetBuffer(), 0, bytes);
  m_Count = 0;
}

// Both sifts carry the moving label in hand and shift the others into the hole: the
// same comparisons as swapping it step by step, with one write per level.
void CDijkstraQueue::SiftUp(uint32_t p) {
  TDijkstraLabel** a = GetBuffer();
  TDijkstraLabel* moving = a[p];
  while (p > 1 && moving->Cost < a[p / 2]->Cost) {
    a[p] = a[p / 2];
    a[p]->HeapIndex = p;
    p /= 2;
  }
  a[p] = moving;
  moving->HeapIndex = p;
}

void CDijkstraQueue::SiftDown(uint32_t p) {
  TDijkstraLabel** a = GetBuffer();
  TDijkstraLabel* moving = a[p];
  while (p <= m_Count / 2) {
    uint32_t c = 2 * p;
    // Equal children: the right one.
    if (c != m_Count && !(a[c]->Cost < a[c + 1]->Cost)) c = c + 1;
    if (moving->Cost <= a[c]->Cost) break;
    a[p] = a[c];
    a[p]->HeapIndex = p;
    p = c;
  }
  a[p] = moving;
  moving->HeapIndex = p;
}

void CDijkstraQueue::Push(TDijkstraLabel* label) {
  ++m_Count;
  // Reset sized the array for every node; growing is a safeguard only.
  if (m_Count >= GetCount()) Append(nullptr);
  GetBuffer()[m_Count] = label;
  label->HeapIndex = m_Count;
  SiftUp(m_Count);
}

TDijkstraLabel* CDijkstraQueue::PopMin() {
  if (m_Count == 0) return nullptr;
  TDijkstraLabel** a = GetBuffer();
  TDijkstraLabel* first = a[1];
  if (m_Count != 1) {
    a[1] = a[m_Count];
    --m_Count;
    a[1]->HeapIndex = 1;
    SiftDown(1);
  } else {
    --m_Count;
  }
  return first;
}

uint32_t CDijkstraQueue::Find(const TDijkstraLabel* label) const {
  const uint32_t p = label->HeapIndex;
  if (m_Count == 0 || p == 0 || p > m_Count) return kNotFound;
  return GetBuffer()[p] == label ? p : kNotFound;
}

void CDijkstraQueue::Update(uint32_t p) {
  if (p == 0 || p > m_Count) return;
  SiftUp(p);
  SiftDown(p);
}

// --- search ---

void CDijkstra::Init(uint32_t nodes) {
  m_Labels.SetSize(0);
  m_Labels.Reserve(nodes + 1);
  m_Labels.SetSize(nodes, TDijkstraLabel());
  m_PathWeight = 0;
  m_Queue.Reset(nodes);
}

bool CDijkstra::Run(CGraph* graph, CPath* path) {
  if (!graph || !path) return false;
  // 1-2. The lock filter held for the search; the weights brought up to date.
  CPtr<CSubGraph> lock(graph->GetLockFilter());
  if (!graph->CheckValid()) return false;
  // 3. Both terminals, and nodes of this graph: their m_Index picks their labels.
  if (!m_StartNode.IsExist() || !m_FinishNode.IsExist()) return false;
  CArray<CGraphNode>* nodes = graph->GetNodes();
  const uint32_t n = nodes->GetCount();
  CGraphNode* start = m_StartNode.Get();
  CGraphNode* finish = m_FinishNode.Get();
  for (CGraphNode* terminal : {start, finish})
    if (terminal->GetIndex() >= n || nodes->GetAt(terminal->GetIndex()) != terminal) return false;

  // 4-5.
  Init(n);
  GetLabel(start->GetIndex())->IsFinal = true;
  CPtr<CGraphNode> current(start);

  // 6. Held in a CPtr while its records are read: loading a node may run a heap pass.
  while (current.Get() != finish) {
    const uint32_t from = current->GetIndex();
    const int32_t base = GetLabel(from)->Cost;
    for (uint32_t i = current->GetTopoEdgeCount(); i-- > 0;) {
      const TTopoEdge* r = current->GetTopoEdge(i);
      if (!lock->IsEdgeIncluded(*r)) continue;
      CGraphNode* target = r->GetNodeTo();
      TDijkstraLabel* label = target ? GetLabel(target->GetIndex()) : nullptr;
      if (!label || label->IsFinal) continue;
      // Signed 32-bit sums, wrapping rather than overflowing.
      const int32_t cost = static_cast<int32_t>(static_cast<uint32_t>(base) + r->m_Weight);
      if (label->PrevNode != TDijkstraLabel::kNoNode) {
        if (label->Cost > cost) {
          const uint32_t p = m_Queue.Find(label);
          label->Cost = cost;
          label->PrevNode = from;
          label->PrevEdge = static_cast<uint8_t>(i);
          m_Queue.Update(p);
        }
      } else {
        label->PrevNode = from;
        label->PrevEdge = static_cast<uint8_t>(i);
        label->Cost = cost;
        label->NodeIndex = target->GetIndex();
        m_Queue.Push(label);
      }
    }
    // A node whose m_Index names another position (damaged data) is not expanded.
    CGraphNode* node = nullptr;
    while (!node) {
      TDijkstraLabel* next = m_Queue.PopMin();
      if (!next) {
        ReleaseLabels();
        return false;
      }
      next->IsFinal = true;
      node = nodes->GetAt(next->NodeIndex);
      if (node && node->GetIndex() != next->NodeIndex) node = nullptr;
    }
    current = node;
  }

  // 7. From the finish back to the start.
  path->SetGraph(graph);
  path->Clear();
  current = finish;
  while (current.Get() != start) {
    const TDijkstraLabel* label = GetLabel(current->GetIndex());
    current = nodes->GetAt(label->PrevNode);
    const TTopoEdge* r = current->GetTopoEdge(label->PrevEdge);
    m_PathWeight += r->m_Weight;
    path->Append(r->GetEdge());
  }
  ReleaseLabels();
  return true;
}

}  // namespace gnx
