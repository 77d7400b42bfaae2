// The graph: dense numbering on insert and remove, filters in step with the edges,
// observers, prototypes, subgraph iteration, and an invariant check over seeded edits.
#include <algorithm>
#include <random>

#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Most tests here pair the graph with a TGraphModel, a plain list of nodes and of from/to pairs
// updated by hand. CheckGraph compares the two and returns an empty string when they agree, so a
// failed expectation prints the fault it found.
class GraphModelTest : public GraphTest {};

class Recorder : public CGraphEvent {
 public:
  // The log is borrowed and shared between recorders, which is what lets the test see the order of
  // calls across observers. It has to outlive them.
  explicit Recorder(std::vector<std::string>* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  void OnAppendEdge(CGraphEdge* e) override { Add("edge+", e); }
  void OnAppendNode(CGraphNode* n) override { Add("node+", n); }
  void OnRemoveEdge(CGraphEdge* e) override { Add("edge-", e); }
  void OnRemoveNode(CGraphNode* n) override { Add("node-", n); }
  // Only the recorder's name and the kind of event are kept; the object itself is ignored.
  void Add(const char* what, CAnyObject*) { m_Log->push_back(m_Name + " " + what); }
  std::vector<std::string>* m_Log;
  std::string m_Name;
};

TEST_F(GraphModelTest, NewGraphAndNodeInsertion) {
  CPtr<CGraph> g(new CGraph);
  EXPECT_EQ(g->GetNodes()->GetCount(), 0u);
  EXPECT_EQ(g->GetEdges()->GetCount(), 0u);
  EXPECT_DOUBLE_EQ(g->GetMultiplicativeCoef(), 0.4);
  EXPECT_EQ(g->GetAdditiveCoef(), 10000u);
  EXPECT_TRUE(g->IsUsePriority());
  TGraphModel m;
  m.m_Nodes = {g->CreateNode(1, 1), g->CreateNode(2, 2)};
  CPtr<CGraphNode> n(new CGraphNode);
  // Inserting at 0 moves the two existing nodes up to 1 and 2, so their stored indices must be
  // renumbered.
  g->InsertNode(0, n);
  m.m_Nodes.insert(m.m_Nodes.begin(), n.Get());
  EXPECT_EQ(CheckGraph(*g, m), "");
  // With three nodes present, 3 is exactly the end; with four, 99 is far past it. Both must
  // append.
  for (uint32_t at : {3u, 99u}) {
    CPtr<CGraphNode> tail(new CGraphNode);
    g->InsertNode(at, tail);
    m.m_Nodes.push_back(tail.Get());
    EXPECT_EQ(CheckGraph(*g, m), "") << at;
  }
}

TEST_F(GraphModelTest, EdgesGetRecordsFiltersGetBitsAndRemovalRenumbers) {
  CPtr<CGraph> g(new CGraph);
  TGraphModel m;
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(10, 0);
  CGraphNode* c = g->CreateNode(10, 10);
  m.m_Nodes = {a, b, c};
  CSubGraph* f1 = g->GetFilters()->Append(new CSubGraph);
  CSubGraph* f2 = g->GetFilters()->Append(new CNullGraph);
  // The filters are set up while the graph has no edges, so each bit checked below was added by an
  // edge insertion, not by Init.
  f1->Init(g, nullptr);
  f2->Init(g, nullptr);
  CGraphEdge* ab = Road(g, a, b);
  CGraphEdge* ac = Road(g, a, c);
  CGraphEdge* bc = Road(g, b, c);
  m.m_Edges = {{a, b}, {a, c}, {b, c}};
  EXPECT_EQ(ab->GetIndex(), 0u);
  // The topo edge index is the position among the from-node's own records, while GetIndex counts
  // across the graph. Both edges leave a, so they take records 0 and 1.
  EXPECT_EQ(ab->GetTopoEdgeIndex(), 0);
  EXPECT_EQ(ac->GetIndex(), 1u);
  EXPECT_EQ(ac->GetTopoEdgeIndex(), 1);
  EXPECT_EQ(ab->GetNodeTo(), b);
  EXPECT_EQ(CheckGraph(*g, m), "");
  EXPECT_EQ(f1->GetBitset()->GetCount(), 3u);
  EXPECT_EQ(f1->GetBitset()->GetOneCount(), 3u);
  // A null graph reports itself null after the same setup that leaves an ordinary filter non-null.
  EXPECT_TRUE(f2->IsNull());
  EXPECT_FALSE(f1->IsNull());

  // The bits are now 1, 1, 0. Removing ac takes out bit 1 and must leave 1, 0, with one edge
  // counted; dropping the last bit instead would leave 1, 1.
  f1->ExcludeEdge(bc);
  ASSERT_TRUE(g->RemoveEdge(ac));
  m.m_Edges.erase(m.m_Edges.begin() + 1);
  EXPECT_EQ(CheckGraph(*g, m), "");
  EXPECT_EQ(bc->GetIndex(), 1u);
  EXPECT_EQ(ac->GetTopoEdgeIndex(), CGraphEdge::kRemoved);
  EXPECT_FALSE(f1->GetBitset()->GetBit(1));  // bc's cleared bit moved down with it
  EXPECT_EQ(f1->GetEdgeCount(), 1u);
  EXPECT_FALSE(g->RemoveEdge(ac));  // no longer in the graph
  EXPECT_EQ(CheckGraph(*g, m), "");

  // With ac gone, bc is the only edge that still ends at c, so both reverse lookups must give a
  // single result.
  CPtrArray<CGraphEdge> in;
  g->GetEdgesPointedTo(c, in);
  ASSERT_EQ(in.GetCount(), 1u);
  EXPECT_EQ(in.GetAt(0), bc);
  CArray<CGraphNode>* from = new CArray<CGraphNode>;
  // The smart pointer owns the array from here on; the raw pointer is only a handle for the calls.
  CPtr<CArray<CGraphNode>> hold(from);
  g->GetNodesConnectInEdges(c, *from);
  ASSERT_EQ(from->GetCount(), 1u);
  EXPECT_EQ(from->GetAt(0), b);
}

TEST_F(GraphModelTest, RemoveNodeTakesItsEdgesAndRefusesForeignNodes) {
  CPtr<CGraph> g(new CGraph);
  TGraphModel m;
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* n = g->CreateNode(5, 5);
  CGraphNode* b = g->CreateNode(10, 0);
  CGraphNode* c = g->CreateNode(10, 10);
  Road(g, a, n);
  Road(g, b, n);
  Road(g, n, c);
  Road(g, a, b);
  // The model is written in the state expected after n is removed: its two incoming edges and one
  // outgoing edge are gone, and b and c have moved down by one.
  m.m_Nodes = {a, b, c};
  m.m_Edges = {{a, b}};

  CPtr<CGraph> other(new CGraph);
  CGraphNode* foreign = other->CreateNode(0, 0);  // m_Index 0 names a in g
  CPtr<CGraphNode> loose(new CGraphNode);
  // The foreign node has an index that is valid in g, while this one's is out of range. The first
  // is refused only if the node's identity is checked as well as its number.
  loose->SetIndex(99);
  EXPECT_FALSE(g->RemoveNode(foreign));
  EXPECT_FALSE(g->RemoveNode(loose));
  EXPECT_EQ(g->GetEdges()->GetCount(), 4u);

  ASSERT_TRUE(g->RemoveNode(n));
  EXPECT_EQ(CheckGraph(*g, m), "");
  // a held records to n and to b, and only the second survives. b's single record led to n, so it
  // ends with none.
  EXPECT_EQ(a->GetTopoEdgeCount(), 1u);
  EXPECT_EQ(b->GetTopoEdgeCount(), 0u);
}

TEST_F(GraphModelTest, PrototypeCopiesPolylineWeightAndPriorities) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(300, 400);
  CGraphEdge* proto = Road(g, a, b);
  // The two priorities differ, so a copy that swapped them or used one for both would fail.
  proto->SetPriority(3, true);
  proto->SetPriority(1, false);
  // The weight is worked out before the copy is made, because the copy takes the prototype's value
  // as it stands at that moment.
  proto->UpdateTopoEdgeWeight(true, g);
  CGraphEdge* copy = g->CreateEdge(b, a, proto);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPolyline(), proto->GetPolyline());
  EXPECT_EQ(copy->GetWeight(), proto->GetWeight());
  EXPECT_EQ(copy->GetPriority(true), 3);
  EXPECT_EQ(copy->GetPriority(false), 1);
  EXPECT_EQ(copy->GetIndex(), 1u);
  // The copy runs the opposite way, which shows that its ends come from the arguments and not from
  // the prototype. It is b's first record, hence topo index 0 below.
  EXPECT_EQ(copy->GetNodeFrom(), b);
  EXPECT_EQ(copy->GetNodeTo(), a);
  EXPECT_EQ(copy->GetTopoEdgeIndex(), 0);
}

