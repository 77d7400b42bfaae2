// CGpsUtility: the GPS hub, a task of the map window tool that turns received fixes
// into positions on the map. Here: the class and its default constructor.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CGpsUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CGpsUtility() { SetStyle(1); }
  ~CGpsUtility() override;
};

}  // namespace qrl
