// The window object: construction, binding to platform windows, and the small
// window-level services of the core.
#include <string>
#include <vector>

#include "gnx/language_link.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "gnxsys/locale.h"
#include "gnxsys/module_resources.h"
#include "platform/focus.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/window_dc.h"
#include "platform/message_box.h"
#include "platform/painting.h"
#include "platform/rect.h"
#include "platform/shell.h"
#include "platform/window_position.h"
#include "window/registries.h"

namespace gnx {

GNX_MEMBER_TABLE(CWindow) { return {}; }  // its descriptor lists no fields

CWindow::CWindow()
    : m_Menu(0),
      m_PrevWndProc(nullptr),
      m_Handle(0),
      m_ID(-1),
      m_Parent(nullptr),
      m_Owner(nullptr),
      m_WindowStyle(0),
      m_HThumbSize(0),
      m_VThumbSize(0),
      m_Transparent(0),
      m_Captured(false),
      m_AutoDestroy(false),
      m_AutoLayout(false),
      m_Dying(false),
      m_BorderStyle(kNoBorder),
      m_Flags(0),
      m_BackgroundColor(0),
      m_ForegroundColor(0),
      m_WindowDC(0) {}

// Acts only while the window is alive and still in the handle map; otherwise the window is left
// untouched.
CWindow::~CWindow() {
  m_Dying = true;
  forms::TRegistries& r = forms::Registries();
  if (m_Handle && ::IsWindow(m_Handle) && r.m_Handles && r.m_Attached && r.m_Handles->GetAt(m_Handle)) {
    // Both the map lookup and the copy of the handle have to come before Detach, which removes the
    // map entry and sets m_Handle to 0.
    const bool attached = r.m_Attached->GetAt(m_Handle).Get() != nullptr;
    const HWND hwnd = m_Handle;
    Detach();
    // A window the toolkit made goes with its object; an attached foreign one stays.
    if (!attached && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  }
}

void CWindow::PostNcDestroy() { m_Canvas.Release(true); }

// --- binding ---

bool CWindow::Attach(HWND hwnd) {
  // Unbinding can drop map entries that hold this object, so a local hold keeps it alive until the
  // end.
  CPtr<CWindow> self(this);
  // Binding to the same window again changes nothing and reports false.
  if (m_Handle == hwnd) {
    ReleaseHold(self);
    return false;
  }
  // The earlier object must let go first: its Detach puts the window's own procedure back, and
  // SubclassWin below can then find it. Otherwise it would find the toolkit's procedure and this
  // object would have no fallback.
  if (CWindow* other = FromHandle(hwnd); other && other != this) other->Detach();
  if (IsValidWindow()) Detach();
  SetHandle(hwnd);
  SubclassWin(hwnd);
  // The device context taken here is held for the whole binding.
  m_WindowDC = ::GetDC(hwnd);
  m_Canvas.AttachToDevice(m_WindowDC, false, true, false);
  SetID(::GetDlgCtrlID(hwnd));
  AddToHandlesMap(hwnd, this);
  AddToAttachedMap(hwnd, this);
  if (const HWND parent = ::GetParent(hwnd)) {
    CWindow* object = FromHandle(parent);
    if (!object) {
      // The whole chain of ancestors gets objects.
      CPtr<CWindow> made(new CWindow);
      // Attach does the same for the next parent, so the recursion climbs until a window has no
      // parent or its parent already has an object. The handle map keeps the new object after this
      // local pointer is gone.
      made->Attach(parent);
      object = made.Get();
    }
    m_Parent = object;
  }
  ReleaseHold(self);
  return true;
}

// Undoes Attach. The procedure is put back and the canvas is taken off the device context while
// m_Handle and m_WindowDC are still set, because those steps and ReleaseDC need them.
void CWindow::Detach() {
  CPtr<CWindow> self(this);
  forms::TRegistries& r = forms::Registries();
  const HWND hwnd = m_Handle;
  forms::DeleteFromMap(r.m_Handles, hwnd);
  forms::DeleteFromMap(r.m_Attached, hwnd);
  DeleteFromTopLevelWindows(this);
  UnsubclassWin();
  m_Canvas.AttachToDevice(0, false, true, false);
  // For a window that is already destroyed m_Handle keeps its old value, which is why
  // IsValidWindow asks IsWindow and doesn't just test for 0.
  if (::IsWindow(hwnd)) {
    if (m_WindowDC) ::ReleaseDC(hwnd, m_WindowDC);
    m_Handle = 0;
  }
  m_WindowDC = 0;
  ReleaseHold(self);
}

void CWindow::SubclassWin(HWND hwnd) {
  PreSubclassWindow(hwnd);
  const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongW(hwnd, GWL_WNDPROC));
  if (current == &CWindow::WndProc) {
    // A window that runs the toolkit's procedure already (one the toolkit made, bound
    // to a new object) has no procedure of its own to fall back on: chaining to ours
    // would call itself for every message the object leaves.
    m_PrevWndProc = nullptr;
    return;
  }
  // Stored before the switch, so a message that arrives right after it already finds the procedure
  // to pass on to.
  m_PrevWndProc = current;
  ::SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindow::WndProc));
}

