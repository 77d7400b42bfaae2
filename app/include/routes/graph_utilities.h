// The route tools: route planning on the road graph and the editing of passages
// (priorities, blocking). Here: the classes and their default constructors.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CQuorlanGraphUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CQuorlanGraphUtility() { SetStyle(1); }
  ~CQuorlanGraphUtility() override;
};

class CGraphEditUtility : public CQuorlanUtility {
 public:
  CGraphEditUtility() = default;
  ~CGraphEditUtility() override;
};

}  // namespace qrl
