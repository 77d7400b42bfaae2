// Dividing a stored edge at a node, and the depth-first walk.
#include "gnxgraph/geo_graph_editor.h"

#include <vector>

#include "gnx/class.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"

namespace gnx {

namespace {

// A new polyline of the same class as the pattern, so that it can be stored beside it.
CPolyline* NewLineLike(CPolyline* pattern) {
  if (CClass* c = pattern->GetClass())
    if (auto* line = dynamic_cast<CPolyline*>(c->CreateInstance())) return line;
  return new CPolyline;
}

}  // namespace

bool CGeoGraphEditor::DivideEdge(CGraphNode* node, CGraphEdge* edge, CPtr<CGraphEdge>& first,
                                 CPtr<CGraphEdge>& second, bool removeEdge) {
  CGeoGraph* graph = m_Graph.Get();
  if (!graph || !node || !edge) return false;
  CPtr<CGraphEdge> hold(edge);
  CPolyline* p = edge->GetPolyline();
  CPoints* points = p ? p->GetPoints() : nullptr;
  if (!points || points->GetCount() == 0) return false;
  CGraphNode* from = edge->GetNodeFrom();
  CGraphNode* to = edge->GetNodeTo();
  if (!from || !to) return false;
  const TPoint start = points->GetPoints()[0];
  const bool forward = from->GetX() == start.x && from->GetY() == start.y;
  const bool backward = !forward && to->GetX() == start.x && to->GetY() == start.y;
  // A polyline that begins at neither end cannot be shared out: the road is kept whole.
  if (!forward && !backward) return false;

  // 1-2. The nearest point; a one-point polyline leaves the outputs alone, so they start
  // at its point and segment 0.
  int32_t s = 0, nx = start.x, ny = start.y;
  p->Distance(node->GetX(), node->GetY(), &s, &nx, &ny);
  graph->SetCoords(node, static_cast<TCoord>(nx), static_cast<TCoord>(ny));

  // 3.
  CPtr<CPolyline> a(NewLineLike(p)), b(NewLineLike(p));
  SplitPolyline(p, CPoint(static_cast<TCoord>(nx), static_cast<TCoord>(ny)), static_cast<uint32_t>(s), a, b);

  // 4-6.
  first = graph->CreateEdge(from, node, edge);
  second = graph->CreateEdge(node, to, edge);
  if (first.IsExist()) graph->SetPolyline(first, forward ? a.Get() : b.Get());
  if (second.IsExist()) graph->SetPolyline(second, forward ? b.Get() : a.Get());
  // 7.
  if (removeEdge) graph->RemoveEdge(edge);
  return true;
}

void CDephFirstSearch::Init(CGraph* graph, CVisitor* handler) {
  m_Reached.Clear();
  m_Reached.Resize(graph ? graph->GetNodes()->GetCount() : 0, false);
  m_Handler = handler;
}

void CDephFirstSearch::Recursion(CGraphNode* node) {
  if (!m_Handler || !node) return;
  std::vector<CPtr<CGraphNode>> stack{CPtr<CGraphNode>(node)};
  while (!stack.empty()) {
    CPtr<CGraphNode> at = stack.back();
    stack.pop_back();
    if (m_Handler->IsStopped()) return;
    const uint32_t i = at->GetIndex();
    if (i < m_Reached.GetCount() && m_Reached.GetBit(i)) continue;
    m_Handler->OnNode(at);
    m_Reached.SetBit(i, true);
    // Pushed first to last: the last record's subtree is walked first.
    for (uint32_t k = 0; k < at->GetTopoEdgeCount(); ++k)
      if (CGraphNode* next = at->GetTopoEdge(k)->GetNodeTo()) stack.emplace_back(next);
  }
}

}  // namespace gnx
