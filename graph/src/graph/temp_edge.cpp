// Temporary edges: hooked into a node for one search, answering through their real edge.
#include "gnxgraph/temp_edge.h"

#include <optional>
#include <typeinfo>

#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CTempEdge) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTempEdge, m_RealEdge), GNX_MEMBER(CTempEdge, m_NodeTo),
                                    GNX_MEMBER(CTempEdge, m_NodeFrom), GNX_MEMBER(CTempEdge, m_Weigth)};
  return {k, 4};
}

namespace {

// The node's not-serialisable mark for the life of the scope, so that the change
// guards of a record change record nothing.
class CUnrecorded {
 public:
  explicit CUnrecorded(CAnyObject* object) : m_Object(object), m_Before(object->SetAsNotSerializable(true)) {}
  // Puts back the mark found at the start instead of clearing it, so an object already marked
  // stays marked and scopes can nest.
  ~CUnrecorded() { m_Object->SetAsNotSerializable(m_Before); }
  CUnrecorded(const CUnrecorded&) = delete;
  CUnrecorded& operator=(const CUnrecorded&) = delete;

 private:
  CAnyObject* m_Object;
  bool m_Before;
};

}  // namespace

bool CTempEdge::IsTempEdge(const CGraphEdge* edge) { return edge && typeid(*edge) == typeid(CTempEdge); }

// Follows the chain to the stored edge. When a half is split again, its new halves name that half
// as their real edge, so there can be several steps; a link that names nothing ends the search
// with nullptr.
CGraphEdge* CTempEdge::GetRealEdge() {
  if (!m_RealEdge.IsExist()) return nullptr;
  CGraphEdge* edge = m_RealEdge.Get();
  while (IsTempEdge(edge)) {
    auto* temp = static_cast<CTempEdge*>(edge);
    if (!temp->m_RealEdge.IsExist()) return nullptr;
    edge = temp->m_RealEdge.Get();
  }
  return edge;
}

void CTempEdge::SetRealEdge(CGraphEdge* edge) {
  CModificator guard(this);
  m_RealEdge = edge;
}

void CTempEdge::SetNodeFrom(CGraphNode* node) {
  CModificator guard(this);
  m_NodeFrom = node;
}

void CTempEdge::SetNodeTo(CGraphNode* node) {
  CModificator guard(this);
  m_NodeTo = node;
}

CGraphNode* CTempEdge::GetNodeTo() { return m_NodeTo.IsExist() ? m_NodeTo.Get() : nullptr; }

CGraphNode* CTempEdge::GetNodeFrom() { return m_NodeFrom.IsExist() ? m_NodeFrom.Get() : nullptr; }

uint16_t CTempEdge::GetPriority(bool high) {
  return m_RealEdge.IsExist() ? m_RealEdge.Get()->GetPriority(high) : 0;
}

// Writes through to the real edge, so the change outlasts this temporary one; with no real edge it
// does nothing.
void CTempEdge::SetPriority(uint16_t value, bool high) {
  if (m_RealEdge.IsExist()) m_RealEdge.Get()->SetPriority(value, high);
}

// Hooks the edge into the from-node with a copy of the real edge's record, in which only the edge
// and the end node are replaced. SetRealEdge therefore has to come first, or the record starts out
// blank.
bool CTempEdge::Attach(CGraphNode* from, CGraphNode* to) {
  if (!from || !to) return false;
  SetNodeFrom(from);
  SetNodeTo(to);
  CGraphEdge* real = GetRealEdge();
  const TTopoEdge* own = real ? real->GetTopoEdge() : nullptr;
  TTopoEdge record = own ? *own : TTopoEdge();
  record.m_Edge.DoSetInstance(this);
  record.m_NodeTo.DoSetInstance(to);
  uint32_t position;
  {
    CUnrecorded mark(from);
    position = from->AppendTopoEdge(record);
  }
  // Checked before the cast below, which would cut a larger position down to 8 bits. The end nodes
  // stay set after a failure.
  if (position >= CGraphNode::kMaxTopoEdges) return false;
  SetTopoEdgeIndex(static_cast<uint8_t>(position));
  return true;
}

// The from-node stays named, so a second call still reaches it, but then finds no record to
// remove.
void CTempEdge::Detach() {
  CGraphNode* from = GetNodeFrom();
  if (!from) return;
  CUnrecorded mark(from);
  from->RemoveTopoEdge(this);
}

// Needs a successful Attach, as without a record the index is dropped. CSubGraph::IsEdgeIncluded
// tests the bit at this index.
void CTempEdge::SetRecordIndex(uint32_t index) {
  if (TTopoEdge* record = GetTopoEdge()) record->m_Index = index;
}

void CTempEdge::SetPolyline(CPolyline* polyline, CGraph* graph) {
  CModificator guard(this);
  {
    // The new weight lands in the from-node's record, which is no stored change.
    CGraphNode* from = GetNodeFrom();
    // Optional because CUnrecorded uses its object at once and there may be no from-node.
    std::optional<CUnrecorded> mark;
    if (from) mark.emplace(from);
    CGraphEdge::SetPolyline(polyline, graph);
  }
  const TTopoEdge* record = GetTopoEdge();
  // The weight is read back from the record that the base call has just updated, so Attach must
  // come before this; an unattached edge gets 0.
  m_Weigth = record ? record->m_Weight : 0;
}

bool CTempEdge::ObjectToBuffer(CStream* stream) {
  if (!CGraphEdge::ObjectToBuffer(stream)) return false;
  if (!m_RealEdge.ObjectToBuffer(stream) || !m_NodeTo.ObjectToBuffer(stream) || !m_NodeFrom.ObjectToBuffer(stream))
    return false;
  stream->WriteU32(m_Weigth);
  return true;
}

// The 28 bytes after the edge's form are three 8-byte references and the 4-byte weight, in the
// order ObjectToBuffer writes them.
bool CTempEdge::ObjectFromBuffer(CStream* stream) {
  // The whole form is measured before the edge's part is read.
  if (stream->GetRemaining() < GetStoredFormSize(stream) + 28) return false;
  if (!CGraphEdge::ObjectFromBuffer(stream)) return false;
  if (!m_RealEdge.ObjectFromBuffer(stream) || !m_NodeTo.ObjectFromBuffer(stream) ||
      !m_NodeFrom.ObjectFromBuffer(stream))
    return false;
  return stream->ReadU32(m_Weigth);
}

}  // namespace gnx
