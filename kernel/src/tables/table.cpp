/*
 * Keeps a collection of records together with their class, field list, indexes and subtables. Each
 * change of a record runs in a fixed order: the collection first, then the indexes, then the
 * subtables and this table's listeners, and after that a second round of UI notifications to both.
 * The field list is a copy of the class's schema, filled on demand, and appending or removing a
 * field has to keep class and list in step. CSubtable builds on the same methods but puts a
 * CFilter in the place of the records, so code here reaches them through GetRecords and the
 * collection interface.
 */
#include "gnx/table.h"

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/domain_field.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/function.h"
#include "gnx/index.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/package.h"
#include "gnx/query_context.h"
#include "gnx/registry_host.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnxsys/exception.h"

namespace gnx {

namespace {
constexpr const char16_t* kAppendFieldKey = u"internal.assert.gnx.CTable::AppendField";
// What Clone throws for a target that is not a table.
constexpr int32_t kNotATable = 1018;
}  // namespace

// Being listed here does not put a member into the stored form: the current record, the work
// context and the work subtables are named, yet ObjectToBuffer does not write them.
GNX_MEMBER_TABLE(CTable) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTable, m_TableClass),    GNX_MEMBER(CTable, m_Name),        GNX_MEMBER(CTable, m_Records),
      GNX_MEMBER(CTable, m_Indexes),       GNX_MEMBER(CTable, m_Subtables),   GNX_MEMBER(CTable, m_TableFields),
      GNX_MEMBER(CTable, m_CurrentRecord), GNX_MEMBER(CTable, m_Reserved),    GNX_MEMBER(CTable, m_WorkContext),
      GNX_MEMBER(CTable, m_WorkSubtable)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// The empty bodies let a listener implement only the events it needs.
void CTableEvent::OnRecordInserted(CTable*, CAnyObject*, uint32_t) {}
void CTableEvent::OnRecordDeleted(CTable*, CAnyObject*, uint32_t) {}
void CTableEvent::OnRecordInsertedUI(CTable*, CAnyObject*, uint32_t) {}
void CTableEvent::OnRecordDeletedUI(CTable*, CAnyObject*, uint32_t) {}

// ---------------------------------------------------------------- construction

CTable::CTable() { m_Records = new CAnyArray; }

CTable::CTable(const CTable& other) : CTable() { const_cast<CTable&>(other).Clone(this); }

CTable& CTable::operator=(const CTable& other) {
  if (&other != this) const_cast<CTable&>(other).Clone(this);
  return *this;
}

CTable::~CTable() {
  if (m_WorkSubtable) {
    CPtrArray<CSubtable>* work = m_WorkSubtable;
    // The member is cleared before the list goes, so nothing run by the deletion can reach it
    // through the table. The count given back is the one GetWorkSubtables took.
    m_WorkSubtable = nullptr;
    work->DecPtrCount();
    delete work;
  }
}

CAnyObject* CTable::Clone(CAnyObject* target) {
  RequireKernelThread(u"internal.gnx.CTable.Clone.foreign_thread");
  if (target == this) return this;
  CTable* table = nullptr;
  if (target) {
    table = dynamic_cast<CTable*>(target);
    if (!table) throw gnxsys::CException(kNotATable);
  } else {
    // The new object comes from this object's own class, so a derived table is cloned as its own
    // kind. If no class or no table instance is available, the result is null, while a given
    // target of the wrong type throws.
    CClass* cls = GetClass();
    table = cls ? dynamic_cast<CTable*>(cls->CreateInstance()) : nullptr;
    if (!table) return nullptr;
  }
  CloneScheme(*table);
  CloneData(*table);
  return table;
}

void CTable::CloneScheme(CTable& target) {
  RequireKernelThread(u"internal.gnx.CTable.CloneScheme.foreign_thread");
  CModificator guard(&target);
  // Set directly and not through SetTableClass, which would return early for an identical class.
  // Whatever this table lacks leaves the target's own value standing.
  if (m_TableClass.IsExist()) target.m_TableClass = m_TableClass.Get();
  if (m_Name.IsExist()) *target.GetName() = *m_Name.Get();
  // Asks for the list without filling it: the class has just been set, and true would first load
  // that class's schema only for it to be copied over.
  if (m_TableFields.IsExist()) target.GetFields(false)->CopyFrom(m_TableFields.Get());
}

