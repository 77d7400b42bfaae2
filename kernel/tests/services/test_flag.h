// A flag one thread raises and another waits for: the tests' peers and doubles wait on
// it rather than poll, and its bound only ends a test that would otherwise hang.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace gnx::testing {

class TestFlag {
 public:
  // Long enough that no pass on a loaded machine depends on it.
  static constexpr std::chrono::seconds kBound{30};

  void Raise() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Raised = true;
    m_Changed.notify_all();
  }
  bool IsRaised() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Raised;
  }
  // True once raised; false when the bound runs out first.
  bool Wait() {
    std::unique_lock<std::mutex> hold(m_Lock);
    return m_Changed.wait_for(hold, kBound, [&] { return m_Raised; });
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_Raised = false;
};

}  // namespace gnx::testing
