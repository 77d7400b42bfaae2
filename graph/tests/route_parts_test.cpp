// Route sections, route nodes, terminal points and passages on the light heap:
// lengths and distances along a section in both orientations (with the projection's own
// length as the oracle), passages, priorities, manoeuvre pictures, markers, equality,
// and every stored form in golden bytes with every cut failing cleanly.
#include <cmath>
#include <vector>

#include "gnxgeo/any_projection.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/route_bitmaps.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraphics/bitmap.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Recognisable stand-ins for the library's loaded pictures: handle = 1000 + number.
void InstallHandleTable() {
  for (uint32_t resource : {102u, 120u, 121u, 122u, 123u, 124u, 164u, 167u, 168u, 169u, 170u, 171u, 172u, 174u,
                            175u})
    SetRouteBitmap(resource, 1000 + resource);
}

class RoutePartsTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    InstallHandleTable();
  }

  // A section over the given points between route nodes standing for graph nodes at
  // from and to.
  CRouteEdge* Section(std::vector<TPoint> points, TPoint from, TPoint to) {
    auto* section = new CRouteEdge;
    for (TPoint p : points) section->Append(p.x, p.y);
    section->SetNodeFrom(RouteNodeAt(from));
    section->SetNodeTo(RouteNodeAt(to));
    return section;
  }
  CRouteNode* RouteNodeAt(TPoint p) {
    auto* real = new CGraphNode;
    real->SetValue(p.x, p.y);
    auto* node = new CRouteNode;
    node->SetRealNode(real);
    return node;
  }

  SavedRouteBitmaps m_LibraryBitmaps;
};

TEST_F(RoutePartsTest, TheFirstLengthQueryDecidesTheUnit) {
  CPtr<CAnyProjection> projection(new CAnyProjection);
  const TPoint points[] = {{0, 0}, {30, 0}, {30, 40}};
  const double metres = projection->GetLengthInMeters(points, 3);
  ASSERT_GT(std::fabs(metres - 70.0), 1.0);

  CPtr<CRouteEdge> units(Section({{0, 0}, {30, 0}, {30, 40}}, {0, 0}, {30, 40}));
  EXPECT_DOUBLE_EQ(units->GetLengthInMeters(nullptr), 70.0);
  EXPECT_DOUBLE_EQ(units->GetLengthInMeters(projection), 70.0);
  CPtr<CRouteEdge> inMetres(Section({{0, 0}, {30, 0}, {30, 40}}, {0, 0}, {30, 40}));
  EXPECT_DOUBLE_EQ(inMetres->GetLengthInMeters(projection), metres);
  EXPECT_DOUBLE_EQ(inMetres->GetLengthInMeters(nullptr), metres);
  inMetres->Reset();
  EXPECT_DOUBLE_EQ(inMetres->GetLengthInMeters(nullptr), 0.0);  // no points left
}

