// The control bar: styles, borders and gripper, the bar side of the size-parent pass,
// delayed showing, the idle update and the status-text record.
#include "gnxforms/control_bar.h"

#include <algorithm>
#include <cstdlib>

#include "gnx/stream.h"
#include "gnxforms/dock_bar.h"
#include "gnxforms/dock_context.h"
#include "gnxforms/dock_state.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/tool_bar.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/timers.h"
#include "window/registries.h"

namespace gnx {

namespace {

// Runs the common life of a bar in a frame: it joins the frame on creation, takes its strip of the
// free rectangle in the size-parent pass, paints borders and gripper, and leaves its docking
// partners on destruction. m_BarStyle steers both layout and painting. m_StateFlags holds the show
// or hide request that DelayShow records and that RecalcDelayShow or the idle update carries out.
// The bar showing the status text and the id of that text are shared between bars, so a bar that
// goes away must clear them.
constexpr uint32_t kVisible = WS_VISIBLE;
constexpr uint32_t kClipSiblings = 0x04000000;
// The slot of the module state that holds the bar showing the status text.
constexpr int kLastStatusSlot = 0;
// No move, size, z-order change or activation.
constexpr UINT kShowHideFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// SetStatusText(-1) leaves the old id here, so the value counts only together with the bar's
// StateStatusSet flag.
int32_t g_LastStatusId = 0;

// Ten four-byte values and two single bytes, 10 * 4 + 2 = 42, as WriteBarState lays them out. A
// field added there must be counted here, or LoadState accepts a stream that is too short.
constexpr uint32_t kBarStateSize = 42;

CPtr<CControlBar>& LastStatusBar() { return FormsModuleState().m_Bars[kLastStatusSlot]; }

bool HasDelay(uint32_t flags) {
  return (flags & (CControlBar::StateDelayHide | CControlBar::StateDelayShow)) != 0;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CControlBar, CWindow)
  GNX_ON_MESSAGE(WM_TIMER, kSigTimer, OnTimer)
  GNX_ON_MESSAGE(WM_CTLCOLOR, kSigCtlColor, OnCtlColor)
  GNX_ON_MESSAGE(kIdleUpdateCmdUI, kSigResultWL, OnIdleUpdateCmdUI)
  GNX_ON_MESSAGE(kSizeParentMessage, kSigResultWL, OnSizeParent)
  GNX_ON_MESSAGE(WM_SHOWWINDOW, kSigShowWindow, OnShowWindow)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_LBUTTONDBLCLK, kSigMouse, OnLButtonDblClk)
  GNX_ON_MESSAGE(WM_CANCELMODE, kSigVoid, OnCancelMode)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(kInitialUpdate, kSigResultWL, OnInitialUpdate)
GNX_END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar() {
  m_InPlaceOwner = nullptr;
  // The qualified call goes straight to the window, past this class's own DestroyWindow and its
  // detour for floating bars.
  if (IsValidWindow()) CWindow::DestroyWindow();
  // OnDestroy clears m_DockSite when it runs; this serves a bar that still has its site, so the
  // frame keeps no pointer to a dead bar.
  if (CFrameWindow* site = m_DockSite.Get()) site->RemoveControlBar(this);
  m_DockSite = nullptr;
  m_DockContext.DoSetInstance(nullptr);
  FreeElements();
  if (LastStatusBar().Get() == this) {
    LastStatusBar().DoSetInstance(nullptr);
    g_LastStatusId = -1;
  }
}

CControlBar* CControlBar::GetLastStatusBar() { return LastStatusBar().Get(); }
int32_t CControlBar::GetLastStatusId() { return g_LastStatusId; }

// --- creation and destruction ---

bool CControlBar::PreCreateWindow(CREATESTRUCTW& record) {
  if (!CWindow::PreCreateWindow(record)) return false;
  record.style |= kClipSiblings;
  if (!(m_BarStyle & BarBorder3D)) {
    uint32_t borders = 0;
    // The whole alignment byte is compared, so a bar with no alignment or a combined one matches
    // no case and keeps the borders it has.
    switch (m_BarStyle & 0xFF00) {
      case BarLeft:
      case BarRight: borders = BarBorderTop | BarBorderBottom; break;
      case BarTop: borders = BarBorderTop; break;
      case BarBottom: borders = BarBorderBottom; break;
      default: break;
    }
    // The chosen borders replace the old ones instead of joining them: a BarTop bar that asked for
    // left and right borders ends with the top one alone. Setting BarBorder3D also stops a later
    // creation from choosing again.
    if (borders != 0) m_BarStyle = (m_BarStyle & ~BarBorderAny) | borders | BarBorder3D;
  }
  return true;
}

LRESULT CControlBar::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) == -1) return -1;
  CWindow* parent = FromHandle(::GetParent(GetHandle()));
  // Only a frame as direct parent becomes the dock site; under any other parent the bar stays
  // unregistered.
  if (parent && parent->IsFrameWindow()) {
    auto* frame = static_cast<CFrameWindow*>(parent);
    m_DockSite = frame;
    frame->AddControlBar(this);
  }
  return 0;
}

