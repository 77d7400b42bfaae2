// Fonts: logical font descriptions and the font objects made from them.
//
// Every face name gives DejaVu Sans: weight >= FW_BOLD the bold face, lfItalic the
// oblique one, both the bold oblique one. lfHeight < 0 is the em height in pixels,
// > 0 the cell height (ascent + descent), 0 a default of 16 pixels em. lfEscapement
// turns the text counter-clockwise, in tenths of a degree, about its reference point.
// lfWidth, lfOrientation, the character set, precisions, quality and pitch are kept
// as given but do not change the face. Fonts are released with DeleteObject.
//
// With the platform setting "TestFont" on (1), every font draws with the test font
// instead: for an em of h (|lfHeight|, whichever its sign), a cell h high with ascent
// h - h/4 and descent h/4, no leading, every character h/2 wide (at least 1) and
// drawn as a box filling its cell. Layout tests use it to check positions exactly;
// it also stands in when the DejaVu files cannot be read.
#pragma once

#include "platform/gdi/types.h"

constexpr int LF_FACESIZE = 32;

// Weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

// The description of a font: 92 bytes, the face name 32 UTF-16 units.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes on the handheld");

// A new font described by *logfont, or 0 when logfont is null. The face name is read
// up to its terminator and never past 32 units; a name of 32 units with no terminator
// keeps its first 31. GetObjectW answers the description as created. The caller
// releases the font with DeleteObject.
HFONT CreateFontIndirectW(const LOGFONTW* logfont);
