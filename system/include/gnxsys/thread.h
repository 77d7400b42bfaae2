// CThread: one thread of the system, with a start handshake, a priority, a per-thread
// value and the stack record that tells stack addresses from heap addresses.
//
// Connect is the only place where the system starts threads (the kernel's services run
// on them). No thread is ever killed: Disconnect asks the thread to stop
// (IsStopRequested), waits for it a bounded time, and when it does not end, logs that
// and leaves it running detached; whatever the thread itself uses stays alive. The
// thread never writes to its CThread object, so the object may be destroyed once
// Disconnect returned, even when the thread was left running.
//
// One CThread is driven by one owner thread; the static members are safe from any
// thread. The per-thread value and the stack record live in the slots of the CInfo
// instance (info.h) and need it.
#pragma once

#include <cstdint>
#include <memory>

#include "gnxsys/event.h"

namespace gnxsys {

struct TThreadState;  // shared by the owner and the running thread

class CThread {
 public:
  using TFunction = int32_t (*)(void*);

  enum TPriority : int32_t { Idle = 0, Lowest = 1, Normal = 2, Highest = 3, TimeCritical = 4 };

  // Bounded wait of Disconnect for a thread that was asked to stop.
  static constexpr uint32_t kStopTimeoutMs = 1000;
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;
  // Results of the waits.
  static constexpr uint32_t kWaitObject0 = 0;
  static constexpr uint32_t kWaitTimeout = 0x102;
  static constexpr uint32_t kWaitFailed = 0xFFFFFFFF;

  CThread() = default;
  // Disconnect().
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts function(argument) on a new thread once the first CInfo observer allows it
  // (a refusal is silent). With wait true returns only after the new thread recorded
  // its stack range. A failure to start is logged ("system.gnx.CSysFunc.ThreadStart").
  // Returns whether the thread started. A thread of an earlier Connect is released
  // first (left running detached if it still runs).
  bool Connect(TFunction function, void* argument, bool wait);

  // Asks the thread to stop and waits for it at most timeoutMs. A thread that does not
  // end in time is logged ("system.gnx.CSysFunc.ThreadStop") and left detached.
  // Afterwards the object is idle.
  void Disconnect(uint32_t timeoutMs = kStopTimeoutMs);

  // True from Connect until the thread function returns (or Disconnect).
  bool IsConnected() const;
  bool IsTerminated() const { return !IsConnected(); }

  // The thread's handle for WaitForSingleObject and the like; it stays valid, and
  // signalled once the function returned, until Disconnect. 0 when idle.
  uint32_t GetHandle() const { return m_Handle; }

  // True when the thread ended within ms milliseconds (kInfinite: no limit), and at
  // once when there is no thread.
  bool WaitForThread(uint32_t ms);

  // The priority last set (Normal by default). SetPriority records p (a value outside
  // 0-4 sets Normal) and applies it to the running thread as a nice value, as far as
  // the process may; lowering always works, raising needs privileges.
  TPriority GetPriority() const { return m_Priority; }
  void SetPriority(TPriority p);

  // True on a thread started by Connect whose owner called Disconnect. Thread
  // functions that loop check it.
  static bool IsStopRequested();

  static void Sleep(uint32_t ms);

  // The calling thread's value; null when no CInfo exists or none was set.
  static void* GetValue();
  // On failure logs "system.gnx.CSysTLS.SetValue".
  static void SetValue(void* value);

  // Records the calling thread's stack range (Connect does it for its threads).
  static void DefineStackBase();
  // True when p lies on the calling thread's live stack: below its top and above the
  // caller's frame. False on a thread that recorded no range or without CInfo.
  static bool IsStackPtr(const void* p);

  // True for the language numbers 0, 1 and 2; changes nothing.
  static bool SetLocale(int32_t language);

  // The platform's waits on event and thread handles; ms kInfinite waits without
  // limit, 0 only looks. Return kWaitObject0 + index, kWaitTimeout or kWaitFailed.
  static uint32_t WaitForSingleObject(uint32_t handle, uint32_t ms);
  static uint32_t WaitForMultipleObjects(uint32_t count, const uint32_t* handles, bool all, uint32_t ms);

 private:
  void Release(uint32_t timeoutMs, bool stop);

  TFunction m_Function = nullptr;
  void* m_Argument = nullptr;
  uint32_t m_Handle = 0;
  CEvent m_StartEvent;
  TPriority m_Priority = Normal;
  std::shared_ptr<TThreadState> m_State;
};

}  // namespace gnxsys
