// Pens and brushes.
//
// A pen draws outlines: PS_SOLID, PS_DASH (width 1 only: 6 pixels drawn, 2 left, the
// gaps painted in the background colour while the DC is OPAQUE) or PS_NULL; a pen
// wider than one pixel is centred on the line with round ends and joins. A brush fills:
// solid, hollow, or a pattern tiled from the DC's brush origin. A monochrome pattern
// takes the DC's text colour for 0 bits and its background colour for 1 bits.
// Colours with kSysColorFlag name system colours.
#pragma once

#include "platform/gdi/types.h"

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_NULL = 5;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERNPT = 6;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// Each answers a new object that the caller releases with DeleteObject, or 0.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// The pattern is copied: the bitmap may be deleted at once.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// packed_dib: a BITMAPINFOHEADER, its colour table and the pixels, copied. 0 for a
// header that fails the checks of CreateDIBSection.
HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, UINT usage);

// Moves the pattern origin of dc; the previous one goes to previous when not null.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
