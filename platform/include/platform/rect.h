// The handheld OS's small rectangle helpers (POINT, SIZE and RECT live in types.h).
//
// A RECT covers [left, right) x [top, bottom): the right column and the bottom row lie
// outside it. A rectangle whose right <= left or bottom <= top is empty.
#pragma once

#include "platform/types.h"

using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Each answers TRUE on success, FALSE when a pointer is null (or as noted).
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* destination, const RECT* source);
// TRUE when rect has no area.
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
// TRUE when point lies in [left, right) x [top, bottom).
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
// destination = a ∩ b; an empty result is stored as (0,0,0,0) and answers FALSE.
BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);
// destination = the smallest rectangle holding a and b (empty ones are ignored);
// FALSE when both are empty.
BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);
// destination = a without b when b covers a whole side of a, else a. FALSE when empty.
BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b);
