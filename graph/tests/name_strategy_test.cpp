// Manoeuvre classification on the light heap: the turn table at its boundaries, turns
// measured from coordinates, crossroad types by the ways out, and the short-run steps
// (merging, merged turns, U-turn sides, long turns) on hand-traced chains.
#include <cmath>
#include <vector>

#include "gnx/name_strategy.h"
#include "gnx/route_node.h"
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

}  // namespace
}  // namespace gnx::testing
