#include "geoindex/linear_split.h"

#include <algorithm>

#include "geoindex/rect_ops.h"

namespace gnx::geoindex {

int32_t LeastEnlargement(const std::vector<TRect>& rects, const TRect& rect) {
  return LeastEnlargement(rects.data(), static_cast<int32_t>(rects.size()), rect);
}

namespace {

// The choice as the rule states it, for any rectangles.
int32_t LeastEnlargementOfAny(const TRect* rects, int32_t count, const TRect& rect) {
  int32_t best = 0;
  int64_t bestGrowth = 0, bestArea = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t area = Area(Union(rect, rects[i]));
    const int64_t growth = area - Area(rects[i]);
    if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
      best = static_cast<int32_t>(i);
      bestGrowth = growth;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace

int32_t LeastEnlargement(const TRect* rects, int32_t count, const TRect& rect) {
  // Every insertion asks this at each level. Between rectangles that are not inverted
  // the enlargement and the enlarged area are each below 2^32 (16-bit sides), so the
  // pair compares as one 64-bit key, and the choice needs no branch per entry.
  int32_t best = 0;
  uint64_t bestKey = ~uint64_t{0};
  bool inverted = IsEmptyRect(rect);
  for (int32_t i = 0; i < count; ++i) {
    const TRect& r = rects[i];
    inverted |= IsEmptyRect(r);
    const auto area = static_cast<uint64_t>(Area(Union(rect, r)));
    const uint64_t key = ((area - static_cast<uint64_t>(Area(r))) << 32) | area;
    const bool better = key < bestKey;
    best = better ? i : best;
    bestKey = better ? key : bestKey;
  }
  return inverted ? LeastEnlargementOfAny(rects, count, rect) : best;
}

TSplitPlan PlanSplit(const std::vector<TRect>& rects, const TRect& extent, int32_t width) {
  TSplitPlan plan;
  const int32_t n = static_cast<int32_t>(rects.size());
  if (n < 2) return plan;
  // The extremes, each with the first slot that holds it.
  int32_t gMinX = rects[0].MinX, sMaxX = rects[0].MaxX, gMinY = rects[0].MinY, sMaxY = rects[0].MaxY;
  int32_t gMinXAt = 0, sMaxXAt = 0, gMinYAt = 0, sMaxYAt = 0;
  for (int32_t i = 1; i < n; ++i) {
    const TRect& r = rects[i];
    if (r.MinX > gMinX) gMinX = r.MinX, gMinXAt = i;
    if (r.MaxX < sMaxX) sMaxX = r.MaxX, sMaxXAt = i;
    if (r.MinY > gMinY) gMinY = r.MinY, gMinYAt = i;
    if (r.MaxY < sMaxY) sMaxY = r.MaxY, sMaxYAt = i;
  }
  const bool degenerateX = gMinXAt == sMaxXAt, degenerateY = gMinYAt == sMaxYAt;
  // The axis and the seeds.
  int32_t seedA = 0, seedB = 1;
  if (!(degenerateX && degenerateY)) {
    bool alongX = true;
    if (degenerateX) {
      alongX = false;
    } else if (!degenerateY) {
      const double dX = static_cast<double>(gMinX - sMaxX) / (static_cast<int32_t>(extent.MaxX) - extent.MinX);
      const double dY = static_cast<double>(gMinY - sMaxY) / (static_cast<int32_t>(extent.MaxY) - extent.MinY);
      alongX = dX >= dY;
    }
    seedA = alongX ? sMaxXAt : sMaxYAt;
    seedB = alongX ? gMinXAt : gMinYAt;
  }
  // The new node takes seed B; the others are distributed by least enlargement, the
  // new node taking ties, until it holds its quota.
  std::vector<int32_t> kept;
  for (int32_t i = 0; i < n; ++i)
    if (i != seedB) kept.push_back(i);
  plan.m_Moved.push_back(seedB);
  TRect a = rects[seedA], b = rects[seedB];
  const size_t quota = static_cast<size_t>((width >> 1) + 1);
  for (size_t i = 0; i < kept.size();) {
    if (kept[i] == seedA) {
      ++i;
      continue;
    }
    if (plan.m_Moved.size() >= quota) break;
    const TRect& r = rects[kept[i]];
    const TRect ua = Union(a, r), ub = Union(b, r);
    const int64_t growA = Area(ua) - Area(a), growB = Area(ub) - Area(b);
    if (growA > growB || (growA == growB && Area(ub) <= Area(ua))) {
      plan.m_Moved.push_back(kept[i]);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      b = ub;
    } else {
      a = ua;
      ++i;
    }
  }
  // Fill-up of the new node from the end (seed A included).
  const size_t least = static_cast<size_t>((width + 1) >> 1);
  if (plan.m_Moved.size() < least) {
    while (plan.m_Moved.size() < least && !kept.empty()) {
      plan.m_Moved.push_back(kept.back());
      kept.pop_back();
    }
    b = rects[plan.m_Moved[0]];
    for (int32_t i : plan.m_Moved) b = Union(b, rects[i]);
  }
  plan.m_Rect = b;
  return plan;
}

int32_t SlotAfterMoves(const TSplitPlan& plan, size_t done, int32_t entry) {
  int32_t slot = entry;
  for (size_t k = 0; k < done; ++k)
    if (plan.m_Moved[k] < entry) --slot;
  return slot;
}

}  // namespace gnx::geoindex
