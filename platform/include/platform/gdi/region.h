// Regions: sets of pixels named by GDI handles.
//
// A region covers whole pixels; a rectangle region (l, t, r, b) holds the pixels
// [l, r) x [t, b). Regions are released with DeleteObject.
#pragma once

#include "platform/gdi/types.h"

// Shapes that region calls report.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// A new region of [left, right) x [top, bottom) (the corners are ordered first).
// The caller releases it with DeleteObject.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// Makes an existing region the rectangle. FALSE for an unknown handle.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);

// destination = source1 <mode> source2 (RGN_COPY takes source1 alone). Any of the
// three may be the same region. Answers the shape of the result, or ERROR for an
// unknown handle or mode (destination is then unchanged).
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
// Moves the region; answers its shape or ERROR.
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
// Stores the bounding box ((0,0,0,0) when empty); answers the shape or ERROR.
int GetRgnBox(HRGN region, RECT* box);
// TRUE when both regions hold the same pixels.
BOOL EqualRgn(HRGN a, HRGN b);
