/*
 * Keeps one message queue per thread and decides which message that thread gets next. A queue
 * comes into being when its thread first asks for it, and a shared registry of weak pointers lets
 * other threads find it. Changes that may concern a waiter raise a counter under the queue's lock,
 * then signal both a condition variable and an event descriptor. Peek notes the counter and looks
 * for work; Wait sleeps until the counter has moved on from that note, so Peek must come before
 * Wait.
 */
#include "thread_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>

#include "platform/clock.h"
#include "window_hooks.h"

namespace platform {
namespace {

// The signed difference survives the tick count's wrap: due 0xFFFFFFF0 and now 5 differ by 21, so
// the timer is due. This holds while the two lie less than 2^31 ms apart.
bool IsDue(DWORD now, DWORD due) { return static_cast<int32_t>(now - due) >= 0; }

// A message without a window passes only when no window is asked for, or when the filter is -1.
bool PassesWindow(HWND hwnd, HWND filter) {
  if (hwnd == 0) return filter == 0 || filter == static_cast<HWND>(-1);
  return wm::PassesWindowFilter(hwnd, filter);
}

struct Registry {
  std::mutex lock;
  // Weak, so the registry never keeps a queue alive after its thread.
  std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // threads may end after static destructors
  return *registry;
}

// Owns the thread's queue and takes it out of the registry when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only the entry goes here. The queue itself is released after this body, once the registry's
    // lock is free, and lives on while another thread still holds it from QueueOf.
    r.queues.erase(queue->thread());
  }
};

thread_local QueueHolder t_holder;

}  // namespace

DWORD CurrentThreadId() {
  static std::atomic<DWORD> next{1};
  thread_local DWORD id = next.fetch_add(1);
  return id;
}

ThreadQueue& CurrentQueue() {
  if (!t_holder.queue) {
    t_holder.queue = std::make_shared<ThreadQueue>(CurrentThreadId());
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.queues[t_holder.queue->thread()] = t_holder.queue;
  }
  return *t_holder.queue;
}

// Null when the thread has no queue. The caller shares ownership, so the queue stays valid even if
// its thread ends meanwhile.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.queues.find(thread);
  return it == r.queues.end() ? nullptr : it->second.lock();
}

// Returns owning copies so that callers can take each queue's own lock without holding the
// registry's.
std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::shared_ptr<ThreadQueue>> all;
  for (auto& [thread, weak] : r.queues) {
    if (auto q = weak.lock()) all.push_back(std::move(q));
  }
  return all;
}

void WakeAllQueues() {
  for (auto& q : AllQueues()) q->Wake();
}

void ShiftAllTimers(DWORD delta) {
  for (auto& q : AllQueues()) q->ShiftTimers(delta);
}

void ThreadQueue::Post(const MSG& msg) {
  MSG m = msg;
  if (m.time == 0) m.time = GetTickCount();
  {
    std::lock_guard<std::mutex> guard(lock_);
    posted_.push_back(m);
    ++changes_;
  }
  wake_.notify_all();
  SignalWakeFd();
}

// Goes ahead of everything already posted, and unlike Post keeps a zero time as it is.
void ThreadQueue::PostNext(const MSG& msg) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    posted_.push_front(msg);
    ++changes_;
  }
  wake_.notify_all();
  SignalWakeFd();
}

void ThreadQueue::Quit(int exit_code) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A flag rather than a queued message: Peek reports it only once no posted message matches.
    quit_ = true;
    quit_code_ = exit_code;
    ++changes_;
  }
  wake_.notify_all();
  SignalWakeFd();
}

void ThreadQueue::Wake() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++changes_;
  }
  wake_.notify_all();
  SignalWakeFd();
}

ThreadQueue::~ThreadQueue() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

int ThreadQueue::WakeFd() {
  if (wake_fd_ < 0) wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return wake_fd_;
}

void ThreadQueue::DrainWakeFd() {
  // One read returns the whole count and resets it to zero, so any number of signals is drained at
  // once.
  uint64_t count = 0;
  if (wake_fd_ >= 0 && read(wake_fd_, &count, sizeof count) < 0) {
    // EAGAIN: nothing was signalled
  }
}

void ThreadQueue::SignalWakeFd() {
  const int fd = wake_fd_;
  const uint64_t one = 1;
  if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
    // the counter is full: the waiter wakes anyway
  }
}

bool ThreadQueue::Wait(DWORD real_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  // Compared with the last Peek, not with the moment of the call: if Peek noted 7 and a Post made
  // it 8 before this line, the wait ends at once instead of missing the message.
  const uint64_t seen = peeked_;
  auto changed = [&] { return changes_ != seen; };
  if (real_ms == kForever) {
    wake_.wait(guard, changed);
    return true;
  }
  return wake_.wait_for(guard, std::chrono::milliseconds(real_ms), changed);
}

