// The geographic graph on the started test kernel (its edge index is keyed by a field
// of the registered edge class): index upkeep against a fresh rebuild, nearest queries
// against brute force, headings, twins, the bounding rectangle, the stored form and
// drawing on a memory surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/package.h"
#include "gnx/query_context.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/poly.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi.h"

namespace gnx {
namespace {

// Shared base of the index, query, storage and paint tests: each test gets an empty graph made by
// the kernel, and the graph is released before the kernel stops.
class GeoGraphTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    m_Graph = NewGraph();
  }
  void TearDown() override {
    m_Graph = nullptr;
    StartedKernelTest::TearDown();
  }

  CGeoGraph* NewGraph() {
    return static_cast<CGeoGraph*>(Server()->FindClass(CString(u"CGeoGraph"), true)->CreateInstance());
  }
  CPolyline* NewLine(std::initializer_list<std::pair<int, int>> points) {
    auto* line = static_cast<CPolyline*>(Server()->FindClass(CString(u"CPolyline"), true)->CreateInstance());
    for (auto [x, y] : points) line->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    return line;
  }
  // An edge a > b along a straight line; with twoWay also b > a over the same line.
  CGraphEdge* Road(CGraphNode* a, CGraphNode* b, bool twoWay = false, CGeoGraph* g = nullptr) {
    // Without a graph argument the road goes into the fixture's own graph.
    g = g ? g : m_Graph.Get();
    // Held by a counted pointer because up to two edges share this one line. It has just two
    // points, the node positions, so the line ends exactly at its nodes.
    CPtr<CPolyline> line(NewLine({{a->GetX(), a->GetY()}, {b->GetX(), b->GetY()}}));
    CGraphEdge* e = g->CreateEdge(a, b, nullptr);
    g->SetPolyline(e, line);
    if (twoWay) g->SetPolyline(g->CreateEdge(b, a, nullptr), line);
    return e;
  }

  // What an index holds, against what it should hold, as sets.
  template <class T>
  static std::set<CAnyObject*> Held(CGeoIndex* index) {
    // Covers the whole coordinate range, so everything filed in the index is returned.
    CRect all(-32768, -32768, 32767, 32767);
    CPtrArray<T> found;
    index->SelectByRect(&all, &found, CQueryContext::opIntersect);
    std::set<CAnyObject*> out;
    for (uint32_t i = 0; i < found.GetCount(); ++i) out.insert(found.GetAt(i));
    // A set drops duplicates, so a smaller set than the answer means some object was returned more
    // than once.
    EXPECT_EQ(out.size(), found.GetCount()) << "an object filed twice";
    return out;
  }
  std::string CheckIndexes() {
    // Answers an empty string when both indexes match the graph's arrays, otherwise the name of
    // the first mismatch. Edges without a polyline have no place on the map and are not expected
    // in the edge index.
    std::set<CAnyObject*> nodes, edges;
    for (uint32_t i = 0; i < m_Graph->GetNodes()->GetCount(); ++i) nodes.insert(m_Graph->GetNodes()->GetAt(i));
    for (uint32_t i = 0; i < m_Graph->GetEdges()->GetCount(); ++i)
      if (m_Graph->GetEdges()->GetAt(i)->GetPolyline()) edges.insert(m_Graph->GetEdges()->GetAt(i));
    if (Held<CGraphNode>(m_Graph->GetNodeIndex()) != nodes) return "node index";
    if (Held<CGraphEdge>(m_Graph->GetEdgeIndex()) != edges) return "edge index";
    // Every filed rectangle is the object's present one: a query at each finds it.
    for (CAnyObject* o : nodes) {
      auto* n = static_cast<CGraphNode*>(o);
      // A rectangle of one point, at the node's present position. A node still filed under old
      // coordinates would pass the set comparison above but be missed here.
      CRect at(n->GetX(), n->GetY(), n->GetX(), n->GetY());
      CPtrArray<CGraphNode> found;
      m_Graph->GetNodeIndex()->SelectByRect(&at, &found, CQueryContext::opIntersect);
      if (!found.IsExist(n)) return "node filed at another place";
    }
    return "";
  }

