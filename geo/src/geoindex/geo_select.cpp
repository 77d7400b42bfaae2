// Geometric queries of the R-tree: the index pass on rectangles, the exact pass with
// the geometries' own tests, and the rectangle, polygon and point selections.
#include <limits>
#include <typeinfo>

#include "geoindex/index_values.h"
#include "geoindex/passing.h"
#include "geoindex/query_pass.h"
#include "geoindex/rect_ops.h"
#include "gnx/filter.h"
#include "gnx/kernel_thread.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

using geoindex::Encloses;
using geoindex::IsEmptyRect;
using geoindex::Meets;
using geoindex::MeetsFlat;
using geoindex::TPassing;
using geoindex::kBatchOfPositions;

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

TCoord Saturate(int32_t v) { return static_cast<TCoord>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

CGeoNode* CGeoNode::ChildNode(int32_t i) {
  // The epoch is read before anything is resolved: an object that leaves the cache
  // after this read leaves every address kept under it void.
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  if (TKeptChild* kept = KeptChildren(epoch))
    if (CGeoNode* child = kept[i].node) return child;
  CGeoNode* child = NodeOf(NodeKey(static_cast<uint32_t>(i))->m_Child);
  // Resolving may read the child, and a read may run a heap pass: the address is kept
  // only when no object left the cache meanwhile, and a node whose block got no memory
  // only resolves live.
  if (CReferenceCache::InstanceEpoch() == epoch)
    if (TKeptChild* kept = KeptChildren(epoch)) kept[i] = {child, nullptr, nullptr};
  return child;
}

void CGeoNode::PrefetchEntries() {
  // A leaf that keeps its block is searched from it alone; an inner node reads its
  // entries (the rectangles) and its kept children.
  const char* kept = static_cast<const char*>(m_Kept.GetBuffer());
  if (&typeid(*this) == &typeid(CGeoLeaf) && kept) {
    for (uint32_t at = 0; at < m_Kept.GetSize(); at += 64) __builtin_prefetch(kept + at);
    return;
  }
  const char* entries = static_cast<const char*>(m_Buffer.GetBuffer());
  __builtin_prefetch(entries);
  __builtin_prefetch(entries + 64);
  if (kept) {
    __builtin_prefetch(kept);
    __builtin_prefetch(kept + 64);
    __builtin_prefetch(kept + 128);
  }
}

void CGeoNode::PrefetchHinted(const TKeptChild& child) {
  // An inner child's entries and kept block (24 bytes an entry), or a leaf's kept block
  // (20 bytes an entry): three lines each hold a node of the default width.
  if (const char* entries = static_cast<const char*>(child.entries)) {
    __builtin_prefetch(entries);
    __builtin_prefetch(entries + 64);
  }
  if (const char* kept = static_cast<const char*>(child.kept)) {
    __builtin_prefetch(kept);
    __builtin_prefetch(kept + 64);
    __builtin_prefetch(kept + 128);
  }
}

void CGeoNode::PrefetchRecords(uint64_t epoch) {
  if (&typeid(*this) != &typeid(CGeoLeaf) || m_KeptEpoch != epoch) return;
  auto* leaf = static_cast<CGeoLeaf*>(this);
  if (m_Count == 0 || m_Kept.GetSize() != CGeoLeaf::KeptBytes(m_Count)) return;
  CAnyObject* const* kept = leaf->Records();
  for (int32_t i = 0; i < m_Count; ++i)
    if (kept[i]) __builtin_prefetch(kept[i], 1);
}

void CGeoNode::Search(CGeoIndex* index, const TRect& rect) {
  const bool everything = index->DescendsEverything();
  // Each node lives in blocks of its own (the object, its entries, what it keeps), so
  // a descent waits for memory at every step. The children to descend are chosen
  // first and their memory asked for ahead, so that the waits for siblings overlap:
  // the objects and, from the hints kept here, their blocks at once.
  constexpr int32_t kBatch = 16;
  int32_t chosen[kBatch];
  CGeoNode* found[kBatch];
  // The entries are read in place for a node of this very class, without the slot
  // call per entry.
  const bool plain = &typeid(*this) == &typeid(CGeoNode);
  const CNodeKey* keys = plain ? static_cast<const CNodeKey*>(m_Buffer.GetBuffer()) : nullptr;
  const bool records = index->HandsOverRecords();
  const TRect q = rect;
  TPassing passing;
  passing.Fill(m_Count, [&](int32_t i) {
    const CNodeKey* key = keys ? keys + i : NodeKey(static_cast<uint32_t>(i));
    return everything | MeetsFlat(q, key->MinX, key->MinY, key->MaxX, key->MaxY);
  });
  for (int32_t from = passing.Next(0, m_Count); from < m_Count;) {
    int32_t n = 0;
    const uint64_t epoch = CReferenceCache::InstanceEpoch();
    TKeptChild* kept = KeptChildren(epoch);
    bool hinted = kept != nullptr;
    for (; from < m_Count && n < kBatch; from = passing.Next(from + 1, m_Count)) {
      CGeoNode* child = kept ? kept[from].node : nullptr;
      if (child) {
        PrefetchHinted(kept[from]);
        hinted = hinted && kept[from].kept;
      } else {
        child = ChildNode(from);
        hinted = false;
        // A resolve may have read the child and moved the epoch: the block is asked
        // for again.
        kept = KeptChildren(CReferenceCache::InstanceEpoch());
      }
      if (child) {
        __builtin_prefetch(child);
        __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
        found[n] = child;
        chosen[n++] = from;
      }
    }
    // The addresses found hold while no object has left the cache since the first of
    // them was read. Without hints for all, the children are asked themselves.
    if (n > 1 && !hinted && CReferenceCache::InstanceEpoch() == epoch)
      for (int32_t k = 0; k < n; ++k) found[k]->PrefetchEntries();
    // Each child is asked for again unless nothing can have left the cache: a search
    // below one of them may append to a collection, and that may run a heap pass that
    // unloads another. Into a collection, the records of the next leaf are asked for
    // while this one is searched: each append is the first touch of its record.
    for (int32_t k = 0; k < n; ++k) {
      const bool same = CReferenceCache::InstanceEpoch() == epoch;
      CGeoNode* child = same ? found[k] : ChildNode(chosen[k]);
      if (!child) continue;
      if (records && same && k + 1 < n) found[k + 1]->PrefetchRecords(epoch);
      child->Search(index, rect);
      // The hints for the next search: where the child's blocks are now.
      if (CReferenceCache::InstanceEpoch() == epoch)
        if (TKeptChild* now = KeptChildren(epoch); now && now[chosen[k]].node == child) {
          now[chosen[k]].entries = &typeid(*child) == &typeid(CGeoLeaf) ? nullptr : child->m_Buffer.GetBuffer();
          now[chosen[k]].kept = child->m_Kept.GetBuffer();
        }
    }
  }
}

void CGeoLeaf::Search(CGeoIndex* index, const TRect& rect) {
  CPtr<CGeoNode> self(this);
  // A record without a rectangle matches no query, "does not meet" included.
  if (const TKeptEntry* kept = m_Count <= TPassing::kSlots ? KeptEntries(index) : nullptr) {
    // The rectangles are read before any hand-over, which may append to a collection
    // but changes no leaf.
    TPassing passing;
    if (index->AcceptsMeeting()) {
      const TRect q = rect;
      passing.Fill(m_Count, [&](int32_t i) {
        const TRect& r = kept[i].rect;
        const bool filled = (r.MinX <= r.MaxX) & (r.MinY <= r.MaxY);
        return filled & MeetsFlat(q, r.MinX, r.MinY, r.MaxX, r.MaxY);
      });
    } else {
      passing.Fill(m_Count, [&](int32_t i) { return !IsEmptyRect(kept[i].rect) && index->Accepts(rect, kept[i].rect); });
    }
    if (index->HandsOverRecords()) {
      // A collection counts each record it takes, the first touch of the record: the
      // records that pass are chosen first and asked for together.
      CAnyPtrArray* batch = index->RecordBatchTarget();
      constexpr int32_t kBatch = 16;
      int32_t chosen[kBatch];
      CAnyObject* records[kBatch];
      for (int32_t from = passing.Next(0, m_Count); from < m_Count;) {
        int32_t n = 0;
        for (; from < m_Count && n < kBatch; from = passing.Next(from + 1, m_Count)) chosen[n++] = from;
        if (batch) {
          // Room first: growing the array may run a heap pass, which would void the
          // addresses resolved before it. Then the records, and they go in at once
          // when no object left the cache while they were resolved.
          const uint32_t need = batch->GetCount() + static_cast<uint32_t>(n);
          if (batch->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) batch->Reserve(2 * need);
          const uint64_t epoch = CReferenceCache::InstanceEpoch();
          int32_t m = 0;
          for (int32_t k = 0; k < n; ++k)
            if (CAnyObject* record = Record(chosen[k])) {
              __builtin_prefetch(record, 1);
              records[m++] = record;
            }
          if (CReferenceCache::InstanceEpoch() == epoch) {
            batch->AppendObjects(records, static_cast<uint32_t>(m));
            continue;
          }
        } else {
          for (int32_t k = 0; k < n; ++k) __builtin_prefetch(Record(chosen[k]), 1);
        }
        for (int32_t k = 0; k < n; ++k) index->HandOver(this, chosen[k]);
      }
    } else if (index->HandsOverPositions()) {
      // A filter takes the leaf's positions at once, under one change guard.
      uint32_t positions[kBatchOfPositions];
      uint32_t n = 0;
      for (int32_t i = passing.Next(0, m_Count); i < m_Count; i = passing.Next(i + 1, m_Count)) {
        positions[n++] = kept[i].position;
        if (n == kBatchOfPositions) {
          index->HandOverPositions(positions, n);
          n = 0;
        }
      }
      if (n > 0) index->HandOverPositions(positions, n);
    } else {
      for (int32_t i = passing.Next(0, m_Count); i < m_Count; i = passing.Next(i + 1, m_Count)) index->HandOver(this, i);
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
  RequireKernelThread(u"internal.gnx.CGeoIndex.GroupSelect.foreign_thread");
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
      index->m_ResultArray = nullptr;
      index->m_AppendResultFunc = nullptr;
      index->m_CheckRequest = nullptr;
    }
  } passEnd{this};
  m_ResultContainer = result;
  // The common results told by their type records' addresses, where an equality of
  // type records compares names; any other answers through the cast.
  const std::type_info* kind = &typeid(*result);
  m_AppendResultFunc = kind == &typeid(CFilter) || (kind != &typeid(CAnyPtrArray) && dynamic_cast<CFilter*>(result))
                           ? &CGeoIndex::AppendToFilter
                           : &CGeoIndex::AppendToCollection;
  m_ResultArray = kind == &typeid(CAnyPtrArray) && !result->GetEvents() ? static_cast<CAnyPtrArray*>(result) : nullptr;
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
  // Hand-overs that run nothing of anyone else's go through the copy of the tree; any
  // other collection may change the tree from its hooks, and is served by the nodes.
  if (HandsOverPositions() || m_ResultArray) {
    m_QueryCopy.Search(this, q);
  } else if (CGeoNode* root = GetRoot()) {
    root->Search(this, q);
  }
  if (exact) geoindex::ExactPass(this, polygon, result, op);
}

bool CGeoIndex::SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.SelectByRect.foreign_thread");
  if (!result) return false;
  Answer(rect, operation, result);
  // A bit the index pass set stays unless an exact pass follows.
  if (m_PassSetBits && !CGeoQueryContext::IsExactOperation(operation)) return true;
  return geoindex::HasItems(result);
}

bool CGeoIndex::SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.SelectByPolygon.foreign_thread");
  if (!result) return false;
  Answer(polygon, operation, result);
  return geoindex::HasItems(result);
}

bool CGeoIndex::SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, double* distance,
                              bool nearest) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.SelectByPoint.foreign_thread");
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
