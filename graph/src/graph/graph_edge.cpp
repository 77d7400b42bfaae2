// The graph's edges and their records: weight, direction of travel, angles, length and
// the stored forms.
#include "gnxgraph/graph_edge.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_point.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/graph_node.h"
#include "gnx/modificator.h"
#include "gnxgeo/poly.h"
#include "gnxgraphics/points.h"
#include "gnxgeo/polyline.h"
#include "gnx/stream.h"

namespace gnx {

namespace {

// The target of an internal reference, of the class asked for; null when the reference
// is empty or names an object of another class (stored bytes are outside input).
template <class T>
T* Resolve(const CAbstractRef& ref) {
  if (!ref.IsExist()) return nullptr;
  // The lookup is not a const operation, while the record getters are const; hence the cast.
  CAnyObject* found = const_cast<CAbstractRef&>(ref).DoGetInstance(nullptr, false);
  if (!found) return nullptr;
  // A search resolves a target per record it follows, and the targets are nearly always
  // of the declared class itself: one comparison of type records instead of a cast
  // through the hierarchy, which stays for derived classes and damage.
  if (&typeid(*found) == &typeid(T)) return static_cast<T*>(found);
  return dynamic_cast<T*>(found);
}

// Assignment from an empty reference raises, so an empty one is copied as empty.
void CopyReference(CAbstractRef& to, const CAbstractRef& from) {
  // Copying a reference onto itself needs no lookup and is left alone.
  if (&to == &from) return;
  to.DoSetInstance(from.IsExist() ? const_cast<CAbstractRef&>(from).DoGetInstance(nullptr, false) : nullptr);
}

// The highest weight that fits the 16-bit field of a record.
constexpr uint32_t kWeightLimit = 0xFFFF;

// Brings a value into 0 to 65535 and drops the fraction: 12.9 gives 12 and 70000 gives 65535. The
// negated test also sends NaN to 0, which a plain "value <= 0" would let through to the cast.
uint32_t HoldWeight(double value) {
  if (!(value > 0)) return 0;
  return value >= kWeightLimit ? kWeightLimit : static_cast<uint32_t>(value);
}

}  // namespace

// --- record ---

TTopoEdge::TTopoEdge(const TTopoEdge& other)
    : m_NodeTo(other.m_NodeTo),
      m_Edge(other.m_Edge),
      m_Index(other.m_Index),
      m_Weight(other.m_Weight),
      m_Priority(other.m_Priority) {}

// Both references go through CopyReference so that empty ones can be copied. The copy still names
// the other record's edge and index, which a caller such as CGraph::AppendEdge must replace.
TTopoEdge& TTopoEdge::operator=(const TTopoEdge& other) {
  if (this == &other) return *this;
  CopyReference(m_NodeTo, other.m_NodeTo);
  CopyReference(m_Edge, other.m_Edge);
  m_Index = other.m_Index;
  m_Weight = other.m_Weight;
  m_Priority = other.m_Priority;
  return *this;
}

CGraphNode* TTopoEdge::GetNodeTo() const { return Resolve<CGraphNode>(m_NodeTo); }

CGraphEdge* TTopoEdge::GetEdge() const { return Resolve<CGraphEdge>(m_Edge); }

// Two references plus 8 bytes for index, weight and priority: 2 * 8 + 8 = 24 with full internal
// references, 2 * 4 + 8 = 16 otherwise.
uint32_t TTopoEdge::GetStoredSize(const CStream* stream) {
  return (stream->GetLocalFlags() & CAnyObject::kFullInternalRefs) ? 24 : 16;
}

bool TTopoEdge::ObjectToBuffer(CStream* stream) {
  if (!m_NodeTo.ObjectToBuffer(stream) || !m_Edge.ObjectToBuffer(stream)) return false;
  stream->WriteU32(m_Index);
  stream->WriteU16(m_Weight);
  stream->WriteU16(m_Priority);
  return true;
}

// Fields are read in the order ObjectToBuffer writes them, and the first one that cannot be read
// ends the reading with false.
bool TTopoEdge::ObjectFromBuffer(CStream* stream) {
  if (!m_NodeTo.ObjectFromBuffer(stream) || !m_Edge.ObjectFromBuffer(stream)) return false;
  return stream->ReadU32(m_Index) && stream->ReadU16(m_Weight) && stream->ReadU16(m_Priority);
}

// --- edge ---

GNX_MEMBER_TABLE(CGraphEdge) {
  // Only the line, the start node and the record's position belong to the edge. Target, weight,
  // priority and index are reached through the record in the start node.
  static const TMemberOffset k[] = {GNX_MEMBER(CGraphEdge, m_Polyline), GNX_MEMBER(CGraphEdge, m_NodeFrom),
                                    GNX_MEMBER(CGraphEdge, m_TopoEdgeIndx)};
  return {k, 3};
}

// The object's own part has no bytes (its base answers false, meaning "nothing of its
// own"), so it is not called.
bool CGraphEdge::ObjectToBuffer(CStream* stream) {
  if (!m_Polyline.ObjectToBuffer(stream) || !m_NodeFrom.ObjectToBuffer(stream)) return false;
  stream->WriteU8(m_TopoEdgeIndx);
  return true;
}

// Two references and the one-byte position: 8 + 8 + 1 = 17 or 4 + 4 + 1 = 9. This must change
// together with ObjectToBuffer.
uint32_t CGraphEdge::GetStoredFormSize(const CStream* stream) {
  return (stream->GetLocalFlags() & kFullInternalRefs) ? 17 : 9;
}

bool CGraphEdge::ObjectFromBuffer(CStream* stream) {
  // The whole length is tested first, so a form that is cut short changes no field.
  if (stream->GetRemaining() < GetStoredFormSize(stream)) return false;
  if (!m_Polyline.ObjectFromBuffer(stream) || !m_NodeFrom.ObjectFromBuffer(stream)) return false;
  return stream->ReadU8(m_TopoEdgeIndx);
}

CGraphNode* CGraphEdge::GetNodeFrom() { return Resolve<CGraphNode>(m_NodeFrom); }

// Finds the record by its position in the start node. The result is the node's own record and not
// a copy, so writing through it changes the node; it is null when there is no start node.
TTopoEdge* CGraphEdge::GetTopoEdge() {
  CGraphNode* from = GetNodeFrom();
  return from ? from->GetTopoEdge(m_TopoEdgeIndx) : nullptr;
}

CGraphNode* CGraphEdge::GetNodeTo() {
  TTopoEdge* record = GetTopoEdge();
  return record ? record->GetNodeTo() : nullptr;
}

// An edge without a record answers 0, the same as an edge whose weight really is 0.
uint32_t CGraphEdge::GetWeight() {
  TTopoEdge* record = GetTopoEdge();
  return record ? record->m_Weight : 0;
}

uint16_t CGraphEdge::GetPriority(bool high) {
  TTopoEdge* record = GetTopoEdge();
  if (!record) return 0;
  return high ? record->GetHighPriority() : record->GetLowPriority();
}

// Replaces one byte of the 16-bit priority and keeps the other. With 0x1234 stored, setting 0x56
// gives 0x5634 for high and 0x1256 for low; bits of the value above the lowest eight are dropped.
// The weight is not recomputed here, so CGraph::SetPriority does that next.
void CGraphEdge::SetPriority(uint16_t value, bool high) {
  TTopoEdge* record = GetTopoEdge();
  if (!record) return;
  const uint16_t byte = value & 0xFF;
  const uint16_t word = high ? static_cast<uint16_t>((record->m_Priority & 0x00FF) | (byte << 8))
                             : static_cast<uint16_t>((record->m_Priority & 0xFF00) | byte);
  // The guard is on the start node because the record being changed is part of it, not of the
  // edge.
  CModificator guard(GetNodeFrom());
  record->m_Priority = word;
}

uint32_t CGraphEdge::GetIndex() {
  TTopoEdge* record = GetTopoEdge();
  return record ? record->m_Index : TTopoEdge::kNoIndex;
}

// Either end counts, so an edge that returns to its own start node matches once for that node.
bool CGraphEdge::IsIncidental(CGraphNode* node) {
  if (!node) return false;
  return GetNodeFrom() == node || GetNodeTo() == node;
}

CPolyline* CGraphEdge::GetPolyline() { return Resolve<CPolyline>(m_Polyline); }

void CGraphEdge::SetPolyline(CPolyline* polyline, CGraph* graph) {
  {
    CModificator guard(this);
    m_Polyline.DoSetInstance(polyline);
  }
  // A new line means a new length, so the weight is renewed at once. Without a graph the priority
  // mode counts as off and the weight comes from length alone.
  UpdateTopoEdgeWeight(graph ? graph->IsUsePriority() : false, graph);
}

uint16_t CGraphEdge::ComputeWeight(double length, bool usePriority, uint32_t high, uint32_t low,
                                   double multiplicative, uint32_t additive) {
  // Half away from zero; a length is never negative, and a negative weight means nothing.
  uint32_t w = HoldWeight(std::trunc(length > 0 ? length + 0.5 : length - 0.5));
  if (usePriority) {
    // The 32-bit product has room: w is at most 65535 and UpdateTopoEdgeWeight passes a priority
    // of one byte. Length 99.6 gives w = 100; with high 2, low 3, coefficients 0.5 and 10, p is
    // 100, a is 30 and the weight 230.
    const uint32_t p = HoldWeight(static_cast<double>(w * high) * multiplicative);
    const uint64_t a = std::min<uint64_t>(static_cast<uint64_t>(low) * additive, kWeightLimit);
    // The sum is made in 64 bits and then limited, so a heavy edge stays at 65535 instead of
    // wrapping to a light one.
    w = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(w) + p + a, kWeightLimit));
  }
  return static_cast<uint16_t>(w);
}

