// The grid's window: creation, the message map, the timers, update locking, the
// fitting column, the font, the layout protocol and the delivery of notifications.
#include "gnxforms/dialog.h"
#include "gnxforms/grid_ctrl.h"
#include "platform/dialog.h"
#include "platform/gdi/object.h"
#include "platform/metrics.h"
#include "platform/timers.h"

namespace gnx {
namespace {

// WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP.
constexpr uint32_t kGridStyle = 0x50B10000;

}  // namespace

// Message entries pair a message with a signature kind, which has to fit the handler's parameters:
// the button messages share kSigMouse, the key messages kSigKey.
GNX_BEGIN_MESSAGE_MAP(CGridCtrl, CWindow)
  GNX_ON_MESSAGE(WM_HSCROLL, kSigScroll, OnHScroll)
  GNX_ON_MESSAGE(WM_VSCROLL, kSigScroll, OnVScroll)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_LBUTTONUP, kSigMouse, OnLButtonUp)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_TIMER, kSigTimer, OnTimer)
  GNX_ON_MESSAGE(WM_KEYDOWN, kSigKey, OnKeyDown)
  GNX_ON_MESSAGE(WM_CHAR, kSigKey, OnChar)
  GNX_ON_MESSAGE(WM_LBUTTONDBLCLK, kSigMouse, OnLButtonDblClk)
  GNX_ON_MESSAGE(WM_SYSKEYDOWN, kSigKey, OnSysKeyDown)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_MESSAGE(WM_KILLFOCUS, kSigFocus, OnKillFocus)
  GNX_ON_COMMAND(kEditSelectAllCommand, OnEditSelectAllCommand)
  GNX_ON_MESSAGE(WM_CAPTURECHANGED, kSigCaptureChanged, OnCaptureChanged)
  GNX_ON_MESSAGE(WM_RBUTTONDOWN, kSigMouse, OnRButtonDown)
  GNX_ON_MESSAGE(WM_MOUSEWHEEL, kSigMouseWheel, OnMouseWheel)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SETFONT, kSigResultWL, OnSetFont)
  GNX_ON_MESSAGE(WM_GETFONT, kSigResultWL, OnGetFont)
  GNX_ON_MESSAGE(WM_GETDLGCODE, kSigGetDlgCode, OnGetDlgCode)
  GNX_ON_MESSAGE(WM_SHOWWINDOW, kSigShowWindow, OnShowWindow)
GNX_END_MESSAGE_MAP()

// --- creation ---

bool CGridCtrl::Create(const CRect* rect, HWND parent, int32_t id) {
  // The full style loses the bit of each scroll bar the grid does without: with m_ScrollBars[0]
  // false, 0x50B10000 becomes 0x50A10000.
  uint32_t style = kGridStyle;
  if (!m_ScrollBars[0]) style &= ~static_cast<uint32_t>(WS_HSCROLL);
  if (!m_ScrollBars[1]) style &= ~static_cast<uint32_t>(WS_VSCROLL);
  // The dialog-frame kind changes no style on this path.
  if (!DoCreateWnd(style, 0, kGridClassName, nullptr, rect, parent, id, kDialogFrame)) return false;
  if (!GetParent()) EnsureParentObject();
  if (m_ScrollBars[0] || m_ScrollBars[1]) ResetScrollBars();
  return true;
}

bool CGridCtrl::Create(const CRect* rect, CWindow* parent, int32_t id) {
  return Create(rect, CWindow::GetHandle(parent), id);
}

bool CGridCtrl::Create(const char16_t*, const CRect* rect, CWindow* parent, int32_t id, TWindowStyle,
                       TBorderStyle) {
  return Create(rect, parent, id);
}

bool CGridCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
  // CS_DBLCLKS is needed: without it Windows sends the class no WM_LBUTTONDBLCLK, and
  // OnLButtonDblClk would not run.
  WinRegisterWndClass(kGridClassName, CS_DBLCLKS, 0, 0, 0);
  cs.lpszClass = kGridClassName;
  return true;
}

// Returns the known parent object, or finds one for the parent handle and stores it. A parent
// window with no object of its own gets a plain CWindow attached; without a parent window the
// result is null.
CWindow* CGridCtrl::EnsureParentObject() {
  if (GetParent()) return GetParent();
  const HWND parent = IsValidWindow() ? ::GetParent(GetHandle()) : 0;
  if (!parent) return nullptr;
  CWindow* existing = FromHandle(parent);
  if (existing && existing->GetHandle() == parent) {
    SetParent(existing);
    return existing;
  }
  CPtr<CWindow> plain(new CWindow);
  plain->Attach(parent);
  SetParent(plain);
  return plain;
}