// REQUIRES: lock_ held. Messages of dead windows are erased even when remove is false.
bool ThreadQueue::TakePosted(std::deque<MSG>& list, MSG* out, const MessageFilter& filter,
                             bool remove) {
  for (auto it = list.begin(); it != list.end();) {
    // A message for a window that died meanwhile vanishes.
    if (it->hwnd != 0 && wm::WindowThread(it->hwnd) != thread_) {
      it = list.erase(it);
      continue;
    }
    if (filter.Passes(it->message) && PassesWindow(it->hwnd, filter.hwnd)) {
      *out = *it;
      if (remove) list.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

// REQUIRES: lock_ held. The timer longest overdue wins. One due at 100 with period 50, taken at
// 270, is next due at 320; the periods missed between are not made up.
bool ThreadQueue::TakeTimer(MSG* out, const MessageFilter& filter, bool remove) {
  const DWORD now = GetTickCount();
  TimerEntry* best = nullptr;
  for (TimerEntry& t : timers_) {
    if (!filter.Passes(t.message) || !IsDue(now, t.due) || !PassesWindow(t.hwnd, filter.hwnd)) continue;
    if (best == nullptr || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
  }
  if (best == nullptr) return false;
  *out = MSG{best->hwnd, best->message, best->id, reinterpret_cast<LPARAM>(best->proc), now, wm::StylusPosition()};
  // However late, a timer fires once and is next due a period from now.
  if (remove) best->due = now + best->period;
  return true;
}

bool ThreadQueue::Peek(MSG* out, const MessageFilter& filter, bool remove) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Noted before the search, so a change made while the window manager is asked still ends the
    // next Wait.
    peeked_ = changes_;
    if (TakePosted(posted_, out, filter, remove)) return true;
    if (quit_) {  // the quit message passes every filter
      *out = MSG{0, WM_QUIT, static_cast<WPARAM>(quit_code_), 0, GetTickCount(),
                 wm::StylusPosition()};
      if (remove) quit_ = false;
      return true;
    }
  }
  // The window manager takes its own lock: ask it outside ours.
  if (wm::TakeInput(thread_, filter, remove, out)) return true;
  // Paint comes after posted messages, quit and input, and only timers come later. The remove flag
  // plays no part here.
  if (filter.Passes(0x000F /* WM_PAINT */)) {
    if (HWND hwnd = wm::NextWindowToPaint(thread_, filter.hwnd)) {
      *out = MSG{hwnd, 0x000F, 0, 0, GetTickCount(), wm::StylusPosition()};
      return true;
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  return TakeTimer(out, filter, remove);
}

// Timers are not counted, and peeked_ is left alone, so asking does not affect a later Wait.
bool ThreadQueue::HasWork() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!posted_.empty() || quit_) return true;
  }
  MSG waiting{};
  if (wm::TakeInput(thread_, MessageFilter{}, false, &waiting)) return true;
  return wm::NextWindowToPaint(thread_, 0) != 0;
}

bool ThreadQueue::HasShortTimer(UINT max_period, TIMERPROC skip) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const TimerEntry& t : timers_)
    if (t.proc != skip && t.period <= max_period) return true;
  return false;
}

// Zero when a timer is already overdue, kForever when there are none.
DWORD ThreadQueue::NextTimerDelay() {
  std::lock_guard<std::mutex> guard(lock_);
  const DWORD now = GetTickCount();
  DWORD best = kForever;
  for (const TimerEntry& t : timers_) {
    const int32_t left = static_cast<int32_t>(t.due - now);
    const DWORD wait = left <= 0 ? 0 : static_cast<DWORD>(left);
    if (wait < best) best = wait;
  }
  return best;
}

void ThreadQueue::SetTimer(const TimerEntry& timer) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    bool replaced = false;
    for (TimerEntry& t : timers_) {
      // Window and id together name a timer; setting it again replaces its period, due time and
      // procedure in place.
      if (t.hwnd == timer.hwnd && t.id == timer.id) {
        t = timer;
        replaced = true;
        break;
      }
    }
    if (!replaced) timers_.push_back(timer);
    ++changes_;
  }
  wake_.notify_all();
  SignalWakeFd();
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

bool ThreadQueue::HasTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const TimerEntry& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) return true;
  }
  return false;
}

void ThreadQueue::KillWindowTimers(HWND hwnd) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(timers_, [hwnd](const TimerEntry& t) { return t.hwnd == hwnd; });
}

void ThreadQueue::DropWindowMessages(HWND hwnd) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(posted_, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

// Moves every due time by the same delta, keeping the timers' order; unsigned wrap makes a delta
// of 0xFFFFFFFF move them one millisecond earlier.
void ThreadQueue::ShiftTimers(DWORD delta) {
  std::lock_guard<std::mutex> guard(lock_);
  for (TimerEntry& t : timers_) t.due += delta;
}

}  // namespace platform
