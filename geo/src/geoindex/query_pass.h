// The parts of a geometric query that every form of the R-tree answers alike: the
// query rectangle taken from the operand, the exact pass with the geometries' own
// tests, and the hand-over into a filter.
#pragma once

#include <cstdint>

#include "gnx/query_context.h"
#include "gnxgraphics/coord.h"

namespace gnx {
class CAnyCollection;
class CAnyDomain;
class CAnyIndex;
class CFilter;
class CPolygon;
}  // namespace gnx

namespace gnx::geoindex {

// The query rectangle of operand: for an exact code the polygon's rectangle (polygon
// receives the operand), otherwise a CRect as it is or a geometry's rectangle. False
// when the operand is none of these or gives no rectangle.
bool QueryRectOf(CAnyDomain* operand, bool exact, TRect& rect, CPolygon*& polygon);

// From the last result to the first, removes what fails op's exact test against the
// polygon: opIntersectExact keeps what the polygon's IsIntersect meets, opInsideExact
// what lies inside the polygon, opOutsideExact what it does not meet. The geometry of
// a result is its indexed field's value, or the result itself.
void ExactPass(CAnyIndex* index, CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType op);

// Sets the filter's bit at position; nothing for a position not below the bit count or
// a packed bitset. SetFilterBits: the same for count positions at once; whether it set
// any bit.
void SetFilterBit(CFilter* filter, uint32_t position);
bool SetFilterBits(CFilter* filter, const uint32_t* positions, uint32_t count);

// Whether result holds an item. A filter answers from its bits: its count would first
// list every selected position, a pass over the whole table after each query.
bool HasItems(CAnyCollection* result);

}  // namespace gnx::geoindex