void CControlBar::OnDestroy() {
  // This comes first because withdrawing the text sends a message to the parent, which needs the
  // bar's window to be there still.
  if (LastStatusBar().Get() == this) SetStatusText(-1);
  if (CFrameWindow* site = m_DockSite.Get()) {
    site->RemoveControlBar(this);
    m_DockSite = nullptr;
  }
  if (CDockBar* dockBar = m_DockBar.Get()) {
    dockBar->RemoveControlBar(this, -1, 0);
    m_DockBar = nullptr;
  }
  // The context points back at the bar: let it go with the window, so the bar's own
  // count can reach 0.
  if (CDockContext* context = m_DockContext.Get()) {
    context->m_Bar = nullptr;
    m_DockContext.Remove();
  }
  CWindow::OnDestroy();
}

void CControlBar::DestroyWindow() {
  if (IsValidWindow() && GetHandle() && IsFloating()) {
    CFrameWindow* docking = GetDockingFrame();
    if (docking && static_cast<CWindow*>(docking) != GetParentFrame()) {
      docking->DestroyWindow();
      return;
    }
  }
  CWindow::DestroyWindow();
}

// --- styles, borders, elements ---

void CControlBar::SetBorders(int left, int top, int right, int bottom) {
  m_LeftBorder = left;
  m_TopBorder = top;
  m_RightBorder = right;
  m_BottomBorder = bottom;
}

// The rectangle serves as a carrier of four margins: its maximum edges are the right and bottom
// border widths, not coordinates.
void CControlBar::SetBorders(CRect* rect) {
  SetBorders(rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY());
}

void CControlBar::SetBarStyle(uint32_t style) {
  if (style == m_BarStyle) return;
  const uint32_t old = m_BarStyle;
  // The new style is stored before the call, so OnBarStyleChange finds it in the member and gets
  // the old one as an argument.
  m_BarStyle = style;
  OnBarStyleChange(old, style);
}

// Makes the new block before it frees the old one, so a failed allocation leaves the present
// elements and their count untouched. A count of 0 or less just drops the block and answers true.
bool CControlBar::AllocElements(int count, int size) {
  void* block = nullptr;
  if (count > 0) {
    // calloc hands out zeroed elements. A size below 1 counts as 1, so 3 elements of size 0 take 3
    // bytes.
    block = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size > 0 ? size : 1));
    if (!block) return false;
  }
  FreeElements();
  m_Elements = block;
  m_ElementCount = count > 0 ? count : 0;
  return true;
}

void CControlBar::FreeElements() {
  std::free(m_Elements);
  m_Elements = nullptr;
}

CFrameWindow* CControlBar::GetDockingFrame() {
  if (CWindow* frame = GetParentFrame()) return static_cast<CFrameWindow*>(frame);
  return m_DockSite.Get();
}

