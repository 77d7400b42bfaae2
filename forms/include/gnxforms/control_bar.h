// CControlBar: the base of every bar that a frame lays out along its edges (tool bars,
// status bars, command bars, dock bars).
//
// A bar is a child window of its frame (or of a dock bar). It takes its strip of the
// frame's client area in the size-parent pass (message 0x361, a TSizeParentParams in
// lParam): bars earlier in the frame's child order take the outer strips. Showing and
// hiding may be delayed (DelayShow) until the next pass with a deferral or the next
// idle update (message 0x363), whichever comes first; the idle update then offers the
// bar's elements to the command routing (OnUpdateCmdUI). Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnxforms/size.h"
#include "gnxforms/window.h"

namespace gnx {

class CCanvas;
class CControlBarInfo;
class CDockBar;
class CDockContext;
class CFrameWindow;
class CRect;
class CStream;

// The idle-update message: wParam != 0 disables elements no command handler takes.
constexpr UINT kIdleUpdateCmdUI = 0x0363;
constexpr UINT kInitialUpdate = 0x0364;
constexpr UINT kSetMessageString = 0x0362;
constexpr UINT kPopMessageString = 0x0375;

class CControlBar : public CWindow {
 public:
  // Bar style bits (m_BarStyle; the window style is separate).
  static constexpr uint32_t BarFloating = 0x0001;
  static constexpr uint32_t BarSizeFixed = 0x0002;
  static constexpr uint32_t BarSizeDynamic = 0x0004;
  static constexpr uint32_t BarFloatMulti = 0x0040;
  static constexpr uint32_t BarBorder3D = 0x0080;
  static constexpr uint32_t BarBorderLeft = 0x0100;
  static constexpr uint32_t BarBorderTop = 0x0200;
  static constexpr uint32_t BarBorderRight = 0x0400;
  static constexpr uint32_t BarBorderBottom = 0x0800;
  static constexpr uint32_t BarBorderAny = 0x0F00;
  static constexpr uint32_t BarAlignLeft = 0x1000;
  static constexpr uint32_t BarAlignTop = 0x2000;
  static constexpr uint32_t BarAlignRight = 0x4000;
  static constexpr uint32_t BarAlignBottom = 0x8000;
  static constexpr uint32_t BarAlignAny = 0xF000;
  static constexpr uint32_t BarOrientHorz = 0xA000;
  static constexpr uint32_t BarOrientVert = 0x5000;
  static constexpr uint32_t BarGripper = 0x00400000;
  // The side styles of dock bars and frames.
  static constexpr uint32_t BarLeft = 0x1400;
  static constexpr uint32_t BarTop = 0x2800;
  static constexpr uint32_t BarRight = 0x4100;
  static constexpr uint32_t BarBottom = 0x8200;

  // State bits (m_StateFlags); at most one of the two delay bits is set.
  static constexpr uint32_t StateDelayHide = 0x1;
  static constexpr uint32_t StateDelayShow = 0x2;
  static constexpr uint32_t StateStatusSet = 0x8;

  // Layout-mode bits of CalcDynamicLayout.
  static constexpr uint32_t LayoutStretch = 0x01;
  static constexpr uint32_t LayoutHorz = 0x02;
  static constexpr uint32_t LayoutMRUWidth = 0x04;
  static constexpr uint32_t LayoutHorzDock = 0x08;
  static constexpr uint32_t LayoutVertDock = 0x10;
  static constexpr uint32_t LayoutLengthY = 0x20;
  static constexpr uint32_t LayoutCommit = 0x40;

  static constexpr UINT kStatusTimer = 0xE001;
  static constexpr UINT kStatusDelayTimer = 0xE000;

  CControlBar();
  // Destroys a window still alive, leaves the dock site, releases the dock context and
  // the element block; a bar that showed the status text leaves the status record.
  ~CControlBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  // Floating in a frame other than its parent frame: the floating frame goes instead.
  void DestroyWindow() override;
  // Clip siblings; a side style without BarBorder3D becomes its 3D border.
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  void PostNcDestroy() override {}
  // The window core's part first; only when it reports true the 42 bytes follow.
  bool SaveState(CStream* stream) override;
  // The window core's part, then the 42 bytes into the same fields (the element block
  // keeps its allocated count); false, changing nothing, when fewer remain.
  bool LoadState(CStream* stream) override;
  // Item messages, notifications and commands: the bar's own handling first, then the
  // in-place owner (commands) or the parent.
  LRESULT DirectWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // DoPaint while IsVisible; true in every case.
  bool OnDraw(CCanvas* canvas) override;
  bool PreTranslateMessage(MSG* message) override;

