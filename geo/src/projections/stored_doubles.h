// Doubles of the projections' stored forms: IEEE 754, least significant byte first.
#pragma once

#include <bit>
#include <cstdint>

#include "gnx/stream.h"

namespace gnx::projections {

inline void WriteDouble(CStream* stream, double value) { stream->WriteU64(std::bit_cast<uint64_t>(value)); }

// False (value untouched) when the stream ran short.
inline bool ReadDouble(CStream* stream, double& value) {
  uint64_t bits = 0;
  if (!stream->ReadU64(bits)) return false;
  value = std::bit_cast<double>(bits);
  return true;
}

}  // namespace gnx::projections
