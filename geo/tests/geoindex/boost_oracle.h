// Boost.Geometry's R-tree over the same rectangles as an index under test: the
// identifiers of the rectangles that meet, or lie within, a query window.
#pragma once

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx::testing {

class BoostOracle {
 public:
  void Insert(const TRect& r, uint32_t id) { m_Tree.insert({Box(r), id}); }
  std::set<uint32_t> Meeting(const TRect& q) const { return Run(boost::geometry::index::intersects(Box(q))); }
  std::set<uint32_t> Within(const TRect& q) const { return Run(boost::geometry::index::covered_by(Box(q))); }

 private:
  using Point = boost::geometry::model::point<int16_t, 2, boost::geometry::cs::cartesian>;
  using BoxType = boost::geometry::model::box<Point>;
  static BoxType Box(const TRect& r) { return BoxType(Point(r.MinX, r.MinY), Point(r.MaxX, r.MaxY)); }
  template <class TPredicate>
  std::set<uint32_t> Run(const TPredicate& predicate) const {
    std::vector<std::pair<BoxType, uint32_t>> hits;
    m_Tree.query(predicate, std::back_inserter(hits));
    std::set<uint32_t> ids;
    for (const auto& h : hits) ids.insert(h.second);
    return ids;
  }

  boost::geometry::index::rtree<std::pair<BoxType, uint32_t>, boost::geometry::index::linear<8, 4>> m_Tree;
};

}  // namespace gnx::testing
