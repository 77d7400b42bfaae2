/*
 * Stores a node as its string part, then m_Next, then m_Instance; loading takes them in that same
 * order and stops at the first part that fails.
 */
#include "gnx/dictionary_node.h"

#include "gnx/stream.h"

namespace gnx {

bool CNode::ObjectToBuffer(CStream* stream) {
  CString::ObjectToBuffer(stream);
  m_Next.ObjectToBuffer(stream);
  m_Instance.ObjectToBuffer(stream);
  return true;
}

bool CNode::ObjectFromBuffer(CStream* stream) {
  return CString::ObjectFromBuffer(stream) && m_Next.ObjectFromBuffer(stream) &&
         m_Instance.ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

uint32_t CNode::GetPreferredSize() { return CString::GetPreferredSize() + 16; }

}  // namespace gnx
