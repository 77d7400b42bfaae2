// The last visible box the map tool remembers for each map view, by the view's name.
//
// Main thread only.
#pragma once

#include <cstdint>

#include <vector>

#include "gnx/string.h"
#include "gnx/string_map.h"
#include "gnxgraphics/coord.h"

namespace gnx {

// The last visible box per map view name: a string map whose values are kept in a
// vector under the map's value indexes; a missing name reads (0, 0, 0, 0).
class CBoxMap : public CAnyStringMap {
 public:
  void Set(const CString& name, const TLongRect& box);
  bool Get(const CString& name, TLongRect& box) const;
  uint32_t GetCount() const { return m_Count; }
  void Clear();

 private:
  std::vector<TLongRect> m_Values;
  uint32_t m_Count = 0;
};

}  // namespace gnx
