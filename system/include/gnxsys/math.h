// CMath: the runtime's double-precision functions under the system's names.
// All static, pure and safe from any thread; angles in radians.
#pragma once

namespace gnxsys {

class CMath {
 public:
  static double Sin(double x);
  static double Cos(double x);
  static double Tan(double x);
  static double SinH(double x);
  static double CosH(double x);
  static double ArcSin(double x);
  static double ArcCos(double x);
  static double ArcTan(double x);
  static double ArcTan2(double y, double x);
  static double Exp(double x);
  static double Log(double x);  // natural
  static double Log10(double x);
  static double Pow(double x, double y);
  static double Sqrt(double x);
  static double Ceil(double x);
  static double Floor(double x);
};

}  // namespace gnxsys
