// Manoeuvre classification on the light heap: the turn table at its boundaries, turns
// measured from coordinates, crossroad types by the ways out, and the short-run steps
// (merging, merged turns, U-turn sides, long turns) on hand-traced chains.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "gnx/stream.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

TEST(TurnTypeTest, TableAtTheBoundaries) {
  struct TCase {
    double angle;
    int32_t crossroad;
    bool attributeSwitch;
    int32_t expected;
  };
  const TCase cases[] = {
      {90, 1, false, 2},     {-90, 1, false, 4},    {40, 0, false, 0},     {40, 1, false, 2},
      {-40, 1, false, 4},    {33, 1, false, 0},     {33, 1, true, 2},      {-33, 1, true, 4},
      {30, 1, true, 2},      {29.99, 1, true, 0},   {37, 1, false, 2},     {36.99, 1, false, 0},
      {45, 0, false, 2},     {44.99, 0, false, 0},  {45, 4, false, 2},     {44.99, 4, false, 0},
      {10, 2, false, 8},     {-10, 3, false, 9},    {7, 2, false, 8},      {6.99, 3, false, 0},
      {5, 2, false, 0},      {10, 1, false, 0},     {33, 2, true, 2},      {33, 3, false, 8},
      {170, 1, false, 5},    {-170, 1, false, 7},   {160, 1, false, 2},    {-160, 1, false, 4},
      {160.01, 0, false, 5}, {180, 0, false, 5},    {0, 1, false, 0},      {90, 5, false, 0},
      {-179, -1, false, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CNameStrategy::TurnTypeOf(c.angle, c.crossroad, c.attributeSwitch), c.expected)
        << c.angle << " at " << c.crossroad << (c.attributeSwitch ? " with switch" : "");
}

class NameStrategyTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    m_Graph = new CGraph;
    m_Strategy = new CNameStrategy;
  }
  void TearDown() override {
    m_Nodes.Clear();
    m_Strategy = nullptr;
    m_Graph = nullptr;
    GraphTest::TearDown();
  }

  // Route nodes over a chain of graph nodes at the points, each reached by a road from
  // the one before; extra[i] more ways out of point i.
  void Chain(const std::vector<TPoint>& points, const std::vector<int>& extra = {}) {
    m_Nodes.Clear();
    std::vector<CGraphNode*> g;
    for (TPoint p : points) g.push_back(m_Graph->CreateNode(p.x, p.y));
    for (size_t i = 0; i < points.size(); ++i) {
      auto* node = new CRouteNode;
      node->SetValue(points[i].x, points[i].y);
      node->SetRealNode(g[i]);
      if (i > 0) node->SetPrevPassage(Road(m_Graph, g[i - 1], g[i]));
      m_Nodes.Append(node);
    }
    for (size_t i = 0; i < extra.size(); ++i)
      for (int k = 0; k < extra[i]; ++k)
        Road(m_Graph, g[i], m_Graph->CreateNode(static_cast<TCoord>(points[i].x + 1000 + k), points[i].y));
  }
  CRouteNode* At(uint32_t i) { return m_Nodes.GetAt(i); }
  std::vector<int32_t> Turns() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < m_Nodes.GetCount(); ++i) out.push_back(At(i)->GetTurnType());
    return out;
  }
  std::vector<int32_t> Shorts() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < m_Nodes.GetCount(); ++i) out.push_back(At(i)->GetShortCount());
    return out;
  }
  // The classification steps in order, as a path runs through them.
  void Classify() {
    m_Strategy->SetCrossroadsAndTurns(m_Nodes);
    m_Strategy->MergeShortSections(m_Nodes);
    m_Strategy->SetMergedTurns(m_Nodes);
    m_Strategy->CorrectUTurns(m_Nodes);
    m_Strategy->SetLongTurns(m_Nodes);
  }

  CPtr<CGraph> m_Graph;
  CPtr<CNameStrategy> m_Strategy;
  CPtrArray<CRouteNode> m_Nodes;
};

