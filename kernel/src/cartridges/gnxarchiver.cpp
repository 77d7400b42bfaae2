/*
 * Wraps and unwraps a buffer in place by way of a separate vector. The chunk functions read the
 * buffer's own bytes and build their result in the vector, which replaces the contents only on
 * success. A failure is raised before that step, so the buffer keeps its old bytes.
 */
#include "gnx/archiver.h"

#include <vector>

#include "cartridges/archive_chunks.h"
#include "gnx/client.h"

namespace gnx {
namespace {

// Raises the failure (the levels are internal: this throws).
void RaiseFault(const CArchiver* archiver, const internal::TArchiveResult& result) {
  CClient::RaiseException(archiver, result.key, result.message, result.code);
}

// The buffer's bytes become out's; only reached once the work has succeeded.
void Replace(CAnyBuffer* buffer, const std::vector<uint8_t>& out) {
  // The size fits 32 bits: WrapChunks refuses a larger result, and UnwrapChunks yields exactly the
  // 32-bit length in the trailer.
  uint32_t size = static_cast<uint32_t>(out.size());
  buffer->Clear();
  buffer->Reserve(size);
  if (size) buffer->Write(0, size, out.data());
}

}  // namespace

CArchiver::CArchiver() {
  internal::TArchiveResult result = internal::InitializeArchiveLibrary();
  if (!result.ok) RaiseFault(this, result);
}

bool CArchiver::IsReadOnly() { return false; }

void CArchiver::Wrap(CAnyBuffer* buffer) {
  if (!buffer) return;
  std::vector<uint8_t> out;
  internal::TArchiveResult result =
      internal::WrapChunks(static_cast<const uint8_t*>(buffer->GetBuffer()), buffer->GetSize(), out);
  if (!result.ok) RaiseFault(this, result);
  Replace(buffer, out);
}

void CArchiver::Unwrap(CAnyBuffer* buffer) {
  if (!buffer) return;
  std::vector<uint8_t> out;
  internal::TArchiveResult result =
      internal::UnwrapChunks(static_cast<const uint8_t*>(buffer->GetBuffer()), buffer->GetSize(), out);
  if (!result.ok) RaiseFault(this, result);
  Replace(buffer, out);
}

}  // namespace gnx
