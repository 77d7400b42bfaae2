// Raster operations on pixel values.
//
// A binary mix (ROP2 code 1-16) is a truth table over pen and destination bits; code
// - 1 holds it, bit (pen * 2 + destination). A ternary raster operation (ROP3) keeps
// its truth table in the code's third byte, bit (pattern * 4 + source * 2 + dest).
// Both work bit by bit on whole pixel values, as the handheld's operations do; the
// caller masks the result to the surface's value bits.
#pragma once

#include <cstdint>

namespace platform {

inline uint32_t ApplyRop2(int code, uint32_t pen, uint32_t dst) {
  const uint32_t table = static_cast<uint32_t>(code - 1) & 0xF;
  uint32_t out = 0;
  if (table & 1) out |= ~pen & ~dst;
  if (table & 2) out |= ~pen & dst;
  if (table & 4) out |= pen & ~dst;
  if (table & 8) out |= pen & dst;
  return out;
}

inline uint32_t ApplyRop3(uint32_t rop, uint32_t pat, uint32_t src, uint32_t dst) {
  const uint32_t table = (rop >> 16) & 0xFF;
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((table >> i) & 1)) continue;
    out |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
  }
  return out;
}

// Whether a ROP3 reads the source / the pattern (its table differs when they flip).
inline bool Rop3UsesSource(uint32_t rop) {
  const uint32_t t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
inline bool Rop3UsesPattern(uint32_t rop) {
  const uint32_t t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

}  // namespace platform
