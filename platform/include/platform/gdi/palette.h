// Palettes: stored colour lists. Surfaces are 32 bits per pixel or carry their own
// colour tables, so selecting or realising a palette changes no pixel.
#pragma once

#include "platform/gdi/types.h"

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries entries
};

// 0 for a null record, no entries or more than 1024.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The number of entries realised: the selected palette's count.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// The first entry closest to color; CLR_INVALID for an unknown palette.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
