// The geographic road graph: its spatial indexes, nearest and heading queries, its
// bounding rectangle and its drawing.
#include "gnxgraph/geo_graph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/modificator.h"
#include "gnx/query_context.h"
#include "gnx/stream.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/polyline_operations.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "gnxsys/exception.h"

namespace gnx {

// Each entry pairs a field's name with its offset and size. m_GroupIndex is written out by hand
// because it is a CPtr, not one of the reference or plain fields the macro is used for here, and
// so it carries its own size and the kOtherSize mark.
GNX_MEMBER_TABLE(CGeoGraph) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CGeoGraph, m_NodeGeoIndex), GNX_MEMBER(CGeoGraph, m_EdgeGeoIndex),
      GNX_MEMBER(CGeoGraph, m_NameStrategy),
      {"m_GroupIndex", static_cast<uint32_t>(offsetof(CGeoGraph, m_GroupIndex)), sizeof(CPtr<CBTreeIndex>),
       TMemberOffset::kOtherSize},
      GNX_MEMBER(CGeoGraph, m_AllowDrawing)};
  // The count is kept by hand and has to follow the table: a smaller one hides the last entries, a
  // larger one reads past the array.
  return {k, 5};
}

namespace {

constexpr auto kMeets = CQueryContext::opIntersect;

// Takes 64 bits so that a centre plus or minus a radius is computed without overflow and only then
// cut to the coordinate range: x = 32767 with r = 1 gives 32768, held at 32767.
TCoord Held(int64_t v) { return static_cast<TCoord>(std::clamp<int64_t>(v, -32768, 32767)); }

// The square of half-side r around (x, y), held at the coordinate limits.
CRect Square(int32_t x, int32_t y, int64_t r) { return CRect(Held(x - r), Held(y - r), Held(x + r), Held(y + r)); }

}  // namespace

CGeoGraph::CGeoGraph() {
  // The edge index is keyed by the edges' polylines (the index stays unkeyed while the
  // edge class is not registered).
  if (CClass* edgeClass = GetEdgeClass())
    if (CField* field = edgeClass->GetField(CString(u"m_Polyline"))) m_EdgeGeoIndex.Get()->GetField() = field;
}

// Lets go in the reverse of the member table's order.
CGeoGraph::~CGeoGraph() {
  m_GroupIndex = nullptr;
  m_NameStrategy.DoSetInstance(nullptr);
  m_EdgeGeoIndex.DoSetInstance(nullptr);
  m_NodeGeoIndex.DoSetInstance(nullptr);
}

// --- upkeep ---

void CGeoGraph::AppendNode(CGraphNode* node) {
  CGraph::AppendNode(node);
  // A null node still goes through the base class but gets no index entry.
  if (node) GetNodeIndex()->Append(node, 0, false);
}

// The position matters only to the base class's node order; the spatial index takes the node just
// as AppendNode does.
void CGeoGraph::InsertNode(uint32_t position, CGraphNode* node) {
  CGraph::InsertNode(position, node);
  if (node) GetNodeIndex()->Append(node, 0, false);
}

// The base class decides first, so a refused edge never reaches the index. An edge without a
// polyline is accepted too, but stays out of the edge index, and the queries that go through that
// index do not see it; neither is its weight updated here.
bool CGeoGraph::AppendEdge(CGraphEdge* edge, CGraphNode* from, CGraphNode* to, const TTopoEdge* record) {
  if (!CGraph::AppendEdge(edge, from, to, record)) return false;
  if (edge->GetPolyline()) {
    GetEdgeIndex()->Append(edge, 0, false);
    edge->UpdateTopoEdgeWeight(IsUsePriority(), this);
  }
  return true;
}

bool CGeoGraph::RemoveNode(CGraphNode* node) {
  // The base class may drop the last reference to the node, which the index still needs afterwards
  // to find its entry.
  CPtr<CGraphNode> hold(node);
  if (!CGraph::RemoveNode(node)) return false;
  GetNodeIndex()->Delete(node, false);
  return true;
}

bool CGeoGraph::RemoveEdge(CGraphEdge* edge) {
  CPtr<CGraphEdge> hold(edge);
  if (!CGraph::RemoveEdge(edge)) return false;
  // The same test as in AppendEdge: only an edge with a polyline was put into the index.
  if (edge->GetPolyline()) GetEdgeIndex()->Delete(edge, false);
  return true;
}

