// The library's platform entry point: it keeps the module handle the platform gives it
// and readies the platform's common controls, so that the wrappers' classes exist.
#include "library/entry.h"

#include "platform/common_controls.h"
#include "platform/libraries.h"

namespace gnx::forms {

extern HINSTANCE g_Module;
HINSTANCE g_Module = 0;

HINSTANCE EntryModule() { return g_Module; }

}  // namespace gnx::forms

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gnx::forms::g_Module = module;
    ::InitCommonControls();
  }
  return TRUE;
}
