// Small helpers the search tools' sources share: the two-row state records of their
// windows, and the kernel's whole-pointer parameters under the search namespace.
#pragma once

#include <cstdint>

#include "gnx/message_param.h"
#include "gnx/stream.h"
#include "gnxforms/window.h"
#include "gnxgraphics/canvas.h"

namespace qrl::search {

using gnx::PointerParam;
using gnx::Whole;

// Two 32-bit values, little-endian.
void WriteRows(gnx::CStream* stream, int32_t first, int32_t second);
// Both values, or neither when fewer than 8 bytes remain.
void ReadRows(gnx::CStream* stream, int32_t& first, int32_t& second);

}  // namespace qrl::search
