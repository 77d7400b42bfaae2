/*
 * Shows the map in perspective by pairing a trapezium on the map, wider at its far side, with the
 * part of the screen below the horizon. InitPerspective derives everything from the visible box,
 * screen size, slope and angle: the matrices m_Forward and m_Inverse, the clip rectangle and the
 * near line. Methods that change one of these inputs store it first and then call InitPerspective,
 * otherwise the transforms would still show the earlier view. Point arrays are cut at the near
 * line before they are projected.
 */
#include "gnxgraphics/projective_scaler.h"

#include <algorithm>
#include <cmath>

#include "gnx/modificator.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// Matches the 12 by 13 work array in SolveLinearSystem's signature; the projection fills eight
// rows of it.
constexpr int kWorkRows = 12;

// The homography applied to (x, y); false for w = 0.
bool Project(const double m[9], double x, double y, double& u, double& v) {
  const double w = m[6] * x + m[7] * y + m[8];
  if (w == 0.0) return false;
  u = (m[0] * x + m[1] * y + m[2]) / w;
  v = (m[3] * x + m[4] * y + m[5]) / w;
  return true;
}

}  // namespace

// --- the perspective ---

void CProjectiveScaler::InitPerspective(const TPoint* quadrilateral) {
  // Corners run near left, far left, far right, near right. A caller passes its own four when they
  // were turned about another pivot than the centre of the box.
  TPoint p[4];
  if (quadrilateral) {
    std::copy(quadrilateral, quadrilateral + 4, p);
  } else {
    CalculateTrapezium(nullptr, p);
  }
  m_HorizonY = m_ScreenHeight * m_HorizonFraction;
  const TCoord w = SaturateCoord(m_ScreenWidth), h = SaturateCoord(m_ScreenHeight);
  const TCoord horizon = ToCoord(m_HorizonY);
  // Must keep the order of p, since corners are paired by index. Screen y grows downwards, so the
  // near edge lies at h and the far edge at the horizon.
  const TPoint q[4] = {{0, h}, {0, horizon}, {w, horizon}, {w, h}};
  // Each direction is solved on its own, not derived from the other.
  CalculateProjection(p, q, m_Forward);
  CalculateProjection(q, p, m_Inverse);

  // A turned trapezium has no fixed leftmost or lowest corner, so all four are compared.
  TRect box(p[0].x, p[0].y, p[0].x, p[0].y);
  for (const TPoint& c : p) {
    box.MinX = std::min(box.MinX, c.x);
    box.MinY = std::min(box.MinY, c.y);
    box.MaxX = std::max(box.MaxX, c.x);
    box.MaxY = std::max(box.MaxY, c.y);
  }
  CRect clip(box);
  clip.Inflate(ScreenToMap(10), ScreenToMap(10));
  clip.GetValue(m_ClipRect);

  CalculateNearLine(p[0], p[3]);
  m_InscriptionClippingLine = m_ScreenHeight * m_InscriptionClippingFraction;
}

// For a box of 0..100 by 0..50 with slope depth 2 and side spread 1, the near corners are (0, 0)
// and (100, 0), and the far ones (-100, 150) and (200, 150). The pivot fields change only when the
// view is turned, and GetQueryRect later turns about the same pivot.
void CProjectiveScaler::CalculateTrapezium(const TPoint* pivot, TPoint out[4]) {
  const double w = static_cast<double>(m_VSMaxX) - m_VSMinX;
  const double h = static_cast<double>(m_VSMaxY) - m_VSMinY;
  const TCoord farY = ToCoord(m_VSMaxY + h * m_SlopeDepth);
  out[0].Set(SaturateCoord(m_VSMinX), SaturateCoord(m_VSMinY));
  out[1].Set(ToCoord(m_VSMinX - w * m_SideSpread), farY);
  out[2].Set(ToCoord(m_VSMaxX + w * m_SideSpread), farY);
  out[3].Set(SaturateCoord(m_VSMaxX), SaturateCoord(m_VSMinY));
  if (m_PerspectiveAngle == 0.0) return;
  if (pivot) {
    m_PivotX = pivot->x;
    m_PivotY = pivot->y;
  } else {
    m_PivotX = SaturateCoord((int64_t{m_VSMinX} + m_VSMaxX) / 2);
    m_PivotY = SaturateCoord((int64_t{m_VSMinY} + m_VSMaxY) / 2);
  }
  for (int i = 0; i < 4; ++i) CPoint::Rotate(out[i].x, out[i].y, m_PivotX, m_PivotY, -m_PerspectiveAngle);
}

