// CRegion: the clip region of a canvas, with one saved region for save and restore.
//
// The region object owns its region and the saved one; selecting a region into a
// device context gives the context a copy. Rectangles given in map coordinates go
// through the canvas's scaler where the operation says so.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CBitmap;
class CCanvas;
class CPoints;

class CRegion : public CAnyObject {
 public:
  // 0 replaces; 1 intersection, 2 union, 3 exclusive union, 4 difference, 5 copy are
  // the platform's combination modes of the same numbers.
  using TCombine = int32_t;

  CRegion() = default;
  ~CRegion() override;
  CRegion(const CRegion&) = delete;
  CRegion& operator=(const CRegion&) = delete;

  uint32_t GetHandle() const { return m_Handle; }
  uint32_t GetSavedHandle() const { return m_SaveRgn; }
  // True when there is no region, else whether the pixel lies in it.
  bool IsInside(int32_t x, int32_t y) const;

  // A rectangle region (map coordinates through the scaler while the canvas
  // translates), combined with the current one unless combine is 0, selected as the
  // canvas's clip region, and kept in place of the current one.
  void Create(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CCanvas* canvas, TCombine combine = 0);
  // The region of the bitmap's pixels that are not transparentColor.
  void Create(CBitmap* bitmap, int32_t transparentColor, CCanvas* canvas, TCombine combine = 0);
  // Polygon regions do not exist on this platform: raises through RunError type 3.
  void Create(CPoints* points, CCanvas* canvas, TCombine combine = 0);
  // Excludes the rectangle (map coordinates through the scaler when there is one)
  // from the device context's clip; the region object forgets its own region.
  void ExcludeClipRect(CCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Offset(int32_t dx, int32_t dy, CCanvas* canvas);
  void ApplyRegion(CRegion* other, CCanvas* canvas);
  // Keeps a copy of the device context's clip region (none when it has none).
  void SaveRegion(CCanvas* canvas);
  // Puts the saved region back as the clip and keeps it as the current region.
  void RestoreRegion(CCanvas* canvas);
  void SetNullRegion(CCanvas* canvas);
  // The region's box, or the device context's clip box without a region; in map
  // coordinates (y ordered for the map) when the canvas has a scaler.
  void GetRegionBox(TLongRect& box, CCanvas* canvas);

 private:
  // Steps 2-3 of Create: combination, selection, replacement.
  void Take(uint32_t region, CCanvas* canvas, TCombine combine);

  uint32_t m_Handle = 0;
  uint32_t m_SaveRgn = 0;

  GNX_MEMBERS(CRegion);
};

}  // namespace gnx
