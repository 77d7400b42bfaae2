// CRouteEdge: one section of a route, between two route nodes where something is
// announced (gnxgraph/route_node.h). Its own points are its passages' lines joined end to end
// in travel order; it keeps the passages (graph edges), a display name and its two
// route nodes. Guidance measures along it, the route list shows its length and name,
// and blocking a section blocks all of its passages at once.
//
// Stored form: the polyline part, m_Length (IEEE double, 8 bytes), m_Passages (8),
// m_Name (the string's form), m_NodeFrom (8), m_NodeTo (8). The whole form is measured
// before anything is read, so a form cut short answers false with the section unchanged.
//
// Empty references answer 0, false or nothing; no query creates an object.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/graph_node.h"

namespace gnx {

class CAnyProjection;
class CGraph;

class CRouteEdge : public CPolyline {
 public:
  CRouteEdge() = default;
  ~CRouteEdge() override = default;
  CRouteEdge(const CRouteEdge&) = delete;
  CRouteEdge& operator=(const CRouteEdge&) = delete;

  // True when the object is exactly a section (a derived class does not count).
  static bool IsRouteEdge(const CAnyObject* object);

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // m_Name; true.
  bool GetInscription(CString& text) override;
  using CPolyline::GetInscription;

  // Joins the passage's line onto the section's in the direction of travel and appends
  // the passage (the list is made on first use). Nothing for null.
  void AppendPassage(CGraphEdge* passage);
  // Appends every passage of the list to the section's own (made on first use); the
  // line is not touched. Nothing for null.
  void AppendPassages(CArray<CGraphEdge>* passages);
  // Null while the section has no list.
  CArray<CGraphEdge>* GetPassages();
  // The first passage whose rounded line length is strictly the greatest; null without
  // passages or when none is longer than 0 after rounding.
  CGraphEdge* GetLongestPassage();
  // The greatest priority over the passages; 0 without any.
  int32_t GetMaxPriority(bool high);
  // The graph's SetPriority for every passage, last to first.
  void SetPriority(uint16_t value, bool high, CGraph* graph);
  // True when the graph's lock filter blocks at least one passage.
  bool IsBlock(CGraph* graph);
  // Blocks (true) or unblocks every passage at once.
  void SetBlock(bool block, CGraph* graph);

  // The cached length; computed on the first call (metres with a projection, map units
  // without), after which the unit stays whatever the caller passes.
  double GetLengthInMeters(CAnyProjection* projection);
  // The distance along the line from the position's nearest point on it to the end
  // (or start) node, rounded half away from zero. 0 for a section without points.
  void GetDistanceInMetersToEndPoint(TPoint* position, uint32_t& distance, CAnyProjection* projection);
  void GetDistanceInMetersToStartPoint(TPoint* position, uint32_t& distance, CAnyProjection* projection);

  // m_Name = the start node's inscription, " - ", the end node's.
  void SetNameByNodes();
  // Empties the section for reuse (length, passages, name, nodes, points) without a
  // change guard.
  void Reset();

  CString& GetName() { return m_Name; }
  // The nodes; null while a reference is empty.
  CGraphNode* GetNodeFrom() { return m_NodeFrom.IsExist() ? m_NodeFrom.Get() : nullptr; }
  CGraphNode* GetNodeTo() { return m_NodeTo.IsExist() ? m_NodeTo.Get() : nullptr; }
  void SetNodeFrom(CGraphNode* node);
  void SetNodeTo(CGraphNode* node);

 private:
  // toward: the node whose real point, when it is the line's first point, turns the
  // measure toward the first point.
  void GetDistanceToward(CGraphNode* toward, TPoint* position, uint32_t& distance, CAnyProjection* projection);

  double m_Length = 0.0;
  CRef<CArray<CGraphEdge>> m_Passages;
  CString m_Name;
  CSoftRef<CGraphNode> m_NodeFrom;
  CRef<CGraphNode> m_NodeTo;

  GNX_MEMBERS(CRouteEdge);
};

}  // namespace gnx
