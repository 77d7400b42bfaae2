#include "admin/dba_start_utility.h"

namespace qrl {

CQuorlanDBAStartUtility::~CQuorlanDBAStartUtility() = default;

}  // namespace qrl