void CTable::CloneData(CTable& target) {
  RequireKernelThread(u"internal.gnx.CTable.CloneData.foreign_thread");
  if (m_Records.IsExist()) target.GetRecords()->CopyFrom(GetRecords());
  ResetIndexes();
}

// ---------------------------------------------------------------- stored form

bool CTable::ObjectToBuffer(CStream* stream) {
  // The order here is the stored layout, and ObjectFromBuffer repeats it. Insert or move a member
  // in both or in neither.
  m_TableClass.ObjectToBuffer(stream);
  m_Name.ObjectToBuffer(stream);
  m_Records.ObjectToBuffer(stream);
  m_Indexes.ObjectToBuffer(stream);
  m_Subtables.ObjectToBuffer(stream);
  m_TableFields.ObjectToBuffer(stream);
  stream->WriteI64(m_Reserved);
  return true;
}

bool CTable::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  // The current record is not stored, so a loaded table starts its walk from the beginning.
  m_CurrentRecord = 0;
  if (!stream->Expect(56)) return false;
  // The chain stops at the first failure and the members read before it keep their new values, so
  // after a false return the table may be partly loaded.
  bool read = m_TableClass.ObjectFromBuffer(stream) && m_Name.ObjectFromBuffer(stream) &&
              m_Records.ObjectFromBuffer(stream) && m_Indexes.ObjectFromBuffer(stream) &&
              m_Subtables.ObjectFromBuffer(stream) && m_TableFields.ObjectFromBuffer(stream);
  int64_t reserved = 0;
  if (!read || !stream->ReadI64(reserved)) return false;
  m_Reserved = reserved;
  return true;
}

uint32_t CTable::GetPreferredSize() { return CAnyObject::GetPreferredSize() + 64; }

// ---------------------------------------------------------------- class and fields

CClass* CTable::GetTableClass() {
  RequireKernelThread(u"internal.gnx.CTable.GetTableClass.foreign_thread");
  return m_TableClass.IsExist() ? m_TableClass.Get() : nullptr;
}

void CTable::SetTableClass(CClass* cls, bool fill) {
  RequireKernelThread(u"internal.gnx.CTable.SetTableClass.foreign_thread");
  CModificator guard(this);
  if (!cls) {
    m_TableClass = static_cast<CClass*>(nullptr);
    // Without fill, the fields outlast the class they came from.
    if (fill && m_TableFields.IsExist()) m_TableFields->Clear();
    return;
  }
  CClass* current = GetTableClass();
  // Returns before the fill, so setting the same or an identical class again does not reload the
  // field list, even when fill is true.
  if (current == cls || (current && current->IsIdentical(cls, true))) return;
  // A class without a parent is placed under CAnyObject, if the registry knows that class. The
  // comparison keeps the root from becoming its own parent.
  if (!cls->GetParent())
    if (IClassRegistryHost* host = GetClassRegistryHost())
      if (CClass* root = host->FindClass(CString(u"CAnyObject")); root && root != cls) cls->SetParent(root);
  m_TableClass = cls;
  if (fill) FillTableFields();
}

void CTable::FillTableFields() {
  CClass* cls = GetTableClass();
  if (!cls) return;
  CPtrArray<CField> schema;
  cls->GetSchemaFields(schema);
  CModificator guard(this);
  // The schema is a CPtrArray and not a CArray, so the cast picks the copy that accepts any
  // collection.
  static_cast<CAnyCollection*>(m_TableFields.Get())->CopyFrom(&schema);
}

