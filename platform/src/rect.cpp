/*
 * Implements the Win32 rectangle calls on plain coordinates. Right and bottom edges lie outside a
 * rectangle, so one with no width or height, or with its edges crossed, counts as empty. Results
 * are worked out before the destination is written, so it may be one of the inputs.
 */
#include "platform/rect.h"

#include <algorithm>

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* destination, const RECT* source) {
  if (!destination || !source) return FALSE;
  *destination = *source;
  return TRUE;
}

// A null pointer counts as empty, so the answer is TRUE and not a failure.
BOOL IsRectEmpty(const RECT* rect) { return !rect || Empty(*rect); }

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  // Compares edges, not areas: two empty rectangles at different places are unequal.
  return a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  if (!rect) return FALSE;
  // 0,0,10,10 contains 9,9 but not 10,10, so adjoining rectangles share no point.
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Negative amounts shrink, and may cross the edges: left 0 and right 4 with dx -3 become 3 and 1,
// which is empty.
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b) {
  if (!destination || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top),
         std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (Empty(r)) {
    *destination = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *destination = r;
  return TRUE;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b) {
  if (!destination || !a || !b) return FALSE;
  if (Empty(*a) && Empty(*b)) {
    *destination = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // An empty rectangle must not stretch the union, wherever its edges lie.
  if (Empty(*a)) {
    *destination = *b;
  } else if (Empty(*b)) {
    *destination = *a;
  } else {
    *destination = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                        std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// Cuts only where the rest is still one rectangle, so b must span a fully in one direction and
// reach one of its edges. From 0,0,10,10, taking 0,0,10,4 leaves 0,4,10,10, while 0,0,5,5 leaves
// it whole.
BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b) {
  if (!destination || !a || !b) return FALSE;
  RECT r = *a;
  if (!Empty(*b)) {
    const bool spans_x = b->left <= r.left && b->right >= r.right;
    const bool spans_y = b->top <= r.top && b->bottom >= r.bottom;
    if (spans_x && b->top <= r.top && b->bottom > r.top) r.top = std::min(b->bottom, r.bottom);
    else if (spans_x && b->bottom >= r.bottom && b->top < r.bottom) r.bottom = std::max(b->top, r.top);
    else if (spans_y && b->left <= r.left && b->right > r.left) r.left = std::min(b->right, r.right);
    else if (spans_y && b->right >= r.right && b->left < r.right) r.right = std::max(b->left, r.left);
  }
  if (Empty(r)) {
    *destination = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *destination = r;
  return TRUE;
}
