// CObjectList: a transaction's list of changed or dropped objects. It is the in-memory
// array of counted pointers with one addition: once it is long, it answers whether it
// holds an object through a hash of first positions instead of a walk, because the
// change guard asks that at every change, and a commit of thousands of objects would
// otherwise walk the list once per object.
//
// The hash lives in a heap buffer of its own and is rebuilt on demand: an append keeps
// it, any other change of the slots drops it. A position it gives is always checked
// against the slot, so a stale entry can only cost a rebuild, never a wrong answer.
// Thread safety: none (as the array's).
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnx/ptr_array.h"

namespace gnx {

class CObjectList : public CAnyPtrArray {
 public:
  CObjectList();
  ~CObjectList() override = default;

  using CAnyPtrArray::IsExist;
  bool IsExist(CAnyObject* object) override;
  bool DoFind(TIterator& iterator, CAnyObject* object) override;
  CAnyObject* DoAppend(CAnyObject* object) override;
  CAnyObject* DoInsert(uint32_t position, CAnyObject* object) override;
  using CAnyPtrArray::DoDelete;
  void DoDelete(uint32_t position) override;
  void DoSetInstance(uint32_t position, CAnyObject* object) override;
  void Clear() override;

 private:
  // Shorter lists are walked: a hash would cost more than it saves.
  static constexpr uint32_t kHashFrom = 16;

  // The first position holding object; the count when none.
  uint32_t Locate(const CAnyObject* object);
  uint32_t Probe(const CAnyObject* object) const;
  void Enter(const CAnyObject* object, uint32_t position);
  void Rebuild();
  void Drop() { m_Hashed = false; }

  // Open addressing over position + 1 (0 = empty); the size a power of two at least
  // twice the count.
  CAnyMemoryBuffer m_Hash;
  bool m_Hashed = false;
};

}  // namespace gnx
