// The route on the light heap: items and terminal numbering, the section index, the
// matching table and a synthetic drive against ground truth, distances, naming after
// the end points, and the stored form.
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "gnx/query_context.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_index.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraphics/rect.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

constexpr double kNoHeading = DBL_MAX;
constexpr uint16_t kStorage = CAnyObject::kStorageStream;

// S (0,0) east to N1 (100,0), a crossroad; north to the via point V (100,100); east to
// N2 (200,100); north to the finish F (200,200). Every section is 100 units long.
class RouteTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    m_S = Terminal(0, 0, CTerminalRouteNode::kStart);
    m_N1 = Node(100, 0, 1);
    m_V = Terminal(100, 100, CTerminalRouteNode::kVia);
    m_N2 = Node(200, 100, 0);
    m_F = Terminal(200, 200, CTerminalRouteNode::kFinish);
    CRouteNode* nodes[] = {m_S, m_N1, m_V, m_N2, m_F};
    for (int i = 0; i < 4; ++i) {
      CRouteNode* a = nodes[i];
      CRouteNode* b = nodes[i + 1];
      auto* s = new CRouteEdge;
      s->Append(a->GetX(), a->GetY());
      s->Append(b->GetX(), b->GetY());
      s->SetNodeFrom(a);
      s->SetNodeTo(b);
      a->SetNextRouteEdge(s);
      b->SetPrevRouteEdge(s);
      m_Sections[i] = s;
      m_List.Append(s);
    }
    m_Route = new CRoute;
    m_Route->SetSections(m_List);
  }
  void TearDown() override {
    m_Route = nullptr;
    m_List.Clear();
    GraphTest::TearDown();
  }

  CTerminalRouteNode* Terminal(TCoord x, TCoord y, uint32_t type) {
    auto* t = new CTerminalRouteNode(x, y);
    t->SetGraphPoint(new CGeoPoint(x, y));
    t->SetTerminalType(type);
    return t;
  }
  CRouteNode* Node(TCoord x, TCoord y, int32_t crossroad) {
    auto* n = new CRouteNode;
    n->SetValue(x, y);
    n->SetRealNode(new CGraphNode);
    n->GetRealNode()->SetValue(x, y);
    n->SetCrossroadType(crossroad);
    return n;
  }
  int SectionNumber(CRouteEdge* s) const {
    for (int i = 0; i < 4; ++i)
      if (m_Sections[i] == s) return i + 1;
    return s ? -1 : 0;
  }

  CTerminalRouteNode *m_S = nullptr, *m_V = nullptr, *m_F = nullptr;
  CRouteNode *m_N1 = nullptr, *m_N2 = nullptr;
  CRouteEdge* m_Sections[4] = {};
  CPtrArray<CRouteEdge> m_List;
  CPtr<CRoute> m_Route;
};

TEST_F(RouteTest, SectionsGiveItemsTerminalNumbersAndTheLine) {
  ASSERT_EQ(m_Route->GetItemCount(), 7);
  CAnyObject* expected[] = {m_S, m_Sections[0], m_Sections[1], m_V, m_Sections[2], m_Sections[3], m_F};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(m_Route->GetItem(i), expected[i]) << i;
  EXPECT_EQ(m_Route->GetItem(7), nullptr);
  EXPECT_EQ(m_Route->GetItem(-1), nullptr);
  EXPECT_EQ(m_Route->GetTerminalNodetCount(), 3);
  CTerminalRouteNode* terminals[] = {m_S, m_V, m_F};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m_Route->GetTerminalNode(k), terminals[k]) << k;
    EXPECT_EQ(terminals[k]->GetIndex(), static_cast<uint32_t>(k)) << k;
  }
  EXPECT_EQ(m_Route->GetTerminalNode(3), nullptr);
  EXPECT_EQ(m_Route->GetTerminalNode(-1), nullptr);
  EXPECT_EQ(m_Route->GetNextNode(m_N1), m_V);
  EXPECT_EQ(m_Route->GetNextNode(m_F), nullptr);
  EXPECT_EQ(m_Route->GetType(), 0x1800);
  EXPECT_EQ(m_Route->GetPolyline(), static_cast<CPolyline*>(m_Route.Get()));
  // The line runs S N1 V N2 F.
  CPoints* line = m_Route->GetPoints();
  const TPoint corners[] = {{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 200}};
  ASSERT_EQ(line->GetCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(line->GetPointX(i), corners[i].x) << i;
    EXPECT_EQ(line->GetPointY(i), corners[i].y) << i;
  }
  // An empty list changes nothing.
  CPtrArray<CRouteEdge> none;
  m_Route->SetSections(none);
  EXPECT_EQ(m_Route->GetItemCount(), 7);

  // Only exact classes count: a derived section and a plain object are skipped.
  struct TDerived : CRouteEdge {};
  CPtr<CRouteEdge> derived(new TDerived);
  derived->Append(0, 0);
  derived->Append(0, 50);
  m_Route->GetItems().Insert(1, derived);
  m_Route->GetItems().Append(new CGeoPoint(1, 1));
  EXPECT_EQ(m_Route->GetTerminalNodetCount(), 3);
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(m_S, nullptr), 400.0);
  TPoint p{0, 20};  // the derived section (0 away) is no candidate
  EXPECT_EQ(m_Route->GetNearestEdgeConsideringAngle(&p, 30, kNoHeading), m_Sections[0]);
}

