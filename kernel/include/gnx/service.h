// CAnyService: a background service, a client object whose Main runs on a thread of
// its own, again and again with a pause of at most m_SleepMilliseconds (20) between
// passes.
//
// Connect starts the thread (nothing while it runs); the thread lists the service
// among the kernel's running services (gnx/running_services.h), calls DoConnect once,
// then loops: Main; leave when the run flag is clear; else the pause. The pause waits
// on the service's wake event for at most m_SleepMilliseconds: whoever hands the
// service work calls Wake (a commit wakes the file server), and Disconnect and
// Terminate set it too, so neither work nor a stop waits out the pause. An exception
// escaping Main or the pause is caught and the loop goes on the same way (the flag is
// tested, then the pause), so a failing Main cannot spin. Leaving calls DoDisconnect
// and unlists the service.
//
// No thread is ever killed. Terminate clears the run flag and waits kTerminateWaitMs;
// a thread still in its Main is then logged ("system.gnx.CSysFunc.ThreadStop"),
// unlisted and left running detached: the service keeps the pointer count its thread
// raised, so nothing frees it, and that thread, once its Main returns, touches the
// service no more (no DoDisconnect). The destructor does the same for a thread still
// running.
//
// Threads: Main, DoConnect and DoDisconnect run on the service's thread; the public
// operations belong to one controlling thread. The run flag is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "gnx/client.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxsys/thread.h"

namespace gnx {

namespace internal {
struct TServiceRun;
struct TRunningList;
}  // namespace internal

// A client object: the client's fields and hooks, never a connection of its own.
class CAnyService : public CClient {
 public:
  static constexpr uint32_t kDefaultSleepMs = 20;
  // The further wait of Terminate for a thread that was asked to stop.
  static constexpr uint32_t kTerminateWaitMs = 100;
  // WaitForService's "no limit".
  static constexpr int32_t kWaitForever = -1;

  // Services live in the kernel heap, where counted pointers release them through
  // their heap block; a region of the client's own allocation has no block that a
  // pointer rule could free.
  using CAnyObject::operator new;
  using CAnyObject::operator delete;

  CAnyService();
  // Clears the run flag; a thread still running is handled as by Terminate.
  ~CAnyService() override;

  // --- virtual interface after the client's, in slot order ---
  // False: only services that say so start with the kernel.
  virtual bool IsAutoConnect() { return false; }
  // Empty.
  virtual CString GetStatus() { return CString(); }
  // -1: no progress to tell.
  virtual int32_t GetProgress() { return -1; }

  // Starts the service: start time now, run flag set, the thread started; returns
  // once the thread has listed the service. Does nothing while the thread runs (also
  // while it is stopping). A thread the system refuses leaves the service idle.
  void Connect();
  // Clears the run flag, ends the pause and returns at once; the thread ends after its
  // current pass.
  void Disconnect();
  // Ends the current pause at once, or the next one when the service is in a pass, so
  // that the next pass follows without waiting. Safe from any thread; nothing when the
  // service is not among the running services.
  void Wake();
  // True when the thread has ended within milliseconds (kWaitForever: no limit), and
  // at once when there is no thread.
  bool WaitForService(int32_t milliseconds);
  // Stops the service by force (see above).
  void Terminate();

  // The time of the last Connect.
  CTimestamp* GetStartTime() { return &m_StartTime; }
  // The run flag.
  bool IsRunFlagSet() const { return m_IsConnected.load(); }
  // True from Connect until the thread function returns (false once left detached).
  bool IsThreadRunning() const { return m_Thread.IsConnected(); }

 protected:
  // Called once on the service's thread before the first Main.
  virtual void DoConnect() {}
  // One pass of the service.
  virtual void Main() {}
  // Called on the service's thread when it leaves its loop.
  virtual void DoDisconnect() {}

  // Suspends the calling thread.
  static void Sleep(uint32_t milliseconds) { gnxsys::CThread::Sleep(milliseconds); }
  gnxsys::CThread::TPriority GetPriority() const { return m_Thread.GetPriority(); }
  void SetPriority(gnxsys::CThread::TPriority priority) { m_Thread.SetPriority(priority); }

  uint32_t m_SleepMilliseconds;

 private:
  friend struct internal::TRunningList;
  static int32_t ThreadProcedure(void* argument);
  void RunLoop(internal::TServiceRun& run);
  // The pause between two passes: the wake event, at most m_SleepMilliseconds.
  void Pause(internal::TServiceRun& run);
  // Sets the wake event of the current run; REQUIRES: the controlling thread, or the
  // running list's lock with the service listed.
  void WakeRun();
  // Marks the running thread abandoned and unlists the service; REQUIRES: the thread
  // did not end within the wait.
  void Abandon();
  void StopByForce();

  CTimestamp m_StartTime;
  gnxsys::CThread m_Thread;
  std::atomic<bool> m_IsConnected;
  // The record shared with the thread of the last Connect.
  std::shared_ptr<internal::TServiceRun> m_Run;
  // The next service of the running list; changed only under the list's lock.
  CPtr<CAnyService> m_NextService;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CAnyService);
};

}  // namespace gnx
