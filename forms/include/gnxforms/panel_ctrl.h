// CPanelCtrl: a frame with a caption strip around one child window, which the user
// collapses to the strip and expands again by tapping the strip.
//
// The panel tells a window layout its limits (a collapsed panel asks for the strip
// only, so its neighbours take the room), keeps its expanded state in the window state
// stream (4 bytes), and passes its child's notifications on to its own parent. The
// strip runs along the top, or down the left side while the panel is collapsed in a
// left-to-right group, where the caption is written upwards. The glyph and the cursor
// come from the library's own module. CGroupControl holds only the same passing on of
// notifications. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/window.h"

namespace gnx {

class CPanelCtrl : public CWindow {
 public:
  static constexpr uint32_t kCaptionFill = 0xD6BEB5;
  static constexpr uint32_t kCaptionInk = 0xB46446;  // the pen and the text

  CPanelCtrl() = default;
  // The margins, the caption height and the flags; no child, no caption.
  CPanelCtrl(const CPanelCtrl& other);

  // The class "CPanelCtrl" (double clicks, no cursor, no brush), without a border and
  // with WS_CLIPCHILDREN.
  bool PreCreateWindow(CREATESTRUCTW& cs) override;
  // The expanded flag, 4 bytes; true.
  bool SaveState(CStream* stream) override;
  // False, with the state unchanged, when the stream holds fewer than 4 bytes.
  bool LoadState(CStream* stream) override;
  // The text, then a full repaint.
  void SetText(const char16_t* text) override;
  // For id -1: the strip when collapsed; when expanded the child's limits with the
  // frame around them.
  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  // The notification goes to the parent, whose answer is the result.
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnDraw(CCanvas* canvas) override;
  GNX_DECLARE_MESSAGE_MAP()

  // REQUIRES: before the panel's window is created.
  void SetChild(CWindow* child) { m_Child = child; }
  CWindow* GetChild() const { return m_Child.Get(); }
  bool IsExpanded() const { return m_Expanded != 0; }
  bool IsCollapsible() const { return m_Collapsible != 0; }
  void SetCollapsible(bool on) { m_Collapsible = on ? 1 : 0; }
  bool IsStacked() const { return m_Stacked != 0; }
  int32_t GetCaptionHeight() const { return m_CaptionHeight; }
  // The caption strip in client coordinates (edges count as inside).
  RECT GetCaptionStrip() const;
  // The glyph's bitmap id for the present state.
  uint32_t GetGlyphId() const;

  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnLButtonDown(WPARAM flags, CPoint point);
  // The child is made in the panel's place; -1 without a child.
  LRESULT OnCreate(LPARAM createStruct);
  void OnSetFocus(CWindow* old);
  bool OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint cursor);
  bool OnEraseBkgnd(CCanvas* canvas);

 private:
  bool InStrip(int x, int y) const;

  int16_t m_HMargin = 10;
  int16_t m_VMargin = 10;
  int16_t m_CaptionHeight = 18;
  CPtr<CWindow> m_Child;
  int32_t m_Expanded = 1;
  int32_t m_Collapsible = 1;
  CString m_Caption;
  int32_t m_Stacked = 1;
};

class CGroupControl : public CWindow {
 public:
  // The notification goes to the parent, whose answer is the result.
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

}  // namespace gnx