// Shifts the near edge by the map length of five pixels. Both ends take the same offsets, so the
// line stays parallel to the edge unless a coordinate saturates.
void CProjectiveScaler::CalculateNearLine(const TPoint& p0, const TPoint& p3) {
  const int32_t d = ScreenToMap(5);
  int32_t o1 = 0, o2 = 0;
  CAngle::FindDxDy(static_cast<double>(p3.x) - p0.x, static_cast<double>(p3.y) - p0.y, d, o1, o2, nullptr);
  m_NearLineA.Set(SaturateCoord(int64_t{p0.x} - o2), SaturateCoord(int64_t{p0.y} - o1));
  m_NearLineB.Set(SaturateCoord(int64_t{p3.x} - o2), SaturateCoord(int64_t{p3.y} - o1));
}

bool CProjectiveScaler::CalculateProjection(const TPoint source[4], const TPoint destination[4], double m[9]) {
  // Multiplying out the division by w gives two linear equations per corner, eight for nine
  // coefficients. A common factor is free, so one coefficient is set to 1. If its true value is
  // zero the system has no solution, and the next one is tried. When all three attempts fail, m is
  // left unchanged.
  for (int fixed = 0; fixed < 3; ++fixed) {
    double a[kWorkRows][kWorkRows + 1] = {};
    for (int i = 0; i < 4; ++i) {
      const int32_t x = source[i].x, y = source[i].y, u = destination[i].x, v = destination[i].y;
      // Products of coordinates are exact in 32 bits before they become doubles.
      const double uRow[9] = {double(x), double(y), 1, 0, 0, 0, -double(u * x), -double(u * y), -double(u)};
      const double vRow[9] = {0, 0, 0, double(x), double(y), 1, -double(v * x), -double(v * y), -double(v)};
      for (int r = 0; r < 2; ++r) {
        const double* row = r == 0 ? uRow : vRow;
        double* target = a[2 * i + r];
        for (int c = 0, k = 0; c < 9; ++c) {
          // The fixed column is left out and the others close up: with fixed = 1, columns 0, 2, 3
          // go to 0, 1, 2. The result is unpacked below with the same skip.
          if (c == fixed) continue;
          target[k++] = row[c];
        }
        target[8] = -row[fixed];  // the fixed coefficient's term, moved to the right
      }
    }
    double x[kWorkRows] = {};
    if (!SolveLinearSystem(a, 8, x)) continue;
    for (int c = 0, k = 0; c < 9; ++c) m[c] = c == fixed ? 1.0 : x[k++];
    return true;
  }
  return false;
}

