#include "gnx/subtable.h"

namespace gnx {

GNX_MEMBER_TABLE(CSubtable) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CSubtable, m_QueryContext), GNX_MEMBER(CSubtable, m_Owner),
                                           GNX_MEMBER(CSubtable, m_Reserved)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

}  // namespace gnx
