// GDI region handles over the Region class, for the window manager and the DCs.
#pragma once

#include <memory>

#include "gdi/object.h"
#include "gdi/region.h"

namespace platform {

class RegionObject : public GdiObject {
 public:
  explicit RegionObject(Region r = Region()) : GdiObject(HandleKind::kRegion), region(std::move(r)) {}
  Region region;
};

// A new handle that owns region. The caller releases it with DeleteObject.
HRGN NewRegionHandle(Region region);
// The object behind handle, or null when it names no region.
std::shared_ptr<RegionObject> LookupRegion(HRGN handle);

// The shape code (NULLREGION, SIMPLEREGION, COMPLEXREGION) of region.
int RegionShapeCode(const Region& region);

}  // namespace platform