// A dock bar carries the flag itself; any other bar floats when the dock bar holding it does, and
// a bar without one does not float.
bool CControlBar::IsFloating() {
  if (IsDockBar()) return static_cast<CDockBar*>(this)->m_Floating;
  CDockBar* dockBar = m_DockBar.Get();
  return dockBar && dockBar->m_Floating;
}

// Stops both status timers before starting the one asked for, so the delay timer and the status
// timer do not run side by side.
void CControlBar::ResetTimer(UINT id, UINT milliseconds) {
  ::KillTimer(GetHandle(), kStatusDelayTimer);
  ::KillTimer(GetHandle(), kStatusTimer);
  ::SetTimer(GetHandle(), id, milliseconds, nullptr);
}

void CControlBar::EnableDocking(uint32_t dockStyle) {
  m_DockStyle = dockStyle;
  // The context is made once: a second call changes the permitted sides but keeps the remembered
  // dock and float places.
  if (!m_DockContext) m_DockContext = new CDockContext(this);
}

// --- layout ---

CSize CControlBar::CalcFixedLayout(bool stretch, bool horz) {
  // 32767 is the largest 16-bit coordinate and stands for "as long as possible"; OnSizeParent cuts
  // it to the space there is, for example 800. The thickness is 0 here, so a bar that wants room
  // has to supply its own layout.
  if (!stretch) return CSize(0, 0);
  return horz ? CSize(32767, 0) : CSize(0, 32767);
}

CSize CControlBar::CalcDynamicLayout(int, uint32_t mode) {
  return CalcFixedLayout((mode & LayoutStretch) != 0, (mode & LayoutHorz) != 0);
}

// Shrinks the rectangle to the part left for the bar's content. The drawn edges take 2 pixels at
// the sides and 1 at top and bottom, the amounts DrawBorders uses, so the two must change
// together.
void CControlBar::CalcInsideRect(CRect& rect, bool horz) {
  int left = rect.GetMinX(), top = rect.GetMinY(), right = rect.GetMaxX(), bottom = rect.GetMaxY();
  if (m_BarStyle & BarBorderLeft) left += 2;
  if (m_BarStyle & BarBorderTop) top += 1;
  if (m_BarStyle & BarBorderRight) right -= 2;
  if (m_BarStyle & BarBorderBottom) bottom -= 1;
  const bool gripper = (m_BarStyle & BarGripper) && !(m_BarStyle & BarFloating);
  if (horz) {
    // A docked gripper takes 7 pixels: with a left edge and a left border of 6, the content of a
    // horizontal bar starts at 2 + 6 + 7 = 15.
    left += m_LeftBorder + (gripper ? 7 : 0);
    top += m_TopBorder;
    right -= m_RightBorder;
    bottom -= m_BottomBorder;
  } else {
    // The margins turn with the bar: in a vertical bar the top margin applies at the left, and the
    // left margin and gripper at the top.
    left += m_TopBorder;
    top += m_LeftBorder + (gripper ? 7 : 0);
    right -= m_BottomBorder;
    bottom -= m_RightBorder;
  }
  rect.SetValue(TLongRect(left, top, right, bottom));
}

