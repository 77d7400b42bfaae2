// Closed 16-bit rectangles of the R-tree: union, area, enclosure and meeting.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx::geoindex {

// Takes nothing from a union, meets nothing.
inline TRect EmptyRect() { return TRect(32767, 32767, -32768, -32768); }

inline bool IsEmptyRect(const TRect& r) { return r.MinX > r.MaxX || r.MinY > r.MaxY; }

inline TRect Union(const TRect& a, const TRect& b) {
  return TRect(a.MinX < b.MinX ? a.MinX : b.MinX, a.MinY < b.MinY ? a.MinY : b.MinY,
               a.MaxX > b.MaxX ? a.MaxX : b.MaxX, a.MaxY > b.MaxY ? a.MaxY : b.MaxY);
}

inline int64_t Area(const TRect& r) {
  return static_cast<int64_t>(static_cast<int32_t>(r.MaxX) - r.MinX) *
         static_cast<int64_t>(static_cast<int32_t>(r.MaxY) - r.MinY);
}

// inner lies within outer, borders included.
inline bool Encloses(const TRect& outer, const TRect& inner) {
  return inner.MinX >= outer.MinX && inner.MinY >= outer.MinY && inner.MaxX <= outer.MaxX &&
         inner.MaxY <= outer.MaxY;
}

inline bool Meets(const TRect& a, const TRect& b) {
  return a.MinX <= b.MaxX && b.MinX <= a.MaxX && a.MinY <= b.MaxY && b.MinY <= a.MaxY;
}

inline bool SameRect(const TRect& a, const TRect& b) {
  return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

}  // namespace gnx::geoindex
