// The base bodies of the window's message handlers: default processing, eleven of them
// after firing the matching event to the attached handlers.
#include "gnx/point.h"
#include "gnx/window.h"

namespace gnx {

using W = CWindowEventEx;

void CWindow::OnShowWindow(WPARAM shown, LPARAM status) {
  W::DoShowWindow(GetEventHandlers(), this, static_cast<uint32_t>(shown), static_cast<uint32_t>(status));
  Default();
}

void CWindow::OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags) {
  W::DoKeyDown(GetEventHandlers(), this, static_cast<uint32_t>(key), repeat, flags);
  Default();
}

void CWindow::OnLButtonDblClk(WPARAM flags, CPoint point) {
  W::DoDblClick(GetEventHandlers(), this, static_cast<uint32_t>(flags), point);
  Default();
}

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

bool CWindow::OnMouseWheel(uint32_t flags, int delta, CPoint point) {
  W::DoMouseWheel(GetEventHandlers(), this, flags, delta, point);
  return Default() != 0;
}

void CWindow::OnCaptureChanged(CWindow* window) {
  W::DoCaptureChanged(GetEventHandlers(), this, GetHandle(window));
  Default();
}

void CWindow::OnContextMenu(CWindow*, CPoint) {}

void CWindow::OnDestroy() {
  Default();
  PostNcDestroy();
  Detach();
}

void CWindow::OnCloseInternal() {
  if (!OnClose()) return;
  W::DoClose(GetEventHandlers(), this);
  DestroyWindow();
}

bool CWindow::OnEraseBkgnd(CCanvas*) { return Default() != 0; }

bool CWindow::OnSetCursor(CWindow*, uint32_t, uint32_t, CPoint) { return Default() != 0; }

void CWindow::OnActivate(uint32_t, CWindow*, bool) { Default(); }
void CWindow::OnCancelMode() { Default(); }
void CWindow::OnMove(int, int) { Default(); }
void CWindow::OnSysCommand(WPARAM, LPARAM) { Default(); }
void CWindow::OnSysKeyDown(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnChar(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnKeyUp(WPARAM, uint32_t, uint32_t) { Default(); }
void CWindow::OnTimer(WPARAM) { Default(); }
void CWindow::OnExitMenuLoop(WPARAM) { Default(); }
void CWindow::OnHScroll(int, int, CWindow*) { Default(); }
void CWindow::OnVScroll(int, int, CWindow*) { Default(); }
void CWindow::OnWinIniChange(WPARAM, LPARAM) { Default(); }
LRESULT CWindow::OnGetDlgCode() { return Default(); }

}  // namespace gnx
