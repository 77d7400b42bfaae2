// Where the library asks the platform for a library's exported function; tests may
// point it elsewhere to stand for a platform without some export.
#pragma once

#include "platform/libraries.h"

namespace gnx::forms {

using TExportLookup = FARPROC (*)(HMODULE module, LPCWSTR name);
extern TExportLookup g_ExportLookup;

}  // namespace gnx::forms
