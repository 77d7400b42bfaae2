// The shortest-path search: hand-built fixtures with their exact edge sequences (the
// tie-breaks traced by hand), failures that leave the path alone, damaged records, the
// queue past 65,535 labels, a graph read back from a database, and Boost Graph's
// Dijkstra as the oracle of costs and reachability on seeded random graphs.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/heap_fixture.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgraph/dijkstra.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/path.h"

namespace gnx {
namespace {

struct TRecord {
  uint32_t from, to;
  uint16_t weight;
};

// Nodes 0 .. n - 1 and one edge per record, in order: edge i is record i, and each
// node's records are in the order they are listed.
CGraph* BuildGraph(uint32_t n, const std::vector<TRecord>& records) {
  auto* g = static_cast<CGraph*>(
      CAnyObject::GetClient()->GetServer()->FindClass(CString(u"CGraph"), true)->CreateInstance());
  for (uint32_t i = 0; i < n; ++i) g->CreateNode(static_cast<TCoord>(i % 1000), static_cast<TCoord>(i / 1000));
  CArray<CGraphNode>* nodes = g->GetNodes();
  for (const TRecord& r : records) {
    CGraphEdge* e = g->CreateEdge(nodes->GetAt(r.from), nodes->GetAt(r.to), nullptr);
    e->GetTopoEdge()->m_Weight = r.weight;
  }
  return g;
}

// The path as "from>to" pairs of node indexes, in the path's order.
std::string Edges(CPath* path) {
  std::string out;
  for (uint32_t i = 0; i < path->GetEdgeCount(); ++i) {
    CGraphEdge* e = path->GetEdge(i);
    out += (out.empty() ? "" : " ") + std::to_string(e->GetNodeFrom()->GetIndex()) + ">" +
           std::to_string(e->GetNodeTo()->GetIndex());
  }
  return out;
}

// Empty when the path runs from the finish back to the start over usable edges
// whose weights add up to weight.
std::string CheckPath(CGraph* g, CPath* path, CGraphNode* start, CGraphNode* finish, uint32_t weight) {
  uint64_t sum = 0;
  CGraphNode* at = finish;
  for (uint32_t i = 0; i < path->GetEdgeCount(); ++i) {
    CGraphEdge* e = path->GetEdge(i);
    if (e->GetNodeTo() != at) return "not consecutive at " + std::to_string(i);
    if (g->IsLock(e)) return "blocked edge at " + std::to_string(i);
    sum += e->GetTopoEdge()->m_Weight;
    at = e->GetNodeFrom();
  }
  if (at != start) return "does not reach the start";
  if (sum != weight) return "weights add up to " + std::to_string(sum) + ", not " + std::to_string(weight);
  if (path->GetGraph() != g) return "no graph";
  return "";
}

class DijkstraTest : public testing::StartedKernelTest {
 protected:
  void TearDown() override {
    m_Graph = nullptr;
    StartedKernelTest::TearDown();
  }
  CGraphNode* Node(uint32_t i) { return m_Graph->GetNodes()->GetAt(i); }
  CGraphEdge* EdgeAt(uint32_t i) { return m_Graph->GetEdges()->GetAt(i); }
  // Runs from start to finish; the edges found, or "none".
  std::string Search(uint32_t start, uint32_t finish, uint32_t* weight = nullptr) {
    CPtr<CDijkstra> search(new CDijkstra);
    CPtr<CPath> path(new CPath);
    search->SetStartNode(Node(start));
    search->SetFinishNode(Node(finish));
    const bool found = search->Run(m_Graph, path);
    EXPECT_EQ(search->GetLabelCount(), 0u);
    if (!found) return "none";
    EXPECT_EQ(CheckPath(m_Graph, path, Node(start), Node(finish), search->GetPathWeight()), "");
    if (weight) *weight = search->GetPathWeight();
    return Edges(path);
  }
  CPtr<CGraph> m_Graph;
};

TEST_F(DijkstraTest, HandBuiltFixturesGiveTheirExactEdges) {
  // A 4 x 4 town: node 4j + i at column i, row j; row 0 costs 10 a block, row 1 11,
  // the rows above 20, every vertical 12; both directions of every street.
  std::vector<TRecord> town;
  for (uint32_t j = 0; j < 4; ++j)
    for (uint32_t i = 0; i < 4; ++i) {
      const uint16_t across = j == 0 ? 10 : j == 1 ? 11 : 20;
      if (i < 3) town.push_back({4 * j + i, 4 * j + i + 1, across}), town.push_back({4 * j + i + 1, 4 * j + i, across});
      if (j < 3) town.push_back({4 * j + i, 4 * j + i + 4, 12}), town.push_back({4 * j + i + 4, 4 * j + i, 12});
    }
  auto townEdge = [&](uint32_t from, uint32_t to) {
    for (uint32_t k = 0; k < town.size(); ++k)
      if (town[k].from == from && town[k].to == to) return k;
    return uint32_t(0);
  };
  const struct {
    const char* what;
    uint32_t n;
    std::vector<TRecord> records;
    std::vector<uint32_t> blocked;  // edge positions
    uint32_t start, finish;
    const char* edges;  // finish to start
    uint32_t weight;
  } cases[] = {
      {"two-way road, forth", 2, {{0, 1, 10}, {1, 0, 10}}, {}, 0, 1, "0>1", 10},
      {"two-way road, back", 2, {{0, 1, 10}, {1, 0, 10}}, {}, 1, 0, "1>0", 10},
      {"one-way fork", 4, {{0, 1, 1}, {1, 3, 1}, {0, 2, 5}, {2, 3, 1}, {3, 0, 1}}, {}, 0, 3, "1>3 0>1", 2},
      {"one-way fork against the way", 4, {{0, 1, 1}, {1, 3, 1}, {0, 2, 5}, {2, 3, 1}}, {}, 3, 0, "none", 0},
      // The later record is examined first and its label, pushed first, stays on top.
      {"tie diamond", 4, {{0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {2, 3, 1}}, {}, 0, 3, "2>3 0>2", 2},
      // B reaches A at A's cost: A keeps S; strictly cheaper through B, it takes B.
      {"equal cost keeps the predecessor", 4, {{0, 1, 2}, {0, 2, 1}, {2, 1, 1}, {1, 3, 1}}, {}, 0, 3, "1>3 0>1", 3},
      {"cheaper replaces the predecessor", 4, {{0, 1, 2}, {0, 2, 1}, {2, 1, 0}, {1, 3, 1}}, {}, 0, 3, "1>3 2>1 0>2",
       2},
      // S: X 5, B 1, A 1, D 0. D goes first; X, moved to the top, sinks to the right
      // child on equal costs, so B is expanded before A and reaches F first.
      {"sifting down takes the right child", 6,
       {{0, 4, 5}, {0, 2, 1}, {0, 1, 1}, {0, 3, 0}, {1, 5, 1}, {2, 5, 1}}, {}, 0, 5, "2>5 0>2", 2},
      {"cycle", 4, {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {2, 3, 1}}, {}, 0, 3, "2>3 1>2 0>1", 7},
      {"weight-0 chain", 4, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {0, 3, 1}}, {}, 0, 3, "2>3 1>2 0>1", 0},
      {"only through a blocked edge", 3, {{0, 1, 1}, {1, 2, 1}}, {1}, 0, 2, "none", 0},
      {"a parallel edge blocked", 2, {{0, 1, 1}, {0, 1, 9}}, {0}, 0, 1, "0>1", 9},
      {"start is finish", 2, {{0, 1, 1}}, {}, 1, 1, "", 0},
      {"town, straight", 16, town, {}, 0, 3, "2>3 1>2 0>1", 30},
      {"town, one block closed", 16, town, {townEdge(1, 2)}, 0, 3, "2>3 6>2 5>6 1>5 0>1", 55},
      {"town, two blocks closed", 16, town, {townEdge(1, 2), townEdge(5, 6)}, 0, 3, "2>3 6>2 10>6 9>10 5>9 1>5 0>1",
       88},
  };
  for (const auto& c : cases) {
    m_Graph = BuildGraph(c.n, c.records);
    CTransactor scope(Client()->GetDefaultTransaction());
    for (uint32_t b : c.blocked) m_Graph->LockEdge(EdgeAt(b), true);
    uint32_t weight = 12345;
    for (int run = 0; run < 2; ++run) {  // the same answer every time
      EXPECT_EQ(Search(c.start, c.finish, &weight), c.edges) << c.what << ", run " << run;
      if (std::string(c.edges) != "none") {
        EXPECT_EQ(weight, c.weight) << c.what;
      }
    }
  }
}

TEST_F(DijkstraTest, FailuresLeaveThePathAloneAndTheNextSearchStartsClean) {
  m_Graph = BuildGraph(4, {{0, 1, 1}, {1, 2, 1}, {3, 2, 1}});
  CPtr<CGraph> other(BuildGraph(1, {}));
  CPtr<CDijkstra> search(new CDijkstra);
  CPtr<CPath> path(new CPath);
  path->SetGraph(other);
  path->Append(EdgeAt(2));
  auto untouched = [&] { return path->GetGraph() == other.Get() && path->GetEdgeCount() == 1; };

  EXPECT_FALSE(search->Run(m_Graph, path));  // no terminals
  EXPECT_TRUE(untouched());
  search->SetStartNode(Node(0));
  EXPECT_FALSE(search->Run(m_Graph, path));  // no finish
  search->SetFinishNode(other->GetNodes()->GetAt(0));
  EXPECT_FALSE(search->Run(m_Graph, path));  // a finish of another graph
  search->SetFinishNode(Node(3));
  EXPECT_FALSE(search->Run(m_Graph, path));  // unreachable
  EXPECT_TRUE(untouched());
  EXPECT_EQ(search->GetPathWeight(), 0u);
  EXPECT_EQ(search->GetLabelCount(), 0u);

  search->SetFinishNode(Node(2));
  ASSERT_TRUE(search->Run(m_Graph, path));
  EXPECT_EQ(Edges(path), "1>2 0>1");
  EXPECT_EQ(search->GetPathWeight(), 2u);
  search->SetStartNode(Node(2));
  ASSERT_TRUE(search->Run(m_Graph, path));  // start is finish
  EXPECT_EQ(path->GetEdgeCount(), 0u);
  EXPECT_EQ(path->GetGraph(), m_Graph.Get());
  EXPECT_EQ(search->GetPathWeight(), 0u);
}

TEST_F(DijkstraTest, StaleWeightsAreBroughtUpToDateBeforeTheSearch) {
  m_Graph = BuildGraph(3, {{0, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  for (uint32_t i = 0; i < 3; ++i) m_Graph->SetPriority(EdgeAt(i), i == 2 ? 3 : 1, false);
  EXPECT_EQ(EdgeAt(0)->GetWeight(), 10000u);  // no polylines: the low priority alone
  m_Graph->SetAdditiveCoef(30000);            // stale until checked
  EXPECT_EQ(EdgeAt(0)->GetWeight(), 10000u);
  uint32_t weight = 0;
  EXPECT_EQ(Search(0, 2, &weight), "1>2 0>1");
  EXPECT_EQ(weight, 60000u);  // the direct road is held at 65535
  EXPECT_EQ(EdgeAt(2)->GetWeight(), 65535u);
  EXPECT_TRUE(m_Graph->IsValidPriority());
}

TEST_F(DijkstraTest, RecordsPastTheFilterOrTheNodesAreNeverFollowed) {
  // 0 > 1 > 3 costs 2; 0 > 2 > 3 costs 102. The cheap way is spoiled in three ways.
  const std::vector<TRecord> records = {{0, 1, 1}, {1, 3, 1}, {0, 2, 1}, {2, 3, 101}};
  const struct {
    const char* what;
    std::function<void(CGraph*)> spoil;
  } cases[] = {
      {"an index past the filter's bits", [](CGraph* g) { g->GetEdges()->GetAt(1)->GetTopoEdge()->m_Index = 4; }},
      {"a missing to-node", [](CGraph* g) { g->GetEdges()->GetAt(1)->GetTopoEdge()->m_NodeTo.DoSetInstance(nullptr); }},
      {"a to-node whose m_Index is past the nodes", [](CGraph* g) { g->GetNodes()->GetAt(1)->SetIndex(70000); }},
      {"a to-node whose m_Index names another node", [](CGraph* g) { g->GetNodes()->GetAt(1)->SetIndex(2); }},
  };
  for (const auto& c : cases) {
    m_Graph = BuildGraph(4, records);
    CTransactor scope(Client()->GetDefaultTransaction());
    ASSERT_EQ(Search(0, 3), "1>3 0>1");
    c.spoil(m_Graph);
    CPtr<CDijkstra> search(new CDijkstra);
    CPtr<CPath> path(new CPath);
    search->SetStartNode(Node(0));
    search->SetFinishNode(Node(3));
    ASSERT_TRUE(search->Run(m_Graph, path)) << c.what;
    EXPECT_EQ(search->GetPathWeight(), 102u) << c.what;
    ASSERT_EQ(path->GetEdgeCount(), 2u) << c.what;
    EXPECT_EQ(path->GetEdge(0), EdgeAt(3)) << c.what;
  }
}

// Every parent at most its children, and every queued label knows its place.
std::string CheckHeap(const CDijkstraQueue& q) {
  for (uint32_t p = 1; p <= q.GetQueued(); ++p) {
    if (q.At(p)->HeapIndex != p) return "HeapIndex at " + std::to_string(p);
    if (q.Find(q.At(p)) != p) return "Find at " + std::to_string(p);
    if (p > 1 && q.At(p / 2)->Cost > q.At(p)->Cost) return "order at " + std::to_string(p);
  }
  return "";
}

class DijkstraQueueTest : public testing::HeapTest {
 protected:
  void SetUp() override {
    m_HeapSize = 16 << 20;
    HeapTest::SetUp();
  }
};

TEST_F(DijkstraQueueTest, SeventyThousandLabelsKeepTheirOrderAndPlaces) {
  constexpr uint32_t kLabels = 70000;
  std::vector<TDijkstraLabel> labels(kLabels);
  auto* q = new CDijkstraQueue;
  q->Reset(kLabels);
  std::mt19937 random(7);
  for (uint32_t i = 0; i < kLabels; ++i) {
    labels[i].Cost = static_cast<int32_t>(random() % 1000000) - 1000;  // signed costs
    q->Push(&labels[i]);
  }
  ASSERT_EQ(q->GetQueued(), kLabels);
  ASSERT_EQ(CheckHeap(*q), "");
  for (uint32_t k = 0; k < 20000; ++k) {  // decreases
    TDijkstraLabel& l = labels[random() % kLabels];
    const uint32_t p = q->Find(&l);
    ASSERT_NE(p, CDijkstraQueue::kNotFound);
    l.Cost -= static_cast<int32_t>(random() % 5000);
    q->Update(p);
  }
  ASSERT_EQ(CheckHeap(*q), "");
  int32_t last = std::numeric_limits<int32_t>::min();
  for (uint32_t k = 0; k < kLabels; ++k) {
    TDijkstraLabel* l = q->PopMin();
    ASSERT_NE(l, nullptr);
    ASSERT_LE(last, l->Cost) << k;
    last = l->Cost;
    EXPECT_EQ(q->Find(l), CDijkstraQueue::kNotFound);
    if (k == kLabels / 2) {
      ASSERT_EQ(CheckHeap(*q), "");
    }
  }
  EXPECT_EQ(q->PopMin(), nullptr);
  delete q;
}

TEST_F(DijkstraTest, MoreThanAHundredThousandLabelsQueuedAtOnce) {
  // Root 0, two hubs, 255 sub-hubs under each and 255 leaves under each sub-hub; the
  // finish lies behind the last leaf. Every sub-hub is expanded before any leaf, so
  // all 130,050 leaves are queued together.
  constexpr uint32_t kFan = 255;
  std::vector<TRecord> records;
  uint32_t next = 1;
  for (uint32_t h = 0; h < 2; ++h) {
    const uint32_t hub = next++;
    records.push_back({0, hub, 1});
    for (uint32_t s = 0; s < kFan; ++s) {
      const uint32_t sub = next++;
      records.push_back({hub, sub, 1});
      for (uint32_t l = 0; l < kFan; ++l) records.push_back({sub, next++, 1000});
    }
  }
  const uint32_t lastLeaf = next - 1, finish = next++;
  records.push_back({lastLeaf, finish, 1});
  m_Graph = BuildGraph(next, records);
  uint32_t weight = 0;
  const std::string found = Search(0, finish, &weight);
  EXPECT_EQ(weight, 1003u);
  EXPECT_EQ(found, std::to_string(lastLeaf) + ">" + std::to_string(finish) + " " + std::to_string(lastLeaf - kFan) +
                       ">" + std::to_string(lastLeaf) + " " + std::to_string(1 + kFan * (kFan + 1) + 1) + ">" +
                       std::to_string(lastLeaf - kFan) + " 0>" + std::to_string(1 + kFan * (kFan + 1) + 1));
}

TEST_F(DijkstraTest, TheSamePathAfterTheGraphIsReadBackFromADatabase) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(u"map"), nullptr, nullptr, 0));
  std::mt19937 random(11);
  std::vector<TRecord> records;
  for (uint32_t k = 0; k < 300; ++k)
    records.push_back({uint32_t(random() % 80), uint32_t(random() % 80), uint16_t(random() % 1000)});
  m_Graph = BuildGraph(80, records);
  CTransaction* transaction = Client()->GetDefaultTransaction();
  std::vector<std::pair<std::string, uint32_t>> before;
  {
    CTransactor scope(transaction);
    Server()->GetDatabase(CString(u"map"))->GetObjectPackage()->GetObjects()->Append(m_Graph);
  }
  ASSERT_TRUE(transaction->SynchronousCommit());
  {
    CTransactor scope(transaction);
    for (uint32_t i = 0; i < 300; i += 7) m_Graph->LockEdge(EdgeAt(i), true);
    for (uint32_t k = 0; k < 10; ++k) {
      uint32_t w = 0;
      before.emplace_back(Search(k, 79 - k, &w), w);
    }
  }
  ASSERT_TRUE(transaction->SynchronousCommit());
  EXPECT_GE(std::count_if(before.begin(), before.end(), [](const auto& b) { return b.first != "none"; }), 5);
  m_Graph = nullptr;
  ASSERT_TRUE(Restart());
  CArray<CAnyObject>* objects = Server()->GetDatabase(CString(u"map"))->GetObjectPackage()->GetObjects();
  ASSERT_EQ(objects->GetCount(), 1u);
  m_Graph = dynamic_cast<CGraph*>(objects->GetAt(0));
  ASSERT_NE(m_Graph.Get(), nullptr);
  for (uint32_t k = 0; k < 10; ++k) {
    uint32_t w = 0;
    EXPECT_EQ(Search(k, 79 - k, &w), before[k].first) << k;
    EXPECT_EQ(w, before[k].second) << k;
  }
}

// One search object runs again and again while the graph changes under it: whatever
// it kept of the records' to-nodes must never outlive the change. After each change
// its answers are those of a fresh search.
TEST_F(DijkstraTest, ASearchKeptAcrossRunsFollowsTheGraphsChanges) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(u"map"), nullptr, nullptr, 0));
  // A 6 x 6 town, both directions of every street, seeded weights.
  constexpr uint32_t kSide = 6;
  std::mt19937 random(5);
  std::vector<TRecord> records;
  for (uint32_t j = 0; j < kSide; ++j)
    for (uint32_t i = 0; i < kSide; ++i) {
      const uint32_t at = j * kSide + i;
      for (uint32_t to : {i + 1 < kSide ? at + 1 : at, j + 1 < kSide ? at + kSide : at})
        if (to != at) {
          records.push_back({at, to, uint16_t(1 + random() % 50)});
          records.push_back({to, at, uint16_t(1 + random() % 50)});
        }
    }
  m_Graph = BuildGraph(kSide * kSide, records);
  CTransaction* transaction = Client()->GetDefaultTransaction();
  {
    CTransactor scope(transaction);
    Server()->GetDatabase(CString(u"map"))->GetObjectPackage()->GetObjects()->Append(m_Graph);
  }
  ASSERT_TRUE(transaction->SynchronousCommit());

  CPtr<CDijkstra> kept(new CDijkstra);
  CPtr<CPath> path(new CPath);
  auto keptSearch = [&](uint32_t start, uint32_t finish) {
    kept->SetStartNode(Node(start));
    kept->SetFinishNode(Node(finish));
    if (!kept->Run(m_Graph, path)) return std::string("none");
    return Edges(path) + " / " + std::to_string(kept->GetPathWeight());
  };
  auto compare = [&](const char* what) {
    const uint32_t n = m_Graph->GetNodes()->GetCount();
    for (uint32_t k = 0; k < 12; ++k) {
      const uint32_t start = (k * 7) % n, finish = n - 1 - (k * 5) % n;
      uint32_t weight = 0;
      std::string fresh = Search(start, finish, &weight);
      if (fresh != "none") fresh += " / " + std::to_string(weight);
      EXPECT_EQ(keptSearch(start, finish), fresh) << what << ", " << start << " to " << finish;
    }
  };
  // Moves the last record of node `from` to another to-node: same record count and
  // position, another target.
  auto retarget = [&](uint32_t from, uint32_t to) {
    CGraphNode* node = Node(from);
    CGraphEdge* last = node->GetGraphEdge(node->GetTopoEdgeCount() - 1);
    const uint16_t weight = last->GetTopoEdge()->m_Weight;
    ASSERT_TRUE(m_Graph->RemoveEdge(last));
    m_Graph->CreateEdge(node, Node(to), nullptr)->GetTopoEdge()->m_Weight = weight;
  };
  const struct {
    const char* what;
    std::function<void()> change;
    bool rollBack;  // the change is undone by a rollback before the searches
  } steps[] = {
      {"unchanged", [] {}, false},
      {"a node in the middle removed", [&] { ASSERT_TRUE(m_Graph->RemoveNode(Node(14))); }, false},
      {"a node inserted first",
       [&] {
         CPtr<CGraphNode> node(new CGraphNode);
         m_Graph->InsertNode(0, node);
         m_Graph->CreateEdge(node, Node(1), nullptr)->GetTopoEdge()->m_Weight = 1;
         m_Graph->CreateEdge(Node(9), node, nullptr)->GetTopoEdge()->m_Weight = 1;
       },
       false},
      {"records moved to other to-nodes", [&] { retarget(3, 30), retarget(20, 2), retarget(8, 33); }, false},
      {"two nodes swap places", [&] {
         CGraphNode* a = Node(4);
         CGraphNode* b = Node(25);
         CArray<CGraphNode>* nodes = m_Graph->GetNodes();
         CPtr<CGraphNode> holdA(a), holdB(b);
         nodes->SetAt(4, b), nodes->SetAt(25, a);
         a->SetIndex(25), b->SetIndex(4);
       },
       false},
      {"removals rolled back", [&] { ASSERT_TRUE(m_Graph->RemoveNode(Node(2))), retarget(11, 0); }, true},
      {"weights and blocks", [&] {
         for (uint32_t i = 0; i < m_Graph->GetEdges()->GetCount(); i += 3) {
           EdgeAt(i)->GetTopoEdge()->m_Weight = uint16_t(random() % 40);
           m_Graph->LockEdge(EdgeAt(i + 1 < m_Graph->GetEdges()->GetCount() ? i + 1 : i), true);
         }
       },
       false},
  };
  for (const auto& step : steps) {
    {
      CTransactor scope(transaction);
      step.change();
      if (!step.rollBack) compare(step.what);
    }
    if (step.rollBack) {
      compare((std::string(step.what) + ", before the rollback").c_str());
      transaction->Rollback();
      compare(step.what);
    } else {
      ASSERT_TRUE(transaction->SynchronousCommit()) << step.what;
    }
    compare((std::string(step.what) + ", committed").c_str());
  }
}

