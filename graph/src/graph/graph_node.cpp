// The graph's nodes: their records of the edges leaving them and their stored form.
#include "gnxgraph/graph_node.h"

#include <atomic>

#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CGraphNode) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGraphNode, m_arEdges), GNX_MEMBER(CGraphNode, m_Index)};
  return {k, 2};
}

namespace {

std::atomic<uint64_t> g_IndexEpoch{1};

void IndexesMoved() { g_IndexEpoch.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

uint64_t CGraphNode::GetIndexEpoch() { return g_IndexEpoch.load(std::memory_order_acquire); }

// Its handle or identifier may name another node from now on.
CGraphNode::~CGraphNode() { IndexesMoved(); }

void CGraphNode::SetIndex(uint32_t index) {
  if (index == m_Index) return;
  CModificator guard(this);
  m_Index = index;
  IndexesMoved();
}

CGraphEdge* CGraphNode::GetGraphEdge(uint32_t i) {
  TTopoEdge* record = GetTopoEdge(i);
  return record ? record->GetEdge() : nullptr;
}

bool CGraphNode::IsEdgeExist(CGraphEdge* edge) {
  if (!edge) return false;
  for (uint32_t i = m_arEdges.GetCount(); i-- > 0;)
    if (m_arEdges[i].m_Edge.IsEqual(edge)) return true;
  return false;
}

uint32_t CGraphNode::AppendTopoEdge(const TTopoEdge& record) {
  const uint32_t count = m_arEdges.GetCount();
  if (count >= kMaxTopoEdges) return kMaxTopoEdges;
  if (m_arEdges.GetCapacity() < count + 1) m_arEdges.Reserve(2 * m_arEdges.GetCapacity());
  m_arEdges.Append(record);
  return count;
}

bool CGraphNode::RemoveTopoEdge(CGraphEdge* edge) {
  if (!edge) return false;
  const uint32_t count = m_arEdges.GetCount();
  uint32_t position = 0;
  while (position < count && !m_arEdges[position].m_Edge.IsEqual(edge)) ++position;
  if (position == count) return false;
  for (uint32_t j = position + 1; j < count; ++j)
    if (CGraphEdge* later = m_arEdges[j].GetEdge()) later->SetTopoEdgeIndex(static_cast<uint8_t>(j - 1));
  m_arEdges.Delete(position);
  return true;
}

bool CGraphNode::ObjectToBuffer(CStream* stream) {
  if (!CGeoPoint::ObjectToBuffer(stream)) return false;
  const uint32_t count = m_arEdges.GetCount();
  const uint16_t base = GetObjectID()->GetBaseID();
  if (count > 0 && base != 0) {
    m_arEdges.UpdateBaseID(base);
    m_arEdges.UpdateOwnerFlags(stream);
  }
  stream->WriteU32(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!m_arEdges[i].ObjectToBuffer(stream)) return false;
  stream->WriteU32(m_Index);
  return true;
}

bool CGraphNode::MeasureStoredForm(CStream* stream, uint32_t& size) {
  // The record count comes from outside and decides how much is read.
  const uint32_t start = stream->GetPosition();
  if (stream->GetRemaining() < 12) return false;
  uint32_t count = 0;
  stream->Seek(start + 4);
  stream->ReadU32(count);
  stream->Seek(start);
  // More records than a node can ever take is damage, even with the bytes present: the
  // edges keep their record's place in one byte.
  if (count > kMaxTopoEdges) return false;
  const uint64_t need = 12 + uint64_t(count) * TTopoEdge::GetStoredSize(stream);
  if (stream->GetRemaining() < need) return false;
  size = static_cast<uint32_t>(need);
  return true;
}

bool CGraphNode::ObjectFromBuffer(CStream* stream) {
  // The whole form is measured first, so a cut form changes nothing.
  uint32_t size = 0;
  if (!MeasureStoredForm(stream, size)) return false;
  uint32_t count = 0;
  if (!CGeoPoint::ObjectFromBuffer(stream)) return false;
  stream->ReadU32(count);
  const bool before = m_arEdges.SetAsNotSerializable(true);
  m_arEdges.RemoveAll();
  m_arEdges.SetSize(count);
  m_arEdges.SetAsNotSerializable(before);
  for (uint32_t i = 0; i < count; ++i)
    if (!m_arEdges[i].ObjectFromBuffer(stream)) return false;
  // A node read for the first time has no index yet; one read again over its old
  // state (a rollback, a reload) may take another index, and its records other nodes.
  if (m_Index != kNoIndex) IndexesMoved();
  return stream->ReadU32(m_Index);
}

uint32_t CGraphNode::GetPreferredSize() { return CGeoPoint::GetPreferredSize() + 8 + 16 * m_arEdges.GetCount(); }

}  // namespace gnx
