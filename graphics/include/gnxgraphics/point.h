// CPoint: a map point as a kernel value, and the point arithmetic of the library.
//
// A CPoint can be a field of a stored object and travels in messages; it has no text
// form. Its statics (Rotate, RotateEx, Scale, Move) compute in double or 64-bit
// arithmetic and store through ToCoord / SaturateCoord (gnxgraphics/coord.h): a result outside
// the TCoord range is reported with error type 5 (ignored by the kernel) and stored at
// the nearest limit.
//
// Stored form: m_X, m_Y, each a signed 16-bit little-endian value (4 bytes).
// Changes of a stored point run under a change guard, only when a value changes.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CRect;

class CPoint : public CAnyDomain {
 public:
  CPoint() : m_X(0), m_Y(0) {}
  CPoint(TCoord x, TCoord y) : m_X(x), m_Y(y) {}
  CPoint(const CPoint& other) : CAnyDomain(), m_X(other.m_X), m_Y(other.m_Y) {}
  CPoint& operator=(const CPoint&) = default;  // the coordinates; no object header is copied
  ~CPoint() override = default;

  TCoord GetX() const { return m_X; }
  TCoord GetY() const { return m_Y; }
  void GetValue(TCoord& x, TCoord& y) const {
    x = m_X;
    y = m_Y;
  }

  // Each stores under a change guard, and only when a coordinate changes.
  void SetX(TCoord x);
  void SetY(TCoord y);
  void SetValue(TCoord x, TCoord y);
  void SetValue(const CPoint& other) { SetValue(other.m_X, other.m_Y); }
  using CAnyDomain::SetValue;

  // 4 bytes; answers true. The reader answers false, with the point unchanged, when
  // the stream holds fewer than 4 bytes.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 4; }

  // --- added operations, in slot order ---
  // (0, 0), always under a change guard.
  virtual void Clear();
  // {x, y, x, y}; true.
  virtual bool GetMbr(TRect& rect);
  // rect.SetValue(x, y, x, y, false); true.
  virtual bool GetMbr(CRect& rect);

  // --- point arithmetic ---
  // Rotates (x, y) about (cx, cy) by angle degrees, counter-clockwise on the map.
  static void Rotate(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double angle);
  // The same with a given sine and cosine (the caller computes them once for many
  // points). One report "Exceeds long limits: Point::Rotate" when either result leaves
  // the range.
  static void RotateEx(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double sine, double cosine);
  // x = kx (x - cx) + cx, y = ky (y - cy) + cy, rounded; one report
  // "Exceeds TCoord limits: Point::Scale" per coordinate out of range.
  static void Scale(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double kx, double ky);
  // Moves by (dx, dy); one report "Exceeds TCoord limits: Point::Move" per coordinate
  // out of range.
  static void Move(TCoord& x, TCoord& y, int32_t dx, int32_t dy);
  // Whether the point can be pushed outwards (away from 0 on each axis) by (dx, dy)
  // and stay within the TCoord range.
  static bool CheckPointBounds(TCoord x, TCoord y, int32_t dx, int32_t dy);

 private:
  TCoord m_X;
  TCoord m_Y;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CPoint);
};

}  // namespace gnx
