/*
 * Implements a single map point held as two coordinates, plus helpers that work out angles in
 * degrees from integer coordinates. Transforms open a CModificator, pass m_X and m_Y by reference
 * to coordinate routines and return the same object, while the set operations build new objects
 * and leave both operands alone. A test against another shape is settled here for points and
 * directed points and is otherwise passed to the other shape. Painting asks the base class first
 * and, if that leaves the work to the point, draws the canvas icon or else one pixel.
 */
#include "gnxgeo/geo_point.h"

#include <cmath>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "gnxgraphics/angle.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/area_circle.h"
#include "gnx/array.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_tools.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnxgraphics/point.h"
#include "gnxgeo/poly.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnx/stream.h"

namespace gnx {
namespace {

constexpr int32_t kPointCodeMessage = 20203;
constexpr int32_t kPointEditMessage = 20204;

}  // namespace

GNX_MEMBER_TABLE(CGeoPoint) {
  // The count returned beside k has to equal the number of entries in it.
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoPoint, m_X), GNX_MEMBER(CGeoPoint, m_Y)};
  return {k, 2};
}

void CGeoPoint::SetX(TCoord x) {
  // An unchanged value returns before the CModificator exists, so setting the same coordinate
  // again does not count as a modification.
  if (x == m_X) return;
  CModificator guard(this);
  m_X = x;
}

void CGeoPoint::SetY(TCoord y) {
  if (y == m_Y) return;
  CModificator guard(this);
  m_Y = y;
}

// Changes both coordinates under one CModificator, where SetX followed by SetY could open two.
void CGeoPoint::SetValue(TCoord x, TCoord y) {
  if (x == m_X && y == m_Y) return;
  CModificator guard(this);
  m_X = x;
  m_Y = y;
}

// Compares for exact equality, with no tolerance; Identify is the method that allows one. The kind
// may be null when the caller wants just the yes or no.
bool CGeoPoint::DoIsIntersect(TCoord x, TCoord y, TIntersect* kind) {
  const bool hit = x == m_X && y == m_Y;
  if (kind) *kind = hit ? itCross : itNone;
  return hit;
}

void CGeoPoint::Rotate(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double angle) {
  CPoint::Rotate(x, y, cx, cy, angle);
}

void CGeoPoint::RotateEx(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double sinA, double cosA) {
  CPoint::RotateEx(x, y, cx, cy, sinA, cosA);
}

// Mirrors (x, y) in place across the line through the two given points. Upright and level axes are
// handled first because the slopes below would divide by zero for them. Two equal points take the
// first branch and so mirror across the upright line at x1.
void CGeoPoint::Symmetric(TCoord& x, TCoord& y, TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  if (x2 == x1) {
    x = SaturateCoord(2 * static_cast<int64_t>(x1) - x);
    return;
  }
  if (y2 == y1) {
    y = SaturateCoord(2 * static_cast<int64_t>(y1) - y);
    return;
  }
  const double u = static_cast<double>(static_cast<int64_t>(x) - x1);
  const double w = static_cast<double>(static_cast<int64_t>(y) - y1);
  const double k1 = static_cast<double>(static_cast<int64_t>(x2) - x1) / static_cast<double>(static_cast<int64_t>(y2) - y1);
  const double k2 = static_cast<double>(static_cast<int64_t>(y2) - y1) / static_cast<double>(static_cast<int64_t>(x2) - x1);
  // The foot of the perpendicular, relative to (x1, y1), from the axis y = k2 * x and the
  // perpendicular with slope -k1. For the axis (0,0)-(10,10) and the point (4,0), u = 4, w = 0 and
  // both slopes are 1, so the foot is (2,2).
  const double fx = (w + k1 * u) / (k1 + k2);
  const double fy = fx * k2;
  const double px = fx + x1;
  const double py = fy + y1;
  // Going as far again beyond the foot gives the mirror image: from (4,0) over (2,2) to (0,4).
  const double nx = px + (px - x);
  const double ny = py + (py - y);
  x = ToCoord(nx);
  y = ToCoord(ny);
}

