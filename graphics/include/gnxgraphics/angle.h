// CAngle: static operations on angles and direction vectors (arrow heads, dashes and
// cross lines of pens, rotation of points and rectangles, the scalers).
//
// Angles are in degrees unless a name says radians; π is the double
// 3.141592653589793. Rounded results are half away from zero (gnxgraphics/coord.h) and held at
// the 32-bit limits.
#pragma once

#include <cstdint>

namespace gnx {

class CAngle {
 public:
  static constexpr double kPi = 3.141592653589793;

  CAngle() = delete;

  // The vector of length len along (dx, -dy), rounded into (ox, oy); the rounded length
  // of (dx, dy) through length when given. A zero vector gives (0, 0) and length 0.
  static void FindDxDy(double dx, double dy, double len, int32_t& ox, int32_t& oy, int32_t* length);
  // The same without rounding ox and oy (length is still rounded).
  static void FindDxDy(double dx, double dy, double len, double& ox, double& oy, double* length);
  // Two points at distance len from (x2, y2), at the segment's direction plus angle
  // degrees and, with mirror, minus angle (without mirror both are the first): the two
  // wings of an arrow head for an angle of 150.
  static void FindDxDy(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double len, int32_t& ax,
                       int32_t& ay, int32_t& bx, int32_t& by, int32_t angle, bool mirror);

  static double DegreeToRadian(double degrees) { return degrees * kPi / 180.0; }
  static double RadianToDegree(double radians) { return radians * 180.0 / kPi; }
  // The angle in [0, 360).
  static double GetAngle360(double angle);
  // angle - 360 when above 180, otherwise unchanged (one step: 540 gives 180).
  static double GetAngle180(double angle) { return angle > 180.0 ? angle - 360.0 : angle; }
};

}  // namespace gnx
