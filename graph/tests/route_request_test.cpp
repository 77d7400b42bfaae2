// Routes named from real requests: the path a request found, after its release (the
// temporary passages detached, the terminals' temporary nodes emptied), through the
// naming pipeline. A hand-traced junction, and random requests on a town lattice whose
// routes must chain their sections, keep the path's edges as their passages and draw
// the line the passages draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gnx/transactor.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_edge.h"
#include "gnxgraph/temp_node_manager.h"
#include "request_fixture.h"

namespace gnx {
namespace {

// Lets the pipeline run (the base strategy marks no switches and so makes no route).
struct TRunningStrategy : CNameStrategy {
  bool MarkAttributeSwitches(CPtrArray<CRouteNode>&) override { return true; }
};

using TLine = std::vector<std::pair<int, int>>;

// Points joined in order, a point equal to the last one taken once.
void Join(TLine& line, TCoord x, TCoord y) {
  if (line.empty() || line.back() != std::pair<int, int>(x, y)) line.emplace_back(x, y);
}

class RouteRequestTest : public testing::RequestTest {
 protected:
  void TearDown() override {
    m_Strategy = nullptr;
    RequestTest::TearDown();
  }

  // A request from one map point to another, released; the path's edges as found.
  bool Request(CTempNodeManager& manager, CTerminalRouteNode* start, CTerminalRouteNode* finish, CPath& path,
               std::vector<CGraphEdge*>& edges) {
    manager.DoPrepare();
    const bool found = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(path);
    manager.DoRelease();
    edges.clear();
    for (uint32_t i = 0; i < path.GetEdgeCount(); ++i) edges.push_back(path.GetEdge(i));
    return found;
  }

  static std::vector<CRouteEdge*> Sections(CRoute* route) {
    std::vector<CRouteEdge*> out;
    CArray<CAnyObject>& items = route->GetItems();
    for (uint32_t i = 0; i < items.GetCount(); ++i)
      if (auto* s = dynamic_cast<CRouteEdge*>(items.DoGetInstance(i))) out.push_back(s);
    return out;
  }
  static TLine PointsOf(CPolyline* line) {
    TLine out;
    for (uint32_t i = 0; i < line->GetPoints()->GetCount(); ++i)
      out.emplace_back(line->GetPoints()->GetPoints()[i].x, line->GetPoints()->GetPoints()[i].y);
    return out;
  }

  CPtr<CNameStrategy> m_Strategy;
};

// A T: the main street (0,0) <> (200,0) <> (400,0) and a side street (200,0) <> (200,200).
// From beside the main street to the side street: a left turn at (200,0), where three
// ways leave, then the finish.
TEST_F(RouteRequestTest, AReleasedRequestIsNamedAsItsPathRuns) {
  CGraphNode* a = Node(0, 0);
  CGraphNode* b = Node(200, 0);
  CGraphNode* c = Node(400, 0);
  CGraphNode* d = Node(200, 200);
  Road(a, b, true);
  Road(b, c, true);
  Road(b, d, true);
  Commit();
  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(1, nullptr);
  CTransactor scope(Client()->GetDefaultTransaction());
  CPtr<CTerminalRouteNode> start(Terminal(100, 4)), finish(Terminal(203, 150));
  start->SetTerminalType(CTerminalRouteNode::kStart);
  finish->SetTerminalType(CTerminalRouteNode::kFinish);
  CPtr<CPath> path(new CPath);
  std::vector<CGraphEdge*> edges;
  ASSERT_TRUE(Request(manager, start, finish, *path, edges));
  ASSERT_EQ(edges.size(), 2u);
  // What the release left: the passages are detached temporary edges, the terminals
  // have graph points but no graph nodes.
  for (CGraphEdge* e : edges) {
    EXPECT_TRUE(CTempEdge::IsTempEdge(e));
    EXPECT_EQ(e->GetTopoEdge(), nullptr);
  }
  EXPECT_EQ(start->GetRealNode(), nullptr);
  EXPECT_EQ(finish->GetRealNode(), nullptr);

  m_Strategy = new TRunningStrategy;
  m_Strategy->SetGraph(m_Graph.Get());
  CPtr<CRoute> route(m_Strategy->CreateRoute(path));
  ASSERT_TRUE(route);
  const std::vector<CRouteEdge*> sections = Sections(route);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0]->GetNodeFrom(), start.Get());
  EXPECT_EQ(sections[1]->GetNodeTo(), finish.Get());
  auto* corner = dynamic_cast<CRouteNode*>(sections[0]->GetNodeTo());
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(sections[1]->GetNodeFrom(), corner);
  EXPECT_EQ(corner->GetRealNode(), b);
  EXPECT_EQ(corner->GetCrossroadType(), 1);  // three ways out of (200,0)
  EXPECT_EQ(corner->GetTurnType(), 2);       // left
  EXPECT_EQ(finish->GetTurnType(), 1);
  EXPECT_EQ(route->GetNextNode(start), corner);
  // The route runs from the start's graph point to the finish's.
  EXPECT_EQ(PointsOf(route), (TLine{{100, 0}, {200, 0}, {200, 150}}));
  EXPECT_EQ(path->GetEdgeCount(), 0u);
}

