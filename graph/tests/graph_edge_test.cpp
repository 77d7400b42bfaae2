// Edges and their records: weights, priorities, direction of travel and angles.
#include <cmath>

#include "graph_fixture.h"

namespace gnx::testing {
namespace {

class GraphEdgeTest : public GraphTest {};

// Calls ComputeWeight directly with the factor 0.4 and the step 10000 fixed, so rounding, the two
// priorities and the upper limit are checked without building a graph.
TEST_F(GraphEdgeTest, WeightTable) {
  struct TCase {
    double length;
    bool priority;
    // A unit of high adds 0.4 of the length, so it adds nothing to an edge of length 0. A unit of
    // low adds 10000 whatever the length.
    uint32_t high, low;
    uint16_t weight;
  } cases[] = {
      {1234.5, true, 2, 1, 12223},  // 1235 + 988 + 10000
      {1234.5, false, 2, 1, 1235},
      {0.4, false, 0, 0, 0},
      {0.5, false, 0, 0, 1},
      {1234.5, true, 0, 0, 1235},  // no priorities: as plain mode
      {0.0, true, 5, 0, 0},
      // Each step is held at 65535 instead of wrapping to almost nothing.
      {65536.4, false, 0, 0, 65535},
      {65534.6, false, 0, 0, 65535},
      {100.0, true, 0, 7, 65535},   // 7 * 10000
      {60000.0, true, 1, 0, 65535}, // 60000 + 24000
      {30000.0, true, 255, 255, 65535},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CGraphEdge::ComputeWeight(c.length, c.priority, c.high, c.low, 0.4, 10000), c.weight)
        << c.length << " " << c.priority << " " << c.high << "/" << c.low;
}

TEST_F(GraphEdgeTest, WeightFollowsPolylineAndPrioritiesAndWritesOnlyAChange) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(1234, 0);
  CGraphEdge* e = g->CreateEdge(a, b, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetWeight(), 0u);
  // Priorities go in before the line because SetPriority leaves the weight alone and SetPolyline
  // brings them into it. Here 0.4 * 2 * 1234 is 987.2, cut to 987, and the sum is 12221.
  e->SetPriority(2, true);
  e->SetPriority(1, false);
  e->SetPolyline(Line(a, b), g);  // 1234 long
  EXPECT_EQ(e->GetWeight(), 1234u + 987u + 10000u);
  e->UpdateTopoEdgeWeight(false, g);
  EXPECT_EQ(e->GetWeight(), 1234u);

  // Both recordings start from weight 1234 and differ only in the flag: false gives 1234 again,
  // true gives 12221 and so has to write.
  MarkStored(a);
  RecordingTransaction& t = BeginRecording();
  e->UpdateTopoEdgeWeight(false, g);  // unchanged: nothing written
  EndRecording();
  EXPECT_FALSE(t.Recorded(a));
  RecordingTransaction& t2 = BeginRecording();
  e->UpdateTopoEdgeWeight(true, g);
  EndRecording();
  EXPECT_TRUE(t2.Recorded(a));  // the record lives in its from-node
}

TEST_F(GraphEdgeTest, SetPriorityReplacesOneByteAndKeepsTheWeight) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(10, 0);
  // The road is 10 long, so its weight is not 0 and comparing it after the priority changes means
  // something.
  CGraphEdge* e = Road(g, a, b);
  const uint32_t weight = e->GetWeight();
  e->SetPriority(0x56, false);
  // Only the low byte of the argument is taken, 0x34, and it fills the upper half: 0x0056 becomes
  // 0x3456. In the same way 0xFF01 below puts in 0x01 and leaves 0x34 standing.
  e->SetPriority(0x1234, true);
  EXPECT_EQ(e->GetTopoEdge()->m_Priority, 0x3456);
  EXPECT_EQ(e->GetPriority(true), 0x34);
  EXPECT_EQ(e->GetPriority(false), 0x56);
  EXPECT_EQ(e->GetWeight(), weight);
  e->SetPriority(0xFF01, false);
  EXPECT_EQ(e->GetTopoEdge()->m_Priority, 0x3401);
}

