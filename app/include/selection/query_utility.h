// CQueryUtility: the selected-objects tool, a task of the map window tool. Here: the
// class and its default constructor.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CQueryUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CQueryUtility() { SetStyle(1); }
  ~CQueryUtility() override;
};

}  // namespace qrl
