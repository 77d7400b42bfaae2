/*
 * Keeps an ordered list of object references packed one after another in a buffer, with m_Count as
 * the number of elements in use. Element turns a position into an address, and the reference there
 * resolves, compares, stores or releases its object. Appending, inserting, replacing and deleting
 * hold the objects involved by counted pointers and open a CModificator before the change.
 * Appending, inserting and deleting also call the collection's two-argument DoInsert or DoDelete.
 * References are emptied or destroyed before their bytes leave the buffer.
 */
#include "gnx/array.h"

#include <typeinfo>

#include "gnx/class_query.h"
#include "gnx/heap.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/stream.h"

namespace gnx {

namespace {

constexpr int32_t kOwningMask = 1;  // EnumSubObjects: owning references wanted
constexpr int32_t kEmptyMask = 4;   // ... and empty ones too
constexpr int32_t kOwningKind = 1;
constexpr int32_t kEmptyKind = 5;

}  // namespace

CAnyArray::~CAnyArray() {
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->~CAnyRef();
  m_Count = 0;
}

// The position is not checked: DoAppend relies on that to fill the slot just past the last
// element. The offset is computed in 64 bits, because 0x20000000 * 8 would wrap to 0 in 32.
CAnyRef* CAnyArray::Element(uint32_t position) const {
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(static_cast<const void*>(m_Buffer.GetBuffer())));
  return reinterpret_cast<CAnyRef*>(bytes + uint64_t(kElementSize) * position);
}

CAnyObject* CAnyArray::Resolve(uint32_t position) const {
  return Element(position)->DoGetInstance(DoGetFactory(), true);
}

// Gives null for an empty reference without resolving it. The find calls return this, so their
// null can mean an empty element as well as the end.
CAnyObject* CAnyArray::Peek(uint32_t position) const {
  CAnyRef* element = Element(position);
  return element->IsExist() ? element->DoGetInstance(DoGetFactory(), false) : nullptr;
}

// Returns the first match. m_Count, never a valid position, means not found, which callers test
// with found < m_Count.
uint32_t CAnyArray::FindPosition(const CAnyObject* object) const {
  for (uint32_t i = 0; i < m_Count; ++i)
    if (Element(i)->IsEqual(object)) return i;
  return m_Count;
}

// --- stored form ---

bool CAnyArray::ObjectToBuffer(CStream* stream) {
  CAnyCollection::ObjectToBuffer(stream);
  stream->WriteU32(m_Count);
  uint16_t base = GetBaseID();
  if (base > 0 && m_Count != 0) m_Buffer.UpdateBaseID(base);
  m_Buffer.UpdateOwnerFlags(stream);
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->ObjectToBuffer(stream);
  return true;
}

bool CAnyArray::ObjectFromBuffer(CStream* stream) {
  uint32_t count = 0;
  if (stream->IsUnderflow() || !stream->ReadU32(count)) return false;
  // 8 × count in 64 bits: a stored count must fit the bytes that follow it.
  if (!stream->Expect(uint64_t(count) * kElementSize)) return false;
  // Marked so that filling the buffer does not count as a change. A failed read ends the loop
  // through ok instead of returning, so the mark is put back then too.
  bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);
  // Surplus references are destroyed before the resize drops their bytes: loading 2 elements over
  // 5 destroys positions 2 to 4.
  for (uint32_t i = count; i < m_Count; ++i) Element(i)->~CAnyRef();
  m_Buffer.Resize(count * kElementSize, true);
  m_Count = count;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) ok = Element(i)->ObjectFromBuffer(stream);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  return ok && !stream->IsUnderflow();
}

// The count word plus the references: 3 elements take 3 * 8 + 4 = 28 bytes.
uint32_t CAnyArray::GetPreferredSize() { return m_Count * kElementSize + 4; }

// The index is advanced before it is used, so a new enumeration starts from -1. Mask 1 skips empty
// references, mask 5 reports them as kind 5, and mask 4 alone yields nothing. The caller receives
// the address of the reference, not of its object.
bool CAnyArray::EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) {
  if (!(mask & kOwningMask)) return false;
  while (++it.m_Index >= 0 && uint32_t(it.m_Index) < m_Count) {
    CAnyRef* element = Element(uint32_t(it.m_Index));
    if (element->IsExist()) {
      it.m_Kind = kOwningKind;
    } else if (mask & kEmptyMask) {
      it.m_Kind = kEmptyKind;
    } else {
      continue;
    }
    where = element;
    return true;
  }
  // Parked at the end, so a further call finds nothing again.
  it.m_Index = static_cast<int32_t>(m_Count);
  return false;
}