  CPtr<CGeoGraph> m_Graph;
};

TEST_F(GeoGraphTest, TheIndexesFollowEveryEditAndAnswerTheEdgesPointedTo) {
  ASSERT_TRUE(m_Graph->GetEdgeIndex()->GetField().IsExist());
  // The index must be keyed by the edge's polyline field, since its rectangles come from there.
  EXPECT_EQ(std::u16string(m_Graph->GetEdgeIndex()->GetField().Get()->GetName()->GetBuffer()), u"m_Polyline");
  // A fixed seed repeats the same edits on every run of one build. The order in which call
  // arguments are evaluated is left to the compiler, so another build may get another map; the
  // checks hold for whatever map comes out.
  std::mt19937 random(5);
  auto coord = [&] { return static_cast<TCoord>(random() % 2000); };
  for (int i = 0; i < 40; ++i) m_Graph->CreateNode(coord(), coord());
  auto node = [&] { return m_Graph->GetNodes()->GetAt(random() % m_Graph->GetNodes()->GetCount()); };
  for (int i = 0; i < 80; ++i) Road(node(), node(), random() % 2 == 0);
  ASSERT_EQ(CheckIndexes(), "");
  // While every polyline ends at its nodes, the index finds what a scan finds.
  auto comparePointedTo = [&] {
    for (uint32_t i = 0; i < m_Graph->GetNodes()->GetCount(); ++i) {
      CGraphNode* n = m_Graph->GetNodes()->GetAt(i);
      CPtrArray<CGraphEdge> viaIndex, viaScan;
      m_Graph->GetEdgesPointedTo(n, viaIndex);
      // The qualified name calls the base class version, which serves as the reference for the
      // index-based one.
      m_Graph->CGraph::GetEdgesPointedTo(n, viaScan);
      std::set<CGraphEdge*> a, b;
      for (uint32_t k = 0; k < viaIndex.GetCount(); ++k) a.insert(viaIndex.GetAt(k));
      for (uint32_t k = 0; k < viaScan.GetCount(); ++k) b.insert(viaScan.GetAt(k));
      EXPECT_EQ(a, b) << i;
      // The sets would hide an edge reported twice, so the counts are compared too.
      EXPECT_EQ(viaIndex.GetCount(), viaScan.GetCount()) << i;
    }
  };
  comparePointedTo();
  // Steps take turns at removing an edge, removing a node and adding a two-way road. When a
  // removal's guard fails, the step adds a road instead. With 40 nodes and one step in three
  // removing one, 20 nodes remain.
  for (int step = 0; step < 60; ++step) {  // edits that keep the lines on their nodes
    CArray<CGraphEdge>* edges = m_Graph->GetEdges();
    if (step % 3 == 0 && edges->GetCount() > 0) m_Graph->RemoveEdge(edges->GetAt(random() % edges->GetCount()));
    else if (step % 3 == 1 && m_Graph->GetNodes()->GetCount() > 5) m_Graph->RemoveNode(node());
    else Road(node(), node(), true);
  }
  ASSERT_EQ(CheckIndexes(), "");
  comparePointedTo();
  // From here on lines may leave their nodes, so only the index contents are checked and
  // comparePointedTo is not run again.
  for (int step = 0; step < 300; ++step) {
    switch (random() % 7) {
      case 0: m_Graph->SetCoords(node(), coord(), coord()); break;
      case 1: {
        CArray<CGraphEdge>* edges = m_Graph->GetEdges();
        // Leaves the switch, not the loop, so the indexes are still checked for this step.
        if (edges->GetCount() == 0) break;
        CGraphEdge* e = edges->GetAt(random() % edges->GetCount());
        // Three random points that need not touch the edge's nodes: the edge has to be filed again
        // under the new line's rectangle.
        CPtr<CPolyline> line(NewLine({{coord(), coord()}, {coord(), coord()}, {coord(), coord()}}));
        m_Graph->SetPolyline(e, line);
        break;
      }
      case 2: {
        CArray<CGraphEdge>* edges = m_Graph->GetEdges();
        if (edges->GetCount() > 0) m_Graph->RemoveEdge(edges->GetAt(random() % edges->GetCount()));
        break;
      }
      case 3:
        if (m_Graph->GetNodes()->GetCount() > 5) m_Graph->RemoveNode(node());
        break;
      case 4: {
        // The node gets its coordinates before it joins the graph, because inserting files it in
        // the node index under the position it has then.
        CPtr<CGraphNode> n(static_cast<CGraphNode*>(m_Graph->GetNodeClass()->CreateInstance()));
        n->SetValue(coord(), coord());
        // The position runs from 0 to 49 and may lie past the end of the array, which holds 20
        // nodes when this loop starts.
        m_Graph->InsertNode(random() % 50, n);
        break;
      }
      case 5: m_Graph->CreateNode(coord(), coord()); break;
      default: Road(node(), node(), random() % 2 == 0); break;
    }
    // Checked after every edit, so a failure names the step that caused it.
    ASSERT_EQ(CheckIndexes(), "") << "step " << step;
  }
}

