/*
 * Answers membership and position queries on a transaction's object list, walking it while short
 * and probing a hash of object addresses once it is long. Both query methods go through Locate,
 * which builds the hash if none is valid. Appends extend a valid hash, while other edits only
 * clear its flag, leaving the rebuild to a later lookup.
 */
#include "transactions/object_list.h"

namespace gnx {
namespace {

uint32_t HashOf(const CAnyObject* object, uint32_t mask) {
  uint64_t key = reinterpret_cast<uintptr_t>(object);
  key ^= key >> 29;
  key *= 0xbf58476d1ce4e5b9ull;
  key ^= key >> 32;
  return uint32_t(key) & mask;
}

}  // namespace

CObjectList::CObjectList() { m_Hash.SetAsNotSerializable(true); }

// A miss returns the count, and the loop can end on one only because the table always keeps empty
// slots. The buffer size is in bytes: 256 bytes make 64 slots and mask 63.
uint32_t CObjectList::Probe(const CAnyObject* object) const {
  const auto* slots = static_cast<const uint32_t*>(m_Hash.GetBuffer());
  const uint32_t mask = m_Hash.GetSize() / 4 - 1;
  for (uint32_t at = HashOf(object, mask);; at = (at + 1) & mask) {
    uint32_t entry = slots[at];
    if (entry == 0) return GetCount();
    if (entry - 1 < GetCount() && Slot(entry - 1)->IsEqual(object)) return entry - 1;
  }
}

void CObjectList::Enter(const CAnyObject* object, uint32_t position) {
  auto* slots = static_cast<uint32_t*>(m_Hash.GetBuffer());
  const uint32_t mask = m_Hash.GetSize() / 4 - 1;
  uint32_t at = HashOf(object, mask);
  while (slots[at] != 0) at = (at + 1) & mask;
  slots[at] = position + 1;
}

void CObjectList::Rebuild() {
  const uint32_t count = GetCount();
  // Doubling stops at twice the count plus two: 16 objects need 34 and get 64 slots, 32 need 66
  // and get 128.
  uint32_t size = 64;
  while (size < 2 * count + 2) size *= 2;
  m_Hash.Resize(0, true);
  m_Hash.Resize(size * 4, true);
  m_Hashed = true;
  // Each object is entered once, at its first position: a repeat finds it entered.
  for (uint32_t i = 0; i < count; ++i) {
    CAnyObject* object = Slot(i)->DoGetInstance();
    if (object && Probe(object) == count) Enter(object, i);
  }
}

uint32_t CObjectList::Locate(const CAnyObject* object) {
  if (GetCount() < kHashFrom) return FindPosition(object);
  if (!m_Hashed) Rebuild();
  return Probe(object);
}

bool CObjectList::IsExist(CAnyObject* object) { return Locate(object) < GetCount(); }

bool CObjectList::DoFind(TIterator& iterator, CAnyObject* object) {
  iterator.m_Position = 0;
  uint32_t found = Locate(object);
  if (found >= GetCount()) return false;
  iterator.m_Position = found;
  return true;
}

CAnyObject* CObjectList::DoAppend(CAnyObject* object) {
  // Taken before the base append, so the check afterwards can tell whether exactly this object was
  // added, in this slot.
  const uint32_t position = GetCount();
  // A first occurrence is entered; a repeat keeps the earlier position.
  const bool first = object && position >= kHashFrom && m_Hashed && Probe(object) == position;
  CAnyObject* appended = CAnyPtrArray::DoAppend(object);
  if (!appended || !m_Hashed) return appended;
  if (GetCount() != position + 1 || Slot(position)->DoGetInstance() != object) {
    Drop();  // the append's hooks changed the list as well
  } else if (m_Hash.GetSize() / 4 < 2 * GetCount() + 2) {
    Rebuild();
  } else if (first) {
    Enter(object, position);
  }
  return appended;
}

CAnyObject* CObjectList::DoInsert(uint32_t position, CAnyObject* object) {
  Drop();
  return CAnyPtrArray::DoInsert(position, object);
}

void CObjectList::DoDelete(uint32_t position) {
  // Later objects move down one position, so their entries would point at the wrong slots.
  Drop();
  CAnyPtrArray::DoDelete(position);
}

void CObjectList::DoSetInstance(uint32_t position, CAnyObject* object) {
  Drop();
  CAnyPtrArray::DoSetInstance(position, object);
}

void CObjectList::Clear() {
  Drop();
  m_Hash.Resize(0, true);
  CAnyPtrArray::Clear();
}

}  // namespace gnx
