// A route end to end, each stage in a process of its own as the program runs: a small
// town (city passages and a street table, named by the city strategy) is committed to
// a map database; a fresh client requests a route between two map points, names it
// and stores it in the layer "ROUTES"; another fresh client reads it back, finds it
// through the layer's index and follows a short synthetic drive along it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/string_table.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_node_manager.h"
#include "gnxgraphics/rect.h"
#include "platform/utf16.h"
#include "read_back.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";
constexpr char16_t kRoutes[] = u"ROUTES";

// The town: Mill Lane runs east along y = 0 from x = 0 to 600; Market Street (a dead
// end) and East Street leave it northwards at x = 200 and x = 400, up to y = 300.
// Every road is two-way; the only way from the west of Mill Lane to East Street turns
// left at (400, 0).
struct TRoad {
  int x0, y0, x1, y1;
  int32_t street;
};
const TRoad kRoads[] = {{0, 0, 200, 0, 1},     {200, 0, 400, 0, 1}, {400, 0, 600, 0, 1},
                        {200, 0, 200, 300, 2}, {400, 0, 400, 300, 3}};
const struct {
  int32_t id;
  const char16_t* name;
} kStreets[] = {{1, u"Mill Lane"}, {2, u"Market Street"}, {3, u"East Street"}};

std::string Utf8(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

template <class T>
T* Make(CServer* server, const char16_t* name) {
  CClass* c = server->FindClass(CString(name), true);
  return c ? static_cast<T*>(c->CreateInstance()) : nullptr;
}

// The object of class T in the package whose inscription (for a table: whose name) is
// name; the first of class T when name is null.
template <class T>
T* Find(CDatabase* map, const char16_t* name) {
  CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i) {
    auto* found = dynamic_cast<T*>(objects->GetAt(i));
    if (!found) continue;
    if (!name) return found;
    if constexpr (std::is_base_of_v<CTable, T>) {
      if (found->GetName()->IsEqual(name, false)) return found;
    }
  }
  return nullptr;
}

// What a route holds, as one line: items, terminals, its name, each section's name (as
// guidance asks for it), length and the manoeuvre at its end, the remaining distance
// from the start.
std::string DescribeRoute(CRoute* route) {
  std::string out = "items " + std::to_string(route->GetItemCount()) + " terminals " +
                    std::to_string(route->GetTerminalNodetCount()) + " name " + Utf8(route->GetName()) + ";";
  for (int32_t i = 0; i < route->GetItemCount(); ++i) {
    auto* section = dynamic_cast<CRouteEdge*>(route->GetItem(i));
    if (!section) continue;
    auto* end = dynamic_cast<CRouteNode*>(section->GetNodeTo());
    TCoord x = 0, y = 0;
    if (end) end->GetRealPoint(x, y);
    CString name;
    route->GetItemName(static_cast<uint32_t>(i), name);  // named on demand by the strategy
    out += " " + Utf8(name) + " " + std::to_string(static_cast<int>(section->GetLengthInMeters(nullptr))) +
           " to " + std::to_string(x) + "," + std::to_string(y) + " turn " +
           (end ? std::to_string(end->GetTurnType()) : std::string("?")) + ";";
  }
  out += " remain " + std::to_string(static_cast<int>(route->GetRemainDistanceInMeters(route->GetTerminalNode(0), nullptr)));
  return out;
}

CTerminalRouteNode* Terminal(CServer* server, int x, int y, uint32_t type, CAnyObject* name) {
  auto* t = Make<CTerminalRouteNode>(server, u"CTerminalRouteNode");
  t->SetTerminalType(type);
  auto* at = Make<CGeoPoint>(server, u"CGeoPoint");
  at->SetValue(static_cast<TCoord>(x), static_cast<TCoord>(y));
  t->SetMapPoint(at);
  t->SetNameObject(name);
  return t;
}

