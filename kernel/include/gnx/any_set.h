// CAnySet: a set value whose elements are held in an embedded B-tree index.
//
// Destruction empties the index and lets go of its field before the index itself
// goes, so the tree is released while the set is still whole.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include "gnx/btree_index.h"
#include "gnx/domain.h"

namespace gnx {

class CAnySet : public CAnyDomain {
 public:
  CAnySet() = default;
  // Clears the index, empties its field reference, then destroys it.
  ~CAnySet() override;
  CAnySet(const CAnySet&) = delete;
  CAnySet& operator=(const CAnySet&) = delete;

 protected:
  // The index holding the elements.
  CBTreeIndex& GetIndex() { return m_Index; }

 private:
  CBTreeIndex m_Index;
};

}  // namespace gnx
