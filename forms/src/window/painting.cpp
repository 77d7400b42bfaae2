// Invalidation, fonts and text measures, regions, cursors, owner-drawn items and two
// drawing functions of the bars' borders.
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/painting.h"

namespace gnx {

namespace {

// Wraps the platform's painting, text measuring and cursor calls for a window, and decides who
// handles owner-drawn items. Every Invalidate and Refresh ends in the TLongRect overload of
// Invalidate. The item handlers offer the current message to the context menu where it applies,
// then to the control concerned, and fall back to Default when nobody takes it. The free drawing
// functions build borders out of solid rectangles and need only a canvas.
constexpr UINT kMenuItem = 1;  // ODT_MENU

// The object of the first window with the id below hwnd, depth first.
CWindow* DescendantWithId(HWND hwnd, int id) {
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == id) {
      // A matching handle without an object does not end the search: it goes on below that child
      // and then among its siblings.
      if (CWindow* object = CWindow::FromHandle(child)) return object;
    }
    if (CWindow* below = DescendantWithId(child, id)) return below;
  }
  return nullptr;
}

}  // namespace

// --- invalidation ---

void CWindow::Invalidate(bool erase, const TLongRect* rect) {
  // A null rectangle marks the whole client area.
  if (!rect) {
    ::InvalidateRect(m_Handle, nullptr, erase ? TRUE : FALSE);
    return;
  }
  const RECT r{rect->MinX, rect->MinY, rect->MaxX, rect->MaxY};
  ::InvalidateRect(m_Handle, &r, erase ? TRUE : FALSE);
}

void CWindow::Invalidate(bool erase, const CRect* rect) {
  if (!rect) {
    // The cast picks the overload; a bare nullptr would fit both rectangle types and be ambiguous.
    Invalidate(erase, static_cast<const TLongRect*>(nullptr));
    return;
  }
  TLongRect r;
  rect->GetValue(r);
  Invalidate(erase, &r);
}

void CWindow::Refresh(bool erase, TLongRect* rect) {
  // Invalidate only marks the area; UpdateWindow then has it painted before Refresh returns,
  // instead of when the queue runs empty.
  Invalidate(erase, rect);
  ::UpdateWindow(m_Handle);
}

void CWindow::Refresh(bool erase, CRect* rect) {
  Invalidate(erase, rect);
  ::UpdateWindow(m_Handle);
}

int CWindow::GetUpdateRegion(CRegion* region, bool erase) {
  // Ask before BeginPaint, which validates the window and leaves the update region empty.
  return ::GetUpdateRgn(m_Handle, region ? region->GetHandle() : 0, erase ? TRUE : FALSE);
}

int CWindow::SetWindowRegion(CRegion* region, bool redraw) {
  // A null region removes the shape, so the whole window rectangle shows again. After a successful
  // call the system owns the region handle.
  return ::SetWindowRgn(m_Handle, region ? region->GetHandle() : 0, redraw ? TRUE : FALSE);
}

int CWindow::GetWindowRegion(CRegion* region) { return ::GetWindowRgn(m_Handle, region ? region->GetHandle() : 0); }

// --- fonts and text ---

void CWindow::SetFont(CFont* font) {
  if (!m_Handle || !font) return;
  // The control gets the handle of m_Font, not of the argument. WM_SETFONT passes no ownership, so
  // m_Font must keep that handle alive while the control uses it.
  m_Font.ApplyFont(font);
  ::SendMessageW(m_Handle, WM_SETFONT, m_Font.GetHandle(nullptr, false), TRUE);
}

CFont* CWindow::CreateSystemFont() {
  CFont* font = new CFont;
  const auto stock = static_cast<uint32_t>(::GetStockObject(SYSTEM_FONT));
  font->FromHandle(stock, nullptr);
  ::DeleteObject(stock);
  return font;
}

int CWindow::GetCharHeight() {
  const HDC dc = ::GetDC(m_Handle);
  // Zeroed so that a failed query yields a height of 0. The font measured is the one the DC
  // already has; m_Font is not selected here.
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::ReleaseDC(m_Handle, dc);
  return metrics.tmHeight;
}

int CWindow::GetCharWidth() {
  const HDC dc = ::GetDC(m_Handle);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::ReleaseDC(m_Handle, dc);
  // An average over the font, so multiplying it by a character count only estimates a width;
  // GetTextExtent measures real text.
  return metrics.tmAveCharWidth;
}

void CWindow::GetTextExtent(const char16_t* text, int* width, int* height, int* descent, int* leading,
                            CFont* font) {
  if (!font) font = &m_Font;
  const HDC dc = ::GetDC(m_Handle);
  HGDIOBJ previous = 0;
  // A font without a handle leaves the DC's current font in place, and previous stays 0 so nothing
  // is restored.
  if (font->GetHandle()) previous = ::SelectObject(dc, font->GetHandle());
  SIZE size{};
  TEXTMETRICW metrics{};
  const char16_t* measured = text ? text : u"";
  const BOOL measuredOk = ::GetTextExtentPoint32W(
      dc, measured, static_cast<int>(std::char_traits<char16_t>::length(measured)), &size);
  const BOOL metricsOk = ::GetTextMetricsW(dc, &metrics);
  if (previous) ::SelectObject(dc, previous);
  ::ReleaseDC(m_Handle, dc);
  // The two queries succeed or fail separately, and a failed one leaves its outputs untouched, so
  // callers should set them beforehand. Any output pointer may be null.
  if (measuredOk) {
    if (width) *width = size.cx;
    if (height) *height = size.cy;
  }
  if (metricsOk) {
    if (descent) *descent = metrics.tmDescent;
    if (leading) *leading = metrics.tmExternalLeading;
  }
}

