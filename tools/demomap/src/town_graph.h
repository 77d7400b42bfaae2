// The demo town's road graph: a layer holding one geographic graph laid along the
// streets of the inventory, named through the street table.
#pragma once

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

}  // namespace demomap
