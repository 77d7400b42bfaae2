#include "routes/graph_utilities.h"

namespace qrl {

CQuorlanGraphUtility::~CQuorlanGraphUtility() = default;
CGraphEditUtility::~CGraphEditUtility() = default;

}  // namespace qrl
