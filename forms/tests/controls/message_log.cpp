#include "message_log.h"

#include "platform/controls.h"
#include "platform/window_messages.h"

namespace ctltest {

namespace {

CMessageLog* g_Log = nullptr;

bool IsControlMessage(UINT m) {
  return (m >= 0x00B0 && m <= 0x00DF) || (m >= 0x0140 && m <= 0x016F) || (m >= 0x0180 && m <= 0x01AF) ||
         (m >= WM_CUT && m <= WM_UNDO) || m == WM_SETTEXT || m == WM_GETTEXT || m == WM_GETTEXTLENGTH;
}

}  // namespace

CMessageLog::CMessageLog(HWND hwnd)
    : m_Hwnd(hwnd),
      m_Previous(reinterpret_cast<WNDPROC>(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)))) {
  g_Log = this;
}

CMessageLog::~CMessageLog() {
  if (IsWindow(m_Hwnd) && reinterpret_cast<WNDPROC>(GetWindowLongW(m_Hwnd, GWL_WNDPROC)) == &Proc) {
    SetWindowLongW(m_Hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_Previous));
  }
  g_Log = nullptr;
}

std::vector<TSent> CMessageLog::Take() {
  std::vector<TSent> sent;
  sent.swap(m_Sent);
  return sent;
}

LRESULT CMessageLog::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessageLog* log = g_Log;
  if (log && hwnd == log->m_Hwnd && IsControlMessage(message)) {
    const TSent sent{message, wParam, lParam};
    log->m_Sent.push_back(sent);
    if (log->m_Peek) log->m_Peek(sent);
    if (log->m_Answer) return *log->m_Answer;
  }
  const WNDPROC previous = log && hwnd == log->m_Hwnd ? log->m_Previous : nullptr;
  return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace ctltest