CStreet* StreetNamed(CTable* streets, int32_t id) {
  for (uint32_t i = 0; streets && i < streets->GetCount(); ++i)
    if (auto* s = dynamic_cast<CStreet*>(streets->GetRecord(i)); s && s->GetID() == id) return s;
  return nullptr;
}

// A request from a point beside the west of Mill Lane to one beside East Street, the
// path turned into a route by the graph's strategy and named after the streets picked
// as its end points; the route goes into the layer "ROUTES".
std::string RequestNameAndStore(CClient* client, CDatabase* map) {
  CServer* server = client->GetServer();
  auto* graph = Find<CGeoGraph>(map, nullptr);
  auto* streets = Find<CTable>(map, u"Streets");
  auto* strategy = graph ? dynamic_cast<CCityNameStrategy*>(graph->GetNameStrategy()) : nullptr;
  if (!graph || !streets || !strategy) return "town not found";
  const uint32_t nodes = graph->GetNodes()->GetCount(), edges = graph->GetEdges()->GetCount();

  CPtr<CTerminalRouteNode> start(Terminal(server, 30, 12, CTerminalRouteNode::kStart, StreetNamed(streets, 1)));
  CPtr<CTerminalRouteNode> finish(Terminal(server, 411, 250, CTerminalRouteNode::kFinish, StreetNamed(streets, 3)));
  CPtr<CPath> path(new CPath);
  CTempNodeManager manager;
  manager.SetGraph(graph);
  manager.SetRadii(1, nullptr);
  manager.DoPrepare();
  const bool found = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(*path);
  manager.DoRelease();
  if (!found) return "no path";
  if (graph->GetNodes()->GetCount() != nodes || graph->GetEdges()->GetCount() != edges) return "graph changed";

  CTransactor scope(client->GetTransaction(kRoutes, nullptr));
  CPtr<CRoute> route(strategy->CreateRoute(path));
  if (!route) return "no route";
  route->SetNameByPoints();
  CPtr<CLayer> layer(Make<CLayer>(server, u"CLayer"));
  layer->SetTableClass(server->FindClass(CString(u"CRoute"), true), true);
  *layer->GetName() = kRoutes;
  map->GetObjectPackage()->GetObjects()->Append(layer.Get());
  layer->AppendRecord(route.Get());
  scope.Commit();
  if (!scope.GetTransaction() || !scope.GetTransaction()->SynchronousCommit()) return "not committed";
  return DescribeRoute(route);
}

// The stored route, found through the layer's index, and a drive of fixes every 20
// units along it (noise of a few units and up to 15 degrees of heading), matched with
// the node fed back as the follower does: "drive" then the fixes away from the turn
// that matched another section than the one driven ("none" when all agree).
std::string ReadBackAndDrive(CClient*, CDatabase* map) {
  auto* layer = Find<CLayer>(map, kRoutes);
  if (!layer || layer->GetCount() != 1) return "no layer ROUTES";
  auto* route = dynamic_cast<CRoute*>(layer->GetRecord(0));
  if (!route) return "no route";
  CRect around(390, 100, 410, 120);
  CAnyPtrArray selected;
  const bool indexed = layer->SelectByRect(&around, &selected, CQueryContext::opIntersect) &&
                       selected.GetCount() == 1 && selected.DoGetInstance(0) == route;
  std::string out = DescribeRoute(route) + (indexed ? " indexed" : " not indexed") + " drive";

  auto* first = dynamic_cast<CRouteEdge*>(route->GetItem(1));
  auto* second = dynamic_cast<CRouteEdge*>(route->GetItem(2));
  std::mt19937 rng(96);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::uniform_real_distribution<double> swing(-15.0, 15.0);
  CRouteNode* node = nullptr;
  std::string wrong;
  for (int s = 40; s <= 600; s += 20) {
    // s along the route: east from x = 30 to the turn at 370, then north.
    const bool east = s < 370;
    const int x = east ? 30 + s : 400, y = east ? 0 : s - 370;
    TPoint at{static_cast<TCoord>(x + noise(rng)), static_cast<TCoord>(y + noise(rng))};
    double heading = (east ? 90 : 0) + swing(rng);
    if (heading < 0) heading += 360;
    CRouteEdge* matched = route->GetNearestEdgeConsideringMoving(&at, 30, node, heading);
    if (!matched) return out + " lost at " + std::to_string(s);
    if ((s < 360 || s > 380) && matched != (east ? first : second)) wrong += " " + std::to_string(s);
    node = dynamic_cast<CRouteNode*>(matched->GetNodeTo());
  }
  return out + (wrong.empty() ? " none" : wrong);
}

