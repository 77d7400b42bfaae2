#include "platform/timers.h"

#include <atomic>

#include "platform/clock.h"
#include "thread_queue.h"
#include "window_hooks.h"

namespace {

// Window-less ids run in sequence from here, so that a caller can count on them.
std::atomic<UINT_PTR> g_next_free_id{1};

// Shorter periods would keep a thread busy with ticks alone.
constexpr UINT kMinimumPeriodMs = 10;

UINT Period(UINT period_ms) { return period_ms < kMinimumPeriodMs ? kMinimumPeriodMs : period_ms; }

// A window-less timer of the calling thread whose ticks come as message.
UINT_PTR SetWindowlessTimer(UINT period_ms, TIMERPROC proc, UINT message) {
  if (proc == nullptr) return 0;
  platform::TimerEntry t;
  t.period = Period(period_ms);
  t.due = GetTickCount() + t.period;
  t.proc = proc;
  t.message = message;
  t.id = g_next_free_id.fetch_add(1);
  platform::CurrentQueue().SetTimer(t);
  return t.id;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT period_ms, TIMERPROC proc) {
  if (hwnd == 0) return SetWindowlessTimer(period_ms, proc, WM_TIMER);
  platform::TimerEntry t;
  t.hwnd = hwnd;
  t.period = Period(period_ms);
  t.due = GetTickCount() + t.period;
  t.proc = proc;
  const DWORD thread = platform::wm::WindowThread(hwnd);
  if (thread == 0) return 0;
  std::shared_ptr<platform::ThreadQueue> q = platform::QueueOf(thread);
  if (!q) return 0;
  t.id = id;
  q->SetTimer(t);
  return id == 0 ? 1 : id;
}

UINT_PTR platform::SetSystemTimer(UINT period_ms, TIMERPROC proc) {
  return SetWindowlessTimer(period_ms, proc, WM_SYSTIMER);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd != 0) {
    std::shared_ptr<platform::ThreadQueue> q = platform::QueueOf(platform::wm::WindowThread(hwnd));
    return q && q->KillTimer(hwnd, id) ? TRUE : FALSE;
  }
  // Window-less ids are unique in the process: look on this thread first.
  if (platform::CurrentQueue().KillTimer(0, id)) return TRUE;
  for (auto& q : platform::AllQueues()) {
    if (q->KillTimer(0, id)) return TRUE;
  }
  return FALSE;
}
