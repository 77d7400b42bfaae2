// CDirectedPoint: a point with a direction and an icon (type code 0x2000). Its
// operations land with the directed points.
#pragma once

#include <cstdint>

#include "gnx/geo_type.h"
#include "gnx/reference.h"

namespace gnx {

class CGeoObject;

class CDirectedPoint : public CGeoType {
 public:
  CDirectedPoint() = default;
  ~CDirectedPoint() override = default;

  // The reference point.
  void GetPoint(TCoord& x, TCoord& y) const {
    x = m_ReferenceX;
    y = m_ReferenceY;
  }
  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  int32_t GetType() override { return kDirectedPoint; }

 private:
  TCoord m_ReferenceX = 0;
  TCoord m_ReferenceY = 0;
  TCoord m_PivotX = 0;
  TCoord m_PivotY = 0;
  int32_t m_Direction = 0;
  int32_t m_ScaleRatio = 0;
  CRef<CGeoObject> m_Icon;
  bool m_IsScaled = false;

  GNX_MEMBERS(CDirectedPoint);
};

}  // namespace gnx
