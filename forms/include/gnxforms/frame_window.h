// CFrameWindow: the top-level window ("GNXFrameOrView") that hosts control bars
// around one client pane (the child with id 0xE900) and lays them out.
//
// The layout is synchronous: every size change (except minimising) and every
// ShowControlBar without delay runs one size-parent pass over the children before it
// returns; delayed requests only mark m_IdleFlags, and the idle update (0x363) drops
// them. The idle update also reaches m_CommandBar, a bar that is not a child of the
// frame. The process's main window posts the quit message when it is destroyed.
// Bars register themselves while they are created and leave when they are destroyed;
// the frame never deletes a bar. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxforms/control_bar.h"
#include "gnxforms/window.h"
#include "gnxgraphics/rect.h"

namespace gnx {

class CCmdUI;
class CDockBar;
class CDockState;
class CMiniDockFrameWindow;
class CInteger;
class CMenu;
class CStatusBarCtrl;
class CStream;
class CString;
class CToolBarCtrl;

// The frame's fixed ids: the client pane, and the bars that the toggle commands name.
constexpr uint32_t kFramePaneID = 0xE900;
constexpr uint32_t kFrameToolBarID = 0xE800;
constexpr uint32_t kFrameStatusBarID = 0xE801;
constexpr uint32_t kFrameBarID3 = 0xE804;

class CFrameWindow : public CWindow {
 public:
  // m_ShowDelay -1, no bars, border (0, 0, 0, 0).
  CFrameWindow();
  ~CFrameWindow() override = default;
  GNX_DECLARE_MESSAGE_MAP()

  // A visible top-level window without a parent, of the frame's class.
  bool Create(const char16_t* title, const CRect* rect, TBorderStyle border);
  using CWindow::Create;

  // --- overrides ---
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // One synchronous pass over the bars and the pane; nothing while one runs.
  void RecalcLayout(bool notify) override;
  bool IsFrameWindow() override { return true; }
  bool OnCmdMsg(uint32_t id, int32_t code, void* extra, TCmdHandlerInfo* info) override;
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  // Gives the frame window the menu (m_DefaultMenu for 0).
  virtual void OnUpdateFrameMenu(HMENU menu);

  // --- bars ---
  void AddControlBar(CControlBar* bar);
  // The first entry equal to the bar; nothing when it is absent.
  void RemoveControlBar(CControlBar* bar);
  // The first bar whose window id is id; null for 0 and when none has it.
  CControlBar* GetControlBar(uint32_t id);
  // Without delay: at once, then laid out (unless a floating bar is hidden); with
  // delay: at the next pass.
  void ShowControlBar(CControlBar* bar, bool show, bool delay);
  // Marks a pending layout (and a notification with notify); nothing lays out.
  void DelayRecalcLayout(bool notify);

  // --- docking ---
  // Makes the dock bars (top 0xE81B, bottom 0xE81E, left 0xE81C, right 0xE81D) whose
  // align bits the style has, each once; raises an internal error when one fails.
  void EnableDocking(uint32_t style);
  // Without a dock bar the side of the bar's align bits is taken; nothing happens when
  // there is none. Docking lays the frame out at once.
  void DockControlBar(CControlBar* bar, uint32_t dockBarID, const RECT* screenRect = nullptr,
                      RECT* clientRect = nullptr);
  void DockControlBar(CControlBar* bar, CDockBar* dockBar = nullptr, const RECT* screenRect = nullptr,
                      RECT* clientRect = nullptr);
  // Without a dock bar the one holding the bar's placeholder is preferred.
  void ReDockControlBar(CControlBar* bar, CDockBar* dockBar = nullptr, const RECT* screenRect = nullptr);
  // Into a floating frame at point (screen); a bar alone in a matching floating frame
  // moves that frame. A floating frame that cannot be made is dropped.
  void FloatControlBar(CControlBar* bar, CPoint point, uint32_t style);
  // Null when the floating frame could not be made.
  CMiniDockFrameWindow* CreateFloatingFrame(uint32_t style);
  // The dock bar a rectangle dragged to would join (the first visible one it meets).
  uint32_t CanDock(CRect rect, uint32_t style, CDockBar** dockBar = nullptr);
  // A tool bar at the place its loaded state names.
  void PositionControlBar(CControlBar* bar);
  void GetDockState(CDockState& state);
  void SetDockState(CDockState& state);
  // Sends the float-status flags to every top-level window below this frame.
  void NotifyFloatingWindows(uint32_t flags);

  // --- menus, accelerators, texts ---
  void SetMenuBar(CMenu* menu);
  bool LoadAccelTable(const char16_t* name);
  CStatusBarCtrl* GetStatusBar();
  void SetMessageText(const char16_t* text);
  void SetMessageText(uint32_t id);
  // Kept for callers; they have no effect in this system.
  void SetToolBar(CToolBarCtrl*) {}
  void SetStatusBar(CStatusBarCtrl*) {}
  void SetStatusWidths(int, CInteger&) {}
  void SetStatusText(uint32_t, CString&) {}
  void LoadBarState(CStream*) {}
  void SaveBarState(CStream*) {}

  // --- handlers ---
  void OnOK();
  void OnInitMenuPopup(CMenu* menu, uint32_t index, bool system);
  LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  LRESULT OnCreate(LPARAM createStruct);
  void OnUpdateControlBarMenu(CCmdUI* ui);
  bool OnBarCheck(uint32_t id);
  void OnSetFocus(CWindow* old);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnDestroy();
  void OnUpdateKeyIndicator(CCmdUI* ui);

  // Idle flags (m_IdleFlags).
  static constexpr uint32_t kIdleMenu = 0x1;
  static constexpr uint32_t kIdleNotify = 0x4;
  static constexpr uint32_t kIdleLayout = 0x8;

  bool m_AutoMenuEnable = false;
  HMENU m_DefaultMenu = 0;
  int32_t m_ShowDelay = -1;
  uint32_t m_TrackingId = 0;
  uint32_t m_LastMessageId = 0;
  HMENU m_IdleMenu = 0;
  CPtr<CStatusBarCtrl> m_StatusBar;
  CPtr<CMenu> m_MenuBar;
  uint32_t m_IdleFlags = 0;
  CPtrArray<CControlBar> m_ControlBars;
  int32_t m_InRecalcLayout = 0;
  CRect m_BorderRect;
  uint32_t m_AccelTable = 0;
  CWindow* m_CommandBar = nullptr;  // not counted
  HWND m_CommandBarHandle = 0;
  // The menu resource name last given to the frame's command bar (the caller's text or
  // an integer name); a command bar made for the frame inserts it.
  const char16_t* m_CommandBarMenuName = nullptr;
};

// Closes the list of a focused drop-down combo box (or of the drop-down combo box
// whose edit has the focus) of the frame.
void CloseFocusedDropDown(CWindow* frame);

}  // namespace gnx
