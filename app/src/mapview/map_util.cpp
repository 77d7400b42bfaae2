#include "mapview/map_util.h"

namespace qrl {

CMapUtil::~CMapUtil() = default;

}  // namespace qrl
