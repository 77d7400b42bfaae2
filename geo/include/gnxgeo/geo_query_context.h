// CGeoQueryContext: the kernel query node of a geometric condition: the geometry of a
// record must meet, or lie inside, a rectangle or a polygon. Its codes are the kernel's
// own geographic operation types (CQueryContext::opIntersect 0xA0000012 to
// opOutsideExact 0xA1000017): every one has bit 31 set, which tells a geometric node
// from any other; bit 24 asks for an exact test with the polygon operand after the
// index pass. The spatial index answers such nodes (CGeoIndex::GroupSelect). Until its
// own evaluation overrides exist the node answers the kernel's Process as a plain node.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/query_context.h"

namespace gnx {

class CGeoType;

class CGeoQueryContext : public CQueryContext {
 public:
  CGeoQueryContext() = default;
  ~CGeoQueryContext() override = default;

  // Whether the code is geometric (bit 31), and whether it asks for the exact pass.
  static bool IsGeoOperation(TOperationType op) { return (static_cast<uint32_t>(op) & 0x80000000u) != 0; }
  static bool IsExactOperation(TOperationType op) { return (static_cast<uint32_t>(op) & 0x01000000u) != 0; }

  // True when the node's code is geometric or any of its operands 0..2 is a nested node
  // that is, by the same rule (recursively). False for null.
  static bool IsGeoQueryContext(CQueryContext* node);

  // --- evaluation slots ---
  // A geometric condition into the filter's bits (negated: the complement within the
  // count, added to the bits); false for operands that are not a field and a constant,
  // a constant that is no geometry, or an outside code.
  bool ProcessCondition(CTable* table, CFilter* filter, TSort sort, bool negate) override;
  // The kernel's index pass; a geometric code always asks for the exact pass after it.
  void ProcessForIndex(CAnyIndex* index, CFilter* filter, TSort sort, bool& refine) override;
  // Intersect joins pair the values whose geometries meet; other geometric codes pair
  // nothing.
  bool ProcessJoinCondition(CTable* table, CAnyObject& value1, CField& field1, CAnyObject& value2,
                            CField& field2) override;

 protected:
  // The exact passes over bits (a CBitset; anything else is left alone): with the
  // layer's index only the set bits are tested and those that fail cleared; without,
  // every record that passes is added.
  void ProcessIntersect(CTable* table, CGeoType* query, CAnyObject* bits, TSort sort);
  void ProcessInside(CTable* table, CGeoType* query, CAnyObject* bits, TSort sort);
  bool ProcessJoinIntersect(CTable* table, CAnyObject& value1, CField& field1, CAnyObject& value2, CField& field2);

 private:
  // The condition without negation.
  bool Answer(CTable* table, CFilter* filter, TSort sort);
  // The value a record is tested with: operand 0's function result, or its geometry.
  CGeoType* TestedValue(CAnyObject* record, CAnyPtr& hold);
  // One exact pass; inside selects the inside test.
  void ExactPass(CTable* table, CGeoType* query, CAnyObject* bits, bool inside);
};

}  // namespace gnx
