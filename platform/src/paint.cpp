// Update regions, WM_PAINT and BeginPaint.
#include "platform/painting.h"

#include "controls/window_frame.h"
#include "gdi/object.h"
#include "gdi/region_object.h"
#include "platform/gdi/region.h"
#include "platform/screen.h"
#include "platform/gdi/object.h"
#include "window_hooks.h"
#include "window_tree.h"

// Window device contexts belong to the GDI; the window manager uses them when they
// are there, so that either side builds and tests alone.
extern HDC GetDC(HWND hwnd) __attribute__((weak));
// A weak function that is not linked in has a null address, so each of these is tested before it
// is called.
extern int ReleaseDC(HWND hwnd, HDC dc) __attribute__((weak));
extern int SelectClipRgn(HDC dc, HRGN region) __attribute__((weak));
extern int FillRect(HDC dc, const RECT* rect, HBRUSH brush) __attribute__((weak));
extern HBRUSH GetSysColorBrush(int index) __attribute__((weak));
namespace platform {
void MarkPaintClip(HDC dc) __attribute__((weak));
}

namespace platform {
namespace {

// The part of region (client coordinates of w) inside its client area, on the screen.
RECT ClientBounds(const Window& w) {
  // Only the size counts, as client coordinates start at 0,0: a client rectangle from 4,30 to
  // 204,130 gives 0,0,200,100.
  const RECT c = ClientRectLocal(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

void InvalidateClient(const WindowPtr& w, const Region& area, bool erase, bool with_children) {
  TreeGuard guard(TreeLock());
  Region clipped = area;
  clipped.intersect(ClientBounds(*w));
  // An area wholly outside the client leaves the erase flag alone too, so it causes no paint.
  if (clipped.is_empty()) return;
  if (!with_children) {
    w->update.unite(clipped);
    if (erase) w->erase_pending = true;
    return;
  }
  // Children have their own origins, so each piece is passed down in screen coordinates. With the
  // client origin at 100,50, a piece 10,10,20,20 becomes 110,60,120,70.
  const POINT o = ClientOriginOnScreen(*w);
  for (const RECT& r : clipped.rects()) {
    RECT s = r;
    OffsetRect(&s, o.x, o.y);
    // The window itself takes the area even while hidden; its descendants when shown.
    w->update.unite(r);
    if (erase) w->erase_pending = true;
    for (HWND c : w->children) InvalidateScreenArea(c, s, erase);
  }
}

void ValidateClient(const WindowPtr& w, const Region* area) {
  TreeGuard guard(TreeLock());
  if (area == nullptr) {
    w->update.clear();
  } else {
    w->update.subtract(*area);
  }
  // The erase request covers the whole update region, so it lapses only when nothing is left to
  // paint.
  if (w->update.is_empty()) w->erase_pending = false;
}

// internal_paint asks for a WM_PAINT even with an empty update region; RedrawWindow sets it.
bool NeedsPaint(const Window& w) { return !w.update.is_empty() || w.internal_paint; }

// Searches each list from its end, a window before its children. A hidden window is skipped with
// all its descendants, but one that belongs to another thread or fails the filter is still
// searched below, as a child of it may qualify.
HWND FindPaint(const std::vector<HWND>& list, DWORD thread, HWND filter) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    WindowPtr w = GetWindowObject(*it);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (w->thread == thread && NeedsPaint(*w) && wm::PassesWindowFilter(w->hwnd, filter)) {
      return w->hwnd;
    }
    if (HWND child = FindPaint(w->children, thread, filter)) return child;
  }
  return 0;
}

}  // namespace

namespace wm {

HWND NextWindowToPaint(DWORD thread, HWND filter) {
  TreeGuard guard(TreeLock());
  return FindPaint(TopLevelList(), thread, filter);
}

}  // namespace wm

// Returns 1 only if the background was filled. BeginPaint turns a 0 from WM_ERASEBKGND into
// fErase, which leaves the erasing to the painter.
LRESULT EraseBackground(HWND hwnd, HDC dc) {
  WindowPtr w = GetWindowObject(hwnd);
  if (!w || !w->cls || dc == 0 || FillRect == nullptr) return 0;
  HBRUSH brush = w->cls->background;
  // A class background that is no brush may name a system colour as its index + 1.
  constexpr HBRUSH kLastSysColorBrush = 32;
  // For example COLOR_WINDOW is 5, so a class that stores 6 gets the brush of index 5. The kind is
  // checked first so that a real brush with a low handle value is not taken for an index.
  if (brush != 0 && GdiKindOf(brush) != HandleKind::kBrush && brush <= kLastSysColorBrush &&
      GetSysColorBrush != nullptr) {
    brush = GetSysColorBrush(static_cast<int>(brush) - 1);
  }
  if (brush == 0) return 0;
  RECT client;
  {
    TreeGuard guard(TreeLock());
    client = ClientBounds(*w);
  }
  FillRect(dc, &client, brush);
  return 1;
}

}  // namespace platform