TEST_F(RouteTest, TheIndexIsFilledOnceOnFirstUse) {
  CGeoIndex* index = m_Route->GetGeoIndex();
  EXPECT_EQ(m_Route->GetGeoIndex(), index);
  CRect all(-32768, -32768, 32767, 32767);
  CPtrArray<CRouteEdge> found;
  ASSERT_TRUE(index->SelectByRect(&all, &found, CQueryContext::opIntersect));
  EXPECT_EQ(found.GetCount(), 4u);
  // New sections replace the index.
  CPtrArray<CRouteEdge> two;
  two.Append(m_Sections[0]);
  two.Append(m_Sections[1]);
  m_Route->SetSections(two);
  found.Clear();
  ASSERT_TRUE(m_Route->GetGeoIndex()->SelectByRect(&all, &found, CQueryContext::opIntersect));
  EXPECT_EQ(found.GetCount(), 2u);
  EXPECT_EQ(m_Route->GetItemCount(), 4);  // S, two sections, V
}

TEST_F(RouteTest, MatchingAMovingPosition) {
  struct TCase {
    const char* what;
    TPoint position;
    int node;  // 0 none, 1 N1, 2 N2
    int32_t crossroad;
    double heading;
    int expected;  // section number, 0 for null
  };
  const TCase cases[] = {
      {"first fix, any heading", {50, 5}, 0, 0, 180, 1},
      {"no crossroad, no heading: current stays though another is nearer", {195, 108}, 2, 0, kNoHeading, 3},
      {"no crossroad, a heading: best bearing", {195, 108}, 2, 0, 0, 4},
      {"no crossroad, a heading across north", {195, 108}, 2, 0, 355, 4},
      {"crossroad 10 before the end, radius 30: nearest", {90, 12}, 1, 1, 90, 2},
      {"crossroad, away from both ends, heading north", {80, 10}, 1, 1, 0, 2},
      {"crossroad, away from both ends, heading east", {80, 10}, 1, 1, 90, 1},
      {"crossroad, away from both ends, no heading", {80, 10}, 1, 1, kNoHeading, 1},
      {"crossroad, near the start: nearest", {97, 95}, 2, 1, kNoHeading, 2},
      {"current no longer a candidate: nearest", {150, 105}, 1, 1, kNoHeading, 3},
      {"no candidates", {-500, -500}, 1, 1, kNoHeading, 0},
  };
  for (const TCase& c : cases) {
    CRouteNode* node = c.node == 1 ? m_N1 : c.node == 2 ? m_N2 : nullptr;
    if (node) node->SetCrossroadType(c.crossroad);
    TPoint at = c.position;
    EXPECT_EQ(SectionNumber(m_Route->GetNearestEdgeConsideringMoving(&at, 30, node, c.heading)), c.expected)
        << c.what;
  }
  CPtr<CRoute> empty(new CRoute);
  TPoint at{50, 5};
  EXPECT_EQ(empty->GetNearestEdgeConsideringMoving(&at, 30, nullptr, kNoHeading), nullptr);
  EXPECT_EQ(empty->GetNearestEdgeConsideringAngle(&at, 30, 0), nullptr);
  EXPECT_DOUBLE_EQ(empty->GetRemainDistanceInMeters(m_S, nullptr), 0.0);
  // The square is held at the coordinate limits, never wrapped.
  TPoint corner{32767, 32767};
  EXPECT_EQ(m_Route->GetNearestEdgeConsideringMoving(&corner, 30000, nullptr, kNoHeading), nullptr);
  TPoint low{-20000, -20000};  // a wrapped low bound (15536) would find nothing
  EXPECT_EQ(SectionNumber(m_Route->GetNearestEdgeConsideringMoving(&low, 30000, nullptr, kNoHeading)), 1);
}

