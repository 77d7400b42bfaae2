// CQueryUtility: the selected-objects tool, a task of the map window tool. Here: the
// class and its default constructor.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CQueryUtility : public CQuorlanUtility {
 public:
  CQueryUtility() = default;
  ~CQueryUtility() override;
};

}  // namespace qrl
