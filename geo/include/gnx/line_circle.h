// CLineCircle: a circle kept as a line (type code 0x802): the circle value and the
// chain generated from it. Its operations land with the line circles.
#pragma once

#include "gnx/circle.h"
#include "gnx/polyline.h"
#include "gnx/reference.h"

namespace gnx {

class CLineCircle : public CPolyline {
 public:
  CLineCircle() = default;
  ~CLineCircle() override = default;

  CAnyObject* CreateInstance(bool array) override;
  int32_t GetType() override { return kLineCircle; }

 private:
  CRef<CCircle> m_Circle;
  CPoints* m_CirclePoints = nullptr;  // the generated vertices, made on demand

  GNX_MEMBERS(CLineCircle);
};

}  // namespace gnx
