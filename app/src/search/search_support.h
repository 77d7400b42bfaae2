// Small helpers the search tools' sources share: the two-row state records of their
// windows, the tool background and whole-pointer parameters.
#pragma once

#include <cstdint>

#include "gnx/canvas.h"
#include "gnx/stream.h"
#include "gnx/window.h"

namespace qrl::search {

inline intptr_t Whole(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }

template <class T>
T* PointerParam(int64_t value) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// Two 32-bit values, little-endian.
void WriteRows(gnx::CStream* stream, int32_t first, int32_t second);
// Both values, or neither when fewer than 8 bytes remain.
void ReadRows(gnx::CStream* stream, int32_t& first, int32_t& second);

// The window's client area in the colour.
void FillBackground(gnx::CWindow* window, gnx::CCanvas* canvas, uint32_t colour);

}  // namespace qrl::search
