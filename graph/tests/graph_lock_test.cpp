// Edge blocking on a stored graph with a connected user: the null graph committed in its
// own transaction, blocking sets made, named, activated and dropped, notifications, and
// temporary edges hooked in and out of a stored node.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/named_transaction.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/temp_edge.h"
#include "gnxsys/locale.h"
#include "gnxsys/time_source.h"

namespace gnx {
namespace {

// 17 December 2026, 09:05 universal time.
constexpr int64_t kNow = gnxsys::kUnixEpochTicks + int64_t(20804 * 86400 + 9 * 3600 + 5 * 60) * gnxsys::kTicksPerSecond;

// Writes the notifications of a graph as short text, so a test can compare their kind, order and
// target at once. Blocking edge 2 with a new set in place 1 gives "F1 L2+": the set becomes active
// first, then the edge is reported.
class Log : public CGraphEvent {
 public:
  explicit Log(CGraph* graph) : m_Graph(graph) {}
  void OnLockEdge(CGraphEdge* e, bool lock) override {
    // A null edge, written as a star, stands for a call on many edges or on all of them; it comes
    // once for the whole call.
    m_Text += " L" + (e ? std::to_string(e->GetIndex()) : std::string("*")) + (lock ? "+" : "-");
  }
  void OnSetLockFilter(CSubGraph* f) override {
    CArray<CSubGraph>* filters = m_Graph->GetFilters();
    // The place is looked up when the event arrives. When set 2 of four is dropped, its follower
    // is reported as F2, not F3, so the array has already closed up by then. A set that is not in
    // the array would give the count.
    uint32_t i = 0;
    while (i < filters->GetCount() && filters->GetAt(i) != f) ++i;
    m_Text += " F" + std::to_string(i);
  }
  std::string Take() {
    // Each entry begins with a space, so the first one is cut off. The text is emptied as well, so
    // the next call returns only what came after this one.
    std::string t = m_Text.empty() ? "" : m_Text.substr(1);
    m_Text.clear();
    return t;
  }
  // A plain pointer: the graph must outlive the log, or at least the log must be detached first.
  CGraph* m_Graph;
  std::string m_Text;
};

class GraphLockTest : public testing::StartedKernelTest {
 public:
  void SetUp() override {
    // The clock and zone are set before the kernel starts, so it runs on the fixed time from the
    // beginning. The names of blocking sets contain this time.
    gnxsys::SetClock(&m_Clock);
    gnxsys::SetTimeZone(&m_Zone);
    StartedKernelTest::SetUp();
    Client()->GetUser()->SetGUILangID(gnxsys::CLocale::kEnglish);
    ASSERT_TRUE(Server()->CreateDatabase(CString(u"map"), nullptr, nullptr, 0));
    m_Map = Server()->GetDatabase(CString(u"map"));
    ASSERT_NE(m_Map, nullptr);
    m_Graph = MakeGraph();
  }
  void TearDown() override {
    // The order matters: the log leaves the graph while both are alive, then the graph is released
    // before the kernel goes down. The clock and zone are cleared last, since they are members of
    // this object and the global pointers must not outlive them.
    if (m_Log) m_Graph->DetachGraphEvent(m_Log.get());
    m_Log.reset();
    m_Graph = nullptr;
    StartedKernelTest::TearDown();
    gnxsys::SetTimeZone(nullptr);
    gnxsys::SetClock(nullptr);
  }

  // A square a b c d with six edges, committed to the map database:
  // 0 a>b, 1 b>a, 2 b>c, 3 c>b, 4 c>d, 5 d>a.
  CGraph* MakeGraph() {
    CClass* lineClass = Server()->FindClass(CString(u"CPolyline"), true);
    auto* g = static_cast<CGraph*>(Server()->FindClass(CString(u"CGraph"), true)->CreateInstance());
    // Keeps the graph alive while it is built and committed. The function returns a plain pointer,
    // which the callers put into m_Graph.
    CPtr<CGraph> hold(g);
    CGraphNode* n[4] = {g->CreateNode(0, 0), g->CreateNode(100, 0), g->CreateNode(100, 100), g->CreateNode(0, 100)};
    // The order of the pairs fixes the edge indices, and with them the bit positions in every
    // expected string. The two directions of a road are separate edges, so one can be blocked
    // while the other stays open.
    for (auto [from, to] : {std::pair{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, 0}}) {
      CGraphEdge* e = g->CreateEdge(n[from], n[to], nullptr);
      auto* line = static_cast<CPolyline*>(lineClass->CreateInstance());
      line->Append(n[from]->GetX(), n[from]->GetY());
      line->Append(n[to]->GetX(), n[to]->GetY());
      e->SetPolyline(line, g);
    }
    {
      // The inner block ends the scope before the commit, so the append belongs to the default
      // transaction and is complete when that is committed.
      CTransactor scope(Client()->GetDefaultTransaction());
      m_Map->GetObjectPackage()->GetObjects()->Append(g);
    }
    EXPECT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
    return g;
  }