// Fills the target only if its most derived class is the same; otherwise the target stays as it
// was and a new point is returned. Callers therefore have to use the returned pointer, not assume
// the target was written.
CAnyObject* CGeoPoint::Clone(CAnyObject* target) {
  if (target && typeid(*target) == typeid(*this)) {
    static_cast<CGeoPoint*>(target)->SetValue(m_X, m_Y);
    return target;
  }
  return new CGeoPoint(m_X, m_Y);
}

// Writes X, then Y, then the base part; ObjectFromBuffer reads in the same order, so the two must
// change together.
bool CGeoPoint::ObjectToBuffer(CStream* stream) {
  stream->WriteU16(static_cast<uint16_t>(m_X));
  stream->WriteU16(static_cast<uint16_t>(m_Y));
  return CGeoType::ObjectToBuffer(stream);
}

bool CGeoPoint::ObjectFromBuffer(CStream* stream) {
  uint16_t x = 0, y = 0;
  // Both values are read into locals first, so a stream that ends early leaves the point
  // unchanged.
  if (!stream->ReadU16(x) || !stream->ReadU16(y)) return false;
  m_X = static_cast<TCoord>(x);
  m_Y = static_cast<TCoord>(y);
  return CGeoType::ObjectFromBuffer(stream);
}

// Answers kPointCodeMessage with both coordinates in one number and passes other codes to the
// base. (1, 2) gives 65538, but (1, -1) gives 65535: a negative y borrows from the upper half, so
// a reader has to take y with its sign from the low 16 bits before working out x.
bool CGeoPoint::DoMessage(CMessage* message) {
  if (message->GetCode() == kPointCodeMessage) {
    // The 32-bit sum x * 65536 + y, widened with its sign.
    const uint32_t sum = static_cast<uint32_t>(static_cast<int64_t>(m_X) * 65536 + m_Y);
    message->SetResult(static_cast<int32_t>(sum));
    return true;
  }
  return CGeoType::DoMessage(message);
}

void CGeoPoint::GenerateMessage(int32_t& request) {
  // Request 1 is replaced by the edit message code; other values go back to the caller untouched.
  if (request == 1) request = kPointEditMessage;
}

// The base DoPaint calls this with false to get an empty point that receives the projected
// coordinates.
CAnyObject* CGeoPoint::CreateInstance(bool array) {
  if (array) return new CArray<CGeoPoint>;
  return new CGeoPoint;
}

// Opens the CModificator without comparing old and new, so even a shift by (0, 0) goes through it,
// unlike the setters.
CGeoType* CGeoPoint::Move(int32_t dx, int32_t dy) {
  CModificator guard(this);
  CPoint::Move(m_X, m_Y, dx, dy);
  return this;
}

CGeoType* CGeoPoint::Rotate(int32_t x, int32_t y, double angle) {
  // The casts choose the TCoord overload. Without them the int32_t arguments would match this same
  // method and it would call itself without end; Scale above the TCoord version depends on the
  // same thing.
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CGeoPoint::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CGeoPoint::Rotate(TCoord x, TCoord y, double angle) {
  CModificator guard(this);
  // Calls the five-argument overload, which changes m_X and m_Y through its references.
  Rotate(m_X, m_Y, x, y, angle);
  return this;
}

CGeoType* CGeoPoint::Scale(TCoord x, TCoord y, double kx, double ky) {
  CModificator guard(this);
  CPoint::Scale(m_X, m_Y, x, y, kx, ky);
  return this;
}

CGeoType* CGeoPoint::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  CModificator guard(this);
  Symmetric(m_X, m_Y, x1, y1, x2, y2);
  return this;
}

// Returns a new circle around the point, or null when the width is below 1 or the bounds check
// refuses the point with that width, so callers have to expect null.
CGeoType* CGeoPoint::CreateBufferZone(int32_t width, int32_t) {
  if (width < 1) return nullptr;
  if (!CPoint::CheckPointBounds(m_X, m_Y, width, width)) return nullptr;
  return new CAreaCircle(m_X, m_Y, width);
}

