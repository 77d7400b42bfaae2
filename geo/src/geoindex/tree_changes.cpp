/*
 * Defines the 64-bit atomic counter g_TreeChanges, which starts at 1.
 */
#include "gnxgeo/geo_tree_changes.h"

namespace gnx::geoindex {

std::atomic<uint64_t> g_TreeChanges{1};

}  // namespace gnx::geoindex
