// The module handle the platform gave the library's entry point (0 before it ran).
#pragma once

#include "platform/types.h"

namespace gnx::forms {

HINSTANCE EntryModule();

}  // namespace gnx::forms