TEST_F(RouteTest, NearestAgreeingWithAHeading) {
  TPoint at{90, 5};  // 5 from section 1, 10 from section 2
  EXPECT_EQ(SectionNumber(m_Route->GetNearestEdgeConsideringAngle(&at, 30, kNoHeading)), 1);
  EXPECT_EQ(SectionNumber(m_Route->GetNearestEdgeConsideringAngle(&at, 30, 90)), 1);
  EXPECT_EQ(SectionNumber(m_Route->GetNearestEdgeConsideringAngle(&at, 30, 270)), 2);  // 1 is 180 off, 2 is 90
  EXPECT_EQ(SectionNumber(m_Route->GetNearestEdgeConsideringAngle(&at, 30, 0)), 1);    // 90 < 135
  // A southbound road beside one of bearing 10: heading 350 takes the second, which
  // differs by 20 across north (unfolded, 340 would reject it and answer the nearest).
  auto* south = new CRouteEdge;
  south->Append(0, 100);
  south->Append(0, 0);
  auto* nne = new CRouteEdge;
  nne->Append(5, 0);
  nne->Append(10, 28);
  CPtrArray<CRouteEdge> both;
  both.Append(south);
  both.Append(nne);
  both.GetAt(0)->SetNodeFrom(m_S);
  CPtr<CRoute> r(new CRoute);
  r->SetSections(both);
  TPoint p{2, 10};
  EXPECT_EQ(r->GetNearestEdgeConsideringAngle(&p, 30, 350), nne);
  EXPECT_EQ(r->GetNearestEdgeConsideringAngle(&p, 30, 180), south);
  EXPECT_EQ(r->GetNearestEdgeConsideringAngle(&p, 30, kNoHeading), south);
  EXPECT_EQ(r->GetNearestEdgeConsideringAngle(&p, 30, 100), south);  // none agrees: the nearest
}

// 200 fixes along the route with position noise of 3 units and heading noise of 15
// degrees, fed back as the GPS follower does; fixes farther than the noise from either
// end of their section must match it.
TEST_F(RouteTest, ASyntheticDriveFollowsItsSections) {
  std::mt19937 rng(114);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::uniform_real_distribution<double> turn(-15.0, 15.0);
  const double bearings[] = {90, 0, 90, 0};
  CRouteNode* node = nullptr;
  int checked = 0;
  for (int fix = 0; fix < 200; ++fix) {
    const int section = fix / 50;
    const int t = 1 + 2 * (fix % 50);  // 1 .. 99 along the section
    CPoints* line = m_Sections[section]->GetPoints();
    const int x0 = line->GetPointX(0), y0 = line->GetPointY(0);
    const int x1 = line->GetPointX(1), y1 = line->GetPointY(1);
    TPoint at{static_cast<TCoord>(x0 + (x1 - x0) * t / 100 + noise(rng)),
              static_cast<TCoord>(y0 + (y1 - y0) * t / 100 + noise(rng))};
    double heading = bearings[section] + turn(rng);
    if (heading < 0) heading += 360;
    CRouteEdge* matched = m_Route->GetNearestEdgeConsideringMoving(&at, 30, node, heading);
    ASSERT_NE(matched, nullptr) << fix;
    if (t > 4 && t < 96) {
      EXPECT_EQ(SectionNumber(matched), section + 1) << "fix " << fix << " at " << at.x << "," << at.y;
      ++checked;
    }
    node = static_cast<CRouteNode*>(matched->GetNodeTo());
  }
  EXPECT_GT(checked, 170);
}

