// The city, country and hybrid name strategies: switches, fork types, clean-up of
// manoeuvres, naming and the grouping of route levels by street or settlement.
#include "gnxgraph/name_strategies.h"

#include <cmath>
#include <cstdint>

#include "gnx/class.h"
#include "gnx/domain.h"
#include "gnx/field.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgeo/map_view.h"
#include "gnx/modificator.h"
#include "gnxgraph/passage.h"
#include "gnxgraphics/points.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgeo/settlement.h"
#include "gnx/stream.h"
#include "graph_text.h"

namespace gnx {

namespace {

// Names an end node outside every settlement.
constexpr uint32_t kCrossroadText = 104;
constexpr char16_t kNameSeparator[] = u" - ";

// Settlement types that end a coarse section between towns.
constexpr int32_t kCity = 41100000;
constexpr int32_t kCityByName = CSettlement::kNameOnly;  // 41100001
constexpr int32_t kTown = 41200000;

// Street numbers of a hybrid passage on a country stretch.
constexpr int32_t kNoStreet = 0;
// IsCityPassage reads both this value and zero as country, so a passage counts as city only with
// some other street number.
constexpr int32_t kCountryStreet = -5;

// Whole map units of a distance in metres: truncated toward zero and held inside the
// unsigned range (a projection without a scale gives no threshold rather than an
// undefined conversion).
uint32_t MapUnits(CAnyProjection* projection, double metres) {
  // The negated test below also catches a NaN, which fails every comparison, and sends it to 0
  // along with negative lengths. A result of 52.7 units becomes 52.
  const double units = projection->MetersToLocalUnits(metres);
  if (!(units > 0.0)) return 0;
  if (units >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(units);
}

// The thresholds from the view's projection, under a change guard on the strategy.
void SetLengths(CNameStrategy* strategy, CMapView* view, double shortMetres, double longTurnMetres) {
  // Without a view there is no projection to convert with, so both lengths keep their former
  // values.
  if (!view) return;
  CModificator guard(strategy);
  CAnyProjection* projection = view->GetProjectionOrDefault();
  strategy->SetShortLength(MapUnits(projection, shortMetres));
  strategy->SetLongTurnLength(MapUnits(projection, longTurnMetres));
}

// The settlement a route node's graph node lies in, or null.
CSettlement* SettlementAt(CGraphNode* node) {
  // Each cast passes a null on, so a node that is no route node, or one whose real node is not of
  // the country class, simply counts as outside every settlement.
  auto* route = dynamic_cast<CRouteNode*>(node);
  auto* country = dynamic_cast<CCountryGraphNode*>(route ? route->GetRealNode() : nullptr);
  return country ? country->GetSettlement() : nullptr;
}

// Coarse sections that end where a section reaches a city (or, with towns, also a
// town).
CRouteEx* GroupBySettlements(CRoute* route, CRouteEx& result, bool towns) {
  // A null route skips the loop and leaves the result as Reset left it.
  result.Reset();
  for (int32_t i = 0; route && i < route->GetItemCount(); ++i) {
    CAnyObject* item = route->GetItem(i);
    if (!CRouteEdge::IsRouteEdge(item)) {
      result.AddNode(item);
      continue;
    }
    auto* section = static_cast<CRouteEdge*>(item);
    // The section is appended before the settlement test, so the one that reaches the town still
    // belongs to the coarse section it ends. Two successive sections that both end in the same
    // city each close one, as the settlement is not compared with the previous one.
    result.AppendSection(section);
    if (CSettlement* settlement = SettlementAt(section->GetNodeTo())) {
      const int32_t type = settlement->GetType();
      if (type == kCity || type == kCityByName || (towns && type == kTown)) result.CloseSection();
    }
  }
  return &result;
}

}  // namespace

GNX_MEMBER_TABLE(CCityNameStrategy) { return {}; }

GNX_MEMBER_TABLE(CCountryNameStrategy) { return {}; }

GNX_MEMBER_TABLE(CHybridNameStrategy) {
  static const TMemberOffset k[] = {GNX_MEMBER(CHybridNameStrategy, m_CityNameStrategy),
                                    GNX_MEMBER(CHybridNameStrategy, m_CountryNameStrategy)};
  return {k, 2};
}

// --- city ---

CCityNameStrategy::CCityNameStrategy() { m_NameBuffer.SetAsNotSerializable(true); }

// A temporary edge is replaced by its real one first, since the street number sits on the real
// passage. Other classes give 0, the same value as kNoStreet, so the hybrid strategy treats them
// as country.
int32_t CCityNameStrategy::GetStreetID(CGraphEdge* passage) {
  CGraphEdge* real = GetRealPassage(passage);
  if (auto* city = dynamic_cast<CCityPassage*>(real)) return city->GetStreetID();
  if (auto* hybrid = dynamic_cast<CHybridPassage*>(real)) return hybrid->GetStreetID();
  return 0;
}

void CCityNameStrategy::SetMapView(CMapView* view) { SetLengths(this, view, 52.0, 150.0); }

void CCityNameStrategy::GetPassageName(CGraphEdge* passage, CString& name) {
  name.Clear();
  if (CAnyObject* street = GetPassageStreet(passage)) street->GetInscription(name);
}

// Follows the foreign key from the passage to its street: the key's origin field is found in the
// graph's edge class, its value is read from the real passage, and the first row with that value
// is returned. Any missing link on the way gives null, which GetPassageName turns into an empty
// name.
CAnyObject* CCityNameStrategy::GetPassageStreet(CGraphEdge* passage) {
  CGraphEdge* real = GetRealPassage(passage);
  // Only these classes carry the street number the key's field reads.
  if (!dynamic_cast<CCityPassage*>(real) && !dynamic_cast<CHybridPassage*>(real)) return nullptr;
  CGeoGraph* graph = GetGraph();
  CClass* edgeClass = graph ? graph->GetEdgeClass() : nullptr;
  CField* field = m_ForeignKey.GetOriginField(edgeClass);
  CClass* own = real->GetClass();
  // The field was taken from the graph's edge class, so it is read only from an object whose own
  // class passes the test against that class.
  if (!field || !own || !own->IsClass(edgeClass)) return nullptr;
  CAnyPtr value;
  if (!field->GetFieldEx(real, value) || !value.IsExist()) return nullptr;
  return GetForeingObjectByDomain(dynamic_cast<CAnyDomain*>(value.DoGetInstance()));
}

// A section may hold passages of several streets; it takes the name of its longest one. A null
// section ends with an empty name, because GetPassageName clears its output before looking for a
// street.
void CCityNameStrategy::GetSectionName(CRouteEdge* section, CString& name) {
  GetPassageName(section ? section->GetLongestPassage() : nullptr, m_NameBuffer);
  name = m_NameBuffer;
}

// A node is a switch when the passage leaving it has another street than the one arriving. The
// leaving passage is stored on the following node, so the flag is always written one node back.
// With streets 7, 7, 9 on the passages to nodes 1, 2 and 3, nodes 0 and 1 get false, node 2 gets
// true, and node 3 gets true as the last node.
bool CCityNameStrategy::MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  if (n == 0) return true;
  CRouteNode* prev = nodes.GetAt(0);
  int32_t street = 0;
  if (n > 1)
    if (CGraphEdge* first = nodes.GetAt(1)->GetPrevPassage()) street = GetStreetID(first);
  for (uint32_t i = 1; i < n; ++i) {
    CGraphEdge* passage = nodes.GetAt(i)->GetPrevPassage();
    // A node without a passage does not become the previous one, so the next comparison is still
    // written to the last node that had a passage, or to the start node.
    if (!passage) continue;
    const int32_t own = GetStreetID(passage);
    prev->SetAtributeSwitch(street != own);
    prev = nodes.GetAt(i);
    street = own;
  }
  nodes.GetAt(n - 1)->SetAtributeSwitch(true);
  return true;
}

// Turn types 8 and 9 are the slight turns TurnTypeOf gives at forks of type 2 and 3. Two of the
// four pairings are dropped to 0 here; 8 at type 2 and 9 at type 3 remain manoeuvres.
bool CCityNameStrategy::RefineManoeuvres(CPtrArray<CRouteNode>& nodes) {
  for (uint32_t i = 1; i < nodes.GetCount(); ++i) {
    CRouteNode* node = nodes.GetAt(i);
    const int32_t turn = node->GetTurnType(), crossroad = node->GetCrossroadType();
    if ((turn == 8 && crossroad == 3) || (turn == 9 && crossroad == 2)) node->SetTurnType(0);
  }
  return true;
}

// Answers 2 or 3 by the side on which the other edge lies, and 1 whenever no side can be told:
// missing arguments, more than two edges, different streets, an edge without points, or a point
// that falls on neither side.
int32_t CCityNameStrategy::GetForkType(CGraphNode* node, CGraphEdge* passage) {
  if (!node || !passage || node->GetTopoEdgeCount() > 2) return 1;
  CGraphEdge* other = passage;
  for (uint32_t i = 0; i < node->GetTopoEdgeCount() && i < 2; ++i)
    if (CGraphEdge* edge = node->GetGraphEdge(i); edge && edge != passage) {
      other = edge;
      break;
    }
  if (other != passage && GetStreetID(other) != GetStreetID(passage)) return 1;
  TCoord px = 0, py = 0, qx = 0, qy = 0, rx = 0, ry = 0;
  const uint32_t own = passage->GetPointCount(), others = other->GetPointCount();
  if (own == 0 || others == 0) return 1;
  passage->GetPoint(0, px, py);
  passage->GetPoint(own - 1, qx, qy);
  other->GetPoint(others - 1, rx, ry);
  // The line runs from the first to the last point of the passage, and the last point of the other
  // edge is tested against it. Points between the ends play no part, so a bend in either edge does
  // not change the answer.
  switch (CPoints::DotToLine(px, py, qx, qy, rx, ry)) {
    case -1:
      return 3;
    case 1:
      return 2;
    default:
      return 1;
  }
}

// Starts a new coarse section whenever the street of the longest passage changes. Longest passages
// on streets 7, 7, 9, 7 give three coarse sections, as only neighbours are compared. A section
// without a longest passage always starts a new one.
CRouteEx* CCityNameStrategy::GroupSections(CRoute* route, CRouteEx& result) {
  result.Reset();
  int32_t street = -1;
  for (int32_t i = 0; route && i < route->GetItemCount(); ++i) {
    CAnyObject* item = route->GetItem(i);
    if (!CRouteEdge::IsRouteEdge(item)) {
      result.AddNode(item);
      continue;
    }
    auto* section = static_cast<CRouteEdge*>(item);
    CGraphEdge* longest = section->GetLongestPassage();
    const int32_t own = longest ? GetStreetID(longest) : -1;
    if (!longest || own != street) {
      result.CloseSection();
      street = own;
    }
    result.AppendSection(section);
  }
  // Names wait for a second pass because the longest passage of a coarse section is known only
  // after all its sections have been appended.
  for (int32_t i = 0; i < result.GetItemCount(); ++i)
    if (CAnyObject* item = result.GetItem(i); CRouteEdge::IsRouteEdge(item)) {
      auto* coarse = static_cast<CRouteEdge*>(item);
      GetPassageName(coarse->GetLongestPassage(), coarse->GetName());
    }
  return &result;
}

// --- country ---

void CCountryNameStrategy::SetMapView(CMapView* view) { SetLengths(this, view, 500.0, 150.0); }

// The text is cleared before the fallback because LoadGraphText leaves it unchanged when it cannot
// load; the node then has an empty name rather than remains of the failed inscription.
void CCountryNameStrategy::NodeName(CGraphNode* node, CString& text) {
  if (!node || !node->GetInscription(text)) {
    text.Clear();
    LoadGraphText(text, kCrossroadText);
  }
}

void CCountryNameStrategy::JoinNames(CGraphNode* from, CGraphNode* to, CString& name) {
  m_FromName.Clear();
  m_ToName.Clear();
  NodeName(from, m_FromName);
  NodeName(to, m_ToName);
  name = m_FromName;
  name += kNameSeparator;
  name += m_ToName;
}

// The ends are those of the real edge, so a temporary edge gets the name of the whole passage it
// stands for.
void CCountryNameStrategy::GetPassageName(CGraphEdge* passage, CString& name) {
  CGraphEdge* real = GetRealPassage(passage);
  if (!real) {
    name.Clear();
    return;
  }
  JoinNames(real->GetNodeFrom(), real->GetNodeTo(), name);
}

void CCountryNameStrategy::GetSectionName(CRouteEdge* section, CString& name) {
  if (section)
    JoinNames(section->GetNodeFrom(), section->GetNodeTo(), m_NameBuffer);
  else
    m_NameBuffer.Clear();
  name = m_NameBuffer;
}

// Unlike the base method, this uses the inscription of the node itself and ignores the route. The
// inscription goes into a local text first, so the caller's name stays as it was when the node is
// null or has none.
void CCountryNameStrategy::GetAheadSectionName(CRoute*, CRouteNode* node, CString& name) {
  CString text;
  if (node && node->GetInscription(text)) name = text;
}

CRouteEx* CCountryNameStrategy::GroupSections(CRoute* route, CRouteEx& result) {
  return GroupBySettlements(route, result, false);
}

bool CCountryNameStrategy::MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  if (n < 3) return true;
  nodes.GetAt(0)->SetAtributeSwitch(true);
  nodes.GetAt(n - 1)->SetAtributeSwitch(true);
  // Holds the last settlement marked. Nodes outside settlements do not reset it, so leaving a
  // settlement and coming back to it is no new switch: A, A, none, A, B gives true, false, false,
  // false, true.
  CSettlement* last = nullptr;
  for (uint32_t i = 1; i < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    CSettlement* settlement = SettlementAt(node);
    const bool changes = settlement && settlement != last;
    node->SetAtributeSwitch(changes);
    if (changes) last = settlement;
  }
  return true;
}

