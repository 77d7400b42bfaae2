// The one place where a path of the system (UTF-16, '/' separated) becomes the
// UTF-8 path that Linux calls take.
#pragma once

#include <string>

#include "platform/utf16.h"

namespace gnxsys {

// REQUIRES: path is not null.
inline std::string NativePath(const char16_t* path) { return platform::ToUtf8(path); }

}  // namespace gnxsys
