#include "heap_settings.h"

#include "gnx/heap.h"

namespace gnx::internal {

// Until the system layer's ini files exist the heap takes its default size.
uint32_t ReadHeapSizeSetting() { return CHeap::kDefaultSize; }

}  // namespace gnx::internal