// North into a junction at the origin, out at the given direction, with k ways out.
TEST_F(NameStrategyTest, TurnsMeasuredFromCoordinates) {
  struct TCase {
    double out;  // degrees, counter-clockwise from east
    int extra;   // ways out beyond the one taken
    int32_t crossroad, turn;
  };
  const TCase cases[] = {
      {180, 2, 1, 2},  // a right-angle left turn where three ways leave
      {0, 2, 1, 4},
      {90, 2, 1, 0},   // straight on: out = in
      {260, 2, 1, 5},  // 170 to the left
      {280, 2, 1, 7},  // 170 to the right
      {130, 0, 4, 0},  // a single way out: 40 < 45
      {140, 0, 4, 2},
  };
  for (const TCase& c : cases) {
    const double r = c.out * M_PI / 180;
    Chain({{0, -2000}, {0, 0}, {static_cast<TCoord>(std::lround(2000 * std::cos(r))),
                                 static_cast<TCoord>(std::lround(2000 * std::sin(r)))}},
          {0, c.extra});
    m_Strategy->SetCrossroadsAndTurns(m_Nodes);
    EXPECT_EQ(At(1)->GetCrossroadType(), c.crossroad) << c.out;
    EXPECT_EQ(At(1)->GetTurnType(), c.turn) << c.out;
    EXPECT_EQ(At(0)->GetTurnType(), 0) << c.out;  // the ends are not classified
    EXPECT_EQ(At(2)->GetTurnType(), 0) << c.out;
  }
  // No way out, and no graph node: 0. Two ways out without a graph: 0, nothing made.
  CPtr<CRouteNode> bare(new CRouteNode);
  EXPECT_EQ(m_Strategy->GetCrossroadType(bare, nullptr), 0);
  Chain({{0, -100}, {0, 0}, {0, 100}}, {0, 1});
  EXPECT_EQ(m_Strategy->GetCrossroadType(At(1), At(2)->GetPrevPassage()), 0);
  EXPECT_EQ(m_Strategy->GetGraph(), nullptr);
  CPtr<CRouteNode> lone(new CRouteNode);
  lone->SetRealNode(m_Graph->CreateNode(5, 5));
  EXPECT_EQ(m_Strategy->GetCrossroadType(lone, nullptr), 0);
}

// North to B, then a short piece: west (a left turn made across it), east then back
// south-west (a U-turn to the left), east then north-west (a left turn whose way out
// lies to the right).
TEST_F(NameStrategyTest, ShortRunsFoldIntoTheTurnBeforeThem) {
  struct TCase {
    const char* what;
    std::vector<TPoint> points;
    uint32_t shortLength;
    std::vector<int32_t> turns, shorts;
  };
  const TCase cases[] = {
      {"left turn across a short piece", {{0, -200}, {0, 0}, {-5, 0}, {-200, 0}}, 10, {0, 2, 0, 0}, {0, 1, -1, 0}},
      {"no short length: nothing merges", {{0, -200}, {0, 0}, {-5, 0}, {-200, 0}}, 0, {0, 2, 0, 0}, {0, 0, 0, 0}},
      {"a piece exactly the short length: nothing merges", {{0, -200}, {0, 0}, {-10, 0}, {-200, 0}}, 10,
       {0, 2, 0, 0}, {0, 0, 0, 0}},
      // The way out starts left of the way in and ends right of it: no side to correct to.
      {"U-turn right with its test points on both sides", {{0, -200}, {0, 0}, {-50, 0}, {10, -340}}, 60,
       {0, 7, 0, 0}, {0, 1, -1, 0}},
      {"U-turn left across a short piece", {{0, -200}, {0, 0}, {-50, 0}, {-30, -200}}, 60, {0, 5, 0, 0}, {0, 1, -1, 0}},
      {"left turn leaving on the right", {{0, -200}, {0, 0}, {50, 0}, {10, 20}}, 60, {0, 7, 0, 0}, {0, 1, -1, 0}},
  };
  for (const TCase& c : cases) {
    Chain(c.points, {0, 2, 2, 0});
    m_Strategy->SetShortLength(c.shortLength);
    Classify();
    EXPECT_EQ(Turns(), c.turns) << c.what;
    EXPECT_EQ(Shorts(), c.shorts) << c.what;
  }
  // Without the U-turn correction the merged turn of the third case is a right U-turn.
  Chain({{0, -200}, {0, 0}, {-50, 0}, {-30, -200}}, {0, 2, 2, 0});
  m_Strategy->SetShortLength(60);
  m_Strategy->SetCrossroadsAndTurns(m_Nodes);
  m_Strategy->MergeShortSections(m_Nodes);
  m_Strategy->SetMergedTurns(m_Nodes);
  EXPECT_EQ(At(1)->GetTurnType(), 7);
}