LRESULT CGridCtrl::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) == -1) return -1;
  if (!m_MemBitmap) m_MemBitmap = new CBitmap;
  // The canvas is made once and starts with the system font, which holds until WM_SETFONT brings
  // another.
  if (!m_MemCanvas.GetDevice()) {
    m_MemCanvas.CreateMemoryCanvas();
    ApplyFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  }
  m_EditPending = 0;
  m_FittingActive = 0;
  return 0;
}

void CGridCtrl::OnDestroy() {
  // GDI does not delete a bitmap that is still selected into a device context, so the canvas goes
  // before the bitmap.
  m_MemCanvas.Release(true);
  if (m_MemBitmap) m_MemBitmap->Clear();
  m_MemBitmap.Remove();
  // A grid in the kernel heap never sees its destructor: its cells, which live on the
  // C++ heap, go with its window. An owner that makes the window again sets its
  // columns again.
  SetColumnCount(0);
  CWindow::OnDestroy();
}

void CGridCtrl::OnCaptureChanged(CWindow* window) {
  // A capture taken by another window stops the timer; a null window leaves it running.
  if (window && window->GetHandle() != GetHandle() && m_MouseTimer) {
    ::KillTimer(GetHandle(), kGridMouseTimer);
    m_MouseTimer = 0;
  }
}

// Asks the dialog for arrows and characters but not for Tab, which goes on moving the focus.
LRESULT CGridCtrl::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

void CGridCtrl::OnShowWindow(WPARAM shown, LPARAM) {
  if (!shown) return;
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  // Feeds the current size through the WM_SIZE path, height in the high word and width in the low:
  // 240 by 100 is sent as 0x006400F0.
  SendMessageW(WM_SIZE, 0, static_cast<LPARAM>((static_cast<uint32_t>(height) << 16) | (width & 0xFFFF)));
}

// --- timers ---

void CGridCtrl::OnTimer(WPARAM id) {
  // A timer set with SetTimer repeats until it is killed, so the three cases each kill theirs
  // first and run once per request.
  switch (id) {
    case kGridRepaintTimer: {
      ::KillTimer(GetHandle(), kGridRepaintTimer);
      if (!m_MemCanvas.GetDevice()) return;
      TLongRect client;
      GetClientSize(client.MaxX, client.MaxY);
      InvalidateRect(client);
      return;
    }
    case kGridFittingTimer:
      ::KillTimer(GetHandle(), kGridFittingTimer);
      // While this is set ScheduleFitting starts no timer, so the width change made by the fitting
      // cannot call for another one.
      m_FittingActive = 1;
      DoApplyFittingColumn();
      m_FittingActive = 0;
      return;
    case kGridMouseTimer:
      ::KillTimer(GetHandle(), kGridMouseTimer);
      return;
    default:
      return;
  }
}

void CGridCtrl::RequestRepaint() {
  // Setting a timer with the same id replaces the pending one, so a burst of requests ends in a
  // single repaint. A locked grid asks for none.
  if (IsValidWindow() && m_LockCount == 0) ::SetTimer(GetHandle(), kGridRepaintTimer, kGridTimerPeriod, nullptr);
}

void CGridCtrl::Refresh(bool, CRect*) { RequestRepaint(); }

// --- locking ---

bool CGridCtrl::LockUpdate() {
  if (IsValidWindow()) {
    CWindow::LockUpdate();
    // A flag rather than a depth: after several locks, one UnlockUpdate lets the grid ask for
    // repaints again.
    m_LockCount = 1;
  }
  return true;
}

