// The name strategies on the started test kernel, over small map databases: a town of
// city passages whose streets a foreign key finds in a street table, country nodes in
// settlements, a hybrid graph mixing both, naming at route levels, and a hybrid
// strategy read back by a fresh process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_ex.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_edge.h"
#include "gnxsys/locale.h"
#include "platform/utf16.h"
#include "read_back.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";
constexpr int32_t kAcacia = 1, kBirch = 2, kNoRow = 99;

std::string Text(const CString& s) { return platform::ToUtf8(s.GetBuffer()); }

class StrategyKernelTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
    m_Map = Server()->GetDatabase(CString(kMap));
    ASSERT_NE(m_Map, nullptr);
  }
  template <class T>
  T* Make(const char16_t* name) {
    CClass* c = Server()->FindClass(CString(name), true);
    EXPECT_NE(c, nullptr);
    return c ? static_cast<T*>(c->CreateInstance()) : nullptr;
  }
  // The street table: Acacia Avenue and Birch Road. The key that takes it owns it.
  CTable* Streets() {
    if (!m_Streets) {
      m_Streets = Make<CTable>(u"CTable");
      m_Streets->SetTableClass(Server()->FindClass(CString(u"CStreet"), true), false);
      for (auto [id, name] : {std::pair{kAcacia, u"Acacia Avenue"}, std::pair{kBirch, u"Birch Road"}}) {
        auto* street = Make<CStreet>(u"CStreet");
        street->SetID(id);
        street->GetName() = new CStringTable(CString(name));
        m_Streets->AppendRecord(street, false, false);
      }
    }
    return m_Streets;
  }
  // The key from a passage's street number to the street table's m_ID.
  void KeyToStreets(CNameStrategy* strategy) {
    CForeignKey& key = strategy->GetForeignKey();
    key.SetTable(Streets());
    key.SetOriginFieldName(CString(u"m_StreetID"));
    key.SetDestinationFieldName(CString(u"m_ID"));
  }
  CGeoGraph* Graph(const char16_t* edgeClass, const char16_t* nodeClass = u"CCountryGraphNode") {
    auto* g = Make<CGeoGraph>(u"CGeoGraph");
    g->SetEdgeClass(Server()->FindClass(CString(edgeClass), true));
    g->SetNodeClass(Server()->FindClass(CString(nodeClass), true));
    return g;
  }
  // A road of the graph's edge class, with the street number where the class has one.
  CGraphEdge* Road(CGeoGraph* g, CGraphNode* a, CGraphNode* b, int32_t street) {
    CGraphEdge* e = g->CreateEdge(a, b, nullptr);
    auto* line = Make<CPolyline>(u"CPolyline");
    line->Append(a->GetX(), a->GetY());
    line->Append(b->GetX(), b->GetY());
    g->SetPolyline(e, line);
    if (auto* city = dynamic_cast<CCityPassage*>(e)) city->SetStreetID(street);
    if (auto* hybrid = dynamic_cast<CHybridPassage*>(e)) hybrid->SetStreetID(street);
    return e;
  }
  CSettlement* Settlement(const char16_t* name, int32_t type = CSettlement::kNameOnly) {
    auto* s = Make<CSettlement>(u"CSettlement");
    s->GetName().SetString(CString(name), kCurrentLanguage);
    s->SetID(1, type);
    return s;
  }
  static std::string PassageName(CNameStrategy* strategy, CGraphEdge* passage) {
    CString name(u"(untouched)");
    strategy->GetPassageName(passage, name);
    return Text(name);
  }
  static std::string SectionName(CNameStrategy* strategy, CRouteEdge* section) {
    CString name(u"(untouched)");
    strategy->GetSectionName(section, name);
    return Text(name);
  }

  CDatabase* m_Map = nullptr;
  CTable* m_Streets = nullptr;
};