CGeoType* CGeoPoint::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  const CRect box(SaturateCoord(static_cast<int64_t>(m_X) - tolerance), SaturateCoord(static_cast<int64_t>(m_Y) - tolerance),
                  SaturateCoord(static_cast<int64_t>(m_X) + tolerance), SaturateCoord(static_cast<int64_t>(m_Y) + tolerance));
  // The test is a square, not a circle: with tolerance 10, a position 9 off in both directions is
  // accepted although it lies about 12.7 away. The distance is written only on a hit.
  if (!box.IsInside(x, y)) return nullptr;
  if (distance) *distance = CPoly::Distance(x, y, m_X, m_Y);
  return this;
}

// With tools the base computes the margin from them; without tools the margin comes from the
// canvas icon, and with no icon the box stays the bare point until the check radius is added.
bool CGeoPoint::GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) {
  if (tools) return CGeoType::GetRedrawMbr(r, canvas, tools, withCheckRadius);
  GetMbr(r);
  CCanvasAccess& c = Canvas();
  if (CBitmap* icon = c.GetIcon(canvas)) {
    int32_t w = 0, h = 0;
    c.GetBitmapSize(icon, w, h);
    int32_t m = (w > h ? w : h);
    // Half the longer side plus one, in pixels: a 16 by 24 icon gives 13. A scaler turns that into
    // map units, and the 1 added afterwards keeps a margin even if the conversion yields 0.
    m = (m >> 1) + 1;
    if (CScaler* scaler = c.GetScaler(canvas)) m = scaler->ScreenToMap(m) + 1;
    r.Inflate(static_cast<TCoord>(m));
  }
  if (withCheckRadius) r.Inflate(GetCheckRadius(canvas, r));
  return true;
}

bool CGeoPoint::GetMbr(TRect& r) {
  r.Set(m_X, m_Y, m_X, m_Y);
  return true;
}

bool CGeoPoint::GetMbr(CRect& rect) {
  rect.SetValue(m_X, m_Y, m_X, m_Y, false);
  return true;
}

bool CGeoPoint::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // True from the base means nothing is left to do: the type is masked out or a projected copy has
  // been painted. False leaves the drawing to the code below, with the tools already exported to
  // the canvas.
  if (CGeoType::DoPaint(canvas, params)) return true;
  CCanvasAccess& c = Canvas();
  if (CBitmap* icon = c.GetIcon(canvas)) {
    int32_t w = 0, h = 0;
    c.GetBitmapSize(icon, w, h);
    if (c.GetRop(canvas) != 1) {
      int32_t px = m_X, py = m_Y;
      // The point becomes a screen position before half the icon is taken off, because w and h are
      // pixels here. A 16-pixel-wide icon at px 100 starts at 92.
      c.PreparePoint(canvas, px, py);
      c.BitBlt(icon, canvas, px - (w >> 1), py - (h >> 1), w, h, 0, 0, 0);
    } else {
      // Blinking and check marks invert the icon's place instead of copying the icon.
      if (CScaler* scaler = c.GetScaler(canvas)) {
        // Here the size is converted instead of the position, since the rectangle is given in map
        // coordinates around m_X and m_Y.
        w = scaler->ScreenToMap(w);
        h = scaler->ScreenToMap(h);
      }
      const int32_t left = m_X - (w >> 1), top = m_Y - (h >> 1);
      c.Rectangle(canvas, left, top, left + w, top + h);
    }
    return true;
  }
  c.Pixel(canvas, m_X, m_Y);
  return true;
}

