// The demo town's road graph: a layer holding one geographic graph laid along the
// streets of the inventory, named through the street table.
#pragma once

#include <cstdint>
#include <vector>

#include "demomap/inventory.h"

namespace gnx {
class CLayer;
class CNameStrategy;
class CPackage;
class CServer;
}  // namespace gnx

namespace demomap {

struct TRoadGraph {
  gnx::CLayer* layer;          // the graph's layer, appended to the package
  gnx::CNameStrategy* names;   // the graph's name strategy
};

// Makes the graph layer in layers: a node at every point of every street's line, a
// city passage along each segment between two of them carrying the street's number,
// both ways except on the one-way street; the passages' names come from streets.
// REQUIRES: an open transaction; throws the builder's failures.
TRoadGraph MakeRoadGraph(gnx::CServer* server, gnx::CPackage* layers, gnx::CLayer* streets);

// A street as the graph is laid along it.
struct TGraphStreet {
  int16_t id;
  std::vector<TIntersection> points;
  bool oneWay;
};
// The same along any streets: a node at each end of a street and at every point two
// streets share (or a street passes twice), a passage between two nodes along the
// street's points between them.
TRoadGraph MakeRoadGraph(gnx::CServer* server, gnx::CPackage* layers, gnx::CLayer* streets,
                         const std::vector<TGraphStreet>& along);

}  // namespace demomap
