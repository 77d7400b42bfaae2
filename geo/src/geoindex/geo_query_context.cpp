#include "gnxgeo/geo_query_context.h"

namespace gnx {

bool CGeoQueryContext::IsGeoQueryContext(CQueryContext* node) {
  // A query tree is finite, but a node may name itself; the depth bound keeps a cycle
  // from recursing without end.
  struct Walker {
    static bool Geo(CQueryContext* n, int depth) {
      if (!n || depth > 64) return false;
      if (IsGeoOperation(n->GetOperationType())) return true;
      for (int32_t i = 0; i < kOperandCount; ++i)
        if (n->GetOperandType(i) == otEquation && Geo(n->GetOperandEquation(i), depth + 1)) return true;
      return false;
    }
  };
  return Walker::Geo(node, 0);
}

}  // namespace gnx
