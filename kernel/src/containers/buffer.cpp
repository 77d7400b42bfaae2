/*
 * Presents a block of memory as a kernel object: comparing, storing, loading and sizing are passed
 * to the inner memory buffer, while this layer adds the class query answer, the display text and
 * the member table.
 */
#include "gnx/buffer.h"

#include <typeinfo>

#include "gnx/class_query.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnx/string.h"

namespace gnx {

bool CAnyBuffer::IsEqual(const CAnyBuffer* other) const {
  // Null is unequal, settled before the other's buffer is read.
  if (!other) return false;
  const CAnyMemoryBuffer& theirs = other->m_MemoryBuffer;
  return m_MemoryBuffer.IsEqual(0, theirs.GetSize(), theirs.GetBuffer());
}

bool CAnyBuffer::ObjectToBuffer(CStream* stream) { return m_MemoryBuffer.ObjectToBuffer(stream); }

bool CAnyBuffer::ObjectFromBuffer(CStream* stream) { return m_MemoryBuffer.ObjectFromBuffer(stream); }

uint32_t CAnyBuffer::GetPreferredSize() { return m_MemoryBuffer.GetPreferredSize(); }

bool CAnyBuffer::DoMessage(CMessage* message) {
  if (message && message->GetCode() == kClassQueryMessage) {
    // Only objects of derived classes are answered here; a plain CAnyBuffer returns false with no
    // result set.
    if (typeid(*this) == typeid(CAnyBuffer)) return false;
    message->SetResult(ClassObjectIDByName(u"CAnyBuffer"));
    return true;
  }
  return CAnyDomain::DoMessage(message);
}

bool CAnyBuffer::ToString(CString& text, const char16_t*) {
  text = u"Memory Buffer";
  return true;
}

GNX_MEMBER_TABLE(CAnyBuffer) {
  static const TMemberOffset k[] = {GNX_MEMBER(CAnyBuffer, m_MemoryBuffer)};
  return {k, 1};
}

}  // namespace gnx
