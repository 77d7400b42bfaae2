// Geometric queries of the R-tree: the geometric node test, rectangle queries into a
// filter and an array, the exact polygon pass (against GEOS), point selection, and a
// differential run against Boost.Geometry's R-tree.
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <unordered_map>
#include <vector>

#include "geoindex/geo_index_fixture.h"
#include "geos_oracle.h"
#include "gnx/bitset.h"
#include "gnx/filter.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int16_t, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;

using testing::MakeGeometry;
using testing::RectOf;

// Runs the queries of a CGeoIndex against records whose right answers are known from the test's
// own data. The fixture keeps the index and m_Records in step: a record's place in the vector is
// the position stored with it in the index, so an answer can be checked as object pointers or as
// filter bits. A test that changes one must change the other in the same way.
class GeoSelectTest : public testing::HeapTest {
 protected:
  GeoSelectTest() { m_HeapSize = 1 << 25; }
  void SetUp() override {
    HeapTest::SetUp();
    m_Index = new CGeoIndex;
  }
  // The records and the index let go of their objects before HeapTest::TearDown runs, while the
  // base fixture is still set up.
  void TearDown() override {
    m_Records.clear();
    m_Index = nullptr;
    HeapTest::TearDown();
  }
  // Puts g into a CPtr in m_Records first, so size() - 1 is its own position. The last argument is
  // false because an append at the end leaves no later positions to shift.
  CGeoType* Add(CGeoType* g) {
    m_Records.emplace_back(g);
    EXPECT_TRUE(m_Index->Append(g, static_cast<uint32_t>(m_Records.size() - 1), false));
    return g;
  }
  CGeoType* Add(const TRect& r) { return Add(MakeGeometry(r)); }
  // Each call fills a fresh array, since a query adds to what its result already holds. The raw
  // pointers returned outlive that array because m_Records keeps the records. They come in the
  // order the tree gives them, so a test that only cares which records were found must sort both
  // sides.
  std::vector<CAnyObject*> Select(const TRect& r, CQueryContext::TOperationType op) {
    CPtr<CRect> rect(new CRect(r.MinX, r.MinY, r.MaxX, r.MaxY));
    CPtr<CAnyPtrArray> out(new CAnyPtrArray);
    m_Index->SelectByRect(rect.Get(), out.Get(), op);
    return Objects(out.Get());
  }
  static std::vector<CAnyObject*> Objects(CAnyCollection* c) {
    std::vector<CAnyObject*> v;
    for (uint32_t i = 0; i < c->GetCount(); ++i) v.push_back(c->DoGetInstance(i));
    return v;
  }
  std::vector<CAnyObject*> Model(std::initializer_list<int> which) {
    std::vector<CAnyObject*> out;
    for (int i : which) out.push_back(m_Records[i].Get());
    return out;
  }

  CPtr<CGeoIndex> m_Index;
  std::vector<CPtr<CGeoType>> m_Records;
};

// The node test looks through nested equations: a plain opAnd counts as geometric once one of its
// operands is a geometric node, even beside a plain opEqual.
TEST_F(GeoSelectTest, GeometricNodesAreToldApart) {
  CPtr<CQueryContext> equality(new CQueryContext);
  equality->SetOperationType(CQueryContext::opEqual);
  EXPECT_FALSE(CGeoQueryContext::IsGeoQueryContext(equality.Get()));
  EXPECT_FALSE(CGeoQueryContext::IsGeoQueryContext(nullptr));

  CPtr<CGeoQueryContext> meets(new CGeoQueryContext);
  meets->SetOperationType(CQueryContext::opIntersect);
  CPtr<CQueryContext> both(new CQueryContext);
  both->SetOperationType(CQueryContext::opAnd);
  both->SetOperandType(0, CQueryContext::otEquation);
  both->SetOperandEquation(0, equality.Get());
  both->SetOperandType(1, CQueryContext::otEquation);
  both->SetOperandEquation(1, meets.Get());
  EXPECT_TRUE(CGeoQueryContext::IsGeoQueryContext(both.Get()));
  // Only the operand's type changes here, while the nested node set above is not replaced. The
  // answer turns false, so the type decides whether a nested node is looked at.
  both->SetOperandType(1, CQueryContext::otNone);  // a nested node that is not an operand
  EXPECT_FALSE(CGeoQueryContext::IsGeoQueryContext(both.Get()));

  CPtr<CGeoQueryContext> inside(new CGeoQueryContext);
  CPtr<CRect> rect(new CRect(0, 0, 10, 10));
  inside->SetOperationType(CQueryContext::opInside);
  inside->SetOperandType(1, CQueryContext::otConstant);
  inside->SetOperandConst(1, rect.Get());
  EXPECT_TRUE(CGeoQueryContext::IsGeoQueryContext(inside.Get()));
}

