// The road graph: creation, insertion and removal of nodes and edges with dense
// renumbering, filters in step with the edge array, observers, and the stored form.
#include "gnxgraph/graph.h"

#include <cstring>

#include "gnx/class.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

// Keeps the road graph's nodes and edges in two arrays in which an object's stored index equals
// its position. An edge's index, target, weight and priority sit in a record inside the node it
// starts from, so adding or removing an edge changes that node, the edge array and one bit in each
// listed filter together. Additions number the new object from the current count, removals
// renumber what follows, and observers are told last, when everything agrees again. The stored
// form is written field by field and read back in the same order.
GNX_MEMBER_TABLE(CGraph) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CGraph, m_Name),          GNX_MEMBER(CGraph, m_EdgeClass),         GNX_MEMBER(CGraph, m_NodeClass),
      GNX_MEMBER(CGraph, m_Nodes),         GNX_MEMBER(CGraph, m_Edges),             GNX_MEMBER(CGraph, m_LockFilter),
      GNX_MEMBER(CGraph, m_Filters),       GNX_MEMBER(CGraph, m_IsValidPriority),   GNX_MEMBER(CGraph, m_IsUsePriority),
      GNX_MEMBER(CGraph, m_MultiplicativeCoef), GNX_MEMBER(CGraph, m_AdditiveCoef), GNX_MEMBER(CGraph, m_NotifyFlag)};
  // The count must equal the number of entries above. m_NotifyFlag is listed here although
  // ObjectToBuffer does not write it.
  return {k, 12};
}

CGraph::CGraph() {
  // The classes of a plain edge and node; while they are not registered the references
  // stay empty and the graph makes the plain classes itself.
  CPtr<CGraphEdge> edge(new CGraphEdge);
  // Both objects exist only so that GetClass can be asked of an instance; the pointers release
  // them when the constructor ends.
  CPtr<CGraphNode> node(new CGraphNode);
  if (CClass* c = edge->GetClass()) m_EdgeClass = c;
  if (CClass* c = node->GetClass()) m_NodeClass = c;
}

// A null name is stored as an empty string.
void CGraph::SetName(const char16_t* name) {
  CModificator guard(this);
  m_Name = name ? name : u"";
}

void CGraph::SetEdgeClass(CClass* c) {
  CModificator guard(this);
  m_EdgeClass = c;
}

void CGraph::SetNodeClass(CClass* c) {
  CModificator guard(this);
  m_NodeClass = c;
}

// An empty reference is answered with null, which tells CreateEdge to make a plain CGraphEdge.
CClass* CGraph::GetEdgeClass() { return m_EdgeClass.IsExist() ? m_EdgeClass.Get() : nullptr; }

CClass* CGraph::GetNodeClass() { return m_NodeClass.IsExist() ? m_NodeClass.Get() : nullptr; }

// While the reference is still empty, Get runs under a modification guard; later calls only read
// and take none. Callers use the result without testing it for null.
CArray<CGraphNode>* CGraph::GetNodes() {
  if (!m_Nodes.IsExist()) {
    CModificator guard(this);
    return m_Nodes.Get();
  }
  return m_Nodes.Get();
}

CArray<CGraphEdge>* CGraph::GetEdges() {
  if (!m_Edges.IsExist()) {
    CModificator guard(this);
    return m_Edges.Get();
  }
  return m_Edges.Get();
}

// Returns null when the registered class makes something that is not a node. The local pointer
// holds the node until the array has it.
CGraphNode* CGraph::CreateNode(TCoord x, TCoord y) {
  CClass* c = GetNodeClass();
  CAnyObject* made = c ? c->CreateInstance() : new CGraphNode;
  auto* node = dynamic_cast<CGraphNode*>(made);
  if (!node) return nullptr;
  CPtr<CGraphNode> hold(node);
  // The coordinates are set before the node is appended, so an observer of OnAppendNode already
  // sees them.
  node->SetValue(x, y);
  AppendNode(node);
  return node;
}

void CGraph::AppendNode(CGraphNode* node) {
  if (!node) return;
  CArray<CGraphNode>* nodes = GetNodes();
  // The count before the append is the position the node is about to take: with 3 nodes present
  // the new one gets index 3.
  node->SetIndex(nodes->GetCount());
  nodes->Append(node);
  Notify(&CGraphEvent::OnAppendNode, node);
}

void CGraph::InsertNode(uint32_t position, CGraphNode* node) {
  if (!node) return;
  CArray<CGraphNode>* nodes = GetNodes();
  const uint32_t count = nodes->GetCount();
  if (position < count) {
    nodes->Insert(position, node);
    // The array now holds count + 1 nodes, so the loop includes count itself. Inserting at 2 among
    // 5 nodes renumbers positions 2 to 5.
    for (uint32_t i = position; i <= count; ++i)
      if (CGraphNode* n = nodes->GetAt(i)) n->SetIndex(i);
  } else {
    node->SetIndex(count);
    nodes->Append(node);
  }
  Notify(&CGraphEvent::OnAppendNode, node);
}

