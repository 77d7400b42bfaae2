// The route naming pipeline (route nodes from paths, sections, legs joined) and the
// manoeuvre classification of route nodes: crossroad and turn types, short runs, U-turn
// sides and long turns.
#include "gnxgraph/name_strategy.h"

#include <cfloat>
#include <cmath>

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_edge.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/points.h"

namespace gnx {

namespace {

// Below it a change of direction is no turn; between it and kSlight a slight one at a
// fork; beyond kUTurn a U-turn.
constexpr double kSlight = 7.0;
constexpr double kUTurn = 160.0;

}  // namespace

GNX_MEMBER_TABLE(CNameStrategy) {
  static const TMemberOffset k[] = {GNX_MEMBER(CNameStrategy, m_ForeignKey), GNX_MEMBER(CNameStrategy, m_Graph),
                                    GNX_MEMBER(CNameStrategy, m_ShortLength),
                                    GNX_MEMBER(CNameStrategy, m_LongTurnLength)};
  // The number must equal the entries listed in k, so a new member changes both.
  return {k, 4};
}

CNameStrategy::~CNameStrategy() {
  m_InEdges.Clear();
  m_Nodes.Clear();
  m_Sections.Clear();
  m_RouteSections.Clear();
  m_ForeignObjects.Clear();
  m_Graph.DoSetInstance(nullptr);
}

// Key, graph, short length and long turn length are written in the order ReadForm expects.
bool CNameStrategy::ObjectToBuffer(CStream* stream) {
  if (!stream || !m_ForeignKey.ObjectToBuffer(stream) || !m_Graph.ObjectToBuffer(stream)) return false;
  stream->WriteU32(m_ShortLength);
  stream->WriteU32(m_LongTurnLength);
  return true;  // the plain object's part is empty
}

// Fills the members directly and may stop halfway, so it is run on a scratch object before it
// touches a live one.
bool CNameStrategy::ReadForm(CStream* stream) {
  if (!m_ForeignKey.ObjectFromBuffer(stream) || !m_Graph.ObjectFromBuffer(stream)) return false;
  return stream->ReadU32(m_ShortLength) && stream->ReadU32(m_LongTurnLength) && !stream->IsUnderflow();
}

bool CNameStrategy::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // A scratch strategy takes the whole form first, so a cut form changes nothing here.
  const uint32_t start = stream->GetPosition();
  bool whole;
  {
    // The scratch reads only the common form. A strategy that stores more has to override
    // ObjectFromBuffer with a scratch of its own class, as CHybridNameStrategy does.
    CPtr<CNameStrategy> scratch(new CNameStrategy);
    whole = scratch->ReadForm(stream);
  }
  stream->Seek(start);
  return whole && ReadForm(stream);
}

uint32_t CNameStrategy::GetPreferredSize() {
  return m_ForeignKey.GetPreferredSize() + 8 + 4 + 4 + CAnyObject::GetPreferredSize();
}

// A null path leaves the list empty, and the call then returns null.
CRoute* CNameStrategy::CreateRoute(CPath* path) {
  CPtrArray<CPath> paths;
  if (path) paths.Append(path);
  CRoute* route = CreateRoute(paths);
  paths.Clear();
  return route;
}

// Builds the sections of each path in turn and joins them into one new route, which is handed to
// the caller. If any stage fails for any path, the result is null and the paths are not cleared;
// sections collected so far stay in the member until the next call clears it.
CRoute* CNameStrategy::CreateRoute(CPtrArray<CPath>& paths) {
  m_RouteSections.Clear();
  if (paths.GetCount() == 0) return nullptr;
  for (uint32_t i = 0; i < paths.GetCount(); ++i) {
    m_Nodes.Clear();
    m_Sections.Clear();
    // The order matters. Turn angles are judged by the switches and crossroad types, merging needs
    // both, and merged turns need the short counts that merging sets. U-turns are corrected before
    // long turns, because a 7 changed to 5 may still become a 6. Sections come last, since they
    // are cut at the nodes that are still breaks.
    if (!CreateNodes(paths.GetAt(i), m_Nodes) || !MarkAttributeSwitches(m_Nodes) ||
        !SetCrossroadsAndTurns(m_Nodes) || !MergeShortSections(m_Nodes) || !SetMergedTurns(m_Nodes) ||
        !CorrectUTurns(m_Nodes) || !SetLongTurns(m_Nodes) || !RefineManoeuvres(m_Nodes) ||
        !CreateSections(m_Nodes, m_Sections))
      return nullptr;
    JoinSections(m_RouteSections, m_Sections);
  }
  const uint32_t count = m_RouteSections.GetCount();
  // Only the very last node of the joined route gets type 1; the ends of earlier paths are joints
  // and keep their type.
  if (count > 0)
    if (auto* finish = dynamic_cast<CRouteNode*>(m_RouteSections.GetAt(count - 1)->GetNodeTo()))
      finish->SetTurnType(1);
  auto* route = new CRoute;
  route->SetNameStrategy(this);
  route->SetSections(m_RouteSections);
  for (uint32_t i = 0; i < paths.GetCount(); ++i)
    if (CPath* path = paths.GetAt(i)) path->Clear();
  m_RouteSections.Clear();
  m_Nodes.Clear();
  m_Sections.Clear();
  return route;
}

