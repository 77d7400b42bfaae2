// The pieces of the buffer zones before they are united, for the tests that check
// them point by point. No seam is set in use.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx {

using TZonePieceSeam = void (*)(const TPoint* points, uint32_t count, void* context);
// Every piece made from now on goes to seam first (null: none).
void SetZonePieceSeam(TZonePieceSeam seam, void* context);

}  // namespace gnx
