// Dividing a stored edge at a node, and the depth-first walk's order, cycles, stop
// requests and depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/query_context.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/geo_graph_editor.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "graph_fixture.h"

namespace gnx {
namespace {

// Writes the edge's line as "x,y x,y" in stored point order, so one string comparison checks both
// the points and their direction. A null edge or an edge without a polyline gives an empty string.
std::string Text(CGraphEdge* e) {
  std::string out;
  CPolyline* line = e ? e->GetPolyline() : nullptr;
  for (uint32_t i = 0; line && i < line->GetPoints()->GetCount(); ++i)
    out += (i ? " " : "") + std::to_string(line->GetPoints()->GetPoints()[i].x) + "," +
           std::to_string(line->GetPoints()->GetPoints()[i].y);
  return out;
}

class DivideEdgeTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    // The kernel has to be started first, because the graph's class is looked up on the server.
    StartedKernelTest::SetUp();
    m_Graph = static_cast<CGeoGraph*>(Server()->FindClass(CString(u"CGeoGraph"), true)->CreateInstance());
    m_A = m_Graph->CreateNode(0, 0);
    m_B = m_Graph->CreateNode(100, 0);
  }
  void TearDown() override {
    // The graph lets go of its objects while the kernel that made them is still running.
    m_Graph = nullptr;
    StartedKernelTest::TearDown();
  }
  CPolyline* Line(std::initializer_list<std::pair<int, int>> points) {
    auto* line = static_cast<CPolyline*>(Server()->FindClass(CString(u"CPolyline"), true)->CreateInstance());
    for (auto [x, y] : points) line->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    return line;
  }
  CGraphEdge* Edge(CGraphNode* from, CGraphNode* to, CPolyline* line) {
    CGraphEdge* e = m_Graph->CreateEdge(from, to, nullptr);
    m_Graph->SetPolyline(e, line);
    return e;
  }
  bool Indexed(CGraphEdge* e) {
    // The rectangle spans the whole coordinate range, so the answer depends only on whether the
    // edge is filed, not on where.
    CRect all(-32768, -32768, 32767, 32767);
    CPtrArray<CGraphEdge> found;
    m_Graph->GetEdgeIndex()->SelectByRect(&all, &found, CQueryContext::opIntersect);
    return found.IsExist(e);
  }

  CPtr<CGeoGraph> m_Graph;
  CGraphNode *m_A = nullptr, *m_B = nullptr;
};

// Each case divides a road from x = 0 to x = 100 at a node placed at (30, 40), whose nearest point
// on the line is (30, 0). Both halves keep the point order of the old line, so when the line
// begins at the to-node the first half gets the far piece, "30,0 50,0 100,0".
TEST_F(DivideEdgeTest, TheNodeMovesOntoTheLineAndTheHalvesFollowTheStoredDirection) {
  const struct {
    const char* what;
    bool storedFromTo;  // the polyline begins at the to-node
    bool remove;
    const char* first;
    const char* second;
  } cases[] = {
      {"stored from the from-node", false, true, "0,0 30,0", "30,0 50,0 100,0"},
      {"stored from the to-node", true, true, "30,0 50,0 100,0", "0,0 30,0"},
      {"kept", false, false, "0,0 30,0", "30,0 50,0 100,0"},
  };
  for (const auto& c : cases) {
    CGraphEdge* road = c.storedFromTo ? Edge(m_B, m_A, Line({{0, 0}, {50, 0}, {100, 0}}))
                                      : Edge(m_A, m_B, Line({{0, 0}, {50, 0}, {100, 0}}));
    m_Graph->SetPriority(road, 2, true);
    CGraphNode* from = road->GetNodeFrom();
    CGraphNode* to = road->GetNodeTo();
    CGraphNode* node = m_Graph->CreateNode(30, 40);
    // Counted with the road included: dividing adds two edges and, when the road is removed, takes
    // one away, hence + 1 or + 2 below.
    const uint32_t edges = m_Graph->GetEdges()->GetCount();
    CPtr<CGraphEdge> first, second;
    CGeoGraphEditor editor(m_Graph);
    ASSERT_TRUE(editor.DivideEdge(node, road, first, second, c.remove)) << c.what;
    EXPECT_EQ(node->GetX(), 30) << c.what;
    EXPECT_EQ(node->GetY(), 0) << c.what;
    ASSERT_TRUE(first.IsExist() && second.IsExist()) << c.what;
    EXPECT_EQ(first->GetNodeFrom(), from) << c.what;
    EXPECT_EQ(first->GetNodeTo(), node) << c.what;
    EXPECT_EQ(second->GetNodeFrom(), node) << c.what;
    EXPECT_EQ(second->GetNodeTo(), to) << c.what;
    EXPECT_EQ(Text(first), c.first) << c.what;
    EXPECT_EQ(Text(second), c.second) << c.what;
    // The pattern's priorities, and the weights of their own halves: 30 + 24, 70 + 56.
    EXPECT_EQ(first->GetPriority(true), 2) << c.what;
    // When the line begins at the to-node, the first half is the 70 long piece, and the two
    // expected weights change places.
    const bool firstIsShort = std::string(c.first) == "0,0 30,0";
    EXPECT_EQ(first->GetWeight(), firstIsShort ? 54u : 126u) << c.what;
    EXPECT_EQ(second->GetWeight(), firstIsShort ? 126u : 54u) << c.what;
    EXPECT_TRUE(Indexed(first) && Indexed(second)) << c.what;
    EXPECT_EQ(m_Graph->GetEdges()->GetCount(), edges + (c.remove ? 1 : 2)) << c.what;
    EXPECT_EQ(Indexed(road), !c.remove) << c.what;
    // Each case must leave only the two end nodes behind for the next one. With remove set, the
    // division has already taken the road out, so only a kept road is removed here.
    if (!c.remove) m_Graph->RemoveEdge(road);
    m_Graph->RemoveEdge(first);
    m_Graph->RemoveEdge(second);
    m_Graph->RemoveNode(node);
  }
}

