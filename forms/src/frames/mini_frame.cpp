// Mini frames and the floating frame of docking bars.
#include "gnxforms/mini_frame.h"

#include "gnxforms/window_library.h"
#include "platform/focus.h"
#include "platform/metrics.h"

namespace gnx {

namespace {

constexpr uint32_t kThickFrame = 0x00040000;
constexpr uint32_t kCaptionBits = 0x00C00000;
constexpr uint32_t kToolWindow = 0x80;
constexpr uint32_t kClientEdge = 0x200;
// Either bit in the requested style makes PreCreateWindow add a sizing border.
constexpr uint32_t kSizingBits = 0x0200 | 0x0400;
constexpr uint32_t kBordersExStyle = 0x188;  // tool window, window edge, topmost
// Both floating styles contain 0x0200 and the caption bits, so PreCreateWindow gives them a thick
// frame and the tool window style. Both also contain 0x2000, which makes
// CFrameWindow::RecalcLayout fit the frame to its bars. Neither has the visible bit, so the frame
// is created hidden.
constexpr uint32_t kFloatingStyle = 0x80C83B00;
// Differs from kFloatingStyle only in lacking the bit 0x0800.
constexpr uint32_t kFloatingDynamicStyle = 0x80C83300;
// The platform's child and visible bits together.
constexpr uint32_t kDockBarChild = 0x50000000;
constexpr UINT kKeepPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr WPARAM kCloseCommand = 0xF060;
constexpr TBorderStyle kOwnBorder = static_cast<TBorderStyle>(5);

}  // namespace

// --- CMiniFrameWindow ---

GNX_BEGIN_MESSAGE_MAP(CMiniFrameWindow, CFrameWindow)
  GNX_ON_MESSAGE(WM_SYSCOMMAND, kSigSysCommand, OnSysCommand)
  GNX_ON_MESSAGE(WM_NCCREATE, kSigResultWL2, OnNcCreateMessage)
  GNX_ON_MESSAGE(kFloatStatusMessage, kSigResultWL2, OnFloatStatus)
  GNX_ON_MESSAGE(kQueryCenterWndMessage, kSigResultWL2, OnQueryCenterWnd)
GNX_END_MESSAGE_MAP()

CMiniFrameWindow::~CMiniFrameWindow() {
  // The window is destroyed while this object can still take its messages; a window left behind
  // would call into a dead object.
  if (IsValidWindow()) DestroyWindow();
}

bool CMiniFrameWindow::PreCreateWindow(CREATESTRUCTW& record) {
  if (record.style & kSizingBits) record.style |= kThickFrame;
  if (record.style & kCaptionBits) record.dwExStyle |= kToolWindow;
  CFrameWindow::PreCreateWindow(record);
  // Done last, so the client edge is gone even when the caller asked for it.
  record.dwExStyle &= ~kClientEdge;
  return true;
}

bool CMiniFrameWindow::CreateFrame(const char16_t* className, const char16_t* title, uint32_t style,
                                   const CRect* rect, CWindow* parent, uint32_t id) {
  return CreateFrameEx(0, className, title, style, rect, parent, id);
}

bool CMiniFrameWindow::CreateFrameEx(uint32_t exStyle, const char16_t* className, const char16_t* title,
                                     uint32_t style, const CRect* rect, CWindow* parent, uint32_t id) {
  // The frame's PreCreateWindow names its own class, so no class is registered here.
  (void)className;
  // A null title becomes an empty string.
  return DoCreateWnd(style, exStyle, u"GNXFrameOrView", title ? title : u"", rect, parent,
                     static_cast<int32_t>(id), kOwnBorder);
}

// Grows a client rectangle in place to the window rectangle around it, assuming no menu. The
// extended style is fixed, so the last parameter has no effect, and a null rectangle is ignored.
void CMiniFrameWindow::CalcBorders(CRect* rect, uint32_t style, uint32_t) {
  if (!rect) return;
  RECT r{rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY()};
  ::AdjustWindowRectEx(&r, style, FALSE, kBordersExStyle);
  rect->SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
                 static_cast<TCoord>(r.bottom), false);
}

void CMiniFrameWindow::OnSysCommand(WPARAM command, LPARAM lParam) {
  const bool popup = (GetStyle() & WS_POPUP) != 0;
  // GetKeyState is negative while a key is held down. Both keys must be down, and the frame must
  // follow its owner.
  const bool altF4 = (GetStyle() & kFollowOwner) && (::GetKeyState(0x73) < 0) && (::GetKeyState(VK_MENU) < 0);
  // The platform uses the low four bits of a system command itself, so they are masked off: 0xF063
  // still counts as close. An ordinary close skips the floating handler; a close by Alt+F4 on a
  // following frame goes to it first, and on to the base class if it is not handled.
  if (popup && ((command & 0xFFF0) != kCloseCommand || altF4)) {
    if (HandleFloatingSysCommand(static_cast<uint32_t>(command), lParam)) return;
  }
  CWindow::OnSysCommand(command, lParam);
}

