// Free operations on polylines and on collections of geometry values: joining an
// edge's points onto a line, splitting a line at a point, the length from a point on a
// line to either end, and picking or ordering items by distance or direction.
// Coordinates are 16-bit map coordinates; without a projection distances are
// Euclidean in map units.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyCollection;
class CAnyProjection;
class CGeoType;
class CGraphEdge;
class CPoint;
class CPolyline;

// The difference of a heading and a bearing in whole degrees, 0 to 180, folded at
// 0/360 (359 against 1 is 2); 0 for no heading (the largest double, or not finite), so
// that every candidate ties.
int32_t HeadingDifference(double heading, double bearing);

// Adds the edge's points, in its direction of travel, to target: into an empty target
// all of them; onto a target with the same two ends the line turned back along them;
// otherwise joined at a meeting end. True for an edge without points; else false only
// when no end meets.
bool AppendEdgePoints(CPolyline* target, CGraphEdge* edge);

// first = points 0 .. s, then p; second = p, then points s + 1 .. the last. False,
// nothing changed, for a source of fewer than two points.
bool SplitPolyline(CPolyline* source, const CPoint& p, uint32_t s, CPolyline* first, CPolyline* second);

// The length from (x, y) on segment s to the last point (forward) or the first:
// metres with a projection, map units without; -1.0 for a line without points.
double GetLengthAlong(CPolyline* line, uint32_t s, bool forward, int32_t x, int32_t y, CAnyProjection* projection);

// The item nearest to p by its own identification (the first of equally near ones);
// null for an empty collection.
CGeoType* GetNearestItem(CAnyCollection* items, TPoint p);

// The items in ascending distance to p (a Shell sort with gaps n/2, n/4, ... 1).
void SortByDistance(CAnyCollection* items, TPoint p);

// The polyline whose chord's compass bearing is nearest the bearing given; on equal
// differences the lowest position. Null for an empty collection.
CPolyline* GetItemByAngle(CAnyCollection* lines, double bearing);

}  // namespace gnx
