// The object heap's collector passes: walks over the objects in the object blocks that
// delete the ones nothing holds any more.
#include <cstring>

#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/object.h"

namespace gnx {
namespace {

constexpr uint32_t kHeaderSize = sizeof(THeapBlock);

// The collector switch for the length of a pass; a pass run from inside another
// (a destructor whose allocation misses) leaves it as the outer pass needs it.
class TCollecting {
 public:
  TCollecting() : m_Before(g_KernelState->m_Collecting) { g_KernelState->m_Collecting = 1; }
  ~TCollecting() {
    if (g_KernelState) g_KernelState->m_Collecting = m_Before;
  }
  TCollecting(const TCollecting&) = delete;
  TCollecting& operator=(const TCollecting&) = delete;

 private:
  uint8_t m_Before;
};

// An object block whose constructor has not run yet is still zero where the object's
// virtual table will be.
bool IsConstructed(const void* data) {
  void* word = nullptr;
  std::memcpy(&word, data, sizeof word);
  return word != nullptr;
}

// A young object no pointer holds may still be in its constructor when an allocation
// inside that constructor misses: the pass that miss runs leaves it alone.
bool IsSpared(const CAnyObject* object, uint8_t flags, bool missed) {
  return missed && (flags & CHeap::kYoung) && object->GetPtrCount() == 0;
}

}  // namespace

template <class TDecide>
void CHeap::RunPass(TDecide decide) {
  CLock guard(m_Lock);
  if (!g_KernelState || g_KernelState->m_ObjectCache != this) return;
  TCollecting collecting;
  const bool missed = m_MissPasses != 0;
  CBTreeEx::TIterator it;
  uint32_t handle = 0;
  bool more = m_ObjectBlocks.GetFirst(handle, it);
  while (more) {
    void* data = HandleToPtr(handle);
    auto* header = reinterpret_cast<THeapBlock*>(static_cast<char*>(data) - kHeaderSize);
    auto* object = static_cast<CAnyObject*>(data);
    if (!IsConstructed(data) || IsSpared(object, header->flags, missed)) {
      // passed over
    } else if (decide(object, static_cast<uint8_t>(header->flags & ~kYoung))) {
      object->IncPtrCount();  // its own releases must not delete it a second time
      delete object;
    } else if (!missed) {
      header->flags &= static_cast<uint8_t>(~kYoung);
    }
    // Deleting may have freed other blocks too: go on from the first block at or past
    // this one that is still there.
    uint32_t next = m_ObjectBlocks.Find(handle, true, &it);
    if (next == handle) more = m_ObjectBlocks.GetNext(next, it);
    else more = next > handle;
    handle = next;
  }
}

void CHeap::DoCollectGarbage() {
  RunPass([](CAnyObject* object, uint8_t flags) {
    if (object->GetPtrCount() != 0) return false;
    return !(flags & kModified) || object->GetRefCount() == 0;
  });
}

void CHeap::DoReset() {
  RunPass([](CAnyObject* object, uint8_t flags) {
    if (object->GetPtrCount() == 0) return true;
    if (flags & kModified) object->Unmodify();
    return false;
  });
}

void CHeap::UnloadObjects(uint16_t baseId) {
  RunPass([baseId](CAnyObject* object, uint8_t) {
    return object->GetPtrCount() == 0 && object->GetObjectID()->GetBaseID() == baseId;
  });
}

}  // namespace gnx