bool CGridCtrl::UnlockUpdate() {
  if (!IsValidWindow()) return true;
  CWindow::UnlockUpdate();
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  OnSize(0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  ScheduleFitting();
  // Cleared after OnSize, so repaint requests made while the size is worked out are dropped in
  // favour of the one below.
  m_LockCount = 0;
  RequestRepaint();
  return true;
}

// --- the fitting column ---

void CGridCtrl::ScheduleFitting() {
  if (IsValidWindow() && !m_FittingActive) ::SetTimer(GetHandle(), kGridFittingTimer, kGridTimerPeriod, nullptr);
}

void CGridCtrl::DoApplyFittingColumn() {
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  int64_t rest = 0;
  if (m_FittingColumn != -1 && width >= 1) {
    for (int32_t c = 0; c < m_ColumnCount; ++c)
      if (c != m_FittingColumn) rest += GetColumnWidth(c);
    // With 300 pixels of client width and other columns of 80 and 120, the fitting column gets
    // 100. If the others need more than the client width, it keeps the width it has.
    if (width >= rest) {
      SetColumnWidth(m_FittingColumn, static_cast<int32_t>(width - rest), false);
      rest = width - rest;
    }
  }
  // Cleared before the notification, so that ScheduleFitting works for calls made by its handlers.
  m_FittingActive = 0;
  if (m_LockCount == 0) {
    if (NeedsScrollBarReset()) ResetScrollBars();
    Refresh(true, static_cast<CRect*>(nullptr));
  }
  GRID_NOTIFY nm;
  nm.iColumn = m_FittingColumn;
  nm.lParam = static_cast<intptr_t>(rest);
  SendNotify(&nm, GRIDN_COLUMNRESIZED);
}

// --- font ---

LRESULT CGridCtrl::OnSetFont(WPARAM font, LPARAM) {
  const LRESULT result = Default();
  ApplyFont(static_cast<HFONT>(font));
  return result;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM) {
  return static_cast<LRESULT>(m_MemCanvas.GetFont()->GetHandle(&m_MemCanvas, false));
}

// --- layout ---

bool CGridCtrl::GetSizeInfo(TSizeinfo& info, int32_t which) {
  if (!HasOption(goHasSizeInfo) || which != -1) return false;
  // A wish that is already there is kept; CWinLayout passes one for a to-fit item with a
  // remembered size.
  if (info.m_Desired.cx > 0 && info.m_Desired.cy > 0) return true;
  info.m_Desired = m_ContentSize;
  if (info.m_Available.cy > 0 && info.m_Available.cy < m_ContentSize.cy)
    info.m_Desired.cy += ::GetSystemMetrics(SM_CYHSCROLL);
  if (info.m_Available.cx > 0 && info.m_Available.cx < m_ContentSize.cx)
    info.m_Desired.cx += ::GetSystemMetrics(SM_CXVSCROLL);
  info.m_Minimum = TSize(10, 10);
  return true;
}

void CGridCtrl::GetClientSize(int32_t& width, int32_t& height) const {
  width = 0;
  height = 0;
  if (!IsValidWindow()) return;
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  width = client.right - client.left;
  height = client.bottom - client.top;
}

// --- notifications ---

LRESULT CGridCtrl::SendNotify(GRID_NOTIFY* nm, UINT code) {
  if (!IsValidWindow() || !::GetParent(GetHandle())) return 0;
  if (code == LVN_ITEMCHANGED &&
      ((HasColHeader() && nm->iRow == 0) || (HasRowHeader() && nm->iColumn == 0)))
    return 0;
  nm->hdr.hwndFrom = GetHandle();
  nm->hdr.idFrom = static_cast<UINT_PTR>(GetID());
  nm->hdr.code = code;
  // The grid's own event handlers come first; when they report the notice as handled, the parent
  // does not see it.
  if (CGridEvent::DoGridEvent(m_GridEvents.GetEvents(), this, static_cast<int32_t>(code), nm)) return 1;
  CWindow* parent = EnsureParentObject();
  if (!parent || !parent->IsValidWindow()) return 0;
  // A dialog is called directly and hands its result back through the pointer; other parents get
  // WM_NOTIFY by SendMessageW, which returns after the handling, so nm may live on the caller's
  // stack.
  if (parent->IsDialog()) {
    LRESULT result = 0;
    parent->OnNotify(nm->hdr.idFrom, reinterpret_cast<LPARAM>(nm), &result);
    return result;
  }
  return parent->SendMessageW(WM_NOTIFY, nm->hdr.idFrom, reinterpret_cast<LPARAM>(nm));
}

LRESULT CGridCtrl::SendCellNotify(int32_t row, int32_t col, UINT code) {
  if (!IsValidWindow()) return 0;
  GRID_NOTIFY nm;
  nm.iRow = row;
  nm.iColumn = col;
  nm.state = IsValid(row, col) ? GetCheck(row, col) : 0;
  return SendNotify(&nm, code);
}

}  // namespace gnx