TEST_F(GeoGraphTest, MovingANodeToItsOwnPlaceChangesNothing) {
  CGraphNode* a = m_Graph->CreateNode(10, 10);
  Road(a, m_Graph->CreateNode(50, 10));
  ASSERT_TRUE(Server()->CreateDatabase(CString(u"map"), nullptr, nullptr, 0));
  CTransaction* t = Client()->GetDefaultTransaction();
  {
    CTransactor scope(t);
    Server()->GetDatabase(CString(u"map"))->GetObjectPackage()->GetObjects()->Append(m_Graph);
  }
  ASSERT_TRUE(t->SynchronousCommit());
  {
    CTransactor scope(t);
    // The two calls without effect come before the real move, because the question is put to the
    // whole transaction: once anything is modified, the answer stays true.
    m_Graph->SetCoords(a, 10, 10);
    m_Graph->SetCoords(nullptr, 1, 1);
    EXPECT_FALSE(t->HasModifiedObjects());
    m_Graph->SetCoords(a, 12, 10);  // a real move is recorded
    EXPECT_TRUE(t->HasModifiedObjects());
  }
  EXPECT_EQ(CheckIndexes(), "");
}

// Brute force: of every node or edge polyline that identifies itself within radius,
// those at the smallest distance.
template <class T, class D>
std::set<CAnyObject*> Nearest(CArray<T>* all, D distanceOf, double& best) {
  // If nothing lies within the radius, best stays at DBL_MAX and the set is empty; the expected
  // item count in the caller relies on that.
  best = DBL_MAX;
  std::set<CAnyObject*> out;
  for (uint32_t i = 0; i < all->GetCount(); ++i) {
    double d = 0;
    if (!distanceOf(all->GetAt(i), d)) continue;
    // A strictly smaller distance throws away what was gathered, and an equal one adds to it. For
    // distances 7, 5, 5 the first object is dropped and the other two are kept.
    if (d < best) best = d, out.clear();
    if (d == best) out.insert(all->GetAt(i));
  }
  return out;
}

