#include "gps/gps_utility.h"

namespace qrl {

CGpsUtility::~CGpsUtility() = default;

}  // namespace qrl