class RouteEndToEndTest : public testing::StartedKernelTest {};

TEST_F(RouteEndToEndTest, ATownRouteIsRequestedNamedStoredAndFollowedAcrossProcesses) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CServer* server = Server();
    CPtr<CGeoGraph> graph(Make<CGeoGraph>(server, u"CGeoGraph"));
    ASSERT_NE(graph.Get(), nullptr);
    graph->SetEdgeClass(server->FindClass(CString(u"CCityPassage"), true));
    for (const TRoad& r : kRoads) {
      CGraphNode* a = nullptr;
      CGraphNode* b = nullptr;
      for (uint32_t i = 0; i < graph->GetNodes()->GetCount(); ++i) {
        CGraphNode* n = graph->GetNodes()->GetAt(i);
        if (n->GetX() == r.x0 && n->GetY() == r.y0) a = n;
        if (n->GetX() == r.x1 && n->GetY() == r.y1) b = n;
      }
      if (!a) a = graph->CreateNode(static_cast<TCoord>(r.x0), static_cast<TCoord>(r.y0));
      if (!b) b = graph->CreateNode(static_cast<TCoord>(r.x1), static_cast<TCoord>(r.y1));
      CPtr<CPolyline> line(Make<CPolyline>(server, u"CPolyline"));
      line->Append(a->GetX(), a->GetY());
      line->Append(b->GetX(), b->GetY());
      for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        auto* passage = static_cast<CCityPassage*>(graph->CreateEdge(from, to, nullptr));
        passage->SetStreetID(r.street);
        graph->SetPolyline(passage, line);
      }
    }
    CPtr<CTable> streets(Make<CTable>(server, u"CTable"));
    streets->SetTableClass(server->FindClass(CString(u"CStreet"), true), true);
    *streets->GetName() = u"Streets";
    for (const auto& s : kStreets) {
      auto* street = Make<CStreet>(server, u"CStreet");
      street->SetID(s.id);
      street->GetName() = new CStringTable(CString(s.name));
      streets->AppendRecord(street, true, false);
    }
    auto* strategy = Make<CCityNameStrategy>(server, u"CCityNameStrategy");
    ASSERT_NE(strategy, nullptr);
    strategy->SetGraph(graph);
    strategy->GetForeignKey().SetTable(streets);
    strategy->GetForeignKey().SetOriginFieldName(CString(u"m_StreetID"));
    strategy->GetForeignKey().SetDestinationFieldName(CString(u"m_ID"));
    graph->SetNameStrategy(strategy);
    graph->GetLockFilter();
    map->GetObjectPackage()->GetObjects()->Append(graph.Get());
    map->GetObjectPackage()->GetObjects()->Append(streets.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  Stop();

  const std::string route =
      "items 4 terminals 2 name Mill Lane - East Street; Mill Lane 370 to 400,0 turn 2; East Street 250 to "
      "400,250 turn 1; remain 620";
  EXPECT_EXIT(testing::InAFreshProcess(kMap, &RequestNameAndStore), ::testing::ExitedWithCode(0),
              "\\[" + route + "\\]");
  EXPECT_EXIT(testing::InAFreshProcess(kMap, &ReadBackAndDrive), ::testing::ExitedWithCode(0),
              "\\[" + route + " indexed drive none\\]");
}

}  // namespace
}  // namespace gnx
