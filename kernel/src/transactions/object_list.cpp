#include "gnx/object_list.h"

namespace gnx {

int32_t CObjectList::Find(const CAnyObject* object) const {
  for (size_t i = 0; i < m_Entries.size(); ++i)
    if (m_Entries[i].IsEqual(object)) return static_cast<int32_t>(i);
  return kNotFound;
}

void CObjectList::Clear() {
  // Entries are released first to last; the vector is emptied only afterwards, so a
  // destructor run by a release never sees a half-erased list.
  for (CAnyPtr& entry : m_Entries) entry.DoSetInstance(nullptr);
  m_Entries.clear();
}

}  // namespace gnx
