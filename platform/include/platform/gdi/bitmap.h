// Bitmaps and DIB sections.
//
// CreateBitmap reads rows padded to 2 bytes, top row first. A DIB (device-independent
// bitmap) has rows padded to 4 bytes, bottom row first for a positive height and top
// row first for a negative one, at 1, 4, 8, 16 (5-5-5), 24 or 32 bits per pixel. A DIB
// section's pixel memory is the caller's to read and write while the section lives.
// Compatible bitmaps are 32 bits per pixel whatever the DC.
#pragma once

#include <cstddef>

#include "platform/gdi/types.h"

constexpr DWORD BI_RGB = 0;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // the colour table goes on past the end of the record
};

// A bitmap of width x height at bpp (1, 4, 8, 16, 24, 32; planes must be 1) whose
// rows are read from bits (2-byte padding) when bits is not null, else zero. A 1-bit
// bitmap is monochrome. 0 when the size or format is refused.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// A 32-bit bitmap, zero-filled. 0 for sizes below 1 or beyond the cap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A DIB section described by info (header, then biClrUsed or 2^bpp table entries for
// 8 bits or fewer); its zeroed pixel memory goes to *bits. Only BI_RGB. 0 (and *bits
// null) for a header that is inconsistent or beyond the cap; section and offset are
// not supported and must be 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);

namespace platform {

// Checks a packed DIB of size bytes (header, colour table, pixels) and makes a DIB
// section of it; 0 when the header is bad or the data is shorter than it says.
HBITMAP CreateDIBSectionFromPacked(const void* packed, size_t size);

}  // namespace platform

// LoadImageW types and flags.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// A resource name given as a number (MAKEINTRESOURCE): the number in the pointer.
inline LPCWSTR MAKEINTRESOURCEW(uint16_t id) {
  return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id));
}
constexpr bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// A bitmap, icon or cursor of module's resources, or with module 0 (or
// LR_LOADFROMFILE) a bitmap read from the BMP file at the path name. The size and the
// other flags are ignored. Module 0 with a system bitmap number (icons.h: OBM_SIZE,
// OBM_DNARROW_SMALL) gives that system bitmap; with another number, the program's.
// 0 when it is missing or malformed. Bitmaps are released
// with DeleteObject.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);

namespace platform {

// A bitmap of the packed DIB (BI_RGB or bit fields), with its own depth and colours;
// 0 when the DIB is malformed or larger than the caps. Module resources use it.
HBITMAP NewBitmapFromPackedDib(const uint8_t* data, size_t size);
// A bitmap of the BMP file image in bytes (a 14-byte file header, then a packed DIB);
// 0 for anything malformed.
HBITMAP NewBitmapFromBmpFile(const uint8_t* data, size_t size);

}  // namespace platform
