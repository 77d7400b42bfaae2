// CAnyArray and CArray<T>: the persistent array.
//
// The elements are 8-byte persistent references (gnx/reference.h) kept side by side in
// one memory buffer, element i at byte 8 × i. An element is resolved to its object
// only when asked for, so a stored array of thousands of objects loads nothing until
// it is walked. An element may be empty (a hole).
//
// Every changing operation but Truncate runs inside a change guard on the array (an
// embedded array reports its aggregate); every operation holds a counted pointer to
// the array and to an object argument while it runs.
//
// Stored form: u32 count, then count persistent references of 8 bytes, first to last.
//
// No array has an element factory, so resolving a hole with creation (DoGetInstance,
// GetAt, DoGetFirstInstance, DoGetLastInstance) raises the object cache's
// "bad_factory" error; deleting a hole and the DoFind* walks treat a hole as null.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/collection.h"
#include "gnx/memory_buffer.h"
#include "gnx/reference.h"

namespace gnx {

class CAnyArray : public CAnyCollection {
 public:
  static constexpr uint32_t kElementSize = 8;

  CAnyArray() = default;
  // Destroys every element reference in place (releasing what it holds).
  ~CAnyArray() override;
  // Elements are counted references: an array is never copied as bytes.
  CAnyArray(const CAnyArray&) = delete;
  CAnyArray& operator=(const CAnyArray&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // Rejects (false) a count the remaining bytes cannot hold; loads no element.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) override;
  void DoRemoveFromDB() override;
  // Message 30001: a typed array answers the class identifier of CAnyArray.
  bool DoMessage(CMessage* message) override;
  // "Array of Object", true.
  bool ToString(CString& text, const char16_t* format) override;

  uint32_t GetCount() const override { return m_Count; }
  // Every element emptied, the buffer emptied (its block kept), count 0; then the
  // delete hook once, with null.
  void Clear() override;
  bool IsEmpty() override { return m_Count == 0; }
  bool IsExist(CAnyObject* object) override;
  CAnyObject* DoAppend(CAnyObject* object) override;
  using CAnyCollection::DoDelete;
  // Nothing at or beyond the count.
  void DoDelete(uint32_t position) override;
  // Null at or beyond the count.
  CAnyObject* DoGetInstance(uint32_t position) const override;
  // Nothing at or beyond the count. No hook runs.
  void DoSetInstance(uint32_t position, CAnyObject* object) override;
  bool DoFind(TIterator& iterator, CAnyObject* object) override;
  // Null removes the array itself (Remove(false)).
  void DoRemove(CAnyObject* object) override;
  CAnyObject* DoFindFirst(TIterator& iterator) override;
  CAnyObject* DoFindLast(TIterator& iterator) override;
  CAnyObject* DoFindNext(TIterator& iterator) override;
  CAnyObject* DoFindPrev(TIterator& iterator) override;
  using CAnyCollection::DoInsert;
  CAnyObject* DoInsert(uint32_t position, CAnyObject* object) override;
  void CommitCollection(uint16_t baseID) override;

  // --- slots of the arrays ---
  // position < count and the element is not empty.
  virtual bool IsExist(uint32_t position);
  // Whether the element at position is a reference to object, told without resolving
  // it (false past the count).
  bool HoldsAt(uint32_t position, const CAnyObject* object) const;
  // The instance at 0 / at count - 1; null for an empty array.
  virtual CAnyObject* DoGetFirstInstance();
  virtual CAnyObject* DoGetLastInstance();

  // The element at position resolved as DoGetInstance resolves it, without the counted
  // pointer to the array each DoGetInstance takes: for a pass over many elements whose
  // caller holds the array for the whole pass. REQUIRES: position < count.
  CAnyObject* ResolveHeld(uint32_t position) const {
    // An element that holds an address is followed at once, as resolution follows it.
    CAnyRef* element = Element(position);
    return element->IsPointerForm() ? element->GetPointerTarget() : Resolve(position);
  }

  // Capacity for n elements.
  void Reserve(uint32_t n);
  // When n < count: elements from n on emptied, count n, buffer 8 × n bytes.
  void Truncate(uint32_t n);
  // Whether that element's object is in memory; false at or beyond the count.
  bool IsLoaded(uint32_t position) const;
  // Appends every element of source, in order. Nothing for null.
  void Append(CAnyArray* source);
  // Clear, then Append(source). Nothing for null.
  void CopyFrom(CAnyArray* source);

  // The buffer, for tests and for owners that check its state.
  const CAnyMemoryBuffer& GetMemoryBuffer() const { return m_Buffer; }

  GNX_MEMBERS(CAnyArray);

 protected:
  // The element reference at position. REQUIRES: position < count.
  CAnyRef* Element(uint32_t position) const;
  // The element resolved with the array's factory and creation allowed.
  CAnyObject* Resolve(uint32_t position) const;
  // The element resolved without creation: null for a hole.
  CAnyObject* Peek(uint32_t position) const;
  // The first position whose element is equal to object; count when none.
  uint32_t FindPosition(const CAnyObject* object) const;

 private:
  CAnyMemoryBuffer m_Buffer;
  uint32_t m_Count = 0;
};

// A typed persistent array: stored and read exactly as CAnyArray; its factory stays
// null, so GetAt of a hole raises.
template <class T>
class CArray : public CAnyArray {
 public:
  CArray() = default;
  ~CArray() override = default;

  // An element of another class (a damaged array) raises the wrong-class damage, as a
  // typed reference does.
  T* GetAt(uint32_t i) const {
    CAnyObject* found = DoGetInstance(i);
    return found ? AsDeclared<T>(*Element(i), found) : nullptr;
  }
  // The element when it is in memory, else null without loading it (for threads and
  // passes that must not read storage: an object not loaded holds no pending work).
  T* GetLoaded(uint32_t i) const { return IsLoaded(i) ? GetAt(i) : nullptr; }
  void SetAt(uint32_t i, T* object) { DoSetInstance(i, object); }
  T* Append(T* object) { return static_cast<T*>(DoAppend(object)); }
  T* Insert(uint32_t i, T* object) { return static_cast<T*>(DoInsert(i, object)); }
  using CAnyArray::Remove;
  void Remove(T* object) { DoRemove(object); }
  // A pointer of another static type would convert to bool and pick Remove(bool),
  // which removes the whole array: DoRemove takes any element.
  void Remove(const CAnyObject* object) = delete;
};

}  // namespace gnx
