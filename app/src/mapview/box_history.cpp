// The map's last visible boxes: a ring that forgets the oldest.
#include "mapview/box_history.h"

namespace gnx {

void CBoxHistory::Clear() {
  if (IsEmpty()) return;
  m_Newest = m_Marker = m_Oldest = -1;
}

void CBoxHistory::Push(const TLongRect& box) {
  if (IsEmpty()) {
    m_Oldest = 0;
  } else if ((m_Newest + 1) % kSize == m_Oldest) {
    // In a full ring the slot after the newest holds the oldest box, so the oldest end moves on
    // before that slot is overwritten.
    m_Oldest = (m_Oldest + 1) % kSize;
  }
  m_Newest = (m_Newest + 1) % kSize;
  m_Boxes[m_Newest] = box;
  m_Marker = m_Newest;
}

bool CBoxHistory::Newest(TLongRect& box) const {
  if (IsEmpty()) return false;
  box = m_Boxes[m_Newest];
  return true;
}

int32_t CBoxHistory::GetCount() const {
  if (IsEmpty()) return 0;
  // Adding kSize keeps a wrapped difference from going negative: newest 0 with oldest 1 gives
  // kSize boxes.
  return (m_Newest - m_Oldest + kSize) % kSize + 1;
}

}  // namespace gnx
