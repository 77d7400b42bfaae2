// CNameStrategy: turns the route nodes of a path into announced manoeuvres. Here it
// decides, for every node between the start and the finish, the kind of junction
// (m_CrossroadType: 0 none, 1 crossroad, 2 and 3 a fork of one road, 4 a single way
// out) and what the driver does there (m_TurnType, gnxgraph/route_node.h), folds runs of
// passages shorter than m_ShortLength into the manoeuvre before them (the turn then
// measured across the whole run), corrects U-turns across such runs and marks turns
// whose run is longer than m_LongTurnLength.
//
// CreateRoute runs a path, or the legs of one journey, through the whole pipeline: route
// nodes from the path, attribute switches, the classification above, the subclass's
// refinement, sections broken where something is announced, and legs joined at their
// via point. The base class marks no switches and so makes no route.
//
// Stored form: m_ForeignKey in its own form, m_Graph (8-byte reference), m_ShortLength
// and m_LongTurnLength (u32), then the plain object's part.
//
// Nodes come in travel order: node 0 the start, the last the finish, every other one
// standing for the graph node at the end of its m_PrevPassage. Lengths are map units.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/foreign_key.h"
#include "gnx/table.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/graph_node.h"
#include "gnx/object.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnxgraph/route_ex.h"
#include "gnx/string.h"

namespace gnx {

class CAnyDomain;
class CGeoGraph;
class CMapView;
class CPath;
class CRouteEdge;
class CRouteNode;

class CNameStrategy : public CAnyObject {
 public:
  CNameStrategy() = default;
  ~CNameStrategy() override;
  CNameStrategy(const CNameStrategy&) = delete;
  CNameStrategy& operator=(const CNameStrategy&) = delete;

  // --- added slots ---
  virtual void SetGraph(CGeoGraph* graph);
  // Thresholds from a map view; the base sets nothing.
  virtual void SetMapView(CMapView* view);
  // Names of a passage and a section: the base leaves name untouched.
  virtual void GetPassageName(CGraphEdge* passage, CString& name);
  virtual void GetSectionName(CRouteEdge* section, CString& name);
  // The street record a passage belongs to, for callers that need more of the street
  // than its name; the base knows no streets and answers null.
  virtual CAnyObject* GetPassageStreet(CGraphEdge* passage);
  // The name of the section leaving node (named first while its name is empty); name
  // unchanged when the node has no next node.
  virtual void GetAheadSectionName(CRoute* route, CRouteNode* node, CString& name);
  // result refilled with one section per leg between the route's terminal points, which
  // it keeps; the strategies group further by what they name. Returns &result.
  virtual CRouteEx* GroupSections(CRoute* route, CRouteEx& result);
  // Sets the nodes' attribute switches; the base sets none and answers false.
  virtual bool MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes);
  virtual bool RefineManoeuvres(CPtrArray<CRouteNode>& nodes);
  // Whether a node where a one-way road splits is a fork of one road (2, 3) or a
  // crossroad (1); the base answers 1.
  virtual int32_t GetForkType(CGraphNode* node, CGraphEdge* passage);
  // A new route node with every field empty.
  virtual CRouteNode* CreateRouteNode();

  // --- the pipeline ---
  // A new route owned by the caller, or null (no path, or a step refused). The paths
  // are emptied when a route results.
  CRoute* CreateRoute(CPath* path);
  CRoute* CreateRoute(CPtrArray<CPath>& paths);
  // route shown coarser in result: at level 0 its terminal points only, at 1 one section
  // per leg and no points, at 2 the strategy's grouping; result then takes the route's
  // length, name and line and is returned. Any other level returns route, result
  // untouched; null for a null route.
  CRoute* CreateLeveledRoute(CRoute* route, CRouteEx& result, CRouteEx::TLevel level);
  // One route node per node of the path: the path's terminals at both ends (plain
  // nodes where it has none), one for the end of every edge but the last between.
  bool CreateNodes(CPath* path, CPtrArray<CRouteNode>& nodes);
  // Sections from node 0, each ending at the next section break; the section left open
  // after the last node is dropped. True.
  bool CreateSections(CPtrArray<CRouteNode>& nodes, CPtrArray<CRouteEdge>& sections);
  // Appends a leg's sections to the route's, the two sharing one node at the joint (the
  // previous leg's terminal when it ends in one); sections is emptied.
  void JoinSections(CPtrArray<CRouteEdge>& routeSections, CPtrArray<CRouteEdge>& sections);
  // The first row the foreign key finds for value, or null.
  CAnyObject* GetForeingObjectByDomain(CAnyDomain* value);
  CForeignKey& GetForeignKey() { return m_ForeignKey; }

