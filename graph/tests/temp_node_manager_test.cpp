// Route requests between map points on a stored geographic graph (the started test
// kernel, a graph committed to a map database): hand-built roads with their expected
// passages, the radii of the map view types, random lattice towns against Boost
// Graph's Dijkstra on an independently split copy, exceptions thrown half-way through a
// request, and a database file that a commit after requests leaves byte for byte.
// After every request the graph must be exactly what it was before.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/server.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_edge.h"
#include "gnxgraph/temp_node_manager.h"
#include "gnxsys/exception.h"
#include "request_fixture.h"

namespace gnx {
namespace {

using testing::TRequestCase;

// An edge that throws a kernel exception at the n-th question for its priorities once
// armed: the weight of every passage over it asks them, so a request meets the throw
// while it splits the road, or inside the search while stale weights are brought up to
// date.
class CThrowingEdge : public CGraphEdge {
 public:
  static inline int s_Countdown = 0;
  uint16_t GetPriority(bool high) override {
    if (s_Countdown > 0 && --s_Countdown == 0) throw gnxsys::CException(5000, u"thrown for the test");
    return CGraphEdge::GetPriority(high);
  }
};

class TempNodeManagerTest : public testing::RequestTest {
 protected:
  void TearDown() override {
    CThrowingEdge::s_Countdown = 0;
    RequestTest::TearDown();
  }

  // The edge blocked in the stored graph.
  void Block(CGraphEdge* edge) {
    {
      CTransactor scope(Client()->GetDefaultTransaction());
      m_Graph->LockEdge(edge, true);
    }
    ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  }

  // Runs each case on the committed graph with the type-1 radii in plain units (search
  // 500, edges and nodes 10), each from fresh terminals, and checks the graph after each.
  void RunCases(const std::vector<TRequestCase>& cases) {
    CTempNodeManager manager;
    manager.SetGraph(m_Graph.Get());
    manager.SetRadii(1, nullptr);
    const std::string before = Snapshot();
    CTransactor scope(Client()->GetDefaultTransaction());
    for (const TRequestCase& c : cases) {
      const std::string label = std::to_string(c.sx) + "," + std::to_string(c.sy) + " to " + std::to_string(c.fx) +
                                "," + std::to_string(c.fy);
      CPtr<CTerminalRouteNode> start(Terminal(c.sx, c.sy)), finish(Terminal(c.fx, c.fy));
      CPtr<CPath> path(new CPath);
      EXPECT_EQ(Request(manager, start, finish, *path), c.expected) << label;
      EXPECT_EQ(Snapshot(), before) << label;
      EXPECT_EQ(manager.GetTempNodeCount() + manager.GetTempEdgeCount(), 0u) << label;
      // A terminal keeps only a stored node: none of the request's own outlives it.
      for (CTerminalRouteNode* t : {start.Get(), finish.Get()})
        if (CGraphNode* node = t->GetRealNode()) { EXPECT_TRUE(m_Graph->GetNodes()->IsExist(node)) << label; }
    }
  }

};

TEST_F(TempNodeManagerTest, RequestsAlongATwoWayAndAOneWayRoad) {
  // A(0,0) <> B(200,0) two-way, then B > C(400,0) one-way.
  CGraphNode* a = Node(0, 0);
  CGraphNode* b = Node(200, 0);
  CGraphNode* c = Node(400, 0);
  Road(a, b, true);
  Road(b, c);
  Commit();
  const std::vector<TRequestCase> cases = {
      {50, 3, 150, -2, "50,0>150,0"},             // both on one edge: straight along it
      {150, 0, 50, 0, "150,0>50,0"},              // the other direction of the road
      {50, 0, 300, 0, "50,0>200,0 200,0>300,0"},  // onto the one-way road
      {300, 0, 50, 0, "fail"},                    // against it
      {300, 4, 350, 0, "300,0>350,0"},            // along it on one edge
      {350, 0, 300, 0, "fail"},
      {5, 2, 150, 0, "0,0>150,0"},                // within the node radius of A: A itself
      {100, 0, 100, 1, ""},                       // one spot: one node, an empty path
      {100, 0, 103, 0, ""},                       // the start's node within reach of the finish
      {20, 0, 10, 0, "20,0>0,0"},                 // as near as A: the stored node wins
      {120, 0, 100, 60, "120,0>100,0"},           // far from the road but in reach: projected
      {100, 0, 100, 700, "fail"},                 // out of the search radius
  };
  RunCases(cases);
}

TEST_F(TempNodeManagerTest, RequestsThroughAJunctionAndATownGrid) {
  // A 3 x 3 grid of two-way streets 100 apart, from (0,0) to (200,200).
  CGraphNode* n[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) n[i][j] = Node(100 * i, 100 * j);
  std::map<std::pair<int, int>, CGraphEdge*> east;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i < 2) east[{i, j}] = Road(n[i][j], n[i + 1][j], true);
      if (j < 2) Road(n[i][j], n[i][j + 1], true);
    }
  Commit();
  const std::vector<TRequestCase> open = {
      {50, 0, 200, 50, "50,0>100,0 100,0>200,0 200,0>200,50"},
      {150, 2, 100, 50, "150,0>100,0 100,0>100,50"},  // the T at (100,0)
      {100, 150, 100, 50, "100,150>100,100 100,100>100,50"},
  };
  RunCases(open);

