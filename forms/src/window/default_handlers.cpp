// The base bodies of the window's message handlers: default processing, eleven of them
// after firing the matching event to the attached handlers.
#include "gnxforms/window.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

using W = CWindowEventEx;

// Supplies the behaviour a window has when nothing more specific handles a message. The show,
// key-down, left and right button, mouse-move, wheel and capture handlers fire an event through
// CWindowEventEx first, so attached code runs before the platform's own processing. Default()
// takes no arguments, so a handler's parameters are not passed on through that call. Handlers with
// a result return Default()'s answer, the bool ones as a test against zero. Closing and
// destruction have an order of their own, and the context menu handler does nothing.
void CWindow::OnShowWindow(WPARAM shown, LPARAM status) {
  W::DoShowWindow(GetEventHandlers(), this, static_cast<uint32_t>(shown), static_cast<uint32_t>(status));
  Default();
}

// The event's outcome is not consulted: Default() follows whatever the attached code did, so a
// handler cannot swallow the key from here.
void CWindow::OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags) {
  W::DoKeyDown(GetEventHandlers(), this, static_cast<uint32_t>(key), repeat, flags);
  Default();
}

void CWindow::OnLButtonDblClk(WPARAM flags, CPoint point) {
  W::DoDblClick(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

// Both buttons fire the same double-click event, and the call names no button; attached code has
// just the flags and the point to go by.
void CWindow::OnRButtonDblClk(WPARAM flags, CPoint point) {
  W::DoDblClick(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

void CWindow::OnLButtonDown(WPARAM flags, CPoint point) {
  W::DoMouseDown(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

void CWindow::OnRButtonDown(WPARAM flags, CPoint point) {
  W::DoMouseDown(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

// The platform's flags tell which buttons and keys are still down, so on a release they do not
// include the button that was let go.
void CWindow::OnLButtonUp(WPARAM flags, CPoint point) {
  W::DoMouseUp(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

void CWindow::OnRButtonUp(WPARAM flags, CPoint point) {
  W::DoMouseUp(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

void CWindow::OnMouseMove(WPARAM flags, CPoint point) {
  W::DoMouseMove(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

// The event's own result is not used; the answer to the message is Default()'s alone.
bool CWindow::OnMouseWheel(uint32_t flags, int delta, CPoint point) {
  W::DoMouseWheel(GetEventHandlers(), this, flags, delta, point);
  return Default() != 0;
}

// The event receives the handle of the window gaining the capture rather than its object.
void CWindow::OnCaptureChanged(CWindow* window) {
  W::DoCaptureChanged(GetEventHandlers(), this, GetHandle(window));
  Default();
}

// Default() is left out here, so the platform's usual step of passing the request up to the parent
// window does not run.
void CWindow::OnContextMenu(CWindow*, CPoint) {}

void CWindow::OnDestroy() {
  // Default() and PostNcDestroy run while the object is still bound to its handle; Detach comes
  // last because it ends that tie. DoCreateWnd also calls PostNcDestroy for a refused creation, so
  // an override has to cope with an object that never had a window.
  Default();
  PostNcDestroy();
  Detach();
}

void CWindow::OnCloseInternal() {
  // A false answer vetoes the close: no event fires and the window stays.
  if (!OnClose()) return;
  W::DoClose(GetEventHandlers(), this);
  // OnClose may have destroyed the window already, as a modeless CDialog does; DestroyWindow
  // checks for a valid window, so it then has nothing to do.
  DestroyWindow();
}

// A nonzero answer tells the platform that the background has been erased, so an override that
// paints it should return true.
bool CWindow::OnEraseBkgnd(CCanvas*) { return Default() != 0; }

bool CWindow::OnSetCursor(CWindow*, uint32_t, uint32_t, CPoint) { return Default() != 0; }

void CWindow::OnActivate(uint32_t, CWindow*, bool) { Default(); }
void CWindow::OnCancelMode() { Default(); }
void CWindow::OnMove(int, int) { Default(); }
// The platform carries out system commands such as closing in its default processing, so an
// override that skips Default() drops the command.
void CWindow::OnSysCommand(WPARAM, LPARAM) { Default(); }
void CWindow::OnSysKeyDown(WPARAM, uint32_t, uint32_t) { Default(); }
// Character and key-up messages fire no event in these bodies; of the keyboard messages only
// key-down does.
void CWindow::OnChar(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnKeyUp(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnTimer(WPARAM) { Default(); }
void CWindow::OnExitMenuLoop(WPARAM) { Default(); }
void CWindow::OnHScroll(int, int, CWindow*) { Default(); }
void CWindow::OnVScroll(int, int, CWindow*) { Default(); }
void CWindow::OnWinIniChange(WPARAM, LPARAM) { Default(); }
// The answer is a set of DLGC_ bits, so it is returned whole and not reduced to true or false.
LRESULT CWindow::OnGetDlgCode() { return Default(); }

// --- the plain handlers: default processing only ---
void CWindow::OnActivateApp(WPARAM, LPARAM) { Default(); }
void CWindow::OnChildActivate() { Default(); }
void CWindow::OnEnable(WPARAM) { Default(); }
void CWindow::OnEndSession(WPARAM) { Default(); }
void CWindow::OnIconEraseBkgnd(WPARAM) { Default(); }
void CWindow::OnMenuSelect(WPARAM, LPARAM) { Default(); }
void CWindow::OnTCard(WPARAM, LPARAM) { Default(); }
void CWindow::OnWindowPosChanging(LPARAM) { Default(); }
// The platform's default processing of this message sends WM_SIZE and WM_MOVE. An override that
// skips Default() therefore also silences OnSize and OnMove.
void CWindow::OnWindowPosChanged(LPARAM) { Default(); }
void CWindow::OnPaletteIsChanging(CWindow*) { Default(); }
void CWindow::OnNcLButtonDblClk(WPARAM, CPoint) { Default(); }
void CWindow::OnNcLButtonDown(WPARAM, CPoint) { Default(); }
void CWindow::OnNcLButtonUp(WPARAM, CPoint) { Default(); }
void CWindow::OnNcMButtonDblClk(WPARAM, CPoint) { Default(); }
void CWindow::OnNcMButtonDown(WPARAM, CPoint) { Default(); }
void CWindow::OnNcMButtonUp(WPARAM, CPoint) { Default(); }
void CWindow::OnNcMouseMove(WPARAM, CPoint) { Default(); }
void CWindow::OnNcPaint() { Default(); }
void CWindow::OnNcRButtonDblClk(WPARAM, CPoint) { Default(); }
void CWindow::OnNcRButtonDown(WPARAM, CPoint) { Default(); }
void CWindow::OnNcRButtonUp(WPARAM, CPoint) { Default(); }
void CWindow::OnSysChar(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnSysDeadChar(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnSysKeyUp(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnCompacting(WPARAM) { Default(); }
void CWindow::OnFontChange() { Default(); }
void CWindow::OnPaletteChanged(CWindow*) { Default(); }
void CWindow::OnSpoolerStatus(WPARAM, LPARAM) { Default(); }
void CWindow::OnTimeChange() { Default(); }
void CWindow::OnDeadChar(WPARAM, uint32_t, uint32_t) { Default(); }
// The middle button fires no event, unlike the left and right ones.
void CWindow::OnMButtonDblClk(WPARAM, CPoint) { Default(); }
void CWindow::OnMButtonDown(WPARAM, CPoint) { Default(); }
void CWindow::OnMButtonUp(WPARAM, CPoint) { Default(); }
void CWindow::OnMouseHover(WPARAM, CPoint) { Default(); }
void CWindow::OnInitMenu(CMenu*) { Default(); }
void CWindow::OnInitMenuPopup(CMenu*, uint32_t, bool) { Default(); }
void CWindow::OnAskCbFormatName(WPARAM, LPARAM) { Default(); }
void CWindow::OnChangeCbChain(WPARAM, LPARAM) { Default(); }
void CWindow::OnDestroyClipboard() { Default(); }
void CWindow::OnDrawClipboard() { Default(); }
void CWindow::OnHScrollClipboard(WPARAM, LPARAM) { Default(); }
void CWindow::OnPaintClipboard(WPARAM, LPARAM) { Default(); }
void CWindow::OnRenderAllFormats() { Default(); }
void CWindow::OnRenderFormat(WPARAM) { Default(); }
void CWindow::OnSizeClipboard(WPARAM, LPARAM) { Default(); }
void CWindow::OnVScrollClipboard(WPARAM, LPARAM) { Default(); }
void CWindow::OnMDIActivate(bool, CWindow*, CWindow*) { Default(); }
void CWindow::OnEnterMenuLoop(WPARAM) { Default(); }
void CWindow::OnStyleChanged(WPARAM, LPARAM) { Default(); }
void CWindow::OnStyleChanging(WPARAM, LPARAM) { Default(); }
void CWindow::OnSizing(WPARAM, CRect) { Default(); }
void CWindow::OnMoving(WPARAM, CRect) { Default(); }
void CWindow::OnChangeUIState(uint32_t, uint32_t) { Default(); }
void CWindow::OnUpdateUIState(uint32_t, uint32_t) { Default(); }
LRESULT CWindow::OnCopyData(WPARAM, LPARAM) { return Default(); }
LRESULT CWindow::OnMenuChar(WPARAM, LPARAM) { return Default(); }
LRESULT CWindow::OnQueryDragIcon() { return Default(); }
// The answer is a hit-test code such as HTCLIENT or HTCAPTION, which the platform uses to choose
// the mouse messages that follow.
LRESULT CWindow::OnNcHitTest(CPoint) { return Default(); }
LRESULT CWindow::OnMouseActivate(WPARAM, LPARAM) { return Default(); }
LRESULT CWindow::OnRegisteredMouseWheel(WPARAM, LPARAM) { return Default(); }
LRESULT CWindow::OnQueryUIState() { return Default(); }
// False refuses the end of the session.
bool CWindow::OnQueryEndSession() { return Default() != 0; }
bool CWindow::OnQueryNewPalette() { return Default() != 0; }
bool CWindow::OnQueryOpen() { return Default() != 0; }
bool CWindow::OnNcActivate(bool) { return Default() != 0; }
// False makes CreateWindowExW return 0, which DoCreateWnd reports as a failed creation.
bool CWindow::OnNcCreate(LPARAM) { return Default() != 0; }
bool CWindow::OnDeviceChange(WPARAM) { return Default() != 0; }

}  // namespace gnx
