// Copies between DCs and raster operations.
//
// A raster operation code's third byte is the truth table of the result over
// pattern (the DC's brush), source and destination bits; every code works, the named
// ones are those the system uses. A monochrome source takes the destination DC's text
// colour for 0 bits and its background colour for 1 bits. Stretching copies the
// nearest source pixel: destination column i of w takes source column
// (2i + 1) * sw / (2w), the same mapping for rows.
#pragma once

#include "platform/gdi/types.h"

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
            int source_y, DWORD rop);
// Negative sizes mirror.
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
                int source_y, int source_width, int source_height, DWORD rop);
// The pattern-only operations (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// A stretched copy that leaves out source pixels of the colour transparent. source is a
// DC or a bitmap.
BOOL TransparentImage(HDC destination, int x, int y, int width, int height, HANDLE source,
                      int source_x, int source_y, int source_width, int source_height,
                      COLORREF transparent);
// Copies the source rectangle onto the parallelogram whose corners are points[0]
// (source upper-left), points[1] (upper-right) and points[2] (lower-left), nearest
// sample. With a monochrome mask, only pixels whose mask bit is 1 are copied.
BOOL PlgBlt(HDC destination, const POINT* points, HDC source, int source_x, int source_y,
            int width, int height, HBITMAP mask, int mask_x, int mask_y);

// Moves the pixels of dc inside scroll ∩ clip by (dx, dy); what the move uncovers
// goes into update_region and its box into update_rect (either may be null). A null
// scroll rectangle means the whole surface, a null clip rectangle no limit.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update_region,
              RECT* update_rect);

namespace platform {

// BitBlt with a bitmap as the source: the pixels are those BitBlt reads from a fresh
// memory DC holding source, but the bitmap is not selected anywhere, so it stays free
// for other DCs (and one held by another DC is read all the same). For loops that copy
// many small pictures, such as a map's point icons. FALSE when destination is no DC
// with a surface, or when rop reads the source and source is no bitmap.
BOOL BitBltFromBitmap(HDC destination, int x, int y, int width, int height, HBITMAP source,
                      int source_x, int source_y, DWORD rop);

}  // namespace platform
