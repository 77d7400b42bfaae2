// CAnyProjection: a map projection as the geometry values see it: a point converted
// into another projection, and the area of a ring in square metres.
//
// The projections themselves (datums, Gauss-Krüger, UTM, the simple projection) come
// later; this is the interface the geometry calls, and what they derive from.
#pragma once

#include <cstdint>

#include "gnx/coord.h"
#include "gnx/object.h"

namespace gnx {

class CAnyProjection : public CAnyObject {
 public:
  CAnyProjection() = default;
  ~CAnyProjection() override = default;

  // (x, y) of this projection as (outX, outY) of target. The base copies them.
  virtual void ConvertToProjection(double x, double y, double& outX, double& outY, CAnyProjection* target) {
    (void)target;
    outX = x;
    outY = y;
  }
  // The area of the ring in square metres in this projection. The base answers 0.
  virtual double GetAreaInMetres(const TPoint* points, uint32_t count) {
    (void)points;
    (void)count;
    return 0.0;
  }
};

}  // namespace gnx