// The reference asks every node and every polyline to identify itself, the same test of distance
// and radius without an index. Edges that share a line tie exactly, so whole sets are compared and
// not single winners.
TEST_F(GeoGraphTest, NearestNodesAndEdgesAgreeWithBruteForce) {
  std::mt19937 random(17);
  auto coord = [&] { return static_cast<TCoord>(random() % 1000); };
  for (int i = 0; i < 60; ++i) m_Graph->CreateNode(coord(), coord());
  CArray<CGraphNode>* nodes = m_Graph->GetNodes();
  for (int i = 0; i < 90; ++i) Road(nodes->GetAt(random() % 60), nodes->GetAt(random() % 60), random() % 3 == 0);
  int found = 0;
  for (int q = 0; q < 200; ++q) {
    CPoint at(coord(), coord());
    // From 5 to 84 units on a map of 1000 by 1000, so some queries find nothing and others find
    // several objects.
    const int radius = 5 + static_cast<int>(random() % 80);
    double nodeBest = 0, edgeBest = 0;
    const std::set<CAnyObject*> wantNodes = Nearest(
        nodes,
        [&](CGraphNode* n, double& d) { return n->Identify(at.GetX(), at.GetY(), radius, &d) != nullptr; },
        nodeBest);
    const std::set<CAnyObject*> wantEdges = Nearest(
        m_Graph->GetEdges(),
        [&](CGraphEdge* e, double& d) {
          return e->GetPolyline()->Identify(at.GetX(), at.GetY(), radius, &d) != nullptr;
        },
        edgeBest);
    CPtrArray<CGraphNode> gotNodes;
    CPtrArray<CGraphEdge> gotEdges;
    double dn = 0, de = 0;
    EXPECT_EQ(m_Graph->GetNearestNodes(&at, radius, gotNodes, &dn), !wantNodes.empty()) << q;
    EXPECT_EQ(m_Graph->GetNearestEdges(&at, radius, gotEdges, &de), !wantEdges.empty()) << q;
    std::set<CAnyObject*> n2, e2;
    for (uint32_t i = 0; i < gotNodes.GetCount(); ++i) n2.insert(gotNodes.GetAt(i));
    for (uint32_t i = 0; i < gotEdges.GetCount(); ++i) e2.insert(gotEdges.GetAt(i));
    EXPECT_EQ(n2, wantNodes) << q;
    EXPECT_EQ(e2, wantEdges) << q;
    // The distance is compared only on a hit, as a miss has none to compare.
    if (!wantNodes.empty()) {
      EXPECT_DOUBLE_EQ(dn, nodeBest) << q;
    }
    if (!wantEdges.empty()) {
      EXPECT_NEAR(de, edgeBest, 1e-9) << q;
    }
    // Counts the queries that had an edge in reach. The check after the loop wants more than 50 of
    // the 200, as comparing empty sets would prove little.
    found += !wantEdges.empty();

    CAnyPtrArray items;
    const bool any = m_Graph->GetNearestItems(&at, radius, items);
    EXPECT_EQ(any, !wantNodes.empty() || !wantEdges.empty()) << q;
    // Only the nearer kind is returned, and both kinds on a tie. With edges at 3 and nodes at 7
    // only the edges count; with no node in reach nodeBest is DBL_MAX, so the edges win again.
    const size_t expect = (edgeBest <= nodeBest ? wantEdges.size() : 0) + (nodeBest <= edgeBest ? wantNodes.size() : 0);
    EXPECT_EQ(items.GetCount(), any ? expect : 0u) << q;
  }
  EXPECT_GT(found, 50);
}

TEST_F(GeoGraphTest, AnEdgeAsNearAsANodeComesFirstAndNothingNearAnswersFalse) {
  CGraphNode* a = m_Graph->CreateNode(0, 0);
  CGraphNode* b = m_Graph->CreateNode(100, 0);
  CGraphNode* lone = m_Graph->CreateNode(50, 20);
  CGraphEdge* ab = Road(a, b);
  CPoint middle(50, 10);  // 10 from the road and from the lone node
  CAnyPtrArray items;
  // The road's own end nodes are about 51 away, outside the radius of 15, so exactly two items
  // remain.
  ASSERT_TRUE(m_Graph->GetNearestItems(&middle, 15, items));
  ASSERT_EQ(items.GetCount(), 2u);
  EXPECT_EQ(items.DoGetInstance(0), ab);
  EXPECT_EQ(items.DoGetInstance(1), lone);
  CPoint far(500, 500);
  CAnyPtrArray none;
  EXPECT_FALSE(m_Graph->GetNearestItems(&far, 15, none));
  EXPECT_EQ(none.GetCount(), 0u);
  CPtrArray<CGraphEdge> edges;
  double d = 0;
  EXPECT_FALSE(m_Graph->GetNearestEdges(&far, 15, edges, &d));
  // The variable started at 0, so DBL_MAX shows that the call writes the distance on a miss as
  // well.
  EXPECT_EQ(d, DBL_MAX);
}

