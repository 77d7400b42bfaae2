/*
 * Lays a road graph along street lines and appends it as a record to a new layer. The short form
 * turns the fixed street list into the general input and hands it to the long one, which counts
 * how often each point occurs, then walks each street, closing a passage at every node and
 * starting a new line there. Streets connect only where their points have equal integer
 * coordinates; lines that merely cross stay unconnected.
 */
#include "town_graph.h"

#include <map>
#include <utility>

#include "build_support.h"
#include "demomap/inventory.h"
#include "gnx/array.h"
#include "gnx/foreign_key.h"
#include "gnx/package.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"

namespace demomap {

TRoadGraph MakeRoadGraph(gnx::CServer* server, gnx::CPackage* layers, gnx::CLayer* streets) {
  std::vector<TGraphStreet> along;
  for (const TStreet& s : kStreets) along.push_back({s.id, StreetCorners(s), s.id == kOneWayStreet});
  return MakeRoadGraph(server, layers, streets, along);
}

TRoadGraph MakeRoadGraph(gnx::CServer* server, gnx::CPackage* layers, gnx::CLayer* streets,
                         const std::vector<TGraphStreet>& along) {
  auto* layer = MakeObject<gnx::CLayer>(server, u"CLayer");
  layer->SetTableClass(ClassOf(server, u"CGeoGraph"), true);
  *layer->GetName() = kGraphLayer;
  layers->GetObjects()->Append(layer);

  auto* graph = MakeObject<gnx::CGeoGraph>(server, u"CGeoGraph");
  gnx::CPtr<gnx::CGeoGraph> hold(graph);
  graph->SetName(kGraphLayer);
  graph->SetEdgeClass(ClassOf(server, u"CCityPassage"));
  graph->SetNodeClass(ClassOf(server, u"CGraphNode"));

  // Streets meet where their lines share a point: one node there for all of them.
  std::map<std::pair<int32_t, int32_t>, gnx::CGraphNode*> nodes;
  auto node = [&](const TIntersection& p) {
    // The first request for a point inserts a null here; filling it through the reference makes
    // later streets get the same node.
    gnx::CGraphNode*& at = nodes[{p.x, p.y}];
    if (!at) at = graph->CreateNode(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
    if (!at) throw CBuildFailure("a node of the road graph could not be made");
    return at;
  };
  auto passage = [&](gnx::CGraphNode* from, gnx::CGraphNode* to, gnx::CPolyline* line, int16_t street) {
    auto* edge = dynamic_cast<gnx::CCityPassage*>(graph->CreateEdge(from, to, nullptr));
    // The cast gives null for an edge of another class too, so the edge class set above must stay
    // a CCityPassage.
    if (!edge) throw CBuildFailure("a passage of the road graph could not be made");
    graph->SetPolyline(edge, line);
    edge->SetStreetID(street);
  };
  // Counts occurrences, not streets: a point two streets share and one that a single street passes
  // twice both reach 2 and become nodes.
  std::map<std::pair<int32_t, int32_t>, int32_t> uses;
  for (const TGraphStreet& s : along)
    for (const TIntersection& p : s.points) ++uses[{p.x, p.y}];
  for (const TGraphStreet& s : along) {
    gnx::CGraphNode* from = nullptr;
    gnx::CPtr<gnx::CPolyline> line;
    for (size_t i = 0; i < s.points.size(); ++i) {
      const TIntersection& p = s.points[i];
      // Index 0 is always a node, so line is set before an inner point is appended to it. With
      // points A, B, C and only B shared, a two-way street gets A-B and B-C, four passages in all.
      const bool isNode = i == 0 || i + 1 == s.points.size() || uses[{p.x, p.y}] > 1;
      if (!isNode) {
        line->Append(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
        continue;
      }
      gnx::CGraphNode* at = node(p);
      if (from) {
        line->Append(at->GetX(), at->GetY());
        // Both directions share the segment's line, so each finds the other.
        passage(from, at, line.Get(), s.id);
        if (!s.oneWay) passage(at, from, line.Get(), s.id);
      }
      from = at;
      // A fresh line for each segment: appending to the old one would alter the passages that
      // already use it. The one begun at the last node is dropped.
      line = MakeObject<gnx::CPolyline>(server, u"CPolyline");
      line->Append(at->GetX(), at->GetY());
    }
  }

  // Passages are named after the street row whose m_ID is their street number.
  auto* names = MakeObject<gnx::CCityNameStrategy>(server, u"CCityNameStrategy");
  gnx::CForeignKey& key = names->GetForeignKey();
  key.SetTable(streets);
  key.SetOriginFieldName(gnx::CString(u"m_StreetID"));
  key.SetDestinationFieldName(gnx::CString(u"m_ID"));
  names->SetGraph(graph);
  graph->SetNameStrategy(names);

  layer->AppendRecord(graph);
  // The graph's own lock filter (nothing blocked) is made now, with the graph, rather
  // than on the first request of a reader.
  graph->GetLockFilter();
  layer->SetGeoIndex();
  return {layer, names};
}

}  // namespace demomap