// The index is keyed by the polyline, so the edge is taken out while it still has the old one and
// put back under the new one. Swapping first would make the index look for the entry under the
// wrong key. The hold keeps the polyline alive through these steps, even if it is the edge's
// present one.
void CGeoGraph::SetPolyline(CGraphEdge* edge, CPolyline* polyline) {
  if (!edge || !polyline) return;
  CPtr<CPolyline> hold(polyline);
  if (edge->GetPolyline()) GetEdgeIndex()->Delete(edge, false);
  edge->SetPolyline(polyline, this);
  GetEdgeIndex()->Append(edge, 0, false);
}

void CGeoGraph::SetCoords(CGraphNode* node, TCoord x, TCoord y) {
  if (!node || (node->GetX() == x && node->GetY() == y)) return;
  // The entry has to go while the node still has its old coordinates, and the new one is made
  // after they change. The polylines of edges meeting at the node are not moved.
  GetNodeIndex()->Delete(node, false);
  node->SetValue(x, y);
  GetNodeIndex()->Append(node, 0, false);
}

// Finds incoming edges by place: the edges whose geometry meets a square of half-side 1 around the
// node are the candidates, and their to-node decides. An edge that is not in the edge index, or
// whose polyline ends further away, is not found.
void CGeoGraph::GetEdgesPointedTo(CGraphNode* node, CPtrArray<CGraphEdge>& result) {
  if (!node) return;
  CRect around = Square(node->GetX(), node->GetY(), 1);
  CPtrArray<CGraphEdge> candidates;
  GetEdgeIndex()->SelectByRect(&around, &candidates, kMeets);
  for (uint32_t k = candidates.GetCount(); k-- > 0;) {
    CGraphEdge* e = candidates.GetAt(k);
    if (e && e->GetNodeTo() == node) result.Append(e);
  }
}

void CGeoGraph::SetNameStrategy(CAnyObject* strategy) {
  CModificator guard(this);
  m_NameStrategy.DoSetInstance(strategy);
}

// --- queries ---

bool CGeoGraph::GetNearestNodes(CPoint* point, int32_t radius, CPtrArray<CGraphNode>& nodes, double* distance) {
  // Set before the null test, so a caller comparing distances, as GetNearestItems does, reads
  // "nothing found" on every early return.
  if (distance) *distance = DBL_MAX;
  if (!point) return false;
  return GetNodeIndex()->SelectByPoint(point, &nodes, radius, distance, true);
}

bool CGeoGraph::GetNearestEdges(CPoint* point, int32_t radius, CPtrArray<CGraphEdge>& edges, double* distance) {
  if (distance) *distance = DBL_MAX;
  if (!point) return false;
  return GetEdgeIndex()->SelectByPoint(point, &edges, radius, distance, true) && edges.GetCount() > 0;
}

// The nearer kind wins and a tie gives both, edges first: an edge at 3 and a node at 5 add the
// edges only, both at 5 add both. With nothing in reach both distances stay at DBL_MAX and both
// lists are empty.
bool CGeoGraph::GetNearestItems(CPoint* point, int32_t radius, CAnyPtrArray& items) {
  double toEdge = DBL_MAX, toNode = DBL_MAX;
  CPtrArray<CGraphEdge> edges;
  CPtrArray<CGraphNode> nodes;
  GetNearestEdges(point, radius, edges, &toEdge);
  GetNearestNodes(point, radius, nodes, &toNode);
  if (toEdge <= toNode)
    for (uint32_t i = 0; i < edges.GetCount(); ++i) items.DoAppend(edges.GetAt(i));
  if (toEdge >= toNode)
    for (uint32_t i = 0; i < nodes.GetCount(); ++i) items.DoAppend(nodes.GetAt(i));
  return items.GetCount() > 0;
}

bool CGeoGraph::GetNearestEdges(CGeoType* geometry, CPtrArray<CGraphEdge>& edges) {
  if (!geometry) return false;
  CRect box;
  if (!geometry->GetMbr(box)) return false;
  GetEdgeIndex()->SelectByRect(&box, &edges, kMeets);
  // The index only compared boxes; the geometry now tests each polyline itself. Walking from the
  // end keeps the positions still to be visited valid when an entry is deleted.
  for (uint32_t k = edges.GetCount(); k-- > 0;) {
    CGraphEdge* e = edges.GetAt(k);
    CPolyline* line = e ? e->GetPolyline() : nullptr;
    TIntersect kind = itNone;
    if (!line || !geometry->IsIntersect(line, &kind) || kind == itNone) edges.DoDelete(k);
  }
  return edges.GetCount() > 0;
}

