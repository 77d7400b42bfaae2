/*
 * Turns a query operand into a window rectangle, thins a collected result by exact polygon tests,
 * and marks or looks up positions in a filter's bitset. QueryRectOf yields the window and, for
 * exact codes, the polygon that ExactPass takes for the final test. The filter functions share one
 * rule: a packed bitset is left untouched.
 */
#include "geoindex/query_pass.h"

#include <typeinfo>

#include "geoindex/index_values.h"
#include "geoindex/rect_ops.h"
#include "gnx/bitset.h"
#include "gnx/collection.h"
#include "gnx/filter.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"

namespace gnx::geoindex {

bool QueryRectOf(CAnyDomain* operand, bool exact, TRect& rect, CPolygon*& polygon) {
  polygon = nullptr;
  TRect q;
  if (!operand) return false;
  if (!exact && &typeid(*operand) == &typeid(CRect)) {
    // The common operand, told by its type record at once where the casts would walk
    // the hierarchy twice on every query (another record of the same class, from
    // another library, takes the casts).
    auto* r = static_cast<CRect*>(operand);
    q = TRect(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY());
  } else if (exact) {
    polygon = dynamic_cast<CPolygon*>(operand);
    if (!polygon || !polygon->GetMbr(q)) return false;
  } else if (auto* geometry = dynamic_cast<CGeoType*>(operand)) {
    if (!geometry->GetMbr(q)) return false;
  } else if (auto* r = dynamic_cast<CRect*>(operand)) {
    q = TRect(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY());
  } else {
    return false;
  }
  // An empty rectangle counts as failure, and rect is written only on success. polygon may already
  // be set when the answer is false, so callers must go by the return value.
  if (IsEmptyRect(q)) return false;
  rect = q;
  return true;
}

void ExactPass(CAnyIndex* index, CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType op) {
  // Counting down keeps the positions still to be visited valid after DoDelete(i); an empty result
  // never enters the loop.
  for (uint32_t i = result->GetCount(); i-- > 0;) {
    CAnyPtr value;
    CGeoType* geometry = GeometryOf(index, result->DoGetInstance(i), value);
    // A result without a geometry is dropped, even for opOutsideExact.
    bool keep = false;
    if (geometry) {
      if (op == CQueryContext::opInsideExact) {
        keep = polygon->IsInside(geometry);
      } else {
        CGeoType::TIntersect kind = CGeoType::itNone;
        const bool meets = polygon->IsIntersect(geometry, &kind);
        keep = op == CQueryContext::opOutsideExact ? !meets : meets;
      }
    }
    if (!keep) result->DoDelete(i);
  }
}

void SetFilterBit(CFilter* filter, uint32_t position) {
  CBitset& bits = filter->GetBitset();
  if (bits.IsPacked() || position >= bits.GetCount()) return;
  bits.SetBit(position, true);
}

bool SetFilterBits(CFilter* filter, const uint32_t* positions, uint32_t count) {
  CBitset& bits = filter->GetBitset();
  if (bits.IsPacked()) return false;
  bits.SetBitsAt(positions, count);
  // With 5 bits, positions {7, 9} give false and {7, 3} give true, even if bit 3 was set before.
  for (uint32_t k = 0; k < count; ++k)
    if (positions[k] < bits.GetCount()) return true;
  return false;
}

bool HasItems(CAnyCollection* result) {
  if (auto* filter = &typeid(*result) == &typeid(CFilter) ? static_cast<CFilter*>(result) : dynamic_cast<CFilter*>(result)) {
    uint32_t position = 0;
    return filter->GetBitsetReadOnly().FindNext(true, 0, position);
  }
  return result->GetCount() > 0;
}

}  // namespace gnx::geoindex
