// CGpsUtility: the GPS hub, a task of the map window tool that turns received fixes
// into positions on the map. Here: the class and its default constructor.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CGpsUtility : public CQuorlanUtility {
 public:
  CGpsUtility() = default;
  ~CGpsUtility() override;
};

}  // namespace qrl
