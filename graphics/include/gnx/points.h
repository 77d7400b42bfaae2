// CPoints: the point list of every multipoint geometry, and the line geometry the
// clipping and the geometry model rest on.
//
// The line operations are static and pure: crossings of a line with x = c or y = c,
// intersections of lines, slope and offset, the side of a point against a directed
// line, and offsets by a distance. Each crossing is the crossing of the whole line,
// not bounded by the two points; results are rounded half away from zero and stored
// through ToCoord (gnx/coord.h), so a crossing beyond the TCoord range is held at its
// limit. Vertical and parallel lines are recognised by exact equality, no tolerance.
#pragma once

#include <cstdint>

#include "gnx/coord.h"
#include "gnx/memory_buffer.h"

namespace gnx {

class CPoints : public CAnyMemoryBuffer {
 public:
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
};

}  // namespace gnx
