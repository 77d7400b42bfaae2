/*
 * Keeps a single registry pointer, null until one is set, through which type.cpp looks up classes
 * and structures.
 */
#include "gnx/metadata_link.h"

namespace gnx {
namespace {
IMetadataRegistry* g_Registry = nullptr;
}  // namespace

void SetMetadataRegistry(IMetadataRegistry* registry) { g_Registry = registry; }
IMetadataRegistry* GetMetadataRegistry() { return g_Registry; }

}  // namespace gnx