// Clears a crossroad of type 1 that the route passes on a road of unchanged priority when the side
// roads are all less important. The node examined is the previous one, because its leaving passage
// is stored on the current node; the last node is therefore never changed.
bool CCountryNameStrategy::RefineManoeuvres(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  if (n == 0) return true;
  CRouteNode* prev = nodes.GetAt(0);
  for (uint32_t i = 1; i < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    CGraphEdge* in = prev->GetPrevPassage();
    CGraphEdge* out = node->GetPrevPassage();
    if (in && out && prev->GetCrossroadType() == 1 && out->GetPriority(true) == in->GetPriority(true) &&
        IsMinorCrossroad(prev->GetRealNode(), in, out)) {
      prev->SetCrossroadType(0);
      prev->SetTurnType(0);
    }
    prev = node;
  }
  return true;
}

// The crossroad is minor when every other edge has a larger priority number than the leaving
// passage. With 3 for the leaving passage, a side edge of 5 is ignored, while one of 3 or 2 keeps
// the crossroad.
bool CCountryNameStrategy::IsMinorCrossroad(CGraphNode* node, CGraphEdge* in, CGraphEdge* out) {
  if (!node || !in || !out) return false;
  CPolyline* inLine = in->GetPolyline();
  CPolyline* outLine = out->GetPolyline();
  const uint16_t main = out->GetPriority(true);
  for (uint32_t i = 0; i < node->GetTopoEdgeCount(); ++i) {
    CGraphEdge* edge = node->GetGraphEdge(i);
    if (!edge) continue;
    CPolyline* line = edge->GetPolyline();
    // Edges are matched by polyline and not by pointer, so another edge object over the same line
    // as the arriving or leaving passage is not taken for a side road.
    if (line != inLine && line != outLine && edge->GetPriority(true) <= main) return false;
  }
  return true;
}

