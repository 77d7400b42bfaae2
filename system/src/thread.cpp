#include "gnxsys/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "gnxsys/exception.h"
#include "gnxsys/info.h"
#include "waitable.h"

namespace gnxsys {

// The running thread's side: a waitable that is signalled when the function returned.
// Owned together by the handle table entry, the CThread and the thread itself, so it
// outlives whichever of them goes first.
struct TThreadState : waitable::Waitable {
  TThreadState() : waitable::Waitable(platform::HandleKind::kThread, true, false) {}

  CThread::TFunction function = nullptr;
  void* argument = nullptr;
  uint32_t start_event = 0;
  pthread_t thread{};
  std::atomic<pid_t> tid{0};
  std::atomic<int32_t> priority{CThread::Normal};
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  int32_t result = 0;
  std::mutex join_lock;
  bool released = false;  // joined or detached; guarded by join_lock
};

namespace {

struct StackRange {
  uintptr_t low = 0;   // lowest address of the stack
  uintptr_t high = 0;  // one past its highest address
};

// Every object's construction asks whether it lies on its thread's stack: the static
// model reads them with one load, where the general one calls the loader. The library
// is linked at every program's start, so it has its static room.
__attribute__((tls_model("initial-exec"))) thread_local StackRange t_stack;
__attribute__((tls_model("initial-exec"))) thread_local TThreadState* t_state = nullptr;

pthread_key_t Key(uint32_t slot) { return static_cast<pthread_key_t>(slot - 1); }

int NiceValue(int32_t priority) {
  static const int kNice[] = {19, 10, 0, -5, -10};  // idle .. time-critical
  return kNice[priority];
}

void ApplyPriority(pid_t tid, int32_t priority) {
  if (tid != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceValue(priority));  // may lack rights
}

void* ThreadProc(void* parameter) {
  auto* holder = static_cast<std::shared_ptr<TThreadState>*>(parameter);
  std::shared_ptr<TThreadState> state = std::move(*holder);
  delete holder;
  t_state = state.get();
  CThread::DefineStackBase();
  state->tid = static_cast<pid_t>(syscall(SYS_gettid));
  if (state->priority != CThread::Normal) ApplyPriority(state->tid, state->priority);
  if (state->start_event != 0) waitable::Signal(state->start_event);
  state->result = state->function(state->argument);
  state->done = true;
  waitable::Signal(*state);
  t_state = nullptr;
  return nullptr;
}

// Joins a thread that has ended, or detaches one that has not; once.
void ReleaseThread(TThreadState& state, bool join) {
  std::lock_guard<std::mutex> guard(state.join_lock);
  if (state.released) return;
  state.released = true;
  if (join && !pthread_equal(state.thread, pthread_self())) pthread_join(state.thread, nullptr);
  else pthread_detach(state.thread);
}

}  // namespace

CThread::~CThread() { Disconnect(); }

void CThread::Release(uint32_t timeoutMs, bool stop) {
  if (!m_State) {
    m_Handle = 0;
    return;
  }
  std::shared_ptr<TThreadState> state = std::move(m_State);
  const bool own = pthread_equal(state->thread, pthread_self());
  if (stop) state->stop = true;
  bool ended = state->done;
  if (!ended && !own && stop) ended = waitable::Wait(&m_Handle, 1, false, timeoutMs) == waitable::kWaitObject0;
  if (!ended && stop && !own)
    CException::ShowMessage(u"system.gnx.CSysFunc.ThreadStop",
                            u"The thread did not stop in time; it is left running detached");
  ReleaseThread(*state, ended);
  platform::CloseHandleEntry(m_Handle);
  m_Handle = 0;
}

bool CThread::Connect(TFunction function, void* argument, bool wait) {
  if (!CInfo::AskThreadConnect()) return false;
  Release(0, false);  // a thread of an earlier Connect; callers connect idle objects
  m_Function = function;
  m_Argument = argument;
  if (wait) m_StartEvent.Create(true, true);

  auto state = std::make_shared<TThreadState>();
  state->function = function;
  state->argument = argument;
  state->start_event = m_StartEvent.GetHandle();
  state->priority = m_Priority;
  const uint32_t handle = waitable::Register(state);
  auto* holder = new std::shared_ptr<TThreadState>(state);
  int rc = pthread_create(&state->thread, nullptr, ThreadProc, holder);
  if (rc != 0) {
    delete holder;
    platform::CloseHandleEntry(handle);
    errno = rc;
    CException::ShowMessage(u"system.gnx.CSysFunc.ThreadStart", CException::GetLastError());
    return false;
  }
  m_State = std::move(state);
  m_Handle = handle;
  m_StartEvent.WaitForEvent(0);  // at once when no start event exists
  return true;
}

void CThread::Disconnect(uint32_t timeoutMs) { Release(timeoutMs, true); }

bool CThread::IsConnected() const { return m_State && !m_State->done; }

bool CThread::WaitForThread(uint32_t ms) {
  if (!m_State) return true;
  if (!m_State->done && waitable::Wait(&m_Handle, 1, false, ms) != waitable::kWaitObject0) return false;
  // Ended: the join is immediate, and afterwards the thread is gone for certain.
  ReleaseThread(*m_State, true);
  return true;
}

void CThread::SetPriority(TPriority p) {
  if (p < Idle || p > TimeCritical) p = Normal;
  m_Priority = p;
  if (m_State) {
    m_State->priority = p;
    if (!m_State->done) ApplyPriority(m_State->tid, p);
  }
}

bool CThread::IsStopRequested() { return t_state != nullptr && t_state->stop; }

void CThread::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void* CThread::GetValue() {
  CInfo* info = CInfo::Instance();
  if (!info || info->ValueSlot() == 0) return nullptr;
  return pthread_getspecific(Key(info->ValueSlot()));
}

void CThread::SetValue(void* value) {
  CInfo* info = CInfo::Instance();
  int rc = info && info->ValueSlot() != 0 ? pthread_setspecific(Key(info->ValueSlot()), value) : EINVAL;
  if (rc != 0) {
    errno = rc;
    CException::ShowMessage(u"system.gnx.CSysTLS.SetValue", CException::GetLastError());
  }
}

void CThread::DefineStackBase() {
  CInfo* info = CInfo::Instance();
  if (!info || info->StackSlot() == 0) return;
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    if (pthread_attr_getstack(&attr, &low, &size) != 0) size = 0;
    pthread_attr_destroy(&attr);
  }
  if (size != 0) {
    t_stack.low = reinterpret_cast<uintptr_t>(low);
    t_stack.high = t_stack.low + size;
  } else {
    // No range from the thread library: the 64 KB boundary above the caller's frame.
    t_stack.low = 0;
    t_stack.high = (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & ~uintptr_t{0xFFFF}) + 0x10000;
  }
  pthread_setspecific(Key(info->StackSlot()), &t_stack);
}

bool CThread::IsStackPtr(const void* p) {
  CInfo* info = CInfo::Instance();
  if (!info || info->StackSlot() == 0) return false;
  auto* range = static_cast<const StackRange*>(pthread_getspecific(Key(info->StackSlot())));
  if (!range) return false;
  uintptr_t address = reinterpret_cast<uintptr_t>(p);
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer a local may live in a fake frame on the heap; its real frame
  // is what counts.
  if (void* fake = __asan_get_current_fake_stack()) {
    void *begin, *end;
    if (void* real = __asan_addr_is_in_fake_stack(fake, const_cast<void*>(p), &begin, &end))
      address = reinterpret_cast<uintptr_t>(real);
  }
#endif
  const uintptr_t current = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return address > current && address < range->high && address >= range->low;
}

bool CThread::SetLocale(int32_t language) { return language >= 0 && language <= 2; }

uint32_t CThread::WaitForSingleObject(uint32_t handle, uint32_t ms) { return waitable::Wait(&handle, 1, false, ms); }

uint32_t CThread::WaitForMultipleObjects(uint32_t count, const uint32_t* handles, bool all, uint32_t ms) {
  return waitable::Wait(handles, count, all, ms);
}

}  // namespace gnxsys
