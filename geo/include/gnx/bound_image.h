// CBoundImage: a bitmap bound to a turned rectangle (type code 0x4000). Its operations
// land with the bound images.
#pragma once

#include <cstdint>

#include "gnx/geo_type.h"
#include "gnx/reference.h"

namespace gnx {

class CBitmap;

class CBoundImage : public CGeoType {
 public:
  CBoundImage() = default;
  ~CBoundImage() override = default;

  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  int32_t GetType() override { return kBoundImage; }

 private:
  CAnyRef m_Image;  // the CBitmap shown
  TCoord m_MinX = 0;
  TCoord m_MinY = 0;
  TCoord m_MaxX = 0;
  TCoord m_MaxY = 0;
  int32_t m_Angle = 0;  // tenths of a degree about (m_MinX, m_MaxY)

  GNX_MEMBERS(CBoundImage);
};

}  // namespace gnx
