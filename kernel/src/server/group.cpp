/*
 * Keeps user groups: a plain group stores its name, description, rights map and users, while a
 * predefined one derives its name, description and rights from a type number. Both share
 * GroupToBuffer and GroupFromBuffer for the common fields, and the predefined group puts its type
 * in front of them. Rights words of plain groups go through the rights helpers, which choose the
 * map key and apply the mask.
 */
#include "gnx/group.h"

#include "gnx/stream.h"
#include "gnx/user.h"
#include "kernel_strings.h"
#include "rights_rules.h"

namespace gnx {
namespace {

// The number of predefined group types the kernel's string table names.
constexpr int32_t kNamedTypes = 3;

}  // namespace

// ---------------------------------------------------------------- CGroup

CGroup::CGroup() : m_ObjectRights(CUser::kRightsTableSize) {}

CGroup::~CGroup() = default;

bool CGroup::GroupToBuffer(CStream* stream) {
  // The order of these writes is the stored format; GroupFromBuffer has to read the same fields in
  // the same order.
  if (!stream) return false;
  m_Name.ObjectToBuffer(stream);
  m_Description.ObjectToBuffer(stream);
  m_ObjectRights.ObjectToBuffer(stream);
  m_Users.ObjectToBuffer(stream);
  return true;
}

bool CGroup::GroupFromBuffer(CStream* stream) {
  if (!stream) return false;
  // Reading stops at the first field that fails, and the fields before it already hold new values,
  // so a group that returned false is only partly read. The underflow test comes last to catch a
  // stream that ran short.
  return m_Name.ObjectFromBuffer(stream) && m_Description.ObjectFromBuffer(stream) &&
         m_ObjectRights.ObjectFromBuffer(stream) && m_Users.ObjectFromBuffer(stream) &&
         !stream->IsUnderflow();
}

bool CGroup::ObjectToBuffer(CStream* stream) { return GroupToBuffer(stream); }
bool CGroup::ObjectFromBuffer(CStream* stream) { return GroupFromBuffer(stream); }

uint32_t CGroup::GetPreferredSize() {
  return kOwnFixedSize + m_ObjectRights.GetPreferredSize() + m_Users.GetPreferredSize();
}

void CGroup::GetName(CString& name) {
  // Without a stored name the caller's string is left alone, not emptied.
  if (m_Name.IsExist()) name.SetBuffer(m_Name.Get());
}

void CGroup::GetDescription(CString& text) {
  if (m_Description.IsExist()) text.SetBuffer(m_Description.Get());
}

void CGroup::SetName(const CString& name) { m_Name.Get()->SetBuffer(name); }
void CGroup::SetDescription(const CString& text) { m_Description.Get()->SetBuffer(text); }

uint32_t CGroup::GetRightsOnObject(const CObjectID* object) { return rights::Read(m_ObjectRights, object); }

bool CGroup::ChangeRights(const CObjectID* object, uint32_t word, uint32_t mask) {
  rights::Change(m_ObjectRights, object, word, mask);
  return true;
}

// The descriptor's fields; the rights map is stored but not declared there.
GNX_MEMBER_TABLE(CGroup) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CGroup, m_Name), GNX_MEMBER(CGroup, m_Description),
                                           GNX_MEMBER(CGroup, m_Users)};
  return {kMembers, sizeof kMembers / sizeof kMembers[0]};
}

// ---------------------------------------------------------------- CPredefinedGroup

CPredefinedGroup::CPredefinedGroup(int32_t type) : m_Type(type) {}

bool CPredefinedGroup::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  stream->WriteI32(m_Type);
  return GroupToBuffer(stream);
}

bool CPredefinedGroup::ObjectFromBuffer(CStream* stream) {
  int32_t type = 0;
  // The type goes into a local first, so a failed read leaves m_Type as it was; a later failure in
  // the common fields does not restore it.
  if (!stream || !stream->ReadI32(type)) return false;
  m_Type = type;
  return GroupFromBuffer(stream);
}

// The 4 bytes are the type written ahead of the common fields.
uint32_t CPredefinedGroup::GetPreferredSize() { return 4 + CGroup::GetPreferredSize(); }

void CPredefinedGroup::GetName(CString& name) {
  // Type 1 loads string 102 + 1 = 103. The range test also keeps a negative type from turning into
  // a huge id; outside 0 to 2 the text stays unchanged.
  if (m_Type >= 0 && m_Type < kNamedTypes) LoadKernelString(kStringGroupName + uint32_t(m_Type), name);
}

void CPredefinedGroup::GetDescription(CString& text) {
  if (m_Type >= 0 && m_Type < kNamedTypes)
    LoadKernelString(kStringGroupDescription + uint32_t(m_Type), text);
}

// The object and the stored rights map play no part: the type alone decides, and an unknown type
// gets no rights.
uint32_t CPredefinedGroup::GetRightsOnObject(const CObjectID*) {
  switch (m_Type) {
    case 0: return rights::kAll;
    case 1: return kType1Rights;
    case 2: return kType2Rights;
    default: return 0;
  }
}

GNX_MEMBER_TABLE(CPredefinedGroup) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CPredefinedGroup, m_Type)};
  return {kMembers, 1};
}

}  // namespace gnx
