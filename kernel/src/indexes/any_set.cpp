/*
 * On destruction clears the index first, then nulls its field reference.
 */
#include "gnx/any_set.h"

namespace gnx {

CAnySet::~CAnySet() {
  m_Index.Clear();
  m_Index.GetField().DoSetInstance(nullptr);
}

}  // namespace gnx
