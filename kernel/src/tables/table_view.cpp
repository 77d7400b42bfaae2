#include "gnx/table_view.h"

namespace gnx {

GNX_MEMBER_TABLE(CTableView) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTableView, m_Table),  GNX_MEMBER(CTableView, m_Alias), GNX_MEMBER(CTableView, m_Filter),
      GNX_MEMBER(CTableView, m_Fields), GNX_MEMBER(CTableView, m_Flags), GNX_MEMBER(CTableView, m_Reserved)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

}  // namespace gnx
