/*
 * Converts between an anchored rectangle with an angle and its four turned corners, and transforms
 * that pair. Corners feeds both Bounds and Identify, while Rotate, Scale and Mirror work out a new
 * anchor and rebuild the rectangle from it. No state is kept between calls. Sizes are computed in
 * 64 bits and saturated only when stored as coordinates.
 */
#include "geotypes/turned_rect.h"

#include <cmath>

#include "gnxgeo/geo_point.h"
#include "gnxgeo/poly.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"

namespace gnx::turned {

void Corners(CPoints* points, const TRect& r, double degrees) {
  // points may already hold other points, so the corners are indexed from here.
  const uint32_t first = points->GetCount();
  points->Append(r.MinX, r.MaxY);
  points->Append(r.MaxX, r.MaxY);
  points->Append(r.MaxX, r.MinY);
  points->Append(r.MinX, r.MinY);
  if (degrees == 0) return;
  const double a = CAngle::DegreeToRadian(degrees);
  const double s = std::sin(a), c = std::cos(a);
  // The loop skips the first corner: it is the centre of the turn and stays put.
  for (uint32_t i = first + 1; i < first + 4; ++i) {
    TCoord x = points->GetPointX(i), y = points->GetPointY(i);
    CGeoPoint::RotateEx(x, y, r.MinX, r.MaxY, s, c);
    points->SetPoint(i, x, y);
  }
  points->UpdateMbr();
}

TRect Bounds(const TRect& r, double degrees) {
  CPoints corners(false);
  Corners(&corners, r, degrees);
  // Needed here because Corners returns at zero degrees before updating the box itself.
  corners.UpdateMbr();
  TRect box;
  corners.GetMbr(box);
  return box;
}

void FromCorners(CPoints* corners, TRect& r, double& degrees) {
  const TPoint* p = corners->GetPoints();
  // Width and height are edge lengths from the anchor. With corners (10, 20), (13, 24) and,
  // fourth, (18, 14), w is 5 and h is 10, so r spans x 10 to 15 and y 10 to 20.
  const auto w = static_cast<int64_t>(RoundHalfAway(CPoly::Distance(p[0].x, p[0].y, p[1].x, p[1].y)));
  const auto h = static_cast<int64_t>(RoundHalfAway(CPoly::Distance(p[0].x, p[0].y, p[3].x, p[3].y)));
  r.Set(p[0].x, SaturateCoord(p[0].y - h), SaturateCoord(p[0].x + w), p[0].y);
  degrees = CGeoAngle::GetSegmentAngle(p[3].x, p[3].y, p[2].x, p[2].y);
}

TRect Rotate(const TRect& r, TCoord x, TCoord y, double angle) {
  TCoord ax = r.MinX, ay = r.MaxY;
  CGeoPoint::Rotate(ax, ay, x, y, angle);
  // The whole rectangle follows its anchor's displacement once.
  const int64_t dx = int64_t{ax} - r.MinX, dy = int64_t{ay} - r.MaxY;
  return TRect(ax, SaturateCoord(r.MinY + dy), SaturateCoord(r.MaxX + dx), ay);
}

TRect Scale(const TRect& r, double& degrees, TCoord x0, TCoord y0, double kx, double ky) {
  // 1.-2.
  const double a = CAngle::DegreeToRadian(degrees);
  const double s = std::sin(a), c = std::cos(a);
  // a is the turned top-right corner and b the turned bottom-left one.
  TCoord ax = r.MaxX, ay = r.MaxY, bx = r.MinX, by = r.MinY;
  CGeoPoint::RotateEx(ax, ay, r.MinX, r.MaxY, s, c);
  CGeoPoint::RotateEx(bx, by, r.MinX, r.MaxY, s, c);
  // 3.-4.
  const auto scaled = [&](TCoord v, TCoord centre, double k) {
    return static_cast<int64_t>(RoundHalfAway(k * (static_cast<double>(v) - centre) + centre));
  };
  // The scaled corners stay in 64 bits, so one beyond the coordinate range still gives a true
  // length.
  const int64_t a2x = scaled(ax, x0, kx), a2y = scaled(ay, y0, ky);
  TCoord px = r.MinX, py = r.MaxY;
  CPoint::Scale(px, py, x0, y0, kx, ky);
  // 5.
  const auto width = static_cast<int64_t>(std::trunc(std::hypot(static_cast<double>(a2x - px), static_cast<double>(a2y - py))));
  // 6.-8.
  const int64_t b2x = scaled(bx, x0, kx), b2y = scaled(by, y0, ky);
  int64_t height = 0;
  // A vertical top edge has no slope, so the distance to it is the difference in x.
  if (a2x == px) {
    height = b2x > a2x ? b2x - a2x : a2x - b2x;
  } else {
    const double k = static_cast<double>(a2y - py) / static_cast<double>(a2x - px);
    const double b = static_cast<double>(py) - k * px;
    // Distance from b2 to the line y = k * x + b, rounded to nearest, whereas the width is
    // truncated. For x 0 to 10, y 0 to 4, unturned and scaled by 2 and 3 about (0, 0), k is 0, b
    // is 12 and the height 12.
    height = static_cast<int64_t>(std::trunc(std::fabs(k * b2x - b2y + b) / std::sqrt(k * k + 1) + 0.5));
  }
  // 10.-11.
  degrees = CGeoAngle::Scale(degrees, kx, ky);
  return TRect(px, SaturateCoord(py - height), SaturateCoord(px + width), py);
}

TRect Mirror(const TRect& r, double& degrees, TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  TCoord ax = r.MaxX, ay = r.MaxY;
  // This needs the old angle, so it comes before degrees is overwritten.
  CGeoPoint::Rotate(ax, ay, r.MinX, r.MaxY, degrees);
  CGeoPoint::Symmetric(ax, ay, x1, y1, x2, y2);
  // The top edge now runs from its other end, hence the half turn. The result is not reduced to
  // [0, 360).
  degrees = CGeoAngle::GetSymmetryAngle2(x1, y1, x2, y2) - degrees - 180;
  const int64_t w = int64_t{r.MaxX} - r.MinX, h = int64_t{r.MaxY} - r.MinY;
  return TRect(ax, SaturateCoord(ay - h), SaturateCoord(ax + w), ay);
}

bool Identify(const TRect& r, double degrees, TCoord x, TCoord y, int32_t tolerance, double* distance) {
  CPolygon ring;
  CPoints* points = ring.GetPoints();
  Corners(points, r, degrees);
  // The first corner is repeated to close the ring.
  points->Append(points->GetPointX(0), points->GetPointY(0));
  points->UpdateMbr();
  // Asked first, since an inner point may lie farther than tolerance from the outline.
  if (ring.IsInside(x, y, nullptr)) {
    if (distance) *distance = 0.0;
    return true;
  }
  return ring.CPoly::Identify(x, y, tolerance, distance) != nullptr;
}

int32_t Tenths(double degrees) {
  const auto n = static_cast<int64_t>(RoundHalfAway(degrees * 10));
  // The remainder keeps the sign of n: -370.25 degrees gives -3703, then -103.
  return static_cast<int32_t>(n % 3600);
}

}  // namespace gnx::turned