CArray<CField>* CTable::GetFields(bool fill) {
  RequireKernelThread(u"internal.gnx.CTable.GetFields.foreign_thread");
  CClass* cls = GetTableClass();
  // Fills only an empty list, and only from a class that has fields, so a list that was narrowed
  // or extended is not overwritten.
  if (fill && cls && cls->GetFieldCount() != 0 && m_TableFields->GetCount() == 0) FillTableFields();
  return m_TableFields.Get();
}

CField* CTable::GetField(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CTable.GetField.foreign_thread");
  // Looking up by name fills the list first. The lookup by index below does not, so a caller that
  // counts through the fields should get the list with GetFields(true) beforehand.
  CArray<CField>* fields = GetFields(true);
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    CField* field = fields->GetAt(i);
    if (field && CString::IsEqual(field->GetNameText().GetBuffer(), name, false)) return field;
  }
  return nullptr;
}

CField* CTable::GetField(uint32_t index) {
  RequireKernelThread(u"internal.gnx.CTable.GetField.foreign_thread");
  return m_TableFields->GetAt(index);
}

CField* CTable::GetFieldByDBType(const char16_t* word, CField* start) {
  RequireKernelThread(u"internal.gnx.CTable.GetFieldByDBType.foreign_thread");
  CArray<CField>* fields = GetFields(false);
  uint32_t from = 0;
  if (start) {
    CAnyDomain::TIterator it;
    // The search starts at the given field itself and not behind it, so that field is returned if
    // it matches. A start that is not in the list means a search from the first field.
    if (fields->DoFind(it, start)) from = it.m_Position;
  }
  for (uint32_t i = from; i < fields->GetCount(); ++i) {
    CField* field = fields->GetAt(i);
    if (field && field->IsDBType(word)) return field;
  }
  return nullptr;
}

bool CTable::AppendField(CField* field) {
  RequireKernelThread(u"internal.gnx.CTable.AppendField.foreign_thread");
  if (!field) return false;
  CModificator guard(this);
  CClass* cls = GetTableClass();
  // Asking with true loads the class's fields before they are counted, so an unread schema is not
  // taken for an empty one.
  if (cls && GetFields(true)->GetCount() != 0) {
    field->SetAccess(CAnyMetadata::kPublic);
    // The field goes into the class and into the table's own list, since the list is a copy and
    // would not show a change made to the class alone.
    cls->GetFields()->Append(field);
    GetFields(false)->Append(field);
    field->GetOwner() = cls;
  } else if (!AddFieldToNewSchema(field)) {
    return false;
  }
  // The class is fetched again because AddFieldToNewSchema may just have created it.
  if (CClass* records = GetTableClass()) records->ApplyFields();
  return true;
}

bool CTable::AddFieldToNewSchema(CField* field) {
  CClass* cls = GetTableClass();
  if (!cls) {
    // A table without a class gets a new user-defined one, which only an active database
    // connection can make. Without one the method returns false and the table stays as it was.
    CDatabaseProxy* proxy = CClient::GetActiveDBProxy();
    cls = proxy ? proxy->CreateUserDefinedClass(nullptr, nullptr, true) : nullptr;
    if (!cls) return false;
    cls->SetName(GetName()->GetBuffer());
    m_TableClass = cls;
  }
  CType* type = field->GetType();
  // A type without arguments must be a domain, that is, a plain value. An object can only be
  // appended through a reference type, which names the object's class as its argument.
  if (type->GetArgumentCount() == 0 && !type->IsDomain())
    CClient::RaiseException(this, kAppendFieldKey, u"%S", u"Cannot append field: non-ref object type");
  if (dynamic_cast<CAggregateField*>(field)) {
    // A result table's aggregate: a field of the class like any other.
    field->SetAccess(CAnyMetadata::kPublic);
    cls->GetFields()->Append(field);
    GetFields(false)->Append(field);
    field->GetOwner() = cls;
    return true;
  }
  // The value class: what a reference refers to (its first type argument), else the
  // type itself, found by name. (Not through a made value: an object type's value would
  // be held as a value.)
  IClassRegistryHost* host = GetClassRegistryHost();
  // For a CRef whose argument is some class, the lookup uses that class's name; for a type without
  // arguments it uses the type's own name.
  CType* valueType = type->GetArgumentCount() > 0 && type->GetArgument(0) ? type->GetArgument(0) : type;
  CClass* valueClass = host ? host->FindClass(valueType->GetNameText()) : nullptr;
  if (!valueClass)
    CClient::RaiseException(this, kAppendFieldKey, u"%S", u"Error: cannot append field of unknown type");
  if (valueClass->IsClass(u"CAnyDomain")) {
    // The records are values of that type: the table's first field reads the record.
    cls->SetParent(valueClass);
    // The list receives a copy made as a CDomainField, and the caller's field itself is not
    // stored. The layout starts at 0 because the record is the value, with nothing in front of it.
    auto* domain = new CDomainField;
    field->Clone(domain);
    domain->GetOwner() = cls;
    domain->SetLayout(type->GetOriginal(), 0, 0);
    GetFields(false)->Insert(0, domain);
  } else if (CClass* root = host ? host->FindClass(CString(u"CAnyObject")) : nullptr) {
    cls->SetParent(root);
  }
  return true;
}