// --- hybrid ---

CHybridNameStrategy::~CHybridNameStrategy() { m_Run.Clear(); }

bool CHybridNameStrategy::IsCityPassage(CGraphEdge* passage) {
  if (!passage) return false;
  const int32_t street = CCityNameStrategy::GetStreetID(passage);
  return street != kNoStreet && street != kCountryStreet;
}

// The last passage that is not short decides for the whole section, so a short piece at its end
// has no say. With a short length of 100, a city passage of 300, a country one of 250 and a city
// one of 40 make a country section. If all are short, the first passage decides.
bool CHybridNameStrategy::IsCitySection(CRouteEdge* section) {
  CArray<CGraphEdge>* passages = section ? section->GetPassages() : nullptr;
  const uint32_t count = passages ? passages->GetCount() : 0;
  if (count == 0) return false;
  for (uint32_t i = count; i-- > 0;) {
    CGraphEdge* passage = passages->IsExist(i) ? passages->GetAt(i) : nullptr;
    if (passage && GetRoundedLength(passage) >= m_ShortLength) return IsCityPassage(passage);
  }
  return IsCityPassage(passages->IsExist(0u) ? passages->GetAt(0) : nullptr);
}

void CHybridNameStrategy::SetGraph(CGeoGraph* graph) {
  // The inner strategies live inside this one: the guard covers their changes too.
  CModificator guard(this);
  // Each inner strategy keeps its own graph pointer, and the city one finds the edge class through
  // it. Setting only the outer pointer would leave its street lookups without a class.
  CNameStrategy::SetGraph(graph);
  m_CityNameStrategy.SetGraph(graph);
  m_CountryNameStrategy.SetGraph(graph);
}

