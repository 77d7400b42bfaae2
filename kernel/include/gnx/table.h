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
// Threads: a table belongs to the kernel's thread (gnx/kernel_thread.h). Every public
// operation called from another thread, outside a hand-over, raises
// "internal.gnx.CTable.<operation>.foreign_thread" before it reads or changes anything.
// No lock: one thread at a time.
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
#include "gnx/sort.h"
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
template <class T>
class CDictionary;
template <class T>
class CSet;
template <class T>
class CVector;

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
  // --- selection ---
  // Evaluates query over this table into result: without cls, result takes this table's
  // class and every field; with cls, result keeps its class and its fields are narrowed
  // to the set. The selected records (built as records of cls when it differs from the
  // table's class) are appended to result's records. A subtable evaluates over its top
  // owner and keeps only its own records. False without result or when the query fails.
  virtual bool Select(CTable* result, CQueryContext* query, CClass* cls, CSet<CString>* fields, TSort sort);
  // A new filter over the base collection with no record selected, whatever
  // selectAll says. The caller owns it.
  virtual CFilter* CreateFilter(bool selectAll);
  // A new subtable of this table over filter (attached to the base collection) or over
  // a new empty filter; with registerIt it joins m_Subtables (once).
  virtual CSubtable* CreateSubtable(CFilter* filter, bool registerIt);
  // Evaluates query into target's filter (or a new subtable's) and makes the result a
  // subtable of this table with this table's scheme, narrowed to fields, holding
  // query. A result not yet in m_Subtables joins it unless it is a work subtable.
  virtual CSubtable* SelectIntoSubtable(CQueryContext* query, CSubtable* target, CSet<CString>* fields, TSort sort);
  // Navigation with the cursor; each answers null for an empty table. FindNext and
  // FindPrior test the bound on the caller's position and step the cursor; callers
  // pass back the position they received.
  virtual CAnyObject* FindFirst(uint32_t& position);
  virtual CAnyObject* FindLast(uint32_t& position);
  virtual CAnyObject* FindNext(uint32_t& position);
  virtual CAnyObject* FindPrior(uint32_t& position);
  // --- indexes ---
  // Makes an index of the field (name without regard to case) filed with every record:
  // a string index in that language for a CStringTable field, a B-tree index for any
  // other. The active language is the given one while the index fills and is set back
  // afterwards, also when the fill throws. Nothing when the field already has such an
  // index (one that is no string index, or a string index of that language), for a
  // table without class or for a name that is no field.
  virtual void SetIndex(const char16_t* name, int32_t language);
  // In the language of the table's own database when the table is stored, else in the
  // active database's.
  virtual void SetIndex(const char16_t* name);
  // The first index whose field's name equals name, case counting, that is no string
  // index or a string index of that language; null when none.
  virtual CAnyIndex* GetIndex(const char16_t* name, int32_t language);
  // In the active database's language.
  virtual CAnyIndex* GetIndex(const char16_t* name);
  // Index n's field name and language (-1 for an index that is no string index); false
  // at or past the count and for an index without field.
  virtual bool EnumIndex(uint32_t n, CString& name, int32_t& language);
  // Drops the first index of that very field (no string index, or a string index of
  // that language); the index object itself is not cleared.
  virtual void RemoveIndex(const char16_t* name, int32_t language);
  virtual void RemoveIndex(const char16_t* name);
  // Every index cleared and filled again from the current record order, a string index
  // in its own language.
  virtual void ResetIndexes();
  // The record collection.
  virtual CAnyCollection* GetRecords() { return m_Records.Get(); }
  virtual void SetRecords(CAnyCollection* records);
  // Reorders the records by the field (ascending for 1, descending for any other order),
  // records without a value last ascending and first descending; below 500 records by
  // a quick sort, from 500 by a heap sort. Indexes, subtables and sinks are not told.
  // False for an unknown field or a field of no value type; true for an empty table.
  virtual bool Sort(const char16_t* name, TSort order);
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

  // Takes subtable out of m_Subtables.
  void RemoveSubtable(CSubtable* subtable);
  // A new work subtable (not stored, told of every change), filled by query when given.
  CSubtable* GetWorkSubtable(CQueryContext* query);
  // Takes subtable out of the work list.
  void ReleaseWorkSubtable(CSubtable* subtable);
  // Deletes from the field list (not from the class) every field whose lower-case name
  // is not in the set; nothing for a null or empty set.
  void SelectFields(CSet<CString>* fields);
  // subtable's filter selects the records of those numbers (numbers past the count are
  // ignored); it takes this table's scheme and becomes its subtable, unregistered.
  void SelectByRecordNum(CVector<uint32_t>& numbers, CSubtable& subtable);
  // Deletes (with notification) every record whose field value equals an earlier one's
  // in the field's ascending order, keeping the first of each value where it stands.
  void EliminateDuplicates(const char16_t* name);

  // --- joins ---
  // 0: every pair, the result class's fields found in this table's class (also as
  // "<this name>.f"), else in other's; 1 and 2: every pair by the naming rule; 3: per
  // record of this table, the first record of other that satisfies condition (or none).
  enum TJoinType : int32_t { kJoinAll = 0, kJoinPairs = 1, kJoinPairs2 = 2, kJoinFirst = 3 };
  // Fills result (given class cls) with joined records of this table and other. The
  // naming rule: "T.f" takes field f of table T (this one when T is its name, case
  // counting, else other), "OBJ" the other table's record itself, any other name this
  // table's field, else other's. In a condition, operand 0 names this table's field L
  // and operand 1 other's field R: "L op R" selects other's records whose R stands to
  // L's value as op says. False, result untouched, for a type outside 0..3.
  bool Join(CTable* result, CTable* other, CClass* cls, int32_t type, CQueryContext* condition);
  // Appends the class fields of this table or other that the tree's operand field
  // names denote (this table first); names of neither are skipped. True.
  bool GetContextFields(CQueryContext* query, CPtrArray<CField>& fields, CTable* other);
  // A new class for the records of a join with other (the caller takes it; it is
  // not registered anywhere): a user-defined class below the two table classes'
  // nearest common ancestor (the plain object's class when they share none), holding
  // a copy of every field either class or its parents declare below that ancestor,
  // this table's first. Type 0: a name both sides declare becomes "<this name>.f" on
  // this side and "<other name>.f" on the other. Other types: a name is kept once
  // (this table's copy gives way to the other's), and fields receives, under its name,
  // the new class's field for each field of other's list and then of this table's.
  // Null when either table has no class.
  CClass* JoinTableClasses(CTable* other, int32_t type, CDictionary<CField>& fields);
  // A new table (the caller takes it) over a new class holding copies of this table's
  // class fields named "<this name>.f", then other's named "<other name>.f", with one
  // record per pair (other's records outside, this table's inside). fields is not
  // read. Null when either table has no class.
  CTable* CartesianProduct(CTable* other, CPtrArray<CField>* fields);

  // --- values ---
  // Sets the record's field (name without regard to case) to value and keeps the
  // field's index (in the active language) in step: the record is filed again under
  // its new value with the position it had. A value the field refuses leaves the
  // record filed under its old value. False for an unknown field or a refused value.
  // No subtable or sink is told.
  bool SetValue(CAnyObject* record, const char16_t* name, CAnyDomain* value);
  // Adds or takes away the database type word "nullable" of the field; nothing for an
  // unknown field.
  void SetNullable(const char16_t* name, bool nullable);
  // False for an unknown field.
  bool GetNullable(const char16_t* name);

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
  // The schema words of the class's fields (matched without regard to case). For one
  // record (whole false): NONNULL fields hold a value, CHECKED values lie within the
  // field's bounds (both included), UNIQUE values differ from every record's in the
  // table. For the whole table: INDEXED fields get an index (kept when a later rule
  // fails), the NONNULL and CHECKED rules for every record, a sort by the first
  // SORTABLE field, and no two records equal in a UNIQUE field. False at the first rule
  // that fails, and for a table without class or fields or a record of another class.
  // A SORTABLE field asks nothing of a single record.
  virtual bool ApplySchema(CAnyObject* record, bool whole);
  // The class's public fields copied into the field list.
  void FillTableFields();
  // The index files every record with its position.
  void FillUpIndex(CAnyIndex* index);
  // The position after the last record among low .. high (by field, ordered) whose
  // value is not above value: where value is inserted keeping the order, equal values
  // in insertion order. An empty table is searched as 0 .. 0xFFFFFFFF.
  uint32_t SearchInsertPos(CAnyDomain* value, CField* field, uint32_t low, uint32_t high);
  // Attaches filter to the base collection with no record selected.
  virtual void DoInitFilterForQuery(CFilter* filter);
  // The record collection's element i becomes record (collections that cannot replace
  // elements do nothing); no index, subtable or sink is told.
  void ReplaceRecord(uint32_t i, CAnyObject* record);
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