TEST_F(GeoGraphTest, HeadingsFoldAtNorthAndBlockedEdgesAreNeverChosen) {
  // Differences fold at 180: 359 against 1 is 358 apart, so 2. Headings outside 0 to 360 are
  // brought into range first: 730 becomes 10, which is 5 from 5, and -10 becomes 350, which is 20
  // from 10. A fraction is cut off, so 45.9 against 45 gives 0. DBL_MAX stands for no heading and
  // differs from nothing.
  const struct {
    double heading, bearing;
    int32_t difference;
  } table[] = {{359, 1, 2}, {1, 359, 2}, {350, 10, 20}, {180, 0, 180}, {90, 270, 180}, {45.9, 45, 0},
               {720 + 10, 5, 5}, {-10, 10, 20}, {DBL_MAX, 123, 0}};
  for (const auto& c : table) EXPECT_EQ(HeadingDifference(c.heading, c.bearing), c.difference) << c.heading;

  // Nearly north (bearing about 1) and a crossing road of bearing 300.
  CGraphNode* s = m_Graph->CreateNode(1000, 1000);
  CGraphEdge* north = Road(s, m_Graph->CreateNode(1002, 1100));
  CGraphEdge* cross = Road(s, m_Graph->CreateNode(1000 - 87, 1050));
  // This point is almost on the north road and nearly 9 units from the crossing one. The crossing
  // road still wins for heading 300, so the angle decides and not the distance.
  CPoint at(1000, 1010);
  EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(at, 60, 359.0), north);
  EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(at, 60, 300.0), cross);
  // Without a heading every candidate ties: the lowest position of the index's answer.
  CPtrArray<CGraphEdge> candidates;
  // The square that a radius of 60 around (1000, 1010) gives, so this query has the same
  // candidates in the same order as the call under test.
  CRect square(940, 950, 1060, 1070);
  m_Graph->GetEdgeIndex()->SelectByRect(&square, &candidates, CQueryContext::opIntersect);
  ASSERT_EQ(candidates.GetCount(), 2u);
  EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(at, 60, DBL_MAX), candidates.GetAt(0));
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    m_Graph->LockEdge(north, true);
    // The crossing road is about 59 degrees off this heading but is the only edge still usable.
    // Once it is locked too, the answer is null.
    EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(at, 60, 359.0), cross);
    m_Graph->LockEdge(cross, true);
    EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(at, 60, 359.0), nullptr);
  }
  CPoint nowhere(20000, 20000);
  EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(nowhere, 60, 0.0), nullptr);
  // A square at the map's edge is held at the coordinate limits, not wrapped.
  CGraphNode* corner = m_Graph->CreateNode(32760, 32760);
  CGraphEdge* edge = Road(corner, m_Graph->CreateNode(32767, 32700));
  // 32765 + 30000 is 62765, beyond the limit of 32767. Wrapped to 16 bits it would be -2771, left
  // of the square's other side at 2765, and the query would find nothing.
  CPoint atCorner(32765, 32750);
  EXPECT_EQ(m_Graph->GetNearestEdgeConsideringAngle(atCorner, 30000, 180.0), edge);
}

