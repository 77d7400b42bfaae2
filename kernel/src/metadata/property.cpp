/*
 * Stores a property's m_OnRead and m_OnWrite ahead of the inherited common part and reads them
 * back in the same order, giving up at the first read that fails.
 */
#include "gnx/property.h"

#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CProperty) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CProperty, m_OnRead),
                                           GNX_MEMBER(CProperty, m_OnWrite)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

bool CProperty::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_OnRead.ObjectToBuffer(stream);
  m_OnWrite.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CProperty::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  if (!m_OnRead.ObjectFromBuffer(stream) || !m_OnWrite.ObjectFromBuffer(stream)) return false;
  return CommonFromBuffer(stream);
}

// Neither m_OnRead nor m_OnWrite is measured; a constant is added to the common size.
uint32_t CProperty::GetPreferredSize() { return CommonPreferredSize() + kOwnFixedSize; }

}  // namespace gnx
