// Geometric queries of the R-tree: the index pass on rectangles, the exact pass with
// the geometries' own tests, and the rectangle, polygon and point selections.
#include <limits>
#include <typeinfo>

#include "geoindex/index_values.h"
#include "geoindex/query_pass.h"
#include "geoindex/rect_ops.h"
#include "gnx/filter.h"
#include "gnx/geo_index.h"
#include "gnx/geo_query_context.h"
#include "gnx/geo_type.h"
#include "gnx/point.h"
#include "gnx/polygon.h"
#include "gnx/ptr_array.h"
#include "gnx/rect.h"
#include "gnx/reference_cache.h"

namespace gnx {

using geoindex::Encloses;
using geoindex::IsEmptyRect;
using geoindex::Meets;

namespace {

// A child is a node or a leaf of this library; their exact class is told by its type
// record at once, where the cast would walk the hierarchy at every step of a descent.
CGeoNode* NodeOf(CAbstractRef& ref) {
  CAnyObject* child = CGeoNode::Target(ref);
  if (!child) return nullptr;
  const std::type_info& type = typeid(*child);
  if (&type == &typeid(CGeoLeaf) || &type == &typeid(CGeoNode)) return static_cast<CGeoNode*>(child);
  return dynamic_cast<CGeoNode*>(child);
}

constexpr uint32_t kBatchOfPositions = 64;

TCoord Saturate(int32_t v) { return static_cast<TCoord>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

CGeoNode* CGeoNode::ChildNode(int32_t i) {
  return static_cast<CGeoNode*>(KeptTarget(i, [](CGeoNode* node, int32_t k) -> void* {
    return NodeOf(node->NodeKey(static_cast<uint32_t>(k))->m_Child);
  }));
}

void CGeoNode::PrefetchEntries() {
  const char* entries = static_cast<const char*>(m_Buffer.GetBuffer());
  __builtin_prefetch(entries);
  __builtin_prefetch(entries + 64);
  __builtin_prefetch(m_Targets.GetBuffer());
  if (&typeid(*this) == &typeid(CGeoLeaf)) __builtin_prefetch(static_cast<CGeoLeaf*>(this)->m_Rects.GetBuffer());
}

void CGeoNode::Search(CGeoIndex* index, const TRect& rect) {
  const bool everything = index->DescendsEverything();
  // Each node lives in blocks of its own (the object, its entries, what it keeps), so
  // a descent waits for memory at every step. The children to descend are chosen
  // first and their memory asked for ahead, so that the waits for siblings overlap.
  constexpr int32_t kBatch = 16;
  int32_t chosen[kBatch];
  for (int32_t from = 0; from < m_Count;) {
    int32_t n = 0;
    const uint64_t epoch = CReferenceCache::InstanceEpoch();
    for (; from < m_Count && n < kBatch; ++from) {
      const CNodeKey* key = NodeKey(static_cast<uint32_t>(from));
      if (!everything && !Meets(TRect(key->MinX, key->MinY, key->MaxX, key->MaxY), rect)) continue;
      if (CGeoNode* child = ChildNode(from)) {
        __builtin_prefetch(child);
        __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
        chosen[n++] = from;
      }
    }
    // The addresses found hold while no object has left the cache since.
    if (n > 1 && CReferenceCache::InstanceEpoch() == epoch)
      for (int32_t k = 0; k < n; ++k)
        if (CGeoNode* child = ChildNode(chosen[k])) child->PrefetchEntries();
    // Each child is asked for again: a search below one of them may append to a
    // collection, and that may run a heap pass that unloads another.
    for (int32_t k = 0; k < n; ++k)
      if (CGeoNode* child = ChildNode(chosen[k])) child->Search(index, rect);
  }
}

void CGeoLeaf::Search(CGeoIndex* index, const TRect& rect) {
  CPtr<CGeoNode> self(this);
  // A record without a rectangle matches no query, "does not meet" included.
  if (const TRect* kept = RecordRects(index)) {
    // The rectangles are read before any hand-over, which may append to a collection
    // but changes no leaf.
    if (index->HandsOverRecords()) {
      // A collection counts each record it takes, the first touch of the record: the
      // records that pass are chosen first and asked for together.
      const bool meeting = index->AcceptsMeeting();
      constexpr int32_t kBatch = 16;
      int32_t chosen[kBatch];
      for (int32_t from = 0; from < m_Count;) {
        int32_t n = 0;
        for (; from < m_Count && n < kBatch; ++from) {
          if (IsEmptyRect(kept[from]) || !(meeting ? Meets(rect, kept[from]) : index->Accepts(rect, kept[from])))
            continue;
          __builtin_prefetch(Record(from));
          chosen[n++] = from;
        }
        for (int32_t k = 0; k < n; ++k) index->HandOver(this, chosen[k]);
      }
    } else if (index->HandsOverPositions()) {
      // A filter takes the leaf's positions at once, under one change guard.
      const bool meeting = index->AcceptsMeeting();
      uint32_t positions[kBatchOfPositions];
      uint32_t n = 0;
      for (int32_t i = 0; i < m_Count; ++i) {
        if (IsEmptyRect(kept[i]) || !(meeting ? Meets(rect, kept[i]) : index->Accepts(rect, kept[i]))) continue;
        positions[n++] = LeafKey(static_cast<uint32_t>(i))->m_Position;
        if (n == kBatchOfPositions) {
          index->HandOverPositions(positions, n);
          n = 0;
        }
      }
      if (n > 0) index->HandOverPositions(positions, n);
    } else if (index->AcceptsMeeting()) {
      // The common test, without a call through the member pointer per entry.
      for (int32_t i = 0; i < m_Count; ++i)
        if (!IsEmptyRect(kept[i]) && Meets(rect, kept[i])) index->HandOver(this, i);
    } else {
      for (int32_t i = 0; i < m_Count; ++i)
        if (!IsEmptyRect(kept[i]) && index->Accepts(rect, kept[i])) index->HandOver(this, i);
    }
    return;
  }
  for (int32_t i = 0; i < m_Count; ++i) {
    const TRect r = RecordRect(index, i);
    if (!IsEmptyRect(r) && index->Accepts(rect, r)) index->HandOver(this, i);
  }
}

bool CGeoIndex::IsMeeting(const TRect& query, const TRect& entry) { return Meets(query, entry); }
bool CGeoIndex::IsEnclosed(const TRect& query, const TRect& entry) { return Encloses(query, entry); }
bool CGeoIndex::IsApart(const TRect& query, const TRect& entry) { return !Meets(query, entry); }

void CGeoIndex::AppendToFilter(CGeoLeaf* leaf, int32_t slot) {
  geoindex::SetFilterBit(static_cast<CFilter*>(m_ResultContainer.DoGetInstance()),
                         leaf->LeafKey(static_cast<uint32_t>(slot))->m_Position);
}

void CGeoIndex::HandOverPositions(const uint32_t* positions, uint32_t count) {
  if (geoindex::SetFilterBits(static_cast<CFilter*>(m_ResultContainer.DoGetInstance()), positions, count))
    m_PassSetBits = true;
}

void CGeoIndex::AppendToCollection(CGeoLeaf* leaf, int32_t slot) {
  auto* result = static_cast<CAnyCollection*>(m_ResultContainer.DoGetInstance());
  if (CAnyObject* record = leaf->Record(slot)) result->DoAppend(record);
}

CGeoType* CGeoIndex::GeometryOf(CAnyObject* record, CAnyPtr& hold) { return geoindex::GeometryOf(this, record, hold); }

void CGeoIndex::GroupSelect(CQueryContext* query, CAnyCollection* result, TSort) {
  if (!query || !result) return;
  CPtr<CGeoIndex> self(this);
  CAnyDomain* operand = query->GetOperandConst(0);
  if (!operand) operand = query->GetOperandConst(1);
  Answer(operand, query->GetOperationType(), result);
}

void CGeoIndex::Answer(CAnyDomain* operand, CQueryContext::TOperationType op, CAnyCollection* result) {
  CPtr<CGeoIndex> self(this);
  m_PassSetBits = false;
  const bool exact = CGeoQueryContext::IsExactOperation(op);
  // The query rectangle; an operand of another kind (or none) finds nothing.
  TRect q;
  CPolygon* polygon = nullptr;
  if (!geoindex::QueryRectOf(operand, exact, q, polygon)) return;
  CPtr<CAnyObject> hold(result);
  // The pass's members name result, which may live on the caller's stack: they are
  // cleared however the pass ends, also when a damaged node raises.
  struct TPassEnd {
    CGeoIndex* index;
    ~TPassEnd() {
      index->m_ResultContainer = nullptr;
      index->m_AppendResultFunc = nullptr;
      index->m_CheckRequest = nullptr;
    }
  } passEnd{this};
  m_ResultContainer = result;
  m_AppendResultFunc = dynamic_cast<CFilter*>(result) ? &CGeoIndex::AppendToFilter : &CGeoIndex::AppendToCollection;
  switch (op) {
    case CQueryContext::opInside:
    case CQueryContext::opInsideExact:
      m_CheckRequest = &CGeoIndex::IsEnclosed;
      break;
    case CQueryContext::opOutside:
    case CQueryContext::opOutsideExact:
      m_CheckRequest = &CGeoIndex::IsApart;
      break;
    default:
      m_CheckRequest = &CGeoIndex::IsMeeting;
  }
  if (CGeoNode* root = GetRoot()) root->Search(this, q);
  if (exact) geoindex::ExactPass(this, polygon, result, op);
}

bool CGeoIndex::SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation) {
  if (!result) return false;
  Answer(rect, operation, result);
  // A bit the index pass set stays unless an exact pass follows.
  if (m_PassSetBits && !CGeoQueryContext::IsExactOperation(operation)) return true;
  return geoindex::HasItems(result);
}

bool CGeoIndex::SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation) {
  if (!result) return false;
  Answer(polygon, operation, result);
  return geoindex::HasItems(result);
}

bool CGeoIndex::SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, double* distance,
                              bool nearest) {
  if (!point || !result) return false;
  CPtr<CGeoIndex> self(this);
  const TCoord x = point->GetX(), y = point->GetY();
  // A tolerance beyond the 16-bit range is held at its limit: wrapped, a large radius
  // would turn into a small or negative one and find nothing.
  const int32_t t = tolerance > 32767 ? 32767 : tolerance < -32768 ? -32768 : tolerance;
  // At the map's edges the bounds are held within the 16-bit range instead of wrapping.
  CPtr<CRect> search(new CRect(Saturate(x - t), Saturate(y - t), Saturate(x + t), Saturate(y + t)));
  CPtr<CAnyPtrArray> candidates(new CAnyPtrArray);
  if (!SelectByRect(search.Get(), candidates.Get(), CQueryContext::opIntersect)) return false;
  double best = std::numeric_limits<double>::max();
  CPtr<CAnyPtrArray> chosen(new CAnyPtrArray);
  for (uint32_t i = candidates->GetCount(); i-- > 0;) {
    CAnyObject* record = candidates->DoGetInstance(i);
    CAnyPtr value;
    CGeoType* geometry = GeometryOf(record, value);
    double d = 0;
    if (!geometry || !geometry->Identify(x, y, tolerance, &d)) continue;
    if (!nearest) {
      chosen->DoAppend(record);
    } else if (d <= best) {
      if (d != best) chosen->Clear();
      chosen->DoAppend(record);
      best = d;
    }
  }
  if (distance) *distance = best;
  for (uint32_t i = 0; i < chosen->GetCount(); ++i) result->DoAppend(chosen->DoGetInstance(i));
  return chosen->GetCount() > 0;
}

}  // namespace gnx
