// The remembered places of a dockable bar.
#include "gnxforms/dock_context.h"

#include "gnxforms/dock_bar.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/mini_frame.h"
#include "gnxforms/window.h"
#include "gnxgraphics/canvas.h"
#include "platform/focus.h"
#include "platform/gdi/window_dc.h"
#include "platform/message_queue.h"

namespace gnx {

namespace {

// Runs the modal mouse and key loops that drag or resize a bar, and remembers where it last docked
// and floated. StartDrag and StartResize work out the rects and enter Track, which feeds pointer
// moves to Move or Stretch and hands the button release to EndDrag or EndResize. Those end the
// feedback first and then ask the dock site to dock or float the bar. The four drag rects are
// shared by both loops but mean different things in each. ToggleDocking uses the remembered places
// without any loop.
constexpr uint32_t kHorzSides = CControlBar::BarOrientHorz;
constexpr uint32_t kVertSides = CControlBar::BarOrientVert;
constexpr uint32_t kFeedbackFrameStyle = 0x00C40000;
constexpr int kHitLeft = 10, kHitRight = 11, kHitTop = 12;

CRect RectAt(CPoint origin, CSize size) {
  return CRect(origin.GetX(), origin.GetY(), static_cast<TCoord>(origin.GetX() + size.GetWidth()),
               static_cast<TCoord>(origin.GetY() + size.GetHeight()));
}

void Offset(CRect& rect, int dx, int dy) {
  rect.SetValue(static_cast<TCoord>(rect.GetMinX() + dx), static_cast<TCoord>(rect.GetMinY() + dy),
                static_cast<TCoord>(rect.GetMaxX() + dx), static_cast<TCoord>(rect.GetMaxY() + dy), false);
}

// Negative amounts shrink the rect: -2, -1 takes 4 off the width and 2 off the height.
void Inflate(CRect& rect, int dx, int dy) {
  rect.SetValue(static_cast<TCoord>(rect.GetMinX() - dx), static_cast<TCoord>(rect.GetMinY() - dy),
                static_cast<TCoord>(rect.GetMaxX() + dx), static_cast<TCoord>(rect.GetMaxY() + dy), false);
}

// Moves rect so that point lies inside it.
void Contain(CRect& rect, CPoint point) {
  // A point on an edge counts as inside. For a rect from 0 to 100 and a point at x 120, dx is 20
  // and the rect moves to 20 to 120; its size does not change.
  int dx = 0, dy = 0;
  if (point.GetX() < rect.GetMinX()) dx = point.GetX() - rect.GetMinX();
  else if (point.GetX() > rect.GetMaxX()) dx = point.GetX() - rect.GetMaxX();
  if (point.GetY() < rect.GetMinY()) dy = point.GetY() - rect.GetMinY();
  else if (point.GetY() > rect.GetMaxY()) dy = point.GetY() - rect.GetMaxY();
  Offset(rect, dx, dy);
}

CRect WindowRectOf(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  return CRect(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
               static_cast<TCoord>(r.bottom));
}

}  // namespace

// Picks the style for a first float before any drag has set one. A null bar is accepted: the style
// reads as 0 and the last branch applies.
CDockContext::CDockContext(CControlBar* bar) : m_Bar(bar), m_DockSite(bar ? bar->m_DockSite.Get() : nullptr) {
  const uint32_t style = bar ? bar->GetBarStyle() : 0;
  if (style & CControlBar::BarSizeDynamic)
    m_MRUFloatStyle = style & (CControlBar::BarAlignTop | CControlBar::BarSizeDynamic);
  else if (style & CControlBar::BarOrientHorz)
    m_MRUFloatStyle = CControlBar::BarAlignTop | (style & CControlBar::BarFloatMulti);
  else
    m_MRUFloatStyle = CControlBar::BarAlignLeft | (style & CControlBar::BarFloatMulti);
}

// Passes 0, so neither the bar's entry nor a placeholder for it stays in that dock bar.
CDockContext::~CDockContext() {
  if (CControlBar* bar = m_Bar.Get())
    if (CDockBar* dockBar = bar->m_DockBar.Get()) dockBar->RemoveControlBar(bar, -1, 0);
}

// --- loops ---

void CDockContext::InitLoop() {
  // Pending paints are carried out first. A window that repainted under an inverted outline would
  // spoil the second inversion that has to erase it.
  MSG message{};
  while (::PeekMessageW(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&message);
  if (!m_Bar) return;
  // The styles are copied once, so the whole loop judges docking by the values at its start.
  m_DockStyle = m_Bar->m_DockStyle;
  m_Style = m_Bar->GetBarStyle() & CControlBar::BarAlignAny;
  m_Flip = false;
  m_ForceFrame = false;
  const HWND desktop = ::GetDesktopWindow();
  if (!CWindow::FromHandle(desktop)) {
    CPtr<CWindow> window(new CWindow);
    window->Attach(desktop);
  }
  // The canvas draws on the desktop window, so the outlines use screen coordinates. EndFeedback
  // has to give its device context back.
  if (!m_Canvas) {
    m_Canvas = new CCanvas;
    m_Canvas->AttachToDevice(static_cast<uint32_t>(::GetDCEx(desktop, 0, DCX_WINDOW | DCX_CACHE)), false, false,
                             false);
  }
}

// Giving up the capture also ends the loop in Track, which runs only while the bar's window holds
// it.
void CDockContext::CancelLoop() {
  ::ReleaseCapture();
  EndFeedback();
}

void CDockContext::EndFeedback() {
  // The outline must be erased while the canvas still exists. On a second call the remembered rect
  // is empty and the canvas is gone, so nothing is drawn.
  DrawFocusRect(true);
  if (CWindow* desktop = CWindow::FromHandle(::GetDesktopWindow())) desktop->UnlockUpdate();
  if (m_Canvas) {
    // The handle is read before Release, because ReleaseDC still needs it afterwards.
    const auto dc = static_cast<HDC>(m_Canvas->GetDevice());
    m_Canvas->Release(false);
    ::ReleaseDC(::GetDesktopWindow(), dc);
    m_Canvas = nullptr;
  }
}

// Prepares one rect for each way the bar may land: docked horizontally, docked vertically, and
// floating in either shape. Does not return until the tracking loop has ended.
void CDockContext::StartDrag(CPoint point) {
  if (!m_Bar) return;
  m_Dragging = true;
  InitLoop();
  CControlBar* bar = m_Bar.Get();
  const CRect rect = WindowRectOf(bar->GetHandle());
  m_LastPoint = point;
  const CPoint origin(rect.GetMinX(), rect.GetMinY());
  const uint32_t style = bar->GetBarStyle();
  const bool horizontal = (style & CControlBar::BarOrientHorz) != 0;
  if (style & CControlBar::BarSizeDynamic) {
    m_DragHorz = RectAt(origin, bar->CalcDynamicLayout(0, CControlBar::LayoutHorz | CControlBar::LayoutHorzDock));
    m_DragVert = RectAt(origin, bar->CalcDynamicLayout(0, CControlBar::LayoutVertDock));
    m_FrameDragHorz = RectAt(origin, bar->CalcDynamicLayout(0, CControlBar::LayoutHorz | CControlBar::LayoutMRUWidth));
    // A dynamic bar floats at its last used width whichever way it was docked, so both floating
    // outlines are the same.
    m_FrameDragVert = m_FrameDragHorz;
  } else if (style & CControlBar::BarSizeFixed) {
    m_DragHorz = RectAt(origin, bar->CalcDynamicLayout(-1, CControlBar::LayoutHorz | CControlBar::LayoutHorzDock));
    m_DragVert = RectAt(origin, bar->CalcDynamicLayout(-1, CControlBar::LayoutVertDock));
    m_FrameDragHorz = m_DragHorz;
    m_FrameDragVert = m_DragVert;
  } else if (horizontal) {
    const CSize other = bar->CalcDynamicLayout(-1, CControlBar::LayoutVertDock);
    m_DragHorz = rect;
    // The turned shape is centred on the pointer. For a bar 200 wide and 30 high grabbed at x 150,
    // it starts at 150 - 15 = 135.
    m_DragVert = RectAt(CPoint(static_cast<TCoord>(point.GetX() - rect.GetHeight() / 2), rect.GetMinY()), other);
    m_FrameDragHorz = m_DragHorz;
    m_FrameDragVert = m_DragVert;
  } else {
    const CSize other = bar->CalcDynamicLayout(-1, CControlBar::LayoutHorz | CControlBar::LayoutHorzDock);
    m_DragVert = rect;
    m_DragHorz = RectAt(CPoint(rect.GetMinX(), static_cast<TCoord>(point.GetY() - rect.GetWidth() / 2)), other);
    m_FrameDragHorz = m_DragHorz;
    m_FrameDragVert = m_DragVert;
  }
  // The floating outlines go through the mini frame's border calculation and then lose 2 on the
  // left and right and 1 at the top and bottom.
  for (CRect* frame : {&m_FrameDragHorz, &m_FrameDragVert}) {
    CMiniFrameWindow::CalcBorders(frame, kFeedbackFrameStyle, 0);
    Inflate(*frame, -2, -1);
  }
  // A shape of another size may miss the pointer, so each is shifted under it. Move shifts all
  // four by the same amount, which keeps them there.
  for (CRect* each : {&m_DragHorz, &m_DragVert, &m_FrameDragHorz, &m_FrameDragVert}) Contain(*each, point);
  m_OverDockStyle = CanDock();
  // The point has not changed, so nothing moves; the call draws the first outline before the loop
  // waits for messages.
  Move(point);
  Track();
}

void CDockContext::Move(CPoint point) {
  const int dx = point.GetX() - m_LastPoint.GetX(), dy = point.GetY() - m_LastPoint.GetY();
  for (CRect* each : {&m_DragHorz, &m_DragVert, &m_FrameDragHorz, &m_FrameDragVert}) Offset(*each, dx, dy);
  m_LastPoint = point;
  // A forced frame reports no side, which makes both the outline and EndDrag take the floating
  // case.
  m_OverDockStyle = m_ForceFrame ? 0 : CanDock();
  DrawFocusRect(false);
}

// Returns the side bits the bar would dock on, or 0 to float. The bar's own orientation is tried
// first, swapped if m_Flip is set, and the other one only when it is not.
uint32_t CDockContext::CanDock() {
  CFrameWindow* site = m_DockSite.Get();
  if (!site) return 0;
  bool horizontal = (m_Style & CControlBar::BarOrientHorz) != 0;
  if (m_Flip) horizontal = !horizontal;
  uint32_t answer = 0;
  if (horizontal && (m_DockStyle & kHorzSides))
    answer = site->CanDock(m_DragHorz, m_DockStyle & ~kVertSides);
  else if (m_DockStyle & kVertSides)
    answer = site->CanDock(m_DragVert, m_DockStyle & ~kHorzSides);
  if (!m_Flip) {
    // The bar turns only if both its shapes get the same answer from the site. A vertical bar
    // dragged to the top docks there once its tall and its wide rect both report that side; if
    // just one does, it goes on floating.
    if (!answer && (m_DockStyle & kHorzSides)) {
      const uint32_t a = site->CanDock(m_DragVert, m_DockStyle & ~kVertSides);
      const uint32_t b = site->CanDock(m_DragHorz, m_DockStyle & ~kVertSides);
      answer = a == b ? b : 0;
    }
    if (!answer && (m_DockStyle & kVertSides)) {
      const uint32_t a = site->CanDock(m_DragHorz, m_DockStyle & ~kHorzSides);
      const uint32_t b = site->CanDock(m_DragVert, m_DockStyle & ~kHorzSides);
      answer = a == b ? b : 0;
    }
  }
  return answer;
}

// Asks the site again with the shape that fits the side, this time to receive the dock bar. Null
// comes back if the site is gone, the side is 0 or the site fills in nothing.
CDockBar* CDockContext::GetDockBar(uint32_t side) {
  CFrameWindow* site = m_DockSite.Get();
  CDockBar* dockBar = nullptr;
  if (!site || !side) return nullptr;
  if (side & kHorzSides)
    site->CanDock(m_DragHorz, side & ~kVertSides, &dockBar);
  else if (side & kVertSides)
    site->CanDock(m_DragVert, side & ~kHorzSides, &dockBar);
  return dockBar;
}

void CDockContext::DrawFocusRect(bool remove) {
  CRect rect;
  // The comparison works as an exclusive or: a horizontal bar that is flipped floats vertically,
  // and a vertical one horizontally.
  const bool floatsHorz = ((m_Style & CControlBar::BarOrientHorz) != 0) != m_Flip;
  if (m_OverDockStyle & kHorzSides)
    rect = m_DragHorz;
  else if (m_OverDockStyle & kVertSides)
    rect = m_DragVert;
  else
    rect = floatsHorz ? m_FrameDragHorz : m_FrameDragVert;
  Inflate(rect, 2, 2);
  // Inverting the same pixels twice restores them, so drawing and erasing are the same call. An
  // empty rect is skipped, which covers the first call, when there is no old outline.
  const auto invert = [this](const CRect& r) {
    if (!m_Canvas || (r.GetWidth() == 0 && r.GetHeight() == 0)) return;
    const int l = r.GetMinX(), t = r.GetMinY(), rt = r.GetMaxX(), b = r.GetMaxY();
    m_Canvas->PatBlt(l, t, rt, t + 2, CBitmap::kPatInvert);
    m_Canvas->PatBlt(rt - 2, t, rt, b, CBitmap::kPatInvert);
    m_Canvas->PatBlt(l, b - 2, rt, b, CBitmap::kPatInvert);
    m_Canvas->PatBlt(l, t, l + 2, b, CBitmap::kPatInvert);
  };
  // The new outline is drawn and the previous one then inverted away. Where the rect has not
  // changed, both would cancel out, yet it is remembered as drawn.
  if (!remove) invert(rect);
  invert(m_FocusRect);
  m_FocusRect = remove ? CRect() : rect;
}

void CDockContext::UpdateState(bool* flag, bool value) {
  // A value that is already set changes nothing, so a key that repeats while held down causes no
  // redraw.
  if (!flag || *flag == value) return;
  *flag = value;
  // A flip needs permission for both horizontal and vertical sides; a bar limited to one of them
  // drops it at once.
  if (m_Flip && !((m_DockStyle & kHorzSides) && (m_DockStyle & kVertSides))) m_Flip = false;
  m_OverDockStyle = m_ForceFrame ? 0 : CanDock();
  DrawFocusRect(false);
}

// Returns true only when the button was released and the drag or resize carried out. Every exit
// passes through EndFeedback, so no outline stays on the screen.
bool CDockContext::Track() {
  if (!m_Bar) return false;
  const HWND barWindow = m_Bar->GetHandle();
  // Another window holds the capture: the loop does not start and leaves no feedback
  // behind; the capture stays with its holder.
  if (::GetCapture()) {
    EndFeedback();
    return false;
  }
  ::SetCapture(barWindow);
  while (::GetCapture() == barWindow) {
    MSG message{};
    // Zero means WM_QUIT was taken from the queue. It is posted again so that the outer message
    // loop ends as well.
    if (!::GetMessageW(&message, 0, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      CancelLoop();
      return false;
    }
    switch (message.message) {
      case WM_KEYDOWN:
        if (m_Dragging) OnKey(static_cast<int>(message.wParam), true);
        // Escape reaches OnKey first during a drag, and then cancels without docking or floating
        // the bar.
        if (message.wParam == VK_ESCAPE) {
          CancelLoop();
          return false;
        }
        break;
      case WM_KEYUP:
        if (m_Dragging) OnKey(static_cast<int>(message.wParam), false);
        break;
      case WM_MOUSEMOVE: {
        // message.pt is in screen coordinates like the drag rects; the position in lParam would be
        // relative to a window.
        const CPoint at(static_cast<TCoord>(message.pt.x), static_cast<TCoord>(message.pt.y));
        if (m_Dragging)
          Move(at);
        else
          Stretch(at);
        break;
      }
      case WM_LBUTTONUP:
        if (m_Dragging)
          EndDrag();
        else
          EndResize();
        return true;
      case WM_RBUTTONDOWN:
        CancelLoop();
        return false;
      default:
        ::DispatchMessageW(&message);
        break;
    }
  }
  // Reached when another window took the capture, which counts as a cancel.
  CancelLoop();
  return false;
}

void CDockContext::EndDrag() {
  // The outline goes before any window moves, since erasing relies on the pixels beneath it being
  // unchanged. m_OverDockStyle and the rects survive this call and decide what follows.
  CancelLoop();
  CFrameWindow* site = m_DockSite.Get();
  CControlBar* bar = m_Bar.Get();
  if (!site || !bar) return;
  const bool floatsHorz = ((m_Style & CControlBar::BarOrientHorz) != 0) != m_Flip;
  if (m_OverDockStyle) {
    CDockBar* dockBar = GetDockBar(m_OverDockStyle);
    CRect rect = (m_OverDockStyle & kVertSides) ? m_DragVert : m_DragHorz;
    if (dockBar) {
      const auto id = static_cast<uint32_t>(::GetDlgCtrlID(dockBar->GetHandle()));
      // Only dock bars with IDs in this range are remembered. After docking elsewhere the older ID
      // and position stay in force.
      if (id >= 0xE81B && id <= 0xE81E) {
        m_MRUDockID = id;
        m_MRUDockPos = rect;
        // The position is stored relative to the dock bar, so it stays right when the frame moves;
        // ToggleDocking converts it back.
        dockBar->ScreenToClient(&m_MRUDockPos);
      }
    }
    const RECT r{rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY()};
    site->DockControlBar(bar, dockBar, &r);
    site->RecalcLayout(true);
  } else if (floatsHorz) {
    m_MRUFloatStyle = CControlBar::BarAlignTop | (m_DockStyle & CControlBar::BarFloatMulti);
    // The corner of the outline including its frame is kept, not that of the bar inside it.
    m_MRUFloatPos = CPoint(m_FrameDragHorz.GetMinX(), m_FrameDragHorz.GetMinY());
    site->FloatControlBar(bar, m_MRUFloatPos, m_MRUFloatStyle);
  } else {
    m_MRUFloatStyle = CControlBar::BarAlignLeft | (m_DockStyle & CControlBar::BarFloatMulti);
    m_MRUFloatPos = CPoint(m_FrameDragVert.GetMinX(), m_FrameDragVert.GetMinY());
    site->FloatControlBar(bar, m_MRUFloatPos, m_MRUFloatStyle);
  }
}

void CDockContext::StartResize(int hitTest, CPoint point) {
  if (!m_Bar) return;
  m_Dragging = false;
  InitLoop();
  CControlBar* bar = m_Bar.Get();
  const CRect rect = WindowRectOf(bar->GetHandle());
  m_LastPoint = point;
  m_HitTest = hitTest;
  const CSize size = bar->CalcDynamicLayout(0, CControlBar::LayoutHorz | CControlBar::LayoutMRUWidth);
  // In a resize, m_DragHorz is the rect the pointer asks for, m_DragVert the one the bar accepts,
  // and m_FrameDragHorz the accepted rect with its frame.
  m_DragHorz = m_DragVert = m_FrameDragHorz = RectAt(CPoint(rect.GetMinX(), rect.GetMinY()), size);
  CMiniFrameWindow::CalcBorders(&m_FrameDragHorz, kFeedbackFrameStyle, 0);
  Inflate(m_FrameDragHorz, -2, -1);
  // Holds no place but the total border size: a frame of 210 by 130 around a bar of 200 by 100
  // gives 10 by 30.
  m_FrameDragVert = CRect(0, 0, static_cast<TCoord>(m_FrameDragHorz.GetWidth() - m_DragVert.GetWidth()),
                          static_cast<TCoord>(m_FrameDragHorz.GetHeight() - m_DragVert.GetHeight()));
  m_OverDockStyle = 0;
  Stretch(point);
  Track();
}

void CDockContext::Stretch(CPoint point) {
  CControlBar* bar = m_Bar.Get();
  if (!bar) return;
  const int dx = point.GetX() - m_LastPoint.GetX(), dy = point.GetY() - m_LastPoint.GetY();
  int length = 0;
  uint32_t mode = CControlBar::LayoutHorz;
  const auto set = [](CRect& r, int left, int top, int right, int bottom) {
    r.SetValue(static_cast<TCoord>(left), static_cast<TCoord>(top), static_cast<TCoord>(right),
               static_cast<TCoord>(bottom), false);
  };
  // The asked rect follows the pointer even if the bar settles on another size. If 205 was asked
  // for and the bar took 200, a further 10 to the right asks for 215 and not 210.
  CRect& requested = m_DragHorz;
  if (m_HitTest == kHitLeft || m_HitTest == kHitRight) {
    if (m_HitTest == kHitLeft)
      set(requested, requested.GetMinX() + dx, requested.GetMinY(), requested.GetMaxX(), requested.GetMaxY());
    else
      set(requested, requested.GetMinX(), requested.GetMinY(), requested.GetMaxX() + dx, requested.GetMaxY());
    length = requested.GetMaxX() - requested.GetMinX();
  } else {
    // For the other edges the length is a height, and this bit tells the layout so.
    mode |= CControlBar::LayoutLengthY;
    if (m_HitTest == kHitTop)
      set(requested, requested.GetMinX(), requested.GetMinY() + dy, requested.GetMaxX(), requested.GetMaxY());
    else
      set(requested, requested.GetMinX(), requested.GetMinY(), requested.GetMaxX(), requested.GetMaxY() + dy);
    length = requested.GetMaxY() - requested.GetMinY();
  }
  // Dragging an edge past the opposite one gives a negative length. It is cut to 0, as other
  // callers pass -1 with a meaning of its own.
  if (length < 0) length = 0;
  const CSize size = bar->CalcDynamicLayout(length, mode);
  const int borderW = m_FrameDragVert.GetWidth(), borderH = m_FrameDragVert.GetHeight();
  CRect temp = m_FrameDragHorz;
  const CRect desktop = WindowRectOf(::GetDesktopWindow());
  const auto meets = [&desktop](const CRect& r) {
    return r.GetMinX() < desktop.GetMaxX() && desktop.GetMinX() < r.GetMaxX() && r.GetMinY() < desktop.GetMaxY() &&
           desktop.GetMinY() < r.GetMaxY();
  };
  CRect& actual = m_DragVert;
  // The corner opposite the dragged edge stays fixed. Dragging the left edge with the frame's
  // right at 500, a layout 200 wide and borders of 10 puts the left at 290.
  if (m_HitTest == kHitLeft || m_HitTest == kHitTop) {
    set(temp, temp.GetMaxX() - (size.GetWidth() + borderW), temp.GetMaxY() - (size.GetHeight() + borderH),
        temp.GetMaxX(), temp.GetMaxY());
    // A rect wholly off the desktop is not taken over, and the last one that met it stays.
    if (meets(temp)) {
      set(actual, actual.GetMaxX() - size.GetWidth(), actual.GetMaxY() - size.GetHeight(), actual.GetMaxX(),
          actual.GetMaxY());
      set(m_FrameDragHorz, temp.GetMinX(), temp.GetMinY(), m_FrameDragHorz.GetMaxX(), m_FrameDragHorz.GetMaxY());
    }
  } else {
    set(temp, temp.GetMinX(), temp.GetMinY(), temp.GetMinX() + size.GetWidth() + borderW,
        temp.GetMinY() + size.GetHeight() + borderH);
    if (meets(temp)) {
      set(actual, actual.GetMinX(), actual.GetMinY(), actual.GetMinX() + size.GetWidth(),
          actual.GetMinY() + size.GetHeight());
      set(m_FrameDragHorz, m_FrameDragHorz.GetMinX(), m_FrameDragHorz.GetMinY(), temp.GetMaxX(), temp.GetMaxY());
    }
  }
  m_LastPoint = point;
}

void CDockContext::EndResize() {
  CancelLoop();
  CControlBar* bar = m_Bar.Get();
  CFrameWindow* site = m_DockSite.Get();
  if (!bar || !site) return;
  // Only now is the size committed to the bar; the calls during the drag left out LayoutCommit.
  // The accepted width is passed, and the height follows from the layout.
  bar->CalcDynamicLayout(m_DragVert.GetWidth(), CControlBar::LayoutHorz | CControlBar::LayoutCommit);
  site->FloatControlBar(bar, CPoint(m_FrameDragHorz.GetMinX(), m_FrameDragHorz.GetMinY()),
                        CControlBar::BarAlignTop | CControlBar::BarSizeDynamic |
                            (m_DockStyle & CControlBar::BarFloatMulti));
}

void CDockContext::ToggleDocking() {
  CControlBar* bar = m_Bar.Get();
  CFrameWindow* site = m_DockSite.Get();
  if (!bar || !site) return;
  if (bar->IsFloating()) {
    // A bar with no permitted side cannot dock and stays floating.
    if (!(bar->m_DockStyle & CControlBar::BarAlignAny)) return;
    CRect rect = m_MRUDockPos;
    CDockBar* dockBar = nullptr;
    // Without a remembered dock bar, or if the ID no longer leads to one, dockBar stays null and
    // the rect is passed on unconverted.
    if (m_MRUDockID) {
      CControlBar* found = site->GetControlBar(m_MRUDockID);
      // The check must come before the cast, because the ID lookup can return other kinds of bar.
      if (found && found->IsDockBar()) {
        dockBar = static_cast<CDockBar*>(found);
        dockBar->ClientToScreen(&rect);
      }
    }
    const RECT r{rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY()};
    site->ReDockControlBar(bar, dockBar, &r);
    site->RecalcLayout(true);
    return;
  }
  CPoint point = m_MRUFloatPos;
  // A negative coordinate is taken as no remembered position. The bar then floats where it was
  // last docked, converted from its parent window's coordinates to the screen.
  if (point.GetX() < 0 || point.GetY() < 0) {
    POINT p{m_MRUDockPos.GetMinX(), m_MRUDockPos.GetMinY()};
    ::ClientToScreen(::GetParent(bar->GetHandle()), &p);
    point = CPoint(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
  }
  site->FloatControlBar(bar, point, m_MRUFloatStyle);
}

}  // namespace gnx
