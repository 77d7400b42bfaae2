/*
 * Keeps a GDI region in m_Handle and puts it on the device context of the canvas passed in. The
 * rectangle and bitmap forms of Create build a region and hand it to Take, which combines it with
 * the held one, selects it and keeps it. SelectClipRgn copies what it is given, so the handle
 * stays owned here and a changed region has to be selected again. SaveRegion and RestoreRegion
 * work as a pair through m_SaveRgn, one level deep.
 */
#include "gnxgraphics/region.h"

#include <algorithm>
#include <utility>

#include "drawing/device.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/region.h"

namespace gnx {
namespace {

uint32_t DeviceOf(CCanvas* canvas) { return canvas ? canvas->GetDevice() : 0; }

void Order(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

void ToScreen(CScaler* scaler, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  scaler->MapToScreen(x1, y1, x1, y1);
  scaler->MapToScreen(x2, y2, x2, y2);
  // Mapping can flip an axis, so the corners are ordered after it, not before.
  Order(x1, y1, x2, y2);
}

}  // namespace

GNX_MEMBER_TABLE(CRegion) {
  static const TMemberOffset k[] = {GNX_MEMBER(CRegion, m_Handle), GNX_MEMBER(CRegion, m_SaveRgn)};
  return {k, 2};
}

CRegion::~CRegion() {
  graphics::DeleteMade(m_Handle);
  graphics::DeleteMade(m_SaveRgn);
}

// Without a region every point counts as inside. The right and bottom edges of a GDI region lie
// outside it: a rectangle 0 to 10 holds 9 but not 10.
bool CRegion::IsInside(int32_t x, int32_t y) const { return m_Handle == 0 || PtInRegion(m_Handle, x, y); }

// Becomes the owner of region. The old handle is an operand of the combination, so it is deleted
// only afterwards; with combine 0 or no old region the new one simply replaces it.
void CRegion::Take(uint32_t region, CCanvas* canvas, TCombine combine) {
  if (combine != 0 && m_Handle != 0) CombineRgn(region, region, m_Handle, combine);
  if (const uint32_t dc = DeviceOf(canvas)) SelectClipRgn(dc, region);
  graphics::DeleteMade(m_Handle);
  m_Handle = region;
}

void CRegion::Create(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CCanvas* canvas, TCombine combine) {
  if (canvas && canvas->IsTranslating()) ToScreen(canvas->GetScaler(), x1, y1, x2, y2);
  Take(CreateRectRgn(x1, y1, x2, y2), canvas, combine);
}

void CRegion::Create(CBitmap* bitmap, int32_t transparentColor, CCanvas* canvas, TCombine combine) {
  const uint32_t handle = bitmap ? bitmap->GetHandle() : 0;
  BITMAP info{};
  // Returning here leaves the held region and the clipping untouched.
  if (handle == 0 || GetObjectW(handle, sizeof info, &info) == 0) return;
  const uint32_t dc = CreateCompatibleDC(0);
  const uint32_t own = SelectObject(dc, handle);
  // Starts from the full bitmap rectangle and cuts out the runs of the key colour, in bitmap
  // pixels. Runs never overlap and lie inside the rectangle, so RGN_XOR removes them: in a row of
  // 4 pixels with the key at 0, 1 and 3, the runs 0-2 and 3-4 go and pixel 2 stays.
  const uint32_t region = CreateRectRgn(0, 0, info.bmWidth, info.bmHeight);
  const uint32_t run = CreateRectRgn(0, 0, 0, 0);
  const COLORREF key = static_cast<COLORREF>(transparentColor);
  for (int32_t y = 0; y < info.bmHeight; ++y) {
    int32_t x = 0;
    while (x < info.bmWidth) {
      if (GetPixel(dc, x, y) != key) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < info.bmWidth && GetPixel(dc, x, y) == key) ++x;
      SetRectRgn(run, start, y, x, y + 1);
      CombineRgn(region, region, run, RGN_XOR);
    }
  }
  DeleteObject(run);
  // The bitmap belongs to the caller and must be out of the context before that is deleted.
  if (own != 0) SelectObject(dc, own);
  DeleteDC(dc);
  Take(region, canvas, combine);
}

void CRegion::Create(CPoints*, CCanvas*, TCombine) {
  RunError(kInternalError, u"CreatePolygonRegion is not supported in WinCE", this);
}

void CRegion::ExcludeClipRect(CCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (canvas && canvas->HasScaler()) ToScreen(canvas->GetScaler(), x1, y1, x2, y2);
  if (const uint32_t dc = DeviceOf(canvas)) ::ExcludeClipRect(dc, x1, y1, x2, y2);
  graphics::DeleteMade(m_Handle);
  m_Handle = 0;
}

void CRegion::Offset(int32_t dx, int32_t dy, CCanvas* canvas) {
  if (m_Handle == 0) return;
  OffsetRgn(m_Handle, dx, dy);
  if (const uint32_t dc = DeviceOf(canvas)) SelectClipRgn(dc, m_Handle);
}

void CRegion::ApplyRegion(CRegion* other, CCanvas* canvas) {
  // Applying a region to itself would delete the source before it is copied.
  if (other == this) return;
  graphics::DeleteMade(m_Handle);
  m_Handle = 0;
  if (other && other->m_Handle != 0) {
    // CombineRgn needs an existing destination region, hence the empty one.
    m_Handle = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(m_Handle, other->m_Handle, other->m_Handle, RGN_COPY);
  }
  if (const uint32_t dc = DeviceOf(canvas)) SelectClipRgn(dc, m_Handle);
}

void CRegion::SaveRegion(CCanvas* canvas) {
  graphics::DeleteMade(m_SaveRgn);
  m_SaveRgn = 0;
  const uint32_t dc = DeviceOf(canvas);
  if (dc == 0) return;
  const uint32_t copy = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when a clip region is set; otherwise m_SaveRgn stays 0, which
  // RestoreRegion selects as no clipping.
  if (GetClipRgn(dc, copy) == 1)
    m_SaveRgn = copy;
  else
    DeleteObject(copy);
}

void CRegion::RestoreRegion(CCanvas* canvas) {
  if (const uint32_t dc = DeviceOf(canvas)) SelectClipRgn(dc, m_SaveRgn);
  graphics::DeleteMade(m_Handle);
  // The saved handle moves into m_Handle, so a second restore without a new save clears the
  // clipping.
  m_Handle = std::exchange(m_SaveRgn, 0);
}

void CRegion::SetNullRegion(CCanvas* canvas) {
  if (const uint32_t dc = DeviceOf(canvas)) SelectClipRgn(dc, 0);
  graphics::DeleteMade(m_Handle);
  m_Handle = 0;
}

void CRegion::GetRegionBox(TLongRect& box, CCanvas* canvas) {
  RECT r{};
  if (m_Handle != 0)
    GetRgnBox(m_Handle, &r);
  else if (const uint32_t dc = DeviceOf(canvas))
    GetClipBox(dc, &r);
  box = TLongRect(r.left, r.top, r.right, r.bottom);
  // An empty box is returned as it is, without mapping.
  if (box.MaxX - box.MinX == 0 || box.MaxY - box.MinY == 0) return;
  if (canvas && canvas->HasScaler()) {
    CScaler* scaler = canvas->GetScaler();
    scaler->ScreenToMapEx(box.MinX, box.MinY);
    scaler->ScreenToMapEx(box.MaxX, box.MaxY);
    // The map's y axis runs against the screen's, so the mapped top edge is the larger y.
    std::swap(box.MinY, box.MaxY);
  }
}

}  // namespace gnx
