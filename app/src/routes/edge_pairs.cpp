// The route tool's passage pairs: directed edges folded into roads, oriented, and
// ordered into chains of connected roads for the passage lists.
#include <vector>

#include "gnxforms/window.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph_node.h"
#include "routes/graph_utilities.h"

namespace qrl {

namespace {

// The edge leaving the to-node of edge back to its from-node, searched from the last
// edge of the node to the first; null when the road is one-way.
gnx::CGraphEdge* ReverseOf(gnx::CGraphEdge* edge) {
  gnx::CGraphNode* to = edge->GetNodeTo();
  gnx::CGraphNode* from = edge->GetNodeFrom();
  if (!to || !from) return nullptr;
  for (uint32_t k = to->GetTopoEdgeCount(); k-- > 0;) {
    gnx::CGraphEdge* back = to->GetGraphEdge(k);
    if (back && back->GetNodeTo() == from) return back;
  }
  return nullptr;
}

bool ShareAnEnd(gnx::CGraphEdge* a, gnx::CGraphEdge* b) {
  if (!a || !b) return false;
  gnx::CGraphNode* fa = a->GetNodeFrom();
  gnx::CGraphNode* ta = a->GetNodeTo();
  gnx::CGraphNode* fb = b->GetNodeFrom();
  gnx::CGraphNode* tb = b->GetNodeTo();
  auto same = [](gnx::CGraphNode* x, gnx::CGraphNode* y) { return x && x == y; };
  return same(fa, fb) || same(fa, tb) || same(ta, tb) || same(ta, fb);
}

}  // namespace

void CQuorlanGraphUtility::MakePairs(gnx::CPtrArray<gnx::CGraphEdge>& edges, CEdgePairList& pairs) {
  // The lines of the reverse edges already paired: a two-way road's edges share one
  // line, so its second edge is recognised by the line alone.
  gnx::CPtr<gnx::CGeoIndex> used(new gnx::CGeoIndex);
  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    gnx::CGraphEdge* edge = edges.GetAt(i);
    if (!edge) continue;
    gnx::CPolyline* line = edge->GetPolyline();
    if (line && used->IsExist(line)) continue;
    TEdgePair pair;
    pair.First = edge;
    if (gnx::CGraphEdge* back = ReverseOf(edge)) {
      pair.Second = back;
      if (gnx::CPolyline* backLine = back->GetPolyline()) used->Append(backLine, gnx::CLeafKey::kCleared, false);
    }
    pairs.Append(pair);
  }
  used.Remove();
}

void CQuorlanGraphUtility::OrientPair(TEdgePair& pair) {
  if (!pair.First) return;
  const double angle = pair.First->GetAngle();
  if (angle >= 10.0 && angle <= 190.0) {
    gnx::CPtr<gnx::CGraphEdge> first = pair.First;
    pair.First = pair.Second;
    pair.Second = first;
  }
}

void CQuorlanGraphUtility::OrderChains(CEdgePairList& pairs) {
  const uint32_t n = pairs.GetCount();
  if (n > kMaxOrderedPairs) return;
  std::vector<uint8_t> adjacent(static_cast<size_t>(n) * n, 0);
  std::vector<uint8_t> reached(n, 0);
  std::vector<uint32_t> degree(n, 0);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = i + 1; j < n; ++j)
      if (ShareAnEnd(pairs[i].Representative(), pairs[j].Representative())) {
        adjacent[static_cast<size_t>(i) * n + j] = adjacent[static_cast<size_t>(j) * n + i] = 1;
        ++degree[i];
        ++degree[j];
      }
  m_PairOrder.RemoveAll();
  uint32_t start = 0;
  while (start < n && degree[start] != 1) ++start;
  if (start == n) return;
  // Depth first in pre-order, neighbours in ascending index; an explicit stack, since a
  // chain may be a thousand roads deep.
  std::vector<std::pair<uint32_t, uint32_t>> stack;
  for (; start < n; ++start) {
    if (degree[start] == 0 || reached[start]) continue;
    reached[start] = 1;
    m_PairOrder.Append(static_cast<int>(start));
    stack.assign(1, {start, 0});
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      const uint8_t* row = &adjacent[static_cast<size_t>(node) * n];
      while (next < n && (!row[next] || reached[next])) ++next;
      if (next == n) {
        stack.pop_back();
        continue;
      }
      const uint32_t child = next++;
      reached[child] = 1;
      m_PairOrder.Append(static_cast<int>(child));
      stack.emplace_back(child, 0);
    }
  }
  // In place: position i takes the pair of index m_PairOrder[i]; an index below i has
  // been moved already and is followed through the order to where it went.
  for (uint32_t i = 0; i < m_PairOrder.GetCount(); ++i) {
    auto k = static_cast<uint32_t>(m_PairOrder[i]);
    if (k == i) continue;
    while (k < i) k = static_cast<uint32_t>(m_PairOrder[k]);
    if (k != i) pairs.Swap(i, k);
  }
}

void CQuorlanGraphUtility::BuildPairs(gnx::CPtrArray<gnx::CGraphEdge>& edges, CEdgePairList& pairs, bool order) {
  pairs.RemoveAll();
  MakePairs(edges, pairs);
  for (uint32_t i = pairs.GetCount(); i-- > 0;) OrientPair(pairs[i]);
  if (order) OrderChains(pairs);
}

void CQuorlanGraphUtility::BuildRouteEdgePairs(gnx::CPtrArray<gnx::CGraphEdge>& edges) {
  BuildPairs(edges, m_RouteEdgePairs, true);
}

void CQuorlanGraphUtility::BuildEdgeWindowPairs(gnx::CPtrArray<gnx::CGraphEdge>& edges) {
  BuildPairs(edges, m_EdgeWindowPairs, true);
}

void CQuorlanGraphUtility::CompleteLockedEdges(gnx::CGeoGraph* graph, gnx::CPtrArray<gnx::CGraphEdge>& edges) {
  edges.Clear();
  if (!graph) return;
  gnx::CWaitCursor wait;
  graph->GetLockEdges(edges);
  for (uint32_t i = edges.GetCount(); i-- > 0;) {
    gnx::CGraphEdge* back = ReverseOf(edges.GetAt(i));
    if (back && !edges.IsExist(back)) edges.Append(back);
  }
}

void CQuorlanGraphUtility::BuildLockedPairs() {
  gnx::CPtrArray<gnx::CGraphEdge> edges;
  CompleteLockedEdges(GetGraph(), edges);
  BuildPairs(edges, m_LockedPairs, false);
}

}  // namespace qrl