// A section (0,0) -> (30,0) -> (30,40) from A (0,0) to B (30,40), stored in travel order
// and reversed. Positions at both ends, on a vertex, beside the first and the second
// segment; the oracle is the projection's length of the rest of the line.
TEST_F(RoutePartsTest, DistancesToEitherEndInBothOrientations) {
  CPtr<CAnyProjection> projection(new CAnyProjection);
  struct TCase {
    TPoint position;
    std::vector<TPoint> toEnd;    // the line from the nearest point to B
    std::vector<TPoint> toStart;  // and to A
  };
  const TCase cases[] = {
      {{0, 0}, {{0, 0}, {30, 0}, {30, 40}}, {{0, 0}}},
      {{30, 40}, {{30, 40}}, {{30, 40}, {30, 0}, {0, 0}}},
      {{30, 0}, {{30, 0}, {30, 40}}, {{30, 0}, {0, 0}}},
      {{10, 3}, {{10, 0}, {30, 0}, {30, 40}}, {{10, 0}, {0, 0}}},
      {{33, 20}, {{30, 20}, {30, 40}}, {{30, 20}, {30, 0}, {0, 0}}},
      {{-9, -9}, {{0, 0}, {30, 0}, {30, 40}}, {{0, 0}}},
  };
  auto units = [](const std::vector<TPoint>& line) {
    double sum = 0;
    for (size_t i = 1; i < line.size(); ++i) sum += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return static_cast<uint32_t>(std::lround(sum));
  };
  auto metres = [&](const std::vector<TPoint>& line) {
    return line.size() < 2 ? 0u
                           : static_cast<uint32_t>(std::lround(
                                 projection->GetLengthInMeters(line.data(), static_cast<uint32_t>(line.size()))));
  };
  CPtr<CRouteEdge> forward(Section({{0, 0}, {30, 0}, {30, 40}}, {0, 0}, {30, 40}));
  CPtr<CRouteEdge> reversed(Section({{30, 40}, {30, 0}, {0, 0}}, {0, 0}, {30, 40}));
  for (CRouteEdge* section : {forward.Get(), reversed.Get()})
    for (const TCase& c : cases) {
      TPoint at = c.position;
      uint32_t end = 7, start = 7;
      section->GetDistanceInMetersToEndPoint(&at, end, nullptr);
      section->GetDistanceInMetersToStartPoint(&at, start, nullptr);
      EXPECT_EQ(end, units(c.toEnd)) << at.x << "," << at.y;
      EXPECT_EQ(start, units(c.toStart)) << at.x << "," << at.y;
      section->GetDistanceInMetersToEndPoint(&at, end, projection);
      section->GetDistanceInMetersToStartPoint(&at, start, projection);
      EXPECT_EQ(end, metres(c.toEnd)) << at.x << "," << at.y;
      EXPECT_EQ(start, metres(c.toStart)) << at.x << "," << at.y;
    }

  // No points: 0, not the -1.0 of an empty line turned unsigned.
  CPtr<CRouteEdge> empty(new CRouteEdge);
  TPoint at{5, 5};
  uint32_t d = 7;
  empty->GetDistanceInMetersToEndPoint(&at, d, nullptr);
  EXPECT_EQ(d, 0u);
  d = 7;
  empty->GetDistanceInMetersToStartPoint(&at, d, projection);
  EXPECT_EQ(d, 0u);
}

TEST_F(RoutePartsTest, PassagesJoinTheLineAndAnswerLongestAndPriorities) {
  CPtr<CGraph> g(new CGraph);
  // A chain a -> b -> c -> d -> e of lengths 1, 1.41, 2.24 and 2 (rounded 1, 1, 2, 2).
  const TPoint at[] = {{0, 0}, {1, 0}, {2, 1}, {4, 2}, {4, 4}};
  CGraphNode* n[5];
  for (int i = 0; i < 5; ++i) n[i] = g->CreateNode(at[i].x, at[i].y);
  CGraphEdge* e[4];
  for (int i = 0; i < 4; ++i) e[i] = Road(g, n[i], n[i + 1]);
  const uint16_t highs[] = {2, 5, 3, 1};
  for (int i = 0; i < 4; ++i) g->SetPriority(e[i], highs[i], true);

  struct TCase {
    std::vector<int> passages;
    int longest;  // -1: none
    int32_t maxHigh;
  };
  const TCase cases[] = {
      {{}, -1, 0},
      {{0}, 0, 2},
      {{0, 1}, 0, 5},           // equally long after rounding: the first
      {{0, 1, 2, 3}, 2, 5},     // 2 and 3 round to 2: the first of them
      {{1, 2}, 1, 5},
  };
  for (const TCase& c : cases) {
    CPtr<CRouteEdge> section(new CRouteEdge);
    section->AppendPassage(nullptr);
    for (int i : c.passages) section->AppendPassage(e[i]);
    CArray<CGraphEdge>* list = section->GetPassages();
    EXPECT_EQ(list ? list->GetCount() : 0u, c.passages.size());
    EXPECT_EQ(section->GetLongestPassage(), c.longest < 0 ? nullptr : e[c.passages[c.longest]]);
    EXPECT_EQ(section->GetMaxPriority(true), c.maxHigh);
    EXPECT_EQ(section->GetMaxPriority(false), 0);
    // The section's own line runs through its passages' points in travel order.
    CPoints* points = section->GetPoints();
    ASSERT_EQ(points->GetCount(), c.passages.empty() ? 0u : c.passages.size() + 1);
    for (size_t k = 0; k < c.passages.size(); ++k) {
      EXPECT_EQ(points->GetPointX(static_cast<uint32_t>(k)), at[c.passages[k]].x);
      EXPECT_EQ(points->GetPointY(static_cast<uint32_t>(k)), at[c.passages[k]].y);
    }
  }
  // A zero-length passage is never the longest.
  CGraphNode* twin = g->CreateNode(0, 0);
  CPtr<CRouteEdge> dot(new CRouteEdge);
  dot->AppendPassage(Road(g, n[0], twin));
  EXPECT_EQ(dot->GetLongestPassage(), nullptr);

  // Priorities go through the graph: stored, weights recomputed, for every passage.
  CPtr<CRouteEdge> section(new CRouteEdge);
  for (CGraphEdge* edge : e) section->AppendPassage(edge);
  section->SetPriority(7, false, g);
  for (CGraphEdge* edge : e) EXPECT_EQ(edge->GetPriority(false), 7);
  EXPECT_EQ(section->GetMaxPriority(false), 7);
  section->SetPriority(9, false, nullptr);  // no graph: nothing
  EXPECT_EQ(section->GetMaxPriority(false), 7);
}