// Makes one node more than there are edges, each holding the passage that arrives at it: three
// edges give a start, two middle nodes and a finish. The later stages rely on this, finding the
// passage that leaves node i on node i + 1. The path's own end nodes are reused when they are
// route nodes.
bool CNameStrategy::CreateNodes(CPath* path, CPtrArray<CRouteNode>& nodes) {
  if (!path) return false;
  const uint32_t n = path->GetEdgeCount();
  auto* first = dynamic_cast<CRouteNode*>(path->GetNodeFrom());
  nodes.Append(first ? first : CreateRouteNode());
  for (uint32_t i = 0; i + 1 < n; ++i) {
    CGraphEdge* edge = path->GetEdge(i);
    CRouteNode* node = CreateRouteNode();
    if (edge) node->SetRealNode(edge->GetNodeTo());
    node->SetPrevPassage(edge);
    nodes.Append(node);
  }
  auto* last = dynamic_cast<CRouteNode*>(path->GetNodeTo());
  if (!last) last = CreateRouteNode();
  if (n > 0) last->SetPrevPassage(path->GetEdge(n - 1));
  nodes.Append(last);
  return nodes.GetCount() >= 2;
}

// Collects passages until a node is a section break. With passages 1 to 4 and breaks at nodes 2
// and 4, the sections hold passages 1-2 and 3-4.
bool CNameStrategy::CreateSections(CPtrArray<CRouteNode>& nodes, CPtrArray<CRouteEdge>& sections) {
  const uint32_t n = nodes.GetCount();
  if (n == 0) return true;
  // The open section is held here until a break hands it to the list (or it is dropped).
  CPtr<CRouteEdge> open(new CRouteEdge);
  open->SetNodeFrom(nodes.GetAt(0));
  nodes.GetAt(0)->SetNextRouteEdge(open);
  for (uint32_t i = 1; i < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    open->AppendPassage(node->GetPrevPassage());
    if (!node->IsSectionBreak()) continue;
    open->SetNodeTo(node);
    node->SetPrevRouteEdge(open);
    sections.Append(open);
    // A new section is opened after every break, even the last. It reaches the list only at a
    // further break, so passages after the final break are not part of any section.
    open = new CRouteEdge;
    open->SetNodeFrom(node);
    node->SetNextRouteEdge(open);
  }
  return true;
}

// Moves the sections of one path behind those already in the route. The paths meet in two separate
// node objects, and the sections on both sides are made to share one of them.
void CNameStrategy::JoinSections(CPtrArray<CRouteEdge>& routeSections, CPtrArray<CRouteEdge>& sections) {
  if (sections.GetCount() == 0) return;
  if (routeSections.GetCount() == 0) {
    routeSections.CopyFrom(&sections);
    return;
  }
  CRouteEdge* last = routeSections.GetAt(routeSections.GetCount() - 1);
  CRouteEdge* first = sections.GetAt(0);
  CGraphNode* end = last->GetNodeTo();
  // A terminal node at the end of the earlier part is kept; otherwise the start node of the new
  // part becomes the joint.
  CGraphNode* joint = CTerminalRouteNode::IsTerminalRouteNode(end) ? end : first->GetNodeFrom();
  first->SetNodeFrom(joint);
  last->SetNodeTo(joint);
  for (uint32_t i = 0; i < sections.GetCount(); ++i) routeSections.Append(sections.GetAt(i));
  sections.Clear();
}

