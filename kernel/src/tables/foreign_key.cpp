/*
 * Finds the rows of a child table whose destination field equals the origin field of a given
 * record. GetChildRows reads the origin value from the record and passes it to
 * GetChildRowsByFieldValue, which runs an equality query on the table. Two things are cached
 * between calls, the origin field with its class and the prepared query, and a change to the name
 * behind either must drop it.
 */
#include "gnx/foreign_key.h"

#include "gnx/class.h"
#include "gnx/domain.h"
#include "gnx/field.h"
#include "gnx/modificator.h"
#include "gnx/ptr_array.h"
#include "gnx/query_context.h"
#include "gnx/stream.h"
#include "gnx/table.h"

namespace gnx {

GNX_MEMBER_TABLE(CForeignKey) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CForeignKey, m_Table), GNX_MEMBER(CForeignKey, m_TablePath),
      GNX_MEMBER(CForeignKey, m_OriginFieldName), GNX_MEMBER(CForeignKey, m_DestinationFieldname),
      GNX_MEMBER(CForeignKey, m_OriginField)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

void CForeignKey::SetTablePath(CNameRef<CTable>* path) {
  if (!path) return;
  CModificator guard(this);
  m_TablePath = path;
  m_Table = path->Get();
}

void CForeignKey::SetOriginFieldName(const CString& name) {
  CModificator guard(this);
  m_OriginFieldName = name;
  m_OriginField = nullptr;
  m_OriginClass = nullptr;
}

// The cached query carries the old name as its first operand, so it is dropped and built again on
// the next lookup.
void CForeignKey::SetDestinationFieldName(const CString& name) {
  CModificator guard(this);
  m_DestinationFieldname = name;
  m_ChildQuery = nullptr;
}

CField* CForeignKey::GetOriginField(CClass* cls) {
  // The cache answers only for the class it was filled from: another class's field
  // of the same name lies elsewhere in its records.
  if (m_OriginField.IsExist() && cls == m_OriginClass.Get()) return m_OriginField.Get();
  if (!cls || m_OriginFieldName.IsEmpty()) return nullptr;
  CField* field = cls->GetField(m_OriginFieldName);
  // Only the first class that has the field fills the cache. If class A came first, a later call
  // for class B looks the name up each time and leaves A's entry in place.
  if (field && !m_OriginField.IsExist()) {
    m_OriginField = field;
    m_OriginClass = cls;
  }
  return field;
}

bool CForeignKey::GetChildRows(CAnyObject* object, CAnyPtrArray& rows) {
  if (!object) return false;
  CField* field = GetOriginField(object->GetClass());
  if (!field) return false;
  CAnyPtr value;
  if (!field->GetFieldEx(object, value) || !value.IsExist()) return false;
  return GetChildRowsByFieldValue(value.DoGetInstance(), rows);
}

// Matches are appended to rows, which is not cleared first. True means the lookup was carried out,
// even when no row matched or there is no table; false means value gave nothing to compare.
bool CForeignKey::GetChildRowsByFieldValue(CAnyObject* value, CAnyPtrArray& rows) {
  auto* domain = dynamic_cast<CAnyDomain*>(value);
  // Only a value can be compared in a query.
  if (!domain) return false;
  // The query compares a copy: the value handed in may be a field's cached value, which
  // the selection's own reads of that field refill record by record.
  CPtr<CAnyDomain> constant(domain->GetDomainValue());
  if (!constant.IsExist()) return false;
  // Built once as "destination field equals constant"; later calls replace only the constant.
  if (!m_ChildQuery.IsExist()) {
    m_ChildQuery = new CQueryContext;
    m_ChildQuery->SetOperationType(CQueryContext::opEqual);
    m_ChildQuery->SetOperandType(0, CQueryContext::otField);
    m_ChildQuery->SetOperandField(0, m_DestinationFieldname);
    m_ChildQuery->SetOperandType(1, CQueryContext::otConstant);
  }
  m_ChildQuery->SetOperandConst(1, constant.Get());
  CPtr<CTable> result(new CTable);
  if (CTable* table = GetTable()) table->Select(result.Get(), m_ChildQuery.Get(), nullptr, nullptr, kSortAscending);
  rows.Reserve(rows.GetCount() + result->GetCount());
  for (uint32_t i = 0; i < result->GetCount(); ++i) rows.DoAppend(result->GetRecord(i));
  // Releases the constant, so the cached query does not hold on to it between calls.
  m_ChildQuery->SetOperandConst(1, nullptr);
  return true;
}

bool CForeignKey::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Table.ObjectToBuffer(stream);
  m_TablePath.ObjectToBuffer(stream);
  m_OriginFieldName.ObjectToBuffer(stream);
  m_DestinationFieldname.ObjectToBuffer(stream);
  return true;  // the plain object's part is empty
}

bool CForeignKey::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_Table.ObjectFromBuffer(stream) || !m_TablePath.ObjectFromBuffer(stream) ||
      !m_OriginFieldName.ObjectFromBuffer(stream) || !m_DestinationFieldname.ObjectFromBuffer(stream))
    return false;
  // The names have just been replaced, so whatever was derived from the former ones goes.
  m_OriginField = nullptr;
  m_OriginClass = nullptr;
  m_ChildQuery = nullptr;
  return true;
}

uint32_t CForeignKey::GetPreferredSize() {
  return m_OriginFieldName.GetPreferredSize() + m_DestinationFieldname.GetPreferredSize() + kOwnFixedSize +
         CAnyObject::GetPreferredSize();
}

}  // namespace gnx
