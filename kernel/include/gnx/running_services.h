// The kernel's list of running services: g_KernelState->m_RunningServices is its
// head, each service links the next. Service threads join and leave it themselves;
// Terminate and the shutdown unlink services too. Every change and every walk runs
// under one process-wide lock, and so do the pointer counts that the list's links and
// the service threads change.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/ptr.h"

namespace gnx {

class CAnyService;

// How long the shutdown waits for each service before Terminate.
constexpr uint32_t kServiceShutdownWaitMs = 10000;

// True when service is in the list.
bool IsRunningService(const CAnyService* service);
// The listed services, first to last (uncounted: for looking, not for keeping).
std::vector<CAnyService*> GetRunningServices();

// Stops every listed service in turn: the whole list is taken off the kernel state,
// then each service gets Disconnect, WaitForService(waitMs) and, when its thread has
// not ended by then, Terminate. Returns how many had to be terminated.
uint32_t StopRunningServices(uint32_t waitMs = kServiceShutdownWaitMs);

}  // namespace gnx