// When several rows match, the first found is taken; with no match the result is null. Each lookup
// discards the rows of the previous one.
CAnyObject* CNameStrategy::GetForeingObjectByDomain(CAnyDomain* value) {
  m_ForeignObjects.Clear();
  m_ForeignKey.GetChildRowsByFieldValue(value, m_ForeignObjects);
  return m_ForeignObjects.GetCount() > 0 ? m_ForeignObjects.DoGetInstance(0) : nullptr;
}

void CNameStrategy::SetMapView(CMapView*) {}

CRouteNode* CNameStrategy::CreateRouteNode() { return new CRouteNode; }

void CNameStrategy::SetGraph(CGeoGraph* graph) {
  CModificator guard(this);
  m_Graph.DoSetInstance(graph);
}

CGeoGraph* CNameStrategy::GetGraph() { return m_Graph.IsExist() ? m_Graph.Get() : nullptr; }

void CNameStrategy::SetShortLength(uint32_t length) {
  CModificator guard(this);
  m_ShortLength = length;
}

void CNameStrategy::SetLongTurnLength(uint32_t length) {
  CModificator guard(this);
  m_LongTurnLength = length;
}

void CNameStrategy::GetPassageName(CGraphEdge*, CString&) {}

void CNameStrategy::GetSectionName(CRouteEdge*, CString&) {}

CAnyObject* CNameStrategy::GetPassageStreet(CGraphEdge*) { return nullptr; }

// The name is built on the first request and kept in the section, so later calls reuse it. At a
// node with no next node, the caller's name is left as it was. A node that has a next node must
// also have a next section, as it is used without a test.
void CNameStrategy::GetAheadSectionName(CRoute* route, CRouteNode* node, CString& name) {
  if (!route || !route->GetNextNode(node)) return;
  CRouteEdge* section = node->GetNextRouteEdge();
  if (section->GetName().IsEmpty()) GetSectionName(section, section->GetName());
  name = section->GetName();
}

// Fills the result for the three coarse levels and returns it; for any other level it returns the
// given route itself and leaves the result untouched.
CRoute* CNameStrategy::CreateLeveledRoute(CRoute* route, CRouteEx& result, CRouteEx::TLevel level) {
  if (!route) return nullptr;
  const int32_t count = route->GetItemCount();
  switch (level) {
    case CRouteEx::kTerminalPoints:
      result.Reset();
      for (int32_t i = 0; i < count; ++i)
        if (CAnyObject* item = route->GetItem(i); CTerminalRouteNode::IsTerminalRouteNode(item)) result.AddNode(item);
      break;
    case CRouteEx::kLegs:
      result.Reset();
      for (int32_t i = 0; i < count; ++i) {
        CAnyObject* item = route->GetItem(i);
        if (CRouteEdge::IsRouteEdge(item))
          result.AppendSection(static_cast<CRouteEdge*>(item));
        else
          result.CloseSection();
      }
      break;
    case CRouteEx::kGroups:
      GroupSections(route, result);
      break;
    default:
      return route;
  }
  // Distance, name and line are taken from the full route, so they stay complete even at the level
  // that holds only terminal points.
  result.GetDistance().SetValue(route->GetDistance().GetValue());
  result.GetName() = route->GetName();
  result.Append(static_cast<CPolyline*>(route));
  return &result;
}

CRouteEx* CNameStrategy::GroupSections(CRoute* route, CRouteEx& result) {
  result.Reset();
  for (int32_t i = 0; route && i < route->GetItemCount(); ++i) {
    CAnyObject* item = route->GetItem(i);
    if (CRouteEdge::IsRouteEdge(item))
      result.AppendSection(static_cast<CRouteEdge*>(item));
    else
      result.AddNode(item);
  }
  return &result;
}

// A false result makes CreateRoute give up, so a strategy that is to build routes must override
// this.
bool CNameStrategy::MarkAttributeSwitches(CPtrArray<CRouteNode>&) { return false; }

bool CNameStrategy::RefineManoeuvres(CPtrArray<CRouteNode>&) { return true; }

int32_t CNameStrategy::GetForkType(CGraphNode*, CGraphEdge*) { return 1; }

// A passage without a line has length 0 and therefore counts as short under any threshold above
// zero.
uint32_t CNameStrategy::GetRoundedLength(CGraphEdge* passage) {
  CPolyline* line = passage ? passage->GetPolyline() : nullptr;
  return line ? static_cast<uint32_t>(RoundHalfAway(line->GetLength())) : 0;
}