// Answers the alignment bits joined with WS_VISIBLE as it will be once a pending request is
// carried out, so the layout already counts a bar about to appear and leaves out one about to go.
uint32_t CControlBar::RecalcDelayShow(TSizeParentParams* layout) {
  const uint32_t visible = GetStyle() & kVisible;
  uint32_t style = (m_BarStyle & 0xFF00) | visible;
  if (!HasDelay(m_StateFlags)) return style;
  const bool hide = (m_StateFlags & StateDelayHide) && visible;
  const bool show = (m_StateFlags & StateDelayShow) && !visible;
  if (hide || show) {
    style ^= kVisible;
    // Without a running deferral the request stays in m_StateFlags for a later pass or the idle
    // update.
    if (layout && layout->m_Deferral) {
      m_StateFlags &= ~(StateDelayHide | StateDelayShow);
      // DeferWindowPos may answer a different handle, so the result must replace the old one for
      // the bars that follow.
      layout->m_Deferral = ::DeferWindowPos(layout->m_Deferral, GetHandle(), 0, 0, 0, 0, 0,
                                            kShowHideFlags | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
  } else {
    // The window is already in the requested state, so the request is dropped.
    m_StateFlags &= ~(StateDelayHide | StateDelayShow);
  }
  return style;
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<TSizeParentParams*>(lParam);
  const uint32_t style = RecalcDelayShow(layout);
  // A hidden or unaligned bar takes no space and leaves the layout record's rectangle and total
  // alone.
  if (!(style & kVisible) || !(style & BarAlignAny)) return 0;
  // This is a reference on purpose: cutting the bar's strip from it leaves the next bar only the
  // remainder.
  TLongRect& free = layout->m_Rect;
  // The bar's rectangle, in 16-bit coordinates like every window rectangle.
  int left = static_cast<TCoord>(free.MinX), top = static_cast<TCoord>(free.MinY);
  int right = static_cast<TCoord>(free.MaxX), bottom = static_cast<TCoord>(free.MaxY);
  const int availableX = right - left, availableY = bottom - top;

  uint32_t mode = layout->m_Stretch ? LayoutStretch : 0;
  if ((m_BarStyle & BarSizeDynamic) && (m_BarStyle & BarFloating)) {
    mode |= LayoutHorz | LayoutMRUWidth;
  } else if (style & BarOrientHorz) {
    mode |= LayoutHorz | LayoutHorzDock;
  } else {
    mode |= LayoutVertDock;
  }
  const CSize wanted = CalcDynamicLayout(-1, mode);
  // The wanted size is cut to what earlier bars have left, so a stretched length of 32767 becomes
  // the free width or height.
  const int cx = std::min(wanted.GetWidth(), availableX), cy = std::min(wanted.GetHeight(), availableY);

  if (style & BarOrientHorz) {
    // Stacked horizontal bars add their heights and share the widest width: from an empty total,
    // 800 by 26 and then 640 by 30 give 800 by 56.
    layout->m_Total.SetValue(std::max(layout->m_Total.GetWidth(), cx), layout->m_Total.GetHeight() + cy);
    if (style & BarAlignTop) {
      free.MinY += cy;
    } else if (style & BarAlignBottom) {
      // A bottom bar is placed up from the lower edge: with bottom at 600 and a height of 20 it
      // starts at 580, which becomes the new free edge. A top bar needs no such step, as its place
      // was copied before the free rectangle shrank.
      top = bottom - cy;
      free.MaxY -= cy;
    }
  } else if (style & BarOrientVert) {
    layout->m_Total.SetValue(layout->m_Total.GetWidth() + cx, std::max(layout->m_Total.GetHeight(), cy));
    if (style & BarAlignLeft) {
      free.MinX += cx;
    } else if (style & BarAlignRight) {
      left = right - cx;
      free.MaxX -= cx;
    }
  }
  const RECT place{left, top, left + cx, top + cy};
  // With no deferral the pass only measures: the rectangle and total are updated, but no window
  // moves.
  if (layout->m_Deferral) RepositionWindow(layout, GetHandle(), &place);
  return 0;
}

// --- visibility ---

bool CControlBar::IsVisible() {
  if (m_StateFlags & StateDelayHide) return false;
  if (m_StateFlags & StateDelayShow) return true;
  return (GetStyle() & kVisible) != 0;
}

void CControlBar::DelayShow(bool show) {
  // The newest request replaces an older one, and one that matches the present state leaves no
  // flag. On a hidden bar, a show followed by a hide therefore cancels out.
  m_StateFlags &= ~(StateDelayHide | StateDelayShow);
  const bool visible = (GetStyle() & kVisible) != 0;
  if (show && !visible) m_StateFlags |= StateDelayShow;
  if (!show && visible) m_StateFlags |= StateDelayHide;
}

// Carries out a request the layout pass has not, then lets a visible bar update its items. A
// non-zero wParam asks for items without a handler to be disabled.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  const bool visible = (GetStyle() & kVisible) != 0;
  bool change = false, show = false;
  if ((m_StateFlags & StateDelayHide) && visible) {
    change = true;
  } else if ((m_StateFlags & StateDelayShow) && !visible) {
    change = show = true;
  }
  // The flags go before the window changes, so code that runs during SetWindowPos already sees the
  // request as done.
  m_StateFlags &= ~(StateDelayHide | StateDelayShow);
  if (change) ::SetWindowPos(GetHandle(), 0, 0, 0, 0, 0, kShowHideFlags | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));

  // The style is read again because the call above may just have changed it.
  if (!(GetStyle() & kVisible)) return 0;
  // A bar can have the visible style inside a hidden dock bar; its items need no update then.
  if (auto* dockBar = static_cast<CWindow*>(m_DockBar.DoGetInstance()))
    if (!(dockBar->GetStyle() & kVisible)) return 0;
  CWindow* target = FromHandle(::GetParent(GetHandle()));
  if (!target) target = GetParentFrame();
  if (target) OnUpdateCmdUI(target, wParam != 0);
  return 0;
}