void CGraphEdge::UpdateTopoEdgeWeight(bool usePriority, CGraph* graph) {
  TTopoEdge* record = GetTopoEdge();
  if (!record) return;
  CPolyline* polyline = GetPolyline();
  // An edge without a line has length 0; in priority mode it can still get weight from the low
  // priority and the additive coefficient.
  const double length = polyline ? polyline->GetLength() : 0.0;
  const double multiplicative = graph ? graph->GetMultiplicativeCoef() : CGraph::kDefaultMultiplicativeCoef;
  const uint32_t additive = graph ? graph->GetAdditiveCoef() : CGraph::kDefaultAdditiveCoef;
  const uint16_t w = ComputeWeight(length, usePriority, GetPriority(true), GetPriority(false), multiplicative, additive);
  // An unchanged weight returns before the guard, so recomputing all edges touches only the nodes
  // whose records really change.
  if (w == record->m_Weight) return;
  CModificator guard(GetNodeFrom());
  record->m_Weight = w;
}

// The index is written into the record, so an edge that has no record ignores the call.
void CGraphEdge::SetIndex(uint32_t index) {
  TTopoEdge* record = GetTopoEdge();
  if (!record || record->m_Index == index) return;
  CModificator guard(GetNodeFrom());
  record->m_Index = index;
}

