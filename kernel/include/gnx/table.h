// CTable: the kernel's relational table: an ordered collection of objects (the
// records) that share one class, read and written through that class's fields. It is
// itself a persistent object, kept by name in a package of a database; map layers
// derive from it.
//
// Record numbers are positions in the record collection, from 0, without gaps. A new
// table holds a new empty array of records. The records are persistent objects the
// collection refers to; deleting a record from the table neither copies nor frees it.
//
// A change made through the table reaches, in this fixed order: the collection; every
// index (an append files the record at the old count, an insert at n shifting the
// later positions, a delete removes it shifting); with notification, the subtables'
// data step (registered ones first, told the owner position, then the work
// subtables); the sinks' data step; with notification, the subtables' display step;
// the sinks' display step. Sinks (CTableEvent) are called last attached first.
//
// Index upkeep is the caller's duty beyond that: EditRecord opens no change guard and
// tells no index, and changes made directly on the record collection (or a sort of
// the records) leave the indexes' stored positions stale until ResetIndexes.
//
// Stored form, 56 bytes, nothing of the base before it: the references m_TableClass,
// m_Name, m_Records, m_Indexes, m_Subtables, m_TableFields (8 bytes each), then
// m_Reserved as 8 raw bytes. The cursor (0 after a load), the work context and the
// work subtables live only in memory.
//
// Thread safety: none; a table belongs to the thread that works on it.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/collection.h"
#include "gnx/event.h"
#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CAnyDomain;
class CAnyIndex;
class CFloat;
class CClass;
class CField;
class CFilter;
class CPackage;
class CQueryContext;
class CSubtable;
class CTable;

// A sink of a table's record changes: data steps first, then display steps, each with
// the table (or subtable) that changed, the record and its record number. The base
// handlers do nothing.
class CTableEvent : public CAnyEvent {
 public:
  CTableEvent() = default;
  virtual ~CTableEvent() = default;

  virtual void OnRecordInserted(CTable* table, CAnyObject* record, uint32_t position);
  virtual void OnRecordDeleted(CTable* table, CAnyObject* record, uint32_t position);
  virtual void OnRecordInsertedUI(CTable* table, CAnyObject* record, uint32_t position);
  virtual void OnRecordDeletedUI(CTable* table, CAnyObject* record, uint32_t position);
};

class CTable : public CAnyObject {
 public:
  // A record number no record has: what failed searches report.
  static constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

  // No class, no name, no indexes or subtables, cursor 0, a new empty record array.
  CTable();
  // other's Clone into this table.
  CTable(const CTable& other);
  CTable& operator=(const CTable& other);
  // The references go; records, indexes and subtables stay as persistent objects.
  ~CTable() override;

  // target == this: this. Null: a new instance of this table's class. Another table:
  // filled. Then CloneScheme and CloneData into it; the target is returned.
  // Throws gnxsys::CException 1018 (no text) for a target that is not a table.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream ends before the 56 bytes.
  bool ObjectFromBuffer(CStream* stream) override;
  // The base's + 64 (a reservation hint; 56 bytes are written).
  uint32_t GetPreferredSize() override;