  // Looks the edge up in the current graph at each call, which matters because some tests replace
  // m_Graph between cases.
  CGraphEdge* Edge(uint32_t i) { return m_Graph->GetEdges()->GetAt(i); }
  CSubGraph* Filter(uint32_t i) { return m_Graph->GetFilters()->GetAt(i); }

  // Each filter as kind (N null, B blocking), bits and m_Count, the active one starred.
  std::string Filters() {
    std::string out;
    CArray<CSubGraph>* filters = m_Graph->GetFilters();
    for (uint32_t i = 0; i < filters->GetCount(); ++i) {
      CSubGraph* f = filters->GetAt(i);
      if (!out.empty()) out += ' ';
      // GetLockFilter would make the null graph if there were none. It is asked only inside the
      // loop, so printing an empty list leaves it empty.
      if (f == m_Graph->GetLockFilter()) out += '*';
      out += f->IsNull() ? 'N' : 'B';
      // A set bit is an open edge and a clear bit a blocked one: with edge 2 blocked, six edges
      // give 110111/5. The bits and the stored count are both printed, so a count that drifts from
      // the bits shows up.
      for (uint32_t b = 0; b < f->GetBitset()->GetCount(); ++b) out += f->GetBitset()->GetBit(b) ? '1' : '0';
      out += "/" + std::to_string(f->GetEdgeCount());
    }
    return out;
  }

