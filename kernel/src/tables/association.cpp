#include "gnx/association.h"

#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CAssociation) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAssociation, m_OriginClass),      GNX_MEMBER(CAssociation, m_DestnationClass),
      GNX_MEMBER(CAssociation, m_OriginField),      GNX_MEMBER(CAssociation, m_DestinationField),
      GNX_MEMBER(CAssociation, m_Cardinality),      GNX_MEMBER(CAssociation, m_Composite),
      GNX_MEMBER(CAssociation, m_Attributed),       GNX_MEMBER(CAssociation, m_Constraints)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// The class's side of the record lives here, with the record's class.
CAssociation* CClass::GetAssociation() { return m_Association.Get(); }

CClass* CAssociation::GetOriginClass() { return m_OriginClass.Get(); }
CClass* CAssociation::GetDestinationClass() { return m_DestnationClass.IsExist() ? m_DestnationClass.Get() : nullptr; }
CField* CAssociation::GetOriginField() { return m_OriginField.IsExist() ? m_OriginField.Get() : nullptr; }
CField* CAssociation::GetDestinationField() {
  return m_DestinationField.IsExist() ? m_DestinationField.Get() : nullptr;
}

void CAssociation::SetOriginClass(CClass* origin) { m_OriginClass = origin; }
void CAssociation::SetDestinationClass(CClass* destination) { m_DestnationClass = destination; }
void CAssociation::SetOriginField(CField* origin) { m_OriginField = origin; }
void CAssociation::SetDestinationField(CField* destination) { m_DestinationField = destination; }

bool CAssociation::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_OriginClass.ObjectToBuffer(stream);
  m_DestnationClass.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CAssociation::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_OriginClass.ObjectFromBuffer(stream) || !m_DestnationClass.ObjectFromBuffer(stream)) return false;
  return CommonFromBuffer(stream);
}

uint32_t CAssociation::GetPreferredSize() { return CommonPreferredSize() + kOwnStoredSize; }

}  // namespace gnx