bool CTable::RemoveField(CField* field) {
  RequireKernelThread(u"internal.gnx.CTable.RemoveField.foreign_thread");
  if (!field) return false;
  CModificator guard(this);
  // Class and list are checked separately, because either may hold the field without the other.
  // The result is true even if neither did; only a null field gives false.
  if (CClass* cls = GetTableClass())
    if (cls->GetFields()->IsExist(field)) cls->GetFields()->Remove(field);
  if (m_TableFields.IsExist() && m_TableFields->IsExist(field)) m_TableFields->Remove(field);
  return true;
}

CTable* CTable::FindTable(CPackage* package, const char16_t* name) {
  if (!package) return nullptr;
  CArray<CAnyObject>* objects = package->GetObjects();
  for (uint32_t i = 0; i < objects->GetCount(); ++i) {
    // A package holds objects of many kinds, and the cast passes over those that are not tables.
    // The first table with the name wins.
    auto* table = dynamic_cast<CTable*>(objects->GetAt(i));
    if (table && table->GetName()->IsEqual(name, true)) return table;
  }
  return nullptr;
}

// ---------------------------------------------------------------- records

uint32_t CTable::GetCount() {
  RequireKernelThread(u"internal.gnx.CTable.GetCount.foreign_thread");
  return GetRecords()->GetCount();
}

uint32_t CTable::GetCount(const CString& fieldName) {
  RequireKernelThread(u"internal.gnx.CTable.GetCount.foreign_thread");
  CField* field = GetField(fieldName.GetBuffer());
  // Only a reference field that may be empty needs counting. Any other field, and also an unknown
  // name, gives the full record count. With 5 records of which 2 have no reference, the result is
  // 3.
  if (!field || !field->GetType()->GetNameText().IsEqual(u"CRef", true) || field->IsDBType(u"NONNULL"))
    return GetCount();
  uint32_t count = 0;
  for (uint32_t n = 0; n < GetCount(); ++n) {
    CAnyPtr value;
    if (field->GetFieldEx(GetRecord(n), value)) ++count;
  }
  return count;
}

CAnyObject* CTable::GetRecord(uint32_t position) {
  RequireKernelThread(u"internal.gnx.CTable.GetRecord.foreign_thread");
  CAnyCollection* records = GetRecords();
  // A position past the end, kNoRecord included, gives null, so callers can pass on a failed
  // lookup without testing it.
  return position < records->GetCount() ? records->DoGetInstance(position) : nullptr;
}

CAnyObject* CTable::EditRecord(uint32_t position) {
  RequireKernelThread(u"internal.gnx.CTable.EditRecord.foreign_thread");
  return GetRecord(position);
}

void CTable::SetRecords(CAnyCollection* records) {
  RequireKernelThread(u"internal.gnx.CTable.SetRecords.foreign_thread");
  CModificator guard(this);
  m_Records = records;
}

