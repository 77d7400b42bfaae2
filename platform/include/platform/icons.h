// Icons and cursors from module resources, and the system's own cursors and bitmaps.
//
// An icon or cursor handle is an image with its mask (and a cursor's hot spot); from a
// group resource the picture nearest the system icon size is taken (32 pixels at 96 dpi,
// 64 at 192). Module 0 with a number names the system's cursors (LoadCursorW) and
// bitmaps (LoadBitmapW, LoadImageW); the system's handles are shared and outlive any
// DestroyIcon or DestroyCursor. Safe from any thread.
#pragma once

#include <cstddef>

#include "platform/gdi/bitmap.h"
#include "platform/types.h"

using HICON = uint32_t;
using HCURSOR = uint32_t;

// System cursors (LoadCursorW with module 0).
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);

// System bitmaps (LoadBitmapW with module 0).
constexpr uint16_t OBM_DNARROW_SMALL = 256;  // the drop-down arrow of tool bars
constexpr uint16_t OBM_SIZE = 32766;         // the size grip

// The group icon name of module (0: the program); 0 when missing or malformed.
HICON LoadIconW(HINSTANCE module, LPCWSTR name);

// The group cursor name of module; with module 0 and a number, the system cursor of
// that number (IDC_*). 0 when missing.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);

// Release an icon or cursor handle. FALSE for anything else; TRUE and nothing else for
// a system cursor.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

// Draws icon with its top-left at (x, y) of dc at its own size; masked pixels are left
// as they were. FALSE for a handle that is no icon.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

namespace platform {

// The system bitmap id (OBM_SIZE ...) at the screen's resolution; 0 for another id.
// Each call makes a new GDI bitmap.
HBITMAP LoadSystemBitmap(uint16_t id);

// Whether id names a system bitmap.
bool IsSystemBitmap(uint16_t id);

// The pixel size of icons at the screen's resolution (SM_CXICON).
int SystemIconSize();

// The pixel size of icon; false for a handle that is no icon.
bool IconSize(HICON icon, SIZE* size);

}  // namespace platform
