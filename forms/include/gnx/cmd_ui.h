// CCmdUI: the command-update object handed to update handlers of command entries. It
// is a window object that never owns a window; an update handler that does not handle
// its element calls ContinueRouting, and the routing then reports it as not handled.
//
// Only what the command routing reads is here so far.
#pragma once

#include <cstdint>

#include "gnx/window.h"

namespace gnx {

class CCmdUI : public CWindow {
 public:
  void ContinueRouting() { m_ContinueRouting = 1; }

  uint32_t m_ID = 0;                // the element's command id
  uint32_t m_Index = 0;             // its position in its container
  int32_t m_EnableChanged = 0;
  int32_t m_ContinueRouting = 0;    // read and cleared by the routing after each handler
  uint32_t m_IndexMax = 0;
};

}  // namespace gnx