// The search as its tie rules state it, in the plainest form: labels by node, a
// binary heap of node indexes that swaps step by step. Answers the edge positions from
// the finish back to the start, or {kNoPath} when the finish is not reached.
constexpr uint32_t kNoPath = 0xFFFFFFFFu;

std::vector<uint32_t> PlainSearch(uint32_t n, const std::vector<TRecord>& records, const std::vector<bool>& blocked,
                                  uint32_t start, uint32_t finish) {
  std::vector<std::vector<uint32_t>> out(n);  // each node's records, as edge positions
  for (uint32_t k = 0; k < records.size(); ++k) out[records[k].from].push_back(k);
  struct TLabel {
    int64_t cost = 0;
    uint32_t prev = kNoPath;  // edge position
    bool reached = false, final = false;
    uint32_t place = 0;
  };
  std::vector<TLabel> label(n);
  std::vector<uint32_t> heap(1);
  auto less = [&](uint32_t a, uint32_t b) { return label[heap[a]].cost < label[heap[b]].cost; };
  auto swap = [&](uint32_t a, uint32_t b) {
    std::swap(heap[a], heap[b]);
    label[heap[a]].place = a;
    label[heap[b]].place = b;
  };
  auto up = [&](uint32_t p) {
    for (; p > 1 && less(p, p / 2); p /= 2) swap(p, p / 2);
  };
  auto down = [&](uint32_t p) {
    const uint32_t count = static_cast<uint32_t>(heap.size()) - 1;
    while (p <= count / 2) {
      uint32_t c = 2 * p;
      if (c != count && !less(c, c + 1)) ++c;  // equal children: the right one
      if (!less(c, p)) break;                   // an equal child stops it
      swap(p, c);
      p = c;
    }
  };
  label[start].final = true;
  for (uint32_t current = start; current != finish;) {
    for (uint32_t j = static_cast<uint32_t>(out[current].size()); j-- > 0;) {
      const uint32_t k = out[current][j];
      if (blocked[k] || label[records[k].to].final) continue;
      TLabel& l = label[records[k].to];
      const int64_t cost = label[current].cost + records[k].weight;
      if (l.reached && l.cost <= cost) continue;
      l.cost = cost;
      l.prev = k;
      if (l.reached) {
        up(l.place);
        down(l.place);
      } else {
        l.reached = true;
        heap.push_back(records[k].to);
        l.place = static_cast<uint32_t>(heap.size()) - 1;
        up(l.place);
      }
    }
    if (heap.size() == 1) return {kNoPath};
    current = heap[1];
    swap(1, static_cast<uint32_t>(heap.size()) - 1);
    heap.pop_back();
    if (heap.size() > 1) down(1);
    label[current].final = true;
  }
  std::vector<uint32_t> path;
  for (uint32_t at = finish; at != start; at = records[label[at].prev].from) path.push_back(label[at].prev);
  return path;
}