TEST_F(GeoGraphTest, TwinsShareTheirPolylineAndTheRectangleCoversEverything) {
  CRect box;
  EXPECT_FALSE(m_Graph->GetMbr(box));
  // The empty rectangle is inside out, with its lower bounds at the highest coordinate and its
  // upper bounds at the lowest, so the first point added to it sets all four sides.
  EXPECT_TRUE(box.IsEqual(32767, 32767, -32768, -32768));
  CGraphNode* a = m_Graph->CreateNode(0, 0);
  CGraphNode* b = m_Graph->CreateNode(100, 0);
  CGraphNode* c = m_Graph->CreateNode(100, 100);
  CGraphEdge* ab = Road(a, b, true);
  CGraphEdge* bc = Road(b, c);
  CGraphEdge* cb = m_Graph->CreateEdge(c, b, nullptr);  // the same way back, its own line
  m_Graph->SetPolyline(cb, NewLine({{100, 100}, {100, 0}}));
  // Record 0 of b is the way back to a, because Road created that edge before the one from b to c.
  CGraphEdge* ba = b->GetGraphEdge(0);
  EXPECT_EQ(m_Graph->GetBackwardsEdge(ab), ba);
  EXPECT_EQ(m_Graph->GetBackwardsEdge(ba), ab);
  // The edge from c to b joins the same nodes the other way round, but over a polyline object of
  // its own. Twins are told by the shared line, so there is none here.
  EXPECT_EQ(m_Graph->GetBackwardsEdge(bc), nullptr);
  EXPECT_EQ(m_Graph->GetBackwardsEdge(nullptr), nullptr);
  // A polyline bending out beyond the nodes widens the rectangle.
  m_Graph->SetPolyline(bc, NewLine({{100, 0}, {150, 50}, {100, 100}}));
  ASSERT_TRUE(m_Graph->GetMbr(box));
  // The nodes alone reach only x = 100; the bend at (150, 50) moves the right side to 150.
  EXPECT_TRUE(box.IsEqual(0, 0, 150, 100));
  // This line meets the graph only at the corner (150, 100) of its rectangle, where no road
  // passes. So the test is made against the rectangle, and touching its border counts. The next
  // line starts one unit further out and misses.
  CPtr<CPolyline> touching(NewLine({{150, 100}, {200, 200}}));
  CPtr<CPolyline> away(NewLine({{151, 101}, {200, 200}}));
  EXPECT_TRUE(m_Graph->IsIntersect(touching, nullptr));
  EXPECT_FALSE(m_Graph->IsIntersect(away, nullptr));
  CPtrArray<CGraphEdge> crossing;
  // Crosses the road between a and b at (50, 0), so both edges that share that line are returned,
  // and neither edge between b and c.
  CPtr<CPolyline> cut(NewLine({{50, -10}, {50, 10}}));
  EXPECT_TRUE(m_Graph->GetNearestEdges(cut, crossing));
  std::set<CGraphEdge*> got;
  for (uint32_t i = 0; i < crossing.GetCount(); ++i) got.insert(crossing.GetAt(i));
  EXPECT_EQ(got, (std::set<CGraphEdge*>{ab, ba}));
}

TEST_F(GeoGraphTest, StoredFormIsTheGraphsThenThreeReferences) {
  m_Graph->SetName(u"roads");
  Road(m_Graph->CreateNode(0, 0), m_Graph->CreateNode(10, 0));
  CStream s;
  ASSERT_TRUE(m_Graph->ObjectToBuffer(&s));
  const uint32_t size = s.GetSize();
  EXPECT_EQ(size, m_Graph->GetPreferredSize());
  CPtr<CGraph> plain(new CGraph);
  plain->SetName(u"roads");
  CStream graphOnly;
  ASSERT_TRUE(m_Graph->CGraph::ObjectToBuffer(&graphOnly));
  // The base class writes its part first; the three references add 8 bytes each, 24 in all.
  EXPECT_EQ(size, graphOnly.GetSize() + 24);
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(s.GetBuffer()), static_cast<const uint8_t*>(s.GetBuffer()) + size);
  // Tries every possible truncation, from an empty stream up to the full form. Only the full
  // length may be read, and a failed read must leave the graph's old name in place.
  for (uint32_t cut = 0; cut <= size; ++cut) {
    CStream part;
    if (cut) part.Write(bytes.data(), cut);
    // Writing leaves the position at the end, so the stream is set back before it is read.
    part.Seek(0);
    CPtr<CGeoGraph> back(NewGraph());
    back->SetName(u"kept");
    const bool read = back->ObjectFromBuffer(&part);
    EXPECT_EQ(read, cut == size) << cut;
    CString name;
    back->GetName(name);
    EXPECT_EQ(std::u16string(name.GetBuffer()), read ? u"roads" : u"kept") << cut;
  }
}

// The graph's index references, for damaging them in place.
class TIndexReferences : public CGeoGraph {
 public:
  // Naming the members through the derived class gives access to them, while the resulting member
  // pointers still belong to CGeoGraph and so work on a plain graph. No object of this class is
  // created and nothing is cast to it.
  static CRef<CGeoIndex>& Of(CGeoGraph* graph, bool nodes) {
    return graph->*(nodes ? &TIndexReferences::m_NodeGeoIndex : &TIndexReferences::m_EdgeGeoIndex);
  }
};

