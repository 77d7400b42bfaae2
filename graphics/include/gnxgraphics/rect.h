// CRect: an axis-parallel rectangle of map coordinates as a kernel value; the bounding
// rectangle of every geometry, query and window of the system.
//
// The rectangle does not keep MinX <= MaxX and MinY <= MaxY by itself: constructors and
// most setters store what they are given; Normalize (or SetValue with normalize true)
// puts the bounds in order. The tests and set operations assume ordered bounds.
//
// Changes run under a change guard. The setters open it only when a bound changes;
// Intersect and Unite withdraw it when nothing changed; Clear, Inflate, Move, Scale
// and SetValue from a TLongRect always open it.
//
// Stored form: m_MinX, m_MinY, m_MaxX, m_MaxY, each signed 16-bit little-endian (8
// bytes).
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CPoints;

class CRect : public CAnyDomain {
 public:
  CRect() : m_MinX(0), m_MinY(0), m_MaxX(0), m_MaxY(0) {}
  // Stores the bounds as given (no ordering).
  CRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY)
      : m_MinX(minX), m_MinY(minY), m_MaxX(maxX), m_MaxY(maxY) {}
  explicit CRect(const TRect& r) : CRect(r.MinX, r.MinY, r.MaxX, r.MaxY) {}
  // Each bound held at the TCoord limits.
  explicit CRect(const TLongRect& r);
  CRect(const CRect& other) : CRect(other.m_MinX, other.m_MinY, other.m_MaxX, other.m_MaxY) {}
  CRect& operator=(const CRect&) = default;  // the corners; no object header is copied
  ~CRect() override = default;

  // --- bounds ---
  TCoord GetMinX() const { return m_MinX; }
  TCoord GetMinY() const { return m_MinY; }
  TCoord GetMaxX() const { return m_MaxX; }
  TCoord GetMaxY() const { return m_MaxY; }
  void GetValue(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const;
  void GetValue(TRect& r) const { GetValue(r.MinX, r.MinY, r.MaxX, r.MaxY); }
  void GetValue(TLongRect& r) const { r.Set(m_MinX, m_MinY, m_MaxX, m_MaxY); }

  // Each stores one bound, only when it changes.
  void SetMinX(TCoord value);
  void SetMinY(TCoord value);
  void SetMaxX(TCoord value);
  void SetMaxY(TCoord value);
  // Stores the four bounds when any differs; with normalize, Normalize runs under the
  // same guard.
  void SetValue(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, bool normalize);
  // Always under a guard; each bound held at the TCoord limits.
  void SetValue(const TLongRect& r);
  void SetValue(const CRect& other) { SetValue(other.m_MinX, other.m_MinY, other.m_MaxX, other.m_MaxY, false); }
  using CAnyDomain::SetValue;

  // --- measures ---
  int32_t GetWidth() const { return m_MaxX - m_MinX; }
  int32_t GetHeight() const { return m_MaxY - m_MinY; }
  TSize GetSize() const { return TSize(GetWidth(), GetHeight()); }
  int64_t GetArea() const { return GetArea(m_MinX, m_MinY, m_MaxX, m_MaxY); }
  static int64_t GetArea(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
    return static_cast<int64_t>(maxX - minX) * (maxY - minY);
  }
  // ((MinX + MaxX) >> 1, (MinY + MaxY) >> 1): halves rounded toward minus infinity.
  void GetCenterPoint(TCoord& x, TCoord& y) const;
  // Clears points and appends the eight handle points, clockwise from (MinX, MinY):
  // corners and edge centres.
  void GetHotPoints(CPoints& points) const;

  // --- set operations ---
  // The common part when the rectangles intersect (IsIntersect); otherwise nothing.
  void Intersect(const CRect& r) { Intersect(r.m_MinX, r.m_MinY, r.m_MaxX, r.m_MaxY); }
  void Intersect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY);
  // The smallest rectangle covering both; (0, 0, 0, 0) is not special.
  void Unite(const CRect& r) { Unite(r.m_MinX, r.m_MinY, r.m_MaxX, r.m_MaxY); }
  void Unite(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY);
  // Grows each side by dx, dy, stopping at the TCoord limits. A negative value shrinks
  // each side by its magnitude; an axis too narrow for that collapses onto its centre
  // line ((Max + Min) >> 1).
  void Inflate(int32_t dx, int32_t dy);

  // --- tests ---
  bool IsEmpty() const { return m_MinX == m_MaxX || m_MinY == m_MaxY; }
  // Borders included.
  bool IsInside(TCoord x, TCoord y) const { return m_MinX <= x && x <= m_MaxX && m_MinY <= y && y <= m_MaxY; }
  // The given rectangle lies within this one; without touch it must also share no edge
  // coordinate (IsTouch false).
  bool IsInside(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, bool touch) const;
  bool IsInside(const CRect& r, bool touch) const { return IsInside(r.m_MinX, r.m_MinY, r.m_MaxX, r.m_MaxY, touch); }
  // This rectangle lies within the given one; the same touch rule.
  bool IsInsideOf(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, bool touch) const;
  // The closed rectangles share a point.
  bool IsIntersect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) const {
    return !(minX > m_MaxX || m_MinX > maxX || minY > m_MaxY || m_MinY > maxY);
  }
  bool IsIntersect(const CRect& r) const { return IsIntersect(r.m_MinX, r.m_MinY, r.m_MaxX, r.m_MaxY); }
  // Some edge coordinate is shared (MinX or MaxX equals minX or maxX, or the same in
  // y), whether or not the rectangles overlap.
  bool IsTouch(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) const;
  bool IsTouch(const CRect& r) const { return IsTouch(r.m_MinX, r.m_MinY, r.m_MaxX, r.m_MaxY); }
  bool IsEqual(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) const {
    return m_MinX == minX && m_MinY == minY && m_MaxX == maxX && m_MaxY == maxY;
  }
  bool IsEqual(const CRect& r) const { return IsEqual(r.m_MinX, r.m_MinY, r.m_MaxX, r.m_MaxY); }
  // The TDotToRect zone of (x, y) (gnxgraphics/coord.h).
  TDotToRect AnalizePoint(TCoord x, TCoord y) const { return AnalizePoint(x, y, m_MinX, m_MinY, m_MaxX, m_MaxY); }
  static TDotToRect AnalizePoint(TCoord x, TCoord y, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
    if (x < minX) return y > maxY ? 1 : y < minY ? 7 : 8;
    if (x > maxX) return y > maxY ? 3 : y < minY ? 5 : 4;
    return y > maxY ? 2 : y < minY ? 6 : 10;
  }
  // MinX - dx >= -32768, MinY - dy >= -32768, MaxX + dx <= 32767, MaxY + dy <= 32767.
  bool CheckCoordBounds(int32_t dx, int32_t dy) const;
  // The first corner within tolerance of (x, y), in the order 0 (MinX, MinY),
  // 1 (MinX, MaxY), 2 (MaxX, MaxY), 3 (MaxX, MinY); true with its number in index.
  // No hit answers false and leaves index alone.
  bool Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) const;

  // --- transforms ---
  // Both corners through CPoint::Move, under one guard.
  void Move(int32_t dx, int32_t dy);
  // Both corners through CPoint::Scale, under one guard; no reordering afterwards.
  void Scale(TCoord cx, TCoord cy, double kx, double ky);
  // The bounding rectangle of the rectangle turned about (cx, cy) by angle degrees,
  // never narrower on an axis than before (a narrower axis becomes width + 1 about its
  // centre).
  void Rotate(TCoord cx, TCoord cy, double angle);
  // Swaps out-of-order bounds; opens no guard.
  void Normalize() { Normalize(m_MinX, m_MinY, m_MaxX, m_MaxY); }
  static void Normalize(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY);
  // Gives the long rectangle the proportion w : h by changing one axis about its
  // centre. A zero w, h, width or height leaves it unchanged.
  static void GetProportional(int32_t w, int32_t h, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY);
  // (px, py) lies in the closed box of the corners (x1, y1), (x2, y2), given in any order.
  static bool IsBelong(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord px, TCoord py);

  // --- value slots ---
  // 8 bytes; answers true. The reader answers false, with the rectangle unchanged,
  // when the stream holds fewer than 8 bytes.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }
  // "GetMbr" (parameter 1 the address of a TRect, which receives the bounds; true);
  // other messages go to the base.
  bool DoMessage(CMessage* message) override;

  // --- added operations, in slot order ---
  // Copies the bounds; true.
  virtual bool GetMbr(TRect& r);
  // r.SetValue with the bounds, normalize false; true.
  virtual bool GetMbr(CRect& r);
  // (0, 0, 0, 0), always under a guard.
  virtual void Clear();

 private:
  TCoord m_MinX;
  TCoord m_MinY;
  TCoord m_MaxX;
  TCoord m_MaxY;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CRect);
};

}  // namespace gnx
