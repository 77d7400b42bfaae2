/*
 * Places a bitmap on the map as an upright rectangle plus an angle, and draws it as a
 * parallelogram. The rectangle is stored unturned; the helpers in turned combine it with the angle
 * whenever corners, bounds or hits are needed. Editing methods open a CModificator before they
 * touch a field, and then write through Store or the setters. Drawing reaches the canvas through
 * Canvas().
 */
#include "gnxgeo/bound_image.h"

#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "geotypes/turned_rect.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"

namespace gnx {

// Opens no CModificator itself, so a caller that edits the value must hold one already.
void CBoundImage::Store(const TRect& r) {
  m_MinX = r.MinX;
  m_MinY = r.MinY;
  m_MaxX = r.MaxX;
  m_MaxY = r.MaxY;
}

void CBoundImage::SetImage(CBitmap* image) {
  CModificator guard(this);
  m_Image = image;
}

void CBoundImage::GetBoundRect(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const {
  minX = m_MinX;
  minY = m_MinY;
  maxX = m_MaxX;
  maxY = m_MaxY;
}

void CBoundImage::SetBoundRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
  CModificator guard(this);
  Store(TRect(minX, minY, maxX, maxY));
}

void CBoundImage::SetAngle(double angle) {
  CModificator guard(this);
  // The field holds the whole number that turned::Tenths makes of the degrees. Code that has
  // degrees must go through this setter; copying and storing pass the field on unchanged.
  m_Angle = turned::Tenths(angle);
}

void CBoundImage::Create(CBitmap* image, CPoints* corners) {
  SetImage(image);
  // Fewer than four corners do not describe a rectangle. The new image is kept all the same, with
  // the old rectangle and angle.
  if (!corners || corners->GetCount() < 4) return;
  TRect r;
  double degrees = 0;
  turned::FromCorners(corners, r, degrees);
  SetBoundRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
  SetAngle(degrees);
}

void CBoundImage::Create(CBitmap* image, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, double angle) {
  SetImage(image);
  SetBoundRect(minX, minY, maxX, maxY);
  SetAngle(angle);
}

// --- kernel slots ---

CAnyObject* CBoundImage::Clone(CAnyObject* target) {
  // The target is reused only if its type is exactly the same; otherwise a new object is made. The
  // caller must therefore use the returned pointer and not assume it is the target.
  CBoundImage* copy = target && typeid(*target) == typeid(*this) ? static_cast<CBoundImage*>(target) : new CBoundImage;
  if (copy == this) return copy;
  CModificator guard(copy);
  copy->Store(Rect());
  copy->m_Angle = m_Angle;
  copy->m_Image = m_Image;  // the same bitmap, not a copy
  return copy;
}

bool CBoundImage::ObjectToBuffer(CStream* stream) {
  // The order of the image, four 16-bit coordinates, 32-bit angle and base part is the storage
  // format; ObjectFromBuffer must follow it step by step.
  m_Image.ObjectToBuffer(stream);
  for (TCoord v : {m_MinX, m_MinY, m_MaxX, m_MaxY}) stream->WriteU16(static_cast<uint16_t>(v));
  stream->WriteI32(m_Angle);
  return CGeoType::ObjectToBuffer(stream);
}

bool CBoundImage::ObjectFromBuffer(CStream* stream) {
  // The whole form must be there before anything is taken from it.
  if (stream->GetRemaining() < 20) return false;
  if (!m_Image.ObjectFromBuffer(stream)) return false;
  // The rectangle and angle take 4 x 2 + 4 = 12 bytes. The size check above is what allows these
  // reads to go without tests of their own.
  uint16_t v[4] = {};
  for (uint16_t& value : v) stream->ReadU16(value);
  int32_t angle = 0;
  stream->ReadI32(angle);
  Store(TRect(static_cast<TCoord>(v[0]), static_cast<TCoord>(v[1]), static_cast<TCoord>(v[2]),
              static_cast<TCoord>(v[3])));
  m_Angle = angle;
  return CGeoType::ObjectFromBuffer(stream);
}

// --- transforms ---

CGeoType* CBoundImage::Move(int32_t dx, int32_t dy) {
  // Shifting both corners by the same amounts keeps the size, and the angle is not affected.
  CModificator guard(this);
  CPoint::Move(m_MinX, m_MinY, dx, dy);
  CPoint::Move(m_MaxX, m_MaxY, dx, dy);
  return this;
}

CGeoType* CBoundImage::Rotate(int32_t x, int32_t y, double angle) {
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CBoundImage::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CBoundImage::Rotate(TCoord x, TCoord y, double angle) {
  CModificator guard(this);
  // The rectangle is turned about the given point but stays upright in storage; the turn itself is
  // added to the angle. Both steps are needed for the picture to end up in the right place and
  // direction.
  Store(turned::Rotate(Rect(), x, y, angle));
  SetAngle(GetAngle() + angle);
  return this;
}

CGeoType* CBoundImage::Scale(TCoord x, TCoord y, double kx, double ky) {
  CModificator guard(this);
  // The current angle goes into the helper and is stored again afterwards, because scaling a
  // turned rectangle can change its direction. Symmetric works the same way.
  double degrees = GetAngle();
  Store(turned::Scale(Rect(), degrees, x, y, kx, ky));
  SetAngle(degrees);
  return this;
}

CGeoType* CBoundImage::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  CModificator guard(this);
  double degrees = GetAngle();
  Store(turned::Mirror(Rect(), degrees, x1, y1, x2, y2));
  SetAngle(degrees);
  return this;
}

// The turned shape is tested, not its box, so a point in an empty corner of the box does not count
// as a hit by itself.
CGeoType* CBoundImage::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  return turned::Identify(Rect(), GetAngle(), x, y, tolerance, distance) ? this : nullptr;
}