// --- cursors ---

void CWindow::SetCursor(HCURSOR cursor) {
  // This changes the window class, so every window of that class gets the cursor. A zero handle is
  // ignored.
  if (cursor) ::SetClassLongW(m_Handle, GCL_HCURSOR, static_cast<LONG_PTR>(cursor));
}

void CWindow::SetCursor(LPCWSTR name, HINSTANCE module) {
  HCURSOR cursor = ::LoadCursorW(module, name);
  // The given module has precedence; only when it lacks the cursor is the module that contains the
  // resource looked up.
  if (!cursor) cursor = ::LoadCursorW(FindResourceModule(name, RT_CURSOR), name);
  if (cursor) SetCursor(cursor);
}

HCURSOR CWindow::GetCursor() const { return static_cast<HCURSOR>(::GetClassLongW(m_Handle, GCL_HCURSOR)); }

// The initializer saves the cursor before the body replaces it. Nested objects work: the inner one
// restores the wait cursor, the outer one the original.
CWaitCursor::CWaitCursor() : m_Previous(::GetCursor()) { ::SetCursor(::LoadCursorW(0, IDC_WAIT)); }

CWaitCursor::~CWaitCursor() { ::SetCursor(m_Previous); }

// --- owner-drawn items ---

void CWindow::OnDrawItem(WPARAM, LPARAM item) {
  auto* record = reinterpret_cast<DRAWITEMSTRUCT*>(item);
  // Menu items are the context menu's to draw first.
  if (record && record->CtlType == kMenuItem && m_ContextMenu && m_ContextMenu->DrawItem(record)) return;
  if (record && ReflectLastMsg(record->hwndItem, nullptr)) return;
  Default();
}

void CWindow::OnMeasureItem(WPARAM, LPARAM item) {
  auto* record = reinterpret_cast<MEASUREITEMSTRUCT*>(item);
  if (record && record->CtlType == kMenuItem && m_ContextMenu && m_ContextMenu->MeasureItem(record)) return;
  if (record) {
    // The measure record names its control only by id, not by window handle, so the control must
    // be searched for among the descendants.
    CWindow* control = DescendantWithId(m_Handle, static_cast<int>(record->CtlID));
    if (control && control->SendChildNotifyLastMsg(nullptr)) return;
  }
  Default();
}

LRESULT CWindow::OnCompareItem(WPARAM, LPARAM item) {
  const auto* record = reinterpret_cast<const COMPAREITEMSTRUCT*>(item);
  LRESULT result = 0;
  // Here the child's result matters as well as its consent: it is the sort order that the platform
  // asked for.
  if (record && ReflectLastMsg(record->hwndItem, &result)) return result;
  return Default();
}

void CWindow::OnDeleteItem(WPARAM, LPARAM item) {
  const auto* record = reinterpret_cast<const DELETEITEMSTRUCT*>(item);
  if (record && ReflectLastMsg(record->hwndItem, nullptr)) return;
  Default();
}

// --- drawing functions ---

void FillSolidRect(CCanvas* canvas, int x, int y, int width, int height, uint32_t colour) {
  // An opaque text call without text fills the rectangle with the background colour, so no brush
  // is needed. The DC keeps that background colour afterwards.
  const HDC dc = canvas->GetDevice();
  ::SetBkColor(dc, colour);
  const RECT r{x, y, x + width, y + height};
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void FillSolidRect(CCanvas* canvas, const CRect* rect, uint32_t colour) {
  FillSolidRect(canvas, rect->GetMinX(), rect->GetMinY(), rect->GetWidth(), rect->GetHeight(), colour);
}

void Draw3dRect(CCanvas* canvas, int x, int y, int width, int height, uint32_t topLeft, uint32_t bottomRight) {
  // The top and left lines stop one pixel short, leaving the shared corners to the other colour.
  // At 0,0 with size 10 by 5 they cover columns 0 to 8 and rows 0 to 3.
  FillSolidRect(canvas, x, y, width - 1, 1, topLeft);
  FillSolidRect(canvas, x, y, 1, height - 1, topLeft);
  // The width of -1 draws inward from the outer edge: with x 0 and width 10 the edges are 10 and
  // 9, which is column 9.
  FillSolidRect(canvas, x + width, y, -1, height, bottomRight);
  FillSolidRect(canvas, x, y + height, width, -1, bottomRight);
}

void Draw3dRect(CCanvas* canvas, const CRect* rect, uint32_t topLeft, uint32_t bottomRight) {
  Draw3dRect(canvas, rect->GetMinX(), rect->GetMinY(), rect->GetWidth(), rect->GetHeight(), topLeft,
             bottomRight);
}

void DeleteGdiObject(uint32_t* handle) {
  // The handle is zeroed after deletion, so a second call for the same variable does nothing.
  if (!handle || !*handle) return;
  ::DeleteObject(*handle);
  *handle = 0;
}

}  // namespace gnx
