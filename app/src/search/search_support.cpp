#include "search/search_support.h"

#include "gnx/brush.h"
#include "gnx/rect.h"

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

void FillBackground(gnx::CWindow* window, gnx::CCanvas* canvas, uint32_t colour) {
  gnx::CRect client;
  window->GetClientRect(&client);
  gnx::CPtr<gnx::CBrush> brush(new gnx::CBrush);
  brush->Create(gnx::CBrush::kSolid, static_cast<int32_t>(colour), 0);
  canvas->FillRect(client, brush.Get());
  brush.Remove();
}

}  // namespace qrl::search
