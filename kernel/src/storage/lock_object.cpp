/*
 * Stores an object identifier as four 16-bit words, and a lock object as that identifier followed
 * by its 32-bit version; reading takes the fields in the same order, after checking that enough
 * bytes are there.
 */
#include "gnx/lock_object.h"

#include "gnx/stream.h"

namespace gnx {

void WriteObjectID(CStream* stream, const CObjectID& id) {
  stream->WriteU16(id.GetPageID());
  stream->WriteU16(id.GetBlockID());
  stream->WriteU16(id.GetBaseID());
  stream->WriteU16(id.GetFlags());
}

bool ReadObjectID(CStream* stream, CObjectID& id) {
  if (!stream->Expect(8)) return false;
  uint16_t page = 0, block = 0, base = 0, flags = 0;
  stream->ReadU16(page);
  stream->ReadU16(block);
  stream->ReadU16(base);
  stream->ReadU16(flags);
  id.SetPageID(page);
  id.SetBlockID(block);
  id.SetBaseID(base);
  id.SetFlags(flags);
  return true;
}

void TLockObject::WriteTo(CStream* stream) const {
  WriteObjectID(stream, m_ObjectID);
  stream->WriteU32(m_Version);
}

bool TLockObject::ReadFrom(CStream* stream) {
  // The size test comes first, so a short stream leaves both fields as they were.
  if (!stream->Expect(kStoredSize)) return false;
  ReadObjectID(stream, m_ObjectID);
  stream->ReadU32(m_Version);
  return true;
}

}  // namespace gnx