// The square only limits the candidates; among the unblocked ones the smallest heading difference
// wins, and distance plays no part.
CGraphEdge* CGeoGraph::GetNearestEdgeConsideringAngle(CPoint& point, int32_t radius, double heading) {
  CRect around = Square(point.GetX(), point.GetY(), radius);
  CPtrArray<CGraphEdge> candidates;
  if (!GetEdgeIndex()->SelectByRect(&around, &candidates, kMeets)) return nullptr;
  int32_t best = 360;
  CGraphEdge* result = nullptr;
  for (uint32_t k = candidates.GetCount(); k-- > 0;) {
    CGraphEdge* e = candidates.GetAt(k);
    if (!e || IsLock(e)) continue;
    // Turns a counter-clockwise angle from the x axis into a compass bearing: angle 0 gives 90,
    // angle 30 gives 60, and angle 180 gives -90, which is 270.
    const double bearing = CAngle::GetAngle360(-(e->GetAngle() - 90.0));
    // Folded at 0/360: near north a vehicle would otherwise match a crossing road.
    const int32_t diff = HeadingDifference(heading, bearing);
    // With equal differences the edge examined later, so the one earlier in the candidate list, is
    // taken.
    if (best >= diff) {
      result = e;
      best = diff;
    }
  }
  return result;
}

// The opposite direction of a road is an edge leaving this edge's to-node, leading to its
// from-node and sharing the very same polyline object. The polyline comparison tells it apart from
// a second road between the same two nodes.
CGraphEdge* CGeoGraph::GetBackwardsEdge(CGraphEdge* edge) {
  if (!edge) return nullptr;
  CGraphNode* from = edge->GetNodeFrom();
  CGraphNode* to = edge->GetNodeTo();
  CPolyline* line = edge->GetPolyline();
  if (!from || !to || !line) return nullptr;
  for (uint32_t k = to->GetTopoEdgeCount(); k-- > 0;) {
    CGraphEdge* candidate = to->GetGraphEdge(k);
    if (candidate && candidate->GetNodeTo() == from && candidate->GetPolyline() == line) return candidate;
  }
  return nullptr;
}

// --- geometry ---