// With a prototype the new edge takes over its content and a copy of its record, so weight and
// priority carry over. DivideEdge relies on this when it makes both halves from the divided edge.
CGraphEdge* CGraph::CreateEdge(CGraphNode* from, CGraphNode* to, CGraphEdge* prototype) {
  if (!from || !to) return nullptr;
  CClass* c = GetEdgeClass();
  CAnyObject* made = c ? c->CreateInstance() : new CGraphEdge;
  auto* edge = dynamic_cast<CGraphEdge*>(made);
  if (!edge) return nullptr;
  CPtr<CGraphEdge> hold(edge);
  bool appended;
  if (prototype) {
    edge->Copy(prototype, true);
    TTopoEdge* own = prototype->GetTopoEdge();
    TTopoEdge record = own ? *own : TTopoEdge();
    appended = AppendEdge(edge, from, to, &record);
  } else {
    appended = AppendEdge(edge, from, to, nullptr);
  }
  // A refused edge is released with the last pointer to it.
  return appended ? edge : nullptr;
}

bool CGraph::AppendEdge(CGraphEdge* edge, CGraphNode* from, CGraphNode* to, const TTopoEdge* record) {
  if (!edge || !from || !to) return false;
  // The limit is tested before anything changes, so a refused edge leaves the node, the filters
  // and the edge array as they were.
  if (from->GetTopoEdgeCount() >= CGraphNode::kMaxTopoEdges) return false;
  CArray<CGraphEdge>* edges = GetEdges();
  edge->SetNodeFrom(from);
  TTopoEdge fresh = record ? *record : TTopoEdge();
  // A copied record still names the prototype's target, edge and index; these three are replaced
  // and only weight and priority survive.
  fresh.m_NodeTo.DoSetInstance(to);
  fresh.m_Edge.DoSetInstance(edge);
  fresh.m_Index = edges->GetCount();
  uint32_t position;
  {
    CModificator guard(from);
    position = from->AppendTopoEdge(fresh);
  }
  // The edge keeps its place among the node's records in one byte, so kMaxTopoEdges has to keep
  // positions within that range.
  edge->SetTopoEdgeIndex(static_cast<uint8_t>(position));
  // Every filter gains its bit before the edge is appended and announced, so observers find bits
  // and edges in step.
  for (uint32_t i = 0; i < m_Filters.GetCount(); ++i)
    if (CSubGraph* filter = m_Filters.GetAt(i)) filter->AppendEdgeBit();
  edges->Append(edge);
  Notify(&CGraphEvent::OnAppendEdge, edge);
  return true;
}

bool CGraph::RemoveEdge(CGraphEdge* edge) {
  if (!edge) return false;
  CArray<CGraphEdge>* edges = GetEdges();
  // The index is read first because it lives in the record that RemoveTopoEdge takes away.
  const uint32_t i = edge->GetIndex();
  // Only an edge of this graph, at the position its record names, is removed.
  if (i >= edges->GetCount() || edges->GetAt(i) != edge) return false;
  CGraphNode* from = edge->GetNodeFrom();
  if (!from) return false;
  CPtr<CGraphEdge> hold(edge);
  {
    CModificator guard(from);
    if (!from->RemoveTopoEdge(edge)) return false;
  }
  edge->SetTopoEdgeIndex(CGraphEdge::kRemoved);
  edges->DoDelete(i);
  // Removing edge 2 of 5 moves edges 3 and 4 down to 2 and 3, and each record must follow.
  for (uint32_t k = i; k < edges->GetCount(); ++k)
    if (CGraphEdge* later = edges->GetAt(k)) later->SetIndex(k);
  for (uint32_t f = 0; f < m_Filters.GetCount(); ++f)
    if (CSubGraph* filter = m_Filters.GetAt(f)) filter->DeleteEdgeBit(i);
  Notify(&CGraphEvent::OnRemoveEdge, edge);
  return true;
}

// The edges go first, while the node still has its records and its place in the array. Observers
// therefore hear of each removed edge before they hear of the node.
bool CGraph::RemoveNode(CGraphNode* node) {
  if (!node) return false;
  CArray<CGraphNode>* nodes = GetNodes();
  const uint32_t at = node->GetIndex();
  if (at >= nodes->GetCount() || nodes->GetAt(at) != node) return false;
  CPtr<CGraphNode> hold(node);
  RemoveEdgesPointedTo(node);
  RemoveEdgesFrom(node);
  nodes->DoDelete(at);
  for (uint32_t k = at; k < nodes->GetCount(); ++k)
    if (CGraphNode* later = nodes->GetAt(k)) later->SetIndex(k);
  Notify(&CGraphEvent::OnRemoveNode, node);
  return true;
}

void CGraph::RemoveEdgesPointedTo(CGraphNode* node) {
  // The edges are collected beforehand because RemoveEdge shifts the array that the search walks.
  CPtrArray<CGraphEdge> in;
  GetEdgesPointedTo(node, in);
  for (uint32_t k = in.GetCount(); k-- > 0;) RemoveEdge(in.GetAt(k));
}

