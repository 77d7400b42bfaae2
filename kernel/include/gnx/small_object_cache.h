// CSmallObjectCache: the kernel heap with an instance table and no storage behind it.
// It stands as the process's object cache until the full cache with its page cache
// exists: references resolve, count and assign through it, and every object block the
// heap frees leaves the instance table first.
#pragma once

#include "gnx/hash.h"
#include "gnx/heap.h"
#include "gnx/reference_cache.h"

namespace gnx {

class CSmallObjectCache : public CHeap, public CReferenceCache {
 public:
  CSmallObjectCache() = default;
  ~CSmallObjectCache() override = default;

 protected:
  CAnyHash* GetInstanceTable() override { return &m_Instances; }
  void DoBeforeFreeObject(void* address) override;

 private:
  CHash<1024> m_Instances;
};

}  // namespace gnx
