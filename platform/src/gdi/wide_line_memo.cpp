// The last few long wide lines drawn on a thread and their pixels.
#include "gdi/wide_line_memo.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "gdi/raster_shapes.h"

namespace platform {
namespace {

// Lines shorter than this are made afresh: a street's few points cost less to draw than
// to compare, and thousands of them would only push the long lines out.
constexpr size_t kLeastPoints = 1024;
// Longer lines are not kept (a copy of their points would be large).
constexpr size_t kMostPoints = size_t{1} << 17;
constexpr size_t kEntries = 4;

struct Entry {
  std::vector<POINT> points;
  bool closed = false;
  int width = 0;
  RECT limit{0, 0, 0, 0};
  std::vector<Region::Span> spans;
  uint64_t used = 0;  // 0: empty
};

struct Memo {
  std::array<Entry, kEntries> entries;
  uint64_t clock = 0;
};

bool SameLine(const Entry& e, const std::vector<POINT>& points, bool closed, int width, const RECT& limit) {
  return e.used != 0 && e.closed == closed && e.width == width && e.limit.left == limit.left &&
         e.limit.top == limit.top && e.limit.right == limit.right && e.limit.bottom == limit.bottom &&
         e.points.size() == points.size() &&
         std::memcmp(e.points.data(), points.data(), points.size() * sizeof(POINT)) == 0;
}

}  // namespace

bool MemoWideLineSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit,
                       std::vector<Region::Span>& out) {
  if (points.size() < kLeastPoints || points.size() > kMostPoints)
    return WideLineDisjointSpans(points, closed, width, limit, out);
  thread_local Memo memo;
  Entry* oldest = &memo.entries[0];
  for (Entry& e : memo.entries) {
    if (SameLine(e, points, closed, width, limit)) {
      e.used = ++memo.clock;
      out.insert(out.end(), e.spans.begin(), e.spans.end());
      return true;
    }
    if (e.used < oldest->used) oldest = &e;
  }
  std::vector<Region::Span> spans;
  if (!WideLineDisjointSpans(points, closed, width, limit, spans)) return false;
  out.insert(out.end(), spans.begin(), spans.end());
  oldest->points = points;
  oldest->closed = closed;
  oldest->width = width;
  oldest->limit = limit;
  oldest->spans = std::move(spans);
  oldest->used = ++memo.clock;
  return true;
}

}  // namespace platform