void CWindow::UnsubclassWin() {
  if (!::IsWindow(m_Handle)) {
    m_PrevWndProc = nullptr;
    return;
  }
  // Null marks a window whose procedure was the toolkit's from the start, so there is nothing to
  // put back.
  if (!m_PrevWndProc) return;
  // A procedure that replaced ours meanwhile is left alone.
  if (reinterpret_cast<WNDPROC>(::GetWindowLongW(m_Handle, GWL_WNDPROC)) == &CWindow::WndProc) {
    ::SetWindowLongW(m_Handle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_PrevWndProc));
    // Cleared only when ours was really removed. A procedure that was put on top may still call
    // ours, which then needs the old one.
    m_PrevWndProc = nullptr;
  }
}

// --- the object and its window ---

bool CWindow::IsValidWindow() const { return m_Handle != 0 && ::IsWindow(m_Handle); }

bool CWindow::IsVisible() const { return IsValidWindow() && ::IsWindowVisible(m_Handle); }

bool CWindow::IsEnabled() const { return IsValidWindow() && ::IsWindowEnabled(m_Handle); }

void CWindow::UpdateWindow() { ::UpdateWindow(m_Handle); }

void CWindow::SetID(int32_t id) {
  if (id == m_ID) return;
  m_ID = id;
  if (m_Handle) ::SetWindowLongW(m_Handle, GWL_ID, id);
}

// Null is ignored; RemoveChild is the way to clear m_Parent. The platform parent changes only when
// both windows exist and it differs, but m_Parent is set in any case.
void CWindow::SetParent(CWindow* parent) {
  if (!parent) return;
  if (m_Handle && parent->m_Handle && parent->m_Handle != ::GetParent(m_Handle)) ::SetParent(m_Handle, parent->m_Handle);
  m_Parent = parent;
}

LRESULT CWindow::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
  return IsValidWindow() ? ::SendMessageW(m_Handle, message, wParam, lParam) : 0;
}

LRESULT CWindow::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
  return IsValidWindow() ? ::PostMessageW(m_Handle, message, wParam, lParam) : 0;
}

