// Geometric conditions of kernel queries: the index pass through the layer's R-tree,
// then each candidate's own geometry test.
#include <algorithm>

#include "gnx/bitset.h"
#include "gnx/filter.h"
#include "gnx/function.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"

namespace gnx {

namespace {

// The plain and Exact codes of an operation are treated alike here: Answer sends both through the
// same index pass and the same exact test. Only the join path compares with opIntersect directly.
bool IsIntersectCode(int32_t code) { return code == CQueryContext::opIntersect || code == CQueryContext::opIntersectExact; }
bool IsInsideCode(int32_t code) { return code == CQueryContext::opInside || code == CQueryContext::opInsideExact; }

// Compares bounding rectangles, not outlines. The bounds are inclusive, so equal rectangles and
// shared edges count as within: x from 2 to 5 fits in 2 to 8, while 1 to 5 does not because 1 < 2.
// If either geometry yields no rectangle the answer is false.
bool RectWithin(CGeoType* inner, CGeoType* outer) {
  TRect a, b;
  if (!inner->GetMbr(a) || !outer->GetMbr(b)) return false;
  return a.MinX >= b.MinX && a.MinY >= b.MinY && a.MaxX <= b.MaxX && a.MaxY <= b.MaxY;
}

// The geometry of a constant or value: the rectangle value is not a registered class,
// so a geometry is recognised by its type before the class walk.
CGeoType* GeometryOf(CAnyObject* object) {
  if (auto* geometry = dynamic_cast<CGeoType*>(object)) return geometry;
  return CGeoType::GetGeoType(object);
}

}  // namespace

// Operations that are not geometric go to the base class with negate untouched. A geometric one is
// answered by Answer, and negation is built here on top of it, since Answer knows nothing of
// negate. A false return from the negated branch leaves the caller's bits as they came in, because
// they are changed only in the final OR.
bool CGeoQueryContext::ProcessCondition(CTable* table, CFilter* filter, TSort sort, bool negate) {
  if (!IsGeoOperation(GetOperationType())) return CQueryContext::ProcessCondition(table, filter, sort, negate);
  if (!table || !filter) return false;
  if (!negate) return Answer(table, filter, sort);
  // The complement of the condition's own records, added to the bits that came in.
  CBitset& bits = filter->GetBitset();
  // A filter of its own is needed because the NOT below flips the whole set; run on the caller's
  // bits it would also flip those that came in. It has the caller's length so that the two sets
  // line up bit for bit in the OR.
  CFilter fresh(bits.GetCount());
  if (!Answer(table, &fresh, sort)) return false;
  fresh.GetBitset().UnaryNOT();
  // With four records, incoming bits 1000 and a condition that matched 0110, the NOT gives 1001
  // and the OR leaves 1001.
  bits.UnaryOR(fresh.GetBitset());
  return true;
}

// Answers a condition of the form field against constant, for the intersect and inside codes. Any
// other shape, or a constant without a geometry, returns false before the filter is touched.
// Otherwise the index pass, where one can be used, marks candidates in the filter, and
// ProcessIntersect or ProcessInside then settles them through ExactPass.
bool CGeoQueryContext::Answer(CTable* table, CFilter* filter, TSort sort) {
  const int32_t code = GetOperationType();
  if (GetOperandType(0) != otField || GetOperandType(1) != otConstant) return false;
  if (!IsIntersectCode(code) && !IsInsideCode(code)) return false;
  // The query geometry can be the very object this pointer refers to, so keep it in scope until
  // the exact pass has finished.
  CPtr<CAnyDomain> constant(GetOperandConst(1));
  CGeoType* query = GeometryOf(constant.Get());
  if (!query) return false;
  CString* name = GetOperandField(0);
  CAnyIndex* index = name ? table->GetIndex(name->GetBuffer()) : nullptr;
  // An index registered under the field's name is preferred; a layer's own spatial index is the
  // fallback, also when the operand has no field name.
  if (!index)
    if (auto* layer = dynamic_cast<CLayer*>(table)) index = layer->GetGeoIndex();
  // With a function on the first operand the geometry to test is the function's result, not the
  // one the index was asked about, so the index pass is skipped.
  if (index && !GetOperandFunction(0)) {
    bool refine = false;
    ProcessForIndex(index, filter, sort, refine);
    if (!refine) return true;
  }
  if (IsIntersectCode(code))
    ProcessIntersect(table, query, &filter->GetBitset(), sort);
  else
    ProcessInside(table, query, &filter->GetBitset(), sort);
  return true;
}

// The refine flag tells Answer whether to go on to the exact pass, and a geometric operation
// leaves here with it set. A triangle with corners (0,0), (10,0) and (0,10) shows why: the point
// (9,9) lies in its rectangle, yet outside the triangle because 9 + 9 exceeds 10.
void CGeoQueryContext::ProcessForIndex(CAnyIndex* index, CFilter* filter, TSort sort, bool& refine) {
  CQueryContext::ProcessForIndex(index, filter, sort, refine);
  // The index knows rectangles only: its candidates are tested exactly afterwards.
  if (!refine && IsGeoOperation(GetOperationType())) refine = true;
}

bool CGeoQueryContext::ProcessJoinCondition(CTable* table, CAnyObject& value1, CField& field1, CAnyObject& value2,
                                            CField& field2) {
  const int32_t code = GetOperationType();
  if (!IsGeoOperation(GetOperationType())) return CQueryContext::ProcessJoinCondition(table, value1, field1, value2, field2);
  // Among the geometric operations a join is answered for opIntersect alone; the others return
  // false without the values being looked at.
  return code == opIntersect && ProcessJoinIntersect(table, value1, field1, value2, field2);
}

// Both values must yield a geometry, otherwise the pair does not match. The null argument means
// that the kind of intersection is not asked for.
bool CGeoQueryContext::ProcessJoinIntersect(CTable*, CAnyObject& value1, CField&, CAnyObject& value2, CField&) {
  CGeoType* a = GeometryOf(&value1);
  CGeoType* b = GeometryOf(&value2);
  return a && b && a->IsIntersect(b, nullptr);
}

// Gives the geometry to test for one record: the result of the operand's function if it has one,
// else the record's own geometry. A function's result is placed in hold, so the caller must keep
// hold alive for as long as it uses the returned pointer. The result can be null, which ExactPass
// treats as a failed test.
CGeoType* CGeoQueryContext::TestedValue(CAnyObject* record, CAnyPtr& hold) {
  if (CFunction* function = GetOperandFunction(0)) {
    hold.DoSetInstance(function->Execute(this, record, nullptr));
    return GeometryOf(hold.DoGetInstance());
  }
  return CGeoType::GetGeoType(record);
}

// The sort order is not used here or in ProcessInside, since the answer is a set of bits indexed
// by record position.
void CGeoQueryContext::ProcessIntersect(CTable* table, CGeoType* query, CAnyObject* bits, TSort) {
  ExactPass(table, query, bits, false);
}

void CGeoQueryContext::ProcessInside(CTable* table, CGeoType* query, CAnyObject* bits, TSort) {
  ExactPass(table, query, bits, true);
}

// Tests records against the query geometry and writes the outcome into the bit set. With a usable
// layer index it only goes through the bits already set and clears the failures; otherwise it
// scans the table and adds the records that pass. If bits is not a CBitset, or the table or query
// is null, it returns without changing anything.
void CGeoQueryContext::ExactPass(CTable* table, CGeoType* query, CAnyObject* bits, bool inside) {
  auto* bitset = dynamic_cast<CBitset*>(bits);
  if (!bitset || !table || !query) return;
  auto passes = [&](CAnyObject* record, bool candidate) {
    // Declared before the geometry is fetched so that a function's result outlives the tests
    // below.
    CAnyPtr hold;
    CGeoType* value = TestedValue(record, hold);
    if (!value) return false;
    if (!inside) return value->IsIntersect(query, nullptr);
    CGeoType::TIntersect kind = CGeoType::itApart;
    // For the inside test an intersection is not enough: the kind itContain is refused, and the
    // other kinds go on to the rectangle check.
    if (!value->IsIntersect(query, &kind) || kind == CGeoType::itContain) return false;
    // Inside also means the rectangle lies within the query's, as the index pass
    // requires of its candidates.
    return candidate || RectWithin(value, query);
  };
  CBitset work(*bitset);
  auto* layer = dynamic_cast<CLayer*>(table);
  // The inside test also needs the layer's geometry field before it relies on candidates. Without
  // it the full scan runs, where the rectangle check is made for each record that gets that far.
  const bool indexed = layer && layer->GetGeoIndex() && (!inside || layer->GetGeoField());
  if (indexed) {
    // Only the index's candidates are tested; those that fail leave both sets.
    const uint32_t candidates = work.GetOneCount();
    uint32_t position = 0, from = 0;
    // The count is taken before any bit is cleared and bounds the loop. With bits 2, 5 and 7 set
    // it is 3: if 5 fails, it is cleared, the search resumes from 6 and finds 7. Clearing a bit
    // behind the search position does not disturb what is still to be found.
    for (uint32_t k = 0; k < candidates && work.FindNext(true, from, position); ++k) {
      if (!passes(table->GetRecord(position), true)) {
        bitset->SetBit(position, false);
        // The bit has to go from both sets, because the OR at the end would restore one left in
        // either.
        work.SetBit(position, false);
      }
      from = position + 1;
    }
  } else {
    // The smaller of the two counts keeps the scan within both the table's records and the bit
    // set.
    const uint32_t count = std::min(table->GetCount(), work.GetCount());
    for (uint32_t i = 0; i < count; ++i)
      if (passes(table->GetRecord(i), false)) work.SetBit(i, true);
  }
  // After the scan this adds the records that passed to the bits already there. After the
  // candidate pass the two sets are equal, so it changes nothing.
  bitset->UnaryOR(work);
}

}  // namespace gnx