// Weights of 0 to 3 make equal-cost paths everywhere: the search, one object kept
// across all pairs of a graph, must choose exactly the edges the plain form chooses.
TEST_F(DijkstraTest, AmongEqualCostPathsTheSameEdgesAsThePlainSearch) {
  std::mt19937 random(77);
  uint32_t compared = 0;
  for (uint32_t n : {30u, 120u, 400u}) {
    std::vector<TRecord> records;
    for (uint32_t k = 0; k < 3 * n; ++k)
      records.push_back({uint32_t(random() % n), uint32_t(random() % n), uint16_t(random() % 4)});
    m_Graph = BuildGraph(n, records);
    CTransactor scope(Client()->GetDefaultTransaction());
    std::vector<bool> blocked(records.size());
    for (uint32_t k = 0; k < records.size(); ++k)
      if (random() % 15 == 0) {
        blocked[k] = true;
        m_Graph->LockEdge(EdgeAt(k), true);
      }
    CPtr<CDijkstra> search(new CDijkstra);
    CPtr<CPath> path(new CPath);
    for (int pair = 0; pair < 60; ++pair) {
      const uint32_t s = random() % n, f = random() % n;
      const std::vector<uint32_t> expected = PlainSearch(n, records, blocked, s, f);
      search->SetStartNode(Node(s));
      search->SetFinishNode(Node(f));
      std::vector<uint32_t> found = {kNoPath};
      if (search->Run(m_Graph, path)) {
        found.clear();
        for (uint32_t i = 0; i < path->GetEdgeCount(); ++i) found.push_back(path->GetEdge(i)->GetIndex());
      }
      EXPECT_EQ(found, expected) << n << ": " << s << " to " << f;
      compared += expected != std::vector<uint32_t>{kNoPath};
    }
  }
  EXPECT_GT(compared, 100u);
}

