/*
 * Implements the GDI region calls on handles. Each call turns its handles into shared objects,
 * works on the Region inside, and returns ERROR, FALSE or 0 when a handle or a needed pointer
 * gives nothing. Calls that report a region's kind pass through one mapping from shape to GDI
 * code, applied after the region has its final content.
 */
#include <algorithm>

#include "gdi/region_object.h"
#include "platform/gdi/region.h"

namespace platform {

HRGN NewRegionHandle(Region region) {
  return RegisterHandle(std::make_shared<RegionObject>(std::move(region)));
}

std::shared_ptr<RegionObject> LookupRegion(HRGN handle) {
  return LookupAs<RegionObject>(handle, HandleKind::kRegion);
}

int RegionShapeCode(const Region& region) {
  switch (region.shape()) {
    case Region::Shape::kEmpty: return NULLREGION;
    case Region::Shape::kSimple: return SIMPLEREGION;
    case Region::Shape::kComplex: return COMPLEXREGION;
  }
  return ERROR;
}

}  // namespace platform

using platform::LookupRegion;
using platform::Region;

namespace {

// Corners may come in any order: left 10 and right 2 cover columns 2 to 9. Equal coordinates give
// an empty region.
Region OrderedRect(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return Region::FromRect(left, top, right, bottom);
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return platform::NewRegionHandle(OrderedRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return 0;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = LookupRegion(region);
  if (!r) return FALSE;
  // Only the content is replaced, so the handle and other holders of the object see the new
  // region.
  r->region = OrderedRect(left, top, right, bottom);
  return TRUE;
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  auto dest = LookupRegion(destination);
  auto a = LookupRegion(source1);
  if (!dest || !a) return ERROR;
  // A copy returns before source2 is looked up, so that handle may be anything.
  if (mode == RGN_COPY) {
    dest->region = a->region;
    return platform::RegionShapeCode(dest->region);
  }
  auto b = LookupRegion(source2);
  if (!b) return ERROR;
  Region::Op op;
  switch (mode) {
    case RGN_AND: op = Region::Op::kAnd; break;
    case RGN_OR: op = Region::Op::kOr; break;
    case RGN_XOR: op = Region::Op::kXor; break;
    case RGN_DIFF: op = Region::Op::kDiff; break;
    // An unknown mode leaves the destination as it was.
    default: return ERROR;
  }
  if (dest == a) {
    // In place: the common "cut this run out of the region" costs only its rows.
    const Region other = (b == a) ? b->region : Region();
    // When all the operands are one object, combine would alter the region it reads, so a copy
    // stands in for the second source.
    dest->region.combine(b == a ? other : b->region, op);
  } else {
    // The result is built apart because the destination may also be source2, which must stay whole
    // until it has been read.
    Region result = a->region;
    result.combine(b->region, op);
    dest->region = std::move(result);
  }
  return platform::RegionShapeCode(dest->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = LookupRegion(region);
  if (!r) return ERROR;
  r->region.offset(dx, dy);
  return platform::RegionShapeCode(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = LookupRegion(region);
  return r && r->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  auto r = LookupRegion(region);
  return r && rect && r->region.intersects(*rect) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* box) {
  auto r = LookupRegion(region);
  if (!r || !box) return ERROR;
  *box = r->region.bounds();
  // For an empty region the box becomes all zeros and the code is NULLREGION.
  return platform::RegionShapeCode(r->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = LookupRegion(a);
  auto rb = LookupRegion(b);
  if (!ra || !rb) return FALSE;
  return ra->region == rb->region ? TRUE : FALSE;
}
