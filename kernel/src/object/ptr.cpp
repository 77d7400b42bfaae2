/*
 * Keeps an object alive through a pointer count. An embedded object counts on the object that
 * starts its block, a static one on itself, and one on the stack or in a plain block not at all.
 */
#include "gnx/ptr.h"

#include "gnx/heap.h"
#include "heap/object_heap.h"

namespace gnx {

CAnyObject* CAnyPtr::CountedObject(const CAnyObject* object) {
  if (!object) return nullptr;
  uint16_t flags = object->GetLocalFlags();
  auto* self = const_cast<CAnyObject*>(object);
  if (flags & CAnyObject::kOnStack) return nullptr;
  if (flags & CAnyObject::kOwnBlock) return self;
  THeapBlock* block = object_heap::FindBlock(object);
  if (!block) return self;  // a static object counts on itself
  if (!(block->flags & object_heap::kBlockObject)) return nullptr;  // inside a plain block
  return static_cast<CAnyObject*>(object_heap::BlockStart(object));
}

void CAnyPtr::DoSetInstance(CAnyObject* object) {
  if (object == m_Object) return;
  CAnyObject* old = m_Object;
  m_Object = object;
  if (object) {
    if (CAnyObject* counted = CountedObject(object)) counted->IncPtrCount();
  }
  // Released last, so that the new object is already counted should deleting the old one drop
  // other pointers to it.
  if (old) ReleaseCounted(old, CountedObject(old));
}

void CAnyPtr::ReleaseCounted(CAnyObject* object, CAnyObject* counted) {
  bool collecting = object_heap::Collecting();
  if (counted) counted->DecPtrCount();
  if (collecting && (object->GetLocalFlags() & CAnyObject::kOwnBlock) && object->GetPtrCount() == 0) {
    object->IncPtrCount();  // the destructor's own releases must not reach 0 again
    delete object;
  }
}

// Unlike DoSetInstance, this deletes at count 0 without asking object_heap::Collecting().
void CAnyPtr::Remove() {
  CAnyObject* target = m_Object;
  if (!target) return;
  // Emptied first, so a destructor that comes back here finds nothing to release.
  m_Object = nullptr;
  CAnyObject* counted = CountedObject(target);
  if (!counted) return;  // on the stack or inside a plain block
  counted->DecPtrCount();
  bool deletable = (counted->GetLocalFlags() & CAnyObject::kOwnBlock) != 0;
  if (deletable && counted->GetPtrCount() == 0) {
    counted->IncPtrCount();
    delete counted;
  }
}

}  // namespace gnx