// A null pointer is ignored, so stored data can be replaced but not cleared through this method.
void CWindow::SetClientData(void* data) {
  if (data) ::SetWindowLongW(m_Handle, GWL_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void* CWindow::GetClientData() const { return reinterpret_cast<void*>(::GetWindowLongW(m_Handle, GWL_USERDATA)); }

HMENU CWindow::GetMenu() const { return CeGetMenu(m_Handle); }

void CWindow::SetMenu(HMENU menu) { CeSetMenu(m_Handle, menu); }

// The menu is kept in the window object, not in the platform window, so a window without an object
// has none and CeSetMenu reports false for it.
HMENU CeGetMenu(HWND hwnd) {
  CWindow* window = CWindow::FromHandle(hwnd);
  return window ? window->GetMenuMember() : 0;
}

bool CeSetMenu(HWND hwnd, HMENU menu) {
  CWindow* window = CWindow::FromHandle(hwnd);
  if (!window) return false;
  window->SetMenuMember(menu);
  return true;
}

void CWindow::AddChild(CWindow* child) {
  if (child) child->SetParent(this);
}

// Only the object's link is cut; the platform window stays a child.
void CWindow::RemoveChild(CWindow* child) {
  if (child) child->m_Parent = nullptr;
}

namespace {

// Each child gets the message before its own children. With onlyBound a child without an object is
// skipped, but a deep walk still goes below it. The next sibling is looked up after the sending,
// so a child destroyed by its handler ends the walk at that level.
void SendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, bool deep, bool onlyBound) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!onlyBound) {
      ::SendMessageW(child, message, wParam, lParam);
    } else if (CWindow* object = CWindow::FromHandle(child)) {
      object->SendMessageW(message, wParam, lParam);
    }
    if (deep && ::GetWindow(child, GW_CHILD)) SendToDescendants(child, message, wParam, lParam, deep, onlyBound);
  }
}

}  // namespace

void CWindow::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, bool deep, bool onlyBound) {
  SendToDescendants(m_Handle, message, wParam, lParam, deep, onlyBound);
}

// Starts from the platform parent and then follows the objects' own parent links.
CWindow* CWindow::GetParentFrame() {
  if (!m_Handle) return nullptr;
  for (CWindow* w = FromHandle(::GetParent(m_Handle)); w; w = w->GetParent()) {
    if (w->IsFrameWindow()) return w;
  }
  return nullptr;
}

// Climbs from frame to frame, so a pane in a frame within another frame yields the outer one. Null
// means there is no frame at all, the window itself included.
CWindow* CWindow::GetTopLevelFrame() {
  if (!m_Handle) return nullptr;
  CWindow* frame = IsFrameWindow() ? this : GetParentFrame();
  while (frame) {
    CWindow* next = frame->GetParentFrame();
    if (!next) break;
    frame = next;
  }
  return frame;
}

// Compares the foreground window with the calling thread's active one; this object's own window
// plays no part.
bool CWindow::IsTopParentActive() { return ::GetForegroundWindow() == ::GetActiveWindow(); }

void CWindow::ActivateTopParent() {
  const HWND top = GetTopLevelParent(m_Handle);
  CWindow* foreground = FromHandle(::GetForegroundWindow());
  // Nothing to do when the foreground window is this one or one of its ancestors.
  if (foreground && (foreground == this || ::IsChild(foreground->m_Handle, m_Handle))) return;
  ::SetForegroundWindow(top);
}

bool CWindow::SipPreference(int state) { return ::SHSipPreference(m_Handle, static_cast<SIPSTATE>(state)) != 0; }

// --- process-wide services ---

HWND CWindow::GetTopLevelParent(HWND hwnd) {
  const HWND desktop = ::GetDesktopWindow();
  HWND current = hwnd;
  while (true) {
    const HWND parent = ::GetParent(current);
    // The desktop doesn't count as a parent. For a null window GetParent gives null, and null is
    // returned.
    if (!parent || parent == desktop) return current;
    current = parent;
  }
}

HWND CWindow::GetFocus() { return ::GetFocus(); }

CWindow* CWindow::FindFocus() { return MSWFindFocus(); }

void CWindow::GetWindowTextW(HWND hwnd, CString& text) {
  const auto length = static_cast<size_t>(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  // One more unit than the length for the terminating zero: "File" needs 5. The zero fill also
  // ends the string if the text has become shorter since it was measured.
  std::u16string buffer(length + 1, u'\0');
  ::SendMessageW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer.data()));
  text.SetBuffer(buffer.c_str());
}

HWND CWindow::WindowFromPoint(POINT point) { return ::WindowFromPoint(point); }

