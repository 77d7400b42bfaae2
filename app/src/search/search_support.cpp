// Small helpers the search tools share.
#include "search/search_support.h"

#include <algorithm>

namespace qrl::search {

// Keeps a pair of numbers in a stream, and sizes and scrolls a grid list so that whole rows and
// the focus row show.
void WriteRows(gnx::CStream* stream, int32_t first, int32_t second) {
  if (!stream) return;
  stream->WriteI32(first);
  stream->WriteI32(second);
}

void ReadRows(gnx::CStream* stream, int32_t& first, int32_t& second) {
  if (!stream || stream->GetRemaining() < 8) return;
  // Both values land in locals first, so a failed second read leaves the caller's pair untouched.
  int32_t a = 0, b = 0;
  if (stream->ReadI32(a) && stream->ReadI32(b)) {
    first = a;
    second = b;
  }
}

int32_t ListHeightFor(gnx::CGridCtrl& list, int32_t rows) {
  const int32_t chars = list.GetCharHeight();
  // An empty list has no row to measure: a character height of 16 gives 16 + 8 = 24.
  const int32_t row = list.GetRowCount() > 0 ? list.GetRowHeight(0) : chars + chars / 2;
  int32_t frame = 0;
  if (list.IsValidWindow()) {
    RECT outer{}, inner{};
    ::GetWindowRect(list.GetHandle(), &outer);
    ::GetClientRect(list.GetHandle(), &inner);
    frame = std::max(0, static_cast<int32_t>((outer.bottom - outer.top) - (inner.bottom - inner.top)));
  }
  return rows * row + frame;
}

void KeepFocusRowInView(gnx::CGridCtrl& list) {
  if (!list.IsValidWindow()) return;
  list.ResetScrollBars();
  // A list that grew shows the rows above rather than room below its last row.
  const int32_t last = list.LastPageTopRow();
  // With the last page starting at row 6, a list whose top row is 8 scrolls back to 6.
  if (list.GetTopleftNonHeaderCell().m_Row > last) list.ScrollToRow(last);
  const int32_t row = list.GetFocusCell().m_Row;
  if (row >= 0 && row < list.GetRowCount()) list.EnsureVisible(row, 1);
}

}  // namespace qrl::search
