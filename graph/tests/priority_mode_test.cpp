// The priority mode and its coefficients: the weights always match a recomputation
// from scratch once the search has checked them, and stale weights stay until then.
#include <functional>

#include "graph_fixture.h"

namespace gnx::testing {
namespace {

class PriorityModeTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    m_Graph = new CGraph;
    CGraphNode* a = m_Graph->CreateNode(0, 0);
    CGraphNode* b = m_Graph->CreateNode(300, 400);
    CGraphNode* c = m_Graph->CreateNode(1234, 0);
    const struct {
      CGraphNode *from, *to;
      uint16_t high, low;
    } roads[] = {{a, b, 0, 0}, {b, a, 2, 1}, {a, c, 5, 0}, {c, b, 1, 1}};
    for (const auto& r : roads) {
      CGraphEdge* e = Road(m_Graph, r.from, r.to);
      m_Graph->SetPriority(e, r.high, true);
      m_Graph->SetPriority(e, r.low, false);
    }
  }
  void TearDown() override {
    m_Graph = nullptr;  // before the heap goes
    GraphTest::TearDown();
  }

  // Every weight as the formula gives it for the graph's present mode and coefficients.
  std::string Stale() {
    std::string out;
    CArray<CGraphEdge>* edges = m_Graph->GetEdges();
    for (uint32_t i = 0; i < edges->GetCount(); ++i) {
      CGraphEdge* e = edges->GetAt(i);
      const uint16_t want = CGraphEdge::ComputeWeight(e->GetPolyline()->GetLength(), m_Graph->IsUsePriority(),
                                                      e->GetPriority(true), e->GetPriority(false),
                                                      m_Graph->GetMultiplicativeCoef(), m_Graph->GetAdditiveCoef());
      if (e->GetWeight() != want)
        out += "edge " + std::to_string(i) + ": " + std::to_string(e->GetWeight()) + " not " + std::to_string(want) + "; ";
    }
    return out;
  }

  CPtr<CGraph> m_Graph;
};

TEST_F(PriorityModeTest, ModeAndCoefficientChangesAgreeWithARecomputationAfterTheCheck) {
  m_Graph->CheckValid();
  ASSERT_EQ(Stale(), "");
  const struct {
    const char* what;
    std::function<void(CGraph*)> change;
    bool staleBeforeCheck;  // weights that no longer match until CheckValid
  } steps[] = {
      {"plain mode", [](CGraph* g) { g->SetPriorityMode(false); }, false},
      {"additive in plain mode", [](CGraph* g) { g->SetAdditiveCoef(20000); }, false},
      {"priority mode again", [](CGraph* g) { g->SetPriorityMode(true); }, false},
      {"additive in priority mode", [](CGraph* g) { g->SetAdditiveCoef(300); }, true},
      {"multiplicative", [](CGraph* g) { g->SetMultiplicativeCoef(1.5); }, true},
      {"multiplicative in plain mode", [](CGraph* g) {
         g->SetPriorityMode(false);
         g->SetMultiplicativeCoef(0.25);
       }, false},
      {"back to priority mode", [](CGraph* g) { g->SetPriorityMode(true); }, false},
  };
  for (const auto& s : steps) {
    s.change(m_Graph);
    EXPECT_EQ(!Stale().empty(), s.staleBeforeCheck) << s.what << ": " << Stale();
    EXPECT_TRUE(m_Graph->CheckValid());
    EXPECT_EQ(Stale(), "") << s.what;
  }
  // The multiplicative coefficient leaves the additive one alone.
  EXPECT_EQ(m_Graph->GetAdditiveCoef(), 300u);
  EXPECT_DOUBLE_EQ(m_Graph->GetMultiplicativeCoef(), 0.25);
}

TEST_F(PriorityModeTest, TheSameModeAgainChangesNothing) {
  CGraphEdge* e = m_Graph->GetEdges()->GetAt(1);
  e->GetTopoEdge()->m_Weight = 7;  // a weight the mode would not give
  m_Graph->SetPriorityMode(true);
  EXPECT_EQ(e->GetWeight(), 7u);
  m_Graph->SetAdditiveCoef(m_Graph->GetAdditiveCoef());  // no change, nothing stale
  m_Graph->CheckValid();
  EXPECT_EQ(e->GetWeight(), 7u);
  m_Graph->SetPriorityMode(false);  // a change recomputes every weight at once
  EXPECT_EQ(Stale(), "");
  EXPECT_EQ(e->GetWeight(), 500u);
}

class PriorityEvents : public CGraphEvent {
 public:
  void OnSetPriority(CGraphEdge* e, bool high) override { m_Seen.emplace_back(e, high); }
  std::vector<std::pair<CGraphEdge*, bool>> m_Seen;
};

TEST_F(PriorityModeTest, SetPriorityStoresRecomputesAndNotifies) {
  PriorityEvents events;
  m_Graph->AttachGraphEvent(&events);
  CGraphEdge* e = m_Graph->GetEdges()->GetAt(0);  // length 500, priorities 0 and 0
  m_Graph->SetPriority(e, 0x0103, true);          // the low byte only: 3
  EXPECT_EQ(e->GetPriority(true), 3);
  EXPECT_EQ(e->GetWeight(), 500u + 600u);
  m_Graph->SetPriority(e, 1, false);
  EXPECT_EQ(e->GetWeight(), 500u + 600u + 10000u);
  EXPECT_EQ(Stale(), "");
  m_Graph->SetPriority(nullptr, 1, true);
  m_Graph->DetachGraphEvent(&events);
  EXPECT_EQ(events.m_Seen, (std::vector<std::pair<CGraphEdge*, bool>>{{e, true}, {e, false}}));
  CGraph* g = m_Graph.Get();  // deleted: its event site lives outside the heap
  m_Graph = nullptr;
  delete g;
}

}  // namespace
}  // namespace gnx::testing