// Gaussian elimination on n rows whose column n is the right-hand side; a is overwritten. Rows (0,
// 1, 3) and (2, 1, 5) are swapped first, then x[1] = 3 and x[0] = (5 - 3) / 2 = 1. A pivot of
// exactly zero returns false before x is written.
bool CProjectiveScaler::SolveLinearSystem(double a[12][13], int n, double x[12]) {
  for (int k = 0; k + 1 < n; ++k) {
    // Taking the largest entry as pivot avoids dividing by a zero that a row swap can move away,
    // and keeps the factors at 1 or below in size.
    int pivot = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    if (pivot != k)
      for (int j = 0; j <= n; ++j) std::swap(a[pivot][j], a[k][j]);
    if (a[k][k] == 0.0) return false;
    for (int i = k + 1; i < n; ++i) {
      const double factor = a[i][k] / a[k][k];
      a[i][k] = 0.0;
      for (int j = k + 1; j <= n; ++j) a[i][j] -= factor * a[k][j];
    }
  }
  // The elimination stops one row early, so the last pivot is tested here before it is used as a
  // divisor.
  if (a[n - 1][n - 1] == 0.0) return false;
  for (int k = n - 1; k >= 0; --k) {
    // The terms summed smallest first, which keeps the rounding of large ones from
    // swallowing small ones.
    double terms[kWorkRows + 1];
    int count = 0;
    terms[count++] = a[k][n];
    for (int j = k + 1; j < n; ++j) terms[count++] = -x[j] * a[k][j];
    for (int i = 0; i < count; ++i) {
      int smallest = i;
      for (int j = i + 1; j < count; ++j)
        if (std::fabs(terms[j]) < std::fabs(terms[smallest])) smallest = j;
      std::swap(terms[i], terms[smallest]);
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += terms[i];
    x[k] = sum / a[k][k];
  }
  return true;
}

void CProjectiveScaler::SetSlopeDepth(int32_t depth) {
  CModificator guard(this);
  // Metres become map units and then multiples of the box height: 3000 m at 10 m per unit over a
  // height of 100 gives 3.
  double s = depth / m_MetresInUnit / (static_cast<double>(m_VSMaxY) - m_VSMinY);
  // Written as a negated test so that NaN, from a zero depth over a zero height, also ends at 1.5.
  if (!(s >= 1.5)) s = 1.5;
  if (s > 10.0) s = 10.0;
  m_SlopeDepth = s;
  InitPerspective(nullptr);
}

// --- views ---

void CProjectiveScaler::GetQueryRect(TLongRect& rect, int32_t) {
  // Repeats the extents of CalculateTrapezium but keeps them in 32 bits instead of narrowing them
  // to TCoord. The turn uses the pivot left by the last rebuild.
  const double w = static_cast<double>(m_VSMaxX) - m_VSMinX;
  const double h = static_cast<double>(m_VSMaxY) - m_VSMinY;
  rect.Set(ToLong(m_VSMinX - w * m_SideSpread), m_VSMinY, ToLong(m_VSMaxX + w * m_SideSpread),
           ToLong(m_VSMaxY + h * m_SlopeDepth));
  if (m_PerspectiveAngle == 0.0) return;
  CRect turned(rect);
  turned.Rotate(m_PivotX, m_PivotY, -m_PerspectiveAngle);
  turned.Normalize();
  turned.GetValue(rect);
}

void CProjectiveScaler::SetScreenSize(int32_t width, int32_t height) {
  CScaler::SetScreenSize(width, height);
  InitPerspective(nullptr);
}

void CProjectiveScaler::SetVisibleBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, bool rescale) {
  CModificator guard(this);
  m_VSMinX = minX;
  m_VSMinY = minY;
  m_VSMaxX = maxX;
  m_VSMaxY = maxY;
  // A box without extent is stored, but the matrices stay as they were, since its trapezium would
  // collapse to a line.
  if (maxX == minX || maxY == minY) return;
  if (rescale) RescaleVisible();
  InitPerspective(nullptr);
}

void CProjectiveScaler::SetReviewDepth(int32_t depth, const TPoint* point) {
  // The value passed is the box height at which the far edge lies depth metres beyond the box:
  // 6000 m at 10 m per unit with slope depth 3 gives 200.
  ShowAhead(depth / m_MetresInUnit / m_SlopeDepth, point);
}

void CProjectiveScaler::SetRotationAngle(double angle) {
  CScaler::SetRotationAngle(angle);
  m_PerspectiveAngle = angle;
  InitPerspective(nullptr);
}

bool CProjectiveScaler::Scroll(CCanvas* canvas, int32_t& dx, int32_t& dy) {
  // The scroll is given along the screen axes and is turned to the map's axes first. dx and dy are
  // references, so the caller sees the turned values.
  if (m_PerspectiveAngle != 0.0) {
    TCoord x = SaturateCoord(dx), y = SaturateCoord(dy);
    CPoint::Rotate(x, y, 0, 0, m_PerspectiveAngle);
    dx = x;
    dy = y;
  }
  if (!CScaler::Scroll(canvas, dx, dy)) return false;
  InitPerspective(nullptr);
  return true;
}