// For a plain table the chain of owners ends here: it has none, is its own top and its positions
// are already base positions. CSubtable replaces all three.
CTable* CTable::GetOwner() { return nullptr; }
CTable* CTable::GetTopOwner() { return this; }
uint32_t CTable::GetOwnerIndex(uint32_t n) { return n; }

CAnyCollection* CTable::GetBaseCollection() {
  CAnyCollection* records = GetRecords();
  // For a table whose records are a filter this steps down to the collection below, so a filter
  // made by CreateFilter refers to base positions and is not stacked on another filter.
  if (auto* filter = dynamic_cast<CFilter*>(records))
    if (CAnyCollection* owner = filter->GetOwner()) return owner;
  return records;
}

CFilter* CTable::CreateFilter(bool) {
  RequireKernelThread(u"internal.gnx.CTable.CreateFilter.foreign_thread");
  return CFilter::CreateFilter(GetBaseCollection(), false);
}

CPtrArray<CSubtable>* CTable::GetWorkSubtables() {
  RequireKernelThread(u"internal.gnx.CTable.GetWorkSubtables.foreign_thread");
  if (!m_WorkSubtable) {
    m_WorkSubtable = new CPtrArray<CSubtable>;
    // Counted as held by the table, so that a heap reset, which deletes every object
    // nobody holds, leaves the list to the table's destructor.
    m_WorkSubtable->IncPtrCount();
  }
  return m_WorkSubtable;
}

void CTable::Clear() {
  RequireKernelThread(u"internal.gnx.CTable.Clear.foreign_thread");
  GetRecords()->Clear();
}

void CTable::AppendRecord(CAnyObject* record, bool notify, bool applySchema) {
  RequireKernelThread(u"internal.gnx.CTable.AppendRecord.foreign_thread");
  if (!record) return;
  // A record the schema refuses is dropped before anything has changed, so there is nothing to
  // undo.
  if (applySchema && !ApplySchema(record, false)) return;
  CModificator guard(this);
  CAnyCollection* records = GetRecords();
  // The count before the append is the new record's position: with 4 records it is 4, the place
  // the indexes are given.
  uint32_t old = records->GetCount();
  records->DoAppend(record);
  if (m_Indexes.IsExist())
    for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i)
      if (CAnyIndex* index = m_Indexes->GetAt(i)) index->Append(record, old, false);
  uint32_t last = GetCount() - 1;
  // Subtables come before listeners, so a listener that reads a subtable finds it up to date. The
  // UI round begins only when every data step is finished. With notify false the subtables are
  // left out, but this table's own events still fire.
  if (notify) NotifySubtablesInsert(record, last);
  FireInserted(record, last);
  if (notify) NotifySubtablesInsertUI(record, last);
  FireInsertedUI(record, last);
}

void CTable::InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) {
  RequireKernelThread(u"internal.gnx.CTable.InsertRecord.foreign_thread");
  if (!record) return;
  if (applySchema && !ApplySchema(record, false)) return;
  CModificator guard(this);
  // The records from this position on move up by one, which is why the indexes get true below
  // where an append gives them false.
  GetRecords()->DoInsert(position, record);
  if (m_Indexes.IsExist())
    for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i)
      if (CAnyIndex* index = m_Indexes->GetAt(i)) index->Append(record, position, true);
  if (notify) NotifySubtablesInsert(record, position);
  FireInserted(record, position);
  if (notify) NotifySubtablesInsertUI(record, position);
  FireInsertedUI(record, position);
}

void CTable::DeleteRecord(uint32_t position, bool notify) {
  RequireKernelThread(u"internal.gnx.CTable.DeleteRecord.foreign_thread");
  CAnyCollection* records = GetRecords();
  if (position >= records->GetCount()) return;
  CModificator guard(this);
  CAnyPtr hold(records->DoGetInstance(position));  // held while the deletion runs
  CAnyObject* record = hold.DoGetInstance();
  // The record leaves the collection before the indexes and subtables are told. They receive its
  // former position, where the next record now stands, so they must not use it to read the deleted
  // one.
  records->DoDelete(position);
  if (m_Indexes.IsExist())
    for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i)
      if (CAnyIndex* index = m_Indexes->GetAt(i)) index->Delete(record, true);
  if (notify) NotifySubtablesDelete(record, position);
  FireDeleted(record, position);
  if (notify) NotifySubtablesDeleteUI(record, position);
  FireDeletedUI(record, position);
}