void CAnyArray::DoRemoveFromDB() {
  m_Buffer.UnselectBufferFlags(CHeap::kStored);
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->ToPtr();
}

bool CAnyArray::DoMessage(CMessage* message) {
  if (message && message->GetCode() == kClassQueryMessage) {
    // A plain CAnyArray leaves the query unanswered; an object of a derived class that gets here
    // is answered with this class's identifier.
    if (typeid(*this) == typeid(CAnyArray)) return false;
    message->SetResult(ClassObjectIDByName(u"CAnyArray"));
    return true;
  }
  return CAnyCollection::DoMessage(message);
}

bool CAnyArray::ToString(CString& text, const char16_t*) {
  text = u"Array of Object";
  return true;
}

// --- collection ---

void CAnyArray::Clear() {
  CPtr<CAnyArray> self(this);
  CModificator guard(this);
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->DoSetInstance(nullptr);
  m_Buffer.Clear();
  m_Count = 0;
  // One notification with a null item stands for the whole clearing, sent when the array is
  // already empty.
  DoDelete(this, nullptr);
}

bool CAnyArray::IsExist(CAnyObject* object) {
  CPtr<CAnyArray> self(this);
  return FindPosition(object) < m_Count;
}

CAnyObject* CAnyArray::DoAppend(CAnyObject* object) {
  CPtr<CAnyArray> self(this);
  CPtr<CAnyObject> hold(object);
  CModificator guard(this);
  // Asked before the buffer changes, so a refusal leaves the array as it was.
  if (!DoInsert(this, object)) return nullptr;
  uint32_t need = (m_Count + 1) * kElementSize;
  // Room is doubled to keep repeated appends from growing the buffer each time: with 4 elements
  // need is 40, and a smaller limit is raised to 80 bytes, enough for 10.
  if (m_Buffer.GetLimit() < need) m_Buffer.Reserve(2 * need);
  m_Buffer.Resize(need, true);
  Element(m_Count)->DoSetInstance(object);
  ++m_Count;
  return object;
}

CAnyObject* CAnyArray::DoInsert(uint32_t position, CAnyObject* object) {
  CPtr<CAnyArray> self(this);
  CPtr<CAnyObject> hold(object);
  CModificator guard(this);
  // A position past the end means append: 10 in an array of 3 becomes 3.
  if (position > m_Count) position = m_Count;
  if (!DoInsert(this, object)) return nullptr;
  m_Buffer.DoInsert(position * kElementSize, kElementSize, nullptr);
  Element(position)->DoSetInstance(object);
  ++m_Count;
  return object;
}

void CAnyArray::DoDelete(uint32_t position) {
  if (position >= m_Count) return;
  CPtr<CAnyArray> self(this);
  CModificator guard(this);
  // Holds the object until the method returns, so it outlives both the notification and the
  // release of its slot.
  CPtr<CAnyObject> item(Peek(position));
  DoDelete(this, item);
  // The reference must let go of its object before its bytes are cut out; for position 2 those are
  // bytes 16 to 23.
  Element(position)->DoSetInstance(nullptr);
  m_Buffer.DoDelete(position * kElementSize, kElementSize);
  --m_Count;
}

CAnyObject* CAnyArray::DoGetInstance(uint32_t position) const {
  if (position >= m_Count) return nullptr;
  CPtr<CAnyArray> self(const_cast<CAnyArray*>(this));
  return Resolve(position);
}

// Replaces in place without the insert and delete notifications; a position past the end is
// ignored, not appended.
void CAnyArray::DoSetInstance(uint32_t position, CAnyObject* object) {
  if (position >= m_Count) return;
  CPtr<CAnyArray> self(this);
  CPtr<CAnyObject> hold(object);
  CModificator guard(this);
  Element(position)->DoSetInstance(object);
}

