// Subgraphs: sets of a graph's edges as one bit per edge position.
#include "gnxgraph/sub_graph.h"

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraph/graph.h"

namespace gnx {

GNX_MEMBER_TABLE(CSubGraph) {
  static const TMemberOffset k[] = {GNX_MEMBER(CSubGraph, m_Graph), GNX_MEMBER(CSubGraph, m_Name),
                                    GNX_MEMBER(CSubGraph, m_Bitset), GNX_MEMBER(CSubGraph, m_Count)};
  return {k, 4};
}

GNX_MEMBER_TABLE(CNullGraph) { return {}; }

CGraph* CSubGraph::GetGraph() {
  if (!m_Graph.IsExist()) return nullptr;
  // An instance that is not a CGraph gives nullptr, just as an empty reference does.
  return dynamic_cast<CGraph*>(m_Graph.DoGetInstance(nullptr, false));
}

void CSubGraph::SetName(const char16_t* name) {
  CModificator guard(this);
  m_Name = name ? name : u"";
}

bool CSubGraph::Init(CGraph* graph, CBitset* bits) {
  CModificator guard(this);
  m_Graph = graph;
  // One bit for each edge; without a graph there are none, and then only an empty bits argument is
  // accepted.
  const uint32_t n = graph ? graph->GetEdges()->GetCount() : 0;
  m_Bitset.Resize(n, true);
  if (bits) {
    if (bits->GetCount() != n) return false;
    m_Bitset.SetBits(*bits);
  }
  // Counted from the bits and not taken from n, since the given bits may leave edges out.
  m_Count = m_Bitset.GetOneCount();
  return true;
}

// The count follows the bit: counting a bit that did not change (twice excluded, out
// of range, packed) would let m_Count drift from the set bits it stands for.
void CSubGraph::ExcludeEdge(CGraphEdge* edge) { SetEdgeBit(edge, false); }

void CSubGraph::IncludeEdge(CGraphEdge* edge) { SetEdgeBit(edge, true); }

void CSubGraph::SetEdgeBit(CGraphEdge* edge, bool value) {
  if (!edge) return;
  const uint32_t i = edge->GetIndex();
  // Tested before the guard is opened, so a call that would change nothing does not count as a
  // change.
  if (i >= m_Bitset.GetCount() || m_Bitset.IsPacked() || m_Bitset.GetBit(i) == value) return;
  CModificator guard(this);
  m_Bitset.SetBit(i, value);
  if (value) ++m_Count;
  else --m_Count;
}

// Works from the record's index alone, without touching the edge. The records of temporary edges
// name the position just past the real edges: with 10 edges that is bit 10, which a route request
// appends to the lock filter for its duration.
bool CSubGraph::IsEdgeIncluded(const TTopoEdge& record) const {
  if (record.m_Index >= m_Bitset.GetCount() || m_Bitset.IsPacked()) return false;
  return m_Bitset.GetBit(record.m_Index);
}

void CSubGraph::IncludeAll() {
  CModificator guard(this);
  m_Bitset.SetBits(true);
  m_Count = m_Bitset.GetCount();
}

void CSubGraph::AppendEdgeBit() {
  CModificator guard(this);
  m_Bitset.AppendBit(true);
  ++m_Count;
}

void CSubGraph::DeleteEdgeBit(uint32_t position) {
  if (position >= m_Bitset.GetCount()) return;
  CModificator guard(this);
  // The bit has to be read before it is deleted, as the count drops only if the edge was included.
  if (m_Bitset.GetBit(position)) --m_Count;
  m_Bitset.DeleteBit(position);
}

CAnyObject* CSubGraph::EdgeAt(uint32_t position) {
  CGraph* graph = GetGraph();
  if (!graph) return nullptr;
  CArray<CGraphEdge>* edges = graph->GetEdges();
  // The bits can outnumber the edges while a request's extra bit is there; that bit has no edge
  // and gives nullptr.
  return position < edges->GetCount() ? edges->GetAt(position) : nullptr;
}

// The position stands between edges: a step forward leaves it just after the edge found, a step
// back leaves it on that edge. With bits 1 and 4 set, the first call gives 1 and leaves 2, the
// next gives 4 and leaves 5, and a step back from there gives 4 again.
CAnyObject* CSubGraph::DoFindFirst(TIterator& iterator) {
  iterator.m_Position = 0;
  return DoFindNext(iterator);
}

CAnyObject* CSubGraph::DoFindNext(TIterator& iterator) {
  uint32_t found = 0;
  if (iterator.m_Position >= m_Bitset.GetCount() || !m_Bitset.FindNext(true, iterator.m_Position, found)) return nullptr;
  iterator.m_Position = found + 1;
  return EdgeAt(found);
}

CAnyObject* CSubGraph::DoFindPrev(TIterator& iterator) {
  // At 0 there is nothing before, and the subtraction below would wrap round.
  if (iterator.m_Position == 0) return nullptr;
  uint32_t found = 0;
  const uint32_t from = iterator.m_Position - 1;
  if (from >= m_Bitset.GetCount() || !m_Bitset.FindPrevious(true, from, found)) return nullptr;
  iterator.m_Position = found;
  return EdgeAt(found);
}

CAnyObject* CSubGraph::DoFindLast(TIterator& iterator) {
  // From the last bit: starting below it would miss the highest edges.
  iterator.m_Position = m_Bitset.GetCount();
  return DoFindPrev(iterator);
}

bool CSubGraph::ObjectToBuffer(CStream* stream) {
  if (!CAnyCollection::ObjectToBuffer(stream)) return false;
  if (!m_Graph.ObjectToBuffer(stream) || !m_Name.ObjectToBuffer(stream) || !m_Bitset.ObjectToBuffer(stream))
    return false;
  stream->WriteU32(m_Count);
  return true;
}

bool CSubGraph::ObjectFromBuffer(CStream* stream) {
  // Name and bits are read aside first, so that a form cut short changes nothing.
  const uint32_t start = stream->GetPosition();
  if (!CAnyCollection::ObjectFromBuffer(stream)) return false;
  const uint32_t reference = stream->GetPosition();
  CString name;
  CBitset bits;
  uint32_t count = 0;
  bool whole = stream->GetRemaining() >= 8;
  if (whole) {
    // The graph reference takes 8 bytes and is passed over for now, because reading it already
    // changes m_Graph.
    stream->Seek(reference + 8);
    whole = name.ObjectFromBuffer(stream) && bits.ObjectFromBuffer(stream) && stream->GetRemaining() >= 4;
    if (whole) stream->ReadU32(count);
  }
  const uint32_t end = stream->GetPosition();
  stream->Seek(whole ? reference : start);
  if (!whole || !m_Graph.ObjectFromBuffer(stream)) return false;
  // Reading the reference left the stream just behind it, so it moves on past the name, bits and
  // count read earlier.
  stream->Seek(end);
  m_Name = name;
  m_Bitset = bits;
  m_Count = count;
  return true;
}

// Has to match what ObjectToBuffer writes: 8 bytes for the graph reference and 4 for the count,
// beside the parts that give their own size.
uint32_t CSubGraph::GetPreferredSize() {
  return CAnyCollection::GetPreferredSize() + 8 + m_Name.GetPreferredSize() + m_Bitset.GetPreferredSize() + 4;
}

}  // namespace gnx
