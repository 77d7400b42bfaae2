// The list's lock and the operations the service threads use on it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "gnx/service.h"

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
};

struct TRunningList {
  static std::mutex& Lock();
  // REQUIRES (all three): Lock() is held.
  static void Append(CAnyService* service);
  static void Unlink(CAnyService* service);
  static void RaiseCount(CAnyService* service);
  static void LowerCount(CAnyService* service);
  // The listed services, first to last.
  static std::vector<CAnyService*> Listed();
};

}  // namespace gnx::internal
