// The city, country and hybrid strategies on the light heap: where routes break, fork
// types, the clean-up of manoeuvres, the hybrid's runs and stored form, and routes
// shown at levels with their section pool.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gnx/stream.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/settlement.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_ex.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_edge.h"
#include "graph_fixture.h"

namespace gnx::testing {
namespace {

// Edge kinds of the fixtures.
enum TKind { kPlain, kCity, kHybrid };

class StrategiesTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    m_Graph = new CGraph;
  }
  void TearDown() override {
    m_Nodes.Clear();
    m_Points.clear();
    m_Edges.clear();
    m_Graph = nullptr;
    GraphTest::TearDown();
  }

  // A new graph for the next case.
  void Renew() {
    m_Nodes.Clear();
    m_Points.clear();
    m_Edges.clear();
    m_Graph = new CGraph;
  }
  CGraphNode* Point(TPoint p) {
    CGraphNode*& node = m_Points[{p.x, p.y}];
    if (!node) node = m_Graph->CreateNode(p.x, p.y);
    return node;
  }
  // A one-way road from a to b of the kind, carrying the street number where it can.
  CGraphEdge* Way(TPoint a, TPoint b, TKind kind = kCity, int32_t street = 0, uint16_t priority = 0) {
    CGraphEdge* e = nullptr;
    if (kind == kCity) {
      auto* city = new CCityPassage;
      city->SetStreetID(street);
      e = city;
    } else if (kind == kHybrid) {
      auto* hybrid = new CHybridPassage;
      hybrid->SetStreetID(street);
      e = hybrid;
    } else {
      e = new CGraphEdge;
    }
    CGraphNode* p = Point(a);
    CGraphNode* q = Point(b);
    EXPECT_TRUE(m_Graph->AppendEdge(e, p, q, nullptr));
    e->SetPolyline(Line(p, q), m_Graph);
    if (priority) m_Graph->SetPriority(e, priority, true);
    m_Edges[{p, q}] = e;
    return e;
  }
  CGraphEdge* EdgeOf(TPoint a, TPoint b) { return m_Edges.at({Point(a), Point(b)}); }
  static CTerminalRouteNode* Terminal(TPoint p, uint32_t type = CTerminalRouteNode::kStart) {
    auto* t = new CTerminalRouteNode;
    t->SetValue(p.x, p.y);
    t->SetTerminalType(type);
    return t;
  }
  // Route nodes over the points, each arriving by the road from the one before.
  void Nodes(const std::vector<TPoint>& points) {
    m_Nodes.Clear();
    for (size_t i = 0; i < points.size(); ++i) {
      auto* node = new CRouteNode;
      node->SetValue(points[i].x, points[i].y);
      node->SetRealNode(Point(points[i]));
      if (i > 0) node->SetPrevPassage(EdgeOf(points[i - 1], points[i]));
      m_Nodes.Append(node);
    }
  }
  std::vector<int> Switches() {
    std::vector<int> out;
    for (uint32_t i = 0; i < m_Nodes.GetCount(); ++i) out.push_back(m_Nodes.GetAt(i)->GetAtributeSwitch());
    return out;
  }
  // A path over the roads through the points, between two new terminals.
  CPath* Path(const std::vector<TPoint>& points) {
    auto* path = new CPath;
    for (size_t i = 1; i < points.size(); ++i) path->Append(EdgeOf(points[i - 1], points[i]));
    path->SetNodeFrom(Terminal(points.front()));
    path->SetNodeTo(Terminal(points.back(), CTerminalRouteNode::kFinish));
    return path;
  }

  CPtr<CGraph> m_Graph;
  CPtrArray<CRouteNode> m_Nodes;
  std::map<std::pair<TCoord, TCoord>, CGraphNode*> m_Points;
  std::map<std::pair<CGraphNode*, CGraphNode*>, CGraphEdge*> m_Edges;
};

// Where a city route ends its sections: "x,y:turn" per section end.
std::string Breaks(CRoute* route) {
  std::string out;
  for (int32_t i = 0; i < route->GetItemCount(); ++i) {
    auto* section = dynamic_cast<CRouteEdge*>(route->GetItem(i));
    auto* end = section ? dynamic_cast<CRouteNode*>(section->GetNodeTo()) : nullptr;
    if (!end) continue;
    TCoord x = end->GetX(), y = end->GetY();
    end->GetRealPoint(x, y);
    out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y) + ":" +
           std::to_string(end->GetTurnType()) + (end->GetAtributeSwitch() ? "s" : "");
  }
  return out;
}