LRESULT CControlBar::OnInitialUpdate(WPARAM, LPARAM) {
  OnIdleUpdateCmdUI(1, 0);
  return 0;
}

void CControlBar::OnUpdateCmdUI(CWindow*, bool) {}

// --- painting ---

bool CControlBar::OnDraw(CCanvas* canvas) {
  // A bar waiting to be hidden is no longer painted, though its window is still visible.
  if (IsVisible()) DoPaint(canvas);
  return true;
}

void CControlBar::DoPaint(CCanvas* canvas) {
  CRect rect;
  GetClientRect(&rect);
  // The borders come first because DrawBorders shrinks the rectangle, and the gripper is placed
  // within what remains.
  DrawBorders(canvas, rect);
  DrawGripper(canvas, rect);
}

void CControlBar::DrawBorders(CCanvas* canvas, CRect& rect) {
  const uint32_t style = m_BarStyle;
  if (!(style & BarBorderAny)) return;
  const uint32_t shadow = ::GetSysColor(COLOR_BTNSHADOW), highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const int left = rect.GetMinX(), top = rect.GetMinY(), right = rect.GetMaxX(), bottom = rect.GetMaxY();
  int r1Right = right, r1Bottom = bottom, r2Top = top, r2Bottom = bottom;
  if (style & BarBorder3D) {
    // The outer line at the right and bottom moves inward in 3D style to leave the edge itself to
    // the highlight.
    r1Right -= 2;
    r1Bottom -= 1;
  }
  // The side strips are shortened by the top and bottom lines so that they do not run over them.
  if (style & BarBorderTop) r2Top += 1;
  if (style & BarBorderBottom) r2Bottom -= 1;
  const int r2Height = r2Bottom - r2Top;

  // Window classes are not in the kernel's class registry, so the tool bar is told by
  // its C++ type: a registry lookup by name would never find it.
  if ((style & BarBorderBottom) && dynamic_cast<const CToolBar*>(this))
    FillSolidRect(canvas, 0, top, right, bottom - top, ::GetBkColor(canvas->GetDevice()));
  if (style & BarBorderLeft) FillSolidRect(canvas, 0, r2Top, 2, r2Height, shadow);
  if (style & BarBorderTop) FillSolidRect(canvas, 0, 0, right, 1, shadow);
  // Right and bottom strips start at their far edge and take a negative size, here -2.
  if (style & BarBorderRight) FillSolidRect(canvas, r1Right, r2Top, -2, r2Height, shadow);
  if (style & BarBorderBottom) FillSolidRect(canvas, 0, r1Bottom, right, -1, shadow);
  // The highlight must follow the shadow, as they overlap: at the left the shadow starts at 0 and
  // the highlight at 1, which leaves one shadow column showing.
  if (style & BarBorder3D) {
    if (style & BarBorderLeft) FillSolidRect(canvas, 1, r2Top, 2, r2Height, highlight);
    if (style & BarBorderTop) FillSolidRect(canvas, 0, 1, right, 1, highlight);
    if (style & BarBorderRight) FillSolidRect(canvas, right, r2Top, -2, r2Height, highlight);
    if (style & BarBorderBottom) FillSolidRect(canvas, 0, bottom, right, -1, highlight);
  }
  rect.SetValue(TLongRect(left + ((style & BarBorderLeft) ? 2 : 0), top + ((style & BarBorderTop) ? 1 : 0),
                          right - ((style & BarBorderRight) ? 2 : 0), bottom - ((style & BarBorderBottom) ? 1 : 0)));
}

