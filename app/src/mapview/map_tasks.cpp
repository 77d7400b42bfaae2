#include "mapview/map_tasks.h"

namespace qrl {

CDistanceUtility::~CDistanceUtility() = default;
CQuorlanNotepadUtility::~CQuorlanNotepadUtility() = default;
CMapClickManager::~CMapClickManager() = default;
CQuorlanNavigationSchemeUtility::~CQuorlanNavigationSchemeUtility() = default;
CQuorlanMapLegendUtility::~CQuorlanMapLegendUtility() = default;

}  // namespace qrl