// East along street 7 across a crossing with two side roads, left at (2000, 0), north,
// left again at (2000, 2000).
TEST_F(StrategiesTest, CityRoutesBreakAtTurnsAndWhereTheStreetChanges) {
  const std::vector<TPoint> way = {{0, 0}, {1000, 0}, {2000, 0}, {2000, 1000}, {2000, 2000}, {1000, 2000}};
  const struct {
    const char* what;
    int32_t secondStreet;  // of the road from (1000, 0) on
    const char* breaks;
  } cases[] = {
      {"one street", 7, "2000,0:2 2000,2000:2 1000,2000:1s"},
      {"another street after the crossing", 8, "1000,0:0s 2000,0:2 2000,2000:2 1000,2000:1s"},
  };
  for (const auto& c : cases) {
    Renew();
    for (size_t i = 1; i < way.size(); ++i) Way(way[i - 1], way[i], kCity, i == 1 ? 7 : c.secondStreet);
    Way({1000, 0}, {1000, 1000}, kCity, 9);
    Way({1000, 0}, {1000, -1000}, kCity, 9);
    CPtr<CCityNameStrategy> city(new CCityNameStrategy);
    CPtr<CPath> path(Path(way));
    CPtr<CRoute> route(city->CreateRoute(path));
    ASSERT_TRUE(route) << c.what;
    EXPECT_EQ(Breaks(route), c.breaks) << c.what;
  }
}

TEST_F(StrategiesTest, CityForksAndSlightTurns) {
  // A one-way street 5 from the south splits at the origin into branches to the
  // north-west and north-east.
  const struct {
    const char* what;
    TKind kind;
    int32_t otherStreet;
    bool takeRight;
    int extraWays;
    int32_t expected;
  } cases[] = {
      {"other branch to the left", kCity, 5, true, 0, 3},
      {"other branch to the right", kCity, 5, false, 0, 2},
      {"the other branch is another street", kCity, 6, true, 0, 1},
      {"three ways out", kCity, 5, true, 1, 1},
      {"hybrid passages", kHybrid, 5, false, 0, 2},
      {"plain edges: no street on either", kPlain, 5, true, 0, 3},
  };
  for (const auto& c : cases) {
    Renew();
    Way({0, -100}, {0, 0}, c.kind, 5);
    CGraphEdge* left = Way({0, 0}, {-50, 100}, c.kind, c.takeRight ? c.otherStreet : 5);
    CGraphEdge* right = Way({0, 0}, {50, 100}, c.kind, c.takeRight ? 5 : c.otherStreet);
    if (c.extraWays) Way({0, 0}, {0, 300}, c.kind, 5);
    CPtr<CCityNameStrategy> city(new CCityNameStrategy);
    EXPECT_EQ(city->GetForkType(Point({0, 0}), c.takeRight ? right : left), c.expected) << c.what;
    EXPECT_EQ(city->GetForkType(Point({0, 0}), nullptr), 1) << c.what;
  }
  // The other branch ending on the taken one's chord.
  Renew();
  CGraphEdge* taken = Way({0, 0}, {0, 100}, kCity, 5);
  Way({0, 0}, {0, 40}, kCity, 5);
  CPtr<CCityNameStrategy> city(new CCityNameStrategy);
  EXPECT_EQ(city->GetForkType(Point({0, 0}), taken), 1);

  // Slight turns toward the other branch are dropped; the start is never touched.
  const struct {
    int32_t turn, crossroad, expected;
  } refine[] = {{8, 3, 0}, {9, 2, 0}, {9, 3, 9}, {8, 2, 8}, {2, 3, 2}, {8, 1, 8}};
  for (const auto& r : refine) {
    m_Nodes.Clear();
    for (int i = 0; i < 2; ++i) {
      auto* node = new CRouteNode;
      node->SetTurnType(r.turn);
      node->SetCrossroadType(r.crossroad);
      m_Nodes.Append(node);
    }
    EXPECT_TRUE(city->RefineManoeuvres(m_Nodes));
    EXPECT_EQ(m_Nodes.GetAt(0)->GetTurnType(), r.turn) << r.turn << " at " << r.crossroad;
    EXPECT_EQ(m_Nodes.GetAt(1)->GetTurnType(), r.expected) << r.turn << " at " << r.crossroad;
  }
}

