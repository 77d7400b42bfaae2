// Rules that the three R-trees (node objects, one buffer, node objects of the newer
// form) keep alike, on one small fixture: two leaves over two squares of equal area,
// one holding five records and the other four. The choice between two equally good
// children, a leaf left with exactly the least count, and a stored width that the
// stored nodes exceed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "geoindex/geo_index_fixture.h"
#include "geoindex/linear_split.h"
#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_index_new.h"

namespace gnx {
namespace {

using testing::MakeGeometry;

// Five strips across (0, 0)-(10, 10) and four across (100, 0)-(110, 10), all ten high,
// so the linear split can only part them along x: the ninth record splits the leaf root
// into the two squares.
const TRect kNine[] = {{0, 0, 2, 10},     {8, 0, 10, 10},    {3, 0, 5, 10},     {6, 0, 8, 10},   {4, 0, 6, 10},
                       {100, 0, 102, 10}, {108, 0, 110, 10}, {103, 0, 105, 10}, {105, 0, 107, 10}};

// One tree behind the calls the rules need.
template <class TIndex, class TView>
struct Tree {
  CPtr<TIndex> m_Index{new TIndex};
  std::vector<CPtr<CGeoType>> m_Records;

  TView View() { return TView{m_Index.Get()}; }
  CGeoType* Add(const TRect& r) {
    CGeoType* g = MakeGeometry(r);
    m_Records.emplace_back(g);
    const auto position = static_cast<uint32_t>(m_Records.size() - 1);
    if constexpr (std::is_same_v<TIndex, CGeoIndex>)
      EXPECT_TRUE(m_Index->Append(g, position, false));
    else if constexpr (std::is_same_v<TIndex, CGeoIndexEx>)
      EXPECT_TRUE(m_Index->Append(g));
    else
      EXPECT_TRUE(m_Index->Append(g, position));
    return g;
  }
  void Remove(CGeoType* g) {
    if constexpr (std::is_same_v<TIndex, CGeoIndex>)
      m_Index->Delete(g, false);
    else
      m_Index->Delete(g);
  }
  // The root's children: their counts and rectangles, "leaf n" for a leaf root.
  std::string Shape() {
    TView view = View();
    auto root = view.Root();
    if (TView::IsNone(root)) return "none";
    if (view.IsLeaf(root)) return "leaf " + std::to_string(view.Count(root));
    std::string s;
    for (int32_t i = 0; i < view.Count(root); ++i) {
      const TRect r = view.KeyRect(root, i);
      s += (s.empty() ? "" : " ") + std::to_string(view.Count(view.Child(root, i))) + "@" + std::to_string(r.MinX) +
           "," + std::to_string(r.MinY) + "," + std::to_string(r.MaxX) + "," + std::to_string(r.MaxY);
    }
    return s;
  }
};

class GeoIndexRulesTest : public testing::HeapTest {
 protected:
  GeoIndexRulesTest() { m_HeapSize = 1 << 25; }

