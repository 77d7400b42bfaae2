// CPair: two persistent references, made directly as a member of another object (no
// class of its own in the registry). Its stored form is the two references' 8-byte
// forms, first then second.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnx {

class CPair : public CAnyObject {
 public:
  // Both references empty.
  CPair() = default;
  // Releases the second reference, then the first.
  ~CPair() override;

  CRef<CAnyObject>& GetFirst() { return m_First; }
  CRef<CAnyObject>& GetSecond() { return m_Second; }

  // Both return true; a stream too short for a reference makes the read false.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  // 16: two references of 8 bytes.
  uint32_t GetPreferredSize() override { return 16; }

 protected:
  GNX_MEMBERS(CPair);

 private:
  CRef<CAnyObject> m_First;
  CRef<CAnyObject> m_Second;
};

}  // namespace gnx
