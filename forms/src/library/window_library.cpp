// The window library's start and stop, its window classes and control groups, and
// the wrappers the library shares.
#include "gnxforms/window_library.h"

#include <new>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/server.h"
#include "gnxforms/window.h"
#include "library/entry.h"
#include "library/seams.h"
#include "platform/gdi/sys_color.h"
#include "platform/libraries.h"
#include "platform/modules.h"
#include "window/registries.h"

namespace gnx {

namespace forms {

// Readies what windows need before they are created: shared cursors, window maps, registered
// window classes and common control groups. InitializeLibrary fills the registries and the cursor
// state, and RegisterFormsWindowClasses later copies the arrow cursor from that state into its
// classes, so a class registered earlier gets a null cursor. The registered bits accumulate in the
// same state, which turns a repeated request into a cheap check. FindResourceModule supplies the
// frame class with its icon, searching the executable first and then the libraries that the server
// lists and the process has loaded.
TExportLookup g_ExportLookup = &GetProcAddressW;

namespace {

struct TLibraryState {
  HCURSOR m_Arrow = 0;
  HCURSOR m_SizeWE = 0;
  HCURSOR m_SizeNS = 0;
  int m_Resolution = 0;
  uint32_t m_Registered = 0;
};

// A function-local static is built at the first call, so code that runs during static
// initialisation can use it whatever the order of the source files.
TLibraryState& State() {
  static TLibraryState state;
  return state;
}

// A kernel object of the library, or null when the heap has no room for it.
template <class T>
T* MakeOrNull(uint32_t buckets) {
  try {
    return new T(buckets);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <class T>
T* MakeOrNull() {
  try {
    return new T;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace
}  // namespace forms

TFormsModuleState& FormsModuleState() {
  static TFormsModuleState state{{}, {}, {}, nullptr};
  return state;
}

HCURSOR GetArrowCursor() { return forms::State().m_Arrow; }
HCURSOR GetSizeWECursor() { return forms::State().m_SizeWE; }
HCURSOR GetSizeNSCursor() { return forms::State().m_SizeNS; }
int GetScreenResolution() { return forms::State().m_Resolution; }
uint32_t GetRegisteredFormsClasses() { return forms::State().m_Registered; }

HMODULE GetResourceHandle() { return 0; }

// This is the executable's handle, not the library's. Window classes are registered under it,
// while the library's own cursor and glyph resources need GetFormsModule.
HINSTANCE GetInstanceHandle() { return ::GetModuleHandleW(nullptr); }

// The entry point's handle is preferred. While that is still 0, the module is found from the
// address of this function, which lies inside the library's own code.
HMODULE GetFormsModule() {
  if (const HINSTANCE module = forms::EntryModule()) return module;
  return platform::ModuleOfAddress(reinterpret_cast<const void*>(&GetFormsModule));
}

bool MSWIsWindow(HWND hwnd) { return ::IsWindow(hwnd) != 0; }

// Returns false without writing when the style would not change. The add mask is applied last, so
// a bit in both masks ends up set: style 5, remove 1, add 3 gives 7.
bool MSWModifyStyle(HWND hwnd, int index, uint32_t remove, uint32_t add, uint32_t /*flags*/) {
  const auto style = static_cast<uint32_t>(::GetWindowLongW(hwnd, index));
  const uint32_t changed = (style & ~remove) | add;
  if (changed == style) return false;
  ::SetWindowLongW(hwnd, index, static_cast<LONG_PTR>(changed));
  return true;
}

void SetPendingWindow(CWindow* window) { forms::Registries().m_Pending = window; }

// Returns true only if a window was still pending, and leaves an empty slot untouched.
bool ClearPendingWindow() {
  CPtr<CWindow>& pending = forms::Registries().m_Pending;
  if (!pending) return false;
  ReleaseHold(pending);
  return true;
}

CWindow* GetPendingWindow() { return forms::Registries().m_Pending.Get(); }

// A class that exists already counts as success, because the platform refuses a second
// registration of the same name. The existing attributes are not compared with the record, so the
// first registration's style and brush stay in force.
bool WinRegisterClass(WNDCLASSW& record) {
  WNDCLASSW existing{};
  if (::GetClassInfoW(record.hInstance, record.lpszClassName, &existing)) return true;
  return ::RegisterClassW(&record) != 0;
}

bool RegisterClassWithIcon(WNDCLASSW& record, LPCWSTR name, uint32_t iconID) {
  record.lpszClassName = name;
  const LPCWSTR icon = MAKEINTRESOURCEW(iconID);
  record.hIcon = ::LoadIconW(FindResourceModule(icon, RT_GROUP_ICON), icon);
  return WinRegisterClass(record);
}

// Returns the bits now available, or 0 on failure. The export is looked up at run time because the
// platform may lack it. The older call used in its place takes no group argument, so it serves
// only requests inside the standard mask and then reports the whole mask, even if a single bit was
// asked for.
uint32_t InitCommonControlsByFlags(INITCOMMONCONTROLSEX* record, uint32_t bits) {
  const HMODULE library = ::LoadLibraryW(u"COMMCTRL.DLL");
  if (!library) return 0;
  uint32_t result = 0;
  if (FARPROC function = forms::g_ExportLookup(library, u"InitCommonControlsEx")) {
    using TInit = BOOL (*)(const INITCOMMONCONTROLSEX*);
    if (reinterpret_cast<TInit>(function)(record)) result = bits;
  } else if ((bits & ~kStandardControlsMask) == 0) {
    ::InitCommonControls();
    result = kStandardControlsMask;
  }
  ::FreeLibrary(library);
  return result;
}

// Works only on bits not registered before and returns true if those all succeed. Partial success
// is kept: with bit 1 registered, a request for 7 needs 6, and if 4 fails, 3 is stored, false is
// returned and the next call tries 4 alone.
bool RegisterFormsWindowClasses(uint32_t request) {
  forms::TLibraryState& state = forms::State();
  const uint32_t needed = request & ~state.m_Registered;
  if (needed == 0) return true;

  WNDCLASSW record{};
  record.lpfnWndProc = &DefWindowProcW;
  record.hInstance = GetInstanceHandle();
  record.hCursor = state.m_Arrow;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0};

  uint32_t result = 0;
  // One record serves the three classes in turn, so their order matters: this class has no
  // background brush because the field is still zero here, and the later steps set it.
  if (needed & kWndReg) {
    record.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    record.lpszClassName = u"GNXWindow";
    if (WinRegisterClass(record)) result |= kWndReg;
  }
  if (needed & kControlBarReg) {
    record.style = 0;
    record.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    record.lpszClassName = u"GNXControlBar";
    if (WinRegisterClass(record)) result |= kControlBarReg;
  }
  if (needed & kFrameOrViewReg) {
    record.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    record.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    if (RegisterClassWithIcon(record, u"GNXFrameOrView", kFrameIconID)) result |= kFrameOrViewReg;
  }
  if (needed & kCommonControlsReg) {
    controls.dwICC = ICC_WIN95_CLASSES;
    result |= InitCommonControlsByFlags(&controls, kStandardControlsMask);
  }
  struct TGroup {
    uint32_t m_Bit;
    DWORD m_Group;
  };
  static constexpr TGroup kGroups[] = {
      {kUpDownReg, ICC_UPDOWN_CLASS},     {kTreeViewReg, ICC_TREEVIEW_CLASSES},
      {kTabReg, ICC_TAB_CLASSES},         {kProgressReg, ICC_PROGRESS_CLASS},
      {kListViewReg, ICC_LISTVIEW_CLASSES}, {kBarReg, ICC_BAR_CLASSES},
      {kRebarReg, ICC_COOL_CLASSES},      {kDateReg, ICC_DATE_CLASSES},
      {kFeReg, ICC_FE_CLASSES},
  };
  for (const TGroup& group : kGroups) {
    // A group that an earlier initialisation of this request covered is not asked again.
    if (!(needed & group.m_Bit) || (result & group.m_Bit)) continue;
    controls.dwICC = group.m_Group;
    result |= InitCommonControlsByFlags(&controls, group.m_Bit);
  }

  // The combined bit is set once the whole standard mask is present, whether the groups came
  // together or one at a time. InitCommonControlsByFlags is given the mask rather than this bit,
  // so a request for the bit is met through this step.
  state.m_Registered |= result;
  if ((state.m_Registered & kStandardControlsMask) == kStandardControlsMask) {
    state.m_Registered |= kCommonControlsReg;
    result |= kCommonControlsReg;
  }
  return (needed & ~result) == 0;
}

// The first module holding the resource wins. A hit in the executable returns its real handle
// instead of 0, since 0 means that nothing was found.
HMODULE FindResourceModule(LPCWSTR name, LPCWSTR type) {
  if (::FindResourceW(0, name, type)) return ::GetModuleHandleW(nullptr);
  CClient* client = CAnyObject::GetClient();
  if (!client || !client->IsConnected()) return 0;
  // A client without a server has no catalogue to search.
  CServer* server = client->GetServer();
  if (!server) return 0;
  CArray<CLibrary>* libraries = server->GetLibraries();
  if (!libraries) return 0;
  for (uint32_t i = 0; i < libraries->GetCount(); ++i) {
    CLibrary* library = libraries->GetAt(i);
    // An entry whose folder does not resolve (a damaged catalogue) names no module.
    if (!library || !library->GetPath()) continue;
    // The name follows the path directly; no separator is added here.
    CString file(*library->GetPath());
    file += library->GetName()->GetBuffer();
    // Only libraries loaded already are asked; nothing is loaded here.
    const HMODULE module = ::GetModuleHandleW(file.GetBuffer());
    if (module && ::FindResourceW(module, name, type)) return module;
  }
  return 0;
}

}  // namespace gnx

// A registry that the heap has no room for stays null and the start carries on.
extern "C" void InitializeLibrary() {
  using namespace gnx;
  forms::TRegistries& r = forms::Registries();
  r.m_Handles = forms::MakeOrNull<forms::TWindowMap>(CAnyMap::kDefaultTableSize);
  r.m_Attached = forms::MakeOrNull<forms::TWindowMap>(CAnyMap::kDefaultTableSize);
  r.m_Menus = forms::MakeOrNull<forms::TMenuMap>(CAnyMap::kDefaultTableSize);
  r.m_TopLevel = forms::MakeOrNull<CPtrArray<CWindow>>();
  forms::TLibraryState& state = forms::State();
  // Cursors loaded from the system are shared, so they need no destroying at the library's stop.
  state.m_Arrow = ::LoadCursorW(0, IDC_ARROW);
  state.m_SizeWE = ::LoadCursorW(0, IDC_SIZEWE);
  state.m_SizeNS = ::LoadCursorW(0, IDC_SIZENS);
  int x = 0, y = 0;
  CWindow::GetDisplayResolution(x, y);
  state.m_Resolution = x;
}

extern "C" void FinalizeLibrary() { gnx::CWindow::ClearWindowMaps(); }
