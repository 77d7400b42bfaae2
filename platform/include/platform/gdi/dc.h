// Device contexts: where drawing goes, and the state drawing uses.
//
// A DC draws on a surface: the screen, a window's part of it, or the bitmap selected
// into a memory DC. A new DC holds the black pen, the white brush, the system font and
// the default palette, draws black text on white, OPAQUE, R2_COPYPEN, with no clip
// region; a memory DC starts with a 1 x 1 monochrome bitmap, which the first
// SelectObject of a bitmap hands back. Coordinates are device pixels.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/types.h"

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mix modes (SetROP2) that outlines and shape fills use.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// GetDeviceCaps indexes and answers.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;   // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;    // pixels
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

// A memory DC compatible with dc (the screen when 0). Released with DeleteDC.
HDC CreateCompatibleDC(HDC dc);
// Releases a memory DC; its selected objects stay alive and become deletable.
BOOL DeleteDC(HDC dc);

int GetDeviceCaps(HDC dc, int index);

// Each setter answers the previous value (0 or CLR_INVALID for an unknown DC).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);

// Clipping. The clip region is a copy; 0 removes it. Answers the shape of the area
// drawing reaches now, or ERROR.
int SelectClipRgn(HDC dc, HRGN region);
// Copies the clip region into region: 1 when there is one, 0 when there is none, -1
// on error.
int GetClipRgn(HDC dc, HRGN region);
// The box of the area drawing reaches; answers its shape or ERROR.
int GetClipBox(HDC dc, RECT* box);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
