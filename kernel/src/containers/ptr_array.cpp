#include "gnx/ptr_array.h"

#include <cstdint>
#include <new>
#include <typeinfo>

#include "gnx/class_query.h"
#include "gnx/client.h"
#include "gnx/message.h"
#include "heap/object_heap.h"

namespace gnx {

namespace {

// The object a holder of object counts on. A record read into the cache has a block
// of its own and counts on itself, which its flags tell without the heap's look-up.
inline CAnyObject* CountedFast(CAnyObject* object) {
  constexpr uint16_t kMask = CAnyObject::kOnStack | CAnyObject::kOwnBlock;
  if ((object->GetLocalFlags() & kMask) == CAnyObject::kOwnBlock) return object;
  return CAnyPtr::CountedObject(object);
}

// A count held for the span of one operation as a CPtr holds it, with the counted
// object found once: an array or an item that lies inside another object (a context's
// type stack, a field's own type) had its heap block searched at every count write.
class TCountHold {
 public:
  explicit TCountHold(CAnyObject* object) : m_Object(object), m_Counted(CAnyPtr::CountedObject(object)) {
    if (m_Counted) m_Counted->IncPtrCount();
  }
  TCountHold(const TCountHold&) = delete;
  TCountHold& operator=(const TCountHold&) = delete;
  ~TCountHold() {
    if (m_Object) CAnyPtr::ReleaseCounted(m_Object, m_Counted);
  }
  CAnyObject* Get() const { return m_Object; }
  CAnyObject* Counted() const { return m_Counted; }

 private:
  CAnyObject* m_Object;
  CAnyObject* m_Counted;
};

}  // namespace

CAnyPtrArray::CAnyPtrArray() { m_Buffer.SetAsNotSerializable(true); }

// No counted pointer to the array here: its count may already be 0.
CAnyPtrArray::~CAnyPtrArray() { ReleaseAll(); }

void CAnyPtrArray::ReleaseAll() {
  // From the last slot down: a release that runs a destructor touching this array
  // finds a consistent prefix. Each release writes its object's count, the first touch
  // of that object: the objects a few slots further down are asked for ahead.
  constexpr uint32_t kAhead = 16;
  if (!object_heap::Collecting()) {
    // Then no release deletes, so no destructor runs while the slots are released:
    // each count is lowered as its pointer's release would lower it, and the slots,
    // cut off below, are left as they are (a growth zeroes them again).
    CAnyPtr* const slots = Slot(0);
    for (uint32_t i = GetCount(); i-- > 0;) {
      if (i >= kAhead)
        if (CAnyObject* next = slots[i - kAhead].DoGetInstance()) __builtin_prefetch(next, 1);
      if (CAnyObject* object = slots[i].DoGetInstance())
        if (CAnyObject* counted = CountedFast(object)) counted->DecPtrCount();
    }
    m_Buffer.Clear();
    return;
  }
  for (uint32_t i = GetCount(); i-- > 0;) {
    if (i >= kAhead)
      if (CAnyObject* next = Slot(i - kAhead)->DoGetInstance()) __builtin_prefetch(next, 1);
    Slot(i)->DoSetInstance(nullptr);
  }
  m_Buffer.Clear();
}

CAnyPtr* CAnyPtrArray::Slot(uint32_t position) const {
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(static_cast<const void*>(m_Buffer.GetBuffer())));
  return reinterpret_cast<CAnyPtr*>(bytes + uint64_t(kSlotSize) * position);
}

uint32_t CAnyPtrArray::FindPosition(const CAnyObject* object) const {
  uint32_t count = GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (Slot(i)->IsEqual(object)) return i;
  return count;
}

bool CAnyPtrArray::SetAsNotSerializable(bool value) {
  m_Buffer.SetAsNotSerializable(value);
  return CAnyCollection::SetAsNotSerializable(value);
}

bool CAnyPtrArray::DoMessage(CMessage* message) {
  if (message && message->GetCode() == kClassQueryMessage) {
    if (typeid(*this) == typeid(CAnyPtrArray)) return false;
    message->SetResult(ClassObjectIDByName(u"CAnyPtrArray"));
    return true;
  }
  return CAnyCollection::DoMessage(message);
}

