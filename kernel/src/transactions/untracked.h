// TUntracked: a scope in which new objects are not reported to an enclosed
// transaction. The transactions' and the client's own working objects (object lists,
// before images, the named-transaction dictionary and its nodes) are bookkeeping, not
// objects made in the transaction.
#pragma once

#include <cstdint>

#include "gnx/kernel_state.h"

namespace gnx {

class TUntracked {
 public:
  TUntracked() : m_Before(g_KernelState ? g_KernelState->m_TrackNewObjects : 0) {
    if (g_KernelState) g_KernelState->m_TrackNewObjects = 0;
  }
  ~TUntracked() {
    if (g_KernelState) g_KernelState->m_TrackNewObjects = m_Before;
  }
  TUntracked(const TUntracked&) = delete;
  TUntracked& operator=(const TUntracked&) = delete;

 private:
  uint8_t m_Before;
};

}  // namespace gnx
