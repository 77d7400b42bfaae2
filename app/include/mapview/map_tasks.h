// The tools the map window tool starts besides its standing sub-tools: the distance
// measure, the notepad, the map-click manager, the overview map and the legend. Here:
// the classes and their default constructors.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CDistanceUtility : public CQuorlanUtility {
 public:
  CDistanceUtility() = default;
  ~CDistanceUtility() override;
};

class CQuorlanNotepadUtility : public CQuorlanUtility {
 public:
  CQuorlanNotepadUtility() = default;
  ~CQuorlanNotepadUtility() override;
};

class CMapClickManager : public CQuorlanUtility {
 public:
  CMapClickManager() = default;
  ~CMapClickManager() override;
};

class CQuorlanNavigationSchemeUtility : public CQuorlanUtility {
 public:
  CQuorlanNavigationSchemeUtility() = default;
  ~CQuorlanNavigationSchemeUtility() override;
};

class CQuorlanMapLegendUtility : public CQuorlanUtility {
 public:
  CQuorlanMapLegendUtility() = default;
  ~CQuorlanMapLegendUtility() override;
};

}  // namespace qrl