  bool ObjectToBuffer(CStream* stream) override;
  // False on a cut form, the strategy then unchanged.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- classification, in the order a path runs through it ---
  // Every inner node's crossroad type, then every inner node's turn type. True.
  bool SetCrossroadsAndTurns(CPtrArray<CRouteNode>& nodes);
  // By the number k of edges leaving the node's graph node: 0 for none, 4 for one, 1
  // for three or more; for two, the fork test when exactly one edge points to it,
  // else 0. 0 without a graph node; two ways out count as no crossroad without a graph.
  int32_t GetCrossroadType(CRouteNode* node, CGraphEdge* out);
  // The turn from node's arriving passage to next's arriving passage.
  int32_t GetTurnType(CRouteNode* node, CRouteNode* next);
  // The code for a change of direction of angle degrees ((-180, 180], positive to the
  // left) at a junction of the crossroad type.
  static int32_t TurnTypeOf(double angle, int32_t crossroad, bool attributeSwitch);
  // Short runs folded into the manoeuvre before them: the anchor counts the nodes it
  // absorbed (m_ShortCount), absorbed nodes get -1 and turn 0. True.
  bool MergeShortSections(CPtrArray<CRouteNode>& nodes);
  // Each anchor's turn measured across its absorbed run. True.
  bool SetMergedTurns(CPtrArray<CRouteNode>& nodes);
  // A U-turn across a short run takes the side on which the run's way out lies. True.
  bool CorrectUTurns(CPtrArray<CRouteNode>& nodes);
  // Turns across three or more absorbed nodes longer than m_LongTurnLength: 2 -> 3 and
  // 5 -> 6. True.
  bool SetLongTurns(CPtrArray<CRouteNode>& nodes);
  // The rounded lengths of the arriving passages of nodes first to last.
  uint32_t GetStretchLength(CPtrArray<CRouteNode>& nodes, uint32_t first, uint32_t last);

  // 0 for null; else the passage's line length rounded half away from zero.
  static uint32_t GetRoundedLength(CGraphEdge* passage);
  // The road edge behind a temporary edge; any other edge itself.
  static CGraphEdge* GetRealPassage(CGraphEdge* edge);

  CGeoGraph* GetGraph();
  uint32_t GetShortLength() const { return m_ShortLength; }
  uint32_t GetLongTurnLength() const { return m_LongTurnLength; }
  void SetShortLength(uint32_t length);
  void SetLongTurnLength(uint32_t length);

 protected:
  GNX_MEMBERS(CNameStrategy);

 protected:
  CForeignKey m_ForeignKey;
  CSoftRef<CGeoGraph> m_Graph;
  uint32_t m_ShortLength = 0;
  uint32_t m_LongTurnLength = 0;
  // Working arrays, cleared per use, never stored.
  CString m_NameBuffer;
  CPtrArray<CGraphEdge> m_InEdges;
  CPtrArray<CRouteNode> m_Nodes;
  CPtrArray<CRouteEdge> m_Sections;
  CPtrArray<CRouteEdge> m_RouteSections;
  CAnyPtrArray m_ForeignObjects;

  // Reads the base form into this strategy; false on a cut form (partly read).
  bool ReadForm(CStream* stream);
};

}  // namespace gnx
