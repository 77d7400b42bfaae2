// Passage pairs: directed edges folded into roads (a two-way road once, a one-way road
// alone), turned into one orientation, and ordered into chains of connected roads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/transactor.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph_node.h"
#include "qrl/testing/app_fixture.h"
#include "routes/graph_utilities.h"

namespace qrl::testing {
namespace {

// Each test builds a small graph by hand with Road, gives edges of it to the graph utility and
// checks the pairs that come back. MakePairs fills the pair list, OrientPair may swap the two
// halves of one pair, and OrderChains rearranges the list in place, so they run in that order.
// Edges are compared by pointer, which is why the tests hold on to the TRoad values. The graph and
// the utility are created once the kernel is up and released before it goes down.
class EdgePairsTest : public AppKernelTest {
 protected:
  void SetUp() override {
    AppKernelTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // objects below would be created on a kernel that did not start.
    if (HasFatalFailure()) return;
    m_Graph = new gnx::CGeoGraph;
    m_Tool = new CQuorlanGraphUtility;
  }
  void TearDown() override {
    m_Tool.Remove();
    m_Graph = nullptr;
    AppKernelTest::TearDown();
  }

  // Returns the node already at this place if there is one. Roads that meet at a coordinate
  // therefore share a node, and that is what connects them for the chain tests.
  gnx::CGraphNode* Node(int x, int y) {
    gnx::CArray<gnx::CGraphNode>* nodes = m_Graph->GetNodes();
    for (uint32_t i = 0; i < nodes->GetCount(); ++i)
      if (gnx::CGraphNode* n = nodes->GetAt(i); n->GetX() == x && n->GetY() == y) return n;
    return m_Graph->CreateNode(static_cast<TCoord>(x), static_cast<TCoord>(y));
  }
  // A road from (x0, y0) to (x1, y1): one edge, or two sharing one line.
  struct TRoad {
    gnx::CGraphEdge* there;
    gnx::CGraphEdge* back;  // null on a one-way road
  };
  TRoad Road(int x0, int y0, int x1, int y1, bool twoWay = true) {
    gnx::CGraphNode* a = Node(x0, y0);
    gnx::CGraphNode* b = Node(x1, y1);
    auto* line = new gnx::CPolyline;
    line->Append(a->GetX(), a->GetY());
    line->Append(b->GetX(), b->GetY());
    TRoad road{m_Graph->CreateEdge(a, b, nullptr), nullptr};
    m_Graph->SetPolyline(road.there, line);
    if (twoWay) {
      road.back = m_Graph->CreateEdge(b, a, nullptr);
      m_Graph->SetPolyline(road.back, line);
    }
    return road;
  }

