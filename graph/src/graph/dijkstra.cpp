// The shortest-path search over the graph's records and its label queue.
#include "gnxgraph/dijkstra.h"

#include "gnxgraph/graph.h"
#include "gnxgraph/graph_node.h"
#include "gnxgraph/path.h"

namespace gnx {

// --- queue ---

CDijkstraQueue::CDijkstraQueue() {
  SetAsNotSerializable(true);
  Reserve(10);
}

void CDijkstraQueue::Reset(uint32_t n) {
  // Slots past the count are never read, so what earlier searches left there stays.
  const uint32_t bytes = (n + 1) * static_cast<uint32_t>(sizeof(TDijkstraQueueSlot));
  if (GetSize() != bytes) Resize(bytes, true);
  m_Count = 0;
}

// Both sifts carry the moving slot in hand and shift the others into the hole: the
// same comparisons as swapping it step by step, with one write per level.
void CDijkstraQueue::SiftUp(uint32_t p) {
  TDijkstraQueueSlot* a = GetBuffer();
  const TDijkstraQueueSlot moving = a[p];
  while (p > 1 && moving.Cost < a[p / 2].Cost) {
    a[p] = a[p / 2];
    a[p].Label->HeapIndex = p;
    p /= 2;
  }
  a[p] = moving;
  moving.Label->HeapIndex = p;
}

void CDijkstraQueue::SiftDown(uint32_t p) {
  TDijkstraQueueSlot* a = GetBuffer();
  const TDijkstraQueueSlot moving = a[p];
  const uint32_t count = m_Count;
  while (p <= count / 2) {
    uint32_t c = 2 * p;
    // Equal children: the right one.
    if (c != count && !(a[c].Cost < a[c + 1].Cost)) c = c + 1;
    if (moving.Cost <= a[c].Cost) break;
    a[p] = a[c];
    a[p].Label->HeapIndex = p;
    p = c;
  }
  a[p] = moving;
  moving.Label->HeapIndex = p;
}

void CDijkstraQueue::Push(TDijkstraLabel* label) {
  ++m_Count;
  // Reset sized the array for every node; growing is a safeguard only.
  if (m_Count >= GetCount()) Append(TDijkstraQueueSlot());
  GetBuffer()[m_Count] = {label, label->Cost};
  label->HeapIndex = m_Count;
  SiftUp(m_Count);
}

TDijkstraLabel* CDijkstraQueue::PopMin() {
  if (m_Count == 0) return nullptr;
  TDijkstraQueueSlot* a = GetBuffer();
  TDijkstraLabel* first = a[1].Label;
  if (m_Count != 1) {
    a[1] = a[m_Count];
    --m_Count;
    a[1].Label->HeapIndex = 1;
    SiftDown(1);
  } else {
    --m_Count;
  }
  return first;
}

uint32_t CDijkstraQueue::Find(const TDijkstraLabel* label) const {
  const uint32_t p = label->HeapIndex;
  if (m_Count == 0 || p == 0 || p > m_Count) return kNotFound;
  return GetBuffer()[p].Label == label ? p : kNotFound;
}

void CDijkstraQueue::Update(uint32_t p) {
  if (p == 0 || p > m_Count) return;
  TDijkstraQueueSlot& slot = GetBuffer()[p];
  slot.Cost = slot.Label->Cost;
  SiftUp(p);
  SiftDown(p);
}

// --- search ---

CDijkstra::CDijkstra() {
  // Working memory of the search, never stored.
  m_Labels.SetAsNotSerializable(true);
  m_Targets.SetAsNotSerializable(true);
}

void CDijkstra::ForgetLearned(uint64_t epoch) {
  for (uint32_t i = 0; i < m_Labels.GetCount(); ++i) {
    TDijkstraLabel& label = m_Labels[i];
    label.NodeBytes = 0;
    label.Node = nullptr;
    label.RecordsHint = nullptr;
    label.TargetsFirst = label.TargetsCount = 0;
  }
  m_Targets.SetSize(0);
  m_TargetsEpoch = epoch;
}

void CDijkstra::Init(CGraph* graph, uint32_t nodes) {
  // A new stamp makes every label fresh; only when the stamps run round are they all
  // cleared, so that an old one cannot pass for the new search's.
  if (++m_Stamp == 0) {
    for (uint32_t i = 0; i < m_Labels.GetCount(); ++i) m_Labels[i].Stamp = 0;
    m_Stamp = 1;
  }
  if (m_Labels.GetCount() < nodes) {
    m_Labels.Reserve(nodes + 1);
    m_Labels.SetSize(nodes, TDijkstraLabel());
  }
  m_LabelCount = nodes;
  m_PathWeight = 0;
  m_Queue.Reset(nodes);
  const uint64_t epoch = CGraphNode::GetIndexEpoch();
  if (graph != m_TargetsGraph || epoch != m_TargetsEpoch) {
    ForgetLearned(epoch);
    m_TargetsGraph = graph;
  }
}

TDijkstraTarget* CDijkstra::TargetsOf(TDijkstraLabel* label, uint32_t records) {
  if (label->TargetsCount != records) {
    // A node met for the first time, or whose records came or went: fresh room at the
    // end (what the old room held is left unused until everything is forgotten).
    const uint32_t first = m_Targets.GetCount();
    if (m_Targets.GetCapacity() < first + records) m_Targets.Reserve(2 * (first + records));
    m_Targets.SetSize(first + records, TDijkstraTarget());
    label->TargetsFirst = first;
    label->TargetsCount = records;
  }
  return records ? &m_Targets[label->TargetsFirst] : nullptr;
}

namespace {

// The reference's 8 bytes as one number: identical bytes name the same object.
uint64_t ReferenceBytes(const CAbstractRef& ref) {
  const CObjectID id = ref.GetObjectID();
  return uint64_t(id.GetLow32()) | (uint64_t(id.GetBaseID()) << 32) | (uint64_t(id.GetFlags()) << 48);
}

// The bytes of the array's element at position i (< count).
uint64_t ElementBytes(const CAnyArray* array, uint32_t i) {
  const auto* elements = static_cast<const CAbstractRef*>(array->GetMemoryBuffer().GetBuffer());
  return ReferenceBytes(elements[i]);
}

}  // namespace

void CDijkstra::Prefetch(const CArray<CGraphNode>* nodes, const TDijkstraLabel* label) const {
  // The kept node, its array element, its records and their kept targets are wanted at
  // once when the label's node is expanded: asking for them together lets their cache
  // misses overlap. Addresses kept from earlier are only hints here, never read.
  if (label->Node) __builtin_prefetch(label->Node);
  if (label->RecordsHint) __builtin_prefetch(label->RecordsHint);
  if (label->TargetsCount && label->TargetsFirst < m_Targets.GetCount())
    __builtin_prefetch(&m_Targets[label->TargetsFirst]);
  if (label->NodeIndex < nodes->GetCount())
    __builtin_prefetch(static_cast<const char*>(nodes->GetMemoryBuffer().GetBuffer()) +
                       uint64_t(CAnyArray::kElementSize) * label->NodeIndex);
}

CGraphNode* CDijkstra::NodeAt(CArray<CGraphNode>* nodes, TDijkstraLabel* label, uint32_t index) {
  const uint64_t bytes = ElementBytes(nodes, index);
  if (bytes != 0 && bytes == label->NodeBytes && CGraphNode::GetIndexEpoch() == m_TargetsEpoch) return label->Node;
  CGraphNode* node = nodes->GetAt(index);
  // Loading it may have let other nodes go: then nothing kept is believed any more.
  if (CGraphNode::GetIndexEpoch() != m_TargetsEpoch) ForgetLearned(CGraphNode::GetIndexEpoch());
  label->Node = node;
  label->NodeBytes = node ? bytes : 0;
  return node;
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
  Init(graph, n);
  GetLabel(start->GetIndex())->IsFinal = true;
  CPtr<CGraphNode> current(start);

  // 6. Held in a CPtr while its records are read: loading a node may run a heap pass.
  while (current.Get() != finish) {
    const uint32_t from = current->GetIndex();
    TDijkstraLabel* fromLabel = GetLabel(from);
    const int32_t base = fromLabel->Cost;
    const uint32_t count = current->GetTopoEdgeCount();
    TTopoEdge* records = current->GetTopoEdge(0);
    fromLabel->RecordsHint = records;
    // A node left memory or changed its index since: what was learned may name other
    // nodes now, so it is dropped before it is read again.
    if (CGraphNode::GetIndexEpoch() != m_TargetsEpoch) ForgetLearned(CGraphNode::GetIndexEpoch());
    TDijkstraTarget* targets = TargetsOf(fromLabel, count);
    // The queue's first label is most likely the next to be expanded: its memory is
    // asked for now, and what it points to once this node's records are through.
    if (m_Queue.GetQueued()) __builtin_prefetch(m_Queue.At(1));
    // Set when a resolution below let a node go: the rest of this node's records are
    // resolved, and the next expansion forgets what was kept.
    bool distrust = false;
    // Two passes over the records, last to first both times (in batches of at most
    // kBatch): the first learns each usable record's to-node index and asks for that
    // label's memory, so that the labels' cache misses overlap instead of following one
    // another; the second relaxes the same records in the same order.
    constexpr uint32_t kBatch = 256;
    uint32_t steps[kBatch];      // record positions
    uint32_t stepIndex[kBatch];  // their to-nodes' indexes
    for (uint32_t end = count; end > 0;) {
      const uint32_t begin = end > kBatch ? end - kBatch : 0;
      uint32_t stepCount = 0;
      for (uint32_t i = end; i-- > begin;) {
        const TTopoEdge* r = &records[i];
        if (!lock->IsEdgeIncluded(*r)) continue;
        TDijkstraTarget& known = targets[i];
        const uint64_t to = ReferenceBytes(r->m_NodeTo);
        if (to == 0 || known.To != to || distrust) {
          CGraphNode* target = r->GetNodeTo();
          distrust = distrust || CGraphNode::GetIndexEpoch() != m_TargetsEpoch;
          if (!target) {
            known.To = 0;
            continue;
          }
          known.Index = target->GetIndex();
          known.To = to;
        }
        if (known.Index < m_LabelCount) __builtin_prefetch(&m_Labels[known.Index], 1);
        steps[stepCount] = i;
        stepIndex[stepCount++] = known.Index;
      }
      if (begin == 0 && m_Queue.GetQueued()) Prefetch(nodes, m_Queue.At(1));
      for (uint32_t k = 0; k < stepCount; ++k) {
        const uint32_t i = steps[k];
        TDijkstraLabel* label = GetLabel(stepIndex[k]);
        if (!label || label->IsFinal) continue;
        // Signed 32-bit sums, wrapping rather than overflowing.
        const int32_t cost = static_cast<int32_t>(static_cast<uint32_t>(base) + records[i].m_Weight);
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
          label->NodeIndex = stepIndex[k];
          m_Queue.Push(label);
        }
      }
      end = begin;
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
      Prefetch(nodes, next);
      node = NodeAt(nodes, next, next->NodeIndex);
      if (node && node->GetIndex() != next->NodeIndex) node = nullptr;
    }
    current = node;
  }

  // 7. From the finish back to the start.
  path->SetGraph(graph);
  path->Clear();
  CPtr<CGraphNode> at(finish);
  while (at.Get() != start) {
    const TDijkstraLabel* label = GetLabel(at->GetIndex());
    at = nodes->GetAt(label->PrevNode);
    const TTopoEdge* r = at->GetTopoEdge(label->PrevEdge);
    m_PathWeight += r->m_Weight;
    path->Append(r->GetEdge());
  }
  ReleaseLabels();
  return true;
}

}  // namespace gnx