// Random requests on a 5 x 5 lattice of streets 100 apart, most of them two-way, each
// named with short runs of 0 or 30 folded: whenever a request finds a path, the route
// has sections from the start terminal to the finish terminal, each starting where the
// one before ends; their passages, in order, are the path's edges; and the route's line
// is the sections' lines joined, which is the passages' points in travel order.
TEST_F(RouteRequestTest, RoutesOfRandomRequestsFollowTheirPaths) {
  constexpr int kSide = 5, kStep = 100;
  std::mt19937 random(94);
  CGraphNode* lattice[kSide][kSide];
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) lattice[i][j] = Node(kStep * i, kStep * j);
  struct TStreet {
    int i, j, di, dj;
  };
  std::vector<TStreet> streets;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j)
      for (auto [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (i + di >= kSide || j + dj >= kSide) continue;
        CGraphNode* p = lattice[i][j];
        CGraphNode* q = lattice[i + di][j + dj];
        const unsigned kind = random() % 6;  // 0-3 two-way, 4 forward only, 5 backward only
        if (kind == 5) std::swap(p, q);
        Road(p, q, kind < 4);
        streets.push_back({i, j, di, dj});
      }
  Commit();
  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(1, nullptr);
  m_Strategy = new TRunningStrategy;
  m_Strategy->SetGraph(m_Graph.Get());
  CTransactor scope(Client()->GetDefaultTransaction());
  int routes = 0;
  for (int round = 0; round < 40; ++round) {
    int at[2][2];
    for (auto& p : at) {
      const TStreet& s = streets[random() % streets.size()];
      const int along = 15 + static_cast<int>(random() % 71);
      const int off = static_cast<int>(random() % 11) - 5;
      p[0] = kStep * s.i + s.di * along + s.dj * off;
      p[1] = kStep * s.j + s.dj * along + s.di * off;
    }
    const std::string label = "round " + std::to_string(round);
    CPtr<CTerminalRouteNode> start(Terminal(at[0][0], at[0][1])), finish(Terminal(at[1][0], at[1][1]));
    CPtr<CPath> path(new CPath);
    std::vector<CGraphEdge*> edges;
    if (!Request(manager, start, finish, *path, edges)) continue;
    TLine expected;
    for (CGraphEdge* e : edges)
      for (uint32_t k = 0; k < e->GetPointCount(); ++k) {
        TCoord x = 0, y = 0;
        e->GetPoint(k, x, y);
        Join(expected, x, y);
      }

    m_Strategy->SetShortLength(round % 2 ? 30 : 0);
    CPtr<CRoute> route(m_Strategy->CreateRoute(path));
    ASSERT_TRUE(route) << label;
    ++routes;
    const std::vector<CRouteEdge*> sections = Sections(route);
    ASSERT_FALSE(sections.empty()) << label;
    EXPECT_EQ(sections.front()->GetNodeFrom(), start.Get()) << label;
    EXPECT_EQ(sections.back()->GetNodeTo(), finish.Get()) << label;
    std::vector<CGraphEdge*> passages;
    TLine joined;
    for (size_t k = 0; k < sections.size(); ++k) {
      if (k > 0) { EXPECT_EQ(sections[k - 1]->GetNodeTo(), sections[k]->GetNodeFrom()) << label << " section " << k; }
      CArray<CGraphEdge>* own = sections[k]->GetPassages();
      for (uint32_t p = 0; own && p < own->GetCount(); ++p) passages.push_back(own->GetAt(p));
      for (auto [x, y] : PointsOf(sections[k])) Join(joined, static_cast<TCoord>(x), static_cast<TCoord>(y));
    }
    EXPECT_EQ(passages, edges) << label;
    EXPECT_EQ(PointsOf(route), joined) << label;
    if (!edges.empty()) { EXPECT_EQ(joined, expected) << label; }
  }
  EXPECT_GT(routes, 15);
}

}  // namespace
}  // namespace gnx
