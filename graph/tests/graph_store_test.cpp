// A road graph in a real map database: a 3 x 3 grid committed, then read back by a fresh
// process, which finds the same structure, weights and filter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/graph.h"

namespace gnx {
namespace {

// ReadBack opens the database by this same name, so the writer and the fresh process must share
// the constant.
constexpr char16_t kMap[] = u"map";

// Nodes with their records, edges with their from-node and polyline, and the filters.
std::string Describe(CGraph* g) {
  std::string out;
  CArray<CGraphNode>* nodes = g->GetNodes();
  for (uint32_t i = 0; i < nodes->GetCount(); ++i) {
    CGraphNode* n = nodes->GetAt(i);
    // No regular-expression characters: the fresh process's report is matched as one.
    out += "n" + std::to_string(n->GetIndex()) + "@" + std::to_string(n->GetX()) + "," + std::to_string(n->GetY());
    for (uint32_t k = 0; k < n->GetTopoEdgeCount(); ++k) {
      TTopoEdge* r = n->GetTopoEdge(k);
      // An end that does not resolve prints as "x", so a link lost in storage changes the text
      // instead of crashing the report.
      CGraphNode* to = r->GetNodeTo();
      out += " >" + (to ? std::to_string(to->GetIndex()) : std::string("x")) + "#" + std::to_string(r->m_Index) + "w" +
             std::to_string(r->m_Weight) + "p" + std::to_string(r->m_Priority);
    }
    out += ";";
  }
  CArray<CGraphEdge>* edges = g->GetEdges();
  for (uint32_t i = 0; i < edges->GetCount(); ++i) {
    CGraphEdge* e = edges->GetAt(i);
    CGraphNode* from = e->GetNodeFrom();
    TTopoEdge* r = e->GetTopoEdge();
    // The "!" appears when the edge has no record or its record does not lead back to it. An
    // intact edge 0 from node 0, held in that node's first record with a two-point line, prints as
    // "e0:0/0pts2;".
    out += "e" + std::to_string(i) + ":" + (from ? std::to_string(from->GetIndex()) : std::string("x")) + "/" +
           std::to_string(e->GetTopoEdgeIndex()) + (r && r->GetEdge() == e ? "" : "!") + "pts" +
           std::to_string(e->GetPointCount()) + ";";
  }
  for (uint32_t f = 0; f < g->GetFilters()->GetCount(); ++f) {
    CSubGraph* s = g->GetFilters()->GetAt(f);
    std::string bits;
    for (uint32_t b = 0; b < s->GetBitset()->GetCount(); ++b) bits += s->GetBitset()->GetBit(b) ? '1' : '0';
    // The bits and the stored count are printed separately, so a count that no longer agrees with
    // its bits shows up in the comparison.
    out += "f" + std::to_string(f) + (s->GetGraph() == g ? "" : "!") + bits + "c" + std::to_string(s->GetEdgeCount());
  }
  return out;
}

// Runs as the body of the exit check. It exits with 0 even when the connection, database or graph
// is not found, so such a failure is told only by the report text, which then does not match.
[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    // The test appends the graph as the package's first object, so position 0 is where it is
    // looked for. The cast turns any other kind of object into "no graph".
    auto* graph = objects && objects->GetCount() ? dynamic_cast<CGraph*>(objects->GetAt(0)) : nullptr;
    report = graph ? Describe(graph) : "no graph";
  }
  client->Disconnect();
  delete client;
  // The exit check matches what the child writes to stderr. The brackets mark both ends of the
  // report, so a longer or shorter one cannot match in part.
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

class GraphStoreTest : public testing::StartedKernelTest {};

TEST_F(GraphStoreTest, ACommittedGridReadsBackInAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  CClass* graphClass = Server()->FindClass(CString(u"CGraph"), true);
  CClass* lineClass = Server()->FindClass(CString(u"CPolyline"), true);
  CClass* filterClass = Server()->FindClass(CString(u"CSubGraph"), true);
  ASSERT_TRUE(graphClass && lineClass && filterClass);
  CPtr<CGraph> g(static_cast<CGraph*>(graphClass->CreateInstance()));
  ASSERT_NE(g->GetEdgeClass(), nullptr);
  CGraphNode* grid[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) grid[i][j] = g->CreateNode(static_cast<TCoord>(100 * i), static_cast<TCoord>(70 * j));
  // Each road is two directed edges, a to b and then b to a, so the forward edge gets an even
  // number and its return the next odd one.
  auto road = [&](CGraphNode* a, CGraphNode* b, uint16_t high) {
    CPtr<CPolyline> line(static_cast<CPolyline*>(lineClass->CreateInstance()));
    line->Append(a->GetX(), a->GetY());
    line->Append(b->GetX(), b->GetY());
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      CGraphEdge* e = g->CreateEdge(from, to, nullptr);
      e->SetPriority(high, true);
      e->SetPolyline(line, g);  // both directions share the line
    }
  };
  // Six roads run along i and six along j, which makes 24 edges. Creation order fixes the edge
  // numbers that the filter below relies on.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i < 2) road(grid[i][j], grid[i + 1][j], static_cast<uint16_t>(j));
      if (j < 2) road(grid[i][j], grid[i][j + 1], 1);
    }
  auto* filter = static_cast<CSubGraph*>(filterClass->CreateInstance());
  g->GetFilters()->Append(filter);
  // A null bitset starts the filter with every existing edge included, so Init has to come after
  // the roads for this test to see 24 bits.
  ASSERT_TRUE(filter->Init(g, nullptr));
  // Node (0,0) makes edges 0 to 3, so edge 3 is the way back from (0,1) to (0,0). Edge 17 is the
  // way back from (1,2) to (1,1).
  filter->ExcludeEdge(g->GetEdges()->GetAt(3));
  filter->ExcludeEdge(g->GetEdges()->GetAt(17));
  ASSERT_EQ(g->GetEdges()->GetCount(), 24u);
  const std::string expected = Describe(g);
  // Bits 3 and 17 are the zeros, leaving 24 - 2 = 22 edges. The literal is split only to keep the
  // filter's number apart from its bits.
  EXPECT_NE(expected.find("f0" "111011111111111110111111c22"), std::string::npos) << expected;
  {
    // The scope closes before the commit below, so the append is complete by then.
    CTransactor scope(Client()->GetDefaultTransaction());
    map->GetObjectPackage()->GetObjects()->Append(g.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // The expected text is already a plain string, so the graph can be released before the kernel
  // stops.
  g = nullptr;
  Stop();
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace
}  // namespace gnx
