// Temporary edges: the chain to the road edge, the exact-class test, hooking into a node
// without recording it, their own weight, and their stored form.
#include "gnxgraph/path.h"
#include "gnxgraph/temp_edge.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

class Passage : public CGraphEdge {};
class SplitAgain : public CTempEdge {};

class TempEdgeTest : public GraphTest {
 protected:
  // a (0, 0) -> b (100, 0) is the road r; a also leads to c; t (50, 0) lies on r.
  void SetUp() override {
    GraphTest::SetUp();
    m_Graph = new CGraph;
    m_A = m_Graph->CreateNode(0, 0);
    m_B = m_Graph->CreateNode(100, 0);
    m_C = m_Graph->CreateNode(0, 70);
    m_T = m_Graph->CreateNode(50, 0);
    Road(m_Graph, m_A, m_C);
    m_R = Road(m_Graph, m_A, m_B);
    m_R->SetPriority(2, true);
    m_R->SetPriority(1, false);
    m_Graph->SetPriorityMode(false);
  }
  void TearDown() override {
    m_Graph = nullptr;  // before the heap goes
    GraphTest::TearDown();
  }

  CPtr<CGraph> m_Graph;
  CGraphNode *m_A = nullptr, *m_B = nullptr, *m_C = nullptr, *m_T = nullptr;
  CGraphEdge* m_R = nullptr;
};

TEST_F(TempEdgeTest, TheRealEdgeIsFoundThroughAChainAndGivesThePriorities) {
  CPtr<CTempEdge> first(new CTempEdge), second(new CTempEdge), lone(new CTempEdge);
  first->SetRealEdge(m_R);
  second->SetRealEdge(first);
  EXPECT_EQ(first->GetRealEdge(), m_R);
  EXPECT_EQ(second->GetRealEdge(), m_R);
  EXPECT_EQ(second->GetPriority(true), 2);
  EXPECT_EQ(second->GetPriority(false), 1);
  second->SetPriority(4, true);  // goes to the road edge
  EXPECT_EQ(m_R->GetPriority(true), 4);
  EXPECT_EQ(lone->GetRealEdge(), nullptr);
  EXPECT_EQ(lone->GetPriority(true), 0);
  lone->SetPriority(3, true);  // nothing to change
  EXPECT_EQ(lone->GetPriority(true), 0);
}

TEST_F(TempEdgeTest, OnlyTheExactClassIsTemporary) {
  CPtr<CGraphEdge> plain(new CGraphEdge), passage(new Passage), temp(new CTempEdge), again(new SplitAgain),
      path(new CPath);
  const struct {
    CGraphEdge* edge;
    bool temporary;
  } cases[] = {{plain, false}, {passage, false}, {temp, true}, {again, false}, {path, false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(CTempEdge::IsTempEdge(c.edge), c.temporary);
}

TEST_F(TempEdgeTest, AttachCopiesTheRealRecordAndNeitherHookRecordsTheNode) {
  MarkStored(m_A);
  MarkStored(m_R);
  const TTopoEdge real = *m_R->GetTopoEdge();
  CPtr<CTempEdge> half(new CTempEdge);
  half->SetRealEdge(m_R);
  RecordingTransaction& t = BeginRecording();
  ASSERT_TRUE(half->Attach(m_A, m_T));
  ASSERT_EQ(m_A->GetTopoEdgeCount(), 3u);
  EXPECT_EQ(half->GetTopoEdgeIndex(), 2);
  const TTopoEdge* own = half->GetTopoEdge();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetEdge(), half.Get());
  EXPECT_EQ(own->GetNodeTo(), m_T);
  EXPECT_EQ(own->m_Index, real.m_Index);
  EXPECT_EQ(own->m_Weight, real.m_Weight);
  EXPECT_EQ(own->m_Priority, real.m_Priority);
  EXPECT_EQ(half->GetNodeFrom(), m_A);
  EXPECT_EQ(half->GetNodeTo(), m_T);

  // Its own weight from the first half of the road (100 long), plain mode.
  half->SetPolyline(Line(m_A, m_T), m_Graph);
  EXPECT_EQ(half->GetWeight(), 50u);
  EXPECT_EQ(m_R->GetWeight(), 100u);
  half->SetRecordIndex(77);
  EXPECT_EQ(half->GetIndex(), 77u);

  half->Detach();
  EndRecording();
  ASSERT_EQ(m_A->GetTopoEdgeCount(), 2u);
  EXPECT_EQ(m_A->GetGraphEdge(1), m_R);
  EXPECT_FALSE(t.Recorded(m_A));
  EXPECT_FALSE(t.Recorded(m_R));
  EXPECT_EQ(m_A->GetLocalFlags() & CAnyObject::kNotSerializable, 0);  // the mark is taken off again
}

TEST_F(TempEdgeTest, PriorityModeWeighsTheHalfWithTheRealPriorities) {
  m_Graph->SetPriorityMode(true);
  CPtr<CTempEdge> half(new CTempEdge);
  half->SetRealEdge(m_R);
  ASSERT_TRUE(half->Attach(m_T, m_B));
  half->SetPolyline(Line(m_T, m_B), m_Graph);
  // 50 + trunc(50 * 2 * 0.4) + 1 * 10000
  EXPECT_EQ(half->GetWeight(), 50u + 40u + 10000u);
  half->Detach();
  EXPECT_EQ(m_T->GetTopoEdgeCount(), 0u);
}

}  // namespace
}  // namespace gnx::testing
