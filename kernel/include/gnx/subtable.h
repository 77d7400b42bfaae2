// CSubtable: a table whose records are a subset of an owner table's records, kept
// together with the query that selected them.
//
// This form holds the subtable's own state and its construction. Its records are the
// table's empty record array until the filters of the table layer exist; the owner's
// notifications, the record changes, the set operations and sorting come with them.
#pragma once

#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/query_context.h"
#include "gnx/reference.h"
#include "gnx/table.h"

namespace gnx {

class CSubtable : public CTable {
 public:
  // No query, no owner.
  CSubtable() = default;
  ~CSubtable() override = default;

 protected:
  GNX_MEMBERS(CSubtable);

  // The query that selected the records; empty for a subtable filled by hand.
  CRef<CQueryContext> m_QueryContext;
  // The owner table (not owned).
  CSoftRef<CTable> m_Owner;
  // Kept and stored, not interpreted (the subtable's own, besides the table's).
  int64_t m_Reserved = 0;
};

}  // namespace gnx
