// The object search tools: the start tool of the search (a task of the map window tool)
// and the search window itself. Here: the classes and their default constructors.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CQuorlanFindObjectStartUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CQuorlanFindObjectStartUtility() { SetStyle(1); }
  ~CQuorlanFindObjectStartUtility() override;
};

class CQuorlanFindObjectUtility : public CQuorlanUtility {
 public:
  CQuorlanFindObjectUtility() = default;
  ~CQuorlanFindObjectUtility() override;
};

}  // namespace qrl