  // --- the bar's own virtual operations ---
  virtual int GetCount() { return m_ElementCount; }
  // (32767, 0) stretched horizontal, (0, 32767) stretched vertical, else (0, 0).
  virtual CSize CalcFixedLayout(bool stretch, bool horz);
  // CalcFixedLayout of the mode's stretch and horizontal bits; length ignored here.
  virtual CSize CalcDynamicLayout(int length, uint32_t mode);
  // Derived bars offer their elements to the routing; nothing here.
  virtual void OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler);
  // The rectangle inside the borders, gaps and gripper.
  virtual void CalcInsideRect(CRect& rect, bool horz);
  virtual void DoPaint(CCanvas* canvas);
  // Draws the border lines and insets rect by them.
  virtual void DrawBorders(CCanvas* canvas, CRect& rect);
  virtual void DrawGripper(CCanvas* canvas, CRect& rect);
  // Records a show or hide for the next pass (nothing when the window is that way).
  virtual void DelayShow(bool show);
  // The visibility the bar has or will have after the pending delayed request.
  virtual bool IsVisible();
  // The style as the pass will leave it: alignment and border bits plus the visible
  // bit; with a deferral the delayed show or hide joins the batch.
  virtual uint32_t RecalcDelayShow(TSizeParentParams* layout);
  virtual bool IsDockBar() { return false; }
  virtual void OnBarStyleChange(uint32_t, uint32_t) {}
  // -1 takes the bar's text out of the status line; another hit puts it in (1 when a
  // message went out).
  virtual int SetStatusText(int hit);

  // --- operations ---
  void SetBorders(int left, int top, int right, int bottom);
  void SetBorders(CRect* rect);
  void SetBarStyle(uint32_t style);
  uint32_t GetBarStyle() const { return m_BarStyle; }
  void SetInPlaceOwner(CWindow* owner) { m_InPlaceOwner = owner; }
  // A zero-filled block of count elements of size bytes (none for count <= 0); false,
  // keeping the old block, when no memory is left.
  bool AllocElements(int count, int size);
  // The nearest ancestor that is a frame, else the dock site.
  CFrameWindow* GetDockingFrame();
  bool IsFloating();
  // Kills the timers 0xE000 and 0xE001 and starts id.
  void ResetTimer(UINT id, UINT milliseconds);
  // Stores the dock style; makes the dock context once.
  void EnableDocking(uint32_t dockStyle);
  void EraseNonClient();
  void GetBarInfo(CControlBarInfo* info);
  void SetBarInfo(CControlBarInfo* info, CFrameWindow* frame);

  // --- handlers ---
  void OnTimer(WPARAM id);
  HBRUSH OnCtlColor(CCanvas* canvas, CWindow* control, uint32_t type);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  LRESULT OnInitialUpdate(WPARAM wParam, LPARAM lParam);

  // The bar that last put a text into the status line, and the hit it put there.
  static CControlBar* GetLastStatusBar();
  static int32_t GetLastStatusId();

  int32_t m_LeftBorder = 6;
  int32_t m_RightBorder = 6;
  int32_t m_TopBorder = 1;
  int32_t m_BottomBorder = 1;
  int32_t m_DefaultGap = 2;
  uint32_t m_MRUWidth = 32767;
  CWindow* m_InPlaceOwner = nullptr;
  bool m_DockBarMark = false;
  int32_t m_ElementCount = 0;
  void* m_Elements = nullptr;
  bool m_FreshState = false;
  bool m_StateLoaded = false;
  bool m_SavedVisible = false;
  uint32_t m_StateFlags = 0;
  uint32_t m_BarStyle = 0;
  uint32_t m_DockStyle = 0;
  CPtr<CFrameWindow> m_DockSite;
  CPtr<CDockBar> m_DockBar;
  CPtr<CDockContext> m_DockContext;

 protected:
  void FreeElements();
  // The bar's 42 bytes of state, as SaveState writes them after the window core's part.
  void WriteBarState(CStream* stream);
};

}  // namespace gnx
