// CSelectEdgeClickManager: the input tool of passage selection. While it runs it holds
// the map window's input and hands every tap, in map coordinates, to the route tool as
// "OnSelectEdgeClick" (p1 a TPoint*); the route tool picks or drops the passage there.
// Another tool taking the input stops it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnxforms/event_source.h"
#include "gnxgraphics/canvas.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CQuorlanGraphUtility;

class CSelectEdgeClickManager : public CQuorlanUtility, public gnx::CWindowEventEx {
 public:
  CSelectEdgeClickManager() { SetStyle(1); }
  ~CSelectEdgeClickManager() override;

  bool IsActive() override { return m_InputTaken; }
  bool OnCommand(CQuorlanCommand*, gnx::CAnyObject*) override { return false; }
  bool OnUpdateCommand(CQuorlanCommand*) override { return false; }
  // The pen-down on the map window; always taken.
  bool OnMouseDown(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;

  void SetGraphTool(CQuorlanGraphUtility* tool);
  gnx::CCanvas* GetCanvas() const { return m_Canvas; }

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  bool m_InputTaken = false;
  // Neither is counted: the route tool owns this tool and the map window's tool owns
  // the route tool, so counted holds would make cycles that never end.
  gnx::CCanvas* m_Canvas = nullptr;
  CQuorlanGraphUtility* m_GraphTool = nullptr;
};

}  // namespace qrl
