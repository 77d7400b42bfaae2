// The name strategies a map database chooses for its road graph, by how the graph
// describes its roads:
//
// CCityNameStrategy: town graphs of city passages (gnxgraph/passage.h). A section is named
// after the street of its longest passage, whose name the foreign key finds in the
// street table; the route breaks where the street number changes; a one-way road that
// splits into two branches of one street is a fork, and a slight turn toward the side
// of the other branch is not announced.
// CCountryNameStrategy: country graphs of country nodes. A section is named "A - B"
// after the settlements at its ends (text 104 of this library for an end outside any);
// the route breaks where the settlement changes; crossings of minor roads along a main
// road are no manoeuvre.
// CHybridNameStrategy: graphs of hybrid passages, where town stretches (a street
// number) and country stretches (0 or -5) alternate. It holds one strategy of each
// kind, with their own thresholds, keys and graph, and hands each stretch to the one
// that matches.
//
// Only city and hybrid passages carry a street number: any other edge (temporary edges
// count as their road's) has none, compares as 0 and names no street, so a graph whose
// edges are of another class is read safely.
//
// Stored forms: the city and country strategies store the base form; the hybrid stores
// its city strategy's form, its country strategy's form, then the base form.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/route_ex.h"

namespace gnx {

class CRouteEdge;
class CRouteNode;

class CCityNameStrategy : public CNameStrategy {
 public:
  // Marks the name buffer not serialisable.
  CCityNameStrategy();

  // Short length 52 m, long turns 150 m, in the map units of the view's projection.
  void SetMapView(CMapView* view) override;
  // The street's inscription found through the foreign key from the passage's street
  // number; empty without a street row, a key field or a street.
  void GetPassageName(CGraphEdge* passage, CString& name) override;
  // The street row the foreign key finds for the passage's street number; null where
  // the name above is empty for want of one.
  CAnyObject* GetPassageStreet(CGraphEdge* passage) override;
  // The name of the street of the section's longest passage.
  void GetSectionName(CRouteEdge* section, CString& name) override;
  // Coarse sections that break where the street of the longest passage changes, each
  // named after that street.
  CRouteEx* GroupSections(CRoute* route, CRouteEx& result) override;
  // A node switches when the street it leaves on differs from the one it arrives on;
  // the last node always does. True.
  bool MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes) override;
  // A slight left turn at a fork whose other branch lies left (3), or a slight right
  // turn at one whose other branch lies right (2), becomes 0. True.
  bool RefineManoeuvres(CPtrArray<CRouteNode>& nodes) override;
  // 3 when the other branch of one street ends to the left of the taken one's chord, 2
  // to the right; 1 on the chord, for another street, for more than two ways out or
  // without a passage.
  int32_t GetForkType(CGraphNode* node, CGraphEdge* passage) override;

  // The street number of a city or hybrid passage (a temporary edge's road's); 0 for
  // any other edge and for null.
  static int32_t GetStreetID(CGraphEdge* passage);

  GNX_MEMBERS(CCityNameStrategy);
};

class CCountryNameStrategy : public CNameStrategy {
 public:
  CCountryNameStrategy() = default;

  // Short length 500 m, long turns 150 m, in the map units of the view's projection.
  void SetMapView(CMapView* view) override;
  // "From - To" after the inscriptions of the passage's end nodes, text 104 for an end
  // without one; empty for null.
  void GetPassageName(CGraphEdge* passage, CString& name) override;
  // The same after the section's end nodes.
  void GetSectionName(CRouteEdge* section, CString& name) override;
  // The node's own inscription (the settlement the driver is in); name unchanged when
  // it has none.
  void GetAheadSectionName(CRoute* route, CRouteNode* node, CString& name) override;
  // Coarse sections that end where a section reaches a node in a settlement of type
  // 41100000 or 41100001.
  CRouteEx* GroupSections(CRoute* route, CRouteEx& result) override;
  // With three nodes or more: both ends switch, and every node whose graph node lies in
  // another settlement than the last one met. True.
  bool MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes) override;
  // A crossroad passed on one priority in and out, whose every other road is strictly
  // less important, becomes no crossroad and no turn. True.
  bool RefineManoeuvres(CPtrArray<CRouteNode>& nodes) override;

  // Whether every road leaving node other than the lines of in and out has a priority
  // value above out's. False without a node.
  bool IsMinorCrossroad(CGraphNode* node, CGraphEdge* in, CGraphEdge* out);

 protected:
  // text = the node's inscription, or text 104 when it has none.
  void NodeName(CGraphNode* node, CString& text);
  // name = m_FromName " - " m_ToName from the two nodes.
  void JoinNames(CGraphNode* from, CGraphNode* to, CString& name);

  // Where the two halves of a name are built; never stored.
  CString m_FromName;
  CString m_ToName;

  GNX_MEMBERS(CCountryNameStrategy);
};

class CHybridNameStrategy : public CNameStrategy {
 public:
  CHybridNameStrategy() = default;
  ~CHybridNameStrategy() override;

  // Its own graph, then the city's and the country's.
  void SetGraph(CGeoGraph* graph) override;
  // The city's and the country's thresholds, then its own: short length 100 m, long
  // turns 150 m.
  void SetMapView(CMapView* view) override;
  // The city strategy's name for a town passage, else the country strategy's.
  void GetPassageName(CGraphEdge* passage, CString& name) override;
  void GetSectionName(CRouteEdge* section, CString& name) override;
  // The city strategy's street for a town passage; null for a country one.
  CAnyObject* GetPassageStreet(CGraphEdge* passage) override;
  // As the country strategy's, ending also at settlements of type 41200000.
  CRouteEx* GroupSections(CRoute* route, CRouteEx& result) override;
  // The nodes after the start cut into runs whose arriving passages are of one kind;
  // each run marked by the matching strategy, a run of one node switched directly. The
  // start and the last node switch. True.
  bool MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes) override;
  // The country strategy's.
  bool RefineManoeuvres(CPtrArray<CRouteNode>& nodes) override;

  bool ObjectToBuffer(CStream* stream) override;
  // False on a cut form, the strategy then unchanged.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // A passage with a street number other than 0 and -5; false for null.
  static bool IsCityPassage(CGraphEdge* passage);
  // Decided by the last passage at least m_ShortLength long (the first passage when
  // none is); a section without passages is a country section.
  bool IsCitySection(CRouteEdge* section);

  CCityNameStrategy& GetCityNameStrategy() { return m_CityNameStrategy; }
  CCountryNameStrategy& GetCountryNameStrategy() { return m_CountryNameStrategy; }

 protected:
  CCityNameStrategy m_CityNameStrategy;
  CCountryNameStrategy m_CountryNameStrategy;
  // One run of nodes; cleared around each use.
  CPtrArray<CRouteNode> m_Run;

  GNX_MEMBERS(CHybridNameStrategy);

 private:
  // The run marked by the strategy of its kind, or its one node switched.
  void FinishRun(bool city);
  bool ReadForm(CStream* stream);
};

}  // namespace gnx
