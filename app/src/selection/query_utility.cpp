#include "selection/query_utility.h"

namespace qrl {

CQueryUtility::~CQueryUtility() = default;

}  // namespace qrl
