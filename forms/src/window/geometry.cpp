// The everyday members of a window: showing, focus, text, capture, parents and the
// geometry in screen and client coordinates, each a guarded wrapper over the platform
// window the object holds.
#include <string>

#include "gnx/message.h"
#include "gnxforms/window.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"
#include "platform/metrics.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

using W = CWindowEventEx;

// Stands for "leave this value as it is" in Move and SetWindowPos, so it cannot be used as a real
// coordinate or size.
constexpr int32_t kKeep = 0x7FFFFFFF;
// Longer texts are set without comparing, which keeps the buffer on the stack small.
constexpr int kMaxComparedText = 256;
constexpr int kShow = 5;  // SW_SHOW
constexpr int kHide = 0;  // SW_HIDE
// System commands of a floating window, and the key that cycles windows.
constexpr uint32_t SC_PREVWINDOW = 0xF040;
constexpr uint32_t SC_NEXTWINDOW = 0xF050;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr LPARAM VK_F6 = 0x75;

RECT ToRect(const CRect& r) { return RECT{r.GetMinX(), r.GetMinY(), r.GetMaxX(), r.GetMaxY()}; }
// Back to 16 bits: each coordinate cut.
void FromRect(const RECT& r, CRect& out) {
  out.SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
               static_cast<TCoord>(r.bottom), false);
}

// A given window takes precedence over the position code. Codes other than 1, 2 and 4, among them
// 0, mean the top.
HWND InsertAfter(CWindow* after, int32_t position) {
  if (after) return after->GetHandle();
  switch (position) {
    case 1: return HWND_BOTTOM;
    case 2: return HWND_NOTOPMOST;
    case 4: return HWND_TOPMOST;
    default: return HWND_TOP;
  }
}

}  // namespace

// --- showing, state and focus ---

void CWindow::SetFocus() {
  if (IsValidWindow()) ::SetFocus(m_Handle);
}

void CWindow::Enable(bool on) { ::EnableWindow(m_Handle, on ? TRUE : FALSE); }

// Showing also raises the window above its siblings; hiding leaves the order alone.
void CWindow::Show(bool show) {
  if (!IsValidWindow()) return;
  if (show) {
    ::ShowWindow(m_Handle, kShow);
    BringToFront();
  } else {
    ::ShowWindow(m_Handle, kHide);
  }
}

void CWindow::BringToFront() { ::BringWindowToTop(m_Handle); }

void CWindow::BringToBack() {
  ::SetWindowPos(m_Handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Destroys the window directly; no WM_CLOSE is sent from here.
void CWindow::Close() { DestroyWindow(); }

// Returns the object of the window that was active before, not of this one.
CWindow* CWindow::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_Handle)); }

CWindow* CWindow::GetLastActivePopup() { return FromHandle(::GetActiveWindow()); }

// Lets a floating window pass certain system commands to its top-level frame. True means the
// command is dealt with and needs no further processing.
bool CWindow::HandleFloatingSysCommand(uint32_t command, LPARAM parameter) {
  CWindow* frame = FromHandle(GetTopLevelParent(m_Handle));
  // The system uses the low four bits of the command itself, so they are masked off: 0xF063 is
  // treated as 0xF060.
  switch (command & ~0xFu) {
    case SC_PREVWINDOW:
    case SC_NEXTWINDOW:
      if ((parameter & 0xFFFF) == VK_F6 && frame) {
        frame->SetFocus();
        return true;
      }
      return false;
    case SC_CLOSE:
    case SC_KEYMENU:
      // SC_KEYMENU with a zero parameter carries no key and is not forwarded, yet it still counts
      // as dealt with.
      if ((command == SC_CLOSE || parameter != 0) && frame) {
        // The forwarded command may destroy this window or the focused one, so both handles are
        // copied first and tested afterwards; no member is used after the send. Focus is restored
        // last because activating a window can move it.
        const HWND self = m_Handle;
        const HWND focus = ::GetFocus();
        frame->SetActiveWindow();
        frame->SendMessageW(WM_SYSCOMMAND, command, parameter);
        if (::IsWindow(self)) ::SetActiveWindow(self);
        if (::IsWindow(focus)) ::SetFocus(focus);
      }
      return true;
    default:
      return false;
  }
}

