// Map coordinates: the 16-bit coordinate records every subsystem exchanges, and the one
// rounding and store rule by which computed values become coordinates.
//
// Map x grows to the right and y upwards (north up); screen y grows downwards (the
// scaler flips it). A map coordinate is a TCoord; long records carry screen pixels,
// the scaler's bounds and query rectangles, and wide intermediate values.
//
// Computed coordinates never wrap: every double or wide result is stored through
// ToCoord / SaturateCoord, which round half away from zero and then saturate at the
// TCoord limits (NaN gives 0). Converting an out-of-range double to an integer type
// directly is undefined behaviour, so nothing in the library does it.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

using TCoord = int16_t;

// A point in double precision: the line operations' double forms, length and area sums.
struct TDoublePoint {
  double x;
  double y;
};

namespace gnx {

constexpr int32_t kCoordMin = -32768;
constexpr int32_t kCoordMax = 32767;

// The position of a point against a rectangle (map y up, so "above" is y > MaxY):
// 1 above left, 2 above, 3 above right, 4 right, 5 below right, 6 below, 7 below left,
// 8 left (a clockwise ring), 10 inside with the borders included. 0 and 9 never occur.
using TDotToRect = int32_t;

// The side of a point against a directed line: -1 left (counter-clockwise side), 0 on
// the line, 1 right.
using TDotToLine = int32_t;

struct TPoint {
  TCoord x;
  TCoord y;

  TPoint() : x(0), y(0) {}
  TPoint(TCoord px, TCoord py) : x(px), y(py) {}
  void Set(TCoord px, TCoord py) {
    x = px;
    y = py;
  }
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  TCoord MinX;
  TCoord MinY;
  TCoord MaxX;
  TCoord MaxY;

  TRect() : MinX(0), MinY(0), MaxX(0), MaxY(0) {}
  TRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY)
      : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY) {}
  void Set(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
    MinX = minX;
    MinY = minY;
    MaxX = maxX;
    MaxY = maxY;
  }
  // Grows each side by d in 16-bit arithmetic (the caller keeps it in range).
  void Inflate(TCoord d) {
    MinX = static_cast<TCoord>(MinX - d);
    MinY = static_cast<TCoord>(MinY - d);
    MaxX = static_cast<TCoord>(MaxX + d);
    MaxY = static_cast<TCoord>(MaxY + d);
  }
  int32_t GetWidth() const { return MaxX - MinX; }
  int32_t GetHeight() const { return MaxY - MinY; }
  // The two closed rectangles share a point (touching counts).
  bool IsIntersect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) const {
    return !(minX > MaxX || MinX > maxX || minY > MaxY || MinY > maxY);
  }
  bool IsIntersect(const TRect& r) const { return IsIntersect(r.MinX, r.MinY, r.MaxX, r.MaxY); }
  // r lies within this rectangle, bounds included (a rectangle contains itself).
  bool IsInside(const TRect& r) const {
    return MinX <= r.MinX && r.MaxX <= MaxX && MinY <= r.MinY && r.MaxY <= MaxY;
  }
  bool operator==(const TRect&) const = default;
};

struct TLongPoint {
  int32_t x;
  int32_t y;

  TLongPoint() : x(0), y(0) {}
  TLongPoint(int32_t px, int32_t py) : x(px), y(py) {}
  void Set(int32_t px, int32_t py) {
    x = px;
    y = py;
  }
  bool operator==(const TLongPoint&) const = default;
};

struct TLongRect {
  int32_t MinX;
  int32_t MinY;
  int32_t MaxX;
  int32_t MaxY;

  TLongRect() : MinX(0), MinY(0), MaxX(0), MaxY(0) {}
  TLongRect(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
      : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY) {}
  // The bounds widened from a 16-bit rectangle.
  explicit TLongRect(const TRect& r) : MinX(r.MinX), MinY(r.MinY), MaxX(r.MaxX), MaxY(r.MaxY) {}
  void Set(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    MinX = minX;
    MinY = minY;
    MaxX = maxX;
    MaxY = maxY;
  }
  void SetRect(const TRect& r) { Set(r.MinX, r.MinY, r.MaxX, r.MaxY); }

