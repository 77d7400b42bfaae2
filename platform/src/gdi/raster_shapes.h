// The pixels of shapes, as regions in DC coordinates.
//
// Coordinates are pixel corners: a shape over (l, t, r, b) covers the pixels whose
// centres lie inside it, so its right column and bottom row stay out. Lines run
// between pixel centres. Rows outside limit (the area drawing can reach) are left out,
// so far-off coordinates cost nothing.
#pragma once

#include <vector>

#include "gdi/region.h"

namespace platform {

// The pixels of a one-pixel line from a to b without b (Bresenham), appended to out.
// Segments much longer than limit are first cut to a margin around it.
void LinePixels(POINT a, POINT b, const RECT& limit, std::vector<POINT>& out);

// The pixels within width / 2 of the segments between consecutive points (round ends
// and joins), as spans appended to out, a row of each segment at a time: segments that
// meet share pixels, so a pixel may lie in several spans (Region::FromSpans makes each
// one once). closed adds the segment from the last point back to the first.
void WideLineSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit,
                   std::vector<Region::Span>& out);
// The same pixels, those inside limit, as spans that share no pixel, row by row from the
// top, appended to out. False, out unchanged, when the line's part of limit is too large
// for a CoverageMask; Region::FromSpans of WideLineSpans serves then.
bool WideLineDisjointSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit,
                           std::vector<Region::Span>& out);

// The pixels whose centres lie inside the polygon by the alternate rule, as spans
// appended to out row by row, top row first: no pixel is in two spans.
void PolygonSpans(const std::vector<POINT>& points, const RECT& limit, std::vector<Region::Span>& out);

// The same pixels as a region.
Region PolygonFill(const std::vector<POINT>& points, const RECT& limit);

// The pixels whose centres lie inside the ellipse inscribed in [l, r) x [t, b), its
// radii first shrunk by inset on every side.
Region EllipseArea(const RECT& box, double inset, const RECT& limit);

}  // namespace platform
