// TLockObject: the 12-byte record of an object locked on a remote server for a commit:
// its 8-byte identifier (u16 page, u16 block, u16 base, u16 flags word) and the u32
// version it had before the commit raised it. Stored little-endian, field by field.
#pragma once

#include <cstdint>

#include "gnx/object_id.h"

namespace gnx {

class CStream;

// The one definition of the record: the object store writes it through a stream, the
// remote protocol into message bytes.
struct TLockObject {
  static constexpr uint32_t kStoredSize = 12;
  static constexpr uint32_t kSize = kStoredSize;

  CObjectID m_ObjectID;
  uint32_t m_Version = 0;

  void WriteTo(CStream* stream) const;
  // False, with the record unchanged, when the stream holds fewer than 12 bytes.
  bool ReadFrom(CStream* stream);
  // The 12 bytes at at (the remote protocol's builders and readers).
  void Store(uint8_t* at) const;
  static TLockObject Load(const uint8_t* at);
};

// The 8 bytes of an identifier, page first.
void WriteObjectID(CStream* stream, const CObjectID& id);
bool ReadObjectID(CStream* stream, CObjectID& id);

}  // namespace gnx
