/*
 * Forwards each call to its <cmath> counterpart and keeps no state, so that library's rules hold:
 * angles are in radians, and Sqrt(-1) gives NaN, not an exception.
 */
#include "gnxsys/math.h"

#include <cmath>

namespace gnxsys {

double CMath::Sin(double x) { return std::sin(x); }
double CMath::Cos(double x) { return std::cos(x); }
double CMath::Tan(double x) { return std::tan(x); }
double CMath::SinH(double x) { return std::sinh(x); }
double CMath::CosH(double x) { return std::cosh(x); }
double CMath::ArcSin(double x) { return std::asin(x); }
double CMath::ArcCos(double x) { return std::acos(x); }
double CMath::ArcTan(double x) { return std::atan(x); }
// The signs of both arguments choose the quadrant: ArcTan2(1, -1) is 3π/4, while ArcTan(-1) is
// -π/4.
double CMath::ArcTan2(double y, double x) { return std::atan2(y, x); }
double CMath::Exp(double x) { return std::exp(x); }
// Natural logarithm, base e.
double CMath::Log(double x) { return std::log(x); }
double CMath::Log10(double x) { return std::log10(x); }
double CMath::Pow(double x, double y) { return std::pow(x, y); }
double CMath::Sqrt(double x) { return std::sqrt(x); }
double CMath::Ceil(double x) { return std::ceil(x); }
double CMath::Floor(double x) { return std::floor(x); }

}  // namespace gnxsys
