// The tools the map window tool starts besides its standing sub-tools: the distance
// measure, the notepad, the map-click manager, the overview map and the legend. Here:
// the classes and their default constructors.
#pragma once

#include "shell/quorlan_utility.h"

namespace qrl {

class CDistanceUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CDistanceUtility() { SetStyle(1); }
  ~CDistanceUtility() override;
};

class CQuorlanNotepadUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CQuorlanNotepadUtility() { SetStyle(1); }
  ~CQuorlanNotepadUtility() override;
};

class CMapClickManager : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CMapClickManager() { SetStyle(1); }
  ~CMapClickManager() override;
};

class CQuorlanNavigationSchemeUtility : public CQuorlanUtility {
 public:
  // No window yet: run beside the map window, not in its place.
  CQuorlanNavigationSchemeUtility() { SetStyle(1); }
  ~CQuorlanNavigationSchemeUtility() override;
};

class CQuorlanMapLegendUtility : public CQuorlanUtility {
 public:
  // No window yet: run beside the map window, not in its place.
  CQuorlanMapLegendUtility() { SetStyle(1); }
  ~CQuorlanMapLegendUtility() override;
};

}  // namespace qrl
