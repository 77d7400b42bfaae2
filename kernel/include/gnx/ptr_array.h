// CAnyPtrArray and CPtrArray<T>: the in-memory array of counted pointers.
//
// The elements are counted pointers (gnx/ptr.h) side by side in one memory buffer, one
// slot of sizeof(CAnyPtr) bytes each; a slot may be empty. The array keeps its
// elements alive through their pointer counts and releases them all when destroyed.
// It is never stored: its buffer is marked not serializable (so no change guard is
// involved), its stored part is empty, and committing it raises
// "internal.gnx.CAnyPtrArray.CommitCollection".
//
// Every operation holds a counted pointer to the array while it runs.
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/collection.h"
#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"

namespace gnx {

class CAnyPtrArray : public CAnyCollection {
 public:
  static constexpr uint32_t kSlotSize = sizeof(CAnyPtr);

  // An empty buffer marked not serializable.
  CAnyPtrArray();
  // Releases every element.
  ~CAnyPtrArray() override;
  CAnyPtrArray(const CAnyPtrArray&) = delete;
  CAnyPtrArray& operator=(const CAnyPtrArray&) = delete;

  // Sets the buffer's switch and the object's flag; returns the object's previous value.
  bool SetAsNotSerializable(bool value) override;
  // Message 30001: a typed array answers the class identifier of CAnyPtrArray.
  bool DoMessage(CMessage* message) override;

  uint32_t GetCount() const override { return m_Buffer.GetSize() / kSlotSize; }
  // Every slot released, the buffer emptied; no hook runs.
  void Clear() override;
  bool IsEmpty() override { return GetCount() == 0; }
  bool IsExist(CAnyObject* object) override;
  CAnyObject* DoAppend(CAnyObject* object) override;
  using CAnyCollection::DoDelete;
  // Nothing at or beyond the count.
  void DoDelete(uint32_t position) override;
  // Null at or beyond the count and for an empty slot.
  CAnyObject* DoGetInstance(uint32_t position) const override;
  // The slot takes the object, releasing the previous one; nothing beyond the count.
  void DoSetInstance(uint32_t position, CAnyObject* object) override;
  bool DoFind(TIterator& iterator, CAnyObject* object) override;
  // The delete hook runs with the object first, then the first slot holding it is
  // deleted (running the hook again). Null removes the array itself (Remove(false)).
  void DoRemove(CAnyObject* object) override;
  CAnyObject* DoFindFirst(TIterator& iterator) override;
  CAnyObject* DoFindLast(TIterator& iterator) override;
  CAnyObject* DoFindNext(TIterator& iterator) override;
  CAnyObject* DoFindPrev(TIterator& iterator) override;
  using CAnyCollection::DoInsert;
  CAnyObject* DoInsert(uint32_t position, CAnyObject* object) override;
  // Raises "internal.gnx.CAnyPtrArray.CommitCollection" (does not return).
  void CommitCollection(uint16_t baseID) override;

  // --- slots of the arrays ---
  virtual bool IsExist(uint32_t position);
  virtual CAnyObject* DoGetFirstInstance();
  virtual CAnyObject* DoGetLastInstance();

  // Capacity for n pointers.
  void Reserve(uint32_t n);
  // Appends count objects in order, as DoAppend would one by one, except that the
  // slots are made kAppendBatch at a time: the insert hooks of such a run all run
  // before its objects are placed (one a hook refuses is left out). The buffer grows
  // as DoAppend grows it, so an array given room first (Reserve) takes them without
  // an allocation. What the buffer cannot grow for is not placed.
  static constexpr uint32_t kAppendBatch = 64;
  void AppendObjects(CAnyObject* const* objects, uint32_t count);
  // n slots: new ones empty; cut-off ones released.
  void Resize(uint32_t n);
  // False for null or different counts; else whether both hold the same objects in
  // the same order.
  bool IsEqual(CAnyPtrArray* other);
  // Takes source's count and elements (releasing the slots beyond it). Nothing for null.
  void CopyFrom(CAnyPtrArray* source);

  const CAnyMemoryBuffer& GetMemoryBuffer() const { return m_Buffer; }

  GNX_MEMBERS(CAnyPtrArray);

 protected:
  // The slot at position. REQUIRES: position < count.
  CAnyPtr* Slot(uint32_t position) const;
  // The first position holding object; the count when none.
  uint32_t FindPosition(const CAnyObject* object) const;

 private:
  void ReleaseAll();

  CAnyMemoryBuffer m_Buffer;
};

// A typed in-memory array.
template <class T>
class CPtrArray : public CAnyPtrArray {
 public:
  CPtrArray() = default;
  ~CPtrArray() override = default;

  T* GetAt(uint32_t i) const { return static_cast<T*>(DoGetInstance(i)); }
  void SetAt(uint32_t i, T* object) { DoSetInstance(i, object); }
  T* Append(T* object) { return static_cast<T*>(DoAppend(object)); }
  T* Insert(uint32_t i, T* object) { return static_cast<T*>(DoInsert(i, object)); }
  using CAnyPtrArray::Remove;
  void Remove(T* object) { DoRemove(object); }
};

}  // namespace gnx