TEST_F(DijkstraTest, CostsAndReachabilityAgreeWithBoostGraph) {
  using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                           boost::property<boost::edge_weight_t, int64_t>>;
  std::mt19937 random(2026);
  int reachable = 0, unreachable = 0;
  for (uint32_t n : {200u, 650u, 1300u, 2000u}) {
    // About four records a node; the last twentieth of the nodes is never a target, so
    // some pairs have no path. Self-loops and parallel edges are added on purpose.
    std::vector<TRecord> records;
    const uint32_t targets = n - n / 20;
    for (uint32_t k = 0; k < 4 * n; ++k) {
      const uint16_t w = random() % 10 == 0 ? 0 : static_cast<uint16_t>(random() % 65536);
      records.push_back({uint32_t(random() % n), uint32_t(random() % targets), w});
    }
    for (uint32_t k = 0; k < n / 20; ++k) {
      const uint32_t a = random() % n;
      records.push_back({a, a, uint16_t(random() % 100)});
      const TRecord twin = records[random() % (4 * n)];
      records.push_back({twin.from, twin.to, uint16_t(random() % 65536)});
    }
    m_Graph = BuildGraph(n, records);
    CTransactor scope(Client()->GetDefaultTransaction());
    std::vector<bool> blocked(records.size());
    for (uint32_t k = 0; k < records.size(); ++k)
      if (random() % 10 == 0) {
        blocked[k] = true;
        m_Graph->LockEdge(EdgeAt(k), true);
      }

    BoostGraph oracle(n);
    for (uint32_t k = 0; k < records.size(); ++k)
      if (!blocked[k]) boost::add_edge(records[k].from, records[k].to, int64_t(records[k].weight), oracle);
    for (int pair = 0; pair < 50; ++pair) {
      const uint32_t s = random() % n, f = random() % n;
      std::vector<int64_t> distance(n);
      boost::dijkstra_shortest_paths(oracle, s, boost::distance_map(distance.data()));
      const bool reach = distance[f] != std::numeric_limits<int64_t>::max();
      uint32_t weight = 0;
      const std::string found = Search(s, f, &weight);
      ASSERT_EQ(found != "none", reach) << n << ": " << s << " to " << f;
      if (reach) {
        EXPECT_EQ(int64_t(weight), distance[f]) << n << ": " << s << " to " << f;
        ++reachable;
      } else {
        ++unreachable;
      }
    }
  }
  EXPECT_GT(reachable, 100);
  EXPECT_GT(unreachable, 5);
}

}  // namespace
}  // namespace gnx