TEST_F(RouteTest, DistancesAlongTheRoute) {
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(m_S, nullptr), 400.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(m_N1, nullptr), 300.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(m_V, nullptr), 200.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(m_F, nullptr), 0.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(nullptr, nullptr), 0.0);
  CPtr<CRouteNode> stranger(new CRouteNode);
  EXPECT_DOUBLE_EQ(m_Route->GetRemainDistanceInMeters(stranger, nullptr), 0.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRouteDistanceInMeters(m_Sections[0], nullptr), 100.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRouteDistanceInMeters(m_V, nullptr), 200.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRouteDistanceInMeters(m_F, nullptr), 400.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRouteDistanceInMeters(stranger, nullptr), 0.0);
  EXPECT_DOUBLE_EQ(m_Route->GetRouteDistanceInMeters(nullptr, nullptr), 0.0);

  EXPECT_DOUBLE_EQ(m_Route->GetLengthInMeters(), 0.0);
  m_Route->CalculateDistance(nullptr);  // nothing to measure with: unchanged
  EXPECT_DOUBLE_EQ(m_Route->GetLengthInMeters(), 0.0);
  CPtr<CAnyProjection> projection(new CAnyProjection);
  CPoints* line = m_Route->GetPoints();
  MarkStored(m_Route);
  RecordingTransaction& t = BeginRecording();
  m_Route->CalculateDistance(projection);
  EndRecording();
  EXPECT_TRUE(t.Recorded(m_Route));
  EXPECT_DOUBLE_EQ(m_Route->GetLengthInMeters(), projection->GetLengthInMeters(line->GetPoints(), line->GetCount()));
}

TEST_F(RouteTest, NamedAfterItsEndPoints) {
  auto named = [](const char16_t* text) {
    auto* s = new CRouteEdge;
    s->GetName() = text;
    return s;
  };
  m_S->SetNameObject(named(u"Alderby"));
  m_F->SetNameObject(named(u"Brookmere"));
  m_Route->SetNameByPoints();
  EXPECT_EQ(std::u16string(m_Route->GetName().GetBuffer()), u"Alderby - Brookmere");
  CString text;
  EXPECT_TRUE(m_Route->GetInscription(text));
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Alderby - Brookmere");
  m_Route->GetItemName(0u, text);
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Alderby");
  m_Sections[0]->GetName() = u"High Street";
  m_Route->GetItemName(1u, text);
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"High Street");
  m_Route->GetItemName(2u, text);  // an unnamed section without a strategy stays unnamed
  EXPECT_TRUE(text.IsEmpty());
  m_Route->GetItemName(99u, text);
  EXPECT_TRUE(text.IsEmpty());

  // A single terminal point: its name twice. The via point has no name object, and
  // none is made for it.
  CPtrArray<CRouteEdge> first;
  first.Append(m_Sections[0]);
  CPtr<CRoute> one(new CRoute);
  one->SetSections(first);
  one->SetNameByPoints();
  EXPECT_EQ(std::u16string(one->GetName().GetBuffer()), u"Alderby - Alderby");
  CPtrArray<CRouteEdge> toVia;
  toVia.Append(m_Sections[1]);
  CPtr<CRoute> unnamed(new CRoute);
  unnamed->SetSections(toVia);  // N1 (not a terminal) then V
  unnamed->GetName() = u"kept";
  unnamed->SetNameByPoints();
  EXPECT_EQ(std::u16string(unnamed->GetName().GetBuffer()), u" - ");
  EXPECT_EQ(m_V->GetNameObject(), nullptr);
  // No terminal point at all: the name is kept.
  auto* plain = new CRouteEdge;
  plain->Append(100, 0);
  plain->Append(100, 100);
  plain->SetNodeFrom(m_N1);
  plain->SetNodeTo(m_N2);
  CPtrArray<CRouteEdge> plains;
  plains.Append(plain);
  CPtr<CRoute> noTerminal(new CRoute);
  noTerminal->SetSections(plains);
  noTerminal->GetName() = u"kept";
  noTerminal->SetNameByPoints();
  EXPECT_EQ(std::u16string(noTerminal->GetName().GetBuffer()), u"kept");
}

