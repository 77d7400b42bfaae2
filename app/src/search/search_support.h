// Small helpers the search tools' sources share: the two-row state records of their
// windows, the kernel's whole-pointer parameters under the search namespace, and what
// their lists do alike (room for three whole rows, the chosen row kept in view). A tap
// that selects an edit's text is shell/select_text_on_tap.h's.
#pragma once

#include <cstdint>

#include "gnx/message_param.h"
#include "gnx/stream.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/window.h"
#include "gnxgraphics/canvas.h"

namespace qrl::search {

using gnx::PointerParam;
using gnx::Whole;

// Two 32-bit values, little-endian.
void WriteRows(gnx::CStream* stream, int32_t first, int32_t second);
// Both values, or neither when fewer than 8 bytes remain.
void ReadRows(gnx::CStream* stream, int32_t& first, int32_t& second);

// The fewest rows a search list shows whole, however little room the input panel
// leaves: the chosen row and one either side of it.
constexpr int32_t kListRowsShown = 3;

// The height the list's window needs to show rows whole: their height (a row's, or
// the height a row gets before there are any) and its frame.
int32_t ListHeightFor(gnx::CGridCtrl& list, int32_t rows);

// After the list's window changed size: its scroll range follows the new height, a
// list that grew past its last row scrolls back to a full last page, and its focus
// row, when it has one, is scrolled into view.
void KeepFocusRowInView(gnx::CGridCtrl& list);

}  // namespace qrl::search
