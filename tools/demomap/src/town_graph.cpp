#include "town_graph.h"

#include <map>
#include <utility>

#include "build_support.h"
#include "demomap/inventory.h"
#include "gnx/array.h"
#include "gnx/foreign_key.h"
#include "gnx/geo_graph.h"
#include "gnx/layer.h"
#include "gnx/name_strategies.h"
#include "gnx/package.h"
#include "gnx/passage.h"
#include "gnx/polyline.h"

namespace demomap {

TRoadGraph MakeRoadGraph(gnx::CServer* server, gnx::CPackage* layers, gnx::CLayer* streets) {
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
    gnx::CGraphNode*& at = nodes[{p.x, p.y}];
    if (!at) at = graph->CreateNode(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
    if (!at) throw CBuildFailure("a node of the road graph could not be made");
    return at;
  };
  auto passage = [&](gnx::CGraphNode* from, gnx::CGraphNode* to, gnx::CPolyline* line, int16_t street) {
    auto* edge = dynamic_cast<gnx::CCityPassage*>(graph->CreateEdge(from, to, nullptr));
    if (!edge) throw CBuildFailure("a passage of the road graph could not be made");
    graph->SetPolyline(edge, line);
    edge->SetStreetID(street);
  };
  for (const TStreet& s : kStreets) {
    const std::vector<TIntersection> corners = StreetCorners(s);
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
      gnx::CGraphNode* a = node(corners[i]);
      gnx::CGraphNode* b = node(corners[i + 1]);
      // Both directions share the segment's line, so each finds the other.
      auto* line = MakeObject<gnx::CPolyline>(server, u"CPolyline");
      gnx::CPtr<gnx::CPolyline> keep(line);
      line->Append(a->GetX(), a->GetY());
      line->Append(b->GetX(), b->GetY());
      passage(a, b, line, s.id);
      if (s.id != kOneWayStreet) passage(b, a, line, s.id);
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
