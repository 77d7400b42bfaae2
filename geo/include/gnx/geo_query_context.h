// CGeoQueryContext: the kernel query node of a geometric condition: the geometry of a
// record must meet, or lie inside, a rectangle or a polygon. Its codes are the kernel's
// own geographic operation types (CQueryContext::opIntersect 0xA0000012 to
// opOutsideExact 0xA1000017): every one has bit 31 set, which tells a geometric node
// from any other; bit 24 asks for an exact test with the polygon operand after the
// index pass. The spatial index answers such nodes (CGeoIndex::GroupSelect). Until its
// own evaluation overrides exist the node answers the kernel's Process as a plain node.
#pragma once

#include <cstdint>

#include "gnx/query_context.h"

namespace gnx {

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
};

}  // namespace gnx
