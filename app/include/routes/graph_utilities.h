// The route tools: route planning on the road graph and the editing of passages
// (priorities, blocking). Here: the classes and their default constructors.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CQuorlanGraphUtility : public CQuorlanUtility {
 public:
  CQuorlanGraphUtility() = default;
  ~CQuorlanGraphUtility() override;
};

class CGraphEditUtility : public CQuorlanUtility {
 public:
  CGraphEditUtility() = default;
  ~CGraphEditUtility() override;
};

}  // namespace qrl
