// The module whose resources (string table, bitmaps, dialogs) are the program's.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "platform/types.h"

namespace qrl {

// The running program's module: the program file holds the program's resources.
HINSTANCE GetResourceInstance();

// String resource id of the program in the interface language (the part of the
// three-language text for the connected user's language); empty when missing.
gnx::CString LoadProgramString(uint32_t id);

}  // namespace qrl