  // Each rule on each tree: name, what the rule does to the nine, the shape expected.
  template <class TTree>
  void Rules(const char* tree) {
    const std::string left = "@0,0,10,10", right = "@100,0,110,10";
    struct Rule {
      const char* what;
      void (*apply)(TTree&);
      std::string five, four;  // the shapes of the two children afterwards
    };
    const Rule rules[] = {
        // Equal enlargement (450) and equal enlarged area (550) towards either square:
        // the lower slot takes it.
        {"a tie goes to the lower slot", [](TTree& t) { t.Add(TRect(55, 5, 55, 5)); }, "", ""},
        // Five less one is four, the least count of a width of 8: the leaf stays and the
        // other is left as it was.
        {"a leaf left with the least count stays", [](TTree& t) { t.Remove(t.m_Records[4].Get()); }, "4", "4"},
    };
    for (const Rule& rule : rules) {
      SCOPED_TRACE(std::string(tree) + ": " + rule.what);
      TTree t;
      for (const TRect& r : kNine) t.Add(r);
      const std::string before = t.Shape();
      ASSERT_TRUE(before == "5" + left + " 4" + right || before == "4" + right + " 5" + left) << before;
      const bool fiveFirst = before[0] == '5';
      rule.apply(t);
      std::string expected;
      if (rule.five.empty()) {
        // The tie: the child in slot 0 grows by one and its rectangle takes in (55, 5).
        expected = fiveFirst ? "6@0,0,55,10 4" + right : "5@55,0,110,10 5" + left;
      } else {
        expected = fiveFirst ? rule.five + "@0,0,10,10 " + rule.four + right
                             : rule.four + right + " " + rule.five + "@0,0,10,10";
      }
      EXPECT_EQ(t.Shape(), expected);
    }
  }
};

TEST_F(GeoIndexRulesTest, TiesAndTheLeastCountAlikeInTheThreeTrees) {
  Rules<Tree<CGeoIndex, testing::GeoIndexView>>("node objects");
  Rules<Tree<CGeoIndexEx, testing::GeoIndexExView>>("one buffer");
  Rules<Tree<CGeoIndexNew, testing::GeoIndexNewView>>("newer nodes");
}

// The entry a rectangle enlarges least, against the rule worked out in plain 64-bit
// arithmetic: coordinates from a few values (ties of enlargement and of area), the full
// 16-bit range (areas up to 65535 squared) and inverted rectangles among the entries
// or as the rectangle placed.
TEST_F(GeoIndexRulesTest, TheLeastEnlargementFollowsTheRuleOverTheWholeRange) {
  auto area = [](const TRect& r) {
    return static_cast<int64_t>(static_cast<int32_t>(r.MaxX) - r.MinX) * (static_cast<int32_t>(r.MaxY) - r.MinY);
  };
  auto rule = [&](const std::vector<TRect>& rects, const TRect& rect) {
    int32_t best = 0;
    int64_t bestGrowth = 0, bestArea = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
      const TRect& r = rects[i];
      const TRect u(std::min(r.MinX, rect.MinX), std::min(r.MinY, rect.MinY), std::max(r.MaxX, rect.MaxX),
                    std::max(r.MaxY, rect.MaxY));
      const int64_t a = area(u), g = a - area(r);
      if (i == 0 || g < bestGrowth || (g == bestGrowth && a < bestArea)) {
        best = static_cast<int32_t>(i);
        bestGrowth = g;
        bestArea = a;
      }
    }
    return best;
  };
  struct Case {
    const char* name;
    int lo, hi;      // coordinate range
    bool inverted;   // whether a rectangle may come inverted
    bool fromFarEnd;  // whether half the rectangles reach down to (-32768, -32768)
  };
  const Case cases[] = {{"few values", 0, 3, false, false},
                        {"full range", -32768, 32767, false, false},
                        {"the largest areas", 32700, 32767, false, true},
                        {"inverted among them", -5, 5, true, false}};
  std::mt19937 random(206);
  for (const Case& c : cases) {
    std::uniform_int_distribution<int> coord(c.lo, c.hi);
    auto make = [&] {
      int x0 = coord(random), x1 = coord(random), y0 = coord(random), y1 = coord(random);
      if (!c.inverted || random() % 4 != 0) {
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
      }
      if (c.fromFarEnd && random() % 2) x0 = y0 = -32768;
      return TRect(static_cast<TCoord>(x0), static_cast<TCoord>(y0), static_cast<TCoord>(x1), static_cast<TCoord>(y1));
    };
    for (int round = 0; round < 3000; ++round) {
      std::vector<TRect> rects(1 + random() % 9);
      for (TRect& r : rects) r = make();
      const TRect rect = make();
      ASSERT_EQ(geoindex::LeastEnlargement(rects, rect), rule(rects, rect)) << c.name << ", round " << round;
    }
  }
}

// The buffer-kept tree reads its nodes with the width they were stored under: a stored
// width below a node's count is damage even when every byte of the nodes is there.
TEST_F(GeoIndexRulesTest, AStoredNodeAboveTheStoredWidthIsRefused) {
  Tree<CGeoIndexEx, testing::GeoIndexExView> t;
  for (const TRect& r : kNine) t.Add(r);
  CStream stream;
  ASSERT_TRUE(t.m_Index->ObjectToBuffer(&stream));
  const auto* b = static_cast<const uint8_t*>(stream.GetBuffer());
  const std::vector<uint8_t> form(b, b + stream.GetSize());
  for (const int32_t width : {8, 5, 4}) {
    std::vector<uint8_t> bytes = form;
    for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * k));
    CStream s;
    s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s.Seek(0);
    CPtr<CGeoIndexEx> back(new CGeoIndexEx);
    EXPECT_EQ(back->ObjectFromBuffer(&s), width >= 5) << "width " << width;
    if (width < 5) { EXPECT_EQ(back->GetRoot(), CGeoIndexEx::kNone) << "a refused form leaves the tree empty"; }
  }
}

}  // namespace
}  // namespace gnx
