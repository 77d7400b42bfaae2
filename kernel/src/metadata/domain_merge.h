// Merging the enumeration values of one type or class into another's: a value the
// target already holds (compared as values) takes the source's value, any other is
// appended as a new value of the source value's own class.
#pragma once

#include "gnx/array.h"
#include "gnx/domain.h"

namespace gnx::internal {

// REQUIRES: from and into are distinct arrays.
void MergeDomainValues(CArray<CAnyDomain>* from, CArray<CAnyDomain>* into);

}  // namespace gnx::internal