// Index references that resolve to nothing, or to an object of another class, as a
// damaged map holds them: the bounds skip them (the kernel logs why) and nothing calls
// through them.
TEST_F(GeoGraphTest, BoundsSkipIndexesThatCannotBeRead) {
  const CObjectID other = *Server()->GetObjectID();  // a stored object that is no index
  ASSERT_TRUE(other.IsExist());
  CObjectID nowhere;
  nowhere.SetPageID(0x7F00);
  nowhere.SetBlockID(9);
  // All four pairings are tried, so each index is met both as unresolvable and as an object of the
  // wrong class.
  for (const CObjectID& node : {nowhere, other}) {
    for (const CObjectID& edge : {nowhere, other}) {
      // These are references to the identifiers inside the graph, so assigning to them changes the
      // graph itself. That is why copies are kept.
      CObjectID& nodes = *TIndexReferences::Of(m_Graph, true).GetRawID();
      CObjectID& edges = *TIndexReferences::Of(m_Graph, false).GetRawID();
      const CObjectID keptNodes = nodes, keptEdges = edges;
      nodes = node;
      edges = edge;
      CRect box;
      EXPECT_FALSE(m_Graph->GetMbr(box));
      // The true identifiers go back before the next round and before TearDown releases the graph,
      // which still needs its own indexes.
      nodes = keptNodes;
      edges = keptEdges;
    }
  }
}

// A canvas attached to a memory device context with a 64 x 64 surface; without a
// scaler a map unit is a pixel.
class GeoGraphPaintTest : public GeoGraphTest {
 protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    GeoGraphTest::SetUp();
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kSize;
    // A negative height makes the bitmap top-down, so row 0 is the top row and a pixel is found at
    // y * kSize + x. At 32 bits per pixel the rows need no padding.
    h->biHeight = -kSize;
    h->biPlanes = 1;
    h->biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &m_Bits, 0, 0);
    // The object selected before is kept, because a bitmap must be deselected before it can be
    // deleted.
    m_Old = SelectObject(m_Dc, m_Surface);
    std::memset(m_Bits, 0xFF, kSize * kSize * 4);
    m_Canvas = new CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
  }
  void TearDown() override {
    // The canvas lets go of the device context first; after that the old object is selected again
    // and the surface and context are deleted.
    m_Canvas->Release(false);
    m_Canvas = nullptr;
    SelectObject(m_Dc, m_Old);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    GeoGraphTest::TearDown();
  }
  // Only the low 24 bits, the colour, are compared, so the unused top byte of a pixel does not
  // matter.
  bool Inked(int x, int y) const { return (static_cast<const uint32_t*>(m_Bits)[y * kSize + x] & 0xFFFFFF) != 0xFFFFFF; }
  int InkedIn(int x0, int y0, int x1, int y1) const {
    // Both corners are included: columns 10 to 54 are 45 pixels.
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += Inked(x, y);
    return n;
  }
  void Wipe() { std::memset(m_Bits, 0xFF, kSize * kSize * 4); }

  CPtr<CCanvas> m_Canvas;
  uint32_t m_Dc = 0, m_Surface = 0, m_Old = 0;
  void* m_Bits = nullptr;
};

