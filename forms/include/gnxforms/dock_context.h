// CDockContext: what a dockable bar remembers about its last docked and floating
// places. A bar gets one from EnableDocking; the dock bar's layout records the docked
// rectangle and the dock state saves and restores the four remembered fields. It also
// runs the modal drag, resize and toggle loops, drawing an inverted frame on the
// desktop while a drag runs; nothing in the toolkit starts them by itself.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

class CCanvas;
class CControlBar;
class CDockBar;
class CFrameWindow;

class CDockContext : public CAnyObject {
 public:
  // Takes the bar's dock site; the float style follows the bar's style.
  explicit CDockContext(CControlBar* bar);
  // A bar still in a dock bar leaves it without a placeholder.
  ~CDockContext() override;

  // The loops: a drag to another side or out into a floating frame, a resize of a
  // floating bar, and the switch between the last docked and last floating place.
  virtual void StartDrag(CPoint point);
  virtual void StartResize(int hitTest, CPoint point);
  virtual void ToggleDocking();

  void Move(CPoint point);
  void Stretch(CPoint point);
  // Keys do not change a drag.
  void OnKey(int, bool) {}
  void EndDrag();
  void EndResize();
  void InitLoop();
  // Releases the capture, then EndFeedback.
  void CancelLoop();
  // Removes the feedback frame and gives the desktop's device context back.
  void EndFeedback();
  void DrawFocusRect(bool remove);
  void UpdateState(bool* flag, bool value);
  uint32_t CanDock();
  CDockBar* GetDockBar(uint32_t side);
  // True when the loop ended by the left button coming up.
  bool Track();

  CPoint m_LastPoint;
  CRect m_DragHorz;
  CRect m_DragVert;
  CRect m_FrameDragHorz;
  CRect m_FrameDragVert;
  CPtr<CControlBar> m_Bar;
  CPtr<CFrameWindow> m_DockSite;
  uint32_t m_DockStyle = 0;
  uint32_t m_OverDockStyle = 0;
  uint32_t m_Style = 0;
  bool m_Flip = false;
  bool m_ForceFrame = false;
  CPtr<CCanvas> m_Canvas;
  bool m_Dragging = false;
  int32_t m_HitTest = 0;
  uint32_t m_MRUDockID = 0;      // the dock bar the bar was last docked in, or 0
  CRect m_MRUDockPos;            // last docked rectangle, in that dock bar's client area
  uint32_t m_MRUFloatStyle = 0;  // the bar style to float with
  CPoint m_MRUFloatPos;          // last floating position, screen coordinates
  CRect m_FocusRect;
};

}  // namespace gnx