bool CWindow::DoMessage(CMessage* message) {
  // Messages to a window go to its owner first.
  if (m_Owner && m_Owner->RunMessage(message)) return true;
  return CAnyObject::DoMessage(message);
}

// --- text and names ---

void CWindow::SetText(const char16_t* text) {
  // The handlers hear of the new text before the platform window gets it, so one that reads the
  // title still finds the old one.
  W::DoSetText(GetEventHandlers(), this, text);
  ::SetWindowTextW(m_Handle, text);
}

void CWindow::GetTitle(CString& text) { GetWindowTextW(m_Handle, text); }

// Skips the platform call when the window already shows the text, which avoids a needless
// WM_SETTEXT and redraw. Null is treated as the empty string.
void CWindow::SetWindowTextIfChanged(HWND hwnd, const char16_t* text) {
  const char16_t* given = text ? text : u"";
  const size_t length = std::char_traits<char16_t>::length(given);
  if (length <= kMaxComparedText) {
    // One unit more than the limit, for the terminator.
    char16_t current[kMaxComparedText + 1] = {};
    ::GetWindowTextW(hwnd, current, kMaxComparedText + 1);
    if (std::char_traits<char16_t>::length(current) == length &&
        std::char_traits<char16_t>::compare(current, given, length) == 0) {
      return;
    }
  }
  ::SetWindowTextW(hwnd, given);
}

void CWindow::SetName(const char16_t* text) {
  // Nothing else makes the name string: it is made on first use.
  if (!m_Name) m_Name = new CString;
  *m_Name = text ? text : u"";
}

// Makes an empty name if there is none yet and returns a copy, so changing the result does not
// rename the window.
CString CWindow::GetName() {
  if (!m_Name) m_Name = new CString;
  return CString(*m_Name);
}

// --- mouse capture ---

void CWindow::CaptureMouse() {
  // The flag makes a second call harmless and lets ReleaseMouse act only on a capture taken
  // through this object.
  if (!m_Handle || m_Captured) return;
  ::SetCapture(m_Handle);
  m_Captured = true;
}

void CWindow::ReleaseMouse() {
  if (!m_Captured) return;
  ::ReleaseCapture();
  m_Captured = false;
}

// --- parents ---

CWindow* CWindow::GetNonChildParent() {
  // Climbs from the window through its parents until one is not a child or has no parent. A window
  // that is not a child yields itself.
  if (!m_Handle) return nullptr;
  HWND h = m_Handle;
  while ((::GetWindowLongW(h, GWL_STYLE) & WS_CHILD) && ::GetParent(h)) h = ::GetParent(h);
  return FromHandle(h);
}

CWindow* CWindow::GetParentOwner() { return GetNonChildParent(); }

// Decided by membership in the toolkit's list of top-level windows, not by the window style.
bool CWindow::IsTopLevel() const { return IsInTopLevelWindows(this); }

// --- coordinates and sizes ---

void CWindow::ScreenToClient(CPoint* point) {
  if (!point) return;
  // The platform works in 32 bits; on the way back each coordinate is cut to TCoord.
  POINT p{point->GetX(), point->GetY()};
  ::ScreenToClient(m_Handle, &p);
  point->SetX(static_cast<TCoord>(p.x));
  point->SetY(static_cast<TCoord>(p.y));
}

void CWindow::ClientToScreen(CPoint* point) {
  if (!point) return;
  POINT p{point->GetX(), point->GetY()};
  ::ClientToScreen(m_Handle, &p);
  point->SetX(static_cast<TCoord>(p.x));
  point->SetY(static_cast<TCoord>(p.y));
}

void CWindow::ScreenToClient(TLongRect* rect) {
  if (!rect) return;
  // The two corners are converted separately and written back together.
  POINT a{rect->MinX, rect->MinY}, b{rect->MaxX, rect->MaxY};
  ::ScreenToClient(m_Handle, &a);
  ::ScreenToClient(m_Handle, &b);
  rect->Set(a.x, a.y, b.x, b.y);
}