void CAnyPtrArray::Clear() {
  CPtr<CAnyPtrArray> self(this);
  ReleaseAll();
}

bool CAnyPtrArray::IsExist(CAnyObject* object) { return FindPosition(object) < GetCount(); }

CAnyObject* CAnyPtrArray::DoAppend(CAnyObject* object) {
  TCountHold self(this);
  if (!DoInsert(this, object)) return nullptr;
  uint32_t count = GetCount();
  uint32_t need = (count + 1) * kSlotSize;
  if (m_Buffer.GetLimit() < need) m_Buffer.Reserve(2 * need);
  m_Buffer.Resize(need, true);
  Slot(count)->DoSetInstance(object);
  return object;
}

CAnyObject* CAnyPtrArray::DoInsert(uint32_t position, CAnyObject* object) {
  CPtr<CAnyPtrArray> self(this);
  uint32_t count = GetCount();
  if (position > count) position = count;
  if (!DoInsert(this, object)) return nullptr;
  m_Buffer.DoInsert(position * kSlotSize, kSlotSize, nullptr);
  Slot(position)->DoSetInstance(object);
  return object;
}

void CAnyPtrArray::DoDelete(uint32_t position) {
  if (position >= GetCount()) return;
  TCountHold self(this);
  TCountHold item(Slot(position)->DoGetInstance());
  DoDelete(this, item.Get());
  CAnyPtr* slot = Slot(position);
  if (item.Counted() && slot->DoGetInstance() == item.Get()) {
    item.Counted()->DecPtrCount();  // the slot's own count: the hold keeps the item alive
    new (slot) CAnyPtr();
  } else {
    slot->DoSetInstance(nullptr);
  }
  m_Buffer.DoDelete(position * kSlotSize, kSlotSize);
}

CAnyObject* CAnyPtrArray::DoGetInstance(uint32_t position) const {
  return position < GetCount() ? Slot(position)->DoGetInstance() : nullptr;
}

void CAnyPtrArray::DoSetInstance(uint32_t position, CAnyObject* object) {
  if (position >= GetCount()) return;
  CPtr<CAnyPtrArray> self(this);
  Slot(position)->DoSetInstance(object);
}

bool CAnyPtrArray::DoFind(TIterator& iterator, CAnyObject* object) {
  iterator.m_Position = 0;
  uint32_t found = FindPosition(object);
  if (found >= GetCount()) return false;
  iterator.m_Position = found;
  return true;
}

void CAnyPtrArray::DoRemove(CAnyObject* object) {
  if (!object) {
    Remove(false);
    return;
  }
  CPtr<CAnyPtrArray> self(this);
  CPtr<CAnyObject> hold(object);
  if (!DoDelete(this, object)) return;
  uint32_t found = FindPosition(object);
  if (found < GetCount()) DoDelete(found);
}

CAnyObject* CAnyPtrArray::DoFindFirst(TIterator& iterator) {
  iterator.m_Position = 0;
  return DoGetInstance(0);
}

CAnyObject* CAnyPtrArray::DoFindLast(TIterator& iterator) {
  iterator.m_Position = GetCount() - 1;
  return GetCount() == 0 ? nullptr : DoGetInstance(iterator.m_Position);
}

CAnyObject* CAnyPtrArray::DoFindNext(TIterator& iterator) {
  if (GetCount() == 0 || iterator.m_Position + 1 >= GetCount()) return nullptr;
  ++iterator.m_Position;
  return DoGetInstance(iterator.m_Position);
}

CAnyObject* CAnyPtrArray::DoFindPrev(TIterator& iterator) {
  if (iterator.m_Position == 0) return nullptr;
  --iterator.m_Position;
  return DoGetInstance(iterator.m_Position);
}

void CAnyPtrArray::CommitCollection(uint16_t) {
  CClient::RaiseException(this, u"internal.gnx.CAnyPtrArray.CommitCollection",
                          u" Попытка cохранить в базу временного объекта  CAnyPtrArray::CommitCollection() ");
}

bool CAnyPtrArray::IsExist(uint32_t position) {
  return position < GetCount() && Slot(position)->IsExist();
}

