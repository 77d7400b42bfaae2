// Window and screen DCs over the window manager's placement of windows.
#include "gdi/dc.h"
#include "gdi/region_object.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "window_area.h"


namespace platform {
namespace {

// Asks where the window is now; a window that went away leaves nothing to draw on.
void RefreshWindowDC(DeviceContext& dc) {
  dc.surface = ScreenSurface();
  POINT origin{0, 0};
  Region visible;
  const bool client = (dc.window_flags & DCX_WINDOW) == 0;
  if (!wm::WindowDrawingArea(dc.window, client, &origin, &visible)) {
    // With an empty visible region nothing can be drawn. The origin keeps its last value, which no
    // longer matters.
    dc.visible = Region();
    return;
  }
  dc.origin = origin;
  dc.visible = std::move(visible);
}

HDC NewWindowDC(HWND hwnd, DWORD flags) {
  std::shared_ptr<DeviceContext> dc;
  if (hwnd == 0) return NewDC(DeviceContext::Kind::kScreen, &dc);
  // Passing null for both results only asks whether the window can be drawn on. Asking before
  // NewDC means a refusal leaves no handle behind to close.
  if (!wm::WindowDrawingArea(hwnd, (flags & DCX_WINDOW) == 0, nullptr, nullptr))
    return 0;
  const HDC handle = NewDC(DeviceContext::Kind::kWindow, &dc);
  dc->window = hwnd;
  dc->window_flags = flags;
  // The origin and visible region are not filled in here; RefreshWindowDC sets them each time it
  // runs, so the DC follows a window that moves.
  dc->refresher = RefreshWindowDC;
  return handle;
}

}  // namespace
}  // namespace platform

using platform::DeviceContext;

HDC GetDC(HWND hwnd) { return platform::NewWindowDC(hwnd, 0); }

HDC GetWindowDC(HWND hwnd) { return platform::NewWindowDC(hwnd, DCX_WINDOW); }

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  const HDC dc = platform::NewWindowDC(hwnd, flags & DCX_WINDOW);
  if (!dc || !(flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) return dc;
  auto object = platform::LookupDC(dc);
  auto region = platform::LookupRegion(clip);
  // A clip that is no region leaves the DC usable and without the extra clipping.
  if (!region) return dc;
  platform::Region area = object->device_area();
  // Intersection wins if both flags are given. The result is the DC's own region, and clip is not
  // deleted here.
  if (flags & DCX_INTERSECTRGN) area.intersect(region->region);
  else area.subtract(region->region);
  object->clip = std::move(area);
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  auto object = platform::LookupDC(dc);
  // Memory DCs are refused with 0 and stay open. The window argument is ignored.
  if (!object || object->kind() == DeviceContext::Kind::kMemory) return 0;
  platform::ReleaseDCObjects(*object);
  platform::CloseHandleEntry(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  auto object = platform::LookupDC(dc);
  return object ? object->window : 0;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update_rect, UINT flags) {
  const HDC dc = GetDC(hwnd);
  if (!dc) return ERROR;
  const HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  ScrollDC(dc, dx, dy, scroll, clip, uncovered, update_rect);
  ReleaseDC(hwnd, dc);
  if (update_region) CombineRgn(update_region, uncovered, 0, RGN_COPY);
  if (flags & SW_INVALIDATE) InvalidateRgn(hwnd, uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
  RECT box;
  // The shape must be read before the region is deleted, as it is the return value; the box itself
  // is not used.
  const int shape = GetRgnBox(uncovered, &box);
  DeleteObject(uncovered);
  return shape;
}
