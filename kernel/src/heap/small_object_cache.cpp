/*
 * Runs ForgetInstance on an address before the base heap's own pre-free step.
 */
#include "gnx/small_object_cache.h"

namespace gnx {

void CSmallObjectCache::DoBeforeFreeObject(void* address) {
  ForgetInstance(address);
  CHeap::DoBeforeFreeObject(address);
}

}  // namespace gnx
