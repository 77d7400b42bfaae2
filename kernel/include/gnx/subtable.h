// CSubtable: a table whose records are a subset of an owner table's records, kept
// together with the query that selected them.
//
// This form holds the subtable's own state, its construction and the owner's change
// notifications it receives (in the order the owner table sends them: data steps,
// then display steps); they change nothing yet. Its records are the table's empty
// record array until selections fill it.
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

  // A record was inserted into the owner at position (the data and the display step).
  virtual void OnOwnerInsert(CAnyObject* record, uint32_t position);
  virtual void OnOwnerInsertUI(CAnyObject* record, uint32_t position);
  // The owner's record at position was deleted.
  virtual void OnOwnerDelete(CAnyObject* record, uint32_t position);
  virtual void OnOwnerDeleteUI(CAnyObject* record, uint32_t position);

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
