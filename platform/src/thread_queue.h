// The queue behind one thread's messages (internal to the platform).
//
// Posted and input messages wait in FIFO lists; WM_PAINT comes from the window
// manager's update regions and WM_TIMER from the timers, both made when the thread
// looks for a message. The lists are guarded by the queue's lock, so any thread may
// post; everything else runs on the owner thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/message_queue.h"
#include "platform/timers.h"

namespace platform {

struct TimerEntry {
  HWND hwnd = 0;
  UINT_PTR id = 0;
  UINT period = 0;
  DWORD due = 0;  // platform clock
  TIMERPROC proc = nullptr;
  UINT message = WM_TIMER;  // WM_SYSTIMER for a timer of the platform's own machinery
};

struct MessageFilter {
  HWND hwnd = 0;
  UINT min = 0;
  UINT max = 0;
  bool Passes(UINT message) const {
    return (min == 0 && max == 0) || (message >= min && message <= max);
  }
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD thread) : thread_(thread) {}
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD thread() const { return thread_; }

  // Any thread. Stamps time and point unless the message has them already.
  void Post(const MSG& msg);
  // Ahead of every other posted message (the character a key-down makes).
  void PostNext(const MSG& msg);
  void Quit(int exit_code);

  // Owner thread. The next message passing filter, removed when remove is set.
  bool Peek(MSG* out, const MessageFilter& filter, bool remove);
  // Owner thread. Whether a posted message, input or a paint is waiting (timers do not
  // count): false means the thread has nothing left to do but its timers.
  bool HasWork();
  // Owner thread. Whether a timer, other than one calling skip, runs with a period of
  // at most max_period ms: a blink, a grid's deferred repaint or a "shortly" delay
  // under way, with or without a window.
  bool HasShortTimer(UINT max_period, TIMERPROC skip);

  // Owner thread. Blocks until another thread posts, the clock moves, or real_ms
  // pass (forever for kForever), counting from the start of the last Peek: a post
  // that came between an empty Peek and this call ends the wait at once, so it is
  // never missed. Returns false on timeout.
  static constexpr DWORD kForever = 0xFFFFFFFF;
  bool Wait(DWORD real_ms);
  void Wake();

  // Milliseconds on the platform clock until the next timer is due (0 when one is
  // due), or kForever without timers.
  DWORD NextTimerDelay();

  // Owner thread. A descriptor that turns readable whenever Wait would wake (made on
  // first use), for a wait that also watches other descriptors (a display's socket);
  // DrainWakeFd resets it after such a wait.
  int WakeFd();
  void DrainWakeFd();

  void SetTimer(const TimerEntry& timer);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  bool HasTimer(HWND hwnd, UINT_PTR id);
  void KillWindowTimers(HWND hwnd);
  void DropWindowMessages(HWND hwnd);
  void ShiftTimers(DWORD delta);

  IdleHook idle_hook;  // owner thread only

 private:
  bool TakePosted(std::deque<MSG>& list, MSG* out, const MessageFilter& filter, bool remove);
  bool TakeTimer(MSG* out, const MessageFilter& filter, bool remove);

  const DWORD thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  uint64_t changes_ = 0;
  uint64_t peeked_ = 0;  // changes_ when the last Peek began
  std::atomic<int> wake_fd_{-1};
  void SignalWakeFd();
  std::deque<MSG> posted_;
  bool quit_ = false;
  int quit_code_ = 0;
  std::vector<TimerEntry> timers_;
};

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
// The queue of a running thread, or null when it has none (or ended).
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread);
// Every queue: for the clock moving and for window-less timers set on other threads.
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();
void WakeAllQueues();
void ShiftAllTimers(DWORD delta);

}  // namespace platform
