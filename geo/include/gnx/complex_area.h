// CComplexArea: an area with holes (type code 0x600): element 0 of m_Polygons is the
// outer contour, the rest are holes. Its operations land with the complex areas.
#pragma once

#include "gnx/array.h"
#include "gnx/geo_type.h"

namespace gnx {

class CComplexArea : public CGeoType {
 public:
  CComplexArea() = default;
  ~CComplexArea() override = default;

  // The contours: element 0 the outer one, the rest holes.
  CAnyArray* GetPolygons() { return &m_Polygons; }

  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  int32_t GetType() override { return kComplexArea; }
  bool IsMultipart() override { return true; }

 private:
  CAnyArray m_Polygons;

  GNX_MEMBERS(CComplexArea);
};

}  // namespace gnx
