// CPoints: the point list of every multipoint geometry (the vertices of lines and
// areas, a circle's outline, a rectangle's handle points), the chains the canvas draws
// and clips, and the line geometry the clipping and the geometry model rest on.
//
// The points are one packed block of 4-byte TPoint records in the kernel memory buffer
// the class derives from, reachable through GetPoints and GetCount without copying.
// Growth follows the buffer: inserting doubles the capacity (then tops up to the exact
// need), resizing reserves exactly, writing a block reserves twice its end; deleting and
// clearing keep the capacity.
//
// Bounds: a cached bounding rectangle, empty as (32767, 32767, -32768, -32768). After
// every operation that says it updates them they are the extremes of the points;
// Resize, Append of long points without update, Move and Scale are the exceptions
// their contracts give.
//
// Changes: with CPoints(true) (the default) every change of the points or the bounds
// joins the stored object that contains the array to the change guard
// (CAnyMemoryBuffer::DoModify); CPoints(false) never looks. Reading is not a change.
//
// Stored form: u32 L (4 x count), the points as int16 x then y, then the four stored
// bounds MinX, MinY, MaxX, MaxY as int16 (12 + 4 x count bytes).
//
// Indexes passed to GetPoint*, SetPoint* and GetNextPoint must be below the count; those
// operations do not check them.
//
// The line operations are static and pure: crossings of a line with x = c or y = c,
// intersections of lines, slope and offset, the side of a point against a directed
// line, and offsets by a distance. Each crossing is the crossing of the whole line,
// not bounded by the two points; results are rounded half away from zero and stored
// through ToCoord (gnxgraphics/coord.h), so a crossing beyond the TCoord range is held at its
// limit. Vertical and parallel lines are recognised by exact equality, no tolerance.
//
// Thread safety: none; an array belongs to its owner's thread.
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnxgraphics/coord.h"

namespace gnx {

template <class T>
class CArray;
class CPoint;
class CRect;
class CStream;

class CPoints : public CAnyMemoryBuffer {
 public:
  // Empty points, empty bounds; reportChanges false marks the array not serializable.
  explicit CPoints(bool reportChanges = true);

  // --- access ---
  uint32_t GetCount() const { return m_Size / sizeof(TPoint); }
  // The first point; null while nothing was ever allocated.
  TPoint* GetPoints() const { return static_cast<TPoint*>(m_Buffer); }
  // False on an empty array.
  bool GetFirst(TCoord& x, TCoord& y) const;
  // False on an empty array; the last point's index through index when given.
  bool GetLast(TCoord& x, TCoord& y, uint32_t* index = nullptr) const;
  void GetPoint(uint32_t i, TCoord& x, TCoord& y) const {
    x = GetPoints()[i].x;
    y = GetPoints()[i].y;
  }
  TCoord GetPointX(uint32_t i) const { return GetPoints()[i].x; }
  TCoord GetPointY(uint32_t i) const { return GetPoints()[i].y; }
  void GetPoint(uint32_t i, TPoint& p) const { p = GetPoints()[i]; }
  void GetPoint(uint32_t i, TLongPoint& p) const { p.Set(GetPoints()[i].x, GetPoints()[i].y); }
  // Appends a new CPoint per point to the array (not emptied first). Nothing for null.
  void GetPoints(CArray<CPoint>* points) const;

  // The cached bounds (not reordered); true.
  bool GetMbr(CRect& rect) const;
  bool GetMbr(TRect& rect) const {
    rect = m_Mbr;
    return true;
  }
  void GetMbr(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const;

  // The same points in the same order (bounds are not compared).
  bool IsEqual(const CPoints& other) const;
  // The first point whose square of half-side tolerance holds (x, y); true with its
  // index. No hit answers false and leaves index alone.
  bool Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) const;
  // Steps from index (forward: +1, wrapping to 0; backward: -1, wrapping to the last)
  // to the first point that differs from point index; answers its index with its
  // coordinates, or index itself when no point differs.
  uint32_t GetNextPoint(uint32_t index, TCoord& x, TCoord& y, bool forward) const;

  // --- changes ---
  // Appends one point and extends the bounds by it.
  void Append(TCoord x, TCoord y);
  // Appends the points (last first with reverse) and updates the bounds.
  void Append(const TPoint* points, uint32_t count, bool reverse);
  // Appends the points, each coordinate cut to its low 16 bits; the bounds are updated
  // only with updateMbr.
  void Append(const TLongPoint* points, uint32_t count, bool updateMbr);
  // Inserts before point index (at the end for index = count) and extends the bounds;
  // nothing for an index beyond the count.
  void Insert(uint32_t index, TCoord x, TCoord y);
  // Removes point index (nothing beyond the count); the bounds are updated in any case.
  void Delete(uint32_t index);
  // Removes points from..to inclusive (to < 0: to = from; the two put in order) and
  // updates the bounds; false without change unless both are below the count.
  bool Delete(int32_t from, int32_t to);
  // A different point is stored and the bounds updated; an equal one changes nothing.
  void SetPoint(uint32_t i, TCoord x, TCoord y);
  void SetPointX(uint32_t i, TCoord x) { SetPoint(i, x, GetPointY(i)); }
  void SetPointY(uint32_t i, TCoord y) { SetPoint(i, GetPointX(i), y); }
  // Under one guard: the points become those of the objects, then the bounds are
  // updated. Nothing for null.
  void SetPoints(CArray<CPoint>* points);
  // The points become a copy of count points; the bounds are updated.
  void SetPoints(const TPoint* points, uint32_t count);
  // Adds (dx, dy) to points from..to inclusive (to < 0: to = from) and updates the
  // bounds; false without change unless both are below the count.
  bool Move(int32_t dx, int32_t dy, int32_t from, int32_t to);
  // Moves every point and the bounds; an empty array stays as it is. The bounds'
  // corners go through CPoint::Move (reported when out of range); every coordinate is
  // held at the TCoord limits.
  void Move(int32_t dx, int32_t dy);
  // Scales every point and the bounds about (cx, cy); an empty array stays as it is.
  // The bounds' corners go through CPoint::Scale and are put in order; every
  // coordinate is rounded and held at the TCoord limits.
  void Scale(TCoord cx, TCoord cy, double kx, double ky);
  // Reverses the order, under one guard; the bounds stay valid.
  void Reverse();
  // Under one guard: no points (capacity kept), empty bounds.
  void Clear();
  // count points; new points are (0, 0); the bounds are not touched.
  void Resize(int32_t count);
  // With clear: under one guard, no points, capacity for count points, empty bounds.
  // Without: only the capacity (never below the points held).
  void Reserve(int32_t count, bool clear);
  // Recomputes the bounds under a guard.
  void UpdateMbr();