// A strategy names unnamed sections on demand; the section keeps the name.
TEST_F(RouteTest, TheStrategyNamesSectionsAheadAndOnDemand) {
  struct TNumbered : CNameStrategy {
    void GetSectionName(CRouteEdge* section, CString& name) override {
      name = u"Road ";
      name += static_cast<char16_t>(u'0' + section->GetPoints()->GetPointX(0) / 100);
    }
  };
  CString text(u"kept");
  m_Route->GetAheadSectionName(m_N1, text);  // no strategy
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"kept");
  CPtr<CNameStrategy> strategy(new TNumbered);
  m_Route->SetNameStrategy(strategy);
  EXPECT_EQ(m_Route->GetNameStrategy(), strategy.Get());
  m_Route->GetAheadSectionName(m_N1, text);
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Road 1");
  EXPECT_EQ(std::u16string(m_Sections[1]->GetName().GetBuffer()), u"Road 1");
  m_Sections[2]->GetName() = u"Quay";
  m_Route->GetAheadSectionName(m_V, text);
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Quay");
  text = u"kept";
  m_Route->GetAheadSectionName(m_F, text);  // the finish has no next node
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"kept");
  m_Route->GetItemName(5u, text);  // section 4, unnamed so far
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Road 2");
  // The base strategy names nothing.
  CPtr<CNameStrategy> base(new CNameStrategy);
  m_Route->SetNameStrategy(base);
  m_Sections[0]->GetName().Clear();
  m_Route->GetItemName(1u, text);
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(RouteTest, StoredFormAndEveryCut) {
  // A route S2 > section > F2 whose parts are identified (page 0x0102, blocks 3, 4, 5)
  // before anything refers to them, so references name them by identifier.
  CPtr<CTerminalRouteNode> start(new CTerminalRouteNode), finish(new CTerminalRouteNode);
  CPtr<CRouteEdge> section(new CRouteEdge);
  Identify(start, 0x0102, 3);
  Identify(section, 0x0102, 4);
  Identify(finish, 0x0102, 5);
  section->Append(0, 0);
  section->Append(100, 0);
  section->SetNodeFrom(start);
  section->SetNodeTo(finish);
  finish->SetPrevRouteEdge(section);
  CPtrArray<CRouteEdge> list;
  list.Append(section);
  CPtr<CRoute> route(new CRoute);
  route->SetSections(list);
  route->GetName() = u"R";
  route->GetComment() = u"c";
  route->GetTime().SetValue(int64_t{0x0102030405060708});
  CPtr<CAnyProjection> projection(new CAnyProjection);
  route->CalculateDistance(projection);
  CStream s;
  s.SetLocalFlags(kStorage);
  ASSERT_TRUE(route->ObjectToBuffer(&s));
  const std::vector<uint8_t> bytes = Bytes(s);
  EXPECT_EQ(route->GetPreferredSize(), bytes.size());
  // The parts in order: points, then each member in its own form, the list as count
  // and identifiers, the styles in their own form, no strategy.
  auto form = [](CAnyObject* part) {
    CStream p;
    p.SetLocalFlags(kStorage);
    part->ObjectToBuffer(&p);
    return Bytes(p);
  };
  std::vector<uint8_t> expected = {8, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0};
  CLength length(route->GetLengthInMeters());
  for (CAnyObject* part : std::initializer_list<CAnyObject*>{&route->GetName(), &route->GetComment(),
                                                              &route->GetTime(), &length}) {
    const std::vector<uint8_t> b = form(part);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  expected.insert(expected.end(), {3, 0, 0, 0});
  const std::vector<uint8_t> tools = form(&route->GetGeoTools());
  ASSERT_EQ(bytes.size(), expected.size() + 3 * 8 + tools.size() + 8);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8 - tools.size(), bytes.end() - 8), tools);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
  for (auto [at, block] : {std::pair{0, 3}, std::pair{8, 4}, std::pair{16, 5}})
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + expected.size() + at, bytes.begin() + expected.size() + at + 6),
              (std::vector<uint8_t>{0x02, 0x01, static_cast<uint8_t>(block), 0x00, 0x01, 0x00}))
        << block;
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x20, 0}));  // empty, soft

  CStream whole;
  Load(whole, bytes, kStorage);
  whole.GetObjectID()->SetBaseID(1);
  CPtr<CRoute> back(new CRoute);
  ASSERT_TRUE(back->ObjectFromBuffer(&whole));
  EXPECT_EQ(std::u16string(back->GetName().GetBuffer()), u"R");
  EXPECT_EQ(std::u16string(back->GetComment().GetBuffer()), u"c");
  EXPECT_EQ(back->GetItemCount(), 3);
  EXPECT_EQ(back->GetTerminalNode(1), finish.Get());
  EXPECT_DOUBLE_EQ(back->GetLengthInMeters(), route->GetLengthInMeters());
  // The index is rebuilt from the items read back.
  TPoint at{50, 4};
  EXPECT_EQ(back->GetNearestEdgeConsideringMoving(&at, 30, nullptr, 0), section.Get());
  for (size_t size = 0; size < bytes.size(); ++size) {
    CStream cut;
    Load(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), kStorage);
    cut.GetObjectID()->SetBaseID(1);
    CPtr<CRoute> kept(new CRoute);
    kept->GetName() = u"kept";
    EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(std::u16string(kept->GetName().GetBuffer()), u"kept") << size;
    EXPECT_EQ(kept->GetItemCount(), 0) << size;
    EXPECT_EQ(kept->GetPoints()->GetCount(), 0u) << size;
  }
}

}  // namespace
}  // namespace gnx::testing