TEST_F(NameStrategyTest, LongRunsMakeLoopTurns) {
  // North to B, then west in pieces of 10 (short below 15), then on west.
  const std::vector<TPoint> three = {{0, -200}, {0, 0}, {-10, 0}, {-20, 0}, {-30, 0}, {-200, 0}};
  const std::vector<TPoint> two = {{0, -200}, {0, 0}, {-10, 0}, {-20, 0}, {-200, 0}};
  struct TCase {
    std::vector<TPoint> points;
    uint32_t longTurn;
    int32_t expected;
  };
  const TCase cases[] = {{three, 229, 3}, {three, 230, 2}, {two, 0, 2}};
  for (const TCase& c : cases) {
    Chain(c.points, {0, 2, 1, 1, 1, 0});
    m_Strategy->SetShortLength(15);
    m_Strategy->SetLongTurnLength(c.longTurn);
    Classify();
    EXPECT_EQ(At(1)->GetShortCount(), static_cast<int32_t>(c.points.size()) - 3) << c.longTurn;
    EXPECT_EQ(At(1)->GetTurnType(), c.expected) << c.longTurn;
    // 200 into the anchor plus the absorbed pieces.
    EXPECT_EQ(m_Strategy->GetStretchLength(m_Nodes, 1, At(1)->GetShortCount() + 1), 200u + 10u * (c.points.size() - 3));
  }
  EXPECT_EQ(CNameStrategy::GetRoundedLength(nullptr), 0u);
  EXPECT_EQ(m_Strategy->GetForkType(nullptr, nullptr), 1);
  EXPECT_FALSE(m_Strategy->MarkAttributeSwitches(m_Nodes));
}


// A strategy that marks no switches but lets the pipeline run, and names every section.
struct TNamingStrategy : CNameStrategy {
  bool MarkAttributeSwitches(CPtrArray<CRouteNode>&) override { return true; }
  void GetSectionName(CRouteEdge*, CString& name) override { name = CString("Main"); }
};

class RoutePipelineTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    m_Graph = new CGraph;
    m_Strategy = new TNamingStrategy;
  }
  void TearDown() override {
    m_Route = nullptr;
    m_Strategy = nullptr;
    m_Edges.clear();
    m_Points.clear();
    m_Graph = nullptr;
    GraphTest::TearDown();
  }

  CGraphNode* Point(TCoord x, TCoord y) {
    CGraphNode*& node = m_Points[{x, y}];
    if (!node) node = m_Graph->CreateNode(x, y);
    return node;
  }
  // A two-way street between two points.
  void Street(TPoint a, TPoint b) {
    CGraphNode* p = Point(a.x, a.y);
    CGraphNode* q = Point(b.x, b.y);
    m_Edges[{p, q}] = Road(m_Graph, p, q);
    m_Edges[{q, p}] = Road(m_Graph, q, p);
  }
  static CTerminalRouteNode* Terminal(TPoint p) {
    auto* t = new CTerminalRouteNode;
    t->SetValue(p.x, p.y);
    return t;
  }
  // A path over the streets through the points, from one terminal to the other (none
  // where null).
  CPath* Path(const std::vector<TPoint>& points, CRouteNode* from, CRouteNode* to) {
    auto* path = new CPath;
    for (size_t i = 1; i < points.size(); ++i)
      path->Append(m_Edges.at({Point(points[i - 1].x, points[i - 1].y), Point(points[i].x, points[i].y)}));
    path->SetNodeFrom(from);
    path->SetNodeTo(to);
    return path;
  }
  // The route's sections in order, checking that each starts where the one before ends.
  std::vector<CRouteEdge*> Sections() {
    std::vector<CRouteEdge*> out;
    CArray<CAnyObject>* items = &m_Route->GetItems();
    for (uint32_t i = 0; i < items->GetCount(); ++i)
      if (auto* s = dynamic_cast<CRouteEdge*>(items->DoGetInstance(i))) {
        if (!out.empty()) { EXPECT_EQ(out.back()->GetNodeTo(), s->GetNodeFrom()) << i; }
        out.push_back(s);
      }
    return out;
  }
  static std::vector<CGraphEdge*> Passages(CRouteEdge* s) {
    std::vector<CGraphEdge*> out;
    CArray<CGraphEdge>* list = s->GetPassages();
    for (uint32_t i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetAt(i));
    return out;
  }

  CPtr<CGraph> m_Graph;
  CPtr<CNameStrategy> m_Strategy;
  CPtr<CRoute> m_Route;
  std::map<std::pair<TCoord, TCoord>, CGraphNode*> m_Points;
  std::map<std::pair<CGraphNode*, CGraphNode*>, CGraphEdge*> m_Edges;
};