void CTable::RemoveRecord(CAnyObject* record) {
  RequireKernelThread(u"internal.gnx.CTable.RemoveRecord.foreign_thread");
  uint32_t position = 0;
  // Goes through DeleteRecord, so indexes, subtables and listeners hear of it as of any deletion.
  if (FindRecord(record, position)) DeleteRecord(position, true);
}

void CTable::AppendRecords(CTable* table, bool notify, bool applySchema) {
  RequireKernelThread(u"internal.gnx.CTable.AppendRecords.foreign_thread");
  // Appending a table to itself would not end, since the loop reads the count again on each round
  // and it would grow with every record.
  if (!table || table == this) return;
  CClass* mine = GetTableClass();
  CClass* theirs = table->GetTableClass();
  // Records are taken over only between tables with identical classes. Otherwise the call does
  // nothing, and the caller is not told.
  if (!mine || !theirs || !theirs->IsIdentical(mine, true)) return;
  for (uint32_t n = 0; n < table->GetCount(); ++n) AppendRecord(table->GetRecord(n), notify, applySchema);
}

void CTable::AppendRecords(CAnyCollection* collection, bool notify) {
  RequireKernelThread(u"internal.gnx.CTable.AppendRecords.foreign_thread");
  if (!collection || collection == GetRecords()) return;
  // A bare collection has no class to compare, so here the records go in without a class test and
  // without the schema step.
  for (uint32_t n = 0; n < collection->GetCount(); ++n) AppendRecord(collection->DoGetInstance(n), notify, false);
}

// ---------------------------------------------------------------- notifications

namespace {
// Private to this file, which is why NotifySubtables takes its step as an int.
enum TStep { kInsert, kInsertUI, kDelete, kDeleteUI };

void Tell(CSubtable* subtable, CAnyObject* record, uint32_t position, int step) {
  if (!subtable) return;
  switch (step) {
    case kInsert: subtable->OnOwnerInsert(record, position); break;
    case kInsertUI: subtable->OnOwnerInsertUI(record, position); break;
    case kDelete: subtable->OnOwnerDelete(record, position); break;
    case kDeleteUI: subtable->OnOwnerDeleteUI(record, position); break;
  }
}
}  // namespace

void CTable::NotifySubtables(CAnyObject* record, uint32_t position, int step) {
  // For a plain table GetOwnerIndex returns the position unchanged, so the translation matters
  // only when this table is itself a subtable.
  if (m_Subtables.IsExist()) {
    // Registered subtables hear the owner's position of an insert.
    uint32_t told = step == kInsert || step == kInsertUI ? GetOwnerIndex(position) : position;
    for (uint32_t i = 0; i < m_Subtables->GetCount(); ++i) Tell(m_Subtables->GetAt(i), record, told, step);
  }
  if (m_WorkSubtable)
    for (uint32_t i = 0; i < m_WorkSubtable->GetCount(); ++i) Tell(m_WorkSubtable->GetAt(i), record, position, step);
}

void CTable::NotifySubtablesInsert(CAnyObject* record, uint32_t position) { NotifySubtables(record, position, kInsert); }
void CTable::NotifySubtablesInsertUI(CAnyObject* record, uint32_t position) {
  NotifySubtables(record, position, kInsertUI);
}
void CTable::NotifySubtablesDelete(CAnyObject* record, uint32_t position) { NotifySubtables(record, position, kDelete); }
void CTable::NotifySubtablesDeleteUI(CAnyObject* record, uint32_t position) {
  NotifySubtables(record, position, kDeleteUI);
}