CGraphEdge* CNameStrategy::GetRealPassage(CGraphEdge* edge) {
  return CTempEdge::IsTempEdge(edge) ? static_cast<CTempEdge*>(edge)->GetRealEdge() : edge;
}

bool CNameStrategy::SetCrossroadsAndTurns(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  // Every crossroad type first: the turn test reads them.
  for (uint32_t i = 1; i + 1 < n; ++i)
    nodes.GetAt(i)->SetCrossroadType(GetCrossroadType(nodes.GetAt(i), nodes.GetAt(i + 1)->GetPrevPassage()));
  // The start and finish are left out of both loops, since a turn needs a passage on each side.
  // The leaving passage is read from the following node.
  for (uint32_t i = 1; i + 1 < n; ++i) nodes.GetAt(i)->SetTurnType(GetTurnType(nodes.GetAt(i), nodes.GetAt(i + 1)));
  return true;
}

// Sorts a node by its edge count: 4 for a single edge, 1 for three or more, 0 when there is no
// real node or no edge. With exactly two edges it is a possible fork only if one of them points to
// the node, and GetForkType then decides between 1, 2 and 3.
int32_t CNameStrategy::GetCrossroadType(CRouteNode* node, CGraphEdge* out) {
  CGraphNode* real = node ? node->GetRealNode() : nullptr;
  if (!real) return 0;
  const uint32_t k = real->GetTopoEdgeCount();
  if (k == 0) return 0;
  if (k == 1) return 4;
  if (k >= 3) return 1;
  CGeoGraph* graph = GetGraph();
  if (!graph) return 0;
  m_InEdges.Clear();
  graph->GetEdgesPointedTo(real, m_InEdges);
  const uint32_t j = m_InEdges.GetCount();
  m_InEdges.Clear();
  return j == 1 ? GetForkType(real, out) : 0;
}

// Positive angles give 2, 5 or 8 and negative ones 4, 7 or 9; 0 means no turn. At crossroad type 1
// an angle of 33 is a turn (2) with an attribute switch, where the threshold is 30, but none
// without it, where it is 37. At a fork, -10 gives 9 and 5 gives 0. An angle of 170 gives 5, while
// exactly 160 is still 2.
int32_t CNameStrategy::TurnTypeOf(double angle, int32_t crossroad, bool attributeSwitch) {
  double threshold = DBL_MAX;
  bool slight = false;
  switch (crossroad) {
    case 0:
    case 4:
      threshold = 45.0;
      break;
    case 2:
    case 3:
      slight = true;
      [[fallthrough]];
    case 1:
      threshold = attributeSwitch ? 30.0 : 37.0;
      break;
    // An unknown crossroad type keeps the largest threshold, so no angle counts as a turn there.
    default:
      break;
  }
  const double size = std::fabs(angle);
  if (size < threshold) return slight && size >= kSlight ? (angle < 0 ? 9 : 8) : 0;
  if (size > kUTurn) return angle < 0 ? 7 : 5;
  return angle < 0 ? 4 : 2;
}

// Compares the direction at the end of the arriving passage with that at the start of the leaving
// one. The crossroad type and switch of the node must already be set, as they choose the
// threshold.
int32_t CNameStrategy::GetTurnType(CRouteNode* node, CRouteNode* next) {
  CGraphEdge* arriving = node ? node->GetPrevPassage() : nullptr;
  CGraphEdge* leaving = next ? next->GetPrevPassage() : nullptr;
  if (!arriving || !leaving) return 0;
  const double in = arriving->GetFinishAngle(m_ShortLength);
  const double out = leaving->GetStartAngle(m_ShortLength);
  // Keeps the difference positive across north: arriving at 350 and leaving at 20 gives 20 + 360 -
  // 350 = 30. GetAngle180 then prepares it for TurnTypeOf, which reads the side from the sign.
  const double d = out > in ? out - in : out + 360.0 - in;
  return TurnTypeOf(CAngle::GetAngle180(d), node->GetCrossroadType(), node->GetAtributeSwitch());
}

