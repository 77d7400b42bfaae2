// CBitmap: the library's bitmap over a platform bitmap handle.
//
// This is the part the drawing objects and the canvas stand on: a held handle (made by
// the bitmap, or attached from outside and then never deleted by it), and the raster
// operation numbers of the copies. The DIB copy, files and the copies onto canvases
// come with the bitmap's own operations.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/object.h"

namespace gnx {

class CBitmap : public CAnyObject {
 public:
  // Raster operations of PatBlt, BitBlt and StretchBlt.
  enum TRop : int32_t {
    kCopy = 0,       // the source
    kPatInvert = 1,  // pattern xor destination
    kDstInvert = 2,  // the destination inverted
    kBlackness = 3,
    kWhiteness = 4,
    kSrcAnd = 5,     // source and destination
    kSrcInvert = 6,  // source xor destination
  };
  // The platform's code of rop; the copy for a value outside the table.
  static uint32_t GetRopCode(TRop rop);

  CBitmap() = default;
  // Deletes the handle unless it was attached.
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // The platform bitmap; 0 while none is held.
  virtual uint32_t GetHandle() { return m_Handle; }
  // The held handle is deleted unless attached; then none is held.
  virtual void Clear();

  // Clear, then holds handle (when not 0) without owning it.
  void AttachHandle(uint32_t handle);
  // Gives the handle up (the caller owns it now) and holds none.
  uint32_t DetachHandle();

 protected:
  uint32_t m_Handle = 0;
  bool m_Attached = false;

  GNX_MEMBERS(CBitmap);
};

}  // namespace gnx