  gnx::CPtr<gnx::CGeoGraph> m_Graph;
  gnx::CPtr<CQuorlanGraphUtility> m_Tool;
};

// Each pair as "first/second" by the names of the edges.
std::string Describe(const CEdgePairList& pairs, const std::vector<std::pair<gnx::CGraphEdge*, const char*>>& names) {
  auto name = [&](gnx::CGraphEdge* e) -> std::string {
    // A null half prints as "-", and an edge absent from names prints as "?", so a wrong edge
    // shows up in the failure text.
    if (!e) return "-";
    for (const auto& [edge, text] : names)
      if (edge == e) return text;
    return "?";
  };
  std::string out;
  for (uint32_t i = 0; i < pairs.GetCount(); ++i)
    out += (i ? " " : "") + name(pairs[i].First.Get()) + "/" + name(pairs[i].Second.Get());
  return out;
}

TEST_F(EdgePairsTest, PairsOrientationAndChains) {
  // A street of three blocks west to east, a one-way lane, a road heading 100 degrees
  // (north, a little west), one heading 180 (west) and a triangle of roads.
  const TRoad ab = Road(0, 0, 100, 0), bc = Road(100, 0, 200, 0), cd = Road(200, 0, 300, 0);
  const TRoad lane = Road(0, 500, 100, 500, false);
  // The step (-17, 100) has an angle of 90 + atan(17/100), about 99.65 degrees; the way back is
  // 180 more, about 279.65.
  const TRoad north = Road(1000, 0, 983, 100);
  const TRoad west = Road(2000, 0, 1900, 0);
  // Each road starts where the one before ends and the last returns to (3000, 0), so each node of
  // the ring joins two roads and none is an end.
  const TRoad pq = Road(3000, 0, 3100, 0), qr = Road(3100, 0, 3050, 100), rp = Road(3050, 100, 3000, 0);
  const std::vector<std::pair<gnx::CGraphEdge*, const char*>> names = {
      {ab.there, "ab"}, {ab.back, "ba"}, {bc.there, "bc"}, {bc.back, "cb"}, {cd.there, "cd"},
      {cd.back, "dc"},  {lane.there, "lane"}, {north.there, "n"}, {north.back, "n'"}, {west.there, "w"},
      {west.back, "w'"}, {pq.there, "pq"}, {qr.there, "qr"}, {rp.there, "rp"}, {pq.back, "qp"},
      {qr.back, "rq"}, {rp.back, "pr"}};
  struct Case {
    const char* what;
    std::vector<gnx::CGraphEdge*> edges;
    bool orient, order;
    const char* expected;
  };
  // In the chain case the input is bc, ab, cd. The ends are ab and cd; ab comes earlier in the
  // input, so the walk starts there and gives ab, bc, cd.
  const Case cases[] = {
      {"both directions give one road", {ab.there, ab.back}, false, false, "ab/ba"},
      {"one direction finds its reverse", {ab.back}, false, false, "ba/ab"},
      {"a one-way road has no second edge", {lane.there}, false, false, "lane/-"},
      {"heading 100 degrees: the reverse comes first", {north.there}, true, false, "n'/n"},
      {"heading 180 degrees: swapped as well", {west.there}, true, false, "w'/w"},
      {"heading 0 and 279 degrees stay", {ab.there, north.back}, true, false, "ab/ba n'/n"},
      {"middle, end, other end become a chain", {bc.there, ab.there, cd.there}, false, true, "ab/ba bc/cb cd/dc"},
      {"a ring has no end and keeps its order", {qr.there, pq.there, rp.there}, false, true, "qr/rq pq/qp rp/pr"},
      {"a road apart goes after the chain", {lane.there, cd.there, bc.there}, false, true, "cd/dc bc/cb lane/-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gnx::CPtrArray<gnx::CGraphEdge> edges;
    for (gnx::CGraphEdge* e : c.edges) edges.Append(e);
    CEdgePairList pairs;
    m_Tool->MakePairs(edges, pairs);
    if (c.orient)
      for (uint32_t i = 0; i < pairs.GetCount(); ++i) CQuorlanGraphUtility::OrientPair(pairs[i]);
    if (c.order) m_Tool->OrderChains(pairs);
    EXPECT_EQ(Describe(pairs, names), c.expected);
  }
  EXPECT_NEAR(north.there->GetAngle(), 99.6, 0.1);

  // A pair without a first edge is never swapped.
  TEdgePair lone;
  lone.Second = north.back;
  CQuorlanGraphUtility::OrientPair(lone);
  EXPECT_FALSE(lone.First);
  EXPECT_EQ(lone.Second.Get(), north.back);
}

TEST_F(EdgePairsTest, AThousandRoadsAreChainedAndOneMoreIsLeftAlone) {
  for (const uint32_t n : {1000u, 1001u}) {
    SCOPED_TRACE(n);
    // Road reuses nodes at equal coordinates, so on the graph of the first round the second would
    // lay its roads over the old ones.
    m_Graph = new gnx::CGeoGraph;
    std::vector<gnx::CGraphEdge*> chain;
    // One-way roads have no reverse edge to fold in, so n edges give exactly n pairs.
    for (uint32_t i = 0; i < n; ++i) chain.push_back(Road(static_cast<int>(i) * 10, 0, static_cast<int>(i + 1) * 10, 0, false).there);
    std::vector<gnx::CGraphEdge*> shuffled = chain;
    // The expected order below is worked out from the shuffled list itself, so the test does not
    // depend on which permutation this seed gives.
    std::mt19937 rng(7);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    gnx::CPtrArray<gnx::CGraphEdge> edges;
    for (gnx::CGraphEdge* e : shuffled) edges.Append(e);
    CEdgePairList pairs;
    m_Tool->MakePairs(edges, pairs);
    ASSERT_EQ(pairs.GetCount(), n);
    m_Tool->OrderChains(pairs);
    std::vector<gnx::CGraphEdge*> order;
    for (uint32_t i = 0; i < pairs.GetCount(); ++i) order.push_back(pairs[i].First.Get());
    if (n == 1000) {
      // Walked from the chain end of lowest input index to the other end, 1000 deep.
      std::vector<gnx::CGraphEdge*> expected = chain;
      // The walk begins at whichever end stands earlier in the shuffled input; if that is the east
      // end, the whole expected chain runs backwards.
      const auto west = std::find(shuffled.begin(), shuffled.end(), chain.front()) - shuffled.begin();
      const auto east = std::find(shuffled.begin(), shuffled.end(), chain.back()) - shuffled.begin();
      if (east < west) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(order, expected);
      EXPECT_EQ(m_Tool->GetPairOrder().GetCount(), n);
    } else {
      // One road over the thousand, and the pairs keep their input order.
      EXPECT_EQ(order, shuffled);
    }
  }
}

TEST_F(EdgePairsTest, LockedEdgesGainTheirMissingReverseOnce) {
  const TRoad ab = Road(0, 0, 100, 0), bc = Road(100, 0, 200, 0);
  const TRoad lane = Road(0, 500, 100, 500, false);
  {
    // The block closes the transactor before the locked edges are read.
    gnx::CTransactor scope(m_Client->GetDefaultTransaction());
    m_Graph->LockEdge(ab.there, true);
    m_Graph->LockEdge(bc.there, true);
    m_Graph->LockEdge(bc.back, true);
    m_Graph->LockEdge(lane.there, true);
  }
  gnx::CPtrArray<gnx::CGraphEdge> edges;
  // Of the locked roads only ab lacks its reverse: bc is locked both ways and the lane has no
  // second edge to add.
  CQuorlanGraphUtility::CompleteLockedEdges(m_Graph.Get(), edges);
  std::vector<gnx::CGraphEdge*> got;
  for (uint32_t i = 0; i < edges.GetCount(); ++i) got.push_back(edges.GetAt(i));
  // The locked ones in position order, then the one reverse that was missing.
  EXPECT_EQ(got, (std::vector<gnx::CGraphEdge*>{ab.there, bc.there, bc.back, lane.there, ab.back}));
  CEdgePairList pairs;
  m_Tool->MakePairs(edges, pairs);
  EXPECT_EQ(pairs.GetCount(), 3u) << "two roads and the lane";
}

}  // namespace
}  // namespace qrl::testing
