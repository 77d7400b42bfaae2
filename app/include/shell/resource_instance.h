// The module whose resources (string table, bitmaps, dialogs) are the program's.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "platform/types.h"

namespace qrl {

// The module the entry stored (the running program, whose file holds the program's
// resources); the program module itself before the entry stored one.
HINSTANCE GetResourceInstance();

// String resource id of the program in the interface language (the part of the
// three-language text for the connected user's language); empty when missing.
gnx::CString LoadProgramString(uint32_t id);
// The same in language (0 Russian, 1 Ukrainian, 2 English): a text read before a map
// gives the interface language takes the desktop's.
gnx::CString LoadProgramString(uint32_t id, int32_t language);

}  // namespace qrl
