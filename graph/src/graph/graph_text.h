// Texts of this library's own string table, in the user's interface language. The
// program's table holds other texts under the same numbers, so they are loaded with
// this library's module handle.
#pragma once

#include <cstdint>

#include "gnx/string.h"

namespace gnx {

// text = string id of this library's table; text unchanged when the module is unknown
// or holds no such string.
void LoadGraphText(CString& text, uint32_t id);

}  // namespace gnx