// A 3 x 3 town grid of two-way streets, 1000 apart, whose street from (2000, 1000) west
// has a short connector of 5 at its start. The route runs east, left at the corner,
// left across the connector and right at the centre.
TEST_F(RoutePipelineTest, ATownGridRouteBreaksAtItsManoeuvres) {
  for (TCoord y = 0; y <= 2000; y += 1000)
    for (TCoord x = 0; x + 1000 <= 2000; x += 1000) {
      if (y != 1000 || x != 1000) Street({x, y}, {static_cast<TCoord>(x + 1000), y});
      Street({y, x}, {y, static_cast<TCoord>(x + 1000)});
    }
  Street({2000, 1000}, {1995, 1000});
  Street({1995, 1000}, {1000, 1000});
  const std::vector<TPoint> way = {{0, 0},       {1000, 0},    {2000, 0},   {2000, 1000},
                                   {1995, 1000}, {1000, 1000}, {1000, 2000}};
  CPtr<CTerminalRouteNode> start(Terminal({0, 0}));
  CPtr<CTerminalRouteNode> finish(Terminal({1000, 2000}));
  CPtr<CPath> path(Path(way, start, finish));
  std::vector<CGraphEdge*> edges;
  for (uint32_t i = 0; i < path->GetEdgeCount(); ++i) edges.push_back(path->GetEdge(i));
  m_Strategy->SetShortLength(10);
  m_Route = m_Strategy->CreateRoute(path);
  ASSERT_TRUE(m_Route);
  EXPECT_EQ(m_Route->GetNameStrategy(), m_Strategy.Get());

  const std::vector<CRouteEdge*> sections = Sections();
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections.front()->GetNodeFrom(), start.Get());
  EXPECT_EQ(sections.back()->GetNodeTo(), finish.Get());
  // Breaks at the corner (left), the connector's start (left across it) and the centre
  // (right); the connector's end is absorbed.
  const std::vector<std::vector<TPoint>> ends = {{{2000, 0}}, {{2000, 1000}}, {{1000, 1000}}, {{1000, 2000}}};
  const int32_t turns[] = {2, 2, 4, 1};
  const int32_t shorts[] = {0, 1, 0, 0};
  const size_t passages[] = {2, 1, 2, 1};
  std::vector<CGraphEdge*> joined;
  for (size_t i = 0; i < sections.size(); ++i) {
    auto* end = dynamic_cast<CRouteNode*>(sections[i]->GetNodeTo());
    ASSERT_TRUE(end) << i;
    EXPECT_EQ(end->GetTurnType(), turns[i]) << i;
    EXPECT_EQ(end->GetShortCount(), shorts[i]) << i;
    if (i + 1 < sections.size()) { EXPECT_EQ(end->GetRealNode(), Point(ends[i][0].x, ends[i][0].y)) << i; }
    EXPECT_EQ(end->GetPrevRouteEdge(), sections[i]) << i;
    const std::vector<CGraphEdge*> own = Passages(sections[i]);
    EXPECT_EQ(own.size(), passages[i]) << i;
    joined.insert(joined.end(), own.begin(), own.end());
  }
  EXPECT_EQ(joined, edges);  // the passages, in order, are the path's edges
  EXPECT_EQ(m_Route->GetNextNode(start), sections[0]->GetNodeTo());
  // The route line is the sections' lines joined.
  std::vector<std::pair<TCoord, TCoord>> line, expected;
  for (uint32_t i = 0; i < m_Route->GetPoints()->GetCount(); ++i)
    line.emplace_back(m_Route->GetPoints()->GetPoints()[i].x, m_Route->GetPoints()->GetPoints()[i].y);
  for (TPoint p : way) expected.emplace_back(p.x, p.y);
  EXPECT_EQ(line, expected);
  // The path is emptied.
  EXPECT_EQ(path->GetEdgeCount(), 0u);
  EXPECT_EQ(path->GetNodeFrom(), nullptr);
  EXPECT_EQ(path->GetNodeTo(), nullptr);
  // The section ahead is named on demand; at the finish the text stays.
  CString name("kept");
  m_Strategy->GetAheadSectionName(m_Route, start, name);
  EXPECT_TRUE(name.IsEqual(CString("Main"), true));
  name = CString("kept");
  m_Strategy->GetAheadSectionName(m_Route, finish, name);
  EXPECT_TRUE(name.IsEqual(CString("kept"), true));
}

