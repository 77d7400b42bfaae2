// A grid over the segments of one ring for the searches that ask which of them can
// meet a rectangle: the overlay's crossing search and the tests of many polygons
// against one ring.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx {

// The segments of B whose rectangles can meet a segment's, kept in cells of a grid over
// B's segments so that a long pair of rings is not compared segment by segment. A
// segment over many cells is kept apart and offered to every query.
class TSegmentGrid {
 public:
  TSegmentGrid(const TPoint* pb, const std::vector<int32_t>& segments) : m_Pb(pb), m_Segments(segments) {
    if (segments.empty()) return;
    m_Box = BoxOf(segments[0]);
    for (const int32_t j : segments) {
      const TRect r = BoxOf(j);
      m_Box = TRect(std::min(m_Box.MinX, r.MinX), std::min(m_Box.MinY, r.MinY), std::max(m_Box.MaxX, r.MaxX),
                    std::max(m_Box.MaxY, r.MaxY));
    }
    // A short ring is looked through whole: cells would cost more than they spare.
    if (segments.size() <= kDirectSegments) return;
    m_Side = std::clamp(static_cast<int32_t>(std::sqrt(static_cast<double>(segments.size()) / 2)), 1, 256);
    m_ScaleX = m_Side / (static_cast<double>(m_Box.MaxX) - m_Box.MinX + 1);
    m_ScaleY = m_Side / (static_cast<double>(m_Box.MaxY) - m_Box.MinY + 1);
    m_Stamp.assign(segments.size(), 0);
    // The cells are laid out one after the other in one list, counted first: a list of
    // its own for each cell would cost an allocation or more a cell, and grids are made
    // for every large pair of rings.
    const size_t cells = static_cast<size_t>(m_Side) * static_cast<size_t>(m_Side);
    m_CellStart.assign(cells + 1, 0);
    // Each segment's cell range (a side is at most 256 cells, so a byte a bound), kept
    // from the count for the fill.
    std::vector<uint32_t> ranges(segments.size());
    for (size_t k = 0; k < segments.size(); ++k) {
      int32_t x0, x1, y0, y1;
      CellsOf(BoxOf(segments[k]), x0, x1, y0, y1);
      ranges[k] = static_cast<uint32_t>(x0) | static_cast<uint32_t>(x1) << 8 | static_cast<uint32_t>(y0) << 16 |
                  static_cast<uint32_t>(y1) << 24;
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kWideCells) continue;
      for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) ++m_CellStart[Cell(x, y) + 1];
    }
    for (size_t c = 0; c < cells; ++c) m_CellStart[c + 1] += m_CellStart[c];
    m_CellItems.resize(m_CellStart[cells]);
    std::vector<uint32_t> fill(m_CellStart.begin(), m_CellStart.end() - 1);
    for (size_t k = 0; k < segments.size(); ++k) {
      const uint32_t r = ranges[k];
      const auto x0 = static_cast<int32_t>(r & 0xFF), x1 = static_cast<int32_t>(r >> 8 & 0xFF);
      const auto y0 = static_cast<int32_t>(r >> 16 & 0xFF), y1 = static_cast<int32_t>(r >> 24);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kWideCells) {
        m_Wide.push_back(static_cast<int32_t>(k));
        continue;
      }
      for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) m_CellItems[fill[Cell(x, y)]++] = static_cast<int32_t>(k);
    }
  }

  // The places in B's segment list (ascending, so in that list's order) of the segments
  // whose rectangles meet r, touching included.
  void Candidates(const TRect& r, std::vector<int32_t>& out) {
    out.clear();
    if (m_Segments.empty() || !Meets(r, m_Box)) return;
    if (m_CellStart.empty()) {
      for (size_t k = 0; k < m_Segments.size(); ++k)
        if (Meets(r, BoxOf(m_Segments[k]))) out.push_back(static_cast<int32_t>(k));
      return;
    }
    int32_t x0, x1, y0, y1;
    CellsOf(r, x0, x1, y0, y1);
    if (x0 == x1 && y0 == y1 && m_Wide.empty()) {
      // One cell holds each segment once and in list order: nothing to merge.
      const size_t c = Cell(x0, y0);
      for (uint32_t i = m_CellStart[c]; i < m_CellStart[c + 1]; ++i) {
        const int32_t k = m_CellItems[i];
        if (Meets(r, BoxOf(m_Segments[static_cast<size_t>(k)]))) out.push_back(k);
      }
      return;
    }
    ++m_Query;
    auto offer = [&](int32_t k) {
      if (m_Stamp[static_cast<size_t>(k)] == m_Query) return;
      m_Stamp[static_cast<size_t>(k)] = m_Query;
      if (Meets(r, BoxOf(m_Segments[static_cast<size_t>(k)]))) out.push_back(k);
    };
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        const size_t c = Cell(x, y);
        for (uint32_t i = m_CellStart[c]; i < m_CellStart[c + 1]; ++i) offer(m_CellItems[i]);
      }
    for (const int32_t k : m_Wide) offer(k);
    std::sort(out.begin(), out.end());
  }

  static bool Meets(const TRect& a, const TRect& b) {
    return !(a.MaxX < b.MinX || b.MaxX < a.MinX || a.MaxY < b.MinY || b.MaxY < a.MinY);
  }
  static TRect BoxOf(const TPoint& p, const TPoint& q) {
    return TRect(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
  }

 private:
  static constexpr int32_t kWideCells = 64;
  static constexpr size_t kDirectSegments = 32;
  TRect BoxOf(int32_t j) const { return BoxOf(m_Pb[j], m_Pb[j + 1]); }
  size_t Cell(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_Side) + static_cast<size_t>(x); }
  // Any mapping that never decreases serves, if the segments and the queries share it:
  // a rectangle that meets a segment's shares a coordinate with it on each axis, and
  // that coordinate falls in both cell ranges. A multiplication spares the divisions.
  int32_t Column(int32_t v, int32_t min, double scale) const {
    const double c = (static_cast<double>(v) - min) * scale;
    return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(m_Side - 1)));
  }
  void CellsOf(const TRect& r, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) const {
    x0 = Column(r.MinX, m_Box.MinX, m_ScaleX);
    x1 = Column(r.MaxX, m_Box.MinX, m_ScaleX);
    y0 = Column(r.MinY, m_Box.MinY, m_ScaleY);
    y1 = Column(r.MaxY, m_Box.MinY, m_ScaleY);
  }

  const TPoint* m_Pb;
  const std::vector<int32_t>& m_Segments;
  TRect m_Box;
  int32_t m_Side = 1;
  double m_ScaleX = 0, m_ScaleY = 0;  // cells per unit of the box
  // Cell c holds m_CellItems[m_CellStart[c], m_CellStart[c + 1]), ascending; no cells
  // (empty) for a short ring.
  std::vector<uint32_t> m_CellStart;
  std::vector<int32_t> m_CellItems;
  std::vector<int32_t> m_Wide;
  std::vector<uint32_t> m_Stamp;
  uint32_t m_Query = 0;
};

}  // namespace gnx