TEST_F(DivideEdgeTest, ALineStartingAtNeitherEndOrWithOnePointIsHandledSafely) {
  // The line starts at (5, 5), which is neither (0, 0) nor (100, 0), so its direction cannot be
  // told from its first point. The division must then refuse before it changes anything.
  CGraphEdge* odd = Edge(m_A, m_B, Line({{5, 5}, {50, 0}, {95, 5}}));
  CGraphNode* node = m_Graph->CreateNode(30, 40);
  CPtr<CGraphEdge> first, second;
  CGeoGraphEditor editor(m_Graph);
  EXPECT_FALSE(editor.DivideEdge(node, odd, first, second, true));
  EXPECT_FALSE(first.IsExist() || second.IsExist());
  EXPECT_EQ(m_Graph->GetEdges()->GetCount(), 1u);  // the road is kept
  EXPECT_EQ(node->GetY(), 40);                     // and the node where it was

  CGraphEdge* dot = Edge(m_A, m_B, Line({{0, 0}}));
  // A single point leaves no segment to project onto, so the node goes from (30, 40) to that
  // point.
  ASSERT_TRUE(editor.DivideEdge(node, dot, first, second, false));
  EXPECT_EQ(node->GetX(), 0);  // onto the single point
  EXPECT_EQ(node->GetY(), 0);
}

class Walker : public CDephFirstSearch::CVisitor {
 public:
  void OnNode(CGraphNode* node) override { m_Order.push_back(node->GetIndex()); }
  // A negative limit means no stop. Otherwise the request starts once that many nodes are recorded
  // and stays on, since the list only grows.
  bool IsStopped() override { return m_StopAfter >= 0 && static_cast<int>(m_Order.size()) >= m_StopAfter; }
  std::vector<uint32_t> m_Order;
  int m_StopAfter = -1;
};

class DepthFirstTest : public testing::GraphTest {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp so that the larger heap is in place when the base fixture
    // starts; the 50000-node chain is built in it.
    m_HeapSize = 64 << 20;
    GraphTest::SetUp();
  }
  // Nodes 0 .. n - 1 and the edges in order (a node's records in the order listed).
  CGraph* Build(uint32_t n, std::vector<std::pair<uint32_t, uint32_t>> edges) {
    auto* g = new CGraph;
    // The list keeps each graph alive until TearDown, so callers can use the plain pointer that is
    // returned.
    m_Graphs.emplace_back(g);
    for (uint32_t i = 0; i < n; ++i) g->CreateNode(0, 0);
    for (auto [from, to] : edges) g->CreateEdge(g->GetNodes()->GetAt(from), g->GetNodes()->GetAt(to), nullptr);
    return g;
  }
  void TearDown() override {
    m_Graphs.clear();
    GraphTest::TearDown();
  }
  std::vector<CPtr<CGraph>> m_Graphs;
};

// In the first case node 0 has records to 1, 2 and 3. The walk takes 3 first and follows it down
// to 5 before it returns for 2, then 1 and 4. In the cycle, node 2 goes on to 3, and the edges
// back to 0 and 1 add nothing.
TEST_F(DepthFirstTest, PreOrderLastRecordFirstEachNodeOnceAndStopRequests) {
  const struct {
    const char* what;
    uint32_t n;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    int stopAfter;
    std::vector<uint32_t> order;
  } cases[] = {
      // 0 has records to 1, 2, 3; 1 leads to 4, 3 to 5.
      {"records from the last", 6, {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {3, 5}}, -1, {0, 3, 5, 2, 1, 4}},
      {"a cycle", 4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 1}}, -1, {0, 1, 2, 3}},
      {"against the direction nothing", 3, {{1, 0}, {2, 0}}, -1, {0}},
      {"a stop request", 6, {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {3, 5}}, 3, {0, 3, 5}},
  };
  for (const auto& c : cases) {
    CGraph* g = Build(c.n, c.edges);
    Walker walker;
    walker.m_StopAfter = c.stopAfter;
    CDephFirstSearch walk;
    walk.Init(g, &walker);
    walk.Recursion(g->GetNodes()->GetAt(0));
    EXPECT_EQ(walker.m_Order, c.order) << c.what;
    // There is no new Init, so the marks of the first walk still hold and node 0 counts as
    // reached.
    walk.Recursion(g->GetNodes()->GetAt(0));  // reached nodes are not handed over again
    EXPECT_EQ(walker.m_Order, c.order) << c.what;
  }
}

// A walk that made one nested call per node would need 50000 stack frames here.
TEST_F(DepthFirstTest, AChainOfFiftyThousandNodesIsWalkedWithoutDeepCalls) {
  constexpr uint32_t kNodes = 50000;
  std::vector<std::pair<uint32_t, uint32_t>> chain;
  for (uint32_t i = 0; i + 1 < kNodes; ++i) chain.emplace_back(i, i + 1);
  CGraph* g = Build(kNodes, chain);
  Walker walker;
  CDephFirstSearch walk;
  walk.Init(g, &walker);
  walk.Recursion(g->GetNodes()->GetAt(0));
  // Checked with ASSERT because back() on an empty vector is undefined. A chain allows one order
  // only, so the last node must be 49999.
  ASSERT_EQ(walker.m_Order.size(), kNodes);
  EXPECT_EQ(walker.m_Order.back(), kNodes - 1);
}

}  // namespace
}  // namespace gnx