  int32_t GetWidth() const { return MaxX - MinX; }
  int32_t GetHeight() const { return MaxY - MinY; }
  // (MinX + width / 2, MinY + height / 2), the halves truncated toward zero.
  TLongPoint GetCenter() const { return TLongPoint(MinX + GetWidth() / 2, MinY + GetHeight() / 2); }
  void Offset(int32_t dx, int32_t dy) {
    MinX += dx;
    MaxX += dx;
    MinY += dy;
    MaxY += dy;
  }
  // Borders count as inside.
  bool IsInside(int32_t x, int32_t y) const { return MinX <= x && x <= MaxX && MinY <= y && y <= MaxY; }
  // Shared borders count as intersecting.
  bool IsIntersect(const TLongRect& r) const {
    return !(r.MinX > MaxX || MinX > r.MaxX || r.MinY > MaxY || MinY > r.MaxY);
  }
  // The common part when the two intersect; otherwise the rectangle stays.
  void Intersect(const TLongRect& r) {
    if (!IsIntersect(r)) return;
    if (r.MinX > MinX) MinX = r.MinX;
    if (r.MinY > MinY) MinY = r.MinY;
    if (r.MaxX < MaxX) MaxX = r.MaxX;
    if (r.MaxY < MaxY) MaxY = r.MaxY;
  }
  // Grows each side by d (shrinks for a negative d).
  void Inflate(int32_t d) {
    MinX -= d;
    MinY -= d;
    MaxX += d;
    MaxY += d;
  }
  // Swaps bounds that are out of order.
  void Normalize() {
    if (MaxX < MinX) std::swap(MinX, MaxX);
    if (MaxY < MinY) std::swap(MinY, MaxY);
  }
  bool operator==(const TLongRect&) const = default;
};

struct TSize {
  int32_t cx;
  int32_t cy;

  TSize() : cx(0), cy(0) {}
  TSize(int32_t w, int32_t h) : cx(w), cy(h) {}
  bool operator==(const TSize&) const = default;
};

// Half away from zero: add 0.5 with the sign of the value, then truncate toward zero
// (0.0 gives 0). The result is still a double; NaN and infinities pass through.
inline double RoundHalfAway(double value) { return std::trunc(value > 0 ? value + 0.5 : value - 0.5); }

// A 64-bit value held at the TCoord limits.
inline TCoord SaturateCoord(int64_t value) {
  if (value < kCoordMin) return static_cast<TCoord>(kCoordMin);
  if (value > kCoordMax) return static_cast<TCoord>(kCoordMax);
  return static_cast<TCoord>(value);
}

// A double truncated toward zero and held at the limits; NaN gives 0.
inline TCoord TruncToCoord(double value) {
  if (!(value == value)) return 0;
  if (value <= kCoordMin) return static_cast<TCoord>(kCoordMin);
  if (value >= kCoordMax) return static_cast<TCoord>(kCoordMax);
  return static_cast<TCoord>(value);
}

// The store function of computed coordinates: rounded half away from zero, then held at
// the TCoord limits; NaN gives 0.
inline TCoord ToCoord(double value) { return TruncToCoord(RoundHalfAway(value)); }

// A double truncated toward zero and held at the 32-bit limits; NaN gives 0.
inline int32_t TruncToLong(double value) {
  if (!(value == value)) return 0;
  if (value <= INT32_MIN) return INT32_MIN;
  if (value >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Rounded half away from zero and held at the 32-bit limits; NaN gives 0.
inline int32_t ToLong(double value) { return TruncToLong(RoundHalfAway(value)); }

// A 64-bit value held at the 32-bit limits.
inline int32_t SaturateLong(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace gnx