// Converts the caller's point to screen coordinates in place, so it comes back changed. Only
// direct children are tried, topmost first, and 0 means none was hit, even if the point lies in
// hwnd itself.
HWND CWindow::ChildWindowFromPointEx(HWND hwnd, POINT& point) {
  ::ClientToScreen(hwnd, &point);
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child) || !(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT r{};
    ::GetWindowRect(child, &r);
    if (::PtInRect(&r, point)) return child;
  }
  return 0;
}

void CWindow::DisplaySize(int& width, int& height) {
  const HDC dc = ::GetDC(0);
  width = ::GetDeviceCaps(dc, HORZRES);
  height = ::GetDeviceCaps(dc, VERTRES);
  ::ReleaseDC(0, dc);
}

void CWindow::GetDisplayResolution(int& x, int& y) {
  const HDC dc = ::GetDC(0);
  x = ::GetDeviceCaps(dc, LOGPIXELSX);
  y = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(0, dc);
}

int CWindow::MsgBox(const char16_t* text, const char16_t* caption, HWND owner, UINT type) {
  // Declared outside the branch because caption may point into it until the box closes.
  char16_t loaded[256] = {};
  if (!caption) {
    // The user's language, else the device's; a missing string leaves the caption empty.
    IUserLanguage* user = GetUserLanguage();
    const int32_t language = user ? user->GetGUILangID() : gnxsys::CLocale::GetUserDefaultLanguage();
    gnxsys::_LoadString(GetFormsModule(), 101, loaded, 256, language);
    caption = loaded;
  }
  return ::MessageBoxW(owner, text, caption, type);
}

// Builds a new list whose images have a grey shadow, in cells two pixels wider and higher. The
// caller owns the result and must destroy it; the source list stays as it is.
HIMAGELIST CWindow::CreateHotImages(HIMAGELIST list) {
  if (!list) return 0;
  int cx = 0, cy = 0;
  if (!ImageList_GetIconSize(list, &cx, &cy)) return 0;
  const int count = ImageList_GetImageCount(list);
  const int w = cx + 2, h = cy + 2;
  const HIMAGELIST hot = ImageList_Create(w, h, ILC_MASK | ILC_COLOR32, count, 0);
  if (!hot) return 0;
  const HDC dc = ::CreateCompatibleDC(0);
  const HDC shape_dc = ::CreateCompatibleDC(0);
  const HBITMAP shape = ::CreateCompatibleBitmap(0, cx, cy);
  const HGDIOBJ old_shape = ::SelectObject(shape_dc, shape);
  const HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
  for (int i = 0; i < count; ++i) {
    const HBITMAP bitmap = ::CreateCompatibleBitmap(0, w, h);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT all{0, 0, w, h};
    ::FillRect(dc, &all, white);
    // The image's shape: black where it is opaque.
    ImageList_Draw(list, i, shape_dc, 0, 0, ILD_MASK);
    for (int y = 0; y < cy; ++y) {
      for (int x = 0; x < cx; ++x) {
        // The shadow lies at offset 3 and the image at offset 1, so two pixels show at the right
        // and below. With cx 16 and w 18 the last column that casts a shadow is 14, since 15 + 3
        // would fall outside the cell.
        if (::GetPixel(shape_dc, x, y) == 0 && x + 3 < w && y + 3 < h) ::SetPixel(dc, x + 3, y + 3, 0x7F7F7F);
      }
    }
    ImageList_Draw(list, i, dc, 1, 1, ILD_TRANSPARENT);
    ::SelectObject(dc, old);
    // The bitmap must be out of the device context by now. White is the mask colour, so white
    // pixels of the image itself turn transparent along with the background. The list keeps its
    // own copy, so the bitmap can be deleted.
    ImageList_AddMasked(hot, bitmap, 0xFFFFFF);
    ::DeleteObject(bitmap);
  }
  ::SelectObject(shape_dc, old_shape);
  ::DeleteObject(shape);
  ::DeleteObject(white);
  ::DeleteDC(shape_dc);
  ::DeleteDC(dc);
  return hot;
}

}  // namespace gnx