TEST_F(StrategiesTest, CitySwitchesReadStreetsOnlyFromPassagesThatHaveThem) {
  // Streets 1, 1, 2 into nodes 1 to 3, a temporary edge over a street-2 road into node
  // 4; plain edges (another class of graph) carry none and switch nothing.
  const std::vector<TPoint> way = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}};
  const struct {
    TKind kind;
    std::vector<int> expected;
  } cases[] = {{kCity, {0, 0, 1, 0, 1}}, {kHybrid, {0, 0, 1, 0, 1}}, {kPlain, {0, 0, 0, 0, 1}}};
  for (const auto& c : cases) {
    Renew();
    const int32_t streets[] = {1, 1, 2, 2};
    for (size_t i = 1; i < way.size(); ++i) Way(way[i - 1], way[i], c.kind, streets[i - 1]);
    Nodes(way);
    CPtr<CTempEdge> temp(new CTempEdge);
    temp->SetRealEdge(EdgeOf(way[3], way[4]));
    m_Nodes.GetAt(4)->SetPrevPassage(temp);
    CPtr<CCityNameStrategy> city(new CCityNameStrategy);
    EXPECT_TRUE(city->MarkAttributeSwitches(m_Nodes));
    EXPECT_EQ(Switches(), c.expected) << c.kind;
    EXPECT_EQ(CCityNameStrategy::GetStreetID(temp), c.kind == kPlain ? 0 : 2) << c.kind;
  }
  EXPECT_EQ(CCityNameStrategy::GetStreetID(nullptr), 0);
}

TEST_F(StrategiesTest, CountrySwitchesFollowTheSettlements) {
  const std::vector<TPoint> way = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}};
  for (size_t i = 1; i < way.size(); ++i) Way(way[i - 1], way[i], kPlain);
  Nodes(way);
  // Graph nodes of the nodes 1 to 4 lie in A, A, none, B; the finish's in none.
  CPtr<CSettlement> a(new CSettlement), b(new CSettlement);
  CSettlement* in[] = {nullptr, a, a, nullptr, b, nullptr};
  std::vector<CPtr<CCountryGraphNode>> countryNodes;
  for (uint32_t i = 0; i < m_Nodes.GetCount(); ++i) {
    countryNodes.emplace_back(new CCountryGraphNode);
    if (in[i]) countryNodes.back()->SetSettlement(in[i]);
    m_Nodes.GetAt(i)->SetRealNode(countryNodes.back());
  }
  CPtr<CCountryNameStrategy> country(new CCountryNameStrategy);
  EXPECT_TRUE(country->MarkAttributeSwitches(m_Nodes));
  EXPECT_EQ(Switches(), (std::vector<int>{1, 1, 0, 0, 1, 0}));
  // Fewer than three nodes: nothing changes.
  m_Nodes.Resize(2);
  m_Nodes.GetAt(1)->SetAtributeSwitch(false);
  EXPECT_TRUE(country->MarkAttributeSwitches(m_Nodes));
  EXPECT_EQ(Switches(), (std::vector<int>{1, 0}));
  m_Nodes.Clear();
}