void CHybridNameStrategy::SetMapView(CMapView* view) {
  CModificator guard(this);
  m_CityNameStrategy.SetMapView(view);
  m_CountryNameStrategy.SetMapView(view);
  // The inner strategies have just set their own short lengths, 52 and 500 metres. This one, 100
  // metres, serves the hybrid's own tests, such as IsCitySection.
  SetLengths(this, view, 100.0, 150.0);
}

void CHybridNameStrategy::GetPassageName(CGraphEdge* passage, CString& name) {
  if (IsCityPassage(passage))
    m_CityNameStrategy.GetPassageName(passage, name);
  else
    m_CountryNameStrategy.GetPassageName(passage, name);
}

CAnyObject* CHybridNameStrategy::GetPassageStreet(CGraphEdge* passage) {
  return IsCityPassage(passage) ? m_CityNameStrategy.GetPassageStreet(passage) : nullptr;
}

void CHybridNameStrategy::GetSectionName(CRouteEdge* section, CString& name) {
  if (IsCitySection(section))
    m_CityNameStrategy.GetSectionName(section, name);
  else
    m_CountryNameStrategy.GetSectionName(section, name);
}

CRouteEx* CHybridNameStrategy::GroupSections(CRoute* route, CRouteEx& result) {
  return GroupBySettlements(route, result, true);
}

