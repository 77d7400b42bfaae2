/*
 * Holds what all metadata objects have in common: name, alias, description, owner, access and tag.
 * Derived classes build on the Common helpers here: they compare, copy, write and read these
 * fields, and each class adds its own members around the call. The public methods of the base
 * class are thin wrappers over the same helpers. Clone returns the target it filled, a new object
 * when given none, or null for a target of the wrong type.
 */
#include "gnx/metadata.h"

#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CAnyMetadata) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyMetadata, m_Name),  GNX_MEMBER(CAnyMetadata, m_Alias),
      GNX_MEMBER(CAnyMetadata, m_Description), GNX_MEMBER(CAnyMetadata, m_Owner),
      GNX_MEMBER(CAnyMetadata, m_Access), GNX_MEMBER(CAnyMetadata, m_Tag)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// A table with at least one entry decides the result alone: a language it lacks gives an empty
// text, not the name. The name is used only when the table is absent or empty and nameIfNone is
// set; otherwise text keeps what the caller had in it.
void CAnyMetadata::GetAlias(CString& text, TLangID langID, bool nameIfNone) {
  if (m_Alias.IsExist()) {
    CStringTable* table = m_Alias.Get();
    if (!table->IsEmpty()) {
      CString* part = table->GetString(langID);
      text = part ? part->GetBuffer() : u"";
      return;
    }
  }
  if (nameIfNone) text = m_Name;
}

void CAnyMetadata::SetAlias(const CString& text, TLangID langID) {
  // Get supplies the table even when no alias was set before, so no existence check is needed
  // here.
  m_Alias.Get()->SetString(text, langID);
}

void CAnyMetadata::SetAccess(TAccess access) {
  // An equal value returns before the guard is made, so it does not count as a modification.
  if (m_Access == access) return;
  CModificator guard(this);
  m_Access = access;
}

// Description and owner take no part, so two objects in different places can be identical. Names
// are compared with regard to case.
bool CAnyMetadata::IsIdenticalCommon(CAnyMetadata* other) {
  if (!other) return false;
  if (other == this) return true;
  CPtr<CAnyMetadata> hold(other);
  return m_Name.IsEqual(other->m_Name, true) && m_Alias.IsEqual(other->m_Alias) &&
         m_Access == other->m_Access && m_Tag == other->m_Tag;
}

bool CAnyMetadata::IsIdentical(CAnyMetadata* other, bool /*strict*/) {
  return IsIdenticalCommon(other);
}

// The owner is not copied, so the target stays where it belongs. An absent alias leaves the
// target's alias alone, whereas description, access and tag are overwritten.
void CAnyMetadata::CloneCommonInto(CAnyMetadata* target) {
  target->m_Name = m_Name;
  if (m_Alias.IsExist()) target->m_Alias.Get()->SetString(*m_Alias.Get(), kCurrentLanguage);
  target->m_Description = m_Description;
  target->m_Access = m_Access;
  target->m_Tag = m_Tag;
}

CAnyObject* CAnyMetadata::Clone(CAnyObject* target) {
  if (target == this) return this;
  if (!target) {
    // A fresh target has no holder but its caller: holding and releasing it here would
    // free it while the collector runs.
    CAnyMetadata* fresh = new CAnyMetadata;
    CloneCommonInto(fresh);
    return fresh;
  }
  auto* metadata = dynamic_cast<CAnyMetadata*>(target);
  if (!metadata) return nullptr;
  CPtr<CAnyMetadata> hold(metadata);
  CloneCommonInto(metadata);
  return metadata;
}

// The order of these writes is the stored format; CommonFromBuffer must change together with it.
bool CAnyMetadata::CommonToBuffer(CStream* stream) {
  m_Name.ObjectToBuffer(stream);
  m_Description.ObjectToBuffer(stream);
  m_Owner.ObjectToBuffer(stream);
  stream->WriteI32(m_Access);
  stream->WriteU32(m_Tag);
  m_Alias.ObjectToBuffer(stream);
  return true;
}

bool CAnyMetadata::CommonFromBuffer(CStream* stream) {
  if (!m_Name.ObjectFromBuffer(stream) || !m_Description.ObjectFromBuffer(stream) ||
      !m_Owner.ObjectFromBuffer(stream))
    return false;
  // Access and tag wait in locals until the alias has been read, so a failure up to there leaves
  // both members unchanged.
  int32_t access = 0;
  uint32_t tag = 0;
  if (!stream->ReadI32(access) || !stream->ReadU32(tag)) return false;
  if (!m_Alias.ObjectFromBuffer(stream)) return false;
  m_Access = access;
  m_Tag = tag;
  // Catches a stream that ran out although each single read reported success.
  return !stream->IsUnderflow();
}

// Only the name and description are measured; the other fields are covered by one constant,
// whatever the alias holds.
uint32_t CAnyMetadata::CommonPreferredSize() {
  return m_Name.GetPreferredSize() + m_Description.GetPreferredSize() + kCommonFixedSize;
}

bool CAnyMetadata::ObjectToBuffer(CStream* stream) {
  return stream && CommonToBuffer(stream);
}

bool CAnyMetadata::ObjectFromBuffer(CStream* stream) {
  return stream && CommonFromBuffer(stream);
}

uint32_t CAnyMetadata::GetPreferredSize() { return CommonPreferredSize(); }

}  // namespace gnx
