// Lines, shapes and pixels.
//
// Shapes leave out their right column and bottom row: Rectangle(0, 0, 11, 11) covers
// 11 x 11 pixels, FillRect of (0, 0, 10, 10) 10 x 10. LineTo leaves out its end point
// and moves the current position there. Outlines take the DC's pen and fills its
// brush, both through its mix mode (SetROP2); FillRect copies its brush.
#pragma once

#include "platform/gdi/types.h"

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
BOOL LineTo(HDC dc, int x, int y);
// The lines between count points; count >= 2.
BOOL Polyline(HDC dc, const POINT* points, int count);
// Fills the polygon by the alternate (even-odd) rule, then strokes its closed outline.
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverts the frame of rect, one pixel wide; drawing it twice removes it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL InvertRect(HDC dc, const RECT* rect);

// The pixel's colour, CLR_INVALID outside the surface or the clip.
COLORREF GetPixel(HDC dc, int x, int y);
// Sets the pixel to the nearest colour the surface holds and answers that colour;
// CLR_INVALID when nothing was drawn.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// DrawEdge edges and sides.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = 0x000F;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_ADJUST = 0x2000;
// The three-dimensional border of rect in the system's 3-D colours.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