// Marks one run by the rules of its kind and empties it for the next. A single node is marked
// directly, since the country strategy returns without marking anything below three nodes.
void CHybridNameStrategy::FinishRun(bool city) {
  if (m_Run.GetCount() == 1)
    m_Run.GetAt(0)->SetAtributeSwitch(true);
  else if (city)
    m_CityNameStrategy.MarkAttributeSwitches(m_Run);
  else
    m_CountryNameStrategy.MarkAttributeSwitches(m_Run);
  m_Run.Clear();
}

// Cuts the nodes into runs whose arriving passages are all city or all country. If nodes 1 to 5
// are reached over city, city, country, country, country, the runs are 1-2 and 3-5. Node 0 has no
// part in a run and is marked on its own.
bool CHybridNameStrategy::MarkAttributeSwitches(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  m_Run.Clear();
  if (n == 0) return true;
  nodes.GetAt(0)->SetAtributeSwitch(true);
  if (n == 1) return true;
  bool city = IsCityPassage(nodes.GetAt(1)->GetPrevPassage());
  for (uint32_t i = 1; i < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    if (IsCityPassage(node->GetPrevPassage()) != city) {
      // The node where the kind changes already lies in the old run, as it was reached over the
      // old kind; the current node opens the new run. A run is thus never empty when it is
      // finished.
      FinishRun(city);
      city = !city;
    }
    m_Run.Append(node);
  }
  FinishRun(city);
  // This must follow the last run: the country rules clear the flag of a final node that enters no
  // new settlement.
  nodes.GetAt(n - 1)->SetAtributeSwitch(true);
  return true;
}

bool CHybridNameStrategy::RefineManoeuvres(CPtrArray<CRouteNode>& nodes) {
  // The country clean-up runs over the whole list, city stretches included; the city strategy's
  // own is not called.
  return m_CountryNameStrategy.RefineManoeuvres(nodes);
}

// The order is city, country, then the common part. ReadForm takes them in the same order, so the
// two must be changed together.
bool CHybridNameStrategy::ObjectToBuffer(CStream* stream) {
  return stream && m_CityNameStrategy.ObjectToBuffer(stream) && m_CountryNameStrategy.ObjectToBuffer(stream) &&
         CNameStrategy::ObjectToBuffer(stream);
}

bool CHybridNameStrategy::ReadForm(CStream* stream) {
  return m_CityNameStrategy.ObjectFromBuffer(stream) && m_CountryNameStrategy.ObjectFromBuffer(stream) &&
         CNameStrategy::ReadForm(stream);
}

bool CHybridNameStrategy::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // A scratch strategy takes the whole form first, so a cut form changes nothing here.
  const uint32_t start = stream->GetPosition();
  bool whole;
  {
    // The scratch must be of this class to consume the same layout. It calls ReadForm because
    // ObjectFromBuffer would create a further scratch each time without end.
    CPtr<CHybridNameStrategy> scratch(new CHybridNameStrategy);
    whole = scratch->ReadForm(stream);
  }
  // Puts the stream back for the second, real read. After a failed trial it also leaves the stream
  // where the caller had it.
  stream->Seek(start);
  return whole && ReadForm(stream);
}

uint32_t CHybridNameStrategy::GetPreferredSize() {
  return m_CityNameStrategy.GetPreferredSize() + m_CountryNameStrategy.GetPreferredSize() +
         CNameStrategy::GetPreferredSize();
}

}  // namespace gnx
