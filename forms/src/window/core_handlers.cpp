// The root map's own handlers: creation with the layout, focus memory, painting,
// sizing and owner-drawn items.
#include "gnxforms/window.h"
#include "gnxgraphics/rect.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/painting.h"

namespace gnx {

using W = CWindowEventEx;

LRESULT CWindow::OnCreate(LPARAM) {
  if (GetLayoutMap()) {
    if (!m_Layout) m_Layout = new CWinLayout;
    ModifyStyle(0, WS_CLIPCHILDREN);
    m_Layout->Init(this);
  }
  return Default();
}

void CWindow::OnSetFocus(CWindow* old) {
  W::DoSetFocus(GetEventHandlers(), old);
  Default();
  // The focus goes on to the child that had it last (0: none yet).
  if (!m_Layout || m_Layout->GetFocusId() == 0) return;
  if (const HWND child = ::GetDlgItem(m_Handle, m_Layout->GetFocusId())) ::SetFocus(child);
}

void CWindow::OnKillFocus(CWindow* next) {
  W::DoKillFocus(GetEventHandlers(), next);
  Default();
  if ((GetStyle() & WS_TABSTOP) && m_Parent && m_Parent->m_Layout) m_Parent->m_Layout->SetFocusId(m_ID);
}

bool CWindow::OnDraw(CCanvas* canvas) { return W::DoDraw(GetEventHandlers(), this, canvas); }

void CWindow::OnPaint() {
  PAINTSTRUCT paint{};
  CCanvas canvas;
  const HDC dc = ::BeginPaint(m_Handle, &paint);
  const RECT area = paint.rcPaint;
  canvas.AttachToDevice(dc, false, true, false);
  canvas.GetRegion()->Create(area.left, area.top, area.right, area.bottom, &canvas, 0);
  const bool drawn = OnDraw(&canvas);
  canvas.Release(true);
  ::EndPaint(m_Handle, &paint);
  if (!drawn) {
    // Nothing drew: the platform's own painting of the window runs over the area.
    ::InvalidateRect(m_Handle, &area, FALSE);
    Default();
  }
}

void CWindow::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  if (m_Layout) {
    m_Layout->CalcLayout(TLongRect(0, 0, static_cast<int32_t>(cx), static_cast<int32_t>(cy)));
    m_Layout->SetWindowPositions();
  }
  Default();
}

}  // namespace gnx
