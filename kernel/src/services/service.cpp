#include "gnx/service.h"

#include "gnx/running_services.h"
#include "running_list.h"

namespace gnx {

using internal::TRunningList;
using internal::TServiceRun;

CAnyService::CAnyService() : m_SleepMilliseconds(kDefaultSleepMs), m_IsConnected(false) {}

CAnyService::~CAnyService() {
  m_IsConnected = false;
  if (m_Thread.IsConnected()) StopByForce();
  // Unlisted already: a listed service holds a count, and nothing deletes it then.
}

void CAnyService::Connect() {
  if (m_Thread.IsConnected()) return;
  // The service acts as the process's user.
  CClient* process = internal::GetProcessClient();
  if (process && process != this && process->IsConnected()) SetUser(process->GetUser());
  m_StartTime.SetCurrent();
  m_IsConnected = true;
  auto run = std::make_shared<TServiceRun>(this);
  run->wake.Create(false, true);
  // In place before the thread lists the service: wakers find it through the list.
  m_Run = run;
  auto* argument = new std::shared_ptr<TServiceRun>(run);
  if (!m_Thread.Connect(&ThreadProcedure, argument, true)) {
    delete argument;
    m_Run.reset();
    m_IsConnected = false;
    return;
  }
  std::unique_lock<std::mutex> guard(TRunningList::Lock());
  run->joinedSignal.wait(guard, [&] { return run->joined; });
}

void CAnyService::Disconnect() {
  m_IsConnected = false;
  WakeRun();
}

void CAnyService::Wake() {
  std::lock_guard<std::mutex> guard(TRunningList::Lock());
  for (CAnyService* listed : TRunningList::Listed())
    if (listed == this) {
      TRunningList::Wake(this);
      return;
    }
}

void CAnyService::WakeRun() {
  if (TServiceRun* run = m_Run.get()) run->wake.Set(false);
}

bool CAnyService::WaitForService(int32_t milliseconds) {
  const uint32_t ms = milliseconds < 0 ? gnxsys::CThread::kInfinite : static_cast<uint32_t>(milliseconds);
  // CThread's 0 only looks, as asked.
  if (!m_Thread.WaitForThread(ms)) return false;
  // The thread has ended: its run record goes now, as in Terminate, since the kernel
  // heap that holds this service never runs its destructor. The thread's own last use
  // of it came before its end, and the waiter's join orders the two.
  if (!m_Thread.IsConnected()) m_Run.reset();
  return true;
}

void CAnyService::Terminate() {
  m_IsConnected = false;
  WakeRun();
  if (!m_Thread.IsConnected()) {
    // The thread has ended: its run record goes now, since the kernel heap that holds
    // this service never runs its destructor.
    m_Run.reset();
    return;
  }
  StopByForce();
}

void CAnyService::StopByForce() {
  if (m_Thread.WaitForThread(kTerminateWaitMs)) {
    m_Thread.Disconnect();
    m_Run.reset();  // the thread has ended
    return;
  }
  Abandon();
  m_Thread.Disconnect(1);  // logs and leaves the thread detached
}

void CAnyService::Abandon() {
  std::lock_guard<std::mutex> guard(TRunningList::Lock());
  if (m_Run) m_Run->abandoned = true;
  TRunningList::Unlink(this);
}

int32_t CAnyService::ThreadProcedure(void* argument) {
  auto* handed = static_cast<std::shared_ptr<TServiceRun>*>(argument);
  if (!handed) return 0;
  std::shared_ptr<TServiceRun> run = std::move(*handed);
  delete handed;
  CAnyService* service = run->service;
  if (!service) return 0;
  {
    std::lock_guard<std::mutex> guard(TRunningList::Lock());
    TRunningList::RaiseCount(service);
    TRunningList::Append(service);
    run->joined = true;
  }
  run->joinedSignal.notify_all();
  service->RunLoop(*run);
  return 0;
}

namespace {

// Abandonment is read under the list's lock: Terminate sets it there.
bool IsAbandoned(const TServiceRun& run) {
  std::lock_guard<std::mutex> guard(internal::TRunningList::Lock());
  return run.abandoned;
}

}  // namespace

void CAnyService::Pause(TServiceRun& run) {
  // The event's 0 would wait without limit.
  if (m_SleepMilliseconds == 0) {
    Sleep(0);
    return;
  }
  run.wake.WaitForEvent(m_SleepMilliseconds);
}

void CAnyService::RunLoop(TServiceRun& run) {
  try {
    DoConnect();
  } catch (...) {
  }
  for (;;) {
    if (IsAbandoned(run)) return;  // the service may be gone; touch nothing of it
    try {
      Main();
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> guard(TRunningList::Lock());
      if (run.abandoned) return;
      if (!m_IsConnected.load()) break;
    }
    try {
      Pause(run);
    } catch (...) {
    }
  }
  try {
    DoDisconnect();
  } catch (...) {
  }
  std::lock_guard<std::mutex> guard(TRunningList::Lock());
  if (run.abandoned) return;
  TRunningList::Unlink(this);
  TRunningList::LowerCount(this);
}

}  // namespace gnx
