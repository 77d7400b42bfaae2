#include "search/find_object_utilities.h"

namespace qrl {

CQuorlanFindObjectStartUtility::~CQuorlanFindObjectStartUtility() = default;
CQuorlanFindObjectUtility::~CQuorlanFindObjectUtility() = default;

}  // namespace qrl
