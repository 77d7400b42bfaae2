// CTable: the kernel's relational table: an ordered collection of objects (the
// records) that share one class, read and written through that class's fields. It is
// itself a persistent object, kept by name in a package of a database.
//
// Record numbers are positions in the record collection, from 0, without gaps. A new
// table holds a new empty array of records.
//
// This form holds the table's state, its construction, its name and its record count.
// Fields, record changes with their notifications, indexes, selection, cloning and the
// stored form come with the table layer.
//
// Thread safety: none; a table belongs to the thread that works on it.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/collection.h"
#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CAnyIndex;
class CClass;
class CField;
class CQueryContext;
class CSubtable;

class CTable : public CAnyObject {
 public:
  // No class, no name, no indexes or subtables, cursor 0, a new empty record array.
  CTable();
  ~CTable() override = default;

  // The table's name; an empty one is made when the table has none. The name is set
  // by writing into it.
  CString* GetName() { return m_Name.Get(); }
  // The record collection.
  virtual CAnyCollection* GetRecords() { return m_Records.Get(); }
  // The number of records.
  virtual uint32_t GetCount();

 protected:
  GNX_MEMBERS(CTable);

  CRef<CClass> m_TableClass;
  CRef<CString> m_Name;
  CRef<CAnyCollection> m_Records;
  CRef<CArray<CAnyIndex>> m_Indexes;
  CRef<CArray<CSubtable>> m_Subtables;
  CRef<CArray<CField>> m_TableFields;
  // Navigation cursor; not stored.
  uint32_t m_CurrentRecord = 0;
  // Stored unchanged, no other use.
  int64_t m_Reserved = 0;
  // Memory only; the table itself does not use it.
  CPtr<CQueryContext> m_WorkContext;
  // The list of work subtables, made by the first request for it; memory only. No
  // request makes it yet, so it stays null.
  CPtrArray<CSubtable>* m_WorkSubtable = nullptr;
};

}  // namespace gnx
