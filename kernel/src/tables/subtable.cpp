#include "gnx/subtable.h"

namespace gnx {

GNX_MEMBER_TABLE(CSubtable) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CSubtable, m_QueryContext), GNX_MEMBER(CSubtable, m_Owner),
                                           GNX_MEMBER(CSubtable, m_Reserved)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

void CSubtable::OnOwnerInsert(CAnyObject*, uint32_t) {}
void CSubtable::OnOwnerInsertUI(CAnyObject*, uint32_t) {}
void CSubtable::OnOwnerDelete(CAnyObject*, uint32_t) {}
void CSubtable::OnOwnerDeleteUI(CAnyObject*, uint32_t) {}

}  // namespace gnx
