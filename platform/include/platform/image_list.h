// Image lists: a row of same-sized images, optionally with a mask, drawn by index.
//
// Masked lists (ILC_MASK) keep a mask bit per pixel: AddMasked masks out the pixels
// of the key colour, an icon's transparent pixels are masked out. Drawing with
// ILD_TRANSPARENT leaves the destination under masked pixels untouched; ILD_NORMAL
// fills them with the list's background colour (CLR_NONE: leaves them too).
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"
#include "platform/window.h"

using HIMAGELIST = uint32_t;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_MASK = 0x0010;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// A list of images cx x cy (both at least 1); initial and grow only size the storage.
// The caller releases it with ImageList_Destroy. 0 for a bad size.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Appends the images of bitmap (its width / cx of them, at least one); mask (a
// monochrome-like bitmap: white = masked out) may be 0. Answers the first new
// index, -1 on failure. The list copies the pixels; the caller keeps the bitmaps.
int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask);
// As Add, with every pixel of colour key masked out.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF key);
// Replaces image index by icon (-1: appends); answers the index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  return ImageList_ReplaceIcon(list, -1, icon);
}
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1 removes all
// A new icon of image index (an icon handle the caller releases); 0 on failure.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Draws image index at (x, y) of dc; see the top of the file for the mask.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