TEST_F(RoutePipelineTest, TwoLegsShareTheirViaPoint) {
  Street({0, 0}, {1000, 0});
  Street({1000, 0}, {2000, 0});
  Street({2000, 0}, {2000, 1000});
  Street({2000, 1000}, {2000, 2000});
  CPtr<CTerminalRouteNode> start(Terminal({0, 0}));
  CPtr<CTerminalRouteNode> via(Terminal({2000, 0}));
  CPtr<CTerminalRouteNode> finish(Terminal({2000, 2000}));
  CPtrArray<CPath> legs;
  legs.Append(Path({{0, 0}, {1000, 0}, {2000, 0}}, start, via));
  legs.Append(Path({{2000, 0}, {2000, 1000}, {2000, 2000}}, via, finish));
  m_Route = m_Strategy->CreateRoute(legs);
  ASSERT_TRUE(m_Route);
  const std::vector<CRouteEdge*> sections = Sections();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0]->GetNodeTo(), via.Get());
  EXPECT_EQ(sections[1]->GetNodeFrom(), via.Get());
  EXPECT_EQ(Passages(sections[0]).size(), 2u);
  EXPECT_EQ(Passages(sections[1]).size(), 2u);
  EXPECT_EQ(via->GetTurnType(), 0);
  EXPECT_EQ(finish->GetTurnType(), 1);
  for (uint32_t i = 0; i < legs.GetCount(); ++i) {
    EXPECT_EQ(legs.GetAt(i)->GetEdgeCount(), 0u) << i;
    EXPECT_EQ(legs.GetAt(i)->GetNodeTo(), nullptr) << i;
  }
  legs.Clear();

  // A first leg ending in a plain route node (a break by its switch): the second leg's
  // start becomes the joint.
  CPtr<CRouteNode> end(new CRouteNode);
  end->SetAtributeSwitch(true);
  CPtr<CTerminalRouteNode> next(Terminal({2000, 0}));
  legs.Append(Path({{0, 0}, {1000, 0}, {2000, 0}}, start, end));
  legs.Append(Path({{2000, 0}, {2000, 1000}, {2000, 2000}}, next, finish));
  m_Route = m_Strategy->CreateRoute(legs);
  ASSERT_TRUE(m_Route);
  const std::vector<CRouteEdge*> joined = Sections();
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0]->GetNodeTo(), next.Get());
  EXPECT_EQ(joined[1]->GetNodeFrom(), next.Get());
  legs.Clear();
}

TEST_F(RoutePipelineTest, EndsWithoutPassagesOrFinish) {
  Street({0, 0}, {1000, 0});
  Street({1000, 0}, {1000, 1000});
  Street({1000, 1000}, {1000, 2000});
  // Two terminals and no edges: one section without passages, the finish code at its end.
  CPtr<CTerminalRouteNode> start(Terminal({0, 0}));
  CPtr<CTerminalRouteNode> finish(Terminal({0, 0}));
  CPtr<CPath> bare(Path({{0, 0}}, start, finish));
  m_Route = m_Strategy->CreateRoute(bare);
  ASSERT_TRUE(m_Route);
  std::vector<CRouteEdge*> sections = Sections();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_TRUE(Passages(sections[0]).empty());
  EXPECT_EQ(sections[0]->GetNodeFrom(), start.Get());
  EXPECT_EQ(finish->GetTurnType(), 1);

  // No finish node: the open section after the left turn is dropped and the turn's node
  // becomes the finish.
  CPtr<CTerminalRouteNode> from(Terminal({0, 0}));
  CPtr<CPath> open(Path({{0, 0}, {1000, 0}, {1000, 1000}, {1000, 2000}}, from, nullptr));
  m_Route = m_Strategy->CreateRoute(open);
  ASSERT_TRUE(m_Route);
  sections = Sections();
  ASSERT_EQ(sections.size(), 1u);
  auto* end = dynamic_cast<CRouteNode*>(sections[0]->GetNodeTo());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->GetRealNode(), Point(1000, 0));
  EXPECT_EQ(end->GetTurnType(), 1);
  EXPECT_EQ(Passages(sections[0]).size(), 1u);
}