void CGraphEdge::SetTopoEdgeIndex(uint8_t position) {
  if (position == m_TopoEdgeIndx) return;
  CModificator guard(this);
  m_TopoEdgeIndx = position;
}

// Changes only the reference and moves no record. AppendEdge adds the record to the new node and
// then sets its position; until both are done, GetTopoEdge does not find the right record.
void CGraphEdge::SetNodeFrom(CGraphNode* node) {
  CModificator guard(this);
  m_NodeFrom.DoSetInstance(node);
}

// --- points and directions ---

const TPoint* CGraphEdge::GetStoredPoints(uint32_t& count, bool& reversed) {
  // Both outputs are set before the early returns, so a null result always comes with a count of
  // 0.
  count = 0;
  reversed = false;
  CPolyline* polyline = GetPolyline();
  if (!polyline) return nullptr;
  CPoints* points = polyline->GetPoints();
  if (!points || points->GetCount() == 0) return nullptr;
  count = points->GetCount();
  const TPoint* p = points->GetPoints();
  CGraphNode* from = GetNodeFrom();
  // The line counts as reversed unless its first point equals the start node exactly. That
  // includes an edge with no start node and a line that begins at neither end.
  reversed = !(from && p[0].x == from->GetX() && p[0].y == from->GetY());
  return p;
}

