// The list's lock and the operations the service threads use on it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "gnx/service.h"
#include "gnxsys/event.h"

namespace gnx::internal {

// What a service's controlling side and one run of its thread share. It outlives
// both: a thread left detached still reads it after its service may be gone.
struct TServiceRun {
  explicit TServiceRun(CAnyService* s) : service(s) {}
  CAnyService* const service;
  // Set under the list's lock when the thread is left detached.
  bool abandoned = false;
  // Set once the thread has listed its service.
  bool joined = false;
  std::condition_variable joinedSignal;
  // Ends the pause between two passes: set by whoever hands the service work and by a
  // stop request (automatic reset: one setting ends one pause, or the next one).
  gnxsys::CEvent wake;
};

struct TRunningList {
  static std::mutex& Lock();
  // REQUIRES (all but Lock): Lock() is held.
  static void Append(CAnyService* service);
  static void Unlink(CAnyService* service);
  static void RaiseCount(CAnyService* service);
  static void LowerCount(CAnyService* service);
  // The listed services, first to last.
  static std::vector<CAnyService*> Listed();
  // Sets the wake event of a listed service.
  static void Wake(CAnyService* service) { service->WakeRun(); }
};

}  // namespace gnx::internal
