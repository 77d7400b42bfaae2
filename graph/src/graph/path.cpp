// Paths: the edges a search found, reversed, compared, weighed and measured.
#include "gnxgraph/path.h"

#include "gnxgeo/polyline.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/graph_node.h"
#include "gnxgraphics/points.h"

namespace gnx {

namespace {

// Holds the edges of a found path between two end nodes and derives its weight and length by
// summing over them. Two edges count as the same road when they are one object or their polylines
// have equal points, which is how paths built from different edge objects can still compare equal.
// Empty edge slots are skipped in the sums.
bool SameRoad(CGraphEdge* a, CGraphEdge* b) {
  if (a == b) return true;
  CPolyline* pa = a ? a->GetPolyline() : nullptr;
  CPolyline* pb = b ? b->GetPolyline() : nullptr;
  if (!pa || !pb) return !pa && !pb;
  CPoints* qa = pa->GetPoints();
  CPoints* qb = pb->GetPoints();
  if (!qa || !qb) return qa == qb;
  return qa->IsEqual(*qb);
}

}  // namespace

void CPath::Clear() {
  m_Edges.Clear();
  m_NodeFrom.DoSetInstance(nullptr);
  m_NodeTo.DoSetInstance(nullptr);
}

void CPath::SetNodeFrom(CGraphNode* node) { m_NodeFrom.DoSetInstance(node); }

void CPath::SetNodeTo(CGraphNode* node) { m_NodeTo.DoSetInstance(node); }

void CPath::Reverse() {
  const uint32_t n = m_Edges.GetCount();
  for (uint32_t i = 0; i < n / 2; ++i) {
    // Both edges are held by counted pointers while their slots are overwritten. With n = 5 the
    // pairs 0-4 and 1-3 change places and slot 2 stays.
    CPtr<CGraphEdge> first(m_Edges.GetAt(i));
    CPtr<CGraphEdge> last(m_Edges.GetAt(n - 1 - i));
    m_Edges.DoSetInstance(i, last);
    m_Edges.DoSetInstance(n - 1 - i, first);
  }
}

bool CPath::IsEqual(CPath* other) {
  if (!other) return false;
  // Equal counts are settled here, so one index serves both paths in the loop.
  if (m_Graph.Get() != other->m_Graph.Get() || GetEdgeCount() != other->GetEdgeCount()) return false;
  for (uint32_t i = GetEdgeCount(); i-- > 0;)
    if (!SameRoad(GetEdge(i), other->GetEdge(i))) return false;
  return true;
}

void CPath::CalculteWeight() {
  uint32_t sum = 0;
  for (uint32_t i = GetEdgeCount(); i-- > 0;)
    if (CGraphEdge* e = GetEdge(i)) sum += e->GetWeight();
  m_Weight = sum;
}

double CPath::GetLengthInMeters(CAnyProjection* projection) {
  double sum = 0.0;
  for (uint32_t i = GetEdgeCount(); i-- > 0;)
    if (CGraphEdge* e = GetEdge(i)) sum += e->GetLengthInMeters(projection);
  return sum;
}

}  // namespace gnx
