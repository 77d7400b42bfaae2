// The entries of a node that pass a query's test, computed for all of them at once.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx::geoindex {

// How many positions a leaf hands a filter at once.
constexpr uint32_t kBatchOfPositions = 64;

// The entries of a node that pass a query's test, as bits in slot order, computed
// for all of them before any is followed: which entries meet a window follows no
// pattern the processor could learn, so the tests are made without a branch each.
// Slots beyond the bits held (never, for the widths a reader accepts) count as
// passing: an inner node may descend a child too many, whose leaves test again; a
// leaf that wide is searched entry by entry.
class TPassing {
 public:
  static constexpr int32_t kSlots = 320;
  // Bit i of the first count slots: passes(i).
  template <class TTest>
  void Fill(int32_t count, TTest passes) {
    for (int32_t base = 0; base < count && base < kSlots; base += 64) {
      const int32_t end = count < base + 64 ? count : base + 64;
      uint64_t word = 0;
      for (int32_t i = base; i < end; ++i) word |= uint64_t(passes(i)) << (i - base);
      m_Bits[base >> 6] = word;
    }
  }
  // The first passing slot at or after from; count when none.
  int32_t Next(int32_t from, int32_t count) const {
    while (from < count) {
      if (from >= kSlots) return from;
      if (const uint64_t w = m_Bits[from >> 6] >> (from & 63)) return from + __builtin_ctzll(w);
      from = (from | 63) + 1;
    }
    return count;
  }

 private:
  uint64_t m_Bits[kSlots / 64] = {};
};

inline bool MeetsFlat(const TRect& q, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
  return (minX <= q.MaxX) & (q.MinX <= maxX) & (minY <= q.MaxY) & (q.MinY <= maxY);
}

}  // namespace gnx::geoindex
