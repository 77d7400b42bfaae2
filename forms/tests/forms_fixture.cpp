/*
 * Registers the probe window class, its unset fields zeroed by the value initialisation.
 */
#include "forms_fixture.h"

namespace gnx::testing {

void RegisterProbeClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CWindow::WndProc;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = kProbeClass;
  WinRegisterClass(wc);
}

}  // namespace gnx::testing