TEST_F(GraphModelTest, ANodeTakesAtMost255Edges) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(1, 0);
  // These parallel edges fill record positions 0 to 254 of node a. The next would need position
  // 255.
  for (int i = 0; i < 255; ++i) ASSERT_NE(g->CreateEdge(a, b, nullptr), nullptr) << i;
  EXPECT_EQ(g->GetEdges()->GetAt(254)->GetTopoEdgeIndex(), 254);
  EXPECT_EQ(g->CreateEdge(a, b, nullptr), nullptr);  // 255 is the removed marker
  // The refused edge must leave nothing behind, neither in the graph's list nor in the node's
  // records.
  EXPECT_EQ(g->GetEdges()->GetCount(), 255u);
  EXPECT_EQ(a->GetTopoEdgeCount(), 255u);
}

TEST_F(GraphModelTest, ObserversLastAttachedFirstAndSilencedByTheFlag) {
  auto* g = new CGraph;  // deleted at the end: its event site lives outside the heap
  std::vector<std::string> log;
  Recorder first(&log, "1"), second(&log, "2");
  g->AttachGraphEvent(&first);
  g->AttachGraphEvent(&second);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(1, 0);
  CGraphEdge* e = g->CreateEdge(a, b, nullptr);
  g->RemoveEdge(e);
  // Two nodes, one edge and one removal make four events, each told to recorder 2 and then to
  // recorder 1.
  EXPECT_EQ(log, (std::vector<std::string>{"2 node+", "1 node+", "2 node+", "1 node+", "2 edge+", "1 edge+", "2 edge-",
                                           "1 edge-"}));
  log.clear();
  g->SetNotifyFlag(false);
  g->CreateEdge(a, b, nullptr);
  // This also removes the new edge that ends at b, so with the flag off both edge and node
  // removals are covered.
  g->RemoveNode(b);
  EXPECT_TRUE(log.empty());
  // The recorders are detached while the graph still exists, since the graph is deleted before
  // they go out of scope.
  g->DetachGraphEvent(&first);
  g->DetachGraphEvent(&second);
  delete g;
}