void CGraph::RemoveEdgesFrom(CGraphNode* node) {
  // Going from the last record down means a removal cannot shift records that are still to be
  // visited.
  for (uint32_t k = node->GetTopoEdgeCount(); k-- > 0;)
    if (CGraphEdge* out = node->GetGraphEdge(k)) RemoveEdge(out);
}

// A node records only its outgoing edges, so finding incoming ones takes a pass over the whole
// edge array. Results are added from the highest index down, and the list is not cleared first.
void CGraph::GetEdgesPointedTo(CGraphNode* node, CPtrArray<CGraphEdge>& result) {
  if (!node) return;
  CArray<CGraphEdge>* edges = GetEdges();
  for (uint32_t k = edges->GetCount(); k-- > 0;) {
    CGraphEdge* e = edges->GetAt(k);
    if (e && e->GetNodeTo() == node) result.Append(e);
  }
}

void CGraph::GetNodesConnectInEdges(CGraphNode* node, CArray<CGraphNode>& result) {
  CPtrArray<CGraphEdge> in;
  GetEdgesPointedTo(node, in);
  // Walking the reversed list backwards gives the start nodes in rising edge order. There is no
  // test for repeats here: two edges from one node append it twice.
  for (uint32_t k = in.GetCount(); k-- > 0;)
    if (CGraphNode* from = in.GetAt(k)->GetNodeFrom()) result.Append(from);
}

// --- stored form ---

bool CGraph::ObjectToBuffer(CStream* stream) {
  if (!CGeoType::ObjectToBuffer(stream)) return false;
  if (!m_Name.ObjectToBuffer(stream)) return false;
  if (!m_EdgeClass.ObjectToBuffer(stream) || !m_NodeClass.ObjectToBuffer(stream) || !m_Nodes.ObjectToBuffer(stream) ||
      !m_Edges.ObjectToBuffer(stream) || !m_LockFilter.ObjectToBuffer(stream))
    return false;
  if (!m_Filters.ObjectToBuffer(stream)) return false;
  stream->WriteU8(m_IsValidPriority ? 1 : 0);
  stream->WriteU8(m_IsUsePriority ? 1 : 0);
  // The double is stored by its bit pattern, so it comes back exactly.
  uint64_t bits = 0;
  std::memcpy(&bits, &m_MultiplicativeCoef, sizeof bits);
  stream->WriteU64(bits);
  stream->WriteU32(m_AdditiveCoef);
  return true;
}

bool CGraph::ObjectFromBuffer(CStream* stream) {
  // The form is measured before anything changes: the name is read aside, then the
  // references, the filter count and the filters' references must all be there.
  const uint32_t start = stream->GetPosition();
  if (!CGeoType::ObjectFromBuffer(stream)) return false;
  CString name;
  if (!name.ObjectFromBuffer(stream)) {
    stream->Seek(start);
    return false;
  }
  const uint32_t references = stream->GetPosition();
  // Five references of 8 bytes and a 4-byte filter count: 44 bytes must remain before the count
  // may be read.
  bool whole = stream->GetRemaining() >= 5 * 8 + 4;
  if (whole) {
    uint32_t filters = 0;
    stream->Seek(references + 5 * 8);
    stream->ReadU32(filters);
    // The product is taken in 64 bits so that a huge stored count cannot wrap to a small size. The
    // 14 bytes are two flags, the 8-byte coefficient and the 4-byte one.
    whole = stream->GetRemaining() >= uint64_t(filters) * CAnyArray::kElementSize + 14;
  }
  stream->Seek(references);
  if (!whole) {
    stream->Seek(start);
    return false;
  }
  if (!m_EdgeClass.ObjectFromBuffer(stream) || !m_NodeClass.ObjectFromBuffer(stream) ||
      !m_Nodes.ObjectFromBuffer(stream) || !m_Edges.ObjectFromBuffer(stream) || !m_LockFilter.ObjectFromBuffer(stream))
    return false;
  if (!m_Filters.ObjectFromBuffer(stream)) return false;
  m_Name = name;
  uint8_t valid = 0, use = 0;
  uint64_t bits = 0;
  // These reads go unchecked because their 14 bytes were included in the measurement above.
  stream->ReadU8(valid);
  stream->ReadU8(use);
  stream->ReadU64(bits);
  stream->ReadU32(m_AdditiveCoef);
  m_IsValidPriority = valid != 0;
  m_IsUsePriority = use != 0;
  std::memcpy(&m_MultiplicativeCoef, &bits, sizeof bits);
  return true;
}

// The sum must follow ObjectToBuffer: a field added there has to be counted here and in the
// measurement of ObjectFromBuffer.
uint32_t CGraph::GetPreferredSize() {
  return CGeoType::GetPreferredSize() + m_Name.GetPreferredSize() + 5 * 8 + m_Filters.GetPreferredSize() + 14;
}

}  // namespace gnx
