// Filling a new inner node's child references in one go.
#pragma once

#include <cstdint>

#include "gnx/reference_cache.h"

namespace gnx::geoindex {

// Sets the child reference of each of count entries that lie side by side in one node
// buffer, stride bytes apart from first, to children[k]: the holder block is asked of
// the heap once a run, not once an entry.
template <class Node>
void SetChildReferences(CReferenceCache* cache, CAbstractRef* first, uint32_t stride, Node* const* children,
                        int32_t count) {
  constexpr int32_t kRun = 64;
  CAnyObject* run[kRun];
  auto* at = reinterpret_cast<uint8_t*>(first);
  for (int32_t done = 0; done < count; done += kRun) {
    const int32_t n = count - done < kRun ? count - done : kRun;
    for (int32_t i = 0; i < n; ++i) run[i] = children[done + i];
    cache->SetInstances(reinterpret_cast<CAbstractRef*>(at + uint64_t(done) * stride), stride, run, n);
  }
}

}  // namespace gnx::geoindex