uint32_t CGraphEdge::GetPointCount() {
  uint32_t count = 0;
  bool reversed = false;
  GetStoredPoints(count, reversed);
  return count;
}

bool CGraphEdge::GetPoint(uint32_t i, TCoord& x, TCoord& y) {
  uint32_t count = 0;
  bool reversed = false;
  const TPoint* p = GetStoredPoints(count, reversed);
  if (!p || i >= count) return false;
  // Points are numbered in the direction of travel: on a reversed line of 5 points, i = 0 reads
  // stored point 4 and i = 1 reads point 3.
  const TPoint& q = p[reversed ? count - 1 - i : i];
  x = q.x;
  y = q.y;
  return true;
}

double CGraphEdge::GetLengthInMeters(CAnyProjection* projection) {
  CPolyline* polyline = GetPolyline();
  if (!polyline) return 0.0;
  // Without a projection the result is the line's own length in its coordinate units, not metres.
  if (!projection) return polyline->GetLength();
  CPoints* points = polyline->GetPoints();
  return projection->GetLengthInMeters(points->GetPoints(), points->GetCount());
}

double CGraphEdge::GetAngle() {
  CGraphNode* from = GetNodeFrom();
  CGraphNode* to = GetNodeTo();
  if (!from || !to) return 0.0;
  // The angle of the straight line between the end nodes; bends of the polyline play no part.
  return CGeoAngle::GetSegmentAngle(from->GetX(), from->GetY(), to->GetX(), to->GetY());
}

double CGraphEdge::GetStartAngle(uint32_t distance) {
  if (distance == 0) return GetAngle();
  TCoord sx = 0, sy = 0, x = 0, y = 0;
  if (!GetPoint(0, sx, sy) || !GetPoint(1, x, y)) return 0.0;
  double sum = CPoly::Distance(sx, sy, x, y);
  TCoord px = x, py = y;
  // Walks on until the path is at least the given distance long or the points run out. With
  // segments of 3, 4 and 10 and a distance of 5, the sums are 3 and then 7, so the angle is taken
  // from the start to the third point.
  for (uint32_t i = 2; sum < distance && GetPoint(i, x, y); ++i) {
    sum += CPoly::Distance(px, py, x, y);
    px = x;
    py = y;
  }
  return CGeoAngle::GetSegmentAngle(sx, sy, px, py);
}

double CGraphEdge::GetFinishAngle(uint32_t distance) {
  if (distance == 0) return GetAngle();
  const uint32_t count = GetPointCount();
  if (count < 2) return 0.0;
  TCoord ex = 0, ey = 0, x = 0, y = 0;
  GetPoint(count - 1, ex, ey);
  GetPoint(count - 2, x, y);
  double sum = CPoly::Distance(ex, ey, x, y);
  TCoord px = x, py = y;
  // The test lowers i before the body runs: with 4 points, 3 and 2 are already used, so the loop
  // reads 1 and then 0. With 2 points it does not run.
  for (uint32_t i = count - 2; sum < distance && i-- > 0;) {
    GetPoint(i, x, y);
    sum += CPoly::Distance(px, py, x, y);
    px = x;
    py = y;
  }
  // The far point comes first, so the angle follows the direction of travel into the end node.
  return CGeoAngle::GetSegmentAngle(px, py, ex, ey);
}

}  // namespace gnx
