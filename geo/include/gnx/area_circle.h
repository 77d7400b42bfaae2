// CAreaCircle: a circle kept as an area (type code 0x401): the circle value and the
// polygon generated from it. Its operations land with the area circles.
#pragma once

#include "gnx/circle.h"
#include "gnx/polygon.h"
#include "gnx/reference.h"

namespace gnx {

class CAreaCircle : public CPolygon {
 public:
  CAreaCircle() = default;
  ~CAreaCircle() override = default;

  CAnyObject* CreateInstance(bool array) override;
  int32_t GetType() override { return kAreaCircle; }
  // The circle, or null while there is none.
  CCircle* GetCircle() { return m_Circle.IsExist() ? m_Circle.Get() : nullptr; }

 private:
  CRef<CCircle> m_Circle;
  CPoints* m_CirclePoints = nullptr;  // the generated vertices, made on demand

  GNX_MEMBERS(CAreaCircle);
};

}  // namespace gnx