// West to east through a crossing at the origin whose side roads lead north and south.
TEST_F(StrategiesTest, CountryCrossingsOfMinorRoadsAreNoManoeuvre) {
  const struct {
    const char* what;
    uint16_t in, out, north, south;
    int32_t crossroad;
  } cases[] = {
      {"side roads of value 3, the route on 1", 1, 1, 3, 3, 0},
      {"side roads of value 2", 1, 1, 2, 3, 0},
      {"one side road as important", 1, 1, 1, 3, 1},
      {"the route changes its priority", 2, 1, 3, 3, 1},
  };
  for (const auto& c : cases) {
    Renew();
    CGraphEdge* in = Way({-1000, 0}, {0, 0}, kPlain, 0, c.in);
    CGraphEdge* out = Way({0, 0}, {1000, 0}, kPlain, 0, c.out);
    // The ways back share the roads' lines and are skipped, whatever their priority.
    CGraphEdge* back = Way({0, 0}, {-1000, 0}, kPlain, 0, 9);
    back->SetPolyline(in->GetPolyline(), m_Graph);
    Way({0, 0}, {0, 1000}, kPlain, 0, c.north);
    Way({0, 0}, {0, -1000}, kPlain, 0, c.south);
    (void)out;
    Nodes({{-1000, 0}, {0, 0}, {1000, 0}});
    m_Nodes.GetAt(1)->SetCrossroadType(1);
    m_Nodes.GetAt(1)->SetTurnType(2);
    CPtr<CCountryNameStrategy> country(new CCountryNameStrategy);
    EXPECT_TRUE(country->RefineManoeuvres(m_Nodes));
    EXPECT_EQ(m_Nodes.GetAt(1)->GetCrossroadType(), c.crossroad) << c.what;
    EXPECT_EQ(m_Nodes.GetAt(1)->GetTurnType(), c.crossroad ? 2 : 0) << c.what;
  }
  // Only crossroads of type 1 are looked at: the last case's node, now of type 4, on
  // one priority in and out.
  m_Graph->SetPriority(m_Nodes.GetAt(1)->GetPrevPassage(), 1, true);
  m_Nodes.GetAt(1)->SetCrossroadType(4);
  CPtr<CCountryNameStrategy> country(new CCountryNameStrategy);
  country->RefineManoeuvres(m_Nodes);
  EXPECT_EQ(m_Nodes.GetAt(1)->GetCrossroadType(), 4);
  EXPECT_EQ(m_Nodes.GetAt(1)->GetTurnType(), 2);
  EXPECT_FALSE(country->IsMinorCrossroad(nullptr, nullptr, nullptr));
}

TEST_F(StrategiesTest, HybridRunsAreMarkedByTheMatchingStrategy) {
  const struct {
    const char* what;
    std::vector<int32_t> streets;  // of the passages into nodes 1 on
    std::vector<int> expected;
  } cases[] = {
      // Town (1, 1), country (0, -5, 0), town (2, 2): the city run ends switched, the
      // country run's first node switches and its others stay, the last node switches.
      {"town, country, town", {1, 1, 0, -5, 0, 2, 2}, {1, 0, 1, 1, 0, 0, 0, 1}},
      // One node per run: each switched directly (a country strategy would leave a run
      // of fewer than three alone).
      {"single nodes", {3, 0, 3}, {1, 1, 1, 1}},
      {"all country", {0, -5}, {1, 0, 1}},
  };
  for (const auto& c : cases) {
    Renew();
    std::vector<TPoint> way = {{0, 0}};
    for (size_t i = 0; i < c.streets.size(); ++i) {
      way.push_back({static_cast<TCoord>(100 * (i + 1)), 0});
      Way(way[i], way[i + 1], kHybrid, c.streets[i]);
    }
    Nodes(way);
    CPtr<CHybridNameStrategy> hybrid(new CHybridNameStrategy);
    EXPECT_TRUE(hybrid->MarkAttributeSwitches(m_Nodes));
    EXPECT_EQ(Switches(), c.expected) << c.what;
  }
}