using platform::Region;
using platform::WindowPtr;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // Without a window the area is in screen coordinates, and a null rectangle means the whole
  // screen.
  if (hwnd == 0) {
    platform::TreeGuard guard(platform::TreeLock());
    platform::InvalidateScreenArea(0, rect ? *rect : platform::ScreenRect(), erase != FALSE);
    return TRUE;
  }
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  Region area;
  if (rect) {
    area = Region(*rect);
  } else {
    platform::TreeGuard guard(platform::TreeLock());
    area = Region(platform::ClientBounds(*w));
  }
  platform::InvalidateClient(w, area, erase != FALSE, true);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  // Region 0 means the whole client area; a region handle that cannot be found is an error
  // instead.
  if (region == 0) return InvalidateRect(hwnd, nullptr, erase);
  auto r = platform::LookupRegion(region);
  if (!r) return FALSE;
  platform::InvalidateClient(w, r->region, erase != FALSE, true);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  if (rect == nullptr) {
    platform::ValidateClient(w, nullptr);
  } else {
    const Region area(*rect);
    platform::ValidateClient(w, &area);
  }
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  if (region == 0) return ValidateRect(hwnd, nullptr);
  auto r = platform::LookupRegion(region);
  if (!r) return FALSE;
  platform::ValidateClient(w, &r->region);
  return TRUE;
}

// Sends WM_PAINT directly instead of leaving it to the message loop, and only if something is
// pending. The update region stays for BeginPaint to take; the internal request is cleared here,
// as a procedure that never calls BeginPaint would otherwise keep it alive.
BOOL UpdateWindow(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  bool needs;
  {
    platform::TreeGuard guard(platform::TreeLock());
    needs = platform::NeedsPaint(*w);
    w->internal_paint = false;
  }
  // Sent after the lock is released, so the window procedure does not run inside this guard.
  if (needs) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  Region area;
  // A region takes precedence over a rectangle; with neither, the whole client area is meant.
  if (region) {
    auto r = platform::LookupRegion(region);
    if (!r) return FALSE;
    area = r->region;
  } else if (rect) {
    area = Region(*rect);
  } else {
    platform::TreeGuard guard(platform::TreeLock());
    area = Region(platform::ClientBounds(*w));
  }
  if (flags & RDW_INVALIDATE) {
    platform::InvalidateClient(w, area, (flags & RDW_ERASE) != 0, (flags & RDW_NOCHILDREN) == 0);
  }
  if (flags & RDW_VALIDATE) platform::ValidateClient(w, &area);
  if (flags & RDW_INTERNALPAINT) {
    platform::TreeGuard guard(platform::TreeLock());
    w->internal_paint = true;
  }
  // Comes last so that the paint covers what the flags above have just invalidated.
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(hwnd);
    if (flags & RDW_ALLCHILDREN) {
      std::vector<HWND> children;
      {
        platform::TreeGuard guard(platform::TreeLock());
        // A copy, because painting a child may create or destroy windows and change the list
        // during the loop.
        children = w->children;
      }
      // The children get no RDW_INVALIDATE: they paint only what is already pending for them.
      for (HWND c : children) RedrawWindow(c, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL /*erase*/) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  platform::TreeGuard guard(platform::TreeLock());
  // Only reports the bounding box; the update region stays pending.
  if (rect) *rect = w->update.bounds();
  return w->update.is_empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL /*erase*/) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  auto r = platform::LookupRegion(region);
  if (!w || !r) return ERROR;
  platform::TreeGuard guard(platform::TreeLock());
  r->region = w->update;
  return platform::RegionShapeCode(r->region);
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL /*redraw*/) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  // No value means no window region, which is how region 0 removes an earlier one. Otherwise the
  // region is copied, so later changes through the caller's handle do not reach the window.
  std::optional<platform::Region> kept;
  if (region != 0) {
    auto r = platform::LookupRegion(region);
    if (!r) return FALSE;
    kept = r->region;
  }
  platform::TreeGuard guard(platform::TreeLock());
  w->window_region = std::move(kept);
  return TRUE;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  auto r = platform::LookupRegion(region);
  if (!w || !r) return ERROR;
  platform::TreeGuard guard(platform::TreeLock());
  // A window without a region gives ERROR and leaves the caller's region as it was.
  if (!w->window_region) return ERROR;
  r->region = *w->window_region;
  return platform::RegionShapeCode(r->region);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || paint == nullptr) return 0;
  Region update;
  bool erase;
  {
    // The pending state is taken and cleared in one step, before any drawing. An invalidation that
    // arrives during the paint then starts a new update region and leads to another paint, where
    // clearing at the end would lose it.
    platform::TreeGuard guard(platform::TreeLock());
    update = w->update;
    erase = w->erase_pending;
    w->update.clear();
    w->erase_pending = false;
    w->internal_paint = false;
  }
  *paint = PAINTSTRUCT{};
  paint->rcPaint = update.bounds();
  paint->hdc = GetDC ? GetDC(hwnd) : 0;
  if (paint->hdc && SelectClipRgn) {
    // Limits drawing to the update region. Selecting a clip region copies it, so the temporary
    // handle can be deleted at once.
    const HRGN clip = platform::NewRegionHandle(update);
    SelectClipRgn(paint->hdc, clip);
    DeleteObject(clip);
    if (platform::MarkPaintClip) platform::MarkPaintClip(paint->hdc);
  }
  // The frame holds a child's border and edges and the window's own scroll bars: drawn
  // with each paint, as nothing else draws there.
  const DWORD bars = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL);
  if (bars != 0 || platform::frames::HasChildFrame(hwnd)) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  // Runs after the clip is set, so a background drawn through this DC stays within the update
  // region. fErase becomes TRUE only if the procedure reports that it did not erase.
  if (erase) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, paint->hdc, 0) ? FALSE : TRUE;
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  // Only the DC is left to give back, as BeginPaint has already cleared the update region.
  if (paint && paint->hdc && ReleaseDC) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}