void CControlBar::DrawGripper(CCanvas* canvas, CRect& rect) {
  if (!(m_BarStyle & BarGripper) || (m_BarStyle & BarFloating)) return;
  const uint32_t shadow = ::GetSysColor(COLOR_BTNSHADOW), highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  // The grip starts 2 pixels in and is 3 thick, which leaves 2 of the 7 pixels that CalcInsideRect
  // reserves.
  if (m_BarStyle & BarOrientHorz) {
    Draw3dRect(canvas, rect.GetMinX() + 2, rect.GetMinY() + m_TopBorder, 3,
               rect.GetHeight() - m_TopBorder - m_BottomBorder, highlight, shadow);
  } else {
    Draw3dRect(canvas, rect.GetMinX() + m_TopBorder, rect.GetMinY() + 2,
               rect.GetWidth() - m_TopBorder - m_BottomBorder, 3, highlight, shadow);
  }
}

// Paints the frame area around the client area through a window device context. The order matters:
// the borders shrink the rectangle, the background is erased within the rest, and the gripper goes
// on top of that background.
void CControlBar::EraseNonClient() {
  const HWND hwnd = GetHandle();
  const HDC dc = ::GetWindowDC(hwnd);
  if (!dc) return;
  CCanvas canvas;
  canvas.AttachToDevice(dc, false, false, false);
  RECT window{}, client{};
  ::GetWindowRect(hwnd, &window);
  ::GetClientRect(hwnd, &client);
  // This becomes the window's corner in client coordinates: a window at 100, 100 whose client area
  // starts at 102, 101 gives -2, -1. Subtracting it turns client 0, 0 into window 2, 1.
  POINT origin{window.left, window.top};
  ::ScreenToClient(hwnd, &origin);
  // The client area in window coordinates stays out of the drawing.
  ::ExcludeClipRect(dc, client.left - origin.x, client.top - origin.y, client.right - origin.x,
                    client.bottom - origin.y);
  CRect rect(0, 0, static_cast<TCoord>(window.right - window.left), static_cast<TCoord>(window.bottom - window.top));
  DrawBorders(&canvas, rect);
  ::IntersectClipRect(dc, rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  ::SendMessageW(hwnd, WM_ERASEBKGND, dc, 0);
  DrawGripper(&canvas, rect);
  // The canvas lets go of the device context before it is handed back to the system.
  canvas.Release(false);
  ::ReleaseDC(hwnd, dc);
}

HBRUSH CControlBar::OnCtlColor(CCanvas* canvas, CWindow* control, uint32_t type) {
  LRESULT result = 0;
  // The control has the first say about its colours; the bar's gray face and the default handling
  // follow only when it gives no answer.
  if (control && control->SendChildNotifyLastMsg(&result)) return static_cast<HBRUSH>(result);
  const HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
  if (GrayCtlColor(canvas, control, type, face, ::GetSysColor(COLOR_BTNTEXT))) return face;
  return static_cast<HBRUSH>(Default());
}

void CControlBar::OnTimer(WPARAM) {}

// --- messages ---

LRESULT CControlBar::DirectWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool item = (message >= WM_DRAWITEM && message <= WM_CHARTOITEM) || message == WM_COMPAREITEM ||
                    message == WM_NOTIFY || message == WM_COMMAND;
  if (!item) return CWindow::DirectWindowProc(message, wParam, lParam);
  LRESULT result = 0;
  if (OnWndMessage(message, wParam, lParam, &result)) return result;
  // An in-place owner takes the parent's place for commands only; the other messages still go to
  // the parent.
  if (message == WM_COMMAND && m_InPlaceOwner) return m_InPlaceOwner->SendMessageW(message, wParam, lParam);
  return ::SendMessageW(::GetParent(GetHandle()), message, wParam, lParam);
}

