// CSubtable: a table whose records are a subset of an owner table's records, kept
// together with the query that selected them. Its records are a filter over the base
// collection of the outermost table, so a subtable of a subtable still selects
// positions of the same base records; item i is the base record at entry i of the
// filter's index map.
//
// The owner tells its registered subtables of every change; a subtable then updates
// its filter, re-tests its query on an inserted record, tells its sinks with its own
// item index and passes the change on to its own subtables. A change made on the
// subtable itself clears its query (the records are no longer the query's result).
//
// Stored form: m_QueryContext and m_Owner (8-byte references), m_Reserved (8 bytes),
// then the table's 56 bytes.
//
// Threads: as its owner table, the kernel's thread's (gnx/kernel_thread.h); its own
// operations refuse another thread with "internal.gnx.CSubtable.<operation>.foreign_thread".
#pragma once

#include <cstdint>

#include "gnx/filter.h"
#include "gnx/member_table.h"
#include "gnx/query_context.h"
#include "gnx/reference.h"
#include "gnx/table.h"

namespace gnx {

class CSubtable : public CTable {
 public:
  // An empty filter as its records, no query, no owner.
  CSubtable();
  // other's Clone into this subtable.
  CSubtable(const CSubtable& other);
  CSubtable& operator=(const CSubtable& other);
  // Takes other's owner and query object; the records stay.
  CSubtable& operator=(const CSubtable* other);
  ~CSubtable() override = default;

  // this: this. Null: a new subtable. Throws gnxsys::CException 1018 (no text) for a
  // target that is not a subtable. Then CloneScheme and CloneData.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  // False when the 24 bytes or the table's form are cut short.
  bool ObjectFromBuffer(CStream* stream) override;
  // The table's + 16.
  uint32_t GetPreferredSize() override;

  // --- records: changes on the filter, clearing the query ---
  void AppendRecord(CAnyObject* record, bool notify, bool applySchema) override;
  void InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) override;
  void DeleteRecord(uint32_t position, bool notify) override;
  // The base position of item n.
  uint32_t GetOwnerIndex(uint32_t n) override;
  CSubtable* SelectIntoSubtable(CQueryContext* query, CSubtable* target, CSet<CString>* fields,
                                TSort order) override;
  // Order 0: false. Otherwise the items are ordered by the field (records without a
  // value last), from the top owner's B-tree index on it when there is one and the
  // subtable holds more than 500 items, else by a Shell sort of the index map. False
  // for a field the table does not know.
  bool Sort(const char16_t* name, TSort order) override;
  CTable* GetOwner() override;
  // The first table up the owner chain without an owner.
  CTable* GetTopOwner() override;
  // A subtable target takes this one's owner and loses its query; then the table's.
  void CloneScheme(CTable& target) override;
  // A subtable target's filter becomes a copy of this one's.
  void CloneData(CTable& target) override;

  CFilter* GetFilter() { return static_cast<CFilter*>(GetRecords()); }
  void SetOwner(CTable* owner);
  CQueryContext* GetQueryContext() { return m_QueryContext.IsExist() ? m_QueryContext.Get() : nullptr; }
  void SetQueryContext(CQueryContext* query);

  // --- changes forwarded to the owner ---
  void AppendRecordToOwner(CAnyObject* record);
  void InsertRecordToOwner(uint32_t i, CAnyObject* record);
  void DeleteRecordFromOwner(uint32_t i);
  void RemoveRecordFromOwner(CAnyObject* record);

  // --- set operations over the same base ---
  void Unite(CSubtable* other);
  void Intersect(CSubtable* other);
  void Subtract(CSubtable* other);
  void AppendItems(CFilter* filter);
  void RemoveItems(CFilter* filter);
  void SetItems(CFilter* filter);

  // Ascending by the records' inscriptions (case ignored), from the top owner's index
  // on its inscription field when the subtable holds more than a quarter of the top
  // owner's records.
  void SortByInscription();

  // A record was inserted into the owner at base position (the data and the display
  // step).
  virtual void OnOwnerInsert(CAnyObject* record, uint32_t position);
  virtual void OnOwnerInsertUI(CAnyObject* record, uint32_t position);
  // The owner's record at base position was deleted.
  virtual void OnOwnerDelete(CAnyObject* record, uint32_t position);
  virtual void OnOwnerDeleteUI(CAnyObject* record, uint32_t position);

 protected:
  void DoInitFilterForQuery(CFilter* filter) override;

  GNX_MEMBERS(CSubtable);

  // The query that selected the records; empty for a subtable filled by hand.
  CRef<CQueryContext> m_QueryContext;
  // The owner table (not owned).
  CSoftRef<CTable> m_Owner;
  // Kept and stored, not interpreted (the subtable's own, besides the table's).
  int64_t m_Reserved = 0;

 private:
  // Whether record satisfies the query, tested over a one-record table.
  bool IsSelected(CAnyObject* record);
  // The item index of a base position; false when it is not selected.
  bool FindItem(uint32_t position, uint32_t& item);
  // The index map rebuilt from the walk of index (ascending for order 1).
  void SortFromIndex(CAnyIndex* index, TSort order);
  // Clears the query after a direct change.
  void DropQuery();
  // The item under which the deleted record is reported (see OnOwnerDelete).
  uint32_t m_DeletedItem = kNoRecord;
};

}  // namespace gnx