  // Eastbound (100,0) > (200,0) blocked: a point on it lands on the westbound edge,
  // and routes go round.
  CGraphEdge* eastbound = east[{1, 0}];
  CGraphEdge* westbound = m_Graph->GetBackwardsEdge(eastbound);
  Block(eastbound);
  const std::vector<TRequestCase> oneBlocked = {
      {50, 0, 200, 50, "50,0>100,0 100,0>100,100 100,100>200,100 200,100>200,50"},
      {150, 0, 150, 100, "150,0>100,0 100,0>100,100 100,100>150,100"},
      // Only westbound on that street: all the way round the block.
      {150, 0, 180, 0, "150,0>100,0 100,0>100,100 100,100>200,100 200,100>200,0 200,0>180,0"},
      {180, 0, 150, 0, "180,0>150,0"},
  };
  RunCases(oneBlocked);

  // Both directions blocked: nothing near the street is usable, so snapping fails.
  Block(westbound);
  const std::vector<TRequestCase> bothBlocked = {
      {150, 0, 150, 100, "fail"},
      {150, 100, 150, 0, "fail"},
      {0, 50, 200, 50, "0,50>0,100 0,100>100,100 100,100>200,100 200,100>200,50"},
  };
  RunCases(bothBlocked);
}

TEST_F(TempNodeManagerTest, ACarriagewayAsNearAsTheSplitOneKeepsItsEdges) {
  // Two one-way carriageways 10 apart, joined at both ends: north (0,5) > (200,5), south
  // (200,-5) > (0,-5), each on its own line.
  CGraphNode* nw = Node(0, 5);
  CGraphNode* ne = Node(200, 5);
  CGraphNode* se = Node(200, -5);
  CGraphNode* sw = Node(0, -5);
  Road(nw, ne);
  Road(ne, se);
  Road(se, sw);
  Road(sw, nw);
  Commit();
  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(1, nullptr);
  const std::string before = Snapshot();
  CTransactor scope(Client()->GetDefaultTransaction());
  // The start's graph point lies between the two, 5 from each: only the first edge
  // found is split there; the other road must not be joined to its node.
  CPtr<CTerminalRouteNode> start(Terminal(100, 0)), finish(Terminal(50, -8));
  CPtr<CGeoPoint> between(new CGeoPoint(100, 0));
  start->SetGraphPoint(between);
  CPtr<CPath> path(new CPath);
  manager.DoPrepare();
  ASSERT_TRUE(manager.SetStartPoint(start));
  EXPECT_EQ(manager.GetTempNodeCount(), 1u);
  EXPECT_EQ(manager.GetTempEdgeCount(), 2u);
  const TCoord y = start->GetRealNode()->GetY();
  ASSERT_TRUE(y == 5 || y == -5);
  ASSERT_TRUE(manager.SetFinishPoint(finish));
  ASSERT_TRUE(manager.Run(*path));
  EXPECT_EQ(Describe(*path), y == 5 ? "100,5>200,5 200,5>200,-5 200,-5>50,-5" : "100,-5>50,-5");
  manager.DoRelease();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(TempNodeManagerTest, TerminalsKeepWhatTheyFoundAndLoseWhatTheRequestMade) {
  CGraphNode* a = Node(0, 0);
  CGraphNode* b = Node(200, 0);
  Road(a, b, true);
  Commit();
  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(1, nullptr);
  CTransactor scope(Client()->GetDefaultTransaction());
  CPtr<CTerminalRouteNode> start(Terminal(4, 3)), finish(Terminal(150, 0));
  CPtr<CPath> path(new CPath);
  EXPECT_EQ(Request(manager, start, finish, *path), "0,0>150,0");
  // The path runs from the start terminal to the finish terminal.
  EXPECT_EQ(path->GetNodeFrom(), start.Get());
  EXPECT_EQ(path->GetNodeTo(), finish.Get());
  EXPECT_EQ(start->GetRealNode(), a);       // a stored node stays
  EXPECT_EQ(finish->GetRealNode(), nullptr);  // the temporary one is gone
  ASSERT_NE(finish->GetGraphPoint(), nullptr);
  EXPECT_EQ(finish->GetGraphPoint()->GetX(), 150);
  // The next request places the finish on its kept graph point again.
  EXPECT_EQ(Request(manager, start, finish, *path), "0,0>150,0");

  // A finish out of reach fails the request; a search without a finish clears the path.
  CPtr<CTerminalRouteNode> nowhere(Terminal(100, 5000));
  EXPECT_EQ(Request(manager, start, nowhere, *path), "fail");
  path->Append(m_Graph->GetEdges()->GetAt(0));
  manager.DoPrepare();
  ASSERT_TRUE(manager.SetStartPoint(start));
  EXPECT_FALSE(manager.Run(*path));
  EXPECT_EQ(path->GetEdgeCount(), 0u);
  manager.DoRelease();
  // A terminal without a map point is refused.
  CPtr<CTerminalRouteNode> bare(new CTerminalRouteNode);
  manager.DoPrepare();
  EXPECT_FALSE(manager.SetStartPoint(bare));
  manager.DoRelease();

  // Snapping a geometry fills the terminal from the centre of its bounds.
  CPtr<CPolyline> shape(Line({{90, 20}, {110, 40}}));
  CPtr<CTerminalRouteNode> placed(new CTerminalRouteNode);
  ASSERT_TRUE(manager.SetGraphPoint(shape.Get(), m_Graph.Get(), *placed));
  ASSERT_NE(placed->GetMapPoint(), nullptr);
  EXPECT_EQ(placed->GetMapPoint()->GetX(), 100);
  EXPECT_EQ(placed->GetMapPoint()->GetY(), 30);
  ASSERT_NE(placed->GetGraphPoint(), nullptr);
  EXPECT_EQ(placed->GetGraphPoint()->GetX(), 100);
  EXPECT_EQ(placed->GetGraphPoint()->GetY(), 0);
  EXPECT_EQ(placed->GetRealNode(), nullptr);
  EXPECT_EQ(placed->GetNameObject(), m_Graph.Get());
}

TEST_F(TempNodeManagerTest, RadiiFollowTheMapViewTypeAndUnits) {
  CPtr<CAnyProjection> projection(new CAnyProjection);
  struct {
    int32_t type;
    double metresInUnit;
    int32_t search, edge, node;
  } const cases[] = {
      {1, 1.0, 500, 10, 10},     {2, 1.0, 3000, 100, 100},   {3, 1.0, 5000, 200, 200},
      {0, 1.0, 500, 10, 10},     {7, 1.0, 500, 10, 10},      {2, 3.0, 1000, 33, 33},
      {1, 4.0, 125, 3, 3},       {1, -4.0, -125, -3, -3},    {3, 0.1, 50000, 2000, 2000},
      {1, 400.0, 1, 0, 0},  // 1.25, 0.025
  };
  CPtr<CMapView> view(static_cast<CMapView*>(Server()->FindClass(CString(u"CMapView"), true)->CreateInstance()));
  view->GetProjection() = projection.Get();
  for (const auto& c : cases) {
    projection->SetMetresInUnit(c.metresInUnit);
    view->SetType(static_cast<CMapView::TType>(c.type));
    CTempNodeManager manager;
    manager.SetMapView(view);
    EXPECT_EQ(manager.GetSearchRadius(), c.search) << c.type << " " << c.metresInUnit;
    EXPECT_EQ(manager.GetEdgeRadius(), c.edge) << c.type << " " << c.metresInUnit;
    EXPECT_EQ(manager.GetNodeRadius(), c.node) << c.type << " " << c.metresInUnit;
  }
  // A map view without a projection measures in the default one's units, metres.
  CPtr<CMapView> plain(static_cast<CMapView*>(Server()->FindClass(CString(u"CMapView"), true)->CreateInstance()));
  plain->SetType(CMapView::mtRegion);
  CTempNodeManager defaults;
  defaults.SetMapView(plain);
  EXPECT_EQ(defaults.GetSearchRadius(), 3000);
  EXPECT_EQ(defaults.GetEdgeRadius(), 100);
  EXPECT_FALSE(plain->GetProjection().IsExist());

  // Radii past the 16-bit range still find what lies near.
  CGraphNode* a = Node(0, 0);
  CGraphNode* b = Node(20000, 0);
  Road(a, b, true);
  Commit();
  projection->SetMetresInUnit(0.1);
  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(3, projection);
  CTransactor scope(Client()->GetDefaultTransaction());
  CPtr<CTerminalRouteNode> start(Terminal(5000, 30)), finish(Terminal(15000, 0));
  CPtr<CPath> path(new CPath);
  EXPECT_EQ(Request(manager, start, finish, *path), "5000,0>15000,0");
}

TEST_F(TempNodeManagerTest, AnExceptionHalfWayIsUndoneByTheRelease) {
  // The start's road throws; stale weights make the search ask every edge again.
  // The throwing edge's class is not registered, so it joins the stored graph in
  // memory only, outside any transaction.
  CGraphNode* a = Node(0, 0);
  CGraphNode* b = Node(200, 0);
  CGraphNode* c = Node(200, 200);
  Road(b, c, true);
  Commit();
  CPtr<CThrowingEdge> thrower(new CThrowingEdge);
  ASSERT_TRUE(m_Graph->AppendEdge(thrower, a, b, nullptr));
  CPtr<CPolyline> line(Line({{0, 0}, {200, 0}}));
  m_Graph->SetPolyline(thrower, line);
  m_Graph->SetPolyline(m_Graph->CreateEdge(b, a, nullptr), line);
  CPtr<CPath> path(new CPath);
  {
    CTempNodeManager probe;
    probe.SetGraph(m_Graph.Get());
    probe.SetRadii(1, nullptr);
    CTransactor scope(Client()->GetDefaultTransaction());
    CPtr<CTerminalRouteNode> start(Terminal(50, 0)), finish(Terminal(200, 150));
    ASSERT_EQ(Request(probe, start, finish, *path), "50,0>200,0 200,0>200,150") << "the throwing road is not found";
  }
  CTransactor scope(Client()->GetDefaultTransaction());
  m_Graph->SetMultiplicativeCoef(CGraph::kDefaultMultiplicativeCoef);
  const std::string before = Snapshot();
  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(1, nullptr);
  int thrown = 0;
  bool finished = false;
  for (int n = 1; n <= 40 && !finished; ++n) {
    CPtr<CTerminalRouteNode> start(Terminal(50, 0)), finish(Terminal(200, 150));
    CThrowingEdge::s_Countdown = n;
    manager.DoPrepare();
    try {
      finished = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(*path);
    } catch (const gnxsys::CException&) {
      ++thrown;
    }
    CThrowingEdge::s_Countdown = 0;
    manager.DoRelease();
    EXPECT_EQ(Snapshot(), before) << n;
    manager.DoRelease();  // a second release changes nothing
    EXPECT_EQ(Snapshot(), before) << n;
    EXPECT_EQ(start->GetRealNode(), nullptr) << n;
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(thrown, 2);  // at least once while splitting and once in the search
}

TEST_F(TempNodeManagerTest, ACommitAfterRequestsWritesNothing) {
  CGraphNode* a = Node(0, 0);
  CGraphNode* b = Node(200, 0);
  CGraphNode* c = Node(200, 200);
  Road(a, b, true);
  Road(b, c, true);
  Commit();
  std::string file;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder()))
    if (entry.path().filename() == "map.gnx") file = entry.path().string();
  ASSERT_FALSE(file.empty());
  auto bytes = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<char> before = bytes();
  {
    CTempNodeManager manager;
    manager.SetGraph(m_Graph.Get());
    manager.SetRadii(1, nullptr);
    CTransactor scope(Client()->GetDefaultTransaction());
    const std::vector<TRequestCase> cases = {{50, 0, 200, 150, ""}, {150, 0, 50, 0, ""}, {50, 0, 50, 3000, ""}};
    for (const TRequestCase& r : cases) {
      CPtr<CTerminalRouteNode> start(Terminal(r.sx, r.sy)), finish(Terminal(r.fx, r.fy));
      CPtr<CPath> path(new CPath);
      Request(manager, start, finish, *path);
    }
  }
  EXPECT_FALSE(Client()->GetDefaultTransaction()->HasModifiedObjects());
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  EXPECT_TRUE(bytes() == before);
}

