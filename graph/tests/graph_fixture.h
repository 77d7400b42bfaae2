// Test support of the road graph: a light kernel heap, graphs built from node positions
// and edge lists, and an invariant checker against a plain adjacency model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/route_bitmaps.h"

namespace gnx::testing {

// The library's route pictures for the life of the object: a test may put stand-ins
// in the table, and the library's own handles are back when it ends (the library
// deletes what the table holds when it unloads).
class SavedRouteBitmaps {
 public:
  SavedRouteBitmaps() {
    for (uint32_t r = 0; r < 256; ++r) m_Saved[r] = GetRouteBitmap(r);
  }
  ~SavedRouteBitmaps() {
    for (uint32_t r = 0; r < 256; ++r) SetRouteBitmap(r, m_Saved[r]);
  }
  SavedRouteBitmaps(const SavedRouteBitmaps&) = delete;
  SavedRouteBitmaps& operator=(const SavedRouteBitmaps&) = delete;

 private:
  uint32_t m_Saved[256] = {};
};

class GraphTest : public HeapTest {
 protected:
  // A straight polyline from one node to the other, through the given bends.
  static CPolyline* Line(CGraphNode* a, CGraphNode* b, std::initializer_list<std::pair<int, int>> bends = {}) {
    auto* line = new CPolyline;
    line->Append(a->GetX(), a->GetY());
    for (auto [x, y] : bends) line->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    line->Append(b->GetX(), b->GetY());
    return line;
  }

  // An edge from a to b with its own straight polyline.
  CGraphEdge* Road(CGraph* g, CGraphNode* a, CGraphNode* b) {
    CGraphEdge* e = g->CreateEdge(a, b, nullptr);
    if (e) e->SetPolyline(Line(a, b), g);
    return e;
  }

  static std::vector<uint8_t> Bytes(const CStream& s) {
    const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
    return std::vector<uint8_t>(p, p + s.GetSize());
  }

  static void Load(CStream& s, const std::vector<uint8_t>& bytes, uint16_t flags) {
    s.SetLocalFlags(flags);
    if (!bytes.empty()) s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s.Seek(0);
  }

  // The object as if it had the identifier (page, block) in base 1.
  void Identify(CAnyObject* object, uint16_t page, uint16_t block) {
    object->GetObjectID()->SetPageID(page);
    object->GetObjectID()->SetBlockID(block);
    object->GetObjectID()->SetBaseID(1);
    m_Cache->EnterInstance(object);
  }
};

// Plain model of a graph: node positions and (from, to) edges in edge-array order.
struct TGraphModel {
  std::vector<CGraphNode*> m_Nodes;
  std::vector<std::pair<CGraphNode*, CGraphNode*>> m_Edges;
};

// Every invariant the graph keeps, checked against the model; empty when all hold.
inline std::string CheckGraph(CGraph& g, const TGraphModel& model) {
  std::string fault;
  auto fail = [&](const std::string& what) {
    if (fault.empty()) fault = what;
  };
  CArray<CGraphNode>* nodes = g.GetNodes();
  CArray<CGraphEdge>* edges = g.GetEdges();
  if (nodes->GetCount() != model.m_Nodes.size()) fail("node count");
  if (edges->GetCount() != model.m_Edges.size()) fail("edge count");
  if (!fault.empty()) return fault;
  uint32_t records = 0;
  for (uint32_t i = 0; i < nodes->GetCount(); ++i) {
    CGraphNode* n = nodes->GetAt(i);
    if (n != model.m_Nodes[i]) fail("node order at " + std::to_string(i));
    if (n->GetIndex() != i) fail("m_Index at " + std::to_string(i));
    records += n->GetTopoEdgeCount();
  }
  if (records != edges->GetCount()) fail("record count");
  for (uint32_t i = 0; i < edges->GetCount(); ++i) {
    CGraphEdge* e = edges->GetAt(i);
    const std::string at = " of edge " + std::to_string(i);
    TTopoEdge* r = e->GetTopoEdge();
    if (!r) {
      fail("no record" + at);
      continue;
    }
    if (r->GetEdge() != e) fail("record names another edge" + at);
    if (r->m_Index != i) fail("record index" + at);
    if (e->GetNodeFrom() != model.m_Edges[i].first) fail("from-node" + at);
    if (r->GetNodeTo() != model.m_Edges[i].second) fail("to-node" + at);
  }
  for (uint32_t f = 0; f < g.GetFilters()->GetCount(); ++f) {
    CSubGraph* s = g.GetFilters()->GetAt(f);
    if (s->GetBitset()->GetCount() != edges->GetCount()) fail("filter bit count");
    if (s->GetEdgeCount() != s->GetBitset()->GetOneCount()) fail("filter m_Count");
  }
  return fault;
}

}  // namespace gnx::testing