TEST_F(StrategyKernelTest, CityPassagesAreNamedAfterTheirStreetRow) {
  CPtr<CGeoGraph> g(Graph(u"CCityPassage"));
  CGraphNode* n[4];
  for (int i = 0; i < 4; ++i) n[i] = g->CreateNode(static_cast<TCoord>(100 * i * i), 0);
  CGraphEdge* acacia = Road(g, n[0], n[1], kAcacia);  // 100 long
  CGraphEdge* birch = Road(g, n[1], n[2], kBirch);    // 300 long
  CGraphEdge* none = Road(g, n[2], n[3], kNoRow);
  CPtr<CCityNameStrategy> city(Make<CCityNameStrategy>(u"CCityNameStrategy"));
  // Without its graph the strategy knows no passage class, hence no street field.
  KeyToStreets(city);
  EXPECT_EQ(PassageName(city, acacia), "");
  city->SetGraph(g);
  CPtr<CTempEdge> temp(new CTempEdge);
  temp->SetRealEdge(birch);
  const struct {
    CGraphEdge* passage;
    const char* name;
  } cases[] = {{acacia, "Acacia Avenue"}, {birch, "Birch Road"}, {temp, "Birch Road"}, {none, ""}, {nullptr, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(PassageName(city, c.passage), c.name) << c.name;
    // The name is the street record's own: a record exactly where a name is.
    CAnyObject* row = city->GetPassageStreet(c.passage);
    CString label;
    EXPECT_EQ(row != nullptr, *c.name != 0) << c.name;
    if (row) { EXPECT_TRUE(row->GetInscription(label) && Text(label) == c.name) << c.name; }
  }

  // A section takes its longest passage's street; one without passages has no name.
  CPtr<CRouteEdge> section(new CRouteEdge), bare(new CRouteEdge);
  section->AppendPassage(acacia);
  section->AppendPassage(birch);
  EXPECT_EQ(SectionName(city, section), "Birch Road");
  EXPECT_EQ(SectionName(city, bare), "");

  // A plain edge among the city passages (a database whose edges do not match its
  // strategy): no street is read from it.
  CGraphEdge* plain = new CGraphEdge;
  ASSERT_TRUE(g->AppendEdge(plain, n[3], n[0], nullptr));
  EXPECT_EQ(PassageName(city, plain), "");
  city->SetGraph(nullptr);
}

// A one-way street 5 from the south splits at the origin into a branch to the north-west
// and one to the north-east. The branch taken may first bend the other way than its
// chord: a slight turn toward the other branch's side is then not announced.
TEST_F(StrategyKernelTest, CityForksOfOneStreetDropSlightTurnsTowardTheOtherBranch) {
  const struct {
    const char* what;
    bool right;   // the branch taken
    TCoord bend;  // x of its first bend at y = 100 (its end lies at (+-300, 1000))
    int32_t crossroad, turn;
  } cases[] = {
      {"right branch", true, 30, 3, 9},
      {"right branch bending left first", true, -20, 3, 0},
      {"left branch", false, -30, 2, 8},
      {"left branch bending right first", false, 20, 2, 0},
  };
  for (const auto& c : cases) {
    CPtr<CGeoGraph> g(Graph(u"CCityPassage"));
    CGraphNode* south = g->CreateNode(0, -1000);
    CGraphNode* fork = g->CreateNode(0, 0);
    CGraphNode* west = g->CreateNode(-300, 1000);
    CGraphNode* east = g->CreateNode(300, 1000);
    CGraphEdge* in = Road(g, south, fork, 5);
    CGraphEdge* toWest = Road(g, fork, west, 5);
    CGraphEdge* toEast = Road(g, fork, east, 5);
    CGraphEdge* taken = c.right ? toEast : toWest;
    auto* line = Make<CPolyline>(u"CPolyline");
    line->Append(0, 0);
    line->Append(c.bend, 100);
    line->Append(c.right ? 300 : -300, 1000);
    g->SetPolyline(taken, line);
    CPtr<CCityNameStrategy> city(Make<CCityNameStrategy>(u"CCityNameStrategy"));
    city->SetGraph(g);
    city->SetShortLength(50);  // directions over the first 50 units: the bend's
    CPtr<CPath> path(new CPath);
    path->Append(in);
    path->Append(taken);
    CPtr<CTerminalRouteNode> start(new CTerminalRouteNode), finish(new CTerminalRouteNode);
    path->SetNodeFrom(start);
    path->SetNodeTo(finish);
    CPtr<CRoute> route(city->CreateRoute(path));
    ASSERT_TRUE(route) << c.what;
    auto* first = dynamic_cast<CRouteEdge*>(route->GetItem(1));
    ASSERT_TRUE(first) << c.what;
    auto* node = dynamic_cast<CRouteNode*>(first->GetNodeTo());
    ASSERT_TRUE(node) << c.what;
    if (c.turn == 0) {
      EXPECT_EQ(node, finish.Get()) << c.what;  // nothing announced: no break at the fork
    } else {
      EXPECT_EQ(node->GetRealNode(), fork) << c.what;
      EXPECT_EQ(node->GetCrossroadType(), c.crossroad) << c.what;
      EXPECT_EQ(node->GetTurnType(), c.turn) << c.what;
    }
    city->SetGraph(nullptr);
  }
}

// A graph of plain edges given a city strategy: the route is made, nothing is named.
TEST_F(StrategyKernelTest, APlainGraphWithACityStrategyNamesNothing) {
  CPtr<CGeoGraph> g(Graph(u"CGraphEdge", u"CGraphNode"));
  CGraphNode* a = g->CreateNode(0, 0);
  CGraphNode* b = g->CreateNode(1000, 0);
  CGraphNode* c = g->CreateNode(1000, 1000);
  CPtr<CCityNameStrategy> city(Make<CCityNameStrategy>(u"CCityNameStrategy"));
  KeyToStreets(city);
  city->SetGraph(g);
  CPtr<CPath> path(new CPath);
  path->Append(Road(g, a, b, 0));
  path->Append(Road(g, b, c, 0));
  CPtr<CTerminalRouteNode> start(new CTerminalRouteNode), finish(new CTerminalRouteNode);
  path->SetNodeFrom(start);
  path->SetNodeTo(finish);
  CPtr<CRoute> route(city->CreateRoute(path));
  ASSERT_TRUE(route);
  EXPECT_EQ(route->GetItemCount(), 4);  // start, a section to the left turn, one on, finish
  CString name(u"(untouched)");
  route->GetItemName(1, name);
  EXPECT_EQ(Text(name), "");
  name = CString(u"(untouched)");
  city->GetAheadSectionName(route, start, name);
  EXPECT_EQ(Text(name), "");
  city->SetGraph(nullptr);
}

TEST_F(StrategyKernelTest, CountrySectionsJoinTheSettlementsOfTheirEnds) {
  CPtr<CGeoGraph> g(Graph(u"CCountryPassage"));
  auto* inA = static_cast<CCountryGraphNode*>(g->CreateNode(0, 0));
  auto* inB = static_cast<CCountryGraphNode*>(g->CreateNode(1000, 0));
  auto* outside = static_cast<CCountryGraphNode*>(g->CreateNode(2000, 0));
  auto* district = static_cast<CCountryGraphNode*>(g->CreateNode(3000, 0));
  inA->SetSettlement(Settlement(u"Alderby"));
  inB->SetSettlement(Settlement(u"Brookmere"));
  CSettlement* village = Settlement(u"Cobham", 41200000);
  village->GetDistrict().SetString(CString(u"Vale"), kCurrentLanguage);
  district->SetSettlement(village);
  CGraphEdge* ab = Road(g, inA, inB, 0);
  CGraphEdge* toOutside = Road(g, inB, outside, 0);
  CGraphEdge* fromOutside = Road(g, outside, district, 0);
  CPtr<CCountryNameStrategy> country(Make<CCountryNameStrategy>(u"CCountryNameStrategy"));
  country->SetGraph(g);
  CPtr<CRouteNode> from(new CRouteNode), to(new CRouteNode);
  from->SetRealNode(inA);
  to->SetRealNode(outside);
  CPtr<CRouteEdge> section(new CRouteEdge);
  section->SetNodeFrom(from);
  section->SetNodeTo(to);

  Client()->GetUser()->SetGUILangID(gnxsys::CLocale::kEnglish);
  EXPECT_EQ(PassageName(country, ab), "Alderby - Brookmere");
  EXPECT_EQ(PassageName(country, fromOutside), "crossroad - Cobham (Vale)");
  EXPECT_EQ(PassageName(country, nullptr), "");
  // The texts of the library's own table, in the user's language.
  const struct {
    int32_t language;
    const char* passage;
    const char* section;
  } cases[] = {
      {gnxsys::CLocale::kEnglish, "Brookmere - crossroad", "Alderby - crossroad"},
      {gnxsys::CLocale::kRussian, "Brookmere - развилка", "Alderby - развилка"},
      {gnxsys::CLocale::kUkrainian, "Brookmere - розвилка", "Alderby - розвилка"},
  };
  for (const auto& c : cases) {
    Client()->GetUser()->SetGUILangID(c.language);
    EXPECT_EQ(PassageName(country, toOutside), c.passage) << c.language;
    EXPECT_EQ(SectionName(country, section), c.section) << c.language;
  }

  // The section ahead of a country node is the settlement the driver is in.
  CString name(u"(untouched)");
  country->GetAheadSectionName(nullptr, from, name);
  EXPECT_EQ(Text(name), "Alderby");
  name = CString(u"(untouched)");
  country->GetAheadSectionName(nullptr, to, name);
  EXPECT_EQ(Text(name), "(untouched)");
  country->SetGraph(nullptr);
}

// Town stretches of streets and a country stretch between settlements on one graph of
// hybrid passages, whose street number the city strategy's key reads at its place in
// the hybrid passage.
TEST_F(StrategyKernelTest, HybridGraphsNameEachStretchByItsKind) {
  CPtr<CGeoGraph> g(Graph(u"CHybridPassage"));
  auto* a = static_cast<CCountryGraphNode*>(g->CreateNode(0, 0));
  auto* b = static_cast<CCountryGraphNode*>(g->CreateNode(1000, 0));
  auto* c = static_cast<CCountryGraphNode*>(g->CreateNode(1000, 5000));
  b->SetSettlement(Settlement(u"Alderby"));
  c->SetSettlement(Settlement(u"Brookmere"));
  CGraphEdge* street = Road(g, a, b, kBirch);
  CGraphEdge* country = Road(g, b, c, -5);
  CPtr<CHybridNameStrategy> hybrid(Make<CHybridNameStrategy>(u"CHybridNameStrategy"));
  KeyToStreets(&hybrid->GetCityNameStrategy());
  hybrid->SetGraph(g);
  CField* origin = hybrid->GetCityNameStrategy().GetForeignKey().GetOriginField(g->GetEdgeClass());
  ASSERT_NE(origin, nullptr);
  EXPECT_EQ(PassageName(hybrid, street), "Birch Road");
  EXPECT_EQ(PassageName(hybrid, country), "Alderby - Brookmere");
  EXPECT_NE(hybrid->GetPassageStreet(street), nullptr);
  EXPECT_EQ(hybrid->GetPassageStreet(country), nullptr) << "a country stretch is no street";
  CPtr<CRouteNode> mid(new CRouteNode), end(new CRouteNode);
  mid->SetRealNode(b);
  end->SetRealNode(c);
  CPtr<CRouteEdge> town(new CRouteEdge), between(new CRouteEdge);
  town->AppendPassage(street);
  between->SetNodeFrom(mid);
  between->SetNodeTo(end);
  between->AppendPassage(country);
  EXPECT_EQ(SectionName(hybrid, town), "Birch Road");
  EXPECT_EQ(SectionName(hybrid, between), "Alderby - Brookmere");
  hybrid->SetGraph(nullptr);
}

// Streets A, A, B, A along the route, a turn between each: level 2 of the city strategy
// names its coarse sections after their streets; the country strategy's are named after
// their end nodes by the route with levels itself.
TEST_F(StrategyKernelTest, CoarseSectionsAreNamedAtLevelTwo) {
  CPtr<CGeoGraph> g(Graph(u"CCityPassage"));
  CPtr<CTerminalRouteNode> start(new CTerminalRouteNode), finish(new CTerminalRouteNode);
  start->SetNameObject(Settlement(u"Alderby"));
  finish->SetNameObject(Settlement(u"Brookmere"));
  CPtrArray<CRouteEdge> sections;
  CGraphNode* at = g->CreateNode(0, 0);
  CRouteNode* from = start.Get();
  const int32_t streets[] = {kAcacia, kAcacia, kBirch, kAcacia};
  for (int i = 0; i < 4; ++i) {
    CGraphNode* next = g->CreateNode(static_cast<TCoord>(1000 * (i + 1)), static_cast<TCoord>(i % 2 ? 0 : 500));
    CRouteNode* to = finish.Get();
    if (i < 3) {
      to = new CRouteNode;
      to->SetRealNode(next);
    }
    auto* section = new CRouteEdge;
    section->SetNodeFrom(from);
    section->SetNodeTo(to);
    section->AppendPassage(Road(g, at, next, streets[i]));
    sections.Append(section);
    at = next;
    from = to;
  }
  CPtr<CRoute> route(new CRoute);
  route->SetSections(sections);
  sections.Clear();
  CPtr<CCityNameStrategy> city(Make<CCityNameStrategy>(u"CCityNameStrategy"));
  KeyToStreets(city);
  city->SetGraph(g);
  CPtr<CRouteEx> coarse(new CRouteEx);
  auto names = [&]() {
    std::string out;
    for (int32_t i = 0; i < coarse->GetItemCount(); ++i) {
      CString name;
      coarse->GetItemName(i, name);
      out += (i ? "|" : "") + Text(name);
    }
    return out;
  };
  ASSERT_EQ(city->CreateLeveledRoute(route, *coarse, CRouteEx::kGroups), coarse.Get());
  EXPECT_EQ(names(), "Alderby|Acacia Avenue|Birch Road|Acacia Avenue|Brookmere");
  CPtr<CCountryNameStrategy> country(Make<CCountryNameStrategy>(u"CCountryNameStrategy"));
  country->CreateLeveledRoute(route, *coarse, CRouteEx::kGroups);
  EXPECT_EQ(names(), "Alderby|Alderby - Brookmere|Brookmere");
  city->SetGraph(nullptr);
}

std::string DescribeHybrid(CGeoGraph* graph) {
  auto* hybrid = dynamic_cast<CHybridNameStrategy*>(graph->GetNameStrategy());
  if (!hybrid) return "no hybrid strategy";
  std::string out;
  for (CNameStrategy* s : {static_cast<CNameStrategy*>(&hybrid->GetCityNameStrategy()),
                           static_cast<CNameStrategy*>(&hybrid->GetCountryNameStrategy()),
                           static_cast<CNameStrategy*>(hybrid)})
    out += std::to_string(s->GetShortLength()) + "/" + std::to_string(s->GetLongTurnLength()) +
           (s->GetGraph() == graph ? " graph; " : " no graph; ");
  CArray<CGraphEdge>* edges = graph->GetEdges();
  CString name(u"(none)");
  if (edges->GetCount() > 0) hybrid->GetPassageName(edges->GetAt(0), name);
  return out + Text(name);
}

TEST_F(StrategyKernelTest, AHybridStrategyReadsBackInAFreshProcess) {
  CPtr<CGeoGraph> g(Graph(u"CHybridPassage"));
  auto* hybrid = Make<CHybridNameStrategy>(u"CHybridNameStrategy");
  ASSERT_NE(hybrid, nullptr);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    m_Map->GetObjectPackage()->GetObjects()->Append(Streets());
    Road(g, g->CreateNode(0, 0), g->CreateNode(100, 0), kBirch);
    KeyToStreets(&hybrid->GetCityNameStrategy());
    hybrid->GetCityNameStrategy().SetShortLength(52);
    hybrid->GetCountryNameStrategy().SetShortLength(500);
    hybrid->GetCountryNameStrategy().SetLongTurnLength(151);
    hybrid->SetShortLength(100);
    hybrid->SetLongTurnLength(150);
    g->SetNameStrategy(hybrid);
    hybrid->SetGraph(g);
    m_Map->GetObjectPackage()->GetObjects()->Append(g.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  const std::string expected = "52/0 graph; 500/151 graph; 100/150 graph; Birch Road";
  EXPECT_EQ(DescribeHybrid(g), expected);
  g = nullptr;
  Stop();
  EXPECT_EXIT(testing::ReadBack(kMap, &DescribeHybrid), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace
}  // namespace gnx