// Random towns on a lattice of 100: streets present or not, two-way or one-way either
// way (a one-way street may run against its line's stored order), some directions
// blocked. Terminals lie beside a street, at least 15 from its ends and at most 5 off
// it, so the street is the nearest thing to them. The oracle copies the usable
// directions into Boost Graph, splits each terminal's street in every usable direction
// at the foot of the terminal, and compares the cheapest cost and whether one exists.
TEST_F(TempNodeManagerTest, RandomTownsAgreeWithBoostOnTheSplitCopy) {
  constexpr int kSide = 6, kStep = 100;
  struct TStreet {
    int i, j, di, dj;      // from lattice (i, j) one step along (di, dj)
    CGraphEdge* forward;   // from (i, j), or null
    CGraphEdge* backward;  // towards (i, j), or null
    bool forwardUsable, backwardUsable;
  };
  using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                           boost::property<boost::edge_weight_t, int64_t>>;
  std::mt19937 random(20261217);
  CGraphNode* lattice[kSide][kSide];
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) lattice[i][j] = Node(kStep * i, kStep * j);
  std::vector<TStreet> streets;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j)
      for (auto [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (i + di >= kSide || j + dj >= kSide || random() % 100 < 15) continue;
        CGraphNode* p = lattice[i][j];
        CGraphNode* q = lattice[i + di][j + dj];
        CPtr<CPolyline> line(Line({{p->GetX(), p->GetY()}, {q->GetX(), q->GetY()}}));
        TStreet s{i, j, di, dj, nullptr, nullptr, false, false};
        const unsigned kind = random() % 4;  // 0, 1 two-way; 2 forward; 3 backward
        if (kind != 3) m_Graph->SetPolyline(s.forward = m_Graph->CreateEdge(p, q, nullptr), line);
        if (kind != 2) m_Graph->SetPolyline(s.backward = m_Graph->CreateEdge(q, p, nullptr), line);
        streets.push_back(s);
      }
  Commit();
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    for (TStreet& s : streets) {
      for (CGraphEdge* e : {s.forward, s.backward})
        if (e && random() % 100 < 10) m_Graph->LockEdge(e, true);
      s.forwardUsable = s.forward && !m_Graph->IsLock(s.forward);
      s.backwardUsable = s.backward && !m_Graph->IsLock(s.backward);
    }
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());

  CTempNodeManager manager;
  manager.SetGraph(m_Graph.Get());
  manager.SetRadii(1, nullptr);
  const std::string before = Snapshot();
  CTransactor scope(Client()->GetDefaultTransaction());
  int found = 0, refused = 0;
  for (int round = 0; round < 100; ++round) {
    struct TPlace {
      const TStreet* street;
      int along;  // from the street's (i, j) end
      int x, y;   // the foot on the street
    } place[2];
    for (TPlace& p : place) {
      p.street = &streets[random() % streets.size()];
      p.along = 15 + static_cast<int>(random() % 71);
      p.x = kStep * p.street->i + p.street->di * p.along;
      p.y = kStep * p.street->j + p.street->dj * p.along;
    }
    const int off[2] = {static_cast<int>(random() % 11) - 5, static_cast<int>(random() % 11) - 5};
    auto mapX = [&](int k) { return place[k].x + place[k].street->dj * off[k]; };
    auto mapY = [&](int k) { return place[k].y + place[k].street->di * off[k]; };

    // The oracle. Vertices: the lattice, then the start's foot and the finish's.
    const int kStart = kSide * kSide, kFinish = kStart + 1;
    BoostGraph oracle(kSide * kSide + 2);
    const bool sameStreet = place[0].street == place[1].street;
    const double apart = std::hypot(mapX(1) - place[0].x, mapY(1) - place[0].y);
    const bool shared = sameStreet && apart <= 10;  // the finish takes the start's node
    bool snaps = true;
    for (const TPlace& p : place) snaps = snaps && (p.street->forwardUsable || p.street->backwardUsable);
    for (const TStreet& s : streets) {
      const int p = s.i * kSide + s.j, q = (s.i + s.di) * kSide + s.j + s.dj;
      // The stops along the street from p: its ends and the feet on it.
      std::vector<std::pair<int, int>> stops = {{0, p}, {kStep, q}};
      for (int k = 0; k < 2; ++k)
        if (place[k].street == &s && !(k == 1 && shared)) stops.push_back({place[k].along, kStart + k});
      std::sort(stops.begin(), stops.end());
      for (size_t k = 0; k + 1 < stops.size(); ++k) {
        const int64_t w = stops[k + 1].first - stops[k].first;
        if (s.forwardUsable) boost::add_edge(stops[k].second, stops[k + 1].second, w, oracle);
        if (s.backwardUsable) boost::add_edge(stops[k + 1].second, stops[k].second, w, oracle);
      }
    }
    std::vector<int64_t> distance(boost::num_vertices(oracle));
    boost::dijkstra_shortest_paths(oracle, kStart, boost::distance_map(distance.data()));
    const int64_t expected =
        !snaps ? -1 : shared ? 0 : distance[kFinish] == std::numeric_limits<int64_t>::max() ? -1 : distance[kFinish];

    CPtr<CTerminalRouteNode> start(Terminal(mapX(0), mapY(0))), finish(Terminal(mapX(1), mapY(1)));
    CPtr<CPath> path(new CPath);
    manager.DoPrepare();
    const bool ok = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(*path);
    const std::string label = "round " + std::to_string(round) + ": " + std::to_string(mapX(0)) + "," +
                              std::to_string(mapY(0)) + " to " + std::to_string(mapX(1)) + "," +
                              std::to_string(mapY(1));
    if (ok) {
      path->CalculteWeight();
      EXPECT_EQ(int64_t{path->GetTotalWeight()}, expected) << label;
      // The passages chain from the start's node to the finish's, none of them blocked.
      CGraphNode* at = start->GetRealNode();
      for (uint32_t i = 0; i < path->GetEdgeCount(); ++i) {
        CGraphEdge* e = path->GetEdge(i);
        EXPECT_EQ(e->GetNodeFrom(), at) << label << " passage " << i;
        EXPECT_FALSE(!CTempEdge::IsTempEdge(e) && m_Graph->IsLock(e)) << label << " passage " << i;
        at = e->GetNodeTo();
      }
      EXPECT_EQ(at, finish->GetRealNode()) << label;
      ++found;
    } else {
      EXPECT_EQ(expected, -1) << label;
      ++refused;
    }
    manager.DoRelease();
    ASSERT_EQ(Snapshot(), before) << label;
  }
  EXPECT_GT(found, 25);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace gnx
