// The tools the map window tool starts besides its standing sub-tools: the map-click
// manager (the notepad, the distance tool, the overview map and the legend have their own
// headers). Here: the classes and their default constructors.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnxforms/event_source.h"
#include "gnxgraphics/canvas.h"
#include "gps/notepad_utility.h"
#include "mapview/distance_utility.h"
#include "shell/quorlan_utility.h"

namespace qrl {

// Takes the map window's input for one tap: the next pen-down on the map is reported to
// the receiver as "OnMapClick" (p1 a TPoint* in map coordinates, p2 0), and the tool then
// asks to be stopped. The holder sets the owner (the map tool's chain) and the receiver.
class CMapClickManager : public CQuorlanUtility, public gnx::CWindowEventEx {
 public:
  CMapClickManager() { SetStyle(1); }
  ~CMapClickManager() override;

  void SetReceiver(gnx::CAnyObject* receiver) { m_Receiver = receiver; }

  bool IsActive() override { return m_Active != 0; }
  bool OnCommand(CQuorlanCommand*, gnx::CAnyObject*) override { return false; }
  bool OnUpdateCommand(CQuorlanCommand*) override { return false; }

  // The pen-down on the map window; the tap is always consumed.
  bool OnMouseDown(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  uint8_t m_Active = 0;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
  gnx::CPtr<gnx::CAnyObject> m_Receiver;
};

}  // namespace qrl