TEST_F(GraphModelTest, SubGraphIteratesItsSetBits) {
  CPtr<CGraph> g(new CGraph);
  CPtr<CSubGraph> empty(new CSubGraph);
  ASSERT_TRUE(empty->Init(g, nullptr));
  // One iterator serves every walk below; each DoFindFirst or DoFindLast starts it afresh.
  CAnyDomain::TIterator it;
  EXPECT_EQ(empty->DoFindFirst(it), nullptr);
  EXPECT_EQ(empty->DoFindLast(it), nullptr);
  EXPECT_EQ(empty->GetEdgeCount(), 0u);

  CGraphNode* a = g->CreateNode(0, 0);
  std::vector<CGraphEdge*> e;
  // Five edges fan out from a, so bit i of a filter stands for e[i].
  for (int i = 0; i < 5; ++i) e.push_back(Road(g, a, g->CreateNode(static_cast<TCoord>(i + 1), 0)));
  CPtr<CSubGraph> s(new CSubGraph);
  ASSERT_TRUE(s->Init(g, nullptr));
  s->ExcludeEdge(e[2]);
  s->ExcludeEdge(e[4]);
  s->ExcludeEdge(e[4]);  // counted once
  std::vector<CAnyObject*> forward, backward;
  for (CAnyObject* o = s->DoFindFirst(it); o; o = s->DoFindNext(it)) forward.push_back(o);
  for (CAnyObject* o = s->DoFindLast(it); o; o = s->DoFindPrev(it)) backward.push_back(o);
  EXPECT_EQ(forward, (std::vector<CAnyObject*>{e[0], e[1], e[3]}));
  EXPECT_EQ(backward, (std::vector<CAnyObject*>{e[3], e[1], e[0]}));  // reaches the highest set bit
  EXPECT_EQ(s->GetEdgeCount(), 3u);
  // A position far beyond the five bits must end the walk.
  it.m_Position = 99;
  EXPECT_EQ(s->DoFindNext(it), nullptr);
  TTopoEdge past;
  // The lookup goes by the record's m_Index, so a bare record is enough to ask about an index no
  // edge has.
  past.m_Index = 5;
  EXPECT_FALSE(s->IsEdgeIncluded(past));
  EXPECT_TRUE(s->IsEdgeIncluded(*e[3]->GetTopoEdge()));
  EXPECT_FALSE(s->IsEdgeIncluded(*e[2]->GetTopoEdge()));
  // With every bit set, the index just past the bits is still no edge.
  CPtr<CSubGraph> all(new CSubGraph);
  ASSERT_TRUE(all->Init(g, nullptr));
  all->IncludeAll();
  for (const auto& [index, included] : {std::pair{4u, true}, std::pair{5u, false}, std::pair{6u, false}}) {
    TTopoEdge record;
    record.m_Index = index;
    EXPECT_EQ(all->IsEdgeIncluded(record), included) << index;
  }

  // A supplied bitset must have one bit per edge: four bits for five edges is refused.
  CBitset wrong(4);
  EXPECT_FALSE(s->Init(g, &wrong));
  CBitset two(5);
  two.SetBit(1, true);
  two.SetBit(3, true);
  ASSERT_TRUE(s->Init(g, &two));
  EXPECT_EQ(s->GetEdgeCount(), 2u);  // the set bits, not the bit count
}