// The four Fire methods reach only the listeners of this table. Subtables are told by
// NotifySubtables and fire their own events with their own item numbers.
void CTable::FireInserted(CAnyObject* record, uint32_t position) {
  CEventSite::FireEvent(GetEvents(), &CTableEvent::OnRecordInserted, this, record, position);
}
void CTable::FireInsertedUI(CAnyObject* record, uint32_t position) {
  CEventSite::FireEvent(GetEvents(), &CTableEvent::OnRecordInsertedUI, this, record, position);
}
void CTable::FireDeleted(CAnyObject* record, uint32_t position) {
  CEventSite::FireEvent(GetEvents(), &CTableEvent::OnRecordDeleted, this, record, position);
}
void CTable::FireDeletedUI(CAnyObject* record, uint32_t position) {
  CEventSite::FireEvent(GetEvents(), &CTableEvent::OnRecordDeletedUI, this, record, position);
}

// ---------------------------------------------------------------- finding and walking

bool CTable::FindRecord(CAnyObject* record, uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindRecord.foreign_thread");
  // Looks for the record object itself through the collection's search. On failure position is
  // left as it was, so test the result before using it.
  if (!record) return false;
  CAnyDomain::TIterator it;
  if (!GetRecords()->DoFind(it, record)) return false;
  position = it.m_Position;
  return true;
}

bool CTable::FindRecord(CField* field, CAnyObject* object, uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindRecord.foreign_thread");
  if (!field || !object) {
    position = kNoRecord;
    return false;
  }
  for (uint32_t n = 0; n < GetCount(); ++n) {
    CAnyPtr value;
    if (!field->GetField(GetRecord(n), value)) {
      position = kNoRecord;
      return false;
    }
    // Compares addresses: another object with equal contents does not match. The overload for a
    // CAnyDomain below compares values instead.
    if (value.DoGetInstance() == object) {
      position = n;
      return true;
    }
  }
  return false;
}

bool CTable::FindRecord(CField* field, CAnyDomain* value, uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindRecord.foreign_thread");
  if (!field || !value) {
    position = kNoRecord;
    return false;
  }
  for (uint32_t n = 0; n < GetCount(); ++n) {
    CAnyPtr read;
    if (!field->GetFieldEx(GetRecord(n), read)) {
      position = kNoRecord;
      return false;
    }
    // Equality is left to the sought value's own Compare, so the type of value passed in decides
    // what counts as equal.
    if (value->Compare(dynamic_cast<CAnyDomain*>(read.DoGetInstance())) == 0) {
      position = n;
      return true;
    }
  }
  return false;
}

CAnyObject* CTable::FindFirst(uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindFirst.foreign_thread");
  if (GetCount() == 0) return nullptr;
  // The walk keeps its place in m_CurrentRecord, one per table, so two walks over the same table
  // at once would disturb each other. Begin with FindFirst or FindLast, which set it.
  m_CurrentRecord = 0;
  position = 0;
  return GetRecord(0);
}

CAnyObject* CTable::FindLast(uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindLast.foreign_thread");
  uint32_t count = GetCount();
  if (count == 0) return nullptr;
  m_CurrentRecord = count - 1;
  position = m_CurrentRecord;
  return GetRecord(position);
}

CAnyObject* CTable::FindNext(uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindNext.foreign_thread");
  uint32_t count = GetCount();
  // The limit is tested on the caller's position but the step is taken on m_CurrentRecord, so pass
  // back the position the last call returned. With 3 records, position 1 leads to 2, and position
  // 2 ends the walk. The last test catches the largest 32-bit value, whose successor wraps to 0
  // and would pass the one before it.
  if (count == 0 || position + 1 >= count || position + 1 == 0) return nullptr;
  ++m_CurrentRecord;
  position = m_CurrentRecord;
  return GetRecord(position);
}

CAnyObject* CTable::FindPrior(uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CTable.FindPrior.foreign_thread");
  // Stopping at 0 keeps the unsigned counter from wrapping below the first record. As in FindNext,
  // position stays unchanged when the walk ends.
  if (GetCount() == 0 || position == 0) return nullptr;
  --m_CurrentRecord;
  position = m_CurrentRecord;
  return GetRecord(position);
}

}  // namespace gnx
