/*
 * Places a recording procedure over one control's own and keeps the control messages that arrive.
 * The constructor swaps it in and publishes the log through g_Log, because a window procedure
 * receives no object pointer; the destructor clears that. Proc records a message, shows it to the
 * peek callback, then returns the chosen answer or calls the previous procedure. ExpectSent
 * compares what Take hands out.
 */
#include "message_log.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/window_messages.h"

namespace ctltest {

namespace {

CMessageLog* g_Log = nullptr;

bool IsControlMessage(UINT m) {
  // Edit and scroll bar, combo box, list box; progress bar; list view and tree view.
  return (m >= 0x00B0 && m <= 0x00EF) || (m >= 0x0140 && m <= 0x016F) || (m >= 0x0180 && m <= 0x01AF) ||
         (m >= 0x0401 && m <= 0x0408) || (m >= 0x1000 && m <= 0x11FF) || (m >= WM_CUT && m <= WM_UNDO) ||
         m == WM_SETTEXT || m == WM_GETTEXT || m == WM_GETTEXTLENGTH;
}

}  // namespace

void ExpectSent(const std::vector<TSent>& sent, const std::vector<TSent>& expected) {
  // A mismatch returns here, so the loop can index both vectors by one count.
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].m_Message, expected[i].m_Message) << "message " << i;
    if (expected[i].m_W != kAny) {
      EXPECT_EQ(sent[i].m_W, expected[i].m_W) << "message " << i;
    }
    if (static_cast<uintptr_t>(expected[i].m_L) != kAny) {
      EXPECT_EQ(sent[i].m_L, expected[i].m_L) << "message " << i;
    }
  }
}

CMessageLog::CMessageLog(HWND hwnd)
    : m_Hwnd(hwnd),
      m_Previous(reinterpret_cast<WNDPROC>(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)))) {
  g_Log = this;
}

CMessageLog::~CMessageLog() {
  // Restores the old procedure only while Proc is still outermost; otherwise a procedure installed
  // later would be cut out.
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
    // Runs while the sender is still waiting, so addresses in the parameters can be read.
    if (log->m_Peek) log->m_Peek(sent);
    if (log->m_Answer) return *log->m_Answer;
  }
  const WNDPROC previous = log && hwnd == log->m_Hwnd ? log->m_Previous : nullptr;
  return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace ctltest
