#include "gnxgraphics/angle.h"

#include <cmath>

#include "gnxgraphics/coord.h"

namespace gnx {

void CAngle::FindDxDy(double dx, double dy, double len, int32_t& ox, int32_t& oy, int32_t* length) {
  double x = 0.0, y = 0.0, rounded = 0.0;
  FindDxDy(dx, dy, len, x, y, &rounded);
  ox = ToLong(x);
  oy = ToLong(y);
  if (length) *length = ToLong(rounded);
}

void CAngle::FindDxDy(double dx, double dy, double len, double& ox, double& oy, double* length) {
  const double l = std::sqrt(dx * dx + dy * dy);
  // A zero vector has no direction: nothing to scale.
  if (l == 0.0) {
    ox = 0.0;
    oy = 0.0;
    if (length) *length = 0.0;
    return;
  }
  ox = dx * len / l;
  oy = -(dy * len) / l;
  if (length) *length = RoundHalfAway(l);
}

void CAngle::FindDxDy(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double len, int32_t& ax, int32_t& ay,
                      int32_t& bx, int32_t& by, int32_t angle, bool mirror) {
  const double slope = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
  // Coincident points have no direction; the slope 0/0 is taken as a level segment.
  const double phi = slope == slope ? std::atan(slope) : 0.0;
  double a = DegreeToRadian(angle);
  // The slope loses the direction of a segment running towards smaller x: turning the
  // wings by a half turn restores it.
  if (x2 < x1) a = kPi - a;
  const auto wing = [&](double turn, int32_t& px, int32_t& py) {
    px = SaturateLong(static_cast<int64_t>(x2) + ToLong(len * std::cos(turn + phi)));
    py = SaturateLong(static_cast<int64_t>(y2) + ToLong(len * std::sin(turn + phi)));
  };
  wing(a, ax, ay);
  wing(mirror ? -a : a, bx, by);
}

double CAngle::GetAngle360(double angle) { return angle - std::floor(angle / 360.0) * 360.0; }

}  // namespace gnx
