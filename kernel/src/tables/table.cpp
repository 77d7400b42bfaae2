#include "gnx/table.h"

#include "gnx/class.h"
#include "gnx/index.h"
#include "gnx/query_context.h"

namespace gnx {

GNX_MEMBER_TABLE(CTable) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTable, m_TableClass),    GNX_MEMBER(CTable, m_Name),        GNX_MEMBER(CTable, m_Records),
      GNX_MEMBER(CTable, m_Indexes),       GNX_MEMBER(CTable, m_Subtables),   GNX_MEMBER(CTable, m_TableFields),
      GNX_MEMBER(CTable, m_CurrentRecord), GNX_MEMBER(CTable, m_Reserved),    GNX_MEMBER(CTable, m_WorkContext),
      GNX_MEMBER(CTable, m_WorkSubtable)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

CTable::CTable() { m_Records = new CAnyArray; }

uint32_t CTable::GetCount() { return GetRecords()->GetCount(); }

}  // namespace gnx