// Seeded edits against the plain model; every invariant after each one.
TEST_F(GraphModelTest, InvariantsHoldOverSeededEdits) {
  CPtr<CGraph> g(new CGraph);
  g->GetFilters()->Append(new CSubGraph)->Init(g, nullptr);
  TGraphModel m;
  // The seed is fixed so that a failing step can be reproduced.
  std::mt19937 rng(1234);
  for (int step = 0; step < 1000; ++step) {
    // Rolls 0 to 2 insert a node, 3 to 6 add an edge, 7 and 8 remove an edge, and 9 removes a
    // node. Fewer than two nodes forces an insert, and a removal roll with no edges falls through
    // to removing a node.
    const uint32_t roll = rng() % 10;
    if (roll < 3 || m.m_Nodes.size() < 2) {
      // The range reaches one past the end. With five nodes, 5 and 6 both append, which the model
      // copies by clamping to its size.
      const uint32_t at = rng() % (m.m_Nodes.size() + 2);
      CPtr<CGraphNode> n(new CGraphNode);
      n->SetValue(static_cast<TCoord>(rng() % 1000), static_cast<TCoord>(rng() % 1000));
      g->InsertNode(at, n);
      m.m_Nodes.insert(m.m_Nodes.begin() + std::min<size_t>(at, m.m_Nodes.size()), n.Get());
    } else if (roll < 7) {
      CGraphNode* a = m.m_Nodes[rng() % m.m_Nodes.size()];
      // The two picks may be the same node, so self-loops and parallel edges occur as well.
      CGraphNode* b = m.m_Nodes[rng() % m.m_Nodes.size()];
      // The model records the edge only if one was made, since a node with 255 records refuses
      // more.
      if (Road(g, a, b)) m.m_Edges.emplace_back(a, b);
      // Clearing bits now and then gives the filter a mixed pattern; with all bits set, a bit
      // shifted to the wrong edge could not be told apart.
      if (rng() % 4 == 0 && !m.m_Edges.empty())
        g->GetFilters()->GetAt(0)->ExcludeEdge(g->GetEdges()->GetAt(rng() % m.m_Edges.size()));
    } else if (roll < 9 && !m.m_Edges.empty()) {
      const uint32_t at = rng() % m.m_Edges.size();
      ASSERT_TRUE(g->RemoveEdge(g->GetEdges()->GetAt(at)));
      // The model keeps its edges in the graph's order, so the same position is erased from both.
      m.m_Edges.erase(m.m_Edges.begin() + at);
    } else {
      // At least two nodes exist here, as smaller graphs took the insert branch, so the modulus is
      // never zero.
      const uint32_t at = rng() % m.m_Nodes.size();
      CGraphNode* n = m.m_Nodes[at];
      ASSERT_TRUE(g->RemoveNode(n));
      m.m_Nodes.erase(m.m_Nodes.begin() + at);
      // Erasing every pair that touches n, at either end, keeps the rest in order, matching the
      // graph's renumbering.
      std::erase_if(m.m_Edges, [n](auto& e) { return e.first == n || e.second == n; });
    }
    const std::string fault = CheckGraph(*g, m);
    ASSERT_EQ(fault, "") << "after step " << step;
  }
}

}  // namespace
}  // namespace gnx::testing
