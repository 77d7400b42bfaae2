// Handles and colour values of the handheld's graphics interface.
//
// GDI objects (device contexts, bitmaps, pens, brushes, fonts, regions, palettes) are
// 32-bit handles from the platform's handle table: 0 is null, and a deleted object's
// handle never names another one. Colours are 0x00BBGGRR; a colour with
// kSysColorFlag set names a system colour by its index in the low byte.
#pragma once

#include "platform/rect.h"
#include "platform/types.h"

using HGDIOBJ = uint32_t;
using HDC = uint32_t;
using HBITMAP = uint32_t;
using HPEN = uint32_t;
using HBRUSH = uint32_t;
using HFONT = uint32_t;
using HRGN = uint32_t;
using HPALETTE = uint32_t;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Marks a colour or brush index as a system colour index (the low byte).
constexpr COLORREF kSysColorFlag = 0x40000000;

constexpr int GDI_ERROR_INT = 0;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
