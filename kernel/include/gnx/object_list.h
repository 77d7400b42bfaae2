// CObjectList: an in-memory list of counted pointers to kernel objects, in order. A
// transaction keeps its changed, dropped and created objects in these; each entry
// holds its object's pointer count, so a listed object stays in memory.
//
// It is never stored. No locks: a list belongs to the thread driving its transaction.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/ptr.h"

namespace gnx {

class CObjectList {
 public:
  static constexpr int32_t kNotFound = -1;

  CObjectList() = default;
  CObjectList(const CObjectList&) = delete;
  CObjectList& operator=(const CObjectList&) = delete;

  uint32_t GetCount() const { return static_cast<uint32_t>(m_Entries.size()); }
  bool IsEmpty() const { return m_Entries.empty(); }
  // The object at index; null for a cleared entry. REQUIRES: index < GetCount().
  CAnyObject* GetAt(uint32_t index) const { return m_Entries[index].DoGetInstance(); }
  // Releases the entry's object and leaves the entry empty.
  void ClearAt(uint32_t index) { m_Entries[index].DoSetInstance(nullptr); }
  // Releases the entry's object and closes the gap.
  void DeleteAt(uint32_t index) { m_Entries.erase(m_Entries.begin() + index); }
  // Appends object at the end (also when it is listed already).
  void Append(CAnyObject* object) { m_Entries.emplace_back(object); }
  // The index of the first entry holding object, kNotFound when none.
  int32_t Find(const CAnyObject* object) const;
  bool Contains(const CAnyObject* object) const { return Find(object) != kNotFound; }
  // Releases every object, in order, and empties the list.
  void Clear();

 private:
  std::vector<CAnyPtr> m_Entries;
};

}  // namespace gnx
