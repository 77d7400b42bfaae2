// Passages and country nodes: the street number and the settlement that name a route.
#include "gnxgraph/passage.h"

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/settlement.h"

namespace gnx {

// Stores the street number of road edges and the settlement of a country node, and moves both
// through the stored form. The two edge kinds that carry a street number write it as four bytes
// after their base class's part, while the node writes its settlement reference ahead of its own
// base part. The readers check that enough bytes remain before they touch a field, and the setters
// open a CModificator before they assign.
GNX_MEMBER_TABLE(CCityPassage) {
  static const TMemberOffset k[] = {GNX_MEMBER(CCityPassage, m_StreetID)};
  return {k, 1};
}

GNX_MEMBER_TABLE(CCountryPassage) {
  static const TMemberOffset k[] = {GNX_PHANTOM(StartID), GNX_PHANTOM(FinishID)};
  return {k, 2};
}

GNX_MEMBER_TABLE(CHybridPassage) {
  static const TMemberOffset k[] = {GNX_MEMBER(CHybridPassage, m_StreetID)};
  return {k, 1};
}

GNX_MEMBER_TABLE(CCountryGraphNode) {
  static const TMemberOffset k[] = {GNX_MEMBER(CCountryGraphNode, m_Settlement)};
  return {k, 1};
}

void CCityPassage::SetStreetID(int32_t id) {
  CModificator guard(this);
  m_StreetID = id;
}

bool CCityPassage::ObjectToBuffer(CStream* stream) {
  if (!CGraphEdge::ObjectToBuffer(stream)) return false;
  stream->WriteI32(m_StreetID);
  return true;
}

bool CCityPassage::ObjectFromBuffer(CStream* stream) {
  // Measured whole before the edge's part is read.
  if (stream->GetRemaining() < GetStoredFormSize(stream) + 4) return false;
  // The base part has to be read first, since the street number lies directly behind it.
  return CGraphEdge::ObjectFromBuffer(stream) && stream->ReadI32(m_StreetID);
}

void CHybridPassage::SetStreetID(int32_t id) {
  CModificator guard(this);
  m_StreetID = id;
}

bool CHybridPassage::ObjectToBuffer(CStream* stream) {
  if (!CCountryPassage::ObjectToBuffer(stream)) return false;
  stream->WriteI32(m_StreetID);
  return true;
}

bool CHybridPassage::ObjectFromBuffer(CStream* stream) {
  if (stream->GetRemaining() < GetStoredFormSize(stream) + 4) return false;
  return CCountryPassage::ObjectFromBuffer(stream) && stream->ReadI32(m_StreetID);
}

CSettlement* CCountryGraphNode::GetSettlement() { return m_Settlement.IsExist() ? m_Settlement.Get() : nullptr; }

void CCountryGraphNode::SetSettlement(CSettlement* settlement) {
  CModificator guard(this);
  m_Settlement = settlement;
}

// Without a settlement the answer is false and text stays as the caller passed it.
bool CCountryGraphNode::GetInscription(CString& text) {
  CSettlement* settlement = GetSettlement();
  return settlement && settlement->GetInscription(text);
}

bool CCountryGraphNode::ObjectToBuffer(CStream* stream) {
  if (!m_Settlement.ObjectToBuffer(stream)) return false;
  return CGraphNode::ObjectToBuffer(stream);
}

bool CCountryGraphNode::ObjectFromBuffer(CStream* stream) {
  // The settlement comes first: the node's form after it is measured before either is
  // read.
  const uint32_t start = stream->GetPosition();
  if (stream->GetRemaining() < 8) return false;
  // Steps over the 8 bytes of the settlement reference to measure the node's form behind them,
  // then goes back. A form that is cut short leaves the stream at start and the node unchanged.
  stream->Seek(start + 8);
  uint32_t size = 0;
  const bool whole = MeasureStoredForm(stream, size);
  stream->Seek(start);
  if (!whole) return false;
  if (!m_Settlement.ObjectFromBuffer(stream)) return false;
  return CGraphNode::ObjectFromBuffer(stream);
}

}  // namespace gnx