bool CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CWindow::OnNotify(wParam, lParam, result);
}

bool CControlBar::PreTranslateMessage(MSG* message) {
  if (CWindow::PreTranslateMessage(message)) return true;
  // Offers the message to the parent and then to each frame above it, before the bar's own input
  // handling.
  for (CWindow* w = FromHandle(::GetParent(GetHandle())); w && w->IsValidWindow(); w = w->GetParentFrame()) {
    if (w->PreTranslateMessage(message)) return true;
    // A window that is its own parent frame would keep the loop going for ever.
    if (w->GetParentFrame() == w) break;
  }
  // One of the calls above may have destroyed the window, so the handle is tested before it is
  // used again.
  if (::IsWindow(GetHandle())) return PreTranslateInput(message);
  return false;
}

// --- status text ---

int CControlBar::SetStatusText(int hit) {
  const HWND owner = ::GetParent(GetHandle());
  if (hit == -1) {
    LastStatusBar() = nullptr;
    if (m_StateFlags & StateStatusSet) {
      ::SendMessageW(owner, kPopMessageString, kStatusTimer, 0);
      m_StateFlags &= ~StateStatusSet;
      return 1;
    }
    ::KillTimer(GetHandle(), kStatusDelayTimer);
    return 0;
  }
  // Staying on the same item sends nothing and does not restart the timer; the flag is needed
  // because the id outlives its text.
  if ((m_StateFlags & StateStatusSet) && g_LastStatusId == hit) return 0;
  LastStatusBar() = this;
  ::SendMessageW(owner, kSetMessageString, static_cast<WPARAM>(hit), 0);
  m_StateFlags |= StateStatusSet;
  // The text now in the status line, so the same hit is not sent again.
  g_LastStatusId = hit;
  // ResetTimer also stops the delay timer, as the text is now showing.
  ResetTimer(kStatusTimer, 200);
  return 1;
}

// --- docking state ---

void CControlBar::GetBarInfo(CControlBarInfo* info) {
  info->m_BarID = static_cast<uint32_t>(::GetDlgCtrlID(GetHandle())) & 0xFFFF;
  info->m_Bar = this;
  info->m_Visible = IsValidWindow() && IsVisible();
  info->m_MRUWidth = m_MRUWidth;
  // Outside a dock bar these fields are not touched, so a fresh record keeps its position of -1,
  // -1.
  if (CDockBar* dockBar = m_DockBar.Get()) {
    RECT r{};
    ::GetWindowRect(GetHandle(), &r);
    // The corner is stored relative to the dock bar, since SetBarInfo gives it to SetWindowPos,
    // which places a child window in its parent's coordinates.
    POINT corner{r.left, r.top};
    ::ScreenToClient(dockBar->GetHandle(), &corner);
    info->m_Pos.SetValue(static_cast<TCoord>(corner.x), static_cast<TCoord>(corner.y));
    info->m_Docking = true;
    if (CDockContext* context = m_DockContext.Get()) {
      info->m_MRUDockID = context->m_MRUDockID;
      info->m_MRUDockPos.SetValue(context->m_MRUDockPos);
      info->m_MRUFloatStyle = context->m_MRUFloatStyle;
      info->m_MRUFloatPos.SetValue(context->m_MRUFloatPos);
    }
  }
  if (IsDockBar()) static_cast<CDockBar*>(this)->GetBarInfo(info);
}

