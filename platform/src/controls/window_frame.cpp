// A child window's frame. Nothing else draws on it: the parent's paint leaves out the
// whole child window, and the child's own paint covers only its client area, so a
// frame left undrawn would keep whatever the screen showed there before (a page that
// was replaced, a control that moved away).
#include "window_frame.h"

#include "platform/gdi/draw.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/metrics.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace platform::frames {
namespace {

constexpr DWORD kFrameStyles = WS_BORDER;
constexpr DWORD kFrameExStyles = WS_EX_STATICEDGE | WS_EX_CLIENTEDGE;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }

// A line of one pixel inside r, shrinking r by it.
void Line(HDC dc, RECT& r, int colour) {
  const HBRUSH brush = GetSysColorBrush(colour);
  const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top, r.left + 1, r.bottom},
                        {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& side : sides) FillRect(dc, &side, brush);
  InflateRect(&r, -1, -1);
}

}  // namespace

bool HasChildFrame(HWND hwnd) {
  // A sizing or dialog frame is wider than the line drawn here: left as it is.
  if (!IsWindow(hwnd) || !(StyleOf(hwnd) & WS_CHILD) || (StyleOf(hwnd) & (WS_DLGFRAME | WS_THICKFRAME))) return false;
  return (StyleOf(hwnd) & kFrameStyles) != 0 || (ExStyleOf(hwnd) & kFrameExStyles) != 0;
}

void PaintChildFrame(HWND hwnd) {
  if (!HasChildFrame(hwnd)) return;
  HDC dc = GetWindowDC(hwnd);
  if (dc == 0) return;
  RECT window{};
  GetWindowRect(hwnd, &window);
  RECT r{0, 0, window.right - window.left, window.bottom - window.top};
  const DWORD style = StyleOf(hwnd), ex = ExStyleOf(hwnd);
  // Outside in, as FrameFor counts them: the border, then the edges.
  if (style & WS_BORDER) Line(dc, r, COLOR_WINDOWFRAME);
  if (ex & WS_EX_CLIENTEDGE) {
    const int edge = GetSystemMetrics(SM_CXEDGE);
    RECT sunken = r;
    DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT);
    InflateRect(&r, -edge, -edge);
  }
  if (ex & WS_EX_STATICEDGE) Line(dc, r, COLOR_BTNSHADOW);
  ReleaseDC(hwnd, dc);
}

}  // namespace platform::frames
