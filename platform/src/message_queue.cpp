/*
 * Serves the Win32 message calls from per-thread queues. A post goes to the queue of the thread
 * that owns the window, while get and peek take from the caller's own queue through a filter. A
 * get that finds nothing waits and looks again; on a driven clock the wait runs the queue's idle
 * hook first. Dispatch then hands the message to a timer procedure or to the window.
 */
#include "platform/message_queue.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "display/display_wait.h"
#include "thread_queue.h"
#include "window_hooks.h"

namespace platform {
namespace {

constexpr HWND kThreadMessagesOnly = static_cast<HWND>(-1);

// A window's messages go to its own thread's queue, so a filter that names another thread's window
// could never match here, and GetMessageW would wait without end.
bool FilterNamesOwnWindow(HWND hwnd) {
  return hwnd == 0 || hwnd == kThreadMessagesOnly || wm::WindowThread(hwnd) == CurrentThreadId();
}

[[noreturn]] void AbortIdle() {
  std::fprintf(stderr,
               "GetMessageW: nothing to do on the driven clock and no idle script "
               "(the test would hang)\n");
  std::abort();
}

// Nothing is waiting: let time pass until something may have arrived.
void WaitForWork(ThreadQueue& q) {
  if (!IsClockDriven()) {
    if (display::WaitWithDisplay(q)) return;
    q.Wait(q.NextTimerDelay());
    return;
  }
  if (q.idle_hook) {
    IdleHook hook = q.idle_hook;  // the hook may replace itself
    if (hook()) return;
    // A hook that returns false has nothing more to give: it is dropped, and this pass goes on to
    // the grace wait.
    q.idle_hook = nullptr;
  }
  // Another thread may still post (a worker, a serial reader); give it real time.
  if (!q.Wait(kIdleGraceMs)) AbortIdle();
}

}  // namespace

void SetIdleHook(IdleHook hook) { CurrentQueue().idle_hook = std::move(hook); }

}  // namespace platform

using platform::CurrentQueue;
using platform::MessageFilter;
using platform::ThreadQueue;

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) {
  // The error is -1, not 0, since 0 tells a message loop to quit.
  if (msg == nullptr || !platform::FilterNamesOwnWindow(hwnd)) return -1;
  ThreadQueue& q = CurrentQueue();
  platform::display::OnGetMessage();
  const MessageFilter filter{hwnd, min, max};
  while (!q.Peek(msg, filter, true)) platform::WaitForWork(q);
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (msg == nullptr || !platform::FilterNamesOwnWindow(hwnd)) return FALSE;
  return CurrentQueue().Peek(msg, MessageFilter{hwnd, min, max}, (remove & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if ((msg->message == WM_TIMER || msg->message == WM_SYSTIMER) && msg->lParam != 0) {
    // The procedure may have gone with its timer: call it only while the timer lives.
    if (!CurrentQueue().HasTimer(msg->hwnd, msg->wParam)) return 0;
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, msg->message, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == 0) return 0;
  return platform::wm::DeliverToWindow(*msg);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const MSG m{hwnd, message, wParam, lParam, GetTickCount(), platform::wm::StylusPosition()};
  if (hwnd == 0) {
    CurrentQueue().Post(m);
    return TRUE;
  }
  const DWORD thread = platform::wm::WindowThread(hwnd);
  // Thread 0 means no thread owns such a window, so the post fails.
  if (thread == 0) return FALSE;
  // The shared pointer keeps the queue alive through the post even if its thread ends meanwhile.
  std::shared_ptr<ThreadQueue> q = platform::QueueOf(thread);
  if (!q) return FALSE;
  q->Post(m);
  return TRUE;
}

void PostQuitMessage(int exit_code) { CurrentQueue().Quit(exit_code); }
