// The object heap's collector passes: walks over the objects in the object blocks that
// delete the ones nothing holds any more.
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include "heap/address_window.h"
#include "gnx/handle.h"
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

// The calling thread's stack: [low, high). Asked of the thread library once per thread.
struct TStackRange {
  uintptr_t low = 0;
  uintptr_t high = 0;
};

TStackRange ThisStack() {
  thread_local TStackRange range;
  if (range.high == 0) {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      if (pthread_attr_getstack(&attr, &low, &size) != 0) size = 0;
      pthread_attr_destroy(&attr);
    }
    if (size != 0) range = {reinterpret_cast<uintptr_t>(low), reinterpret_cast<uintptr_t>(low) + size};
  }
  return range;
}

// The words from the scanner's own frame to the top of the stack that lie in the
// kernel's address window; false when the scanner runs on no stack of that range.
// Reads stack memory the address checker guards, on purpose.
__attribute__((noinline, no_sanitize_address)) bool ScanFrames(TStackRange range, std::vector<uintptr_t>& words) {
  const uintptr_t high = range.high;
  uintptr_t from = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & ~uintptr_t{sizeof(void*) - 1};
  if (from < range.low || from >= high) return false;
  for (uintptr_t at = from; at + sizeof(void*) <= high; at += sizeof(void*)) {
    uintptr_t word = *reinterpret_cast<const uintptr_t*>(at);
    if (window::Contains(reinterpret_cast<const void*>(word))) words.push_back(word);
  }
  return true;
}

// Every word of the calling thread's registers and stack that points into the window;
// false when the stack cannot be read whole (no range known, another stack, or locals
// that live in the address checker's frames on the heap).
__attribute__((noinline)) bool StackWords(std::vector<uintptr_t>& words) {
  // The callee-saved registers go to this frame, where the scan finds them.
  __builtin_unwind_init();
  const TStackRange range = ThisStack();
  if (range.high == 0) return false;
#ifdef __SANITIZE_ADDRESS__
  if (__asan_get_current_fake_stack()) return false;
#endif
  return ScanFrames(range, words);
}

}  // namespace

// The object blocks (data handles, sorted) that a word of the calling thread's stack or
// registers points into; false when the stack cannot be read whole.
bool CHeap::StackHeldObjects(std::vector<uint32_t>& held) {
  std::vector<uintptr_t> words;
  if (!StackWords(words)) return false;
  for (uintptr_t word : words) {
    const uint32_t handle = PtrToHandle(reinterpret_cast<const void*>(word));
    if (THeapBlock* h = Contains(m_ObjectBlocks, handle)) held.push_back(PtrToHandle(h + 1));
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return true;
}

namespace {

// Whether a pass run because an allocation missed must leave a loose object alone:
// held names the object blocks the thread's stack points into or, when the stack could
// not be read or another thread made objects (byAge), every young object is spared.
bool IsSpared(const CAnyObject* object, uint8_t flags, bool missed, bool byAge,
              const std::vector<uint32_t>& held) {
  if (!missed || object->GetPtrCount() != 0) return false;
  if (byAge) return (flags & CHeap::kYoung) != 0;
  return std::binary_search(held.begin(), held.end(), PtrToHandle(object));
}

}  // namespace

template <class TDecide>
bool CHeap::RunPass(TDecide decide) {
  CLock guard(m_Lock);
  if (!g_KernelState || g_KernelState->m_ObjectCache != this) return false;
  bool deleted = false;
  TCollecting collecting;
  const bool missed = m_MissPasses != 0;
  std::vector<uint32_t> held;
  // Objects another thread made may be held by nothing but that thread's stack, which
  // this one cannot read: a service's miss while the main thread's new object awaits
  // its holder.
  const bool othersYoung =
      m_MixedYoung || (m_YoungThread != 0 && m_YoungThread != static_cast<uintptr_t>(pthread_self()));
  const bool byAge = missed && (othersYoung || !StackHeldObjects(held));
  CBTreeEx::TIterator it;
  uint32_t handle = 0;
  bool more = m_ObjectBlocks.GetFirst(handle, it);
  while (more) {
    void* data = HandleToPtr(handle);
    auto* header = reinterpret_cast<THeapBlock*>(static_cast<char*>(data) - kHeaderSize);
    auto* object = static_cast<CAnyObject*>(data);
    if (!IsConstructed(data) || IsSpared(object, header->flags, missed, byAge, held)) {
      // passed over
    } else if (decide(object, static_cast<uint8_t>(header->flags & ~kYoung))) {
      object->IncPtrCount();  // its own releases must not delete it a second time
      delete object;
      deleted = true;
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
  if (!missed) {  // every object now is old
    m_YoungThread = 0;
    m_MixedYoung = false;
  }
  return deleted;
}

void CHeap::DoCollectGarbage() {
  RunPass([](CAnyObject* object, uint8_t flags) {
    if (object->GetPtrCount() != 0) return false;
    return !(flags & kModified) || object->GetRefCount() == 0;
  });
}

void CHeap::DoReset() {
  auto decide = [](CAnyObject* object, uint8_t flags) {
    if (object->GetPtrCount() == 0) return true;
    if (flags & kModified) object->Unmodify();
    return false;
  };
  // Each walk that deletes an object may have freed the last hold on one it passed.
  while (RunPass(decide)) {
  }
}

void CHeap::UnloadObjects(uint16_t baseId) {
  RunPass([baseId](CAnyObject* object, uint8_t) {
    return object->GetPtrCount() == 0 && object->GetObjectID()->GetBaseID() == baseId;
  });
}

}  // namespace gnx