TEST_F(GeoGraphPaintTest, UsableEdgesSolidBlockedEdgesDashedNodesByTheMask) {
  TDrawParams noNodes;
  noNodes.m_TypeMask = ~CGeoType::kPoint;
  EXPECT_FALSE(m_Graph->DoPaint(m_Canvas, nullptr));  // nothing to draw
  CGraphNode* a = m_Graph->CreateNode(4, 10);
  CGraphNode* b = m_Graph->CreateNode(60, 10);
  CGraphNode* c = m_Graph->CreateNode(4, 40);
  CGraphNode* d = m_Graph->CreateNode(60, 40);
  Road(a, b);
  CGraphEdge* blocked = Road(c, d);
  // Stays open until the test ends, so the lock and everything drawn afterwards fall inside the
  // same transaction scope.
  CTransactor scope(Client()->GetDefaultTransaction());
  m_Graph->LockEdge(blocked, true);
  CSubGraph* lock = m_Graph->GetLockFilter();
  // One bit per edge in array order, set for a usable edge: the first road is open, the second is
  // blocked. Painting must give the filter back exactly so, which is why the bits are read again
  // afterwards.
  const std::string bitsBefore = "10";
  auto bits = [&] {
    std::string out;
    for (uint32_t i = 0; i < lock->GetBitset()->GetCount(); ++i) out += lock->GetBitset()->GetBit(i) ? '1' : '0';
    return out;
  };
  ASSERT_EQ(bits(), bitsBefore);

  ASSERT_TRUE(m_Graph->DoPaint(m_Canvas, &noNodes));
  // The strip starts and ends 6 pixels inside the road's ends at 4 and 60. A line one pixel wide
  // inks one pixel in each of the 45 columns; gaps in the dashed road bring its count below 40.
  EXPECT_EQ(InkedIn(10, 9, 54, 11), 45);  // the usable road, solid
  const int dashes = InkedIn(10, 39, 54, 41);
  EXPECT_GT(dashes, 5);  // the blocked road, dashed
  EXPECT_LT(dashes, 40);
  EXPECT_EQ(m_Canvas->GetPen()->GetWidth(), 1);
  EXPECT_EQ(m_Canvas->GetPen()->GetType(), CPen::kDash);
  EXPECT_EQ(bits(), bitsBefore);
  EXPECT_EQ(lock->GetLocalFlags() & CAnyObject::kNotSerializable, 0);
  // A copy of the picture without nodes. The second drawing adds the nodes, and pixels inked only
  // there must come from their icons.
  const std::vector<uint32_t> withoutNodes(static_cast<uint32_t*>(m_Bits), static_cast<uint32_t*>(m_Bits) + kSize * kSize);

  Wipe();
  // The first drawing ended with the blocked edge and left the pen dashed; the usable road would
  // otherwise start with that pen.
  m_Canvas->GetPen()->SetType(CPen::kSolid);
  ASSERT_TRUE(m_Graph->DoPaint(m_Canvas, nullptr));
  int more = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) more += Inked(x, y) && (withoutNodes[y * kSize + x] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(more, 0);  // the node icons

  // The graph still has content, so the false answer comes from the switch alone.
  m_Graph->SetAllowDrawing(false);
  EXPECT_FALSE(m_Graph->DoPaint(m_Canvas, nullptr));
}

TEST_F(GeoGraphPaintTest, AGraphInsideTheClipBoxIsDrawnWithoutTheIndexes) {
  TDrawParams noNodes;
  noNodes.m_TypeMask = ~CGeoType::kPoint;
  Road(m_Graph->CreateNode(4, 10), m_Graph->CreateNode(60, 10));
  // Puts the graph's right side at 2000, far outside the 64 pixel surface, so the graph does not
  // fit the clip box.
  CGraphNode* away = m_Graph->CreateNode(2000, 30);
  Road(m_Graph->CreateNode(4, 30), away);
  // The edge index forgets the short road: only a pass over all edges draws it.
  m_Graph->GetEdgeIndex()->Delete(m_Graph->GetEdges()->GetAt(0), false);
  ASSERT_TRUE(m_Graph->DoPaint(m_Canvas, &noNodes));
  EXPECT_EQ(InkedIn(10, 9, 54, 11), 0);  // the graph is wider than the box: the indexes
  EXPECT_GT(InkedIn(10, 29, 54, 31), 40);
  Wipe();
  // The bounds shrink to x from 4 to 60 and y from 10 to 30, inside the surface, so the next
  // drawing goes through the edge array and the forgotten road shows up.
  m_Graph->RemoveNode(away);  // and its edge
  m_Canvas->GetPen()->SetType(CPen::kSolid);  // the last drawing left it dashed
  ASSERT_TRUE(m_Graph->DoPaint(m_Canvas, &noNodes));
  EXPECT_EQ(InkedIn(10, 9, 54, 11), 45);  // inside the box: every edge
}

}  // namespace
}  // namespace gnx
