// CStatusBar: a control bar over the platform's status bar ("msctls_statusbar32"),
// divided into panes, one per indicator id.
//
// Each pane has a width, a style and a text. Panes with PaneStretch share the width the
// others leave. Texts are kept in the bar and passed to the control, at once or, while
// PaneUpdatePending is set, at the next paint. The pane whose id is 0 carries the bar's
// window text (set-text, get-text and get-text-length go to it). At idle every pane is
// offered to the command routing through a CStatusCmdUI; a pane is never disabled for
// lack of a handler. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/control_bar.h"
#include "gnxforms/size.h"
#include "platform/status_bar.h"

namespace gnx {

class CRect;

// One pane, an element of the control bar's block.
struct TStatusPane {
  uint32_t ID;      // indicator id; 0: the pane of the window text
  int32_t Width;    // text width in pixels
  uint32_t Style;   // PaneStretch, PaneDisabled, PanePopOut and the drawing type (low 16 bits)
  uint32_t Flags;   // PaneUpdatePending
  CString Text;
};

class CStatusBar : public CControlBar {
 public:
  static constexpr uint32_t PaneStretch = 0x08000000;
  static constexpr uint32_t PaneDisabled = 0x04000000;
  static constexpr uint32_t PanePopOut = 0x0200;
  static constexpr uint32_t PaneUpdatePending = 0x1;

  // Top border 2, the others 0.
  CStatusBar();
  // The panes and their texts go first.
  ~CStatusBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  // A bar aligned and bordered exactly as BarBottom loses its border bits.
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // The draw-item message goes to DrawItem (true); others to the window core.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Width 32767; the height of the font's text and the control's vertical borders, at
  // least m_MinHeight.
  CSize CalcFixedLayout(bool stretch, bool horz) override;
  // Each pane to the bar's own maps, else to target; never disabled for lack of one.
  void OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) override;
  // A change of the border bits recomputes the window's frame.
  void OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle) override;

  // --- creation ---
  virtual bool Create(CWindow* parent, uint32_t barStyle, uint32_t id);
  virtual bool CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, uint32_t id);
  // Owner-drawn panes are drawn by a derived bar; nothing here.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

  // --- panes ---
  // count panes with the ids (or blank ones for null), each pending; false when no
  // memory is left.
  bool SetIndicators(const uint32_t* ids, int count);
  // A new block of count empty panes; false, with the old panes whole, when no memory
  // is left.
  bool AllocElements(int count, int size);
  int CommandToIndex(uint32_t id);
  uint32_t GetItemID(int index);
  // The control's rectangle of the pane; empty when the control refuses.
  void GetItemRect(int index, CRect* rect);
  uint32_t GetPaneStyle(int index);
  void SetPaneStyle(int index, uint32_t style);
  void GetPaneInfo(int index, uint32_t& id, uint32_t& style, int& width);
  void SetPaneInfo(int index, uint32_t id, uint32_t style, int width);
  void GetPaneText(int index, CString& text);
  CString GetPaneText(int index);
  // Unchanged text (case counts) and nothing pending: true at once.
  // Not now: the text waits, pending. Otherwise the control gets it (none for a
  // disabled pane) with the pane's drawing type.
  bool SetPaneText(int index, const char16_t* text, bool update = true);

  // --- handlers ---
  void OnPaint();
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  LRESULT OnSetText(LPARAM text);
  // The characters copied (at most length - 1, then a terminator).
  LRESULT OnGetText(WPARAM length, LPARAM buffer);
  LRESULT OnGetTextLength();
  LRESULT OnSetMinHeight(WPARAM height, LPARAM lParam);
  // The border bits are left out of m_BarStyle while the window core handles it.
  void OnWindowPosChanging(LPARAM position);

  int32_t m_MinHeight = 0;

 protected:
  TStatusPane* Pane(int index) { return static_cast<TStatusPane*>(m_Elements) + index; }
  void UpdateAllPanes(bool rectangles, bool texts);
};

}  // namespace gnx