  // --- record operations, in slot order ---
  // Null: the class is dropped (with fill, the field list too). The same class, or an
  // identical one, changes nothing. Otherwise a class without parent gets the plain
  // object's class as parent, and with fill the fields are taken from it.
  virtual void SetTableClass(CClass* cls, bool fill);
  // Null does nothing; with applySchema a record the schema refuses is not appended.
  virtual void AppendRecord(CAnyObject* record, bool notify, bool applySchema);
  virtual void InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema);
  // REQUIRES: position < GetCount().
  virtual void DeleteRecord(uint32_t position, bool notify);
  // The number of records.
  virtual uint32_t GetCount();
  // The record at position for changing: the same object as GetRecord; it opens no
  // change guard and tells no index.
  virtual CAnyObject* EditRecord(uint32_t position);
  // The record at position, loaded on first use; null past the count.
  virtual CAnyObject* GetRecord(uint32_t position);
  // The first record whose field compares equal with value. The first record whose
  // field cannot be read ends the search: position kNoRecord, false. Null field or value:
  // position kNoRecord, false. No match: false, position unchanged.
  virtual bool FindRecord(CField* field, CAnyDomain* value, uint32_t& position);
  // The same for the record whose field holds object itself.
  virtual bool FindRecord(CField* field, CAnyObject* object, uint32_t& position);
  // The record number of record; false when null or absent.
  virtual bool FindRecord(CAnyObject* record, uint32_t& position);
  // The owner's record number of record number n; n itself for a plain table.
  virtual uint32_t GetOwnerIndex(uint32_t n);
  // A new filter over the base collection with no record selected, whatever
  // selectAll says. The caller owns it.
  virtual CFilter* CreateFilter(bool selectAll);
  // Navigation with the cursor; each answers null for an empty table. FindNext and
  // FindPrior test the bound on the caller's position and step the cursor; callers
  // pass back the position they received.
  virtual CAnyObject* FindFirst(uint32_t& position);
  virtual CAnyObject* FindLast(uint32_t& position);
  virtual CAnyObject* FindNext(uint32_t& position);
  virtual CAnyObject* FindPrior(uint32_t& position);
  // Every index cleared and filled again from the current record order.
  virtual void ResetIndexes();
  // The record collection.
  virtual CAnyCollection* GetRecords() { return m_Records.Get(); }
  virtual void SetRecords(CAnyCollection* records);
  // Null for a plain table.
  virtual CTable* GetOwner();
  // The table itself for a plain table.
  virtual CTable* GetTopOwner();
  // target takes this table's class, name text and field list; its records stay.
  virtual void CloneScheme(CTable& target);
  // target's records become this table's record objects; this table's indexes are
  // rebuilt.
  virtual void CloneData(CTable& target);

  // --- class and fields ---
  CClass* GetTableClass();
  // The table's name; an empty one is made when the table has none. The name is set
  // by writing into it.
  CString* GetName() { return m_Name.Get(); }
  // The field list; with fill, taken from the class first when it is empty and the
  // class has fields.
  CArray<CField>* GetFields(bool fill);
  // The field of that name, compared without regard to case (the list filled first).
  CField* GetField(const char16_t* name);
  // REQUIRES: index below the field count. The list is not filled.
  CField* GetField(uint32_t index);
  // The first field from start (included; from 0 for null) whose database type holds
  // word; null when none.
  CField* GetFieldByDBType(const char16_t* word, CField* start);
  // Adds a field. A table whose class has fields files it there (public) and in its
  // own list. Otherwise the first field defines the records: a table without class
  // gets a user-defined class in the active database named after the table; a field
  // whose value class is a value type makes the record class derive from it, with a
  // domain field first in the table's list; any other field makes it derive from the
  // plain object. Raises "internal.assert.gnx.CTable::AppendField" (which throws) for
  // an object type without type arguments or a field of unknown value class; the table
  // stays as it was (a class made for it stays). False for null.
  bool AppendField(CField* field);
  // Takes the field out of the class's and the table's lists; false for null.
  bool RemoveField(CField* field);
  // The first table among the package's objects whose name equals name, case counting.
  static CTable* FindTable(CPackage* package, const char16_t* name);

  // --- query helpers ---
  // The two fields of a path "a.b": a, the table's field, and b, the field of the class
  // a refers to (its type's first argument, else its type, found by name). False when
  // the path has no "." or a part names no field.
  bool ResolveFieldPath(const CString& path, CField*& outer, CField*& inner);
  // The arithmetic value of an equation node for record: operands of kind field (the
  // table's field read from record), constant or equation, each through its text as a
  // number; a new CFloat the caller takes, 0 for a code that is no arithmetic one.
  // Null when an operand has no value (unreadable, unused or a function).
  static CFloat* EvaluateArithmetic(CQueryContext* node, CAnyObject* record, CTable* table);

  // --- records ---
  // With a CRef field whose database type lacks "NONNULL": the records whose field
  // reads; else GetCount(). REQUIRES: the field exists.
  uint32_t GetCount(const CString& fieldName);
  // DeleteRecord (with notification) of the record's number, when found.
  void RemoveRecord(CAnyObject* record);
  // Every record of table, in order, when both tables have identical classes. With
  // applySchema each record is checked as a single append checks it: refused ones are
  // skipped.
  void AppendRecords(CTable* table, bool notify, bool applySchema);
  // Every element of collection, in order, without schema check.
  void AppendRecords(CAnyCollection* collection, bool notify);
  // Empties the record collection; indexes and subtables are not told.
  void Clear();
  // The work subtables (in-memory subtables that follow the table's changes), made on
  // first use.
  CPtrArray<CSubtable>* GetWorkSubtables();
  // Sinks of the record changes (see CTableEvent).
  void AttachTableEvent(CTableEvent* sink) { AttachEvent(sink); }
  void DetachTableEvent(CTableEvent* sink) { DetachEvent(sink); }

  // --- text forms ---
  // "<records>", per record "<record>" and per public field "<name>text</name>", then
  // "</records>"; &, < and > in a field's text are escaped. A field whose text fails
  // gives an empty element. Always true.
  bool ToString(CString& text, const char16_t* format);
  // Fixed columns of the records first .. end - 1 (end kNoRecord: the record count),
  // with a line of names and a line of dashes first when header is set. False, the
  // text empty, for a table without class or fields.
  bool Dump(CString& text, uint32_t first, uint32_t end, bool header);
  // The table keeps no formats: true, the text unchanged.
  bool GetFormatString(uint32_t field, CString& format);
  void SetFormatString(uint32_t field, const CString& format);

 protected:
  // The record's schema check (true until schema rules exist).
  virtual bool ApplySchema(CAnyObject* record, bool strict);
  // The class's public fields copied into the field list.
  void FillTableFields();
  // The subtable steps of a change: the registered subtables (told the owner
  // position), then the work subtables.
  void NotifySubtablesInsert(CAnyObject* record, uint32_t position);
  void NotifySubtablesInsertUI(CAnyObject* record, uint32_t position);
  void NotifySubtablesDelete(CAnyObject* record, uint32_t position);
  void NotifySubtablesDeleteUI(CAnyObject* record, uint32_t position);
  // The sink steps.
  void FireInserted(CAnyObject* record, uint32_t position);
  void FireInsertedUI(CAnyObject* record, uint32_t position);
  void FireDeleted(CAnyObject* record, uint32_t position);
  void FireDeletedUI(CAnyObject* record, uint32_t position);
  // The collection every record position refers to: the records, or the owner of a
  // filter that holds them.
  CAnyCollection* GetBaseCollection();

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
  // The work subtables (GetWorkSubtables); memory only.
  CPtrArray<CSubtable>* m_WorkSubtable = nullptr;

 private:
  // The first field of a table without fields: what the records are.
  bool AddFieldToNewSchema(CField* field);
  void NotifySubtables(CAnyObject* record, uint32_t position, int step);
};

}  // namespace gnx
