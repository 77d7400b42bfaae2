// A line's label along the line: the text turned to the direction of the chord of a
// stretch of the line as long as the text, straight enough that the text lies on it,
// tried from the line's middle outward; the turned block takes every mask cell it meets.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gnx/string.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/font.h"

namespace gnx {

namespace {

// How far a segment of the stretch may turn from the text's direction, in degrees.
constexpr double kMostTurn = 15.0;
// Candidates on the screen tried along one line at most.
constexpr int kMostCandidates = 48;

struct TPath {
  const TLongPoint* points;
  std::vector<double> at;  // the length along the line to each point

  double X(int32_t i) const { return points[i].x; }
  double Y(int32_t i) const { return points[i].y; }
  // The point at length s along the line, on segment i.
  void PointAt(double s, int32_t& i, double& x, double& y) const {
    i = static_cast<int32_t>(std::upper_bound(at.begin(), at.end(), s) - at.begin()) - 1;
    i = std::clamp<int32_t>(i, 0, static_cast<int32_t>(at.size()) - 2);
    const double piece = at[i + 1] - at[i];
    const double t = piece > 0 ? (s - at[i]) / piece : 0;
    x = X(i) + (X(i + 1) - X(i)) * t;
    y = Y(i) + (Y(i + 1) - Y(i)) * t;
  }
};

}  // namespace

bool CTextLabelPosition::PlaceTurned(const TLongPoint* points, int32_t count, CString* text) {
  TPath path{points, std::vector<double>(static_cast<size_t>(count), 0.0)};
  for (int32_t i = 1; i < count; ++i)
    path.at[i] = path.at[i - 1] + std::hypot(path.X(i) - path.X(i - 1), path.Y(i) - path.Y(i - 1));
  const double total = path.at.back(), half = (m_TextWidth + 2.0 * m_Halo) / 2;
  if (total < 2 * half || half <= 0) return false;
  // The text lies on the line while the line keeps within a third of the text's height
  // of the text's middle line (a gentle bow, the text set along its chord) and no
  // longer segment of it turns more than kMostTurn from the chord (no corner).
  const double offLine = std::max(1.5, m_TextHeight / 3.0);
  const double step = std::max<double>(m_Divisor, half / 4);
  const double cosTurn = std::cos(kMostTurn * std::numbers::pi / 180);
  const double right = static_cast<double>(m_Width) * m_Divisor, bottom = static_cast<double>(m_Height) * m_Divisor;
  int tried = 0;
  for (int k = 0; tried < kMostCandidates; ++k) {
    // From the middle, alternately onward and back.
    const double offset = ((k + 1) / 2) * step;
    if (offset + half > total / 2) break;
    const double s = total / 2 + (k % 2 == 1 ? offset : -offset);
    // A long line's middle may lie off the screen: only places on it count.
    int32_t segment = 0;
    double cx = 0, cy = 0;
    path.PointAt(s, segment, cx, cy);
    if (cx < 0 || cy < 0 || cx > right || cy > bottom) continue;
    ++tried;
    int32_t first = 0, last = 0;
    double ax = 0, ay = 0, bx = 0, by = 0;
    path.PointAt(s - half, first, ax, ay);
    path.PointAt(s + half, last, bx, by);
    const double chord = std::hypot(bx - ax, by - ay);
    if (chord < half) continue;
    const double ux = (bx - ax) / chord, uy = (by - ay) / chord;
    // How far the stretch's vertices stand to either side of the chord.
    double nearest = 0, farthest = 0;
    bool straight = true;
    for (int32_t i = first; i <= last && straight; ++i) {
      if (i > first) {
        const double off = (path.X(i) - ax) * uy - (path.Y(i) - ay) * ux;
        nearest = std::min(nearest, off);
        farthest = std::max(farthest, off);
      }
      // The longer segments keep the chord's direction.
      const double dx = path.X(i + 1) - path.X(i), dy = path.Y(i + 1) - path.Y(i), piece = std::hypot(dx, dy);
      if (piece >= 4.0 * m_Divisor) straight = (dx * ux + dy * uy) / piece >= cosTurn;
    }
    // The text's middle line runs halfway between the bow's extremes, so the stretch
    // keeps within offLine of it on both sides.
    straight = straight && farthest - nearest <= 2 * offLine;
    const double shift = (nearest + farthest) / 2;
    if (straight && TryTurned((ax + bx) / 2 + uy * shift, (ay + by) / 2 - ux * shift, ux, uy, text)) return true;
  }
  // No straight stretch is free: the text may still follow a bent one.
  return PlaceCurved(points, count, text);
}

bool CTextLabelPosition::TryTurned(double x, double y, double ux, double uy, CString* text) {
  // Upright: left to right, a vertical text from the bottom up.
  if (ux < -1e-9 || (std::abs(ux) <= 1e-9 && uy > 0)) {
    ux = -ux;
    uy = -uy;
  }
  // The text's downward direction.
  const double vx = -uy, vy = ux;
  const double a = (m_TextWidth + 2.0 * m_Halo + m_Space) / 2, b = (m_TextHeight + 2.0 * m_Halo) / 2;
  const double reachX = a * std::abs(ux) + b * std::abs(vx), reachY = a * std::abs(uy) + b * std::abs(vy);
  const double right = static_cast<double>(m_Width) * m_Divisor, bottom = static_cast<double>(m_Height) * m_Divisor;
  if (x - reachX < 0 || y - reachY < 0 || x + reachX > right || y + reachY > bottom) return false;
  const double half = m_TextWidth / 2.0;
  const TLineEnd ends[2] = {{x + ux * half, y + uy * half, ux, uy, double(m_TextHeight), m_LetterWidth},
                            {x - ux * half, y - uy * half, -ux, -uy, double(m_TextHeight), m_LetterWidth}};
  if (!StandsApart(ends)) return false;
  const int32_t c0 = static_cast<int32_t>((x - reachX) / m_Divisor),
                r0 = static_cast<int32_t>((y - reachY) / m_Divisor);
  const int32_t c1 = std::min(m_Width - 1, static_cast<int32_t>((x + reachX) / m_Divisor));
  const int32_t r1 = std::min(m_Height - 1, static_cast<int32_t>((y + reachY) / m_Divisor));
  // A cell meets the turned block unless one of the four axes parts them.
  const double e = m_Divisor / 2.0;
  auto meets = [&](int32_t column, int32_t row) {
    const double dx = (column + 0.5) * m_Divisor - x, dy = (row + 0.5) * m_Divisor - y;
    return std::abs(dx) < e + reachX && std::abs(dy) < e + reachY &&
           std::abs(dx * ux + dy * uy) < a + e * (std::abs(ux) + std::abs(uy)) &&
           std::abs(dx * vx + dy * vy) < b + e * (std::abs(vx) + std::abs(vy));
  };
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      if (meets(c, r) && Occupied(c, r)) return false;
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      if (meets(c, r)) Occupied(c, r) = 1;
  AddLineEnds(ends);
  // The text's top-left corner, about which the font turns it.
  const double left = x - ux * m_TextWidth / 2 - vx * m_TextHeight / 2;
  const double top = y - uy * m_TextWidth / 2 - vy * m_TextHeight / 2;
  // Counter-clockwise on the screen, whose y grows downward.
  const double degrees = -std::atan2(uy, ux) * 180 / std::numbers::pi;
  CFont* font = m_Canvas->GetFont();
  const int32_t angle = font->GetAngle();
  font->SetAngle(static_cast<int32_t>(std::lround(degrees * 10)));
  const bool before = m_Canvas->SetPretranslation(false);
  m_Canvas->OutText(text, static_cast<int32_t>(std::lround(left)), static_cast<int32_t>(std::lround(top)));
  m_Canvas->SetPretranslation(before);
  font->SetAngle(angle);
  RecordTurned(text,
               TLongRect(static_cast<int32_t>(std::floor(x - reachX)), static_cast<int32_t>(std::floor(y - reachY)),
                         static_cast<int32_t>(std::ceil(x + reachX)), static_cast<int32_t>(std::ceil(y + reachY))),
               degrees, x, y, 2 * a, 2 * b);
  return true;
}

}  // namespace gnx