  // --- clipping ---
  // Appends to result the chain of these points clipped to the rectangle (maxY is the
  // top): every stretch outside is replaced by a path along the border, so a polygon
  // (polygon true: the points form a closed ring) stays a closed, fillable ring and a
  // polyline stays one chain. Appends only (may delete result's last point or clear
  // it); the source is not changed. Repeated points of the result are kept.
  void ClipByRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, CPoints& result, bool polygon) const;
  // Appends to result the part of the polyline that lies left of the directed line
  // from a to b, or on it; kept stretches are joined exit point to next entry point.
  // With a = b the whole polyline stays.
  static void ClipByLine(const TPoint* points, uint32_t count, const TPoint& a, const TPoint& b, CPoints& result);

  // --- stored form ---
  bool ObjectToBuffer(CStream* stream) const;
  // False, with the array unchanged, when L is not a whole number of points or the
  // stream holds fewer bytes than L and the bounds need.
  bool ObjectFromBuffer(CStream* stream);
  uint32_t GetPreferredSize() const { return CAnyMemoryBuffer::GetPreferredSize() + 8; }

  // --- line geometry ---
  // byX: the x where the line through the points meets y = c (x1 for a horizontal
  // line); otherwise the y where it meets x = c (y1 for a vertical line).
  static TCoord FindInters(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord c, bool byX);
  static TCoord FindInters(const TPoint& p1, const TPoint& p2, TCoord c, bool byX) {
    return FindInters(p1.x, p1.y, p2.x, p2.y, c, byX);
  }
  static TCoord FindInters(const TDoublePoint& p1, const TDoublePoint& p2, double c, bool byX);
  // The intersection of the line through p1, p2 with y = k x + m; false, out
  // unchanged, for a vertical p1-p2 or a parallel line.
  static bool FindInters(const TPoint& p1, const TPoint& p2, double k, double m, TPoint& out);
  static bool FindInters(const TDoublePoint& p1, const TDoublePoint& p2, double k, double m, TPoint& out);
  // The intersection of the lines a1-a2 and b1-b2; false, out unchanged, for parallel
  // lines (two vertical lines included).
  static bool FindInters(const TPoint& a1, const TPoint& a2, const TPoint& b1, const TPoint& b2, TPoint& out);
  static bool FindInters(const TDoublePoint& a1, const TDoublePoint& a2, const TDoublePoint& b1,
                         const TDoublePoint& b2, TPoint& out);
  // Slope k and offset m of the line through the points; false, k and m unchanged, for
  // a vertical line.
  static bool LineParams(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double& k, double& m);
  static bool LineParams(const TDoublePoint& p1, const TDoublePoint& p2, double& k, double& m);
  static bool LineParams(const TPoint& p1, const TPoint& p2, double& k, double& m) {
    return LineParams(p1.x, p1.y, p2.x, p2.y, k, m);
  }
  // The side of (px, py) against the line from (x1, y1) to (x2, y2): -1 left, 0 on
  // it, 1 right (exact for 16-bit input). Coincident end points answer 0.
  static TDotToLine DotToLine(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord px, TCoord py);
  // The segment moved sideways by d: to the right of its direction when it runs
  // towards growing x (or vertically), to the left otherwise, so that a non-vertical
  // segment moves towards smaller y for a positive d. Coincident points stay.
  static void OffsetLine(const TPoint& p1, const TPoint& p2, double d, TPoint& o1, TPoint& o2);
  // The point at distance d from p1 towards p2 (p1 itself when they coincide).
  static void OffsetPoint(TPoint p1, TPoint p2, double d, TCoord& x, TCoord& y);

 protected:
  // Extends the bounds by one point under a guard, withdrawn when no bound changed.
  void UpdateMbr(TCoord x, TCoord y);
  // The bounds of the points (the empty bounds for none).
  void CalculateMbr(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const;

 private:
  // The bounds of no points.
  static TRect EmptyMbr() { return TRect(32767, 32767, -32768, -32768); }
  // An index range (to < 0: to = from) put in order; false unless both are below the
  // count.
  bool OrderRange(int32_t& from, int32_t& to) const;
  // Recomputes the bounds without a guard of its own (the caller holds one).
  void RecalculateMbr();
  TPoint* At(uint32_t i) const { return GetPoints() + i; }

  TRect m_Mbr;
};

}  // namespace gnx