TEST_F(StrategiesTest, HybridPassagesAndSectionsByStreetNumber) {
  const struct {
    TKind kind;
    int32_t street;
    bool city;
  } passages[] = {{kHybrid, 7, true},  {kHybrid, 0, false}, {kHybrid, -5, false},
                  {kHybrid, -6, true}, {kCity, 7, true},    {kPlain, 7, false}};
  for (const auto& p : passages) {
    Renew();
    CGraphEdge* e = Way({0, 0}, {100, 0}, p.kind, p.street);
    EXPECT_EQ(CHybridNameStrategy::IsCityPassage(e), p.city) << p.kind << " " << p.street;
    CPtr<CTempEdge> temp(new CTempEdge);
    temp->SetRealEdge(e);
    EXPECT_EQ(CHybridNameStrategy::IsCityPassage(temp), p.city) << p.kind << " " << p.street;
  }
  EXPECT_FALSE(CHybridNameStrategy::IsCityPassage(nullptr));

  // Sections of a short town passage (10) and a long country one (100), in both orders:
  // the last passage not shorter than 50 decides; with 200 none is, and the first does.
  Renew();
  CGraphEdge* town = Way({0, 0}, {10, 0}, kHybrid, 7);
  CGraphEdge* country = Way({10, 0}, {110, 0}, kHybrid, 0);
  CGraphEdge* countryFirst = Way({0, 50}, {100, 50}, kHybrid, 0);
  CGraphEdge* townAfter = Way({100, 50}, {110, 50}, kHybrid, 7);
  CPtr<CRouteEdge> townThenCountry(new CRouteEdge), countryThenTown(new CRouteEdge), none(new CRouteEdge);
  townThenCountry->AppendPassage(town);
  townThenCountry->AppendPassage(country);
  countryThenTown->AppendPassage(countryFirst);
  countryThenTown->AppendPassage(townAfter);
  CPtr<CHybridNameStrategy> hybrid(new CHybridNameStrategy);
  hybrid->SetShortLength(50);
  EXPECT_FALSE(hybrid->IsCitySection(townThenCountry));
  EXPECT_FALSE(hybrid->IsCitySection(countryThenTown));
  hybrid->SetShortLength(200);
  EXPECT_TRUE(hybrid->IsCitySection(townThenCountry));
  EXPECT_FALSE(hybrid->IsCitySection(countryThenTown));
  hybrid->SetShortLength(5);
  EXPECT_TRUE(hybrid->IsCitySection(countryThenTown));
  EXPECT_FALSE(hybrid->IsCitySection(none));
  EXPECT_FALSE(hybrid->IsCitySection(nullptr));
}

TEST_F(StrategiesTest, HybridGraphReachesBothStrategiesAndItsFormHoldsAllThree) {
  constexpr uint16_t kStorage = CAnyObject::kStorageStream;
  CPtr<CGeoGraph> graph(new CGeoGraph);
  Identify(graph, 0x0102, 3);
  CPtr<CHybridNameStrategy> hybrid(new CHybridNameStrategy);
  hybrid->SetGraph(graph);
  EXPECT_EQ(hybrid->GetGraph(), graph.Get());
  EXPECT_EQ(hybrid->GetCityNameStrategy().GetGraph(), graph.Get());
  EXPECT_EQ(hybrid->GetCountryNameStrategy().GetGraph(), graph.Get());
  hybrid->GetCityNameStrategy().SetShortLength(0x0A);
  hybrid->GetCityNameStrategy().SetLongTurnLength(0x0B);
  hybrid->GetCountryNameStrategy().SetShortLength(0x0C);
  hybrid->GetCountryNameStrategy().SetLongTurnLength(0x0D);
  hybrid->SetShortLength(0x0E);
  hybrid->SetLongTurnLength(0x0F);

  CForeignKey key;
  CStream keyForm;
  keyForm.SetLocalFlags(kStorage);
  ASSERT_TRUE(key.ObjectToBuffer(&keyForm));
  const std::vector<uint8_t> empty = Bytes(keyForm);
  CStream form;
  form.SetLocalFlags(kStorage);
  ASSERT_TRUE(hybrid->ObjectToBuffer(&form));
  const std::vector<uint8_t> bytes = Bytes(form);
  EXPECT_EQ(hybrid->GetPreferredSize(), bytes.size());
  // City, country, then the hybrid's own: each the key's form, the graph (page, block,
  // base) and the two lengths.
  const size_t part = empty.size() + 16;
  ASSERT_EQ(bytes.size(), 3 * part);
  const uint8_t lengths[] = {0x0A, 0x0C, 0x0E};
  for (size_t k = 0; k < 3; ++k) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(k * part);
    const auto ids = at + static_cast<std::ptrdiff_t>(empty.size());
    EXPECT_EQ(std::vector<uint8_t>(at, ids), empty) << k;
    EXPECT_EQ(std::vector<uint8_t>(ids, ids + 6), (std::vector<uint8_t>{0x02, 0x01, 0x03, 0x00, 0x01, 0x00})) << k;
    EXPECT_EQ(std::vector<uint8_t>(ids + 8, ids + 16),
              (std::vector<uint8_t>{lengths[k], 0, 0, 0, static_cast<uint8_t>(lengths[k] + 1), 0, 0, 0}))
        << k;
  }

  CStream whole;
  Load(whole, bytes, kStorage);
  whole.GetObjectID()->SetBaseID(1);
  CPtr<CHybridNameStrategy> back(new CHybridNameStrategy);
  ASSERT_TRUE(back->ObjectFromBuffer(&whole));
  EXPECT_EQ(whole.GetRemaining(), 0u);
  EXPECT_EQ(back->GetCityNameStrategy().GetShortLength(), 0x0Au);
  EXPECT_EQ(back->GetCountryNameStrategy().GetLongTurnLength(), 0x0Du);
  EXPECT_EQ(back->GetLongTurnLength(), 0x0Fu);
  EXPECT_EQ(back->GetCountryNameStrategy().GetGraph(), graph.Get());

  for (size_t size = 0; size < bytes.size(); ++size) {
    CStream cut;
    Load(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), kStorage);
    cut.GetObjectID()->SetBaseID(1);
    CPtr<CHybridNameStrategy> kept(new CHybridNameStrategy);
    EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(kept->GetCityNameStrategy().GetShortLength(), 0u) << size;
    EXPECT_EQ(kept->GetCountryNameStrategy().GetShortLength(), 0u) << size;
    EXPECT_EQ(kept->GetCountryNameStrategy().GetGraph(), nullptr) << size;
  }
  hybrid->SetGraph(nullptr);
  back->SetGraph(nullptr);
}

