// Window creation: the kind's styles, the toolkit's window classes, the plain
// top-level window's size on the handheld's screen, and the pending window.
#include <cstdio>
#include <map>
#include <typeindex>

#include "gnxforms/substitutes.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include "library/seams.h"
#include "platform/gdi/object.h"
#include "platform/metrics.h"
#include "platform/screen.h"
#include "window/registries.h"

namespace gnx {

namespace forms {

// Turns a window object's settings into a live platform window and binds the two. The Create
// overloads choose style bits from the kind, DoCreateWnd fills the creation record,
// PreCreateWindow may change or refuse it, and the class name is settled before CreateWindowExW
// runs with the object marked as pending. The handle, the map entry and the font follow once the
// window exists. The style helpers read and write that live window, so they need a handle.
TSipQuery g_SipQuery = &SHSipInfo;

namespace {

// One number per C++ class, stable for the run.
uint32_t ClassNumber(const std::type_info& type) {
  static std::map<std::type_index, uint32_t> numbers;
  // The number offered is the map's size before insertion plus one, so the first class gets 1 and
  // the second 2. For a class already present emplace changes nothing and the old number comes
  // back.
  const auto [it, added] = numbers.emplace(type, static_cast<uint32_t>(numbers.size() + 1));
  (void)added;
  return it->second;
}

void ApplyBorder(int64_t& style, int64_t& exStyle, TBorderStyle border, bool withDialogFrame) {
  // kNoBorder clears bits and the other cases only add them, so a second pass over the same style
  // is harmless. A pop-up's 0x90C00000 without WS_BORDER (0x00800000) becomes 0x90400000.
  switch (border) {
    case kNoBorder:
      style &= ~static_cast<int64_t>(WS_BORDER);
      exStyle &= ~static_cast<int64_t>(WS_EX_STATICEDGE);
      break;
    case kStaticEdge: exStyle |= WS_EX_STATICEDGE; break;
    case kSizingBorder: style |= WS_BORDER | WS_THICKFRAME; break;
    case kThinBorder: style |= WS_BORDER; break;
    case kDialogFrame:
      if (withDialogFrame) style |= WS_DLGFRAME;
      break;
  }
}

}  // namespace
}  // namespace forms

bool CWindow::Create(const char16_t* name, const CRect* rect, HWND parent, int32_t id, TWindowStyle kind,
                     TBorderStyle border) {
  m_WindowStyle = kind;
  m_BorderStyle = border;
  const uint32_t style = kind == kPopupWindow ? 0x90C00000u : kind == kChildWindow ? 0x50000000u : 0x10000000u;
  return DoCreateWnd(style, 0, nullptr, name, rect, parent, id, border);
}

bool CWindow::Create(const char16_t* name, const CRect* rect, CWindow* parent, int32_t id, TWindowStyle kind,
                     TBorderStyle border) {
  m_WindowStyle = kind;
  m_BorderStyle = border;
  // Pop-ups made through a parent object carry one bit more (0x00080000, WS_SYSMENU) than those
  // made through a parent handle.
  const uint32_t style = kind == kPopupWindow ? 0x90C80000u : kind == kChildWindow ? 0x50000000u : 0x10000000u;
  return DoCreateWnd(style, 0, nullptr, name, rect, parent, id, border);
}

void CWindow::DestroyWindow() {
  if (IsValidWindow()) ::DestroyWindow(m_Handle);
}

bool CWindow::DoCreateWnd(int64_t style, int64_t exStyle, const char16_t* className, const char16_t* windowName,
                          const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  // The dialog frame is added on this path only; the handle overload applies the border again
  // without it, which leaves the bit set here alone.
  forms::ApplyBorder(style, exStyle, border, true);
  m_Parent = parent;
  return DoCreateWnd(style, exStyle, className, windowName, rect, GetHandle(parent), id, border);
}

bool CWindow::DoCreateWnd(int64_t style, int64_t exStyle, const char16_t* className, const char16_t* windowName,
                          const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  // One object holds one window at a time, so a second creation is refused before the list or the
  // id is touched.
  if (IsValidWindow()) return false;
  CString cls(className ? className : u"");
  forms::ApplyBorder(style, exStyle, border, false);
  // A pop-up is a top-level window from here on; a creation that fails takes it out
  // again, so no modal loop meets an object without a window.
  const bool listed = (style & WS_POPUP) && !IsInTopLevelWindows(this);
  if (listed) AddToTopLevelWindows(this);
  // Takes out only an entry this call made; an object that was listed beforehand stays listed.
  const auto fail = [&] {
    if (listed) DeleteFromTopLevelWindows(this);
    return false;
  };

  CREATESTRUCTW cs{};
  cs.dwExStyle = static_cast<DWORD>(exStyle);
  cs.lpszClass = cls.GetBuffer();
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(static_cast<uint32_t>(style));
  // Edges become a position and an extent: a rectangle from (10, 20) to (110, 70) gives x 10, y
  // 20, cx 100, cy 50.
  if (rect) {
    cs.x = rect->GetMinX();
    cs.y = rect->GetMinY();
    cs.cx = rect->GetMaxX() - rect->GetMinX();
    cs.cy = rect->GetMaxY() - rect->GetMinY();
  } else {
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
  }
  cs.hwndParent = parent;
  cs.hInstance = GetInstanceHandle();
  m_ID = id;
  // hMenu carries the control id of a child window; -1 stands for no id and leaves the field zero.
  if (id != -1) cs.hMenu = static_cast<HMENU>(id);

  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return fail();
  }
  // PreCreateWindow may have pointed the record at another name, so the string takes a copy and
  // owns the text used from here on.
  if (cs.lpszClass && !cls.IsEqual(cs.lpszClass, true)) cls = cs.lpszClass;
  WNDCLASSW existing{};
  if (cls.IsEmpty() || !::GetClassInfoW(GetInstanceHandle(), cls.GetBuffer(), &existing)) {
    cls = WinRegisterWndClass(cls.GetBuffer(), CS_DBLCLKS, GetArrowCursor(),
                              static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)), 0);
  }
  cs.lpszClass = cls.GetBuffer();
  const HMENU idOrMenu = cs.hMenu;
  if (!RegisterWceClass(cs)) {
    PostNcDestroy();
    return fail();
  }

  if (!(cs.style & (WS_CHILD | WS_POPUP))) {
    // A plain top-level window takes the screen that the input panel and, while the
    // panel is down, the menu bar leave free.
    cs.x = cs.y = CW_USEDEFAULT;
    SIPINFO info{};
    info.cbSize = kSipInfoSize32;
    // When the query fails, the size from the rectangle or the default stands, though the position
    // has already been reset.
    if (!forms::g_SipQuery(SPI_GETSIPINFO, 0, &info, 0)) {
      gnxsys::CException::Debug(u"Warning: Can't get the SIP Info.");
    } else {
      const RECT& desktop = info.rcVisibleDesktop;
      cs.cx = desktop.right - desktop.left;
      // With a desktop from 26 to 294 and a menu bar of 26, the height is 242 while the panel is
      // down. With the panel up nothing is taken off for the bar.
      cs.cy = desktop.bottom - desktop.top - ((info.fdwFlags & SIPF_ON) ? 0 : ::GetSystemMetrics(SM_CYMENU));
    }
  }

  // The platform sends messages before CreateWindowExW returns, when this function has not yet
  // bound the handle, so the object has to be pending first.
  SetPendingWindow(this);
  m_Parent = FromHandle(parent);
  const HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                      cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  FinishWceCreate(cs, hwnd, idOrMenu);
  if (!hwnd) return fail();
  ClearPendingWindow();
  SetHandle(hwnd);
  if (!FromHandle(hwnd)) AddToHandlesMap(hwnd, this);
  // WM_GETFONT answers 0 for a window that uses the system font; the canvas's font is then applied
  // instead.
  if (const auto font = static_cast<uint32_t>(::SendMessageW(hwnd, WM_GETFONT, 0, 0))) {
    m_Font.FromHandle(font, &m_Canvas);
  } else {
    m_Font.ApplyFont(m_Canvas.GetFont());
  }
  return true;
}

