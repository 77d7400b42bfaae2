// Rectangles kept eight entries at a time, coordinate by coordinate, so that one
// vector comparison tests a bound of eight entries against a window: the layout and
// the tests that the trees' kept copies share.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gnxgraphics/coord.h"

namespace gnx::geoindex {

// 8 entries' rectangles, coordinate by coordinate: one vector compare per coordinate.
constexpr uint32_t kGroup = 8;
struct TGroup {
  TCoord m_MinX[kGroup], m_MinY[kGroup], m_MaxX[kGroup], m_MaxY[kGroup];
};
static_assert(sizeof(TGroup) == 64 && sizeof(TCoord) == 2);

// The window, spread for the group tests.
struct TWindow {
#if defined(__SSE2__)
  explicit TWindow(const TRect& r)
      : m_MinX(_mm_set1_epi16(r.MinX)),
        m_MinY(_mm_set1_epi16(r.MinY)),
        m_MaxX(_mm_set1_epi16(r.MaxX)),
        m_MaxY(_mm_set1_epi16(r.MaxY)) {}
  __m128i m_MinX, m_MinY, m_MaxX, m_MaxY;
#else
  explicit TWindow(const TRect& r) : m_Rect(r) {}
  TRect m_Rect;
#endif
};

#if defined(__SSE2__)
inline __m128i Lanes(const TCoord* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
// One bit per lane of a mask of 16-bit lanes.
inline uint32_t LaneBits(__m128i mask) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(mask, _mm_setzero_si128())));
}
#endif

// The entries of a group whose rectangles meet the window, as bits.
inline uint32_t MeetingOf(const TGroup& g, const TWindow& w) {
#if defined(__SSE2__)
  const __m128i apart = _mm_or_si128(
      _mm_or_si128(_mm_cmpgt_epi16(Lanes(g.m_MinX), w.m_MaxX), _mm_cmpgt_epi16(Lanes(g.m_MinY), w.m_MaxY)),
      _mm_or_si128(_mm_cmpgt_epi16(w.m_MinX, Lanes(g.m_MaxX)), _mm_cmpgt_epi16(w.m_MinY, Lanes(g.m_MaxY))));
  return ~LaneBits(apart) & 0xFF;
#else
  uint32_t bits = 0;
  for (uint32_t j = 0; j < kGroup; ++j)
    bits |= uint32_t((g.m_MinX[j] <= w.m_Rect.MaxX) & (w.m_Rect.MinX <= g.m_MaxX[j]) & (g.m_MinY[j] <= w.m_Rect.MaxY) &
                     (w.m_Rect.MinY <= g.m_MaxY[j]))
            << j;
  return bits;
#endif
}

// The entries of a group whose rectangles lie inside the window, as bits.
inline uint32_t EnclosedOf(const TGroup& g, const TWindow& w) {
#if defined(__SSE2__)
  const __m128i out = _mm_or_si128(
      _mm_or_si128(_mm_cmpgt_epi16(w.m_MinX, Lanes(g.m_MinX)), _mm_cmpgt_epi16(w.m_MinY, Lanes(g.m_MinY))),
      _mm_or_si128(_mm_cmpgt_epi16(Lanes(g.m_MaxX), w.m_MaxX), _mm_cmpgt_epi16(Lanes(g.m_MaxY), w.m_MaxY)));
  return ~LaneBits(out) & 0xFF;
#else
  uint32_t bits = 0;
  for (uint32_t j = 0; j < kGroup; ++j)
    bits |= uint32_t((w.m_Rect.MinX <= g.m_MinX[j]) & (w.m_Rect.MinY <= g.m_MinY[j]) & (g.m_MaxX[j] <= w.m_Rect.MaxX) &
                     (g.m_MaxY[j] <= w.m_Rect.MaxY))
            << j;
  return bits;
#endif
}

// The entries of a group whose rectangles are no empty ones (minimum at most maximum on
// both axes), as bits.
inline uint32_t FilledOf(const TGroup& g) {
#if defined(__SSE2__)
  const __m128i empty = _mm_or_si128(_mm_cmpgt_epi16(Lanes(g.m_MinX), Lanes(g.m_MaxX)),
                                     _mm_cmpgt_epi16(Lanes(g.m_MinY), Lanes(g.m_MaxY)));
  return ~LaneBits(empty) & 0xFF;
#else
  uint32_t bits = 0;
  for (uint32_t j = 0; j < kGroup; ++j)
    bits |= uint32_t((g.m_MinX[j] <= g.m_MaxX[j]) & (g.m_MinY[j] <= g.m_MaxY[j])) << j;
  return bits;
#endif
}

}  // namespace gnx::geoindex
