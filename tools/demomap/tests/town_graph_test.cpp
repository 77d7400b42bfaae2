// The town's road graph read back by a kernel started on a copy of the folder the
// builder made it in: its layer and hidden view, a node on every street point and a
// passage along every segment each way the street is driven, both spatial indexes,
// and route requests that keep to the one-way street and name their passages after
// the streets.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "build_support.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_node_manager.h"
#include "gnxgraphics/point.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

using gnx::CString;

class TownGraphTest : public TownTest {
 protected:
  gnx::CGeoGraph* Graph() {
    gnx::CLayer* layer = Layer(kGraphLayer);
    if (!layer || layer->GetCount() != 1) return nullptr;
    return dynamic_cast<gnx::CGeoGraph*>(layer->GetRecord(0));
  }
  gnx::CMapView* Town() {
    gnx::CPackage* maps = Package(kMapsPackage);
    return maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
  }
  static std::string Name(gnx::CGeoGraph* graph, gnx::CGraphEdge* passage) {
    CString name;
    if (auto* names = dynamic_cast<gnx::CNameStrategy*>(graph->GetNameStrategy())) names->GetPassageName(passage, name);
    return Utf8(name);
  }
  // The inscription of the street row with that id, as the map shows the street.
  std::string StreetName(int32_t id) {
    gnx::CLayer* streets = Layer(kStreetLayer);
    for (uint32_t i = 0; streets && i < streets->GetCount(); ++i)
      if (auto* street = dynamic_cast<gnx::CStreet*>(streets->GetRecord(i)); street && street->GetID() == id) {
        CString name;
        street->GetInscription(name);
        return Utf8(name);
      }
    return "<no street " + std::to_string(id) + ">";
  }
};

TEST_F(TownGraphTest, TheGraphLayerHoldsOneGraphOfCityPassagesShownHiddenInTheTown) {
  gnx::CLayer* layer = Layer(u"graph");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(Utf8(*layer->GetTableClass()->GetName()), "CGeoGraph");
  gnx::CGeoGraph* graph = Graph();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(Utf8(*graph->GetEdgeClass()->GetName()), "CCityPassage");
  EXPECT_NE(dynamic_cast<gnx::CCityNameStrategy*>(graph->GetNameStrategy()), nullptr);

  gnx::CMapView* town = Town();
  ASSERT_NE(town, nullptr);
  int views = 0;
  for (uint32_t i = 0; i < town->GetLayers().GetCount(); ++i) {
    gnx::CLayerView* view = town->GetLayers().GetAt(i);
    if (view->GetLayer() != layer) continue;
    ++views;
    EXPECT_FALSE(view->IsVisible());
  }
  EXPECT_EQ(views, 1);
}

// Every segment of every street's line is a passage from one end node to the other,
// along a line of exactly those two points, carrying the street's number; a two-way
// street has the other direction on the same line object, the one-way street none.
TEST_F(TownGraphTest, EveryStreetSegmentIsAPassageEachWayTheStreetIsDriven) {
  gnx::CGeoGraph* graph = Graph();
  ASSERT_NE(graph, nullptr);
  std::set<std::pair<int32_t, int32_t>> points;
  std::map<std::string, int32_t> expected;  // "street x,y>x,y" -> 1
  for (const TStreet& s : kStreets) {
    const std::vector<TIntersection> corners = StreetCorners(s);
    for (const TIntersection& p : corners) points.insert({p.x, p.y});
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
      const TIntersection a = corners[i], b = corners[i + 1];
      auto key = [&](TIntersection from, TIntersection to) {
        return std::to_string(s.id) + " " + std::to_string(from.x) + "," + std::to_string(from.y) + ">" +
               std::to_string(to.x) + "," + std::to_string(to.y);
      };
      expected[key(a, b)] = 1;
      if (s.id != kOneWayStreet) expected[key(b, a)] = 1;
    }
  }

  gnx::CArray<gnx::CGraphNode>* nodes = graph->GetNodes();
  std::set<std::pair<int32_t, int32_t>> found;
  for (uint32_t i = 0; i < nodes->GetCount(); ++i) found.insert({nodes->GetAt(i)->GetX(), nodes->GetAt(i)->GetY()});
  EXPECT_EQ(found, points);
  EXPECT_EQ(nodes->GetCount(), points.size()) << "one node where streets meet";

  std::map<std::string, int32_t> passages;
  gnx::CArray<gnx::CGraphEdge>* edges = graph->GetEdges();
  for (uint32_t i = 0; i < edges->GetCount(); ++i) {
    auto* e = dynamic_cast<gnx::CCityPassage*>(edges->GetAt(i));
    ASSERT_NE(e, nullptr);
    gnx::CGraphNode* from = e->GetNodeFrom();
    gnx::CGraphNode* to = e->GetNodeTo();
    ++passages[std::to_string(e->GetStreetID()) + " " + std::to_string(from->GetX()) + "," +
               std::to_string(from->GetY()) + ">" + std::to_string(to->GetX()) + "," + std::to_string(to->GetY())];
    gnx::CPolyline* line = e->GetPolyline();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetPoints()->GetCount(), 2u);
    const gnx::TPoint* p = line->GetPoints()->GetPoints();
    const std::set<std::pair<int32_t, int32_t>> ends = {{p[0].x, p[0].y}, {p[1].x, p[1].y}};
    EXPECT_EQ(ends, (std::set<std::pair<int32_t, int32_t>>{{from->GetX(), from->GetY()}, {to->GetX(), to->GetY()}}));
    gnx::CGraphEdge* back = graph->GetBackwardsEdge(e);
    if (e->GetStreetID() == kOneWayStreet) {
      EXPECT_EQ(back, nullptr);
    } else {
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->GetNodeFrom(), to);
      EXPECT_EQ(back->GetPolyline(), line);
    }
    EXPECT_EQ(Name(graph, e), StreetName(e->GetStreetID()));
  }
  EXPECT_EQ(passages, expected);
}

