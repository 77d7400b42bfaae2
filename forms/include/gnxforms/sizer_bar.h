// CSizerBar: the splitter of a window layout map, a thin label the user drags with the
// stylus to move the boundary between its two neighbours in their group.
//
// A bar wider than it is high is horizontal and moves up and down; any other bar moves
// left and right. While dragging, a rectangle drawn inverted on the parent's window
// device context follows the stylus inside limits made from the neighbours' minimum and
// maximum sizes; on release the layout moves the neighbours' facing edges by the
// distance dragged. Escape or a cancel-mode message drops the drag. The layout makes
// the bars and keeps them; main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/label.h"
#include "gnxforms/win_layout.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CSizerBar : public CTextLabel {
 public:
  CSizerBar() = default;
  CSizerBar(const CSizerBar&) = delete;
  CSizerBar& operator=(const CSizerBar&) = delete;

  GNX_DECLARE_MESSAGE_MAP()

  using CTextLabel::Create;
  // A child label of parent with the id, without rectangle, text or border, that tells
  // of stylus input; the layout places it. Whether the window was made.
  bool Create(CWindow* parent, CWinLayout* layout, int32_t id);

  // A bar wider than high.
  bool IsHorizontal() const;
  bool IsDragging() const { return m_Dragging; }
  // The stylus positions allowed during the drag, in the bar's client coordinates.
  const TLongRect& GetLimits() const { return m_Limits; }
  // The rectangle drawn inverted during the drag, in screen coordinates.
  const TLongRect& GetTracker() const { return m_Tracker; }

  void OnLButtonDown(WPARAM flags, CPoint point);
  void OnMouseMove(WPARAM flags, CPoint point);
  void OnLButtonUp(WPARAM flags, CPoint point);
  bool OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint cursor);
  void OnChar(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnCancelMode();

 private:
  // Only the coordinate of the axis of motion stays.
  TLongPoint Restrict(TLongPoint p) const;
  // Clamped into the limits (right and bottom win when they cross), then restricted.
  TLongPoint Clamp(TLongPoint p) const;
  void ComputeLimits(TLongPoint screenPoint);
  void DrawTracker();
  // The drag ends without applying: tracker removed, capture released, focus back.
  void EndDrag();

  CWinLayout* m_Layout = nullptr;  // not owned: the layout keeps the bar
  bool m_Dragging = false;
  TLongRect m_Limits;
  HWND m_PrevFocus = 0;
  TLongRect m_Tracker;
  TLongPoint m_Start;
  TLongPoint m_Last;
};

}  // namespace gnx
