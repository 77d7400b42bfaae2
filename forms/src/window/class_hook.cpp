// The class hook: a window of a class whose procedure is not the toolkit's is created
// in a copy of its class ("WCE_" + the name) whose procedure binds the object being
// created at the window's first message and then gives the window its class's own
// procedure back.
#include <string>

#include "gnxforms/substitutes.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "platform/dialog.h"
#include "platform/gdi/window_dc.h"
#include "window/registries.h"

namespace gnx {

namespace {

constexpr int kClassNameCapacity = 129;  // class names are at most 128 units
constexpr char16_t kPrefix[] = u"WCE_";
constexpr size_t kPrefixLength = 4;

struct THookState {
  WNDPROC m_Saved = nullptr;          // the class procedure the first message restores
  WNDPROC m_ContainerFrame = nullptr;  // set once
  std::u16string m_Name;              // the "WCE_" name until the creation call returns
};

THookState& Hook() {
  static THookState state;
  return state;
}

bool IsMenuHandle(HMENU idOrMenu) { return (static_cast<uintptr_t>(idOrMenu) >> 16) != 0; }

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool HasPrefixIgnoringCase(const char16_t* name) {
  if (!name) return false;
  for (size_t i = 0; i < kPrefixLength; ++i) {
    if (name[i] == 0 || Lower(name[i]) != Lower(kPrefix[i])) return false;
  }
  return true;
}

// Looks a class up by name: the program's classes, then the system's (as the platform
// finds them for any module).
bool FindClass(const char16_t* name, WNDCLASSW& info) {
  return ::GetClassInfoW(GetInstanceHandle(), name, &info) != 0;
}

}  // namespace

WNDPROC GetContainerFrameProc() { return Hook().m_ContainerFrame; }

bool RegisterWceClass(CREATESTRUCTW& record) {
  THookState& hook = Hook();
  // 1. A menu handle given as the id goes to the window after creation.
  if (IsMenuHandle(record.hMenu)) record.hMenu = 0;
  // 2. The class must exist.
  WNDCLASSW info{};
  if (!record.lpszClass || !::GetClassInfoW(record.hInstance, record.lpszClass, &info)) return false;
  // 3.
  if (!hook.m_ContainerFrame && std::u16string_view(record.lpszClass) == u"CContainerFrame") {
    hook.m_ContainerFrame = info.lpfnWndProc;
  }
  // 4. The toolkit's procedure binds the pending window itself.
  if (info.lpfnWndProc == &CWindow::WndProc) {
    hook.m_Saved = &DefWindowProcW;
    return true;
  }
  // 5. A copy of the class with the hook procedure, registered once for the module.
  hook.m_Name = std::u16string(kPrefix) + record.lpszClass;
  WNDCLASSW copy = info;
  copy.lpfnWndProc = &WceClassHookProc;
  copy.hInstance = record.hInstance;
  copy.lpszClassName = hook.m_Name.c_str();
  if (!WinRegisterClass(copy)) return false;
  hook.m_Saved = info.lpfnWndProc;
  record.lpszClass = hook.m_Name.c_str();
  return true;
}

LRESULT WceClassHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  THookState& hook = Hook();
  const WNDPROC own = hook.m_Saved ? hook.m_Saved : &DefWindowProcW;
  ::SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(own));
  hook.m_Saved = nullptr;
  CWindow::AttachCreatedWindow(hwnd);
  return CWindow::WndProc(hwnd, message, wParam, lParam);
}

void FinishWceCreate(CREATESTRUCTW& record, HWND hwnd, HMENU idOrMenu) {
  if (GetPendingWindow()) {
    ClearPendingWindow();
    Hook().m_Saved = nullptr;
  }
  if (HasPrefixIgnoringCase(record.lpszClass)) record.lpszClass = nullptr;
  if (hwnd && IsMenuHandle(idOrMenu)) CeSetMenu(hwnd, idOrMenu);
}

void CWindow::AttachCreatedWindow(HWND hwnd) {
  CWindow* pending = GetPendingWindow();
  if (!pending) return;
  char16_t buffer[kClassNameCapacity] = {};
  ::GetClassNameW(hwnd, buffer, kClassNameCapacity);
  std::u16string name(buffer);
  WNDCLASSW info{};
  // 2. A re-registered class: the name without its prefix (compared with case).
  bool reRegistered = false;
  if (name.compare(0, kPrefixLength, kPrefix) == 0) {
    const std::u16string rest = name.substr(kPrefixLength);
    if (FindClass(rest.c_str(), info) && info.lpfnWndProc != Hook().m_ContainerFrame) {
      reRegistered = true;
      name = rest;
    }
  }
  // 3. Subclass unless the class already uses the toolkit's procedure (compared whole).
  const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongW(hwnd, GWL_WNDPROC));
  bool subclass;
  if (!FindClass(name.c_str(), info)) {
    subclass = true;
  } else if (info.lpfnWndProc == &CWindow::WndProc) {
    subclass = false;
  } else if (info.lpfnWndProc == &DefDlgProcW) {
    pending->SetHandle(hwnd);
    pending->m_ID = ::GetDlgCtrlID(hwnd);
    AddToHandlesMap(hwnd, pending);
    subclass = true;
  } else {
    subclass = current == nullptr || reRegistered;
  }
  if (subclass) pending->SubclassWin(hwnd);
  // 4. The device context is held until the object is detached.
  pending->m_WindowDC = ::GetDC(hwnd);
  pending->m_Canvas.AttachToDevice(pending->m_WindowDC, false, true, false);
}

}  // namespace gnx
