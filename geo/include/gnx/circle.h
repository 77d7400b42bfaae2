// CCircle: a circle as centre and radius, the value the area circle and the line
// circle keep; and the accuracy rule of every circle approximation and round join.
// Its geometry slots land with the circles; it keeps type code 0.
#pragma once

#include <cstdint>

#include "gnx/geo_type.h"

namespace gnx {

class CCircle : public CGeoType {
 public:
  CCircle() : m_CenterX(0), m_CenterY(0), m_Radius(0) {}
  ~CCircle() override = default;

  CAnyObject* CreateInstance(bool array) override;

  // Steps per quarter circle: min(trunc(pi r / 6) + 1, max) for r >= 0, never below 1.
  static int32_t GetOptimalAccuracy(int32_t max, int32_t radius);

 private:
  TCoord m_CenterX;
  TCoord m_CenterY;
  int32_t m_Radius;

  GNX_MEMBERS(CCircle);
};

}  // namespace gnx
