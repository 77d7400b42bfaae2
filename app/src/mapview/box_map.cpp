// The last visible box per map view name.
#include "mapview/box_map.h"

namespace gnx {

void CBoxMap::Set(const CString& name, const TLongRect& box) {
  uint32_t index = GetValueIndex(name);
  // Index 0 stands for a name not held, so no name's box is kept in slot 0.
  if (index == 0) {
    index = AppendValueIndex(name);
    ++m_Count;
  }
  if (m_Values.size() <= index) m_Values.resize(index + 1);
  m_Values[index] = box;
}

bool CBoxMap::Get(const CString& name, TLongRect& box) const {
  const uint32_t index = GetValueIndex(name);
  // An unknown name still overwrites the caller's box, with a default one; the result tells the
  // two cases apart.
  box = index && index < m_Values.size() ? m_Values[index] : TLongRect();
  return index != 0;
}

void CBoxMap::Clear() {
  CAnyStringMap::Clear();
  m_Values.clear();
  m_Count = 0;
}

}  // namespace gnx
