// CGeoRect: a rectangle as an area (type code 0x410). It is not registered and stores
// nothing; its operations land with the rectangles.
#pragma once

#include "gnx/geo_type.h"

namespace gnx {

class CGeoRect : public CGeoType {
 public:
  CGeoRect() = default;
  ~CGeoRect() override = default;

  int32_t GetType() override { return kRectangle; }
};

}  // namespace gnx