namespace {

// A geo index of the graph for its bounds: null when its kept identifier resolves to
// nothing or to another class (damage the kernel has logged with its reason).
CGeoIndex* ReadableIndex(CRef<CGeoIndex>& index) {
  try {
    // Get may have to load the index, which is where the exception can come from.
    return index.Get();
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

}  // namespace

// The bounds of what the indexes hold; an index that cannot be read adds nothing.
bool CGeoGraph::GetMbr(CRect& rect) {
  // Starts inside out, minimum at the top of the range and maximum at the bottom, so that any
  // bounds united into it replace both. A minimum still at 32767 at the end means that nothing was
  // added.
  rect.SetValue(32767, 32767, -32768, -32768, false);
  CRect part;
  for (CRef<CGeoIndex>* index : {&m_NodeGeoIndex, &m_EdgeGeoIndex})
    if (CGeoIndex* readable = ReadableIndex(*index); readable && readable->GetMbr(part)) rect.Unite(part);
  return rect.GetMinX() != 32767;
}

// Answers true even for an empty graph; the rectangle is then the inside-out one.
bool CGeoGraph::GetMbr(TRect& rect) {
  CRect box;
  GetMbr(box);
  box.GetValue(rect);
  return true;
}

bool CGeoGraph::IsIntersect(CGeoType* other, TIntersect*) {
  if (!other) return false;
  TRect a, b;
  GetMbr(a);
  other->GetMbr(b);
  // Compares bounds only, and touching counts: a MaxX of 100 meets a MinX of 100. An empty graph's
  // inside-out bounds fail against an ordinary box, since a MinX of 0 is greater than -32768.
  return !(b.MinX > a.MaxX || a.MinX > b.MaxX || b.MinY > a.MaxY || a.MinY > b.MaxY);
}

bool CGeoGraph::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (!m_AllowDrawing || !canvas) return false;
  CRect box;
  if (!GetMbr(box)) return false;
  const bool drawNodes = !params || (params->m_TypeMask & kPoint) != 0;
  TLongRect region;
  canvas->GetRegion()->GetRegionBox(region, canvas);
  CRect shown(region);

  CPtrArray<CGraphNode> nodes;
  CPtrArray<CGraphEdge> edges;
  const bool inside = shown.GetMinX() <= box.GetMinX() && shown.GetMinY() <= box.GetMinY() &&
                      box.GetMaxX() <= shown.GetMaxX() && box.GetMaxY() <= shown.GetMaxY();
  // With the whole graph in view, or an all-zero region, the arrays are walked directly instead of
  // asking the indexes.
  if (inside || shown.IsEqual(0, 0, 0, 0)) {
    CArray<CGraphNode>* allNodes = GetNodes();
    if (drawNodes)
      for (uint32_t i = 0; i < allNodes->GetCount(); ++i) nodes.Append(allNodes->GetAt(i));
    CArray<CGraphEdge>* allEdges = GetEdges();
    for (uint32_t i = 0; i < allEdges->GetCount(); ++i) edges.Append(allEdges->GetAt(i));
  } else {
    if (drawNodes) GetNodeIndex()->SelectByRect(&shown, &nodes, kMeets);
    GetEdgeIndex()->SelectByRect(&shown, &edges, kMeets);
  }

  CPtr<CSubGraph> lock;
  // Fetched only when there are edges to draw; without them the dashed pass below is skipped as
  // well.
  if (edges.GetCount() > 0) lock = GetLockFilter();
  for (uint32_t k = edges.GetCount(); k-- > 0;) {
    CGraphEdge* e = edges.GetAt(k);
    CPolyline* line = e ? e->GetPolyline() : nullptr;
    const TTopoEdge* record = e ? e->GetTopoEdge() : nullptr;
    if (line && record && lock->IsEdgeIncluded(*record)) line->DoPaint(canvas, params);
  }
  if (lock.IsExist()) {
    // Blocked edges, dashed: the bits turned over for the walk and back, no stored change.
    CPen* pen = canvas->GetPen();
    pen->SetWidth(1);
    pen->SetType(CPen::kDash);
    const bool before = lock->SetAsNotSerializable(true);
    // The filter's set bits are the usable edges, so after the turn the walk yields the blocked
    // ones. It covers the whole filter, not just the edges selected for the region.
    lock->GetBitset()->UnaryNOT();
    CAnyDomain::TIterator it;
    for (CAnyObject* item = lock->DoFindFirst(it); item; item = lock->DoFindNext(it))
      if (CPolyline* line = static_cast<CGraphEdge*>(item)->GetPolyline()) line->DoPaint(canvas, params);
    // The second turn restores the bits, and only then does the filter get its earlier mark back.
    lock->GetBitset()->UnaryNOT();
    lock->SetAsNotSerializable(before);
  }
  // Nodes come last so that they lie on top of the lines.
  if (drawNodes)
    for (uint32_t k = nodes.GetCount(); k-- > 0;)
      if (CGraphNode* n = nodes.GetAt(k)) n->DoPaint(canvas, params);
  return true;
}

// --- stored form ---

bool CGeoGraph::ObjectToBuffer(CStream* stream) {
  if (!CGraph::ObjectToBuffer(stream)) return false;
  // Three references follow the graph's own part; ObjectFromBuffer reads them in this same order.
  return m_NodeGeoIndex.ObjectToBuffer(stream) && m_EdgeGeoIndex.ObjectToBuffer(stream) &&
         m_NameStrategy.ObjectToBuffer(stream);
}

bool CGeoGraph::ObjectFromBuffer(CStream* stream) {
  // The graph's part is measured on a scratch graph first, so that a form cut short in
  // the references changes nothing.
  const uint32_t start = stream->GetPosition();
  {
    CPtr<CGraph> scratch(new CGraph);
    // 24 bytes are the three references at 8 bytes each. The stream goes back to the start in
    // either case, for the real read or for the caller.
    const bool whole = scratch->ObjectFromBuffer(stream) && stream->GetRemaining() >= 24;
    stream->Seek(start);
    if (!whole) return false;
  }
  if (!CGraph::ObjectFromBuffer(stream)) return false;
  return m_NodeGeoIndex.ObjectFromBuffer(stream) && m_EdgeGeoIndex.ObjectFromBuffer(stream) &&
         m_NameStrategy.ObjectFromBuffer(stream);
}

}  // namespace gnx
