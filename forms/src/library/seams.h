// Where the library asks the platform for a library's exported function and for the
// input panel's state; tests may point them elsewhere to stand for a platform without
// some export or a shell that fails.
#pragma once

#include "platform/libraries.h"
#include "platform/screen.h"

namespace gnx::forms {

using TExportLookup = FARPROC (*)(HMODULE module, LPCWSTR name);
extern TExportLookup g_ExportLookup;

// The shell's input-panel query that window creation asks (SHSipInfo by default).
using TSipQuery = BOOL (*)(UINT action, UINT param, void* info, UINT ini_flags);
extern TSipQuery g_SipQuery;

}  // namespace gnx::forms
