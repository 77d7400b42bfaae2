// CIterator: a registered record of an iteration state (position, size, the caller's
// option bits) with a persistent reference to the current key. It keeps the object
// root's serialisation: a class holding one is stored field by field by its descriptor.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CIterator : public CAnyObject {
 public:
  // All four numbers 0, the key reference empty.
  CIterator() = default;
  // Releases the key reference.
  ~CIterator() override = default;

  uint32_t GetPosition() const { return m_Position; }
  uint32_t GetSize() const { return m_Size; }
  uint32_t GetOptions() const { return m_Options; }
  // Stored without a change guard.
  void SetOptions(uint32_t options) { m_Options = options; }
  // The key string, loaded on first use; an empty reference is given a new empty
  // string. Never null.
  CString* GetKey() { return m_Key.Get(); }

 protected:
  GNX_MEMBERS(CIterator);

 private:
  uint32_t m_Position = 0;
  uint32_t m_Size = 0;
  uint32_t m_Reserved = 0;  // read and written by no operation
  uint32_t m_Options = 0;
  CRef<CString> m_Key;
};

}  // namespace gnx
