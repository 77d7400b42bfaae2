// CBitmap: the library's bitmap, a kernel object that holds a picture as a platform
// bitmap handle, as a packed DIB (the "DIB copy", in a kernel buffer object), or both.
//
// The DIB copy is the stored form: a bitmap kept in a database carries its picture
// there, and the handle is made from it (a DIB section) the first time it is asked
// for. Bitmaps made from files, resources, raw bits or a device hold a handle only.
// An attached handle belongs to someone else and is never deleted by the bitmap;
// every other handle it holds is its own.
//
// DIB copies and BMP files are read and written field by field, little-endian, and
// every header is checked before a size taken from it is used.
//
// Stored form: the buffer reference (8 bytes), then the CAnyObject part. The handle is
// not stored.
//
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnxgraphics/gradient.h"

namespace gnx {

class CCanvas;
struct TLongPoint;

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

  // --- kernel object ---
  // A handle-only bitmap first gets its DIB copy through ExtractBitsFromHandle.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

  // --- making ---
  virtual bool IsVisual() { return true; }
  // The owned handle is deleted, the DIB copy emptied; no handle is held afterwards.
  virtual void Clear();
  // Copies the packed DIB (header, colour table, pixels) into the DIB copy; the handle
  // stays. False for null or a header no device bitmap can be made of.
  virtual bool Create(const void* dib);
  // The BMP file at path; false when no bitmap was made (the old state stays).
  virtual bool Create(const char16_t* path);
  // The bitmap resource name of module (module 0 with a number: a system bitmap).
  virtual bool Create(uint32_t module, const char16_t* name);
  // A bitmap of one plane from rows padded to 2 bytes (zero without bits).
  virtual bool Create(int32_t width, int32_t height, int32_t bitsPerPixel, const void* bits);
  // A bitmap compatible with the canvas's device, or the screen's without one.
  virtual bool CreateCompatible(int32_t width, int32_t height, CCanvas* canvas);
  // The resource with number id (its low 16 bits).
  bool Create(uint32_t module, int32_t id);

  // --- files ---
  // Writes the picture as a bottom-up BMP file (nothing without a handle): the pixels
  // of the DIB copy, or without one the handle's, with a colour table at 8 bits or
  // fewer. Reports with error type 5 when the file cannot be made.
  virtual bool SaveToFile(const char16_t* path);
  // Nothing for a plain bitmap; a DIB section fills its DIB copy here.
  virtual void ExtractBitsFromHandle(CCanvas* canvas);

  // --- reading ---
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  // The DIB copy's biWidth and biHeight when there is one (the height may be
  // negative), else the handle's size, else 0, 0.
  virtual void GetSize(int32_t& width, int32_t& height);
  // The handle; made from the DIB copy (a DIB section) when none is held and the copy
  // is whole. 0 when there is neither.
  virtual uint32_t GetHandle();
  // Copies the whole picture to (0, 0) of the canvas; true.
  virtual bool DoPaint(CCanvas* canvas, CAnyObject* object);

  // Clear, then holds handle (when not 0) without owning it.
  void AttachHandle(uint32_t handle);
  // Gives the handle up (the caller owns it now) and holds none.
  uint32_t DetachHandle();
  // A handle is held, or the DIB copy holds a byte.
  bool IsValid();

  // --- the DIB copy (0 or null without one) ---
  uint32_t GetDIBSize();
  // 1 below 16 bits per pixel, else 0.
  uint32_t GetColorUsed();
  uint8_t* GetPaletteEntries();
  uint32_t GetPaletteEntriesCount();
  // biClrUsed x 4.
  uint32_t GetPaletteSize();
  // The first pixel row in storage order.
  uint8_t* GetBits();
  // Row size x |biHeight|, whatever biSizeImage says.
  uint32_t GetImageSize();
  uint32_t GetRowSize();

  // The colour of pixel (0, 0), the usual transparent colour of Transparent.
  int32_t GetBitmapMaskColor();
  // The library's shared 8 x 8 pattern; null before the library is initialised.
  static CBitmap* GetPatternBitmap();

  // --- copies (device pixels) ---
  // Onto a display canvas the pixels are read straight from the handle, which is
  // selected into no DC for it (and stays free for others).
  void BitBlt(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
              int32_t sourceY, TRop rop);
  // The source bitmap into this one at (x, y).
  void BitBlt(CBitmap* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
              int32_t sourceY, TRop rop);
  void StretchBlt(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                  int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, TRop rop);
  void Transparent(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                   int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, int32_t transparentColor);
  // The source rectangle onto the parallelogram points[0..2] (upper-left, upper-right,
  // lower-left) of the canvas, through the mask's 1 bits when a mask is given.
  void PlgBlt(CCanvas* target, TLongPoint* points, int32_t sourceX, int32_t sourceY, int32_t width,
              int32_t height, CBitmap* mask, int32_t maskX, int32_t maskY);
  // Not drawn on this platform.
  void AlphaBlend(CCanvas* target, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  CGradient::TBlend blend);
  void AlphaFade(CCanvas* target, int32_t, int32_t, int32_t);
  // A new bitmap (the caller's) of the part at (x, y), compatible with the screen.
  CBitmap* ExtractBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
  // A new bitmap (the caller's) of the picture stretched to the size; null without a
  // handle.
  CBitmap* Stretch(int32_t width, int32_t height);
  // Fills the picture with the colour.
  void Fill(int32_t color);

 protected:
  // The DIB copy's first byte (its header); null while the reference is empty.
  uint8_t* GetBIH();
  // The DIB copy, made on first use.
  CAnyBuffer* Dib() { return m_Buffer.Get(); }
  // Holds a new owned handle in place of what was held.
  void HoldNew(uint32_t handle);
  // The header of the DIB copy is readable and sound, and the copy holds its picture.
  bool HasWholeDib();
  // The DIB copy's buffer for reading; null without one. The buffer kept below while
  // it still holds.
  CAnyBuffer* ReadDib();

  CRef<CAnyBuffer> m_Buffer;
  uint32_t m_Handle = 0;
  bool m_Attached = false;
  // In memory only, never stored: m_Buffer's target as ReadDib last resolved it, with
  // m_Buffer's bytes and the instance epoch then (see ReadDib).
  CAnyBuffer* m_KeptDib = nullptr;
  uint64_t m_KeptDibBytes = 0;
  uint64_t m_KeptDibEpoch = 0;

  GNX_MEMBERS(CBitmap);
};

}  // namespace gnx
