// The route: items, the section index, matching a moving position, distances, naming
// after the end points, drawing and the stored form.
#include "gnxgraph/route.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "gnx/modificator.h"
#include "gnx/query_context.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_index.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "library/entry.h"

namespace gnx {

// Keeps a route as one ordered list of sections and terminal nodes, together with a joined line of
// all section points. SetSections builds both, and the list then feeds naming, distances, drawing
// and the spatial index, which is made on first use. Matching a moving position first fills
// m_Candidates from that index and then chooses among them by distance, heading or the section
// being travelled. Whatever replaces the items must also drop the index and the candidates, as
// SetSections and ObjectFromBuffer do. The stored form is written and read in one fixed field
// order.
GNX_MEMBER_TABLE(CRoute) {
  static const TMemberOffset k[] = {GNX_MEMBER(CRoute, Name),
                                    GNX_MEMBER(CRoute, Comment),
                                    GNX_MEMBER(CRoute, Time),
                                    GNX_MEMBER(CRoute, m_Distance),
                                    GNX_MEMBER(CRoute, m_Items),
                                    // Described as the index itself, held here through a
                                    // counted pointer: the reflective walk must not take the
                                    // pointer for an embedded object.
                                    GNX_PHANTOM(m_GeoIndex),
                                    GNX_MEMBER(CRoute, m_GeoTools),
                                    GNX_MEMBER(CRoute, m_NameStrategy)};
  return {k, 8};
}

namespace {

constexpr auto kMeets = CQueryContext::opIntersect;

// DBL_MAX stands for an unknown heading; infinities and NaN are treated alike.
bool IsNoHeading(double heading) { return !std::isfinite(heading) || heading >= DBL_MAX; }

TCoord Held(int64_t v) { return static_cast<TCoord>(std::clamp<int64_t>(v, -32768, 32767)); }

// The styles' part of the form, in the styles' own form; a cut one fails.
bool WriteTools(CGeoTools& tools, CStream* stream) { return tools.ObjectToBuffer(stream); }
bool ReadTools(CGeoTools& tools, CStream* stream) { return tools.ObjectFromBuffer(stream) && !stream->IsUnderflow(); }

// The compass bearing of a section's chord, first point to last.
double Bearing(CRouteEdge* section) { return CAngle::GetAngle360(90.0 - section->GetAngle(true)); }

}  // namespace

CRoute::CRoute() = default;

CRoute::~CRoute() {
  // The candidates and the index refer to sections, so they are let go while m_Items still holds
  // those sections.
  m_Candidates.Clear();
  m_GeoIndex = nullptr;
  m_NameStrategy.DoSetInstance(nullptr);
}

void CRoute::EnlargeBitmaps() { EnlargeRouteMarkers(GraphModule()); }

bool CRoute::GetInscription(CString& text) {
  text = Name;
  return true;
}

CNameStrategy* CRoute::GetNameStrategy() {
  return m_NameStrategy.IsExist() ? dynamic_cast<CNameStrategy*>(m_NameStrategy.Get()) : nullptr;
}

void CRoute::SetNameStrategy(CNameStrategy* strategy) {
  CModificator guard(this);
  m_NameStrategy.DoSetInstance(strategy);
}

// Without a strategy name keeps what the caller put in it.
void CRoute::GetAheadSectionName(CRouteNode* node, CString& name) {
  if (CNameStrategy* strategy = GetNameStrategy()) strategy->GetAheadSectionName(this, node, name);
}

// --- items ---

CAnyObject* CRoute::GetItem(int32_t i) {
  // A negative index turns into a huge unsigned one (-1 into 4294967295) and fails the same bound
  // as an index past the end.
  const uint32_t at = static_cast<uint32_t>(i);
  return at < m_Items.GetCount() && m_Items.IsExist(at) ? m_Items.GetAt(at) : nullptr;
}

void CRoute::GetItemName(CAnyObject* item, CString& name) {
  name.Clear();
  if (!item) return;
  // The type test comes before the static_cast, which checks nothing itself.
  if (CTerminalRouteNode::IsTerminalRouteNode(item)) {
    static_cast<CTerminalRouteNode*>(item)->GetInscription(name);
    return;
  }
  auto* section = dynamic_cast<CRouteEdge*>(item);
  if (!section) return;
  // The strategy is asked when the section has no name yet. It is handed the section's own name to
  // fill, so a later call finds it there and skips the strategy.
  if (section->GetName().IsEmpty())
    if (CNameStrategy* strategy = GetNameStrategy()) strategy->GetSectionName(section, section->GetName());
  name = section->GetName();
}

int32_t CRoute::GetTerminalNodetCount() {
  int32_t count = 0;
  for (uint32_t i = 0; i < m_Items.GetCount(); ++i) count += CTerminalRouteNode::IsTerminalRouteNode(GetItem(i));
  return count;
}

CTerminalRouteNode* CRoute::GetTerminalNode(int32_t k) {
  if (k < 0) return nullptr;
  for (uint32_t i = 0; i < m_Items.GetCount(); ++i) {
    CAnyObject* item = GetItem(static_cast<int32_t>(i));
    // The && lets k count down on terminals alone, so sections in between don't use it up: k = 1
    // passes the first terminal and returns the second.
    if (CTerminalRouteNode::IsTerminalRouteNode(item) && k-- == 0) return static_cast<CTerminalRouteNode*>(item);
  }
  return nullptr;
}

// Goes through the links of node and section, not through m_Items, so it also reaches crossroad
// nodes that are not items. The last node has no next section and gives null.
CRouteNode* CRoute::GetNextNode(CRouteNode* node) {
  CRouteEdge* next = node ? node->GetNextRouteEdge() : nullptr;
  return next ? dynamic_cast<CRouteNode*>(next->GetNodeTo()) : nullptr;
}

void CRoute::SetNameByPoints() {
  const int32_t count = GetTerminalNodetCount();
  if (count == 0) return;
  // The terminal's own inscription tests for a name object: an empty reference would
  // otherwise make and store an empty object with the route.
  CString first, last;
  GetTerminalNode(0)->GetInscription(first);
  // A route with a single terminal reads the same one twice and is named "A - A".
  GetTerminalNode(count - 1)->GetInscription(last);
  first += u" - ";
  first += last;
  Name = first;
}

// Rebuilds items, line and terminal numbers from the sections in travel order. Sections S1, S2, S3
// from A, with terminals B after S2 and C after S3, give the items A, S1, S2, B, S3, C, with A, B,
// C numbered 0, 1, 2. An empty list leaves the route as it was.
void CRoute::SetSections(CPtrArray<CRouteEdge>& sections) {
  if (sections.GetCount() == 0) return;
  CModificator guard(this);
  m_Items.Clear();
  // Candidates and index describe the old sections. Kept, they would let matching return sections
  // that no longer belong to the route.
  m_Candidates.Clear();
  m_GeoIndex = nullptr;
  GetPoints()->Clear();
  uint32_t terminal = 0;
  if (CRouteEdge* first = sections.GetAt(0))
    if (CGraphNode* start = first->GetNodeFrom()) {
      start->SetIndex(terminal++);
      m_Items.Append(start);
    }
  // Number 0 belongs to the start even when there is no start node, so the next terminal is 1
  // either way.
  if (terminal == 0) terminal = 1;
  for (uint32_t i = 0; i < sections.GetCount(); ++i) {
    CRouteEdge* section = sections.GetAt(i);
    if (!section) continue;
    m_Items.Append(section);
    // The first section gives the empty route line all of its points.
    if (GetPoints()->GetCount() == 0)
      Append(static_cast<CPolyline*>(section));
    else
      UniteLinesByEnds(this, section);
    // A node that is not a terminal gets no item of its own and stays reachable through its
    // sections.
    CGraphNode* end = section->GetNodeTo();
    if (CTerminalRouteNode::IsTerminalRouteNode(end)) {
      end->SetIndex(terminal++);
      m_Items.Append(end);
    }
  }
}

// Adds to passages without clearing it, in travel order, and skips holes in a section's list.
void CRoute::GetPassages(CArray<CGraphEdge>& passages) {
  for (uint32_t i = 0; i < m_Items.GetCount(); ++i) {
    CAnyObject* item = GetItem(static_cast<int32_t>(i));
    if (!CRouteEdge::IsRouteEdge(item)) continue;
    CArray<CGraphEdge>* own = static_cast<CRouteEdge*>(item)->GetPassages();
    for (uint32_t k = 0; own && k < own->GetCount(); ++k)
      if (own->IsExist(k)) passages.Append(own->GetAt(k));
  }
}

// Built once and then reused until m_GeoIndex is set to null. Terminal nodes are left out, which
// is why InternalPaint walks the items for them.
CGeoIndex* CRoute::GetGeoIndex() {
  if (!m_GeoIndex.IsExist()) {
    m_GeoIndex = new CGeoIndex;
    for (uint32_t i = m_Items.GetCount(); i-- > 0;) {
      CAnyObject* item = GetItem(static_cast<int32_t>(i));
      if (CRouteEdge::IsRouteEdge(item)) m_GeoIndex->Append(item, 0xFFFFFFFFu, false);
    }
  }
  return m_GeoIndex.Get();
}

// --- matching ---

bool CRoute::CollectCandidates(TPoint* position, int32_t radius) {
  // Cleared before the null test, so a failed call leaves no candidates from an earlier position.
  m_Candidates.Clear();
  if (!position) return false;
  // The 64-bit radius keeps the sums below from overflowing before Held clamps them: 32000 + 1000
  // gives an edge at 32767.
  const int64_t r = radius;
  CRect square(Held(position->x - r), Held(position->y - r), Held(position->x + r), Held(position->y + r));
  return GetGeoIndex()->SelectByRect(&square, &m_Candidates, kMeets);
}

// Needs a position that is not null, which a successful CollectCandidates has already checked. The
// cast relies on the index holding route sections alone.
CRouteEdge* CRoute::Nearest(TPoint* position) {
  return static_cast<CRouteEdge*>(GetNearestItem(&m_Candidates, *position));
}

CRouteEdge* CRoute::BestBearing(double heading) { return static_cast<CRouteEdge*>(GetItemByAngle(&m_Candidates, heading)); }

CRouteEdge* CRoute::GetNearestEdgeConsideringMoving(TPoint* position, int32_t radius, CRouteNode* node,
                                                    double heading) {
  // 1-3: the nearest candidate at the first fix or when the current section is gone.
  if (!CollectCandidates(position, radius)) return nullptr;
  if (!node) return Nearest(position);
  CRouteEdge* current = node->GetPrevRouteEdge();
  // When the current section is no longer among the candidates, the position has left it and
  // nearness decides again.
  if (!current || !m_Candidates.IsExist(current)) return Nearest(position);
  // 4: no crossroad ahead.
  if (node->GetCrossroadType() != 0) {
    // 5-6: near either end of the current section the nearest one decides.
    uint32_t toEnd = 0, toStart = 0;
    // Without a projection the distance comes in coordinate units, the same units as radius.
    current->GetDistanceInMetersToEndPoint(position, toEnd, nullptr);
    // The two limits differ: with radius 50, nearness decides within 25 of the section's end or
    // within 50 of its start. Between them the heading decides, or the current section stays if
    // there is none.
    if (toEnd < static_cast<uint32_t>(radius / 2)) return Nearest(position);
    current->GetDistanceInMetersToStartPoint(position, toStart, nullptr);
    if (toStart < static_cast<uint32_t>(radius)) return Nearest(position);
  }
  // 7
  return IsNoHeading(heading) ? current : BestBearing(heading);
}

// Takes no account of the section travelled so far. With a heading it returns the nearest section
// that agrees with it, or the nearest of all if none does; without one, distance alone decides.
CRouteEdge* CRoute::GetNearestEdgeConsideringAngle(TPoint* position, int32_t radius, double heading) {
  if (!CollectCandidates(position, radius)) return nullptr;
  if (IsNoHeading(heading)) {
    CRouteEdge* best = nullptr;
    double bestDistance = DBL_MAX;
    for (uint32_t k = m_Candidates.GetCount(); k-- > 0;) {
      CRouteEdge* section = m_Candidates.GetAt(k);
      double d = DBL_MAX;
      // The square only preselects. A section that Identify does not find within radius is passed
      // over, so the result can be null although there were candidates.
      if (!section || !section->Identify(position->x, position->y, radius, &d)) continue;
      if (d < bestDistance || !best) {
        best = section;
        bestDistance = d;
      }
    }
    return best;
  }
  // Sorting first means the loop can stop at the first agreeing section, which is then also the
  // nearest agreeing one.
  SortByDistance(&m_Candidates, *position);
  // Folded at 0/360: heading 350 and bearing 10 differ by 20, not 340.
  for (uint32_t k = 0; k < m_Candidates.GetCount(); ++k) {
    CRouteEdge* section = m_Candidates.GetAt(k);
    if (section && HeadingDifference(heading, Bearing(section)) < kAgreeingDifference) return section;
  }
  return m_Candidates.GetCount() > 0 ? m_Candidates.GetAt(0) : nullptr;
}

// --- distances ---

double CRoute::GetRouteDistanceInMeters(CAnyObject* item, CAnyProjection* projection) {
  if (!item) return 0.0;
  uint32_t k = 0;
  while (k < m_Items.GetCount() && GetItem(static_cast<int32_t>(k)) != item) ++k;
  if (k == m_Items.GetCount()) return 0.0;
  double sum = 0.0;
  for (uint32_t i = 0; i <= k; ++i) {
    CAnyObject* at = GetItem(static_cast<int32_t>(i));
    if (CRouteEdge::IsRouteEdge(at)) sum += static_cast<CRouteEdge*>(at)->GetLengthInMeters(projection);
  }
  return sum;
}

// Adds section lengths from the finish back to the section that begins at node. With sections of
// 100 and 50, the node between them gives 50 and the start gives 150.
double CRoute::GetRemainDistanceInMeters(CRouteNode* node, CAnyProjection* projection) {
  const int32_t terminals = GetTerminalNodetCount();
  if (!node || (terminals > 0 && GetTerminalNode(terminals - 1) == node)) return 0.0;
  double sum = 0.0;
  for (uint32_t i = m_Items.GetCount(); i-- > 0;) {
    CAnyObject* item = GetItem(static_cast<int32_t>(i));
    if (!CRouteEdge::IsRouteEdge(item)) continue;
    auto* section = static_cast<CRouteEdge*>(item);
    sum += section->GetLengthInMeters(projection);
    if (section->GetNodeFrom() == node) return sum;
  }
  // No section begins at node, so the sum of the whole route is dropped.
  return 0.0;
}

// Measures the joined line as a whole instead of adding up sections. Without a projection the
// stored distance stays.
void CRoute::CalculateDistance(CAnyProjection* projection) {
  if (!projection) return;
  CModificator guard(this);
  CPoints* points = GetPoints();
  m_Distance.SetValue(projection->GetLengthInMeters(points->GetPoints(), points->GetCount()));
}

// --- drawing ---

bool CRoute::DoPaint(CCanvas* canvas, TDrawParams* params) {
  InternalPaint(canvas, params, false);
  return true;
}

void CRoute::CheckSelf(CCanvas* canvas, TDrawParams* params) { InternalPaint(canvas, params, true); }

void CRoute::InternalPaint(CCanvas* canvas, TDrawParams* params, bool check) {
  TDrawParams defaults;
  if (!params) params = &defaults;
  // Unless the caller keeps its own tools, params is pointed at the route's styles and still
  // points there after the return.
  if (!params->m_KeepTools) {
    params->m_Tools = &m_GeoTools;
    m_GeoTools.SetPrevToolType(-1);
  }
  auto draw = [&](CGeoType* object) {
    if (check)
      object->CheckSelf(canvas, params);
    else
      object->DoPaint(canvas, params);
  };
  CRect box;
  const bool bounded = GetMbr(box);
  TLongRect query(0, 0, 0, 0);
  if (canvas && canvas->HasScaler()) canvas->GetScaler()->GetQueryRect(query, 0);
  CRect shown(query);
  // When the whole route is in view the index could exclude nothing, so the query is saved. A
  // route without bounds never counts as inside.
  const bool inside = bounded && shown.GetMinX() <= box.GetMinX() && shown.GetMinY() <= box.GetMinY() &&
                      box.GetMaxX() <= shown.GetMaxX() && box.GetMaxY() <= shown.GetMaxY();
  // With no scaler the query rectangle stays all zero, which is taken as no view limit, and all
  // sections are drawn.
  if (inside || shown.IsEqual(0, 0, 0, 0)) {
    for (uint32_t i = 0; i < m_Items.GetCount(); ++i) {
      CAnyObject* item = GetItem(static_cast<int32_t>(i));
      if (CRouteEdge::IsRouteEdge(item)) draw(static_cast<CRouteEdge*>(item));
    }
  } else {
    CPtrArray<CRouteEdge> visible;
    GetGeoIndex()->SelectByRect(&shown, &visible, kMeets);
    for (uint32_t k = 0; k < visible.GetCount(); ++k)
      if (CRouteEdge* section = visible.GetAt(k)) draw(section);
  }
  // Terminals come after the sections so that their markers lie on top of the lines.
  for (uint32_t i = 0; i < m_Items.GetCount(); ++i) {
    CAnyObject* item = GetItem(static_cast<int32_t>(i));
    if (CTerminalRouteNode::IsTerminalRouteNode(item)) draw(static_cast<CTerminalRouteNode*>(item));
  }
}

// --- stored form ---

uint32_t CRoute::GetPreferredSize() {
  return CPolyline::GetPreferredSize() + Name.GetPreferredSize() + Comment.GetPreferredSize() +
         Time.GetPreferredSize() + m_Distance.GetPreferredSize() + m_Items.GetPreferredSize() +
         m_GeoTools.GetPreferredSize() + 8;
}

// The field order is the format: ReadForm must follow it exactly. The chain stops at the first
// field that fails.
bool CRoute::ObjectToBuffer(CStream* stream) {
  return CPolyline::ObjectToBuffer(stream) && Name.ObjectToBuffer(stream) && Comment.ObjectToBuffer(stream) &&
         Time.ObjectToBuffer(stream) && m_Distance.ObjectToBuffer(stream) && m_Items.ObjectToBuffer(stream) &&
         WriteTools(m_GeoTools, stream) && m_NameStrategy.ObjectToBuffer(stream);
}

// Overwrites fields as it goes, so a failure midway leaves a mixture of old and new.
// ObjectFromBuffer therefore tries it on another route first.
bool CRoute::ReadForm(CStream* stream) {
  return CPolyline::ObjectFromBuffer(stream) && Name.ObjectFromBuffer(stream) && Comment.ObjectFromBuffer(stream) &&
         Time.ObjectFromBuffer(stream) && m_Distance.ObjectFromBuffer(stream) && m_Items.ObjectFromBuffer(stream) &&
         ReadTools(m_GeoTools, stream) && m_NameStrategy.ObjectFromBuffer(stream);
}

bool CRoute::ObjectFromBuffer(CStream* stream) {
  // A scratch route takes the whole form first, so a cut form changes nothing here.
  const uint32_t start = stream->GetPosition();
  bool whole;
  {
    CPtr<CRoute> scratch(new CRoute);
    whole = scratch->ReadForm(stream) && !stream->IsUnderflow();
  }
  // Rewinds in both cases: for the real read, or to give the caller back the position it came
  // with.
  stream->Seek(start);
  if (!whole) return false;
  // The form brings new items, so whatever refers to the old ones has to go before the read.
  m_Candidates.Clear();
  m_GeoIndex = nullptr;  // rebuilt on first use
  return ReadForm(stream);
}

}  // namespace gnx