  std::string Name(uint32_t i) {
    const CString& name = Filter(i)->GetName();
    std::string out;
    for (const char16_t* p = name.GetBuffer(); *p; ++p) {
      const char16_t c = *p;
      // Turns each UTF-16 unit into UTF-8 to match the literals in the tests. The Cyrillic letters
      // take two bytes: U+041D becomes 0xD0 0x9D.
      if (c < 0x80) out += static_cast<char>(c);
      else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
      else out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
  }

  // Called anew for each graph. The earlier log must be detached before this, because the
  // assignment destroys it.
  void Listen() {
    m_Log = std::make_unique<Log>(m_Graph.Get());
    m_Graph->AttachGraphEvent(m_Log.get());
  }

  gnxsys::CFixedClock m_Clock{kNow};
  // With no offset, the universal 09:05 of the clock is also the local time in the names.
  gnxsys::CFixedZone m_Zone{0};
  CDatabase* m_Map = nullptr;
  CPtr<CGraph> m_Graph;
  std::unique_ptr<Log> m_Log;
};

TEST_F(GraphLockTest, TheNullGraphIsMadeOnFirstUseAndCommittedInItsOwnTransaction) {
  EXPECT_FALSE(m_Graph->IsLock(Edge(0)));
  EXPECT_EQ(m_Graph->GetFilters()->GetCount(), 0u);  // asking made nothing
  // Fetched by name before the null graph exists, so that after its making both this transaction
  // and the user's default one can be checked for leftovers.
  CTransaction* ownTransaction = Client()->GetEnclosedTransaction(u"Graph Loacal", nullptr);
  CSubGraph* null = m_Graph->GetLockFilter();
  ASSERT_NE(null, nullptr);
  EXPECT_TRUE(null->IsNull());
  // The null graph has a set bit for all six edges: nothing is blocked.
  EXPECT_EQ(Filters(), "*N111111/6");
  EXPECT_EQ(Name(0), "Not blocking");
  EXPECT_FALSE(ownTransaction->HasModifiedObjects());  // committed
  EXPECT_FALSE(Client()->GetDefaultTransaction()->HasModifiedObjects());
  // A nonzero page shows that the commit gave the new object a place in storage.
  EXPECT_NE(null->GetObjectID()->GetPageID(), 0);  // stored with the graph
  EXPECT_EQ(m_Graph->GetLockFilter(), null);
}

TEST_F(GraphLockTest, BlockingSequences) {
  using Step = std::function<void(GraphLockTest&)>;
  // Steps take the fixture as an argument and look up edges and sets only when they run, since
  // each case has its own graph and dropping a set moves the later ones.
  auto lock = [](uint32_t i, bool on) -> Step { return [=](GraphLockTest& t) { t.m_Graph->LockEdge(t.Edge(i), on); }; };
  auto many = [](std::vector<uint32_t> list, bool on) -> Step {
    return [=](GraphLockTest& t) {
      CPtrArray<CGraphEdge> edges;
      for (uint32_t i : list) edges.Append(t.Edge(i));
      t.m_Graph->LockEdges(&edges, on);
    };
  };
  Step unlockAll = [](GraphLockTest& t) { t.m_Graph->UnLockAll(); };
  auto activate = [](uint32_t k) -> Step { return [=](GraphLockTest& t) { t.m_Graph->SetLockFilter(t.Filter(k)); }; };
  auto drop = [](uint32_t k) -> Step { return [=](GraphLockTest& t) { t.m_Graph->RemoveLockFilter(t.Filter(k)); }; };
  Step create = [](GraphLockTest& t) { t.m_Graph->CreateSubGraph(); };
  // A set that was never put into the graph's array; activating it must change nothing and send
  // nothing.
  Step foreign = [](GraphLockTest& t) {
    CPtr<CSubGraph> outside(new CSubGraph);
    outside->Init(t.m_Graph, nullptr);
    t.m_Graph->SetLockFilter(outside);
  };
  Step start = [](GraphLockTest& t) { t.m_Graph->GetLockFilter(); };
  struct TStep {
    Step step;
    // The full state, not a difference, so each row can be read alone although it starts from what
    // the row before left.
    const char* filters;  // after the step
    const char* events;   // sent by the step
  };
  // The null graph itself is never altered: the first block makes a new set with all bits on,
  // clears one and activates it. Opening the last blocked edge through LockEdge drops that set
  // again, while UnLockAll keeps it, all open. A single call that changes nothing is silent, but a
  // call with a list sends its event even then, as with {1, 1} on an edge already blocked.
  const struct {
    const char* what;
    std::vector<TStep> steps;
  } cases[] = {
      {"one edge blocked, twice, then unblocked",
       {{lock(2, true), "N111111/6 *B110111/5", "F1 L2+"},
        {lock(2, true), "N111111/6 *B110111/5", ""},
        {lock(2, false), "*N111111/6", "F0 L2-"},
        {lock(2, false), "*N111111/6", ""}}},
      {"a partly open section unblocked keeps the set while edges stay blocked",
       {{many({1, 2, 3}, true), "N111111/6 *B100011/3", "F1 L*+"},
        {many({2, 3, 4}, false), "N111111/6 *B101111/5", "L*-"},
        {many({1, 1}, true), "N111111/6 *B101111/5", "L*+"},  // no set is made anew
        {lock(1, false), "*N111111/6", "F0 L1-"}}},
      {"everything unblocked: the set stays active and a later unblock drops it",
       {{lock(0, true), "N111111/6 *B011111/5", "F1 L0+"},
        {lock(5, true), "N111111/6 *B011110/4", "L5+"},
        {unlockAll, "N111111/6 *B111111/6", "L*-"},
        {lock(3, true), "N111111/6 *B111011/5", "L3+"},
        {lock(3, false), "*N111111/6", "F0 L3-"}}},
      {"nothing to unblock on the null graph",
       {{start, "*N111111/6", ""}, {unlockAll, "*N111111/6", ""}, {lock(4, false), "*N111111/6", ""},
        {many({4}, false), "*N111111/6", "L*-"}}},
      {"sets made, activated, dropped",
       {{lock(0, true), "N111111/6 *B011111/5", "F1 L0+"},
        {create, "N111111/6 *B011111/5 B111111/6", ""},
        {create, "N111111/6 *B011111/5 B111111/6 B111111/6", ""},
        {activate(2), "N111111/6 B011111/5 *B111111/6 B111111/6", "F2"},
        {activate(2), "N111111/6 B011111/5 *B111111/6 B111111/6", ""},
        {foreign, "N111111/6 B011111/5 *B111111/6 B111111/6", ""},
        {lock(4, true), "N111111/6 B011111/5 *B111101/5 B111111/6", "L4+"},
        {drop(2), "N111111/6 B011111/5 *B111111/6", "F2"},  // the one that moved into its place
        {drop(2), "N111111/6 *B011111/5", "F1"},            // the last: the one before
        {drop(0), "N111111/6 *B011111/5", ""},              // the null graph stays
        {drop(1), "*N111111/6", "F0"}}},
  };
  for (const auto& c : cases) {
    // A fresh graph for each case, so sets left by one case cannot shift the places expected in
    // the next.
    m_Graph = MakeGraph();
    Listen();
    // Opened after MakeGraph, which has its own scope and commit; all steps of the case then share
    // this one.
    CTransactor scope(Client()->GetDefaultTransaction());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      c.steps[i].step(*this);
      EXPECT_EQ(Filters(), c.steps[i].filters) << c.what << ", step " << i;
      // Taken after every step, even when the state differs, so events do not spill into the next
      // comparison.
      EXPECT_EQ(m_Log->Take(), c.steps[i].events) << c.what << ", step " << i;
    }
    // Must come before the next round replaces m_Graph, or the detach would go to the wrong graph.
    m_Graph->DetachGraphEvent(m_Log.get());
    m_Log.reset();
  }
}

TEST_F(GraphLockTest, BlockedEdgesAreListedInOrderAndTheBitsKept) {
  CTransactor scope(Client()->GetDefaultTransaction());
  CPtrArray<CGraphEdge> blocked;
  m_Graph->GetLockEdges(blocked);
  EXPECT_EQ(blocked.GetCount(), 0u);
  EXPECT_EQ(m_Graph->GetFilters()->GetCount(), 0u);
  // Blocked in the order 3, 1 but listed as 1, 3: the list follows the edge index, not the time of
  // blocking.
  m_Graph->LockEdge(Edge(3), true);
  m_Graph->LockEdge(Edge(1), true);
  blocked.Append(Edge(5));  // emptied first
  m_Graph->GetLockEdges(blocked);
  ASSERT_EQ(blocked.GetCount(), 2u);
  EXPECT_EQ(blocked.GetAt(0), Edge(1));
  EXPECT_EQ(blocked.GetAt(1), Edge(3));
  // Bits 1 and 3 are still clear after the listing, so reading the blocked edges does not disturb
  // the set.
  EXPECT_EQ(Filters(), "N111111/6 *B101011/4");
  EXPECT_TRUE(m_Graph->IsLock(Edge(1)));
  EXPECT_FALSE(m_Graph->IsLock(Edge(2)));
}

TEST_F(GraphLockTest, FilterNamesInEachLanguage) {
  const struct {
    int32_t language;
    const char* notBlocking;
    const char* blocking;
  } cases[] = {
      {gnxsys::CLocale::kEnglish, "Not blocking", "Blocking 17-Dec-26 09:05"},
      // The kernel's pictures write month names in English in every language.
      {gnxsys::CLocale::kRussian, "Нет блокировки", "Блокировка 17-Dec-26 09:05"},
      {gnxsys::CLocale::kUkrainian, "Немає блокування", "Блокування 17-Dec-26 09:05"},
  };
  for (const auto& c : cases) {
    // The language has to be set before the first block, because the names are made together with
    // the sets.
    Client()->GetUser()->SetGUILangID(c.language);
    m_Graph = MakeGraph();
    CTransactor scope(Client()->GetDefaultTransaction());
    // One call makes both sets: the null graph in place 0 and the blocking set in place 1.
    m_Graph->LockEdge(Edge(0), true);
    EXPECT_EQ(Name(0), c.notBlocking);
    EXPECT_EQ(Name(1), c.blocking);
  }
}

TEST_F(GraphLockTest, TemporaryEdgesAreBlockedThroughTheRoadAndLeaveNoTrace) {
  CGraphNode* a = m_Graph->GetNodes()->GetAt(0);
  CGraphNode* b = m_Graph->GetNodes()->GetAt(1);
  CPtr<CGraphNode> t(new CGraphNode);
  // Halfway along the road from a to b, which the two temporary edges cut into a to t and t to b.
  t->SetValue(50, 0);
  CTransaction* transaction = Client()->GetDefaultTransaction();
  CTransactor scope(transaction);
  CPtr<CTempEdge> first(new CTempEdge), second(new CTempEdge);
  first->SetRealEdge(Edge(0));
  // The second edge names the first as its road, not edge 0, so finding the stored edge takes two
  // steps: second, first, edge 0.
  second->SetRealEdge(first);  // split again
  ASSERT_TRUE(first->Attach(a, t));
  ASSERT_TRUE(second->Attach(t, b));
  first->SetPolyline(new CPolyline, m_Graph);
  EXPECT_EQ(a->GetTopoEdgeCount(), 2u);
  // The block lands on edge 0, so all three edges report it. Opening through the first edge clears
  // it for the second in the same way.
  m_Graph->LockEdge(second, true);
  EXPECT_TRUE(m_Graph->IsLock(Edge(0)));
  EXPECT_TRUE(m_Graph->IsLock(first));
  EXPECT_TRUE(m_Graph->IsLock(second));
  m_Graph->LockEdge(first, false);
  EXPECT_FALSE(m_Graph->IsLock(second));
  // Taken out in the reverse order of attaching, which leaves the stored node with its one
  // original record.
  second->Detach();
  first->Detach();
  EXPECT_EQ(a->GetTopoEdgeCount(), 1u);
  CAnyPtrArray* changed = transaction->GetModifiedObjects();
  // There may be no list at all; otherwise an index equal to the count means that the node is not
  // in it. Hooking edges in and out must not mark the stored node as changed.
  EXPECT_TRUE(!changed || CTransaction::IndexOf(changed, a) == changed->GetCount());
  transaction->Rollback();
  // The rollback must not bring a temporary record back or take the real one away. The count is
  // asserted first because the next line reads record 0.
  ASSERT_EQ(a->GetTopoEdgeCount(), 1u);
  EXPECT_EQ(a->GetGraphEdge(0), Edge(0));
}

}  // namespace
}  // namespace gnx
