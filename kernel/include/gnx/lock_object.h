// TLockObject: the 12-byte record of an object locked on a remote server for a commit:
// its 8-byte identifier (u16 page, u16 block, u16 base, u16 flags word) and the u32
// version it had before the commit raised it. Stored little-endian, field by field.
#pragma once

#include <cstdint>

#include "gnx/object_id.h"

namespace gnx {

class CStream;

struct TLockObject {
  static constexpr uint32_t kStoredSize = 12;

  CObjectID m_ObjectID;
  uint32_t m_Version = 0;

  void WriteTo(CStream* stream) const;
  // False, with the record unchanged, when the stream holds fewer than 12 bytes.
  bool ReadFrom(CStream* stream);
};

// The 8 bytes of an identifier, page first.
void WriteObjectID(CStream* stream, const CObjectID& id);
bool ReadObjectID(CStream* stream, CObjectID& id);

}  // namespace gnx
