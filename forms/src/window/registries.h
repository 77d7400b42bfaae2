// The window core's process-wide registries, shared by the files of the core.
#pragma once

#include "gnx/map.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxforms/window.h"
#include "platform/message_queue.h"

namespace gnx {

// Lets go of a registry's or a dispatch's hold on a window: Remove, so that an object
// only the hold kept is freed here on the UI thread, unless the object's destructor
// runs already.
void ReleaseHold(CAnyPtr& hold);

}  // namespace gnx

namespace gnx::forms {

using TWindowMap = CMap<HWND, CPtr<CWindow>>;
using TMenuMap = CMap<HMENU, CPtr<CMenu>>;

struct TRegistries {
  CPtr<TWindowMap> m_Handles;
  CPtr<TWindowMap> m_Attached;
  // One map stands for both menu maps: handle -> the bound menu object.
  CPtr<TMenuMap> m_Menus;
  CPtr<CPtrArray<CWindow>> m_TopLevel;
  CPtr<CWindow> m_MainWindow;
  CPtr<CWindow> m_Pending;
  MSG m_Current{};
};

TRegistries& Registries();

// Removes the newest entry of hwnd and lets go of its window (see ReleaseHold).
void DeleteFromMap(TWindowMap* map, HWND hwnd);

}  // namespace gnx::forms
