// CMapUtil: the map window tool, which shows the current map view and owns the map
// tasks. The utility manager finds it by this exact class. Here: the class and its
// default constructor.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CMapUtil : public CQuorlanUtility {
 public:
  CMapUtil() = default;
  ~CMapUtil() override;
};

}  // namespace qrl
