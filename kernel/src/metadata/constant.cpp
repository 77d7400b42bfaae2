/*
 * Compares constants and moves them to and from a stream. The type goes first, then the eight
 * bytes of the value, then the common part, and reading follows the same order. The alias flag
 * counts in a comparison but is not written, so a constant that is read back has it cleared.
 */
#include "gnx/constant.h"

#include <cstring>

#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CConstant) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CConstant, m_Type),
                                           GNX_MEMBER(CConstant, m_Value),
                                           GNX_MEMBER(CConstant, m_IsAlias)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

bool CConstant::IsIdentical(CAnyMetadata* other, bool /*strict*/) {
  if (!IsIdenticalCommon(other)) return false;
  // The same object is identical even when its value is not a number, which the == below would
  // refuse.
  if (other == this) return true;
  auto* constant = dynamic_cast<CConstant*>(other);
  if (!constant) return false;
  CPtr<CConstant> hold(constant);
  // == on doubles: a value that is not a number equals nothing.
  return m_Type.IsIdentical(&constant->m_Type, true) && m_Value == constant->m_Value &&
         m_IsAlias == constant->m_IsAlias;
}

bool CConstant::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Type.ObjectToBuffer(stream);
  // The bit pattern travels unchanged: 1.0 goes out as 0x3FF0000000000000.
  uint64_t bits = 0;
  std::memcpy(&bits, &m_Value, sizeof(bits));
  stream->WriteU64(bits);
  return CommonToBuffer(stream);
}

bool CConstant::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  uint64_t bits = 0;
  if (!m_Type.ObjectFromBuffer(stream) || !stream->ReadU64(bits)) return false;
  std::memcpy(&m_Value, &bits, sizeof(bits));
  m_IsAlias = false;
  return CommonFromBuffer(stream);
}

uint32_t CConstant::GetPreferredSize() {
  return m_Type.GetPreferredSize() + CommonPreferredSize() + kOwnFixedSize;
}

}  // namespace gnx
