/*
 * Keeps the list of running services, a chain that starts in the kernel state and goes on through
 * each service's m_NextService, and shuts the services down. One mutex guards the chain and the
 * count changes made by the service threads. It is not recursive, so code that already holds it
 * must call Listed and not GetRunningServices or IsRunningService.
 */
#include "gnx/running_services.h"

#include "gnx/kernel_state.h"
#include "gnx/service.h"
#include "running_list.h"

namespace gnx {
namespace internal {

std::mutex& TRunningList::Lock() {
  static std::mutex lock;
  return lock;
}

// The service must not be in the chain yet: appending it twice would close the chain into a loop.
void TRunningList::Append(CAnyService* service) {
  if (!g_KernelState) return;
  CPtr<CAnyService>* link = &g_KernelState->m_RunningServices;
  while (link->IsExist()) link = &link->Get()->m_NextService;
  *link = service;
}

// A service that is not listed is left alone, so a thread may unlink itself after
// StopRunningServices has already done so.
void TRunningList::Unlink(CAnyService* service) {
  if (!g_KernelState) return;
  CPtr<CAnyService>* link = &g_KernelState->m_RunningServices;
  while (link->IsExist() && link->Get() != service) link = &link->Get()->m_NextService;
  if (!link->IsExist()) return;
  // Holds the follower while no link does. To remove B from A, B, C, C is held here, B's link is
  // cleared, and A's link is set to C.
  CPtr<CAnyService> next = service->m_NextService;
  service->m_NextService = nullptr;
  *link = next.Get();
}

// Plain count changes: a running service is never freed by its own thread.
void TRunningList::RaiseCount(CAnyService* service) {
  if (CAnyObject* counted = CAnyPtr::CountedObject(service)) counted->IncPtrCount();
}
void TRunningList::LowerCount(CAnyService* service) {
  if (CAnyObject* counted = CAnyPtr::CountedObject(service)) counted->DecPtrCount();
}

}  // namespace internal

using internal::TRunningList;

std::vector<CAnyService*> internal::TRunningList::Listed() {
  std::vector<CAnyService*> services;
  if (!g_KernelState) return services;
  for (CAnyService* s = g_KernelState->m_RunningServices.Get(); s; s = s->m_NextService.Get())
    services.push_back(s);
  return services;
}

// Compares addresses without dereferencing the argument, so a pointer to a service that is already
// gone may be passed.
bool IsRunningService(const CAnyService* service) {
  std::lock_guard<std::mutex> guard(TRunningList::Lock());
  for (CAnyService* s : TRunningList::Listed())
    if (s == service) return true;
  return false;
}

// A snapshot: the lock is released on return and the pointers hold no count.
std::vector<CAnyService*> GetRunningServices() {
  std::lock_guard<std::mutex> guard(TRunningList::Lock());
  return TRunningList::Listed();
}

// The wait applies to each service in turn, so three services may take three times waitMs and
// more. A value above 0x7FFFFFFF turns negative in the cast, which WaitForService takes as no
// limit.
uint32_t StopRunningServices(uint32_t waitMs) {
  if (!g_KernelState) return 0;
  // Taken off the kernel state whole; the held pointers keep each service alive
  // until it is stopped.
  std::vector<CPtr<CAnyService>> services;
  {
    // Released before the waits below, because a service thread needs this lock to finish.
    std::lock_guard<std::mutex> guard(TRunningList::Lock());
    while (CAnyService* s = g_KernelState->m_RunningServices.Get()) {
      services.emplace_back(s);
      TRunningList::Unlink(s);
    }
  }
  uint32_t terminated = 0;
  for (CPtr<CAnyService>& s : services) {
    s->Disconnect();
    if (!s->WaitForService(static_cast<int32_t>(waitMs))) {
      s->Terminate();
      ++terminated;
    } else {
      s->Terminate();  // the ended thread is joined and its run record released
    }
  }
  // Dropping the held pointers changes counts that service threads change under this same lock.
  std::lock_guard<std::mutex> guard(TRunningList::Lock());
  services.clear();
  return terminated;
}

}  // namespace gnx