// Both R-trees answer: the node at each street point, the passages at each segment's
// middle.
TEST_F(TownGraphTest, TheNodeAndEdgeIndexesFindWhatLiesAtEachStreetPoint) {
  gnx::CGeoGraph* graph = Graph();
  ASSERT_NE(graph, nullptr);
  for (const TStreet& s : kStreets) {
    SCOPED_TRACE(Utf8(s.name));
    const std::vector<TIntersection> corners = StreetCorners(s);
    for (size_t i = 0; i < corners.size(); ++i) {
      gnx::CPtr<gnx::CPoint> at(new gnx::CPoint(static_cast<TCoord>(corners[i].x),
                                                static_cast<TCoord>(corners[i].y)));
      gnx::CPtrArray<gnx::CGraphNode> nodes;
      double distance = -1;
      ASSERT_TRUE(graph->GetNearestNodes(at, 5, nodes, &distance));
      ASSERT_EQ(nodes.GetCount(), 1u);
      EXPECT_EQ(distance, 0.0);
      if (i + 1 == corners.size()) continue;
      gnx::CPtr<gnx::CPoint> middle(new gnx::CPoint(static_cast<TCoord>((corners[i].x + corners[i + 1].x) / 2),
                                                    static_cast<TCoord>((corners[i].y + corners[i + 1].y) / 2)));
      gnx::CPtrArray<gnx::CGraphEdge> edges;
      ASSERT_TRUE(graph->GetNearestEdges(middle, 5, edges, &distance));
      EXPECT_EQ(edges.GetCount(), s.id == kOneWayStreet ? 1u : 2u);
      for (uint32_t k = 0; k < edges.GetCount(); ++k)
        EXPECT_EQ(gnx::CCityNameStrategy::GetStreetID(edges.GetAt(k)), s.id);
    }
  }
}

// A request as the route tool makes one: along the one-way street the way it runs,
// and around it the other way, every passage named after its street.
TEST_F(TownGraphTest, RoutesKeepToTheOneWayStreetAndNameTheirPassages) {
  gnx::CGeoGraph* graph = Graph();
  gnx::CMapView* town = Town();
  ASSERT_TRUE(graph && town);
  const TStreet* oneWay = nullptr;
  for (const TStreet& s : kStreets)
    if (s.id == kOneWayStreet) oneWay = &s;
  ASSERT_NE(oneWay, nullptr);
  const std::vector<TIntersection> line = StreetCorners(*oneWay);
  const TIntersection west = line.front(), east = line.back();
  const int32_t length = east.x - west.x;
  const int32_t block = kRowY[1] - kRowY[0];
  const struct {
    TIntersection from, to;
    bool onOneWay;
    uint32_t weight;
  } cases[] = {
      {west, east, true, static_cast<uint32_t>(length)},
      // Against the one-way street: one block up or down, along, and back.
      {east, west, false, static_cast<uint32_t>(length + 2 * block)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y));
    gnx::CTempNodeManager manager;
    manager.SetGraph(graph);
    manager.SetMapView(town);
    gnx::CPtr<gnx::CTerminalRouteNode> start(new gnx::CTerminalRouteNode);
    gnx::CPtr<gnx::CTerminalRouteNode> finish(new gnx::CTerminalRouteNode);
    start->SetMapPoint(gnx::CPtr<gnx::CGeoPoint>(new gnx::CGeoPoint(static_cast<TCoord>(c.from.x),
                                                                    static_cast<TCoord>(c.from.y))));
    finish->SetMapPoint(gnx::CPtr<gnx::CGeoPoint>(
        new gnx::CGeoPoint(static_cast<TCoord>(c.to.x), static_cast<TCoord>(c.to.y))));
    gnx::CPath path;
    manager.DoPrepare();
    const bool found = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(path);
    std::vector<std::string> names;
    bool usesOneWay = false;
    uint32_t weight = 0;
    for (uint32_t i = 0; found && i < path.GetEdgeCount(); ++i) {
      gnx::CGraphEdge* e = path.GetEdge(i);
      usesOneWay |= gnx::CCityNameStrategy::GetStreetID(e) == kOneWayStreet;
      weight += e->GetWeight();
      names.push_back(Name(graph, e));
      EXPECT_EQ(names.back(), StreetName(gnx::CCityNameStrategy::GetStreetID(e)));
    }
    manager.DoRelease();
    ASSERT_TRUE(found);
    EXPECT_EQ(usesOneWay, c.onOneWay);
    EXPECT_EQ(weight, c.weight);
    if (c.onOneWay) {
      EXPECT_EQ(names, std::vector<std::string>(kColumns - 1, StreetName(kOneWayStreet)));
    }
  }
}

}  // namespace
}  // namespace demomap::testing