CAnyObject* CAnyPtrArray::DoGetFirstInstance() { return DoGetInstance(0); }

CAnyObject* CAnyPtrArray::DoGetLastInstance() {
  return GetCount() == 0 ? nullptr : DoGetInstance(GetCount() - 1);
}

void CAnyPtrArray::Reserve(uint32_t n) { m_Buffer.Reserve(n * kSlotSize); }

void CAnyPtrArray::AppendObjects(CAnyObject* const* objects, uint32_t count) {
  if (!objects || count == 0) return;
  // An array of this very class without event sinks has hooks that do nothing: they
  // are passed over.
  const bool plain = &typeid(*this) == &typeid(CAnyPtrArray) && !GetEvents();
  const uint32_t have = GetCount();
  // With room as well (a reader that reserved it, appending record by record) nothing
  // is allocated either, so no heap pass can run and nothing can take the array away
  // meanwhile: no hold on it is needed.
  if (plain && (uint64_t(have) + count) * kSlotSize <= m_Buffer.GetLimit()) {
    m_Buffer.Resize(static_cast<uint32_t>((uint64_t(have) + count) * kSlotSize), true);
    auto* slots = reinterpret_cast<CAnyObject**>(Slot(have));
    for (uint32_t k = 0; k < count; ++k) {
      CAnyObject* object = objects[k];
      if (!object) continue;
      if (CAnyObject* counted = CountedFast(object)) counted->IncPtrCount();
      slots[k] = object;
    }
    return;
  }
  CPtr<CAnyPtrArray> self(this);
  uint32_t taken = 0;
  CAnyObject* accepted[kAppendBatch];
  for (uint32_t from = 0; from < count;) {
    // The hooks of a run, then its slots in one resize; without hooks, all of them are
    // one run, taken where they lie.
    uint32_t n = 0;
    CAnyObject* const* run = accepted;
    if (plain) {
      run = objects;
      n = count;
      from = count;
    }
    for (; from < count && n < kAppendBatch; ++from)
      if (DoInsert(this, objects[from])) accepted[n++] = objects[from];
    if (n == 0) continue;
    const uint64_t need = uint64_t(have + taken + n) * kSlotSize;
    if (need > UINT32_MAX / 2) return;
    if (m_Buffer.GetLimit() < need) m_Buffer.Reserve(static_cast<uint32_t>(2 * need));
    m_Buffer.Resize(static_cast<uint32_t>(need), true);
    if (m_Buffer.GetSize() != need) return;  // no memory: nothing more is placed
    // The grown slots are empty: each takes its object with nothing to let go.
    static_assert(sizeof(CAnyPtr) == sizeof(CAnyObject*));
    auto* slots = reinterpret_cast<CAnyObject**>(Slot(have + taken));
    for (uint32_t k = 0; k < n; ++k) {
      CAnyObject* object = run[k];
      if (!object) continue;
      if (CAnyObject* counted = CountedFast(object)) counted->IncPtrCount();
      slots[k] = object;
    }
    taken += n;
  }
}

void CAnyPtrArray::Resize(uint32_t n) {
  CPtr<CAnyPtrArray> self(this);
  for (uint32_t i = GetCount(); i-- > n;) Slot(i)->DoSetInstance(nullptr);
  m_Buffer.Resize(n * kSlotSize, true);
}

bool CAnyPtrArray::IsEqual(CAnyPtrArray* other) {
  if (!other || other->GetCount() != GetCount()) return false;
  uint32_t count = GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (!Slot(i)->IsEqual(other->Slot(i)->DoGetInstance())) return false;
  return true;
}

void CAnyPtrArray::CopyFrom(CAnyPtrArray* source) {
  if (!source || source == this) return;
  CPtr<CAnyPtrArray> self(this);
  CPtr<CAnyPtrArray> hold(source);
  uint32_t count = source->GetCount();
  Resize(count);
  for (uint32_t i = 0; i < count; ++i) Slot(i)->DoSetInstance(source->Slot(i)->DoGetInstance());
}

GNX_MEMBER_TABLE(CAnyPtrArray) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CAnyPtrArray, m_Buffer)};
  return {kMembers, 1};
}

}  // namespace gnx
