// Route sections: passages, cached length, distances to either end, priorities and
// blocking of all passages at once.
#include "gnxgraph/route_edge.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraph/route_node.h"

namespace gnx {

// Represents one section of a route: a polyline joined from graph edges, the list of those edges,
// a name and the nodes at either end. Passages are appended in travel order, which extends the
// line and the list together. Priority and blocking go through the graph for the passages in the
// list, while distances are measured on the line itself. The list is created on demand, so readers
// go through GetPassages, which tests for it first.
GNX_MEMBER_TABLE(CRouteEdge) {
  static const TMemberOffset k[] = {GNX_MEMBER(CRouteEdge, m_Length), GNX_MEMBER(CRouteEdge, m_Passages),
                                    GNX_MEMBER(CRouteEdge, m_Name), GNX_MEMBER(CRouteEdge, m_NodeFrom),
                                    GNX_MEMBER(CRouteEdge, m_NodeTo)};
  return {k, 5};
}

namespace {

// Entry i of the list; null for a hole (resolving one would raise).
CGraphEdge* PassageAt(CArray<CGraphEdge>* passages, uint32_t i) {
  return passages->IsExist(i) ? passages->GetAt(i) : nullptr;
}

}  // namespace

// Matches the exact class: an object of a derived class is not accepted. Callers rely on this test
// before a static_cast.
bool CRouteEdge::IsRouteEdge(const CAnyObject* object) { return object && typeid(*object) == typeid(CRouteEdge); }

bool CRouteEdge::GetInscription(CString& text) {
  text = m_Name;
  return true;
}

void CRouteEdge::SetNodeFrom(CGraphNode* node) {
  CModificator guard(this);
  m_NodeFrom = node;
}

void CRouteEdge::SetNodeTo(CGraphNode* node) {
  CModificator guard(this);
  m_NodeTo = node;
}

void CRouteEdge::AppendPassage(CGraphEdge* passage) {
  if (!passage) return;
  CModificator guard(this);
  AppendEdgePoints(this, passage);
  m_Passages.Get()->Append(passage);  // an empty reference makes the list
}

// Extends the list alone. Unlike AppendPassage it adds no points to the line.
void CRouteEdge::AppendPassages(CArray<CGraphEdge>* passages) {
  if (!passages) return;
  CModificator guard(this);
  m_Passages.Get()->CAnyArray::Append(passages);  // an empty reference makes the list
}

// Resolving an empty reference would create a list, so a section without passages answers null
// instead.
CArray<CGraphEdge>* CRouteEdge::GetPassages() { return m_Passages.IsExist() ? m_Passages.Get() : nullptr; }

CGraphEdge* CRouteEdge::GetLongestPassage() {
  CArray<CGraphEdge>* passages = GetPassages();
  if (!passages) return nullptr;
  CGraphEdge* longest = nullptr;
  double best = 0.0;
  for (uint32_t i = 0; i < passages->GetCount(); ++i) {
    CGraphEdge* passage = PassageAt(passages, i);
    CPolyline* line = passage ? passage->GetPolyline() : nullptr;
    // Lengths are compared after rounding, so 10.4 and 9.6 tie at 10 and the earlier passage
    // stays. One that rounds to 0 is never chosen.
    const double length = line ? RoundHalfAway(line->GetLength()) : 0.0;
    if (length > best) {
      best = length;
      longest = passage;
    }
  }
  return longest;
}

// Starts from 0, which is also the answer for a section without passages.
int32_t CRouteEdge::GetMaxPriority(bool high) {
  CArray<CGraphEdge>* passages = GetPassages();
  int32_t best = 0;
  for (uint32_t i = 0; passages && i < passages->GetCount(); ++i)
    if (CGraphEdge* passage = PassageAt(passages, i)) best = std::max<int32_t>(best, passage->GetPriority(high));
  return best;
}

void CRouteEdge::SetPriority(uint16_t value, bool high, CGraph* graph) {
  CArray<CGraphEdge>* passages = GetPassages();
  if (!graph || !passages) return;
  for (uint32_t i = passages->GetCount(); i-- > 0;)
    if (CGraphEdge* passage = PassageAt(passages, i)) graph->SetPriority(passage, value, high);
}

// One locked passage is enough to block the section. Without a graph or a list the answer is
// false.
bool CRouteEdge::IsBlock(CGraph* graph) {
  CArray<CGraphEdge>* passages = GetPassages();
  if (!graph || !passages) return false;
  for (uint32_t i = passages->GetCount(); i-- > 0;) {
    CGraphEdge* passage = PassageAt(passages, i);
    if (passage && graph->IsLock(passage)) return true;
  }
  return false;
}

void CRouteEdge::SetBlock(bool block, CGraph* graph) {
  CArray<CGraphEdge>* passages = GetPassages();
  if (graph && passages) graph->LockEdges(passages, block);
}

double CRouteEdge::GetLengthInMeters(CAnyProjection* projection) {
  // Zero means not measured yet. Once another value is stored it is returned whatever projection
  // is passed, until Reset clears it or a stored form replaces it.
  if (m_Length == 0.0) {
    // A cache: no change guard.
    CPoints* points = GetPoints();
    m_Length = projection ? projection->GetLengthInMeters(points->GetPoints(), points->GetCount()) : GetLength();
  }
  return m_Length;
}

void CRouteEdge::GetDistanceInMetersToEndPoint(TPoint* position, uint32_t& distance, CAnyProjection* projection) {
  GetDistanceToward(GetNodeTo(), position, distance, projection);
}

void CRouteEdge::GetDistanceInMetersToStartPoint(TPoint* position, uint32_t& distance, CAnyProjection* projection) {
  GetDistanceToward(GetNodeFrom(), position, distance, projection);
}

// Finds the point of the line nearest to position, then measures along the line from there to the
// end at toward. The result is in whole metres with a projection and in coordinate units without
// one. It stays 0 when there is no position or the line has no points.
void CRouteEdge::GetDistanceToward(CGraphNode* toward, TPoint* position, uint32_t& distance,
                                   CAnyProjection* projection) {
  distance = 0;
  CPoints* points = GetPoints();
  if (!position || points->GetCount() == 0) return;
  const TPoint first = points->GetPoints()[0];
  // The first point stands in as the nearest one until Distance supplies another.
  int32_t segment = 0, px = first.x, py = first.y;
  Distance(position->x, position->y, &segment, &px, &py);
  // The measure runs toward the first point when the line starts at the node.
  bool forward = true;
  if (toward) {
    TCoord x = toward->GetX(), y = toward->GetY();
    // A route node may name a point other than its own coordinates, and that one is compared with
    // the start of the line.
    if (auto* node = dynamic_cast<CRouteNode*>(toward)) node->GetRealPoint(x, y);
    // For a line from A to B, toward B measures forward and toward A backward. A node that matches
    // neither end counts as lying forward.
    forward = !(first.x == x && first.y == y);
  }
  const double length =
      GetLengthAlong(this, static_cast<uint32_t>(segment < 0 ? 0 : segment), forward, px, py, projection);
  // A line without points measures -1: no distance, not 2^32 - 1 metres.
  if (length > 0) distance = static_cast<uint32_t>(std::min(RoundHalfAway(length), 4294967295.0));
}

// A missing node leaves its side empty, so a section without a start is named " - B".
void CRouteEdge::SetNameByNodes() {
  CString from, to;
  if (CGraphNode* node = GetNodeFrom()) node->GetInscription(from);
  if (CGraphNode* node = GetNodeTo()) node->GetInscription(to);
  from += u" - ";
  from += to;
  m_Name = from;
}

// Returns the section to its empty state. The zero length makes the next GetLengthInMeters measure
// again.
void CRouteEdge::Reset() {
  m_Length = 0.0;
  m_Passages.DoSetInstance(nullptr);
  m_Name.Clear();
  m_NodeFrom.DoSetInstance(nullptr);
  m_NodeTo.DoSetInstance(nullptr);
  GetPoints()->Clear();
}

// Beyond the line and the name: 8 bytes for the length, 8 for the list reference and 16 for the
// two node references.
uint32_t CRouteEdge::GetPreferredSize() { return CPolyline::GetPreferredSize() + 8 + 8 + m_Name.GetPreferredSize() + 16; }

bool CRouteEdge::ObjectToBuffer(CStream* stream) {
  if (!CPolyline::ObjectToBuffer(stream)) return false;
  // The bit pattern is stored, so the length comes back exactly as it was.
  stream->WriteU64(std::bit_cast<uint64_t>(m_Length));
  if (!m_Passages.ObjectToBuffer(stream) || !m_Name.ObjectToBuffer(stream)) return false;
  return m_NodeFrom.ObjectToBuffer(stream) && m_NodeTo.ObjectToBuffer(stream);
}

bool CRouteEdge::ObjectFromBuffer(CStream* stream) {
  // Measured whole first: the points (u32 byte count, the points, 8 bytes of bounds),
  // the length and the list, the name (read on a scratch string), the two nodes.
  const uint32_t start = stream->GetPosition();
  uint32_t bytes = 0;
  // A point takes 4 bytes, so another multiple can't be a point list. The sum is made in 64 bits,
  // as a huge byte count would wrap in 32 and pass the check.
  if (!stream->ReadU32(bytes) || bytes % 4 != 0 || stream->GetRemaining() < uint64_t(bytes) + 8 + 16) {
    stream->Seek(start);
    return false;
  }
  // Three points make bytes 12, so the name begins 4 + 12 + 8 + 16 = 40 bytes after start.
  stream->Seek(start + 4 + bytes + 8 + 16);
  CString scratch;
  // The name has no fixed size, so reading it is the way to find where the 16 bytes of the nodes
  // must begin.
  const bool whole = scratch.ObjectFromBuffer(stream) && stream->GetRemaining() >= 16;
  stream->Seek(start);
  if (!whole) return false;
  // From here the fields are overwritten in the order ObjectToBuffer wrote them.
  if (!CPolyline::ObjectFromBuffer(stream)) return false;
  uint64_t length = 0;
  stream->ReadU64(length);
  m_Length = std::bit_cast<double>(length);
  if (!m_Passages.ObjectFromBuffer(stream) || !m_Name.ObjectFromBuffer(stream)) return false;
  return m_NodeFrom.ObjectFromBuffer(stream) && m_NodeTo.ObjectFromBuffer(stream);
}

}  // namespace gnx
