// The rules every form of the R-tree shares for placing a rectangle: the entry that a
// rectangle enlarges least, and the linear split of an overflowing node. Both work on
// the entries' rectangles alone, so each form applies the answer to its own storage.
#pragma once

#include <cstdint>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx::geoindex {

// The entry whose rectangle rect enlarges least; ties go to the smaller enlarged area,
// then to the earlier entry. REQUIRES: rects is not empty.
int32_t LeastEnlargement(const std::vector<TRect>& rects, const TRect& rect);
// The same over count rectangles side by side. REQUIRES: count > 0.
int32_t LeastEnlargement(const TRect* rects, int32_t count, const TRect& rect);

// How a node of width + 1 entries splits: the entries (by their slot before the split)
// that go to the new node, in the order they are moved there, and the rectangle of
// the new node. extent is the bounding rectangle of all the entries.
struct TSplitPlan {
  std::vector<int32_t> m_Moved;
  TRect m_Rect;
};
TSplitPlan PlanSplit(const std::vector<TRect>& rects, const TRect& extent, int32_t width);

// The slot that entry (by its slot before the split) holds once the entries of
// plan.m_Moved before it in the plan have left the node.
int32_t SlotAfterMoves(const TSplitPlan& plan, size_t done, int32_t entry);

}  // namespace gnx::geoindex