void CControlBar::SetBarInfo(CControlBarInfo* info, CFrameWindow* frame) {
  if (IsDockBar()) {
    static_cast<CDockBar*>(this)->SetBarInfo(info, frame);
    return;
  }
  m_MRUWidth = info->m_MRUWidth;
  // Called for its effect, with the size ignored: LayoutMRUWidth and LayoutCommit ask the bar to
  // adopt the width, so m_MRUWidth has to be set before.
  CalcDynamicLayout(0, LayoutHorz | LayoutMRUWidth | LayoutCommit);
  // A record that says docked needs the context EnableDocking made; without one the
  // remembered places have nowhere to go.
  if (info->m_Docking)
    if (CDockContext* context = m_DockContext.Get()) {
      context->m_MRUDockID = info->m_MRUDockID;
      context->m_MRUDockPos.SetValue(info->m_MRUDockPos);
      context->m_MRUFloatStyle = info->m_MRUFloatStyle;
      context->m_MRUFloatPos.SetValue(info->m_MRUFloatPos);
    }
  UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // A bar outside a dock bar is only shown or hidden; the recorded position applies inside a dock
  // bar.
  if (!m_DockBar.DoGetInstance()) flags |= SWP_NOMOVE;
  flags |= info->m_Visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  ::SetWindowPos(GetHandle(), 0, info->m_Pos.GetX(), info->m_Pos.GetY(), 0, 0, flags);
}

// --- state stream ---

bool CControlBar::SaveState(CStream* stream) {
  if (!CWindow::SaveState(stream)) return false;
  WriteBarState(stream);
  return true;
}

// LoadState reads these fields back in exactly this order and width, so both must change together,
// along with kBarStateSize.
void CControlBar::WriteBarState(CStream* stream) {
  stream->WriteI32(m_LeftBorder);
  stream->WriteI32(m_RightBorder);
  stream->WriteI32(m_TopBorder);
  stream->WriteI32(m_BottomBorder);
  stream->WriteI32(m_DefaultGap);
  stream->WriteU32(m_MRUWidth);
  stream->WriteU8(m_DockBarMark ? 1 : 0);
  stream->WriteI32(m_ElementCount);
  stream->WriteU32(m_StateFlags);
  stream->WriteU32(m_BarStyle);
  stream->WriteU32(m_DockStyle);
  // Saving also refreshes m_SavedVisible. A pending show or hide counts as already done, and a bar
  // without a window is stored as hidden.
  m_SavedVisible = IsValidWindow() && IsVisible();
  stream->WriteU8(m_SavedVisible ? 1 : 0);
}

bool CControlBar::LoadState(CStream* stream) {
  CWindow::LoadState(stream);
  // A stream too short for the whole part changes nothing.
  if (stream->GetRemaining() < kBarStateSize) return false;
  uint8_t mark = 0, visible = 0;
  int32_t count = 0;
  stream->ReadI32(m_LeftBorder);
  stream->ReadI32(m_RightBorder);
  stream->ReadI32(m_TopBorder);
  stream->ReadI32(m_BottomBorder);
  stream->ReadI32(m_DefaultGap);
  stream->ReadU32(m_MRUWidth);
  stream->ReadU8(mark);
  // The stored count is read over: the element block keeps the count it was made for,
  // so no element beyond it is ever addressed.
  stream->ReadI32(count);
  stream->ReadU32(m_StateFlags);
  stream->ReadU32(m_BarStyle);
  stream->ReadU32(m_DockStyle);
  stream->ReadU8(visible);
  m_DockBarMark = mark != 0;
  // The visibility is only remembered here; the window itself is neither shown nor hidden.
  m_SavedVisible = visible != 0;
  return true;
}

}  // namespace gnx

namespace gnx {

// -1, -1 stands until GetBarInfo fills in the corner of a docked bar.
CControlBarInfo::CControlBarInfo() : m_Pos(-1, -1) {}

}  // namespace gnx
