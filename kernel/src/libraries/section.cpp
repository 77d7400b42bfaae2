/*
 * Keeps the attributes of one module section and moves them to and from a stream. The setters
 * share Store, which opens a modification only for a real change. ObjectToBuffer and
 * ObjectFromBuffer must agree on the order of fields, because the stream carries no names for
 * them.
 */
#include "gnx/section.h"

#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

namespace {

// The guard has to exist before the field changes and goes out of scope after it, so the
// assignment lies inside the modification. Storing an equal value returns before any guard is
// made.
template <class T>
void Store(CSection* section, T& field, T value) {
  if (field == value) return;
  CModificator guard(section);
  field = value;
}

}  // namespace

void CSection::SetSize(uint32_t value) { Store(this, m_Size, value); }
void CSection::SetAddress(uint32_t value) { Store(this, m_Address, value); }
void CSection::SetAlignment(uint32_t value) { Store(this, m_Alignment, value); }
void CSection::SetShared(bool value) { Store(this, m_IsShared, value); }
void CSection::SetCached(bool value) { Store(this, m_IsCached, value); }
void CSection::SetPageable(bool value) { Store(this, m_IsPageable, value); }
void CSection::SetReadable(bool value) { Store(this, m_IsReadable, value); }
void CSection::SetWriteable(bool value) { Store(this, m_IsWriteable, value); }

bool CSection::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  stream->WriteU32(m_Size);
  stream->WriteU32(m_Address);
  stream->WriteU32(m_Alignment);
  m_Type.ObjectToBuffer(stream);
  // One byte per flag, in the order that ObjectFromBuffer uses as indexes 0 to 4. A section that
  // is only shared and readable gives 1, 0, 0, 1, 0.
  for (bool flag : {m_IsShared, m_IsCached, m_IsPageable, m_IsReadable, m_IsWriteable})
    stream->WriteU8(flag ? 1 : 0);
  return CommonToBuffer(stream);
}

bool CSection::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // Numbers and flags wait in locals until the last flag is read, so a short stream leaves those
  // members unchanged.
  uint32_t size = 0, address = 0, alignment = 0;
  if (!stream->ReadU32(size) || !stream->ReadU32(address) || !stream->ReadU32(alignment)) return false;
  if (!m_Type.ObjectFromBuffer(stream)) return false;
  uint8_t flags[5] = {};
  for (uint8_t& flag : flags)
    if (!stream->ReadU8(flag)) return false;
  m_Size = size;
  m_Address = address;
  m_Alignment = alignment;
  m_IsShared = flags[0] != 0;
  m_IsCached = flags[1] != 0;
  m_IsPageable = flags[2] != 0;
  m_IsReadable = flags[3] != 0;
  m_IsWriteable = flags[4] != 0;
  return CommonFromBuffer(stream);
}

uint32_t CSection::GetPreferredSize() {
  return kOwnFixedSize + m_Type.GetPreferredSize() + CommonPreferredSize();
}

GNX_MEMBER_TABLE(CSection) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CSection, m_Size),       GNX_MEMBER(CSection, m_Address),
      GNX_MEMBER(CSection, m_Alignment),  GNX_MEMBER(CSection, m_Type),
      GNX_MEMBER(CSection, m_IsShared),   GNX_MEMBER(CSection, m_IsCached),
      GNX_MEMBER(CSection, m_IsPageable), GNX_MEMBER(CSection, m_IsReadable),
      GNX_MEMBER(CSection, m_IsWriteable)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

}  // namespace gnx
