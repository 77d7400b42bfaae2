// Calls common to every GDI object: selection, deletion, stock objects, descriptions.
#pragma once

#include "platform/gdi/types.h"

// GetStockObject indexes.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_PALETTE = 15;

// GetObjectType and GetCurrentObject kinds.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

// The description GetObjectW gives of a bitmap. bmBits is the pixel memory of a DIB
// section, null for other bitmaps.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

// The description of a pen and of a brush.
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uintptr_t lbHatch;
};

// A shared object that is never deleted; 0 for an unknown index.
HGDIOBJ GetStockObject(int index);

// Puts object into dc and answers the object of that kind it held before (0 on
// failure: unknown handles, a bitmap into a DC that is not a memory DC, a bitmap
// already selected into another DC). A region is copied in as the clip region and the
// answer is its shape code (SIMPLEREGION ...).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Releases a pen, brush, bitmap, font, region or palette. Answers FALSE and frees
// nothing for a stock object, an object still selected into a device context, or an
// unknown handle.
BOOL DeleteObject(HGDIOBJ object);

// Writes the description of a bitmap (BITMAP), pen (LOGPEN), brush (LOGBRUSH) or font
// (LOGFONTW, as created) into buffer; answers the bytes written, or with a null buffer
// the bytes needed; 0 when the handle is unknown or size too small.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ object);
// The object of kind (OBJ_PEN, OBJ_BRUSH, OBJ_PAL, OBJ_FONT, OBJ_BITMAP) selected in dc.
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
