// CMapperWndEvent: the selected-objects manager's handler of the map window's events,
// a member of the manager that the manager hands to the map window tool ("AttachTask")
// at its first activation.
//
// This first form knows its manager and keeps the base's answers to every event: the
// manager has no figure states yet in which it would take the map's pointer input.
//
// Main thread only.
#pragma once

#include "gnx/event_source.h"

namespace qrl {

class CQueryUtility;

class CMapperWndEvent : public gnx::CWindowEventEx {
 public:
  // REQUIRES: manager outlives the handler (the handler is its member). Not counted:
  // a counted pointer from a member to its own holder would keep the holder forever.
  explicit CMapperWndEvent(CQueryUtility* manager) : m_Manager(manager) {}
  ~CMapperWndEvent() override = default;
  CMapperWndEvent(const CMapperWndEvent&) = delete;
  CMapperWndEvent& operator=(const CMapperWndEvent&) = delete;

  CQueryUtility* GetManager() const { return m_Manager; }

 private:
  CQueryUtility* m_Manager;
};

}  // namespace qrl
