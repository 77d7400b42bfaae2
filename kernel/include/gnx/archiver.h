// CArchiver: the kernel's compression codec. Wrap replaces a buffer's bytes by their
// compressed form, Unwrap restores them; the object store wraps the stored form of
// every archived object with one.
//
// The wrapped form: the data cut into pieces of 524,288 bytes (and one final piece of
// the rest, present also when empty), each piece compressed on its own with LZO1B into
// a chunk "u24 length, stream", then a u32 trailer with the unwrapped length; all
// little-endian. The empty buffer wraps to 03 00 00 21 00 00 00 00 00 00. The
// compressed bytes themselves depend on the compression level and are not part of
// the contract.
//
// Errors are raised through the kernel client with keys "internal.gnx.extension.
// codec.*" (logged, then the system exception is thrown) and the library's result
// code as the extra argument; the caller's buffer then keeps its old content.
// Unwrap refuses: fewer than 10 bytes (wrong_size); a chunk reaching into the trailer
// (decompr_iovr); a length the chunks cannot hold, or more output than a chunk's piece
// or the length allow (decompr_oovr); bytes left over or a short result
// (decompr_inputerr); any other failure of the library (decompr_common with its code).
//
// Thread safety: no state between calls; one archiver may serve several threads.
#pragma once

#include "gnx/codec.h"

namespace gnx {

class CArchiver : public CAnyCodec {
 public:
  // Initialises the LZO library; raises "internal.gnx.extension.codec.init_fail" when
  // the library does not agree with its build.
  CArchiver();
  ~CArchiver() override = default;

  bool IsReadOnly() override;
  // Nothing happens for null.
  void Wrap(CAnyBuffer* buffer) override;
  void Unwrap(CAnyBuffer* buffer) override;
};

}  // namespace gnx