TEST_F(GeoSelectTest, RectangleQueriesAreClosedAndFollowTheTree) {
  Add(TRect(0, 15, 10, 25));     // 0: touches the window along x = 10
  Add(TRect(20, 20, 30, 30));    // 1: within it, on its border
  Add(TRect(25, 25, 25, 25));    // 2: a point inside
  Add(TRect(100, 100, 120, 120));  // 3: apart
  Add(TRect(5, 15, 50, 35));     // 4: crosses its border
  const TRect window(10, 15, 30, 35);
  // Sorts by address. The order means nothing in itself, but it is the same for both sides of a
  // comparison, which makes the checks independent of how the tree arranged its leaves.
  auto sorted = [](std::vector<CAnyObject*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // Borders count as shared. Record 0 ends at x = 10, where the window begins, so it intersects;
  // record 1 ends at x = 30, where the window ends, and is still inside. Records 0 and 4 are
  // neither inside nor outside, so they appear in the first answer alone.
  EXPECT_EQ(sorted(Select(window, CQueryContext::opIntersect)), sorted(Model({0, 1, 2, 4})));
  EXPECT_EQ(sorted(Select(window, CQueryContext::opInside)), sorted(Model({1, 2})));
  EXPECT_EQ(sorted(Select(window, CQueryContext::opOutside)), sorted(Model({3})));
  EXPECT_EQ(sorted(Select(window, static_cast<CQueryContext::TOperationType>(0x20000004))),
            sorted(Model({0, 1, 2, 4})));

  // Into a filter: the bits of the stored positions; one beyond the bit count is left out.
  CPtr<CFilter> filter(new CFilter(4));
  CPtr<CRect> rect(new CRect(window.MinX, window.MinY, window.MaxX, window.MaxY));
  // Record 4 also meets the window, but its position 4 has no bit in a filter of 4 bits, numbered
  // 0 to 3. It is dropped without failing the call, and the filter does not grow.
  EXPECT_TRUE(m_Index->SelectByRect(rect.Get(), filter.Get(), CQueryContext::opIntersect));
  CBitset& bits = filter->GetBitset();
  EXPECT_EQ(bits.GetCount(), 4u);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(bits.GetBit(p), p != 3) << p;
  // The answer of a filter is its bits after the call, whatever the call before set.
  CPtr<CRect> away(new CRect(-500, -500, -400, -400));
  EXPECT_TRUE(m_Index->SelectByRect(away.Get(), filter.Get(), CQueryContext::opIntersect));
  // The query above met no record, yet returned true because bits 0, 1 and 2 were still set from
  // the query before it. Only with those bits cleared does the same window return false, so a
  // caller that reuses a filter has to clear it.
  bits.SetBits(false);
  EXPECT_FALSE(m_Index->SelectByRect(away.Get(), filter.Get(), CQueryContext::opIntersect));
  EXPECT_FALSE(m_Index->SelectByRect(nullptr, filter.Get(), CQueryContext::opIntersect));

  // The answer counts what the result held before.
  CPtr<CAnyPtrArray> held(new CAnyPtrArray);
  held->DoAppend(m_Records[3].Get());
  CPtr<CRect> nowhere(new CRect(-500, -500, -400, -400));
  EXPECT_TRUE(m_Index->SelectByRect(nowhere.Get(), held.Get(), CQueryContext::opIntersect));
  EXPECT_EQ(held->GetCount(), 1u);
}

// A search that raises half-way leaves the index nothing of its caller's: the result
// lived on the stack, and the index released later must not reach it.
TEST_F(GeoSelectTest, ASearchThatRaisesLeavesNothingOfItsCaller) {
  // Twenty entries are more than the default node width of 8, so the search that raises is below
  // the root and not in a single leaf.
  for (TCoord x = 0; x < 20; ++x) Add(TRect(x, 0, x, 0));
  CPtr<CRect> rect(new CRect(0, 0, 19, 0));
  {
    testing::TRaisingResult raising;
    EXPECT_THROW(m_Index->SelectByRect(rect.Get(), &raising, CQueryContext::opIntersect), gnxsys::CException);
    // The search stopped with one object counted out of twenty, so the exception came in the
    // middle of the walk and not before it began.
    EXPECT_EQ(raising.GetCount(), 1u);
  }
  EXPECT_EQ(Select(TRect(0, 0, 19, 0), CQueryContext::opIntersect).size(), 20u);  // the index still searches
  m_Records.clear();
  m_Index = nullptr;  // released after the raise: nothing reaches the gone result
}

TEST_F(GeoSelectTest, ResultsArriveInDepthFirstOrder) {
  for (int i = 0; i < 60; ++i) Add(TRect(static_cast<TCoord>(i * 50), 0, static_cast<TCoord>(i * 50 + 10), 10));
  std::vector<CAnyObject*> walk;
  // Walks the tree by hand, entry by entry in node order, as the reference. A std::function is
  // needed because the lambda calls itself. A fixed list of records would not do, since the splits
  // decide which leaf a record lands in.
  std::function<void(CGeoNode*)> visit = [&](CGeoNode* n) {
    for (int32_t i = 0; i < n->GetCount(); ++i) {
      if (n->IsLeaf())
        walk.push_back(CGeoNode::Target(static_cast<CGeoLeaf*>(n)->LeafKey(i)->m_Record));
      else
        visit(dynamic_cast<CGeoNode*>(CGeoNode::Target(n->NodeKey(i)->m_Child)));
    }
  };
  visit(m_Index->GetRoot());
  // Neither side is sorted, because the order is what is tested. The window spans the full 16-bit
  // range, so no branch is left out.
  EXPECT_EQ(Select(TRect(-32768, -32768, 32767, 32767), CQueryContext::opIntersect), walk);
}

// Operands: a CRect as it is, a geometry by its rectangle; anything else, or none, finds
// nothing.
TEST_F(GeoSelectTest, OperandsThatAreNeitherRectanglesNorGeometriesFindNothing) {
  Add(TRect(0, 0, 10, 10));
  // Gives the node both operands, null included, and counts what a fresh array receives, so one
  // run cannot add to the next.
  auto run = [&](CAnyDomain* c0, CAnyDomain* c1, CQueryContext::TOperationType op) {
    CPtr<CGeoQueryContext> node(new CGeoQueryContext);
    node->SetOperationType(op);
    node->SetOperandConst(0, c0);
    node->SetOperandConst(1, c1);
    CPtr<CAnyPtrArray> out(new CAnyPtrArray);
    m_Index->GroupSelect(node.Get(), out.Get(), kSortNone);
    return out->GetCount();
  };
  CPtr<CString> text(new CString(u"not a rectangle"));
  CPtr<CGeoPoint> point(new CGeoPoint(5, 5));
  CPtr<CRect> rect(new CRect(5, 5, 6, 6));
  EXPECT_EQ(run(text.Get(), nullptr, CQueryContext::opIntersect), 0u);
  EXPECT_EQ(run(nullptr, nullptr, CQueryContext::opIntersect), 0u);
  EXPECT_EQ(run(nullptr, nullptr, CQueryContext::opInsideExact), 0u);
  EXPECT_EQ(run(rect.Get(), nullptr, CQueryContext::opInsideExact), 0u);  // no polygon
  // The rectangle is accepted in the second operand as well as in the first. It covers 5 to 6 on
  // both axes and meets the one record, which covers 0 to 10.
  EXPECT_EQ(run(nullptr, rect.Get(), CQueryContext::opIntersect), 1u);
  EXPECT_EQ(run(point.Get(), nullptr, CQueryContext::opIntersect), 1u);
}

// The exact pass: an object inside the polygon, one crossing its edge, and one inside
// its box only; GEOS agrees on which is which.
TEST_F(GeoSelectTest, TheExactPassTestsTheGeometriesThemselves) {
  // The ring is closed by repeating its first point. Its long edge is the line x + y = 1000, which
  // decides each case: the inside square reaches 200 + 200 = 400, the crossing one runs from 800
  // to 1200, and boxOnly starts at 1600 although it lies within the box 0 to 1000.
  const std::vector<TPoint> triangle = {TPoint(0, 0), TPoint(1000, 0), TPoint(0, 1000), TPoint(0, 0)};
  CPtr<CPolygon> polygon(new CPolygon);
  for (const TPoint& p : triangle) polygon->GetPoints()->Append(p.x, p.y);
  const TRect inside(100, 100, 200, 200), crossing(400, 400, 600, 600), boxOnly(800, 800, 900, 900),
      apart(2000, 2000, 2100, 2100);
  for (const TRect& r : {inside, crossing, boxOnly, apart}) Add(r);
  testing::GeosOracle geos;
  const GEOSGeometry* p = geos.Polygon(triangle);
  auto square = [&](const TRect& r) {
    return geos.Polygon({TPoint(r.MinX, r.MinY), TPoint(r.MaxX, r.MinY), TPoint(r.MaxX, r.MaxY),
                         TPoint(r.MinX, r.MaxY), TPoint(r.MinX, r.MinY)});
  };
  // These are assertions on the test data: if GEOS disagreed about a square, the expectations
  // below would mean nothing, so the test stops here.
  ASSERT_TRUE(geos.Contains(p, square(inside)));
  ASSERT_TRUE(geos.Intersects(p, square(crossing)) && !geos.Contains(p, square(crossing)));
  ASSERT_FALSE(geos.Intersects(p, square(boxOnly)));

  auto run = [&](CQueryContext::TOperationType op) {
    CPtr<CAnyPtrArray> out(new CAnyPtrArray);
    m_Index->SelectByPolygon(polygon.Get(), out.Get(), op);
    auto v = Objects(out.Get());
    std::sort(v.begin(), v.end());
    return v;
  };
  auto model = [&](std::initializer_list<int> w) {
    auto v = Model(w);
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(run(CQueryContext::opInsideExact), model({0}));
  EXPECT_EQ(run(CQueryContext::opIntersectExact), model({0, 1}));
  // Record 2 is in none of the three answers. It misses the triangle, but its rectangle lies
  // within the polygon's box, and opOutsideExact is expected to give just the record apart from
  // that box.
  EXPECT_EQ(run(CQueryContext::opOutsideExact), model({3}));
}

TEST_F(GeoSelectTest, PointSelectionByDistance) {
  // Points at distances 5, 3 and 3 from (100, 100), and one out of reach.
  Add(TRect(105, 100, 105, 100));
  Add(TRect(100, 103, 100, 103));
  Add(TRect(97, 100, 97, 100));
  Add(TRect(200, 200, 200, 200));
  CPtr<CPoint> at(new CPoint(100, 100));
  auto sorted = [](std::vector<CAnyObject*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  CPtr<CAnyPtrArray> out(new CAnyPtrArray);
  double distance = -1;
  // With nearest set, all objects tied at the smallest distance are kept: records 1 and 2 at 3,
  // while record 0 at 5 is within the tolerance but dropped. The starting value of -1 shows that
  // the distance was written.
  ASSERT_TRUE(m_Index->SelectByPoint(at.Get(), out.Get(), 6, &distance, true));
  EXPECT_EQ(sorted(Objects(out.Get())), sorted(Model({1, 2})));
  EXPECT_EQ(distance, 3);

  // Without nearest: every identified object, last candidate first; the largest double.
  CPtr<CAnyPtrArray> all(new CAnyPtrArray), candidates(new CAnyPtrArray);
  // The square that a tolerance of 6 spans around (100, 100): 94 to 106 on both axes. Its answer,
  // reversed, gives the order expected from SelectByPoint.
  CPtr<CRect> search(new CRect(94, 94, 106, 106));
  m_Index->SelectByRect(search.Get(), candidates.Get(), CQueryContext::opIntersect);
  auto expected = Objects(candidates.Get());
  std::reverse(expected.begin(), expected.end());
  ASSERT_TRUE(m_Index->SelectByPoint(at.Get(), all.Get(), 6, &distance, false));
  EXPECT_EQ(Objects(all.Get()), expected);
  EXPECT_EQ(distance, std::numeric_limits<double>::max());

  // No candidate: false, the distance unwritten.
  CPtr<CPoint> far(new CPoint(-3000, -3000));
  distance = 42;
  CPtr<CAnyPtrArray> none(new CAnyPtrArray);
  EXPECT_FALSE(m_Index->SelectByPoint(far.Get(), none.Get(), 6, &distance, true));
  EXPECT_EQ(distance, 42);
  EXPECT_FALSE(m_Index->SelectByPoint(far.Get(), none.Get(), 6, nullptr, false));

  // At the map's edge the search rectangle is held, not wrapped.
  Add(TRect(32767, 32767, 32767, 32767));
  Add(TRect(-32768, -32768, -32768, -32768));
  // 32767 + 10 is 32777, which would wrap to -32759 in 16 bits and leave an inverted square. Held
  // at 32767, it finds record 4 at distance 5. The low corner mirrors this: -32768 - 10 is held at
  // -32768 and record 5 is found at distance 8.
  CPtr<CPoint> corner(new CPoint(32767, 32762));
  CPtr<CAnyPtrArray> edge(new CAnyPtrArray);
  EXPECT_TRUE(m_Index->SelectByPoint(corner.Get(), edge.Get(), 10, &distance, true));
  EXPECT_EQ(Objects(edge.Get()), Model({4}));
  CPtr<CPoint> low(new CPoint(-32768, -32760));
  CPtr<CAnyPtrArray> lowEdge(new CAnyPtrArray);
  EXPECT_TRUE(m_Index->SelectByPoint(low.Get(), lowEdge.Get(), 10, nullptr, true));
  EXPECT_EQ(Objects(lowEdge.Get()), Model({5}));

  // A tolerance past the 16-bit range reaches as far as 32767 does; it does not wrap
  // into a small or negative square (40000 would wrap to -25536, 65541 to 5, which
  // misses the point at (200, 200)).
  for (int32_t tolerance : {40000, 65541, INT32_MAX}) {
    CPtr<CAnyPtrArray> wide(new CAnyPtrArray);
    EXPECT_TRUE(m_Index->SelectByPoint(at.Get(), wide.Get(), tolerance, &distance, true)) << tolerance;
    EXPECT_EQ(sorted(Objects(wide.Get())), sorted(Model({1, 2}))) << tolerance;
    CPtr<CAnyPtrArray> every(new CAnyPtrArray);
    EXPECT_TRUE(m_Index->SelectByPoint(at.Get(), every.Get(), tolerance, nullptr, false)) << tolerance;
    const auto found = Objects(every.Get());
    // Only the four points near the centre are required here. Records 4 and 5, added at the
    // corners of the range, may or may not be found.
    for (int i : {0, 1, 2, 3}) EXPECT_NE(std::find(found.begin(), found.end(), m_Records[i].Get()), found.end()) << i;
  }
}

// The same churn as the index's own property test, then 500 windows of street, district
// and whole-map size against Boost.Geometry's R-tree over the same rectangles.
TEST_F(GeoSelectTest, QueriesAgreeWithBoostAfterChurn) {
  testing::RectGenerator gen(77);
  // A reference to the generator's own engine, so rectangles and choices draw from one seeded
  // sequence. An extra draw anywhere changes all the steps and windows after it.
  auto& random = gen.Random();
  for (int step = 0; step < 1500; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 9)(random);
    const size_t n = m_Records.size();
    // Below five records the step always adds, which also keeps n - 1 from underflowing in the
    // draws below. Otherwise half the steps add, a fifth delete and the rest move, so the list
    // grows by about 0.3 records a step.
    if (n < 5 || op <= 4) {
      Add(gen.Next());
    } else if (op <= 6) {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      // Keeps the record alive after the erase, since Delete still needs it. Erasing lowers the
      // later places in the vector by one, and the true passed to Delete does the same to the
      // stored positions.
      CPtr<CGeoType> gone = m_Records[at];
      m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_TRUE(m_Index->Delete(gone.Get(), true));
    } else {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      const TRect was = RectOf(m_Records[at].Get());
      CRect old(was.MinX, was.MinY, was.MaxX, was.MaxY);
      CPtr<CGeoType> next(MakeGeometry(gen.Next()));
      // The index finds the entry by its old rectangle and gives its position to the replacement.
      // The vector is changed afterwards, so the old record is still held during the call.
      m_Index->UpdateIndex(m_Records[at].Get(), old, next.Get());
      m_Records[at] = next;
    }
  }
  bgi::rtree<std::pair<BBox, uint32_t>, bgi::linear<8, 4>> boost;
  std::unordered_map<CAnyObject*, uint32_t> position;
  for (uint32_t i = 0; i < m_Records.size(); ++i) {
    const TRect r = RectOf(m_Records[i].Get());
    boost.insert({BBox(BPoint(r.MinX, r.MinY), BPoint(r.MaxX, r.MaxY)), i});
    // Maps a found object back to its position. The keys are raw pointers, which stay valid
    // because m_Records does not change from here on.
    position[m_Records[i].Get()] = i;
  }
  const uint32_t count = static_cast<uint32_t>(m_Records.size());
  const int sizes[] = {300, 6000, 65535};
  for (int w = 0; w < 500; ++w) {
    const int size = sizes[w % 3];
    // The upper bound keeps x + size within 32767. For 65535 it is -32768, equal to the lower
    // bound, so that window always covers the whole map.
    const int x = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const int y = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const TRect q(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(std::min(32767, x + size)),
                  static_cast<TCoord>(std::min(32767, y + size)));
    const BBox box(BPoint(q.MinX, q.MinY), BPoint(q.MaxX, q.MaxY));
    auto positions = [&](const std::vector<CAnyObject*>& found) {
      std::set<uint32_t> s;
      for (CAnyObject* o : found) s.insert(position.at(o));
      return s;
    };
    std::vector<std::pair<BBox, uint32_t>> hits;
    std::set<uint32_t> meets, covered;
    boost.query(bgi::intersects(box), std::back_inserter(hits));
    for (auto& h : hits) meets.insert(h.second);
    hits.clear();
    // covered_by accepts a box that shares a border with the window, which matches the closed test
    // of opInside.
    boost.query(bgi::covered_by(box), std::back_inserter(hits));
    for (auto& h : hits) covered.insert(h.second);

    const auto found = Select(q, CQueryContext::opIntersect);
    // Sizes are compared first because positions() builds a set, which would hide a record
    // returned twice.
    ASSERT_EQ(found.size(), meets.size()) << w;  // no record twice
    ASSERT_EQ(positions(found), meets) << w;
    ASSERT_EQ(positions(Select(q, CQueryContext::opInside)), covered) << w;
    std::set<uint32_t> apart;
    for (uint32_t i = 0; i < count; ++i)
      if (!meets.count(i)) apart.insert(i);
    ASSERT_EQ(positions(Select(q, CQueryContext::opOutside)), apart) << w;

    // Into a filter, which takes a leaf's positions at once, for each leaf test.
    const std::pair<CQueryContext::TOperationType, const std::set<uint32_t>*> intoFilter[] = {
        {CQueryContext::opIntersect, &meets}, {CQueryContext::opInside, &covered}, {CQueryContext::opOutside, &apart}};
    for (const auto& [op, expected] : intoFilter) {
      // A new filter for each operation, as bits left from the one before would count as hits. The
      // return value is not checked, since a window may rightly find nothing.
      CPtr<CFilter> filter(new CFilter(count));
      CPtr<CRect> rect(new CRect(q.MinX, q.MinY, q.MaxX, q.MaxY));
      m_Index->SelectByRect(rect.Get(), filter.Get(), op);
      std::set<uint32_t> bits;
      for (uint32_t i = 0; i < count; ++i)
        if (filter->GetBitset().GetBit(i)) bits.insert(i);
      ASSERT_EQ(bits, *expected) << w << " operation " << op;
    }
  }
}

}  // namespace
}  // namespace gnx
