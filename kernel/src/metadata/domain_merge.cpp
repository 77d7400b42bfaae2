/*
 * Looks each source value up among all that the target holds by then, values appended earlier in
 * the same run included. Merging 1 and 1 into an empty list therefore appends one value, and the
 * second 1 is set into it.
 */
#include "domain_merge.h"

#include "gnx/metadata_link.h"

namespace gnx::internal {
namespace {

CAnyDomain* FindEqualValue(CArray<CAnyDomain>* into, CAnyDomain* value) {
  for (uint32_t j = 0; j < into->GetCount(); ++j) {
    CAnyDomain* candidate = into->GetAt(j);
    if (candidate && candidate->Compare(value) == 0) return candidate;
  }
  return nullptr;
}

}  // namespace

void MergeDomainValues(CArray<CAnyDomain>* from, CArray<CAnyDomain>* into) {
  for (uint32_t i = 0; i < from->GetCount(); ++i) {
    CAnyDomain* value = from->GetAt(i);
    if (!value) continue;
    if (CAnyDomain* match = FindEqualValue(into, value)) {
      match->SetValue(value);
      continue;
    }
    IMetadataRegistry* registry = GetMetadataRegistry();
    auto* fresh = registry ? dynamic_cast<CAnyDomain*>(registry->CreateInstanceLike(value)) : nullptr;
    // Without a registry or a new domain value, this value is left out and the loop goes on.
    if (!fresh) continue;
    fresh->SetValue(value);
    into->Append(fresh);
  }
}

}  // namespace gnx::internal
