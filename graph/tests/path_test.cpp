// Paths: reversal, equality across graphs and shared polylines, weights and lengths.
#include "gnxgraph/path.h"
#include "gnxgraph/temp_edge.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Checks how a path of edges reverses, compares itself with another path, and sums weights and
// lengths. Each test builds a small graph of its own, lays edges between a few nodes and strings
// them into paths, mostly through the fixture's path builder. The builder hands out a raw pointer
// while the fixture keeps the owning reference, so a path stays usable until teardown. Teardown
// drops those references before it runs the base teardown, and that order must stay.
class PathTest : public GraphTest {
 protected:
  CPath* MakePath(CGraph* graph, std::initializer_list<CGraphEdge*> edges) {
    auto* path = new CPath;
    m_Paths.emplace_back(path);
    path->SetGraph(graph);
    for (CGraphEdge* e : edges) path->Append(e);
    return path;
  }
  void TearDown() override {
    m_Paths.clear();  // before the heap goes
    GraphTest::TearDown();
  }
  std::vector<CPtr<CPath>> m_Paths;
};

TEST_F(PathTest, ReverseKeepsTheEndNodes) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* n[4];
  for (int i = 0; i < 4; ++i) n[i] = g->CreateNode(static_cast<TCoord>(10 * i), 0);
  CGraphEdge* a = Road(g, n[0], n[1]);
  CGraphEdge* b = Road(g, n[1], n[2]);
  CGraphEdge* c = Road(g, n[2], n[3]);
  // Only the edge order turns round; the end nodes keep the values set before the call. Zero to
  // three edges cover the empty path, a lone edge, a plain swap, and a middle edge that stays
  // where it is (b in a, b, c).
  const struct {
    std::vector<CGraphEdge*> before, after;
  } cases[] = {{{}, {}}, {{a}, {a}}, {{a, b}, {b, a}}, {{a, b, c}, {c, b, a}}};
  for (const auto& k : cases) {
    CPtr<CPath> p(new CPath);
    for (CGraphEdge* e : k.before) p->Append(e);
    p->SetNodeFrom(n[0]);
    p->SetNodeTo(n[3]);
    p->Reverse();
    ASSERT_EQ(p->GetEdgeCount(), k.after.size());
    for (uint32_t i = 0; i < k.after.size(); ++i) EXPECT_EQ(p->GetEdge(i), k.after[i]) << i;
    EXPECT_EQ(p->GetNodeFrom(), n[0]);
    EXPECT_EQ(p->GetNodeTo(), n[3]);
  }
}

TEST_F(PathTest, EqualityTable) {
  CPtr<CGraph> g(new CGraph), other(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(30, 40);
  CGraphNode* c = g->CreateNode(30, 0);
  CPtr<CPolyline> shared(Line(a, b));
  CGraphEdge* ab = g->CreateEdge(a, b, nullptr);
  CGraphEdge* ba = g->CreateEdge(b, a, nullptr);
  ab->SetPolyline(shared, g);
  ba->SetPolyline(shared, g);  // the two directions of one road
  CGraphEdge* copy = g->CreateEdge(a, b, nullptr);
  copy->SetPolyline(Line(a, b), g);  // the same points in a line of its own
  CGraphEdge* bare1 = g->CreateEdge(a, c, nullptr);
  CGraphEdge* bare2 = g->CreateEdge(c, a, nullptr);
  CGraphEdge* ac = Road(g, a, c);

  CPath* base = MakePath(g, {ab, ac});
  // Edges are matched position by position through their polylines, not by identity or direction.
  // So ab equals ba through the shared line, and bare1 equals bare2 because both lack one,
  // although they run opposite ways.
  const struct {
    const char* what;
    CPath* left;
    CPath* right;
    bool equal;
  } cases[] = {
      {"itself", base, base, true},
      {"same edges", base, MakePath(g, {ab, ac}), true},
      {"other graph", base, MakePath(other, {ab, ac}), false},
      {"twin sharing the polyline", base, MakePath(g, {ba, ac}), true},
      {"equal points", base, MakePath(g, {copy, ac}), true},
      {"other count", base, MakePath(g, {ab}), false},
      {"other road", base, MakePath(g, {ab, ab}), false},
      {"neither has a polyline", MakePath(g, {bare1}), MakePath(g, {bare2}), true},
      {"polyline against none", MakePath(g, {ac}), MakePath(g, {bare1}), false},
      {"none against polyline", MakePath(g, {bare1}), MakePath(g, {ac}), false},
      {"empty paths", MakePath(g, {}), MakePath(g, {}), true},
  };
  for (const auto& k : cases) EXPECT_EQ(k.left->IsEqual(k.right), k.equal) << k.what;
}

TEST_F(PathTest, WeightIsA32BitSumWithTemporaryEdgesOwnWeight) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(10, 0);
  CGraphNode* t = g->CreateNode(5, 0);
  CGraphEdge* heavy = g->CreateEdge(a, b, nullptr);
  CGraphEdge* light = g->CreateEdge(b, a, nullptr);
  // 65535 is the largest 16-bit value, so one more shows the width of the sum: 65536, where a
  // 16-bit total would wrap to 0.
  heavy->GetTopoEdge()->m_Weight = 65535;
  light->GetTopoEdge()->m_Weight = 1;
  CPath* p = MakePath(g, {heavy, light});
  p->CalculteWeight();
  EXPECT_EQ(p->GetTotalWeight(), 65536u);

  g->SetPriorityMode(false);  // recomputes from the polylines: the hand-set weights go
  light->GetTopoEdge()->m_Weight = 1;
  CPtr<CTempEdge> half(new CTempEdge);
  half->SetRealEdge(heavy);
  ASSERT_TRUE(half->Attach(a, t));
  // This line runs from (0,0) to (5,0), and with priority mode off its length of 5 is the weight
  // the temporary edge brings.
  half->SetPolyline(Line(a, t), g);
  CPath* q = MakePath(g, {half.Get(), light});
  q->CalculteWeight();
  EXPECT_EQ(q->GetTotalWeight(), 5u + 1u);  // its own 5, not the road's 65535
  half->Detach();
}

TEST_F(PathTest, LengthIsTheSumOfTheEdges) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(30, 40);
  CGraphNode* c = g->CreateNode(30, 0);
  CPath* empty = MakePath(g, {});
  EXPECT_EQ(empty->GetLengthInMeters(nullptr), 0.0);
  // a to b is 50 long (30 across, 40 up) and b to c is 40. The last edge has no polyline and adds
  // nothing, although its ends lie 30 apart.
  CPath* p = MakePath(g, {Road(g, a, b), Road(g, b, c), g->CreateEdge(c, a, nullptr)});
  EXPECT_DOUBLE_EQ(p->GetLengthInMeters(nullptr), 50.0 + 40.0);
}

}  // namespace
}  // namespace gnx::testing
