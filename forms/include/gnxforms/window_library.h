// The window library's process-wide state and start-up: its registries (gnxforms/window.h),
// the system cursors and screen resolution it keeps, the on-demand registration of its
// window classes and the platform's control groups, the search for a module that
// holds a resource, and the small platform wrappers the library shares.
//
// The kernel's library loader calls InitializeLibrary after the library is connected
// and FinalizeLibrary when the process's kernel client disconnects. Everything here
// runs on the UI thread.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "platform/common_controls.h"
#include "platform/icons.h"
#include "platform/resources.h"
#include "platform/window.h"

extern "C" {
void InitializeLibrary();
void FinalizeLibrary();
}

namespace gnx {

class CWindow;
class CControlBar;
class CCeCommandBar;
class CMenu;

// Request bits of RegisterFormsWindowClasses.
constexpr uint32_t kWndReg = 0x1;              // "GNXWindow"
constexpr uint32_t kControlBarReg = 0x2;       // "GNXControlBar"
constexpr uint32_t kFrameOrViewReg = 0x8;      // "GNXFrameOrView", with the frame icon
constexpr uint32_t kCommonControlsReg = 0x10;  // every standard control group
constexpr uint32_t kUpDownReg = 0x40;
constexpr uint32_t kTreeViewReg = 0x80;
constexpr uint32_t kTabReg = 0x100;
constexpr uint32_t kProgressReg = 0x200;
constexpr uint32_t kListViewReg = 0x400;
constexpr uint32_t kBarReg = 0x1000;  // tool bar, status bar
constexpr uint32_t kRebarReg = 0x8000;
constexpr uint32_t kDateReg = 0x20000;
constexpr uint32_t kFeReg = 0x40000;
// The range that the standard control groups cover together.
constexpr uint32_t kStandardControlsMask = 0x3FC0;
// The frame icon of "GNXFrameOrView".
constexpr uint32_t kFrameIconID = 31234;

// Makes sure the requested classes are registered; true when every requested bit is
// registered afterwards.
bool RegisterFormsWindowClasses(uint32_t request);
// The registered bits so far (the set only grows).
uint32_t GetRegisteredFormsClasses();
// Initialises the record's control groups; answers bits when they are ready (the
// standard range when only the plain initialisation exists), else 0.
uint32_t InitCommonControlsByFlags(INITCOMMONCONTROLSEX* record, uint32_t bits);
// The first module that holds the resource: the program, then each library of the
// kernel's catalogue that is loaded already; 0 when none.
HMODULE FindResourceModule(LPCWSTR name, LPCWSTR type);

// Reads the style word at index (GWL_STYLE or GWL_EXSTYLE), clears remove, sets add
// and writes it back only when it changed; true when it changed. flags has no effect.
bool MSWModifyStyle(HWND hwnd, int index, uint32_t remove, uint32_t add, uint32_t flags);
bool MSWIsWindow(HWND hwnd);
// Always 0: the program's own resources.
HMODULE GetResourceHandle();
// The program's module: window classes are registered under it.
HINSTANCE GetInstanceHandle();
// The library's own module.
HMODULE GetFormsModule();

void SetPendingWindow(CWindow* window);
// False when no window is pending; else clears it and answers true.
bool ClearPendingWindow();
CWindow* GetPendingWindow();

// The system cursors the library loaded at start-up (0 before).
HCURSOR GetArrowCursor();
HCURSOR GetSizeWECursor();
HCURSOR GetSizeNSCursor();
// The screen's horizontal logical pixels per inch, read at start-up (0 before).
int GetScreenResolution();

// Registers the record when no class of its name exists for its module; true when one
// exists afterwards.
bool WinRegisterClass(WNDCLASSW& record);
// Names the record, gives it the group icon iconID of the first module that holds it
// (FindResourceModule) and registers it.
bool RegisterClassWithIcon(WNDCLASSW& record, LPCWSTR name, uint32_t iconID);

// What the toolkit's module state keeps for other parts of the library, released by
// ClearWindowMaps: three control-bar references (among them the bar that shows a
// status text), the application frame's command bar, the current pop-up menu, and the
// grid's release of its cached cell images.
struct TFormsModuleState {
  CPtr<CControlBar> m_Bars[3];
  CPtr<CCeCommandBar> m_CommandBar;
  CPtr<CMenu> m_PopupMenu;
  void (*m_ReleaseGridImages)();
};
TFormsModuleState& FormsModuleState();

}  // namespace gnx
