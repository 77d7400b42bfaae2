/*
 * Keeps one event as a registered waitable handle, made by the first Create and given back by
 * Close.
 */
#include "gnxsys/event.h"

#include "waitable.h"

namespace gnxsys {

bool CEvent::Create(bool manualReset, bool reset) {
  // An event that is already open keeps its manualReset mode; only its state changes.
  if (m_Handle != 0) return Set(reset);
  m_Handle = waitable::Register(
      std::make_shared<waitable::Waitable>(platform::HandleKind::kEvent, manualReset, !reset));
  return m_Handle != 0;
}

bool CEvent::Set(bool reset) {
  if (m_Handle == 0) return false;
  return reset ? waitable::Reset(m_Handle) : waitable::Signal(m_Handle);
}

bool CEvent::Close() {
  if (m_Handle != 0) platform::CloseHandleEntry(m_Handle);
  m_Handle = 0;
  return true;
}

bool CEvent::WaitForEvent(uint32_t ms) {
  if (m_Handle == 0) return false;
  // Zero means wait without limit, not poll.
  const uint32_t limit = ms == 0 ? waitable::kInfinite : ms;
  return waitable::Wait(&m_Handle, 1, false, limit) == waitable::kWaitObject0;
}

}  // namespace gnxsys