TEST_F(RoutePartsTest, ExactClassesResetAndInscriptions) {
  CPtr<CRouteEdge> section(Section({{0, 0}, {5, 0}}, {0, 0}, {5, 0}));
  CPtr<CTerminalRouteNode> terminal(new CTerminalRouteNode);
  CPtr<CRouteNode> node(new CRouteNode);
  CPtr<CPolyline> line(new CPolyline);
  struct TDerivedSection : CRouteEdge {};
  struct TDerivedTerminal : CTerminalRouteNode {};
  CPtr<CRouteEdge> derived(new TDerivedSection);
  CPtr<CTerminalRouteNode> derivedTerminal(new TDerivedTerminal);
  EXPECT_TRUE(CRouteEdge::IsRouteEdge(section));
  EXPECT_FALSE(CRouteEdge::IsRouteEdge(derived));
  EXPECT_FALSE(CRouteEdge::IsRouteEdge(line));
  EXPECT_FALSE(CRouteEdge::IsRouteEdge(nullptr));
  EXPECT_TRUE(CTerminalRouteNode::IsTerminalRouteNode(terminal));
  EXPECT_FALSE(CTerminalRouteNode::IsTerminalRouteNode(derivedTerminal));
  EXPECT_FALSE(CTerminalRouteNode::IsTerminalRouteNode(node));
  EXPECT_FALSE(CTerminalRouteNode::IsTerminalRouteNode(nullptr));

  section->GetName() = u"Main St";
  CString text(u"old");
  EXPECT_TRUE(section->GetInscription(text));
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Main St");
  EXPECT_DOUBLE_EQ(section->GetLengthInMeters(nullptr), 5.0);
  section->Reset();
  EXPECT_TRUE(section->GetName().IsEmpty());
  EXPECT_EQ(section->GetNodeFrom(), nullptr);
  EXPECT_EQ(section->GetNodeTo(), nullptr);
  EXPECT_EQ(section->GetPassages(), nullptr);
  EXPECT_EQ(section->GetPoints()->GetCount(), 0u);
  EXPECT_DOUBLE_EQ(section->GetLengthInMeters(nullptr), 0.0);

  // A terminal point without a name object: false and the text cleared; a route node
  // without a real node: false.
  text = u"old";
  EXPECT_FALSE(terminal->GetInscription(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(node->GetInscription(text));
  // Named by a section's name.
  terminal->SetNameObject(Section({{0, 0}, {1, 0}}, {0, 0}, {1, 0}));
  static_cast<CRouteEdge*>(terminal->GetNameObject())->GetName() = u"Quay";
  EXPECT_TRUE(terminal->GetInscription(text));
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Quay");
}

TEST_F(RoutePartsTest, ManoeuvrePicturesAndSectionBreaks) {
  CPtr<CRouteNode> node(new CRouteNode);
  EXPECT_EQ(node->GetTurnType(), 0);
  EXPECT_EQ(node->GetCrossroadType(), 0);
  EXPECT_EQ(node->GetShortCount(), 0);
  const uint32_t expected[] = {168, 0, 164, 172, 167, 170, 169, 171, 174, 175, 0};
  for (int32_t code = -1; code <= 10; ++code) {
    node->SetTurnType(code);
    const uint32_t resource = code >= 0 ? expected[code] : 0;
    EXPECT_EQ(node->GetBitmap(), resource ? 1000 + resource : 0u) << code;
    node->SetAtributeSwitch(false);
    EXPECT_EQ(node->IsSectionBreak(), code != 0) << code;
    node->SetAtributeSwitch(true);
    EXPECT_TRUE(node->IsSectionBreak()) << code;
  }
  CPtr<CTerminalRouteNode> terminal(new CTerminalRouteNode);
  EXPECT_TRUE(terminal->IsSectionBreak());

  // Markers by kind; kind 3 leaves the bitmap as it was.
  const uint32_t graphMarkers[] = {121, 123, 124};
  const uint32_t mapMarkers[] = {120, 122, 102};
  for (uint32_t type = 0; type <= 3; ++type) {
    terminal->SetTerminalType(type);
    CPtr<CBitmap> graph(new CBitmap), map(new CBitmap);
    graph->AttachHandle(77);
    map->AttachHandle(77);
    terminal->GetGraphPointBitmap(*graph);
    terminal->GetMapPointBitmap(*map);
    EXPECT_EQ(graph->DetachHandle(), type < 3 ? 1000 + graphMarkers[type] : 77u) << type;
    EXPECT_EQ(map->DetachHandle(), type < 3 ? 1000 + mapMarkers[type] : 77u) << type;
  }
}

TEST_F(RoutePartsTest, RealPointsFarEndsBoundsAndEquality) {
  CPtr<CGraph> g(new CGraph);
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(20, 10);
  CGraphEdge* ab = Road(g, a, b);
  CPtr<CRouteNode> atB(new CRouteNode);
  TPoint far{-1, -1};
  atB->GetPrevPassageFarPoint(far);  // no passage
  EXPECT_EQ(far.x, -1);
  atB->SetPrevPassage(ab);
  atB->GetPrevPassageFarPoint(far);  // no real node: its own point (0, 0) is the line's first
  EXPECT_EQ(far.x, 20);
  atB->SetRealNode(b);
  atB->GetPrevPassageFarPoint(far);
  EXPECT_EQ(far.x, 0);
  EXPECT_EQ(far.y, 0);
  TCoord x = 5, y = 6;
  atB->GetRealPoint(x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 10);

  TRect r(1, 2, 3, 4);
  EXPECT_FALSE(atB->GetMbr(r));
  atB->SetPrevRouteEdge(Section({{-5, 3}, {8, 9}, {2, 12}}, {-5, 3}, {2, 12}));
  ASSERT_TRUE(atB->GetMbr(r));
  EXPECT_EQ(r.MinX, -5);
  EXPECT_EQ(r.MinY, 3);
  EXPECT_EQ(r.MaxX, 8);
  EXPECT_EQ(r.MaxY, 12);

  // Terminal points: the graph point stands for the real point and gives the bounds.
  CPtr<CTerminalRouteNode> t(new CTerminalRouteNode(3, 4));
  EXPECT_EQ(t->GetX(), 3);
  EXPECT_FALSE(t->GetMbr(r));
  x = 9;
  t->GetRealPoint(x, y);
  EXPECT_EQ(x, 9);
  t->SetGraphPoint(new CGeoPoint(7, 8));
  t->GetRealPoint(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  ASSERT_TRUE(t->GetMbr(r));
  EXPECT_EQ(r.MinX, 7);
  EXPECT_EQ(r.MaxY, 8);

  CPtr<CAnyObject> shop(new CGeoPoint(1, 1)), school(new CGeoPoint(1, 1));
  struct TCase {
    CAnyObject* mine;
    CAnyObject* theirs;
    bool mineHasPoint, theirsHasPoint;
    TCoord theirX;
    bool equal;
  };
  const TCase cases[] = {
      {shop, shop, true, true, 7, true},         // same object, same graph point
      {nullptr, nullptr, true, true, 7, true},   // both without a name object
      {shop, school, true, true, 7, false},      // another object
      {shop, nullptr, true, true, 7, false},
      {shop, shop, true, false, 7, false},       // a graph point missing
      {shop, shop, false, true, 7, false},
      {shop, shop, true, true, 6, false},        // another place
  };
  for (const TCase& c : cases) {
    CPtr<CTerminalRouteNode> p(new CTerminalRouteNode), q(new CTerminalRouteNode);
    p->SetNameObject(c.mine);
    q->SetNameObject(c.theirs);
    if (c.mineHasPoint) p->SetGraphPoint(new CGeoPoint(7, 8));
    if (c.theirsHasPoint) q->SetGraphPoint(new CGeoPoint(c.theirX, 8));
    EXPECT_EQ(p->IsEqual(q), c.equal) << (&c - cases);
    EXPECT_EQ(q->IsEqual(p), c.equal) << (&c - cases);
  }
  EXPECT_FALSE(t->IsEqual(nullptr));
}

// Every query on empty references answers without making anything: the forms still
// hold empty references afterwards.
TEST_F(RoutePartsTest, QueriesOnEmptyReferencesCreateNothing) {
  CPtr<CRouteEdge> section(new CRouteEdge);
  CPtr<CRouteNode> node(new CRouteNode);
  CPtr<CTerminalRouteNode> terminal(new CTerminalRouteNode);
  CPtr<CCountryGraphNode> country(new CCountryGraphNode);
  auto forms = [&] {
    std::vector<std::vector<uint8_t>> out;
    for (CAnyObject* o : std::initializer_list<CAnyObject*>{section, node, terminal, country}) {
      CStream s;
      o->ObjectToBuffer(&s);
      out.push_back(Bytes(s));
    }
    return out;
  };
  const auto before = forms();
  CString text(u"kept");
  TPoint p{1, 1};
  TRect r;
  uint32_t d = 0;
  TCoord x = 0, y = 0;
  section->SetNameByNodes();
  EXPECT_EQ(std::u16string(section->GetName().GetBuffer()), u" - ");
  section->GetName().Clear();
  section->GetDistanceInMetersToEndPoint(&p, d, nullptr);
  section->GetDistanceInMetersToStartPoint(&p, d, nullptr);
  EXPECT_EQ(section->GetLongestPassage(), nullptr);
  EXPECT_EQ(section->GetMaxPriority(true), 0);
  EXPECT_FALSE(section->IsBlock(nullptr));
  for (CRouteNode* n : {node.Get(), static_cast<CRouteNode*>(terminal.Get())}) {
    n->GetInscription(text);
    n->GetMbr(r);
    n->GetRealPoint(x, y);
    n->GetPrevPassageFarPoint(p);
    EXPECT_TRUE(n->DoPaint(nullptr, nullptr));
  }
  text = u"kept";
  EXPECT_FALSE(country->GetInscription(text));
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"kept");
  EXPECT_FALSE(terminal->IsEqual(terminal));
  terminal->GetRedrawMbr(r, nullptr, nullptr, false);
  EXPECT_TRUE(terminal->DoPaint(nullptr, nullptr));
  EXPECT_EQ(forms(), before);
  EXPECT_EQ(section->GetPassages(), nullptr);
  EXPECT_EQ(country->GetSettlement(), nullptr);
}

}  // namespace
}  // namespace gnx::testing