void CWindow::ClientToScreen(TLongRect* rect) {
  if (!rect) return;
  POINT a{rect->MinX, rect->MinY}, b{rect->MaxX, rect->MaxY};
  ::ClientToScreen(m_Handle, &a);
  ::ClientToScreen(m_Handle, &b);
  rect->Set(a.x, a.y, b.x, b.y);
}

void CWindow::ScreenToClient(CRect* rect) {
  if (!rect) return;
  // Converts in 32 bits through the TLongRect overload and cuts to TCoord only at the end.
  TLongRect r;
  rect->GetValue(r);
  ScreenToClient(&r);
  rect->SetValue(static_cast<TCoord>(r.MinX), static_cast<TCoord>(r.MinY), static_cast<TCoord>(r.MaxX),
                 static_cast<TCoord>(r.MaxY), false);
}

void CWindow::ClientToScreen(CRect* rect) {
  if (!rect) return;
  TLongRect r;
  rect->GetValue(r);
  ClientToScreen(&r);
  rect->SetValue(static_cast<TCoord>(r.MinX), static_cast<TCoord>(r.MinY), static_cast<TCoord>(r.MaxX),
                 static_cast<TCoord>(r.MaxY), false);
}

void CWindow::GetClientRect(CRect* rect) const {
  // Without a valid window the caller's rectangle stays untouched, so it should be initialised
  // beforehand.
  if (!rect || !IsValidWindow()) return;
  RECT r{};
  ::GetClientRect(m_Handle, &r);
  FromRect(r, *rect);
}

void CWindow::GetWindowRect(CRect* rect) const {
  if (!rect) return;
  RECT r{};
  ::GetWindowRect(m_Handle, &r);
  FromRect(r, *rect);
}

// The right edge lies just outside the window, so the plain difference is the width: 100 to 500
// gives 400.
int CWindow::GetWindowWidth() const {
  RECT r{};
  ::GetWindowRect(m_Handle, &r);
  return r.right - r.left;
}

int CWindow::GetWindowHeight() const {
  RECT r{};
  ::GetWindowRect(m_Handle, &r);
  return r.bottom - r.top;
}

int CWindow::GetClientWidth() const {
  RECT r{};
  ::GetClientRect(m_Handle, &r);
  return r.right - r.left;
}

int CWindow::GetClientHeight() const {
  RECT r{};
  ::GetClientRect(m_Handle, &r);
  return r.bottom - r.top;
}

