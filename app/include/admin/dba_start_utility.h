// CQuorlanDBAStartUtility: the start utility, the first tool the utility manager runs.
// It opens the active map database in the map window tool and hosts the database
// administration. Here: the class and its default constructor; its work comes with
// the start-up of the program.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CQuorlanDBAStartUtility : public CQuorlanUtility {
 public:
  CQuorlanDBAStartUtility() = default;
  ~CQuorlanDBAStartUtility() override;
};

}  // namespace qrl