bool CProjectiveScaler::ScrollInMapCoords(CCanvas*, int32_t& dx, int32_t& dy) {
  ShiftBox(dx, dy);
  // CalculateTrapezium leaves the pivot alone at angle zero, so it is moved along with the box
  // here.
  m_PivotX = SaturateCoord(int64_t{m_PivotX} + dx);
  m_PivotY = SaturateCoord(int64_t{m_PivotY} + dy);
  InitPerspective(nullptr);
  return true;
}

bool CProjectiveScaler::Zoom(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool zoomIn) {
  if (!CScaler::Zoom(x1, y1, x2, y2, zoomIn)) return false;
  InitPerspective(nullptr);
  return true;
}

void CProjectiveScaler::CenterMap(int32_t x, int32_t y) {
  const TLongPoint c = GetVisibleBox().GetCenter();
  ShiftBox(int64_t{x} - c.x, int64_t{y} - c.y);
  // The turn is about the requested point, so the trapezium is built here and handed over; a null
  // argument would make InitPerspective use the box's centre.
  const TPoint pivot(SaturateCoord(x), SaturateCoord(y));
  TPoint trapezium[4];
  CalculateTrapezium(&pivot, trapezium);
  InitPerspective(trapezium);
}

// --- transforms ---

void CProjectiveScaler::MapToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
  double u, v;
  // A point with w = 0 has no image, and sx and sy keep their previous values.
  if (!Project(m_Forward, x, y, u, v)) return;
  sx = ToLong(u);
  sy = ToLong(v);
}

// Cutting can change the number of points, so the return value, not the input count, tells how
// much room is needed. Six points after the cut with capacity 4 set count to 4 and return 6. The
// loop ends at the first point that cannot be projected. m_Clipped is reused between calls, so two
// calls on one scaler must not overlap.
int32_t CProjectiveScaler::MapToScreen(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  // Cut at the near line first: a point behind the viewer would be mirrored.
  m_Clipped.Clear();
  if (count > 0) CPoints::ClipByLine(in, static_cast<uint32_t>(count), m_NearLineA, m_NearLineB, m_Clipped);
  const int32_t clipped = static_cast<int32_t>(m_Clipped.GetCount());
  int32_t written = 0, needed = 0;
  for (; needed < clipped; ++needed) {
    const TPoint& p = m_Clipped.GetPoints()[needed];
    double u, v;
    if (!Project(m_Forward, p.x, p.y, u, v)) break;
    if (written < capacity) out[written++].Set(ToLong(u), ToLong(v));
  }
  count = written;
  return needed;
}

int32_t CProjectiveScaler::MapToScreenTrunc(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  return MapToScreen(out, capacity, in, count);
}

int32_t CProjectiveScaler::MapToScreenEx(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  // The turn is already part of m_Forward, so the Ex form has nothing to add.
  return MapToScreen(out, capacity, in, count);
}

void CProjectiveScaler::ScreenToMap(int32_t sx, int32_t sy, TCoord& x, TCoord& y) {
  double u, v;
  if (!Project(m_Inverse, sx, sy, u, v)) return;
  x = ToCoord(u);
  y = ToCoord(v);
}

void CProjectiveScaler::ScreenToMapL(int32_t& x, int32_t& y) {
  double u, v;
  if (!Project(m_Inverse, x, y, u, v)) return;
  x = ToLong(u);
  y = ToLong(v);
}

void CProjectiveScaler::ScreenToMap(TLongPoint* points, int32_t count) {
  for (int32_t i = 0; points && i < count; ++i) {
    double u, v;
    // Points before the failing one are already converted in place; that one and the rest keep
    // their screen coordinates.
    if (!Project(m_Inverse, points[i].x, points[i].y, u, v)) return;
    points[i].Set(ToLong(u), ToLong(v));
  }
}

}  // namespace gnx
