// CNode: one entry of a dictionary (gnx/dictionary.h). The node is itself the key (a
// CString) and holds two persistent references: the next node of the same bucket and
// the value object. Every node is an object of its own on the kernel heap, so a
// stored dictionary loads the nodes of a bucket only when a key there is looked up.
//
// Stored form: the string's stored form, then m_Next and m_Instance as persistent
// references (8 bytes each).
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CNode : public CString {
 public:
  // Both references empty.
  CNode() = default;
  // Destroys m_Instance, then m_Next, then the string.
  ~CNode() override = default;
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, rejecting the bytes, when the string or a reference is not all there.
  bool ObjectFromBuffer(CStream* stream) override;
  // The string's preferred size + 16.
  uint32_t GetPreferredSize() override;

  CRef<CNode>& GetNext() { return m_Next; }
  CAnyRef& GetInstance() { return m_Instance; }

 private:
  CRef<CNode> m_Next;    // declared first: destroyed after m_Instance
  CAnyRef m_Instance;
};

}  // namespace gnx
