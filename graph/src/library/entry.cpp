// The library's platform entry point: at attach it keeps its module handle and loads
// the route pictures; at detach it deletes them. The library has no initialisation or
// finalisation of its own beyond this.
#include "library/entry.h"

#include "platform/libraries.h"

namespace gnx {
namespace {

uint32_t g_Module = 0;

}  // namespace

uint32_t GraphModule() { return g_Module; }

}  // namespace gnx

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gnx::g_Module = module;
    gnx::LoadRouteBitmaps(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    gnx::FreeRouteBitmaps();
  }
  return TRUE;
}