CString CWindow::WinRegisterWndClass(const char16_t* name, UINT classStyle, HCURSOR /*cursor*/, HBRUSH background,
                                     HICON icon) {
  CString cls(name ? name : u"");
  if (cls.IsEmpty()) {
    char text[24];
    // typeid of *this gives the derived class, so each C++ class gets a name of its own. The
    // number is in hexadecimal: the tenth class becomes GNX:a.
    std::snprintf(text, sizeof text, "GNX:%x", forms::ClassNumber(typeid(*this)));
    cls = text;
  }
  WNDCLASSW existing{};
  // A class that already exists is used as it is; the style, brush and icon passed in then have no
  // effect.
  if (::GetClassInfoW(GetInstanceHandle(), cls.GetBuffer(), &existing)) return cls;
  WNDCLASSW record{};
  record.style = classStyle;
  record.lpfnWndProc = &CWindow::WndProc;
  record.hInstance = GetInstanceHandle();
  record.hIcon = icon;
  record.hbrBackground = background;
  record.lpszClassName = cls.GetBuffer();
  ::RegisterClassW(&record);
  return cls;
}

bool CWindow::ModifyStyle(uint32_t remove, uint32_t add, uint32_t flags) {
  return MSWModifyStyle(m_Handle, GWL_STYLE, remove, add, flags);
}

bool CWindow::ModifyStyleEx(uint32_t remove, uint32_t add, uint32_t flags) {
  return MSWModifyStyle(m_Handle, GWL_EXSTYLE, remove, add, flags);
}

uint32_t CWindow::GetStyle() const { return static_cast<uint32_t>(::GetWindowLongW(m_Handle, GWL_STYLE)); }

uint32_t CWindow::GetExtendedStyle() const { return static_cast<uint32_t>(::GetWindowLongW(m_Handle, GWL_EXSTYLE)); }

void CWindow::SetTabStop(bool on) {
  if (on) {
    ModifyStyle(0, WS_TABSTOP);
  } else {
    ModifyStyle(WS_TABSTOP, 0);
  }
}

bool CWindow::GetTabStop() const { return (GetStyle() & WS_TABSTOP) != 0; }

}  // namespace gnx
