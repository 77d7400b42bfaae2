/*
 * Holds one process-wide registry pointer, null until set and never deleted here; the default
 * database lookup finds nothing.
 */
#include "gnx/language_registry.h"

namespace gnx {
namespace {
ILanguageRegistry* g_Registry = nullptr;
}  // namespace

CDatabase* ILanguageRegistry::FindDatabase(const CString&) { return nullptr; }

void SetLanguageRegistry(ILanguageRegistry* registry) { g_Registry = registry; }
ILanguageRegistry* GetLanguageRegistry() { return g_Registry; }

}  // namespace gnx
