// CMapperWndEvent: the selected-objects manager's handler of the map window's events,
// a member of the manager that the manager hands to the map window tool ("AttachTask")
// at its first activation.
//
// While the manager is in one of its figure states (2 to 6) the handler turns the map
// window's pointer and focus events into the manager's commands, each with the event's
// point: 256 pen down, 257 move, 258 pen up, 259 double tap, 260 wheel, 266 focus lost
// (no point). In every state it then passes the event on, as the same kind of event
// and without a window (focus lost keeps its window), to the handlers attached to its
// own event source, and answers what they answer (false with none).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/event_source.h"

namespace gnx {
class CAnyObject;
}  // namespace gnx

namespace qrl {

class CQueryUtility;

class CMapperWndEvent : public gnx::CWindowEventEx {
 public:
  static constexpr int32_t kPenDown = 256, kPenMove = 257, kPenUp = 258, kDoubleTap = 259, kWheel = 260,
                           kFocusLost = 266;

  // REQUIRES: manager outlives the handler (the handler is its member). Not counted:
  // a counted pointer from a member to its own holder would keep the holder forever.
  explicit CMapperWndEvent(CQueryUtility* manager) : m_Manager(manager) {}
  ~CMapperWndEvent() override = default;
  CMapperWndEvent(const CMapperWndEvent&) = delete;
  CMapperWndEvent& operator=(const CMapperWndEvent&) = delete;

  CQueryUtility* GetManager() const { return m_Manager; }
  // The handlers this handler passes its events on to.
  gnx::CEventSource* GetEventSource() { return &m_Events; }

  // --- the window's callbacks, each running the operation below ---
  bool OnMouseWheel(gnx::CWindow* window, uint32_t flags, int16_t delta, gnx::CPoint& point) override;
  bool OnMouseMove(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnMouseDown(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnMouseUp(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnDblClick(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnShowWindow(gnx::CWindow* window, bool shown, uint32_t status) override;
  bool OnKillFocus(gnx::CWindow* window) override;

  // --- the handler's own operations ---
  virtual bool DoMouseDown(uint32_t flags, gnx::CPoint& point);
  virtual bool DoMouseMove(uint32_t flags, gnx::CPoint& point);
  virtual bool DoMouseUp(uint32_t flags, gnx::CPoint& point);
  virtual bool DoDblClick(uint32_t flags, gnx::CPoint& point);
  // Passes the event on only.
  virtual bool DoShowWindow(bool shown, uint32_t status);
  virtual bool DoKillFocus(gnx::CWindow* window);
  virtual bool DoMouseWheel(uint32_t flags, int16_t delta, gnx::CPoint& point);

 private:
  // The command id to the manager's OnCommand with the point, in figure states only.
  void Forward(int32_t id, gnx::CAnyObject* point);

  CQueryUtility* m_Manager;
  gnx::CEventSource m_Events;
};

}  // namespace qrl