TEST_F(GraphEdgeTest, PointsRunInTheDirectionOfTravel) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(10, 10);
  CGraphNode* c = g->CreateNode(50, 50);
  // One line, running from (0, 0) over the bend to (10, 10), serves three edges. An edge whose
  // from-node lies at the first point reads it forwards; back and stray start elsewhere and read
  // it from the last point.
  CPolyline* shared = Line(a, b, {{10, 0}});
  CGraphEdge* forth = g->CreateEdge(a, b, nullptr);
  CGraphEdge* back = g->CreateEdge(b, a, nullptr);
  CGraphEdge* stray = g->CreateEdge(c, a, nullptr);  // first point matches neither node
  forth->SetPolyline(shared, g);
  back->SetPolyline(shared, g);
  stray->SetPolyline(shared, g);
  auto points = [](CGraphEdge* e) {
    std::vector<std::pair<int, int>> out;
    TCoord x = 0, y = 0;
    for (uint32_t i = 0; e->GetPoint(i, x, y); ++i) out.emplace_back(x, y);
    return out;
  };
  using TPoints = std::vector<std::pair<int, int>>;
  EXPECT_EQ(points(forth), (TPoints{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_EQ(points(back), (TPoints{{10, 10}, {10, 0}, {0, 0}}));
  EXPECT_EQ(points(stray), (TPoints{{10, 10}, {10, 0}, {0, 0}}));
  // 7 is no coordinate of the line, so a failing GetPoint that wrote to its outputs would show.
  TCoord x = 7, y = 7;
  EXPECT_FALSE(forth->GetPoint(3, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(forth->GetPointCount(), 3u);
  EXPECT_EQ(forth->GetWeight(), back->GetWeight());  // one road, one length

  // Taken straight from start to end, so the bend does not count; the way back differs by 180
  // degrees.
  EXPECT_DOUBLE_EQ(forth->GetAngle(), 45.0);
  EXPECT_DOUBLE_EQ(back->GetAngle(), 225.0);
  EXPECT_DOUBLE_EQ(forth->GetStartAngle(0), 45.0);
  // The angle is aimed at a vertex, not at the exact distance. 5 falls before the bend, so it is
  // aimed at (10, 0); 15 falls past it, so it is aimed at (10, 10), giving 45 and not the slope to
  // (10, 5). A distance of 0 takes the whole line.
  EXPECT_DOUBLE_EQ(forth->GetStartAngle(5), 0.0);
  EXPECT_DOUBLE_EQ(forth->GetStartAngle(15), 45.0);
  EXPECT_DOUBLE_EQ(forth->GetStartAngle(1000), 45.0);  // first to last point
  // Measured back from the end: 5 looks from the bend to (10, 10), straight up, and 15 looks from
  // (0, 0).
  EXPECT_DOUBLE_EQ(forth->GetFinishAngle(5), 90.0);
  EXPECT_DOUBLE_EQ(forth->GetFinishAngle(15), 45.0);
  EXPECT_DOUBLE_EQ(back->GetStartAngle(5), 270.0);
  EXPECT_DOUBLE_EQ(forth->GetLengthInMeters(nullptr), 20.0);

  CGraphEdge* bare = g->CreateEdge(a, c, nullptr);
  EXPECT_EQ(bare->GetPointCount(), 0u);
  EXPECT_FALSE(bare->GetPoint(0, x, y));
  EXPECT_EQ(bare->GetLengthInMeters(nullptr), 0.0);
  EXPECT_EQ(bare->GetStartAngle(5), 0.0);
  // A single point has no direction, so both angles are 0, as for an edge with no line.
  auto* dot = new CPolyline;
  dot->Append(0, 0);
  bare->SetPolyline(dot, g);
  EXPECT_EQ(bare->GetStartAngle(5), 0.0);
  EXPECT_EQ(bare->GetFinishAngle(5), 0.0);
  EXPECT_TRUE(forth->IsIncidental(a));
  EXPECT_TRUE(forth->IsIncidental(b));
  EXPECT_FALSE(forth->IsIncidental(c));
}

TEST_F(GraphEdgeTest, RecordCopyKeepsReferencesAndEmptyStaysEmpty) {
  TTopoEdge fresh;
  EXPECT_EQ(fresh.m_Index, 0xFFFFFFFFu);
  EXPECT_FALSE(fresh.m_NodeTo.IsExist());
  TTopoEdge copy(fresh);  // no object is made for an empty reference
  EXPECT_FALSE(copy.m_Edge.IsExist());
  EXPECT_TRUE(copy.m_NodeTo.IsSoft());

  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(3, 4);
  CGraphEdge* e = Road(g, a, b);
  e->SetPriority(3, true);
  TTopoEdge taken(*e->GetTopoEdge());
  EXPECT_EQ(taken.GetEdge(), e);
  EXPECT_EQ(taken.GetNodeTo(), b);
  EXPECT_TRUE(taken.m_NodeTo.IsSoft());
  EXPECT_EQ(taken.m_Weight, e->GetWeight());
  EXPECT_EQ(taken.GetHighPriority(), 3);
  taken = fresh;  // assignment from empty references empties them, raising nothing
  EXPECT_FALSE(taken.m_Edge.IsExist());
  EXPECT_FALSE(taken.m_NodeTo.IsExist());
  EXPECT_EQ(taken.m_Index, 0xFFFFFFFFu);
}

TEST_F(GraphEdgeTest, RemovingARecordRenumbersTheLaterEdges) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphEdge* e[3];
  // All three edges leave the same node, so their records lie there at positions 0, 1 and 2.
  for (int i = 0; i < 3; ++i) e[i] = Road(g, a, g->CreateNode(static_cast<TCoord>(10 + i), 5));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e[i]->GetTopoEdgeIndex(), i);
  ASSERT_TRUE(a->RemoveTopoEdge(e[0]));
  EXPECT_EQ(a->GetTopoEdgeCount(), 2u);
  // An edge reaches its record through this position, so the later edges must each move down by
  // one or they would read a neighbour's record.
  EXPECT_EQ(e[1]->GetTopoEdgeIndex(), 0);
  EXPECT_EQ(e[2]->GetTopoEdgeIndex(), 1);
  EXPECT_EQ(a->GetGraphEdge(1), e[2]);
  EXPECT_FALSE(a->RemoveTopoEdge(e[0]));
  EXPECT_FALSE(a->IsEdgeExist(e[0]));
  EXPECT_TRUE(a->IsEdgeExist(e[2]));
  EXPECT_EQ(a->GetGraphEdge(2), nullptr);
  // e[0] now points at a record of another edge: its own record is gone.
  EXPECT_NE(e[0]->GetTopoEdge() ? e[0]->GetTopoEdge()->GetEdge() : nullptr, e[0]);
}

}  // namespace
}  // namespace gnx::testing