// Thresholds from a map view: 52/150 m (city), 500/150 m (country), 100/150 m (hybrid,
// whose inner strategies take their own), truncated map units.
TEST_F(StrategiesTest, MapViewsSetTheThresholdsInMapUnits) {
  const struct {
    double metresInUnit;  // 0: the view has no projection
    uint32_t city, country, hybrid, longTurn;
  } cases[] = {
      {0, 52, 500, 100, 150},
      {3, 17, 166, 33, 50},
      {0.5, 104, 1000, 200, 300},
      {1e-9, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX},  // held in range
      {-2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CPtr<CMapView> view(new CMapView);
    if (c.metresInUnit != 0) {
      view->GetProjection() = new CSimpleProjection;
      view->GetProjection()->SetMetresInUnit(c.metresInUnit);
    }
    CPtr<CCityNameStrategy> city(new CCityNameStrategy);
    CPtr<CCountryNameStrategy> country(new CCountryNameStrategy);
    CPtr<CHybridNameStrategy> hybrid(new CHybridNameStrategy);
    city->SetMapView(view);
    country->SetMapView(view);
    hybrid->SetMapView(view);
    EXPECT_EQ(city->GetShortLength(), c.city) << c.metresInUnit;
    EXPECT_EQ(country->GetShortLength(), c.country) << c.metresInUnit;
    EXPECT_EQ(hybrid->GetShortLength(), c.hybrid) << c.metresInUnit;
    EXPECT_EQ(hybrid->GetCityNameStrategy().GetShortLength(), c.city) << c.metresInUnit;
    EXPECT_EQ(hybrid->GetCountryNameStrategy().GetShortLength(), c.country) << c.metresInUnit;
    for (CNameStrategy* s : {static_cast<CNameStrategy*>(city.Get()), static_cast<CNameStrategy*>(country.Get()),
                             static_cast<CNameStrategy*>(hybrid.Get()),
                             static_cast<CNameStrategy*>(&hybrid->GetCountryNameStrategy())})
      EXPECT_EQ(s->GetLongTurnLength(), c.longTurn) << c.metresInUnit;
    if (c.metresInUnit == 0) {
      EXPECT_FALSE(view->GetProjection().IsExist());  // the default is not stored in the view
    }
  }
  // Without a view nothing changes.
  CPtr<CCityNameStrategy> city(new CCityNameStrategy);
  city->SetShortLength(7);
  city->SetMapView(nullptr);
  EXPECT_EQ(city->GetShortLength(), 7u);
}

// S > a > b > V > c > F along x, 1000 apart, one passage per section: streets A A B A A
// and, for the country strategies, a town at the end of the second section and a city
// at the end of the fourth.
class RouteLevelsTest : public StrategiesTest {
 protected:
  void SetUp() override {
    StrategiesTest::SetUp();
    const int32_t streets[] = {1, 1, 2, 1, 1};
    CSettlement* at[] = {nullptr, Place(41200000), nullptr, Place(41100000), nullptr};
    CPtrArray<CRouteEdge> sections;
    m_Start = Terminal({0, 0});
    CGraphNode* from = m_Start.Get();
    for (int i = 0; i < 5; ++i) {
      const TPoint a{static_cast<TCoord>(1000 * i), 0}, b{static_cast<TCoord>(1000 * (i + 1)), 0};
      CRouteNode* to;
      if (i == 2) {
        m_Via = Terminal(b, CTerminalRouteNode::kVia);
        to = m_Via.Get();
      } else if (i == 4) {
        m_Finish = Terminal(b, CTerminalRouteNode::kFinish);
        to = m_Finish.Get();
      } else {
        to = new CRouteNode;
        auto* real = new CCountryGraphNode;
        real->SetValue(b.x, b.y);
        if (at[i]) real->SetSettlement(at[i]);
        to->SetRealNode(real);
      }
      auto* section = new CRouteEdge;
      section->SetNodeFrom(from);
      section->SetNodeTo(to);
      section->AppendPassage(Way(a, b, kCity, streets[i]));
      sections.Append(section);
      from = to;
    }
    m_Route = new CRoute;
    m_Route->SetSections(sections);
    m_Route->GetName() = CString(u"S - F");
    m_Route->GetDistance().SetValue(5.25);
    sections.Clear();
  }
  void TearDown() override {
    m_Route = nullptr;
    m_Start = nullptr;
    m_Via = nullptr;
    m_Finish = nullptr;
    m_Places.Clear();
    StrategiesTest::TearDown();
  }
  CSettlement* Place(int32_t type) {
    auto* s = new CSettlement;
    s->SetID(1, type);
    m_Places.Append(s);
    return s;
  }

  // The items: S, V and F for the terminals, a section as the count of its passages.
  // Each section starts where the items before it end, and the sections' lines make the
  // route's line.
  std::string Shape(CRoute* route) {
    std::string out;
    CGraphNode* end = nullptr;
    std::vector<std::pair<TCoord, TCoord>> line;
    for (int32_t i = 0; i < route->GetItemCount(); ++i) {
      CAnyObject* item = route->GetItem(i);
      if (!out.empty()) out += " ";
      if (item == m_Start.Get() || item == m_Via.Get() || item == m_Finish.Get()) {
        out += item == m_Start.Get() ? "S" : item == m_Via.Get() ? "V" : "F";
        end = static_cast<CGraphNode*>(item);
        continue;
      }
      auto* section = dynamic_cast<CRouteEdge*>(item);
      if (!section) return out + "?";
      out += std::to_string(section->GetPassages() ? section->GetPassages()->GetCount() : 0);
      if (end && section->GetNodeFrom() != end) out += "(gap)";
      end = section->GetNodeTo();
      for (uint32_t k = 0; k < section->GetPoints()->GetCount(); ++k) {
        const TPoint& p = section->GetPoints()->GetPoints()[k];
        if (line.empty() || line.back() != std::make_pair(p.x, p.y)) line.emplace_back(p.x, p.y);
      }
    }
    if (!line.empty() && line != Points(m_Route)) out += " (line)";
    return out;
  }
  static std::vector<std::pair<TCoord, TCoord>> Points(CPolyline* line) {
    std::vector<std::pair<TCoord, TCoord>> out;
    for (uint32_t k = 0; k < line->GetPoints()->GetCount(); ++k)
      out.emplace_back(line->GetPoints()->GetPoints()[k].x, line->GetPoints()->GetPoints()[k].y);
    return out;
  }

  CPtr<CRoute> m_Route;
  CPtr<CTerminalRouteNode> m_Start, m_Via, m_Finish;
  CPtrArray<CSettlement> m_Places;
};

TEST_F(RouteLevelsTest, EachLevelOfEachStrategy) {
  CPtr<CNameStrategy> base(new CNameStrategy);
  CPtr<CNameStrategy> city(new CCityNameStrategy);
  CPtr<CNameStrategy> country(new CCountryNameStrategy);
  CPtr<CNameStrategy> hybrid(new CHybridNameStrategy);
  const struct {
    CNameStrategy* strategy;
    int32_t level;
    const char* shape;
  } cases[] = {
      {base, 0, "S V F"},
      {base, 1, "3 2"},
      {city, 1, "3 2"},
      {base, 2, "S 3 V 2 F"},
      // Streets A A B | A A.
      {city, 2, "S 2 1 V 2 F"},
      // The town after the second section ends a coarse section only for the hybrid.
      {country, 2, "S 3 V 1 1 F"},
      {hybrid, 2, "S 2 1 V 1 1 F"},
  };
  for (const auto& c : cases) {
    CPtr<CRouteEx> result(new CRouteEx);
    EXPECT_EQ(c.strategy->CreateLeveledRoute(m_Route, *result, static_cast<CRouteEx::TLevel>(c.level)), result.Get());
    EXPECT_EQ(Shape(result), c.shape) << c.level;
    EXPECT_EQ(result->GetCurrentSection(), nullptr) << c.level;
    // The route's length, name and line come along.
    EXPECT_EQ(result->GetLengthInMeters(), 5.25) << c.level;
    EXPECT_TRUE(result->GetName().IsEqual(CString(u"S - F"), true)) << c.level;
    EXPECT_EQ(Points(result), Points(m_Route)) << c.level;
  }
  // The second leg's section starts at the end node of the first.
  CPtr<CRouteEx> legs(new CRouteEx);
  base->CreateLeveledRoute(m_Route, *legs, CRouteEx::kLegs);
  auto* first = dynamic_cast<CRouteEdge*>(legs->GetItem(0));
  auto* second = dynamic_cast<CRouteEdge*>(legs->GetItem(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetNodeFrom(), m_Start.Get());
  EXPECT_EQ(second->GetNodeFrom(), first->GetNodeTo());

  // Other levels give the route itself and leave the result alone; no route, null.
  for (int32_t level : {3, -1}) {
    EXPECT_EQ(base->CreateLeveledRoute(m_Route, *legs, static_cast<CRouteEx::TLevel>(level)), m_Route.Get());
    EXPECT_EQ(Shape(legs), "3 2") << level;
  }
  EXPECT_EQ(base->CreateLeveledRoute(nullptr, *legs, CRouteEx::kGroups), nullptr);
  EXPECT_EQ(Shape(legs), "3 2");
}

TEST_F(RouteLevelsTest, RefillingTakesTheSectionsFromThePool) {
  CPtr<CNameStrategy> hybrid(new CHybridNameStrategy);
  CPtr<CRouteEx> result(new CRouteEx);
  auto sections = [&]() {
    std::vector<CRouteEdge*> out;
    for (int32_t i = 0; i < result->GetItemCount(); ++i)
      if (CAnyObject* item = result->GetItem(i); CRouteEdge::IsRouteEdge(item)) out.push_back(static_cast<CRouteEdge*>(item));
    return out;
  };
  hybrid->CreateLeveledRoute(m_Route, *result, CRouteEx::kGroups);
  // Held here, so a section made anew could not take the place of one of these.
  CPtrArray<CRouteEdge> made;
  for (CRouteEdge* s : sections()) made.Append(s);
  ASSERT_EQ(made.GetCount(), 4u);
  const struct {
    int32_t level;
    const char* shape;
    size_t sections;
    uint32_t pooled;
  } steps[] = {{0, "S V F", 0, 4},
               {1, "3 2", 2, 2},
               {2, "S 2 1 V 1 1 F", 4, 0},
               {2, "S 2 1 V 1 1 F", 4, 0},
               {1, "3 2", 2, 2}};
  for (const auto& s : steps) {
    hybrid->CreateLeveledRoute(m_Route, *result, static_cast<CRouteEx::TLevel>(s.level));
    EXPECT_EQ(Shape(result), s.shape) << s.level;
    const std::vector<CRouteEdge*> now = sections();
    EXPECT_EQ(now.size(), s.sections) << s.level;
    EXPECT_EQ(result->GetPoolCount(), s.pooled) << s.level;
    for (CRouteEdge* section : now) EXPECT_TRUE(made.IsExist(section)) << s.level;
  }
  made.Clear();
  // The levels share the source route's terminal points and passages: letting the
  // route with levels go leaves the source whole.
  result = nullptr;
  EXPECT_EQ(Shape(m_Route), "S 1 1 1 V 1 1 F");
}

}  // namespace
}  // namespace gnx::testing