// Returns the icon's rectangle in screen pixels when the canvas has a scaler. An icon from the
// point tool takes precedence over the canvas icon.
TRect CGeoPoint::GetIconRect(CCanvas* canvas, CGeoTools* tools) {
  CCanvasAccess& c = Canvas();
  int32_t x = m_X, y = m_Y;
  if (CScaler* scaler = c.GetScaler(canvas)) scaler->MapToScreenEx(m_X, m_Y, x, y);
  CBitmap* icon = nullptr;
  if (tools)
    if (auto* tool = static_cast<CPointTool*>(tools->GetTool(CGeoTools::kPoint, false))) icon = tool->GetIcon();
  if (!icon) icon = c.GetIcon(canvas);
  int32_t w = 0, h = 0;
  if (icon) c.GetBitmapSize(icon, w, h);
  // One pixel is added on each side: a 16 by 16 icon at (100, 50) gives 91, 41, 109, 59. With no
  // icon the half sizes are 1, so the marks still have a small box to sit on.
  const int64_t hw = (w >> 1) + 1, hh = (h >> 1) + 1;
  return TRect(SaturateCoord(x - hw), SaturateCoord(y - hh), SaturateCoord(x + hw), SaturateCoord(y + hh));
}

void CGeoPoint::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!params) return;
  // Has to run before any drawing; in cmRedraw mode it sets the raster operation, brush and pen
  // that the code below uses.
  PrepareCheck(canvas, params);
  const TRect r = GetIconRect(canvas, params->m_Tools);
  CCanvasAccess& c = Canvas();
  switch (params->m_CheckMode) {
    case cmVertices:
    case cmFrame: {
      // The corners are screen pixels already: marked with pretranslation off.
      const bool before = c.SetPretranslation(canvas, false);
      // Pretranslation must be off before this call, because CheckPoint runs PreparePoint on the
      // corner before it switches pretranslation off itself.
      CheckPoint(canvas, r.MinX, r.MinY, false);
      CheckPoint(canvas, r.MinX, r.MaxY, false);
      CheckPoint(canvas, r.MaxX, r.MaxY, false);
      CheckPoint(canvas, r.MaxX, r.MinY, false);
      c.SetPretranslation(canvas, before);
      break;
    }
    case cmRedraw: {
      c.SetBrushType(canvas, 0);
      const bool before = c.SetPretranslation(canvas, false);
      c.Rectangle(canvas, r.MinX, r.MinY, r.MaxX, r.MaxY);
      c.SetPretranslation(canvas, before);
      // Null parameters make the base DoPaint return false at once, so the point is drawn with the
      // canvas as prepared for the mark, without a new export of the tools.
      DoPaint(canvas, nullptr);
      break;
    }
  }
}

bool CGeoPoint::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (!other) {
    if (kind) *kind = itNone;
    return false;
  }
  // Only the low 16 bits name the kind of shape, so they are compared alone.
  const int32_t code = other->GetType() & 0xffff;
  if (code == kPoint) {
    auto* point = static_cast<CGeoPoint*>(other);
    return DoIsIntersect(point->GetX(), point->GetY(), kind);
  }
  if (code == kDirectedPoint) {
    TCoord x = 0, y = 0;
    static_cast<CDirectedPoint*>(other)->GetPoint(x, y);
    return DoIsIntersect(x, y, kind);
  }
  // The other shape must answer for a point by itself; handing the question back to the point
  // would recurse without end.
  const bool answer = other->IsIntersect(this, kind);
  // The answer describes the other shape's view. "It contains the point" becomes "the point is
  // inside it" when seen from here.
  if (kind && *kind == itContain) *kind = itInside;
  return answer;
}

// A point that meets the other shape is the whole intersection, so a new copy is returned; a null
// other counts as no meeting and gives null.
CGeoType* CGeoPoint::Intersect(CGeoType* other) {
  if (IsIntersect(other, nullptr)) return new CGeoPoint(m_X, m_Y);
  return nullptr;
}

CGeoType* CGeoPoint::Subtract(CGeoType* other) {
  // Null means nothing is left of the point. A null other does not intersect, so the result is
  // then a copy.
  if (IsIntersect(other, nullptr)) return nullptr;
  return new CGeoPoint(m_X, m_Y);
}