// A failed search leaves position 0, which is also a valid position, so callers must check the
// result.
bool CAnyArray::DoFind(TIterator& iterator, CAnyObject* object) {
  CPtr<CAnyArray> self(this);
  iterator.m_Position = 0;
  uint32_t found = FindPosition(object);
  if (found >= m_Count) return false;
  iterator.m_Position = found;
  return true;
}

void CAnyArray::DoRemove(CAnyObject* object) {
  // Null is not searched for: it makes the array call its own Remove.
  if (!object) {
    Remove(false);
    return;
  }
  CPtr<CAnyArray> self(this);
  CPtr<CAnyObject> hold(object);
  CModificator guard(this);
  uint32_t found = FindPosition(object);
  // Only the first match goes; further references to the same object stay.
  if (found < m_Count) DoDelete(found);
}

CAnyObject* CAnyArray::DoFindFirst(TIterator& iterator) {
  iterator.m_Position = 0;
  return m_Count == 0 ? nullptr : Peek(0);
}

CAnyObject* CAnyArray::DoFindLast(TIterator& iterator) {
  iterator.m_Position = m_Count - 1;  // wraps for an empty array, as the position word does
  return m_Count == 0 ? nullptr : Peek(m_Count - 1);
}

CAnyObject* CAnyArray::DoFindNext(TIterator& iterator) {
  if (m_Count == 0 || iterator.m_Position + 1 >= m_Count) return nullptr;
  ++iterator.m_Position;
  return Peek(iterator.m_Position);
}

CAnyObject* CAnyArray::DoFindPrev(TIterator& iterator) {
  if (iterator.m_Position == 0) return nullptr;
  --iterator.m_Position;
  // The wrapped position that DoFindLast leaves for an empty array fails this test.
  return iterator.m_Position < m_Count ? Peek(iterator.m_Position) : nullptr;
}

// The elements are committed before the array, whose stored form holds their references.
void CAnyArray::CommitCollection(uint16_t baseID) {
  CPtr<CAnyArray> self(this);
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->CommitObject(baseID);
  CommitObject(baseID, false);
}

// --- arrays ---

bool CAnyArray::IsExist(uint32_t position) { return position < m_Count && Element(position)->IsExist(); }

bool CAnyArray::HoldsAt(uint32_t position, const CAnyObject* object) const {
  return position < m_Count && Element(position)->IsEqual(object);
}

CAnyObject* CAnyArray::DoGetFirstInstance() { return m_Count == 0 ? nullptr : DoGetInstance(0); }

CAnyObject* CAnyArray::DoGetLastInstance() { return m_Count == 0 ? nullptr : DoGetInstance(m_Count - 1); }

void CAnyArray::Reserve(uint32_t n) { m_Buffer.Reserve(n * kElementSize); }

void CAnyArray::Truncate(uint32_t n) {
  if (n >= m_Count) return;
  CPtr<CAnyArray> self(this);
  for (uint32_t i = n; i < m_Count; ++i) Element(i)->DoSetInstance(nullptr);
  m_Count = n;
  m_Buffer.Resize(n * kElementSize, false);
}

bool CAnyArray::IsLoaded(uint32_t position) const {
  if (position >= m_Count) return false;
  // An element appended in memory holds its object's address: in memory too.
  CAnyRef* element = Element(position);
  return element->IsPointerForm() || element->IsLoaded();
}

void CAnyArray::Append(CAnyArray* source) {
  if (!source) return;
  CPtr<CAnyArray> self(this);
  CPtr<CAnyArray> hold(source);
  // Taken once before the loop, so appending an array to itself ends after its original elements.
  uint32_t count = source->GetCount();
  Reserve(m_Count + count);
  for (uint32_t i = 0; i < count; ++i) DoAppend(source->DoGetInstance(i));
}

void CAnyArray::CopyFrom(CAnyArray* source) {
  // Copying onto itself must stop here, since Clear would empty the source.
  if (!source || source == this) return;
  CPtr<CAnyArray> hold(source);
  Clear();
  Append(source);
}

GNX_MEMBER_TABLE(CAnyArray) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CAnyArray, m_Buffer), GNX_MEMBER(CAnyArray, m_Count)};
  // The number must match the entries in kMembers.
  return {kMembers, 2};
}

}  // namespace gnx
