// Pre-translation: a message taken from the queue is offered to its window and that
// window's ancestors before it is dispatched, so windows can consume keys first.
#include "gnxforms/window.h"
#include "platform/dialog.h"
#include "platform/focus.h"

namespace gnx {

namespace {

bool IsNavigationKey(WPARAM key) {
  switch (key) {
    case VK_DOWN:
    case VK_UP:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_TAB:
      return true;
    default:
      return false;
  }
}

// Tab and the arrows move between the controls of a WS_EX_CONTROLPARENT window; with
// Ctrl held they are left to the window (a tab window switches pages with Ctrl+Tab).
bool NavigateDialogKeys(HWND hwnd, MSG* message) {
  if (::GetKeyState(VK_CONTROL) < 0) return false;
  if (!(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) return false;
  if (message->message != WM_KEYDOWN || !IsNavigationKey(message->wParam)) return false;
  return ::IsDialogMessageW(hwnd, message) != 0;
}

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYDOWN && message <= 0x0108) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

}  // namespace

bool CWindow::PreTranslateMessage(MSG* message) { return NavigateDialogKeys(m_Handle, message); }

bool CWindow::PreTranslateInput(MSG* message) {
  if (!IsInputMessage(message->message)) return false;
  return ::IsDialogMessageW(m_Handle, message) != 0;
}

bool CWindow::CallPreTranslateMessage(MSG* message) {
  const HWND own = message->hwnd;
  if (!::IsWindow(own)) return false;
  if (CWindow* object = FromHandle(own)) {
    if (object->PreTranslateMessage(message)) return true;
  } else {
    // A navigation the window's own handle did still goes on to the ancestors.
    NavigateDialogKeys(own, message);
  }
  for (HWND h = ::GetParent(own); h && ::IsWindow(h); h = ::GetParent(h)) {
    CWindow* object = FromHandle(h);
    if (object ? object->PreTranslateMessage(message) : NavigateDialogKeys(h, message)) return true;
  }
  return false;
}

}  // namespace gnx