bool CBoundImage::GetMbr(CRect& rect) {
  // The box encloses the turned rectangle and can be larger than the stored one: a 100 by 100
  // square at 45 degrees needs about 141 by 141.
  const TRect box = turned::Bounds(Rect(), GetAngle());
  rect.SetValue(box.MinX, box.MinY, box.MaxX, box.MaxY, false);
  return true;
}

bool CBoundImage::GetMbr(TRect& r) {
  CRect rect;
  GetMbr(rect);
  rect.GetValue(r);
  return true;
}

// --- drawing ---

bool CBoundImage::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // 1.
  CPtr<CGeoType> hold(this);
  // The reference taken above keeps this object alive until painting ends, whatever the calls
  // below release.
  CPolygon ring;
  // 2.
  if (CGeoType::DoPaint(canvas, params)) return true;
  // 3.
  TRect r = Rect();
  CPoints* corners = ring.GetPoints();
  turned::Corners(corners, r, GetAngle());
  CCanvasAccess& c = Canvas();
  // 4. Blinking and check marks invert the outline instead of copying the picture.
  if (c.GetRop(canvas) == 1) {
    ring.DoPaint(canvas, nullptr);
    return true;
  }
  // 5. No bitmap, nothing to show.
  if (!m_Image.IsExist()) return true;
  CBitmap* bitmap = m_Image.Get();
  if (!bitmap) return true;
  // The copy takes three corners: one and its two neighbours. The corners run round the ring, so
  // number 3, the other neighbour of corner 0, replaces number 2. This spoils the ring as an
  // outline and must come after the branch that draws it.
  corners->SetPoint(2, corners->GetPointX(3), corners->GetPointY(3));
  int32_t w = 0, h = 0;
  c.GetBitmapSize(bitmap, w, h);
  c.PlgBlt(bitmap, canvas, corners->GetPoints(), w, h);
  return true;
}

void CBoundImage::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!params) return;
  PrepareCheck(canvas, params);
  TRect r = Rect();
  switch (params->m_CheckMode) {
    case cmVertices: {
      // A temporary polyline with the turned corners draws the marks, under the same check mode.
      CPolyline corners;
      turned::Corners(corners.GetPoints(), r, GetAngle());
      corners.CheckSelf(canvas, params);
      break;
    }
    case cmFrame: {
      CRect box;
      GetMbr(box);
      DrawCheckFrame(canvas, box);
      break;
    }
    default:
      break;
  }
}

bool CBoundImage::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  TCoord x1 = m_MinX, y1 = m_MinY, x2 = m_MaxX, y2 = m_MaxY;
  // Only the upright rectangle is converted; the angle is carried over unchanged.
  ConvertRectToProjection(x1, y1, x2, y2, from, to);
  CBoundImage* into = this;
  // A target of another kind is not used; the result then goes into this object, as it does
  // without a target.
  if (target && (target->GetType() & 0xffff) == kBoundImage) into = static_cast<CBoundImage*>(target);
  into->SetBoundRect(x1, y1, x2, y2);
  if (into != this) {
    CModificator guard(into);
    into->m_Image = m_Image;
    into->m_Angle = m_Angle;
  }
  return true;
}

}  // namespace gnx
