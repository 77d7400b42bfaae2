// Text output and measures on device contexts, with the font selected in them.
//
// The reference point of a text is the top-left corner of its cell (TA_TOP | TA_LEFT,
// the only alignment); the text runs from there along the font's escapement. The
// width of a text is the sum of its characters' whole-pixel advances (no kerning), its
// height the font's cell height, so that what is measured is what is drawn. Each
// UTF-16 unit is one character; a unit the face has no glyph for is its missing-glyph
// box. Text is anti-aliased on 16, 24 and 32-bit surfaces and drawn without shades on
// 1, 4 and 8-bit ones. Drawing reaches what the DC's clip lets through.
#pragma once

#include "platform/gdi/types.h"

// ExtTextOutW options.
constexpr UINT ETO_OPAQUE = 0x0002;   // fill *rect with the background colour first
constexpr UINT ETO_CLIPPED = 0x0004;  // draw only inside *rect

struct TEXTMETRICW {
  LONG tmHeight;  // tmAscent + tmDescent: the cell height
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;  // tmHeight minus the em height
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// Draws count units of text with (x, y) as the reference point, in the DC's text
// colour. With ETO_OPAQUE and a rectangle, the rectangle (its corners ordered, right
// column and bottom row excluded) is filled with the background colour first; with the
// OPAQUE background mode the text's cell box, turned with the text, is filled too.
// dx, when not null, gives the advance of each character in place of the font's.
// FALSE for an unknown DC or a negative count (nothing drawn).
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                 UINT count, const INT* dx);

// The size of count units of text in the DC's font: cx the sum of the advances, cy the
// cell height (also for count 0). FALSE for an unknown DC, a null size or text with
// count > 0, or a negative count.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);

// As GetTextExtentPoint32W; also, when dx is not null, dx[i] = the width of the first
// i + 1 units, and when fit is not null, *fit = how many of the first units fit into
// max_extent pixels.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, INT* fit,
                           INT* dx, SIZE* size);

// The metrics of the DC's font. FALSE for an unknown DC or a null metrics.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