// Folds nodes reached over a short passage into the last node before them, the anchor, so that
// several close crossroads become one manoeuvre. If node 2 is a break and the passages to nodes 3
// and 4 are short, node 2 gets a count of 2 and the others -1. The finish is never folded.
bool CNameStrategy::MergeShortSections(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  if (n < 2) return true;
  CRouteNode* anchor = nodes.GetAt(1);
  for (uint32_t i = 2; i + 1 < n; ++i) {
    CRouteNode* b = nodes.GetAt(i);
    b->SetShortCount(0);
    const uint32_t length = GetRoundedLength(b->GetPrevPassage());
    // The anchor must itself be a section break; otherwise the current node becomes the anchor
    // although its passage is short.
    if (length < m_ShortLength && anchor->IsSectionBreak()) {
      anchor->SetShortCount(anchor->GetShortCount() + 1);
      // The anchor takes over the switch before it is cleared on the folded node, so a change of
      // street within the short run is not lost.
      if (b->GetAtributeSwitch()) anchor->SetAtributeSwitch(true);
      if (anchor->GetCrossroadType() != 4 && b->GetCrossroadType() != 0) anchor->SetCrossroadType(1);
      b->SetAtributeSwitch(false);
      b->SetTurnType(0);
      // A negative count marks a folded node, and the later stages skip it because they test for
      // counts above zero.
      b->SetShortCount(-1);
    } else {
      anchor = b;
    }
  }
  return true;
}

bool CNameStrategy::SetMergedTurns(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  for (uint32_t i = 1; i < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    const int32_t c = node->GetShortCount();
    // Node i + c + 1 is the first one after the folded nodes, and its arriving passage is the one
    // that leaves the merged manoeuvre. For node 2 with a count of 2 this is node 5, so the angle
    // spans the whole run.
    if (c > 0 && i + c + 1 < n) node->SetTurnType(GetTurnType(node, nodes.GetAt(i + c + 1)));
  }
  return true;
}

// Rechecks merged turns of type 7 and 2 by position, because the angle between the two passages
// alone does not show on which side the route comes back.
bool CNameStrategy::CorrectUTurns(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  for (uint32_t i = 1; i + 1 < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    const int32_t c = node->GetShortCount();
    const int32_t turn = node->GetTurnType();
    if ((turn != 7 && turn != 2) || c <= 0 || i + c + 1 >= n) continue;
    CRouteNode* next = nodes.GetAt(i + c + 1);
    TPoint a{node->GetX(), node->GetY()}, b = a, cFar{next->GetX(), next->GetY()}, d = cFar;
    node->GetRealPoint(b.x, b.y);
    a = b;
    node->GetPrevPassageFarPoint(a);
    next->GetRealPoint(d.x, d.y);
    cFar = d;
    next->GetPrevPassageFarPoint(cFar);
    // The line runs from the far point of the arriving passage to the node, and both ends of the
    // passage after the run are tested against it. Both at -1 change a 7 to 5, and both at 1
    // change a 2 to 7. If the sides differ, or a point is on the line, the turn stays.
    const auto s1 = CPoints::DotToLine(a.x, a.y, b.x, b.y, cFar.x, cFar.y);
    const auto s2 = CPoints::DotToLine(a.x, a.y, b.x, b.y, d.x, d.y);
    if (s1 == -1 && s2 == -1 && turn == 7)
      node->SetTurnType(5);
    else if (s1 == 1 && s2 == 1 && turn == 2)
      node->SetTurnType(7);
  }
  return true;
}

bool CNameStrategy::SetLongTurns(CPtrArray<CRouteNode>& nodes) {
  const uint32_t n = nodes.GetCount();
  for (uint32_t i = 1; i + 1 < n; ++i) {
    CRouteNode* node = nodes.GetAt(i);
    const int32_t c = node->GetShortCount();
    // Only a run with at least three folded nodes can become a long turn.
    if (c <= 2) continue;
    const uint32_t length = GetStretchLength(nodes, i, i + c);
    // Types 2 and 5 have long forms, 3 and 6; other turns keep their type at any length. The
    // length must exceed the limit, so one equal to it changes nothing.
    if (node->GetTurnType() == 2 && length > m_LongTurnLength) node->SetTurnType(3);
    if (node->GetTurnType() == 5 && length > m_LongTurnLength) node->SetTurnType(6);
  }
  return true;
}

// Adds the passages arriving at the nodes from first to last, both included, and stops early at
// the end of the list. Each length is rounded before it is added, as in the comparison with the
// short length.
uint32_t CNameStrategy::GetStretchLength(CPtrArray<CRouteNode>& nodes, uint32_t first, uint32_t last) {
  uint32_t sum = 0;
  for (uint32_t j = first; j <= last && j < nodes.GetCount(); ++j) sum += GetRoundedLength(nodes.GetAt(j)->GetPrevPassage());
  return sum;
}

}  // namespace gnx
