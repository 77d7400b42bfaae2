// Small helpers the search tools share.
#include "search/search_support.h"

namespace qrl::search {

void WriteRows(gnx::CStream* stream, int32_t first, int32_t second) {
  if (!stream) return;
  stream->WriteI32(first);
  stream->WriteI32(second);
}

void ReadRows(gnx::CStream* stream, int32_t& first, int32_t& second) {
  if (!stream || stream->GetRemaining() < 8) return;
  int32_t a = 0, b = 0;
  if (stream->ReadI32(a) && stream->ReadI32(b)) {
    first = a;
    second = b;
  }
}

}  // namespace qrl::search
