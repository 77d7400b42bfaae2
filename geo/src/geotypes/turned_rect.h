// The turned rectangle that labels and bound images share: four bounds turned about
// the corner (min x, max y), the anchor, by an angle in degrees (counter-clockwise
// with y up). Its corners, in order: the anchor, (max x, max y), (max x, min y),
// (min x, min y), the last three turned. The top edge of the text or picture runs
// from the first corner to the second, its left edge from the first to the fourth.
//
// Each transform gives the new rectangle and angle; the caller stores them (and its
// bounds) in its own change scope. Coordinates are held at the TCoord limits.
#pragma once

#include "gnxgraphics/coord.h"

namespace gnx {

class CPoints;

namespace turned {

// Appends the four corners of r turned by degrees to points (nothing is cleared).
void Corners(CPoints* points, const TRect& r, double degrees);
// The bounding rectangle of the four corners.
TRect Bounds(const TRect& r, double degrees);

// From the four corners of a turned rectangle (anchor, top right, bottom right, bottom
// left): the rectangle at the anchor and the direction of its bottom edge, [0, 360).
// REQUIRES: corners holds at least four points.
void FromCorners(CPoints* corners, TRect& r, double& degrees);

// The turn of the rectangle about (x, y) by angle: the anchor goes round, the size
// stays; the caller adds angle to its own.
TRect Rotate(const TRect& r, TCoord x, TCoord y, double angle);

// The rectangle scaled about (x0, y0): the scaled anchor, the scaled top edge's length
// as the width and the scaled bottom-left corner's distance from that edge as the
// height; degrees becomes the scaled direction.
TRect Scale(const TRect& r, double& degrees, TCoord x0, TCoord y0, double kx, double ky);

// The mirror in the line through the two points that keeps the content readable: the
// mirrored top-right corner becomes the anchor; degrees becomes the new angle.
TRect Mirror(const TRect& r, double& degrees, TCoord x1, TCoord y1, TCoord x2, TCoord y2);

// Whether (x, y) lies inside the turned rectangle or within the tolerance of its
// outline; distance (when given) receives 0 inside, else the outline's distance.
bool Identify(const TRect& r, double degrees, TCoord x, TCoord y, int32_t tolerance, double* distance);

// Tenths of a degree of degrees, rounded half away from zero, in -3599..3599 with the
// sign of the value.
int32_t Tenths(double degrees);

}  // namespace turned
}  // namespace gnx
