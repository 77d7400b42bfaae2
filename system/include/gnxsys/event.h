// CEvent: one event that threads signal and wait for.
//
// A manual-reset event stays signalled until it is reset; an automatic-reset event is
// reset by the one wait that it ends. The kernel's use: create manual-reset, wait with
// WaitForEvent(0), re-arm with Set(true); the signalling side calls Set(false).
// Safe from any thread, except that Create and Close must not race with each other.
#pragma once

#include <cstdint>

namespace gnxsys {

class CEvent {
 public:
  CEvent() = default;
  ~CEvent() { Close(); }
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  bool IsExist() const { return m_Handle != 0; }

  // Creates the event: manual or automatic reset, not signalled when reset is true and
  // signalled when it is false. On an existing event only does Set(reset). Returns
  // whether it was made (or set).
  bool Create(bool manualReset, bool reset);

  // Set(true) resets the event, Set(false) signals it. False when no event exists.
  bool Set(bool reset);

  // Closes the event. Always true.
  bool Close();

  // Waits until the event is signalled, at most ms milliseconds; 0 waits without limit.
  // True when signalled; false on time-out and at once when no event exists.
  bool WaitForEvent(uint32_t ms);

  // The event's handle for CThread::WaitForSingleObject and the like; 0 when none.
  uint32_t GetHandle() const { return m_Handle; }

 private:
  uint32_t m_Handle = 0;
};

}  // namespace gnxsys
