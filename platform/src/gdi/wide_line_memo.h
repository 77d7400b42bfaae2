// The pixels of the last few long wide lines drawn on a thread, kept so that the same
// line drawn again costs a copy. A day's track is one polyline of tens of thousands of
// points: the map's picture, a selection's marks and a blink image draw it at the same
// scale one after another, and every return to an unchanged map draws it again. A line
// is the same when its points, its closure, its pen's width and the area the drawing
// can reach all are: then its pixels are.
#pragma once

#include <vector>

#include "gdi/region.h"

namespace platform {

// Appends the pixels of the wide line to out, as WideLineDisjointSpans gives them:
// kept ones when the same line was drawn lately, else made (and kept when the line is
// long). False, out unchanged, when WideLineDisjointSpans serves no mask.
bool MemoWideLineSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit,
                       std::vector<Region::Span>& out);

}  // namespace platform
