// Where untyped containers find the class identifier of their own class when a typed
// instance (a template class that is not registered itself) answers the class query
// message: the class registry installs the source; until one is installed every
// class reads as unknown (0).
#pragma once

#include <cstdint>

namespace gnx {

// The 64-bit class object identifier of the registered class of that name; 0 when
// unknown.
using TClassObjectIDSource = int64_t (*)(const char16_t* className);

// Installs the source (null removes it); returns the previous one.
TClassObjectIDSource SetClassObjectIDSource(TClassObjectIDSource source);
// The source's answer for className; 0 without a source.
int64_t ClassObjectIDByName(const char16_t* className);

}  // namespace gnx
