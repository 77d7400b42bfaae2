// The map's last visible boxes, newest first, for going back a fragment; and when two
// boxes are the same.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx {

// The last visible boxes of the map: a ring of kSize boxes.
class CBoxHistory {
 public:
  static constexpr int32_t kSize = 100;

  void Clear();
  void Push(const TLongRect& box);
  bool IsEmpty() const { return m_Marker == -1; }
  // The newest box; false when empty.
  bool Newest(TLongRect& box) const;
  // At least two boxes.
  bool HasPrevious() const { return !IsEmpty() && m_Oldest != m_Newest; }
  int32_t GetCount() const;

 private:
  TLongRect m_Boxes[kSize];
  int32_t m_Newest = -1;
  int32_t m_Marker = -1;
  int32_t m_Oldest = -1;
};

// Two boxes are equal when all four coordinates are.
inline bool SameBox(const TLongRect& a, const TLongRect& b) {
  return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

}  // namespace gnx