bool CMiniFrameWindow::OnNcCreate(LPARAM createStruct) {
  if (!CWindow::OnNcCreate(createStruct)) return false;
  if (GetStyle() & kFollowOwner) {
    // A new frame that follows its owner should start with the caption its owner has. The owner
    // counts as active when its top-level window is in the foreground, or when a window owned by
    // that one is and answers the query with non-zero.
    const HWND top = GetTopLevelParent(GetHandle());
    const HWND foreground = ::GetForegroundWindow();
    bool active = top != 0 && foreground == top;
    // A popup of the owner that is active for its floating windows counts too.
    if (!active && foreground && top && ::GetWindow(foreground, GW_OWNER) == top)
      active = ::SendMessageW(foreground, kFloatStatusMessage, kFloatQuery, 0) != 0;
    SendMessageW(kFloatStatusMessage, active ? kFloatActivate : kFloatDeactivate, 0);
  }
  return true;
}

LRESULT CMiniFrameWindow::OnNcCreateMessage(WPARAM, LPARAM createStruct) { return OnNcCreate(createStruct) ? 1 : 0; }

// The flags are separate bits, so one message can show, enable and activate together. Where both
// bits of a pair are set, show, enable and activate win. The result is 1 only for a query to a
// frame that follows its owner.
LRESULT CMiniFrameWindow::OnFloatStatus(WPARAM flags, LPARAM) {
  const bool follows = (GetStyle() & kFollowOwner) != 0;
  const LRESULT result = (follows && (flags & kFloatQuery)) ? 1 : 0;
  if (flags & (kFloatShow | kFloatHide))
    ::SetWindowPos(GetHandle(), 0, 0, 0, 0, 0, kKeepPlace | ((flags & kFloatShow) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (flags & (kFloatEnable | kFloatDisable)) ::EnableWindow(GetHandle(), (flags & kFloatEnable) ? TRUE : FALSE);
  if ((flags & (kFloatActivate | kFloatDeactivate)) && follows) {
    // Repaint the caption without the frame's own activation rules.
    ModifyStyle(kFollowOwner, 0);
    SendMessageW(WM_NCACTIVATE, (flags & kFloatActivate) ? 1 : 0, 0);
    // The bit must come back: without it the frame would answer later queries with 0 and ignore
    // further activation messages.
    ModifyStyle(0, kFollowOwner);
  }
  return result;
}

LRESULT CMiniFrameWindow::OnQueryCenterWnd(WPARAM, LPARAM) {
  const HWND parent = ::GetParent(GetHandle());
  if (!parent) return 0;
  // The question is passed up the chain of parents, and an answer from further up is preferred to
  // the direct parent.
  const LRESULT answer = ::SendMessageW(parent, kQueryCenterWndMessage, 0, 0);
  return answer ? answer : static_cast<LRESULT>(parent);
}

// --- CMiniDockFrameWindow ---

GNX_BEGIN_MESSAGE_MAP(CMiniDockFrameWindow, CMiniFrameWindow)
GNX_END_MESSAGE_MAP()

CMiniDockFrameWindow::CMiniDockFrameWindow() : m_FloatDockBar(true) { m_FloatDockBar.m_DockBarMark = false; }

bool CMiniDockFrameWindow::Create(CWindow* parent, uint32_t barStyle) {
  // Creating the window sends WM_CREATE, whose handler asks for a layout while the dock bar does
  // not exist yet. The flag holds that off, and each way out of this method must set it back to 0.
  m_InRecalcLayout = 1;
  const uint32_t style = (barStyle & CControlBar::BarSizeDynamic) ? kFloatingDynamicStyle : kFloatingStyle;
  if (!CreateFrameEx(0, nullptr, u"", style, nullptr, parent, 0)) {
    m_InRecalcLayout = 0;
    return false;
  }
  // Either bit of 0x5000 gives a dock bar aligned left. A style of 0x4000 does so, while 0x2000
  // leaves 0 after the mask and gives one aligned to the top.
  const uint32_t align = (barStyle & 0x5000) ? CControlBar::BarAlignLeft : CControlBar::BarAlignTop;
  const uint32_t dockStyle = align | (barStyle & CControlBar::BarFloatMulti) | kDockBarChild;
  // The dock bar is created under the given parent and only then moved into this frame. The
  // window's parent and the object's parent are set separately and have to agree.
  if (!m_FloatDockBar.Create(parent, dockStyle, kFloatDockBarID)) {
    m_InRecalcLayout = 0;
    return false;
  }
  ::SetParent(m_FloatDockBar.GetHandle(), GetHandle());
  m_FloatDockBar.SetParent(this);
  m_InRecalcLayout = 0;
  return true;
}

void CMiniDockFrameWindow::RecalcLayout(bool notify) {
  // The base method has the same guard, but without this one the text would still be fetched from
  // a dock bar that may not be created yet.
  if (m_InRecalcLayout) return;
  CFrameWindow::RecalcLayout(notify);
  // The frame's caption follows the dock bar's window text, cut at 255 characters.
  char16_t text[256] = {};
  ::GetWindowTextW(m_FloatDockBar.GetHandle(), text, 256);
  SetWindowTextIfChanged(GetHandle(), text);
}

// Closing a floating frame hides its bars and then the frame. Nothing is destroyed here, so
// ShowControlBar can bring the same frame back.
bool CMiniDockFrameWindow::OnClose() {
  m_FloatDockBar.ShowAll(false);
  Show(false);
  return false;
}

}  // namespace gnx
