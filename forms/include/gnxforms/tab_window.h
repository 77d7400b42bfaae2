// CTabWindow: a container that shows one of several page windows at a time and draws
// its own strip of tabs above or below them (not the platform's tab control).
//
// Each tab holds a page (any window, made a child of the tab window), a caption, a
// description and an optional image shown 16 x 16. The first page appended is active;
// later ones start disabled and hidden. Tapping a tab or Ctrl+Tab (Ctrl+Shift+Tab
// backwards) switches pages, and every switch is sent to the parent at once as
// WM_NOTIFY with the code -551 (TTabSwitch). With one tab there is no strip and the page
// fills the window. Sizes scale with the screen's vertical dpi R, read once per process
// when the first tab window is made: S(v) = (v * R + 48) / 96.
//
// Pages are the application's: the tab window moves, shows, hides and enables them and
// holds a counted reference while they are its tabs, but never destroys them. Main
// thread only.
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace gnx {

// One tab: its page, whether it can be activated and is shown, its image (-1 none), its
// caption and its description.
class CTabRecord : public CAnyObject {
 public:
  CTabRecord() = default;
  CTabRecord(CWindow* page, const char16_t* caption);
  CTabRecord(const CTabRecord& other);
  CTabRecord& operator=(const CTabRecord& other);

  CPtr<CWindow> m_Page;
  bool m_Enabled = true;
  bool m_Visible = true;
  int32_t m_Image = -1;
  CString m_Caption;
  CString m_Description;
};

// The record of a page switch sent to the parent: the platform's header, then the new
// active index.
struct TTabSwitch {
  NMHDR m_Header;
  int32_t m_Index;
};

class CTabWindow : public CWindow {
 public:
  enum TTabPos : int32_t { kTabsTop = 0, kTabsBottom = 1 };
  // The code of the switch notification: the platform tab control's selection change.
  static constexpr UINT kSwitchCode = static_cast<UINT>(-551);
  static constexpr uint32_t kDefaultTabColor = 0xE7F3F7;

  // Reads the screen's resolution the first time; makes the three pens.
  CTabWindow();
  // Deletes the pens.
  ~CTabWindow() override;

  // An object message goes to the active page when there is one.
  bool DoMessage(CMessage* message) override;
  // The class "CTabWindow" (double clicks), WS_CLIPCHILDREN and WS_EX_CONTROLPARENT.
  bool PreCreateWindow(CREATESTRUCTW& cs) override;
  // The window's font, then the tab font takes it; the strip is repainted.
  void SetFont(CFont* font) override;
  // For id -1 with an active tab: the page's own limits, both heights grown by the
  // strip when it shows (an overflowing maximum becomes 0x7FFFFFFF); true when the page
  // answered.
  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  // Every page notification goes on to the parent, whose answer is the result.
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The tabs; nothing (false) with fewer than two.
  bool OnDraw(CCanvas* canvas) override;
  // Ctrl+Tab and Ctrl+Shift+Tab switch tabs and are consumed.
  bool PreTranslateMessage(MSG* message) override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- added operations, in slot order ---
  // Activates an enabled, visible tab (the flag has no effect): the old page is
  // disabled and hidden, the new one enabled, shown and focused, and the parent told.
  // False out of range, for a tab that cannot be active, or when CanSetActiveTab
  // refuses; true at once for the active index.
  virtual bool SetActiveTab(int index, bool notify);
  virtual bool CanSetActiveTab(CWindow*, CWindow*) { return true; }
  // The window's text becomes the tab's description.
  virtual void OnSetActiveTab(CWindow* page);

  // Appends the page (its id becomes 123 for the first tab, else the largest id of the
  // pages); bitmap: a bitmap handle, or 0. Answers the new tab's index.
  int AppendTab(CWindow* page, const char16_t* caption, const char16_t* description, uint32_t bitmap);
  // Answers the new count (the count, unchanged, out of range); the last remaining tab
  // becomes active. The page is neither hidden nor destroyed.
  int RemoveTab(int index);
  // The last tab holding the page; -1 when none.
  int RemoveTab(CWindow* page);
  void RemoveAllTabs();
  int GetTabCount() const { return static_cast<int>(m_Tabs.GetCount()); }
  int GetActiveTabIndex() const { return m_Active; }
  CWindow* GetActiveTab() const;
  // The page, when the index is in range and the page is a valid window; else null.
  CWindow* GetTabWnd(uint32_t index) const;
  // The description, else the caption; empty out of range.
  CString GetTabDiscription(uint32_t index) const;
  void SetTabDiscription(uint32_t index, const char16_t* text);
  void Enable(uint32_t index, bool on);
  using CWindow::Enable;
  // Hiding the active tab activates the next one (from the first) or the previous one.
  void ShowTab(uint32_t index, bool show);
  bool IsTabVisible(uint32_t index) const;
  void SetTabPos(TTabPos position) { m_TabPos = position; }
  TTabPos GetTabPos() const { return m_TabPos; }
  void SetTabColor(uint32_t colour) { m_TabColor = colour; }
  uint32_t GetTabColor() const { return m_TabColor; }
  // (0, 0) with fewer than two tabs, else (0, S(22)).
  TSize GetTabBarSize() const;
  void InvalidateTabArea();
  // The visible tab drawn under the point (client coordinates), or -1.
  int HitTestTab(int x, int y);
  // The widths of the tabs as last computed.
  int32_t GetTabWidth(uint32_t index) const { return m_Widths.GetAt(index); }
  // The image the tab shows; null without one.
  CBitmap* GetTabImage(uint32_t index) const;

  // S(v) at the resolution read once.
  static int32_t Scale(int32_t v);

  LRESULT OnCreate(LPARAM createStruct);
  void OnLButtonUp(WPARAM flags, CPoint point);
  void OnDestroy();
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* old);

 private:
  CTabRecord* Tab(uint32_t index) const { return m_Tabs.GetAt(index); }
  // The tab's record lets go of its page.
  void ReleasePage(uint32_t index);
  void RecalcTabWidths();
  void ResizePages(int cx, int cy);
  void PlacePages(bool stripShown);
  // The tab's rectangle as laid out in the strip (x from its position, the active one a
  // pixel further left); false for a hidden tab.
  bool TabRect(uint32_t index, RECT* rect);
  void DrawTabContent(CCanvas* canvas, uint32_t index, const RECT& rect);

  uint32_t m_TabColor;
  CPtrArray<CBitmap> m_Images;
  CMemoryBuffer<uint32_t> m_MaskColors;
  int32_t m_Active;
  CPtrArray<CTabRecord> m_Tabs;
  CMemoryBuffer<int32_t> m_Widths;
  TTabPos m_TabPos;
  uint32_t m_HighlightPen;
  uint32_t m_BlackPen;
  uint32_t m_ShadowPen;
  CFont m_ActiveFont;
  CFont m_TabFont;
  bool m_Resizing;
};

}  // namespace gnx
