// Loaded libraries as the handheld names them: module handles by file name, loading
// and freeing, exported functions, and the library entry point.
//
// A library of ours may define the entry point
//   extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The code that the resource compiler links into every module calls it with
// DLL_PROCESS_ATTACH after the module's resources are registered and after its static
// objects are constructed, and with DLL_PROCESS_DETACH when the module unloads, before
// its static objects are destroyed and its resources leave. Safe from any thread.
#pragma once

#include "platform/types.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

using FARPROC = void (*)();

extern "C" {
// The entry point a library may define (see above); declared here so that its
// definition gets C linkage.
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// Called by the compiled resource table of a module: runs entry(module, reason, 0)
// where module is the handle of the object that contains blob. Answers its result.
BOOL GnxCallModuleEntry(const unsigned char* blob, BOOL (*entry)(HINSTANCE, DWORD, LPVOID), DWORD reason);
}

// null: the running program. Otherwise a library file name, with or without folder,
// in the handheld's spelling ("GNXForms.dll", "\\Windows\\COMMCTRL.DLL") or ours, case
// ignored: the handle of that library when it is loaded, else 0. Loads nothing.
HMODULE GetModuleHandleW(LPCWSTR name);

// Loads the library (names as for GetModuleHandleW; a bare name not in the library
// table is looked for in the program folder) and counts one more use of it. Returns
// its module handle, or 0 when it cannot be loaded. "COMMCTRL.DLL" is this platform.
// Release each successful load with FreeLibrary.
HMODULE LoadLibraryW(LPCWSTR name);

// Drops one use that LoadLibraryW counted; the library unloads after its last use.
// FALSE when module holds no such use.
BOOL FreeLibrary(HMODULE module);

// The exported function name of module (0: the program), or null. The platform's own
// module answers its handheld exports ("InitCommonControlsEx", "InitCommonControls").
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