void CWindow::GetSize(int* width, int* height) const {
  RECT r{};
  // On a null pointer or a failed call neither output is written; the centring code sets its
  // variables to 0 first for that reason.
  if (!width || !height || !::GetWindowRect(m_Handle, &r)) return;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

// The window rectangle, in the parent's client coordinates for a window that is not
// top-level (the parent field's window, else the platform parent).
RECT CWindow::RectInParent() const {
  RECT r{};
  ::GetWindowRect(m_Handle, &r);
  if (IsTopLevel()) return r;
  const HWND parent = (m_Parent && m_Parent->m_Handle) ? m_Parent->m_Handle : ::GetParent(m_Handle);
  // With the parent's client origin at (100, 50) on screen, a window at (110, 70) comes out at
  // (10, 20).
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ScreenToClient(parent, &a);
  ::ScreenToClient(parent, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

void CWindow::GetPosition(int* x, int* y) const {
  const RECT r = RectInParent();
  // Either pointer may be null if only one coordinate is wanted.
  if (x) *x = r.left;
  if (y) *y = r.top;
}

void CWindow::Move(const CRect* rect, bool repaint) {
  if (!rect) return;
  // MoveWindow wants a position and a size, so the far edges are turned into width and height.
  const RECT r = ToRect(*rect);
  ::MoveWindow(m_Handle, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint ? TRUE : FALSE);
}

// Any argument may be kKeep and is then filled from the current rectangle. For a window inside a
// parent that rectangle is in the parent's client coordinates, the system MoveWindow expects for a
// child.
void CWindow::Move(int x, int y, int width, int height, bool repaint) {
  RECT r{};
  if (m_Parent && !IsTopLevel()) {
    r = RectInParent();
  } else {
    ::GetWindowRect(m_Handle, &r);
  }
  if (x == kKeep) x = r.left;
  if (y == kKeep) y = r.top;
  if (width == kKeep) width = r.right - r.left;
  if (height == kKeep) height = r.bottom - r.top;
  ::MoveWindow(m_Handle, x, y, width, height, repaint ? TRUE : FALSE);
}

bool CWindow::SetWindowPos(int x, int y, int cx, int cy, CWindow* after, int32_t position, uint32_t flags) {
  uint32_t extra = 0;
  // The platform flags cover only a whole pair. If just one of x and y, or of cx and cy, is kKeep,
  // the flag stays off and the missing value is read from the window rectangle.
  if (x == kKeep && y == kKeep) extra |= SWP_NOMOVE;
  if (cx == kKeep && cy == kKeep) extra |= SWP_NOSIZE;
  RECT r{};
  ::GetWindowRect(m_Handle, &r);
  if (x == kKeep) x = r.left;
  if (y == kKeep) y = r.top;
  if (cx == kKeep) cx = r.right - r.left;
  if (cy == kKeep) cy = r.bottom - r.top;
  return ::SetWindowPos(m_Handle, InsertAfter(after, position), x, y, cx, cy, flags | extra) != 0;
}

void CWindow::CenterOnScreen() {
  int screenWidth = 0, screenHeight = 0, width = 0, height = 0;
  DisplaySize(screenWidth, screenHeight);
  GetSize(&width, &height);
  // A 400 wide window on a 1920 wide screen gets x = 760. Both sizes are kKeep, so the size stays;
  // position 0 with no flags also brings the window to the top and activates it.
  SetWindowPos((screenWidth - width) / 2, (screenHeight - height) / 2, kKeep, kKeep, nullptr, 0, 0);
}

void CWindow::CenterOnParent() {
  CWindow* parent = m_Parent;
  // A top-level window is centred on the nearest top-level window up its parent chain, a child on
  // its direct parent. If there is none, the screen is used.
  if (IsTopLevel()) {
    while (parent && !parent->IsTopLevel()) parent = parent->m_Parent;
  }
  if (!parent) {
    CenterOnScreen();
    return;
  }
  int width = 0, height = 0, parentWidth = 0, parentHeight = 0;
  GetSize(&width, &height);
  if (IsTopLevel()) {
    parent->GetSize(&parentWidth, &parentHeight);
  } else {
    // A child: the parent's client size (nothing of the system centres a child).
    parentWidth = parent->GetClientWidth();
    parentHeight = parent->GetClientHeight();
  }
  // Half of the space left over: a 300 by 200 window in an 800 by 600 parent gets the offset (250,
  // 200). The offset is negative if the window is larger than the parent.
  POINT p{(parentWidth - width) / 2, (parentHeight - height) / 2};
  ::ClientToScreen(parent->m_Handle, &p);
  ::MoveWindow(m_Handle, p.x, p.y, width, height, TRUE);
}

// The nearest window with a layout does the work: one without passes the request to its parent,
// and it ends quietly if no layout is found. Positions are applied after the recalculation because
// they come from its outcome.
void CWindow::RecalcLayout(bool notify) {
  if (m_Layout) {
    m_Layout->Recalculate();
    m_Layout->SetWindowPositions();
  } else if (m_Parent) {
    m_Parent->RecalcLayout(notify);
  }
}

// --- frame metrics ---

int32_t CWindow::GetMenuCY() const { return GetMenu() ? ::GetSystemMetrics(SM_CYMENU) : 0; }

int32_t CWindow::GetCaptionCY() const {
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be present; a plain
  // non-zero test would report a caption for a window that has only a border.
  return (GetStyle() & WS_CAPTION) == WS_CAPTION ? ::GetSystemMetrics(SM_CYCAPTION) : 0;
}

// A window without the visible style gets the default TSize.
TSize CWindow::GetBorderSize() const {
  TSize size;
  const uint32_t style = GetStyle();
  if (!(style & WS_VISIBLE)) return size;
  // A sizing frame rules out the thin border, so it adds nothing here.
  if ((style & WS_BORDER) && !(style & WS_THICKFRAME)) {
    size = TSize(::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
  }
  // The client edge replaces the border size set above; the two are not added together.
  if (GetExtendedStyle() & WS_EX_CLIENTEDGE) {
    size = TSize(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
  }
  return size;
}

}  // namespace gnx