TEST_F(RoutePipelineTest, RefusedRoutesLeaveThePathsAlone) {
  Street({0, 0}, {1000, 0});
  CPtr<CTerminalRouteNode> start(Terminal({0, 0}));
  CPtr<CTerminalRouteNode> finish(Terminal({1000, 0}));
  CPtr<CPath> path(Path({{0, 0}, {1000, 0}}, start, finish));
  // The base strategy marks no switches: no route.
  CPtr<CNameStrategy> base(new CNameStrategy);
  EXPECT_EQ(base->CreateRoute(path), nullptr);
  EXPECT_EQ(path->GetEdgeCount(), 1u);
  EXPECT_EQ(path->GetNodeFrom(), start.Get());
  CPtrArray<CPath> none;
  EXPECT_EQ(m_Strategy->CreateRoute(none), nullptr);
  EXPECT_EQ(m_Strategy->CreateRoute(static_cast<CPath*>(nullptr)), nullptr);
  // Without a table the foreign key finds nothing.
  EXPECT_EQ(m_Strategy->GetForeingObjectByDomain(nullptr), nullptr);
}

TEST_F(RoutePipelineTest, StoredFormAndEveryCut) {
  constexpr uint16_t kStorage = CAnyObject::kStorageStream;
  CPtr<CGeoGraph> graph(new CGeoGraph);
  Identify(graph, 0x0102, 3);
  CForeignKey key;
  key.SetOriginFieldName(CString("m_StreetID"));
  key.SetDestinationFieldName(CString("ID"));
  CStream keyForm;
  keyForm.SetLocalFlags(kStorage);
  ASSERT_TRUE(key.ObjectToBuffer(&keyForm));
  const std::vector<uint8_t> keyBytes = Bytes(keyForm);

  m_Strategy->GetForeignKey().SetOriginFieldName(CString("m_StreetID"));
  m_Strategy->GetForeignKey().SetDestinationFieldName(CString("ID"));
  m_Strategy->SetGraph(graph);
  m_Strategy->SetShortLength(10);
  m_Strategy->SetLongTurnLength(0x01020304);
  CStream form;
  form.SetLocalFlags(kStorage);
  ASSERT_TRUE(m_Strategy->ObjectToBuffer(&form));
  const std::vector<uint8_t> bytes = Bytes(form);
  ASSERT_EQ(bytes.size(), keyBytes.size() + 16);
  EXPECT_EQ(m_Strategy->GetPreferredSize(), bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + keyBytes.size()), keyBytes);
  const size_t at = keyBytes.size();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 6),
            (std::vector<uint8_t>{0x02, 0x01, 0x03, 0x00, 0x01, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at + 8, bytes.end()),
            (std::vector<uint8_t>{10, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}));

  CStream whole;
  Load(whole, bytes, kStorage);
  whole.GetObjectID()->SetBaseID(1);
  CPtr<CNameStrategy> back(new CNameStrategy);
  ASSERT_TRUE(back->ObjectFromBuffer(&whole));
  EXPECT_EQ(whole.GetRemaining(), 0u);
  EXPECT_EQ(back->GetShortLength(), 10u);
  EXPECT_EQ(back->GetLongTurnLength(), 0x01020304u);
  EXPECT_EQ(back->GetGraph(), graph.Get());

  for (size_t size = 0; size < bytes.size(); ++size) {
    CStream cut;
    Load(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), kStorage);
    cut.GetObjectID()->SetBaseID(1);
    CPtr<CNameStrategy> kept(new CNameStrategy);
    EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(kept->GetShortLength(), 0u) << size;
    EXPECT_EQ(kept->GetLongTurnLength(), 0u) << size;
  }
  m_Strategy->SetGraph(nullptr);
}

}  // namespace
}  // namespace gnx::testing
