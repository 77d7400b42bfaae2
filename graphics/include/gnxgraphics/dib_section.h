// CDibSection: a bitmap whose handle is a DIB section, so that its pixel memory is
// read and written directly (label placement draws on one through a memory canvas and
// reads the rows back).
//
// The DIB copy holds the information header and the colour table; the pixels live in
// the section's memory (m_Bits) and reach the DIB copy only when the section is stored
// or ExtractBitsFromHandle is called. A section read back from a stream has its DIB
// copy and no handle, and GetHandle does not make one.
//
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnxgraphics/bitmap.h"

namespace gnx {

class CDibSection : public CBitmap {
 public:
  CDibSection() = default;
  ~CDibSection() override = default;

  // The pixels are copied into the DIB copy first, so the stored copy is whole.
  bool ObjectToBuffer(CStream* stream) override;

  // Deletes the handle unless it is attached, empties the DIB copy and forgets m_Bits.
  void Clear() override;
  using CBitmap::Create;
  // A section of width x height (a negative height runs from the top) at bitsPerPixel
  // (the screen's depth below 1), colours a grey ramp at 8 bits or fewer; bits, when
  // given, hold its image. Raises "internal.assert" when no section is made.
  bool Create(int32_t width, int32_t height, int32_t bitsPerPixel, const void* bits) override;
  // The same at the depth of the canvas's device (the screen's without a canvas).
  bool CreateCompatible(int32_t width, int32_t height, CCanvas* canvas) override;
  // A bottom-up, uncompressed BMP file of 1 to 32 bits per pixel. False (error type 5
  // reported) for anything else, a file cut short or a missing one; no handle then.
  bool Create(const char16_t* path) override;
  // A bitmap resource of module (a packed DIB). Raises "internal.assert" when there is
  // no such resource; false when it is malformed.
  bool Create(uint32_t module, const char16_t* name) override;

  // Writes the DIB copy's header and colours and the section's pixels as a bottom-up
  // BMP file; nothing without a DIB copy. Raises "internal.assert" when the file cannot
  // be made.
  bool SaveToFile(const char16_t* path) override;
  // Copies the section's pixels into the DIB copy's pixel area.
  void ExtractBitsFromHandle(CCanvas* canvas) override;

  // The DIB copy's biWidth and biHeight; 0 without one.
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  void GetSize(int32_t& width, int32_t& height) override;
  // The section; never made on demand.
  uint32_t GetHandle() override { return m_Handle; }

  uint8_t* GetDIBBits() const { return m_Bits; }
  // Pixel (x, y) in storage order (y = 0 is the bottom row of a positive height), as
  // the DIB's depth lays it out: an index at 8 bits or fewer, else the packed value;
  // -1 at other depths, 0 without a DIB copy or outside the picture.
  int32_t GetPixel(int32_t x, int32_t y);
  // Writes the low bits of color there; nothing where GetPixel answers 0 or -1.
  void SetPixel(int32_t x, int32_t y, int32_t color);

 private:
  // The section maker over a device context.
  bool MakeSection(int32_t width, int32_t height, int32_t bitsPerPixel, const void* bits, uint32_t dc);
  // Makes the section from the header and table of the DIB copy; m_Bits its memory.
  uint32_t NewSection(uint32_t dc);
  // Where the rows start (m_Bits, or the DIB copy's pixels) and how many bytes follow.
  uint8_t* Rows(uint64_t& available);

  uint8_t* m_Bits = nullptr;

  GNX_MEMBERS(CDibSection);
};

}  // namespace gnx