// If the point already lies on the other shape, a copy of that shape is the union. Otherwise
// copies of both go into a composite, which holds the point alone when other is null.
CGeoType* CGeoPoint::Unite(CGeoType* other) {
  if (IsIntersect(other, nullptr)) return static_cast<CGeoType*>(other->Clone(nullptr));
  auto* composite = new CGeoObject;
  composite->Add(new CGeoPoint(m_X, m_Y), 0);
  if (other) composite->Add(static_cast<CGeoType*>(other->Clone(nullptr)), 0);
  return composite;
}

bool CGeoPoint::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  // Without a source projection nothing is written, neither to this point nor to the target.
  if (!from) return true;
  double ox = 0, oy = 0;
  from->ConvertToProjection(m_X, m_Y, ox, oy, to);
  const TCoord x = ToCoord(ox), y = ToCoord(oy);
  CGeoPoint* into = this;
  // A target of another kind is passed over and this point itself receives the converted
  // coordinates.
  if (target && (target->GetType() & 0xffff) == kPoint) into = static_cast<CGeoPoint*>(target);
  into->SetX(x);
  into->SetY(y);
  return true;
}

// --- CGeoAngle ---

double CGeoAngle::GetSegmentAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Widened to 64 bits before subtracting, since the difference of two int32_t values can
  // overflow.
  const double dx = static_cast<double>(static_cast<int64_t>(x2) - x1);
  const double dy = static_cast<double>(static_cast<int64_t>(y2) - y1);
  if (dx == 0 && dy == 0) return 0.0;
  double a = CAngle::RadianToDegree(std::atan2(dy, dx));
  // Brings atan2's range of -180 to 180 into 0 up to 360: from (0,0) to (0,-5) the raw angle is
  // -90 and the result 270.
  if (a < 0) a += 360.0;
  return a;
}

// Angle at the middle point, from the arm towards point 1 to the arm towards point 3. With (10,0),
// (0,0), (0,10) it is 90 - 0 = 90; with the ends swapped, -90 becomes 270, so the order of the
// points matters.
double CGeoAngle::GetAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  double a = GetSegmentAngle(x2, y2, x3, y3) - GetSegmentAngle(x2, y2, x1, y1);
  if (a < 0) a += 360.0;
  return a;
}

// Returns the dot product of the two arms that start at point 2, not degrees. It is positive for
// an acute angle, 0 for a right one and negative for an obtuse one: (3,0), (0,0), (2,5) gives 6.
double CGeoAngle::Angle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const double ax = static_cast<double>(static_cast<int64_t>(x1) - x2), ay = static_cast<double>(static_cast<int64_t>(y1) - y2);
  const double bx = static_cast<double>(static_cast<int64_t>(x3) - x2), by = static_cast<double>(static_cast<int64_t>(y3) - y2);
  return ax * bx + ay * by;
}

// Gives the direction after stretching by kx and ky: 45 degrees with factors 1 and 2 becomes about
// 63.4. Computed results have atan2's range, so 225 with the same factors comes back as about
// -116.6.
double CGeoAngle::Scale(double angle, double kx, double ky) {
  if (kx == ky) return angle;
  const double whole = std::trunc(angle);
  if (std::fmod(whole, 90.0) == 0) return angle;
  const double a = CAngle::DegreeToRadian(angle);
  return CAngle::RadianToDegree(std::atan2(std::sin(a) * ky, std::cos(a) * kx));
}

// Returns twice the axis's inclination, because mirroring across an axis at t turns a direction a
// into 2t - a. Slope 1 gives 2 * 45 = 90 and slope -1 gives 2 * 135 = 270. When LineParams finds
// no slope the axis is taken as upright, hence 2 * 90 = 180.
double CGeoAngle::GetSymmetryAngle2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  double k = 0, b = 0;
  if (!CPoints::LineParams(x1, y1, x2, y2, k, b)) return 180.0;
  double theta = CAngle::RadianToDegree(std::atan(std::fabs(k)));
  if (k < 0) theta = 180.0 - theta;
  return 2 * theta;
}

}  // namespace gnx
