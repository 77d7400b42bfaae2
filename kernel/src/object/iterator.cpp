/*
 * Publishes a table of five CIterator members; the count returned must match the array when
 * members change.
 */
#include "gnx/iterator.h"

namespace gnx {

GNX_MEMBER_TABLE(CIterator) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CIterator, m_Position), GNX_MEMBER(CIterator, m_Size),
      GNX_MEMBER(CIterator, m_Reserved), GNX_MEMBER(CIterator, m_Options),
      GNX_MEMBER(CIterator, m_Key)};
  return {kMembers, 5};
}

}  // namespace gnx
