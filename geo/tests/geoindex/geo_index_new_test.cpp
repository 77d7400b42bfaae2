// The R-tree whose leaves keep their rectangles: stored rectangles and positions that
// do not follow the objects, the operand rules of its queries, the nodes' stored forms,
// and a churn checked against a brute-force list and Boost.Geometry's R-tree.
#include "gnxgeo/geo_index_new.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "geoindex/boost_oracle.h"
#include "geoindex/geo_index_fixture.h"
#include "geoindex/rect_ops.h"
#include "gnx/bitset.h"
#include "gnx/filter.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using testing::MakeGeometry;
using testing::RectOf;

std::vector<uint8_t> StoredForm(CAnyObject* object) {
  CStream s;
  object->ObjectToBuffer(&s);
  const auto* b = static_cast<const uint8_t*>(s.GetBuffer());
  return std::vector<uint8_t>(b, b + s.GetSize());
}

class GeoIndexNewTest : public testing::HeapTest {
 protected:
  GeoIndexNewTest() { m_HeapSize = 1 << 25; }
  void SetUp() override {
    HeapTest::SetUp();
    m_Index = new CGeoIndexNew;
  }
  void TearDown() override {
    m_Records.clear();
    m_Index = nullptr;
    HeapTest::TearDown();
  }
  // Appends at the next position of the model.
  CGeoType* Add(const TRect& r) {
    CGeoType* g = MakeGeometry(r);
    m_Records.emplace_back(g);
    EXPECT_TRUE(m_Index->Append(g, static_cast<uint32_t>(m_Records.size() - 1)));
    return g;
  }
  CGeoType* AddPoint(int x, int y) {
    return Add(TRect(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(x), static_cast<TCoord>(y)));
  }
  std::vector<CAnyObject*> Run(CAnyDomain* operand0, CAnyDomain* operand1, uint32_t code,
                               CAnyCollection* into = nullptr) {
    CPtr<CGeoQueryContext> node(new CGeoQueryContext);
    node->SetOperationType(static_cast<CQueryContext::TOperationType>(code));
    node->SetOperandType(0, CQueryContext::otConstant);
    node->SetOperandConst(0, operand0);
    node->SetOperandType(1, CQueryContext::otConstant);
    node->SetOperandConst(1, operand1);
    CPtr<CAnyPtrArray> out(new CAnyPtrArray);
    m_Index->GroupSelect(node.Get(), into ? into : out.Get(), kSortNone);
    std::vector<CAnyObject*> v;
    for (uint32_t i = 0; i < out->GetCount(); ++i) v.push_back(out->DoGetInstance(i));
    return v;
  }
  std::vector<CAnyObject*> Select(const TRect& r, uint32_t code = CQueryContext::opIntersect) {
    CPtr<CRect> rect(new CRect(r.MinX, r.MinY, r.MaxX, r.MaxY));
    return Run(rect.Get(), nullptr, code);
  }
  std::string Check() {
    uint32_t entries = 0;
    std::string problem = testing::NewTreeChecker(testing::GeoIndexNewView{m_Index.Get()}).Check(entries);
    if (problem.empty() && entries != m_Records.size())
      problem = "entries " + std::to_string(entries) + " of " + std::to_string(m_Records.size());
    return problem;
  }
  // Every leaf entry in depth-first order.
  std::vector<CLeafKeyNew*> Entries() {
    std::vector<CLeafKeyNew*> out;
    std::function<void(CGeoNodeNew*)> walk = [&](CGeoNodeNew* n) {
      for (int32_t i = 0; i < n->GetCount(); ++i) {
        if (n->IsLeaf())
          out.push_back(static_cast<CGeoLeafNew*>(n)->LeafKey(i));
        else
          walk(testing::GeoIndexNewView{m_Index.Get()}.Child(n, i));
      }
    };
    if (CGeoNodeNew* root = m_Index->GetRoot()) walk(root);
    return out;
  }
  static std::vector<CAnyObject*> Sorted(std::vector<CAnyObject*> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<CAnyObject*> Model(std::initializer_list<int> which) {
    std::vector<CAnyObject*> out;
    for (int i : which) out.push_back(m_Records[static_cast<size_t>(i)].Get());
    return out;
  }

  CPtr<CGeoIndexNew> m_Index;
  std::vector<CPtr<CGeoType>> m_Records;
};

TEST_F(GeoIndexNewTest, ANewIndexAndTheBaseSlots) {
  CPtr<CGeoPoint> point(new CGeoPoint(1, 2));
  EXPECT_TRUE(m_Index->IsEmpty());
  EXPECT_FALSE(m_Index->IsExist(point.Get()));
  EXPECT_TRUE(m_Index->Delete(point.Get()));
  EXPECT_EQ(m_Index->GetWidth(), 8);
  CRect untouched(1, 2, 3, 4);
  m_Index->GetMbr(untouched);
  EXPECT_EQ(untouched.GetMaxY(), 4);
  EXPECT_TRUE(Select(TRect(-32768, -32768, 32767, 32767)).empty());
  EXPECT_EQ(StoredForm(m_Index.Get()).size(), 20u);

  // An object that is no geometry is refused; a geometry without a rectangle is filed
  // under 0, 0, 0, 0.
  CPtr<CString> text(new CString(u"no geometry"));
  EXPECT_FALSE(m_Index->Append(text.Get(), 0));
  EXPECT_TRUE(m_Index->IsEmpty());
  CPtr<CPolygon> empty(new CPolygon);
  EXPECT_TRUE(m_Index->Append(empty.Get(), 7));
  EXPECT_EQ(Select(TRect(0, 0, 0, 0)), (std::vector<CAnyObject*>{empty.Get()}));
  EXPECT_TRUE(m_Index->Delete(empty.Get()));
  EXPECT_TRUE(m_Index->IsEmpty());

  // The kernel's table operations reach the base answers and change nothing.
  AddPoint(5, 5);
  CGeoNodeNew* root = m_Index->GetRoot();
  const auto before = StoredForm(root);
  CPtr<CGeoPoint> other(new CGeoPoint(6, 6));
  EXPECT_FALSE(m_Index->Append(other.Get(), 1, false));
  EXPECT_FALSE(m_Index->Delete(m_Records[0].Get(), true));
  EXPECT_FALSE(m_Index->UpdateItem(m_Records[0].Get()));
  EXPECT_EQ(m_Index->GetPositionInContainer(m_Records[0].Get()), -1);
  EXPECT_EQ(StoredForm(root), before);
  m_Index->GetMbr(untouched);
  EXPECT_EQ(untouched.GetMinX(), 5);
  EXPECT_EQ(untouched.GetMaxY(), 5);
}

// The ninth append splits the leaf root as the other trees do; every entry keeps the
// rectangle its object had when it came in.
// A search that raises half-way keeps no reference to the caller's result, which
// lived on the stack.
TEST_F(GeoIndexNewTest, ASearchThatRaisesLeavesNothingOfItsCaller) {
  for (int x = 0; x < 20; ++x) AddPoint(x, 0);
  CPtr<CRect> rect(new CRect(0, 0, 19, 0));
  {
    testing::TRaisingResult raising;
    EXPECT_THROW(Run(rect.Get(), nullptr, CQueryContext::opIntersect, &raising), gnxsys::CException);
  }
  EXPECT_EQ(Select(TRect(0, 0, 19, 0)).size(), 20u);
  m_Records.clear();
  m_Index = nullptr;
}

TEST_F(GeoIndexNewTest, TheNinthAppendSplitsAndEntriesKeepTheirRectangles) {
  for (int i = 0; i < 9; ++i)
    Add(TRect(static_cast<TCoord>(i * 10), static_cast<TCoord>((i * 37) % 50), static_cast<TCoord>(i * 10 + i),
              static_cast<TCoord>((i * 37) % 50 + 2)));
  CGeoNodeNew* root = m_Index->GetRoot();
  ASSERT_FALSE(root->IsLeaf());
  ASSERT_EQ(root->GetCount(), 2);
  testing::GeoIndexNewView view{m_Index.Get()};
  EXPECT_EQ(std::min(view.Child(root, 0)->GetCount(), view.Child(root, 1)->GetCount()), 4);
  EXPECT_EQ(Check(), "");
  for (CLeafKeyNew* e : Entries()) EXPECT_EQ(e->GetRect(), RectOf(static_cast<CGeoType*>(e->GetGeo())));

  // The same split as the tree of record-referencing leaves, entry for entry.
  CPtr<CGeoIndex> plain(new CGeoIndex);
  for (size_t i = 0; i < m_Records.size(); ++i) plain->Append(m_Records[i].Get(), static_cast<uint32_t>(i), false);
  for (int32_t i = 0; i < 2; ++i) {
    CGeoNode* leaf = dynamic_cast<CGeoNode*>(CGeoNode::Target(plain->GetRoot()->NodeKey(i)->m_Child));
    CGeoNodeNew* mine = view.Child(root, i);
    ASSERT_EQ(leaf->GetCount(), mine->GetCount());
    for (int32_t k = 0; k < leaf->GetCount(); ++k)
      EXPECT_EQ(CGeoNode::Target(static_cast<CGeoLeaf*>(leaf)->LeafKey(k)->m_Record),
                static_cast<CGeoLeafNew*>(mine)->LeafKey(k)->GetGeo());
  }
}

// Positions are stored as given: 5 stays 5 whatever comes and goes, and a filter gets
// bit 5 for it. An object moved after it came in is found at its old place only.
TEST_F(GeoIndexNewTest, StoredPositionsAndRectanglesDoNotFollowTheObjects) {
  CPtr<CGeoPoint> five(new CGeoPoint(500, 500));
  ASSERT_TRUE(m_Index->Append(five.Get(), 5));
  for (int i = 0; i < 30; ++i) AddPoint(i * 40, i * 25);
  for (int i = 0; i < 30; i += 3) ASSERT_TRUE(m_Index->Delete(m_Records[static_cast<size_t>(i)].Get()));
  CPtr<CFilter> filter(new CFilter(8));
  CPtr<CRect> around(new CRect(490, 490, 510, 510));
  Run(around.Get(), nullptr, CQueryContext::opIntersect, filter.Get());
  for (uint32_t p = 0; p < 8; ++p) EXPECT_EQ(filter->GetBitset().GetBit(p), p == 5) << p;
  for (CLeafKeyNew* e : Entries()) {
    if (e->GetGeo() == five.Get()) {
      EXPECT_EQ(e->m_Position, 5u);
    }
  }

  five->SetValue(-20000, -20000);
  EXPECT_EQ(Select(TRect(490, 490, 510, 510)), (std::vector<CAnyObject*>{five.Get()}));
  EXPECT_TRUE(Select(TRect(-20010, -20010, -19990, -19990)).empty());
  EXPECT_FALSE(m_Index->IsExist(five.Get()));  // looked up under where it is now
  EXPECT_TRUE(m_Index->Delete(five.Get()));    // and not found there
  EXPECT_EQ(Select(TRect(490, 490, 510, 510)).size(), 1u);
  five->SetValue(500, 500);
  EXPECT_TRUE(m_Index->IsExist(five.Get()));
}

// The operand is constant 0 alone: a polygon for the exact codes, a CRect or a geometry
// otherwise; operand 1 is never looked at, and anything else finds nothing.
TEST_F(GeoIndexNewTest, QueriesTakeOperandZeroAlone) {
  const TRect inside(100, 100, 200, 200), crossing(400, 400, 600, 600), boxOnly(800, 800, 900, 900),
      apart(2000, 2000, 2100, 2100);
  for (const TRect& r : {inside, crossing, boxOnly, apart}) Add(r);
  CPtr<CPolygon> triangle(new CPolygon);
  for (const TPoint& p : {TPoint(0, 0), TPoint(1000, 0), TPoint(0, 1000), TPoint(0, 0)})
    triangle->GetPoints()->Append(p.x, p.y);
  CPtr<CRect> everywhere(new CRect(-32768, -32768, 32767, 32767));
  EXPECT_EQ(Sorted(Run(triangle.Get(), everywhere.Get(), CQueryContext::opInsideExact)), Model({0}));
  EXPECT_EQ(Sorted(Run(triangle.Get(), everywhere.Get(), CQueryContext::opIntersectExact)), Sorted(Model({0, 1})));
  EXPECT_EQ(Sorted(Run(triangle.Get(), nullptr, CQueryContext::opOutsideExact)), Model({3}));
  EXPECT_TRUE(Run(nullptr, everywhere.Get(), CQueryContext::opIntersect).empty());
  EXPECT_TRUE(Run(nullptr, triangle.Get(), CQueryContext::opInsideExact).empty());
  EXPECT_TRUE(Run(everywhere.Get(), nullptr, CQueryContext::opInsideExact).empty());  // no polygon
  CPtr<CString> text(new CString(u"not a rectangle"));
  EXPECT_TRUE(Run(text.Get(), everywhere.Get(), CQueryContext::opIntersect).empty());
  // A geometry stands for its rectangle; a CRect for itself.
  EXPECT_EQ(Sorted(Run(triangle.Get(), nullptr, CQueryContext::opIntersect)), Sorted(Model({0, 1, 2})));
  EXPECT_EQ(Sorted(Run(everywhere.Get(), nullptr, CQueryContext::opInside)), Sorted(Model({0, 1, 2, 3})));
}

TEST_F(GeoIndexNewTest, ResultsArriveInDepthFirstOrderAndCreateNumbersFromZero) {
  for (int i = 0; i < 60; ++i) Add(TRect(static_cast<TCoord>(i * 50), 0, static_cast<TCoord>(i * 50 + 10), 10));
  std::vector<CAnyObject*> walk;
  for (CLeafKeyNew* e : Entries()) walk.push_back(e->GetGeo());
  EXPECT_EQ(Select(TRect(-32768, -32768, 32767, 32767)), walk);

  CPtr<CAnyPtrArray> all(new CAnyPtrArray);
  for (auto& r : m_Records) all->DoAppend(r.Get());
  m_Index->Create(all.Get());
  EXPECT_EQ(Check(), "");
  std::map<CAnyObject*, uint32_t> position;
  for (CLeafKeyNew* e : Entries()) position[e->GetGeo()] = e->m_Position;
  for (uint32_t i = 0; i < m_Records.size(); ++i) EXPECT_EQ(position[m_Records[i].Get()], i);
}

// A leaf of 3 entries is 4 + 60 + 8 bytes, an inner node of 2 entries 4 + 32 + 8; each
// entry is its rectangle, its reference (and a leaf's position).
TEST_F(GeoIndexNewTest, StoredNodesAreFieldByField) {
  CPtr<CGeoLeafNew> leaf(new CGeoLeafNew);
  CPtr<CGeoPoint> points[3] = {CPtr<CGeoPoint>(new CGeoPoint(1, 2)), CPtr<CGeoPoint>(new CGeoPoint(-3, 4)),
                               CPtr<CGeoPoint>(new CGeoPoint(5, -6))};
  for (uint32_t i = 0; i < 3; ++i) {
    CLeafKeyNew e;
    e.SetRect(RectOf(points[i].Get()));
    e.SetGeo(points[i].Get());
    e.m_Position = 10 + i;
    leaf->Append(&e);
  }
  CPtr<CGeoNodeNew> inner(new CGeoNodeNew);
  CNodeKeyNew k1(-7, -8, 9, 10), k2(1, 1, 2, 2);
  k1.m_Child = leaf.Get();
  inner->Append(&k1);
  inner->Append(&k2);
  leaf->SetOwner(inner.Get());

  auto le = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int b = 0; b < bytes; ++b) v.push_back(static_cast<uint8_t>(x >> (8 * b)));
  };
  auto ref = [](std::vector<uint8_t>& v, CAnyRef& r) {
    CStream s;
    r.ObjectToBuffer(&s);
    const auto* b = static_cast<const uint8_t*>(s.GetBuffer());
    v.insert(v.end(), b, b + 8);
  };
  std::vector<uint8_t> expected;
  le(expected, 3, 4);
  for (uint32_t i = 0; i < 3; ++i) {
    CLeafKeyNew* e = leaf->LeafKey(i);
    for (TCoord c : {e->MinX, e->MinY, e->MaxX, e->MaxY}) le(expected, static_cast<uint16_t>(c), 2);
    ref(expected, e->m_Geo);
    le(expected, 10 + i, 4);
  }
  ref(expected, leaf->GetOwner());
  ASSERT_EQ(expected.size(), 72u);
  EXPECT_EQ(StoredForm(leaf.Get()), expected);
  EXPECT_EQ(leaf->GetPreferredSize(), 72u);
  EXPECT_EQ(expected[4], 1u);      // the first entry's minimum x
  EXPECT_EQ(expected[24], 0xFDu);  // the second's, -3

  expected.clear();
  le(expected, 2, 4);
  for (uint32_t i = 0; i < 2; ++i) {
    CNodeKeyNew* e = inner->NodeKey(i);
    for (TCoord c : {e->MinX, e->MinY, e->MaxX, e->MaxY}) le(expected, static_cast<uint16_t>(c), 2);
    ref(expected, e->m_Child);
  }
  ref(expected, inner->GetOwner());
  ASSERT_EQ(expected.size(), 44u);
  EXPECT_EQ(StoredForm(inner.Get()), expected);
  EXPECT_EQ(inner->GetPreferredSize(), 44u);

  // The references for the kernel's walk: the owner first (with flag 2), the empty
  // ones only with flag 4.
  auto walk = [&](CGeoNodeNew* node, int32_t mask) {
    std::vector<std::pair<int32_t, void*>> seen;
    CAnyObject::TSubObjectIterator it;
    void* where = nullptr;
    while (node->EnumSubObjects(it, where, mask)) seen.emplace_back(it.m_Kind, where);
    return seen;
  };
  using Seen = std::vector<std::pair<int32_t, void*>>;
  void* child1 = &inner->NodeKey(0)->m_Child;
  void* child2 = &inner->NodeKey(1)->m_Child;
  EXPECT_EQ(walk(inner.Get(), 1), (Seen{{1, child1}}));
  EXPECT_EQ(walk(inner.Get(), 1 | 4), (Seen{{1, child1}, {5, child2}}));
  EXPECT_EQ(walk(leaf.Get(), 2), (Seen{{2, &leaf->GetOwner()},
                                       {1, &leaf->LeafKey(0)->m_Geo},
                                       {1, &leaf->LeafKey(1)->m_Geo},
                                       {1, &leaf->LeafKey(2)->m_Geo}}));
  EXPECT_TRUE(walk(leaf.Get(), 4).empty());

  // Read back: the same bytes.
  for (CGeoNodeNew* node : {static_cast<CGeoNodeNew*>(leaf.Get()), inner.Get()}) {
    CStream s;
    node->ObjectToBuffer(&s);
    s.Seek(0);
    CPtr<CGeoNodeNew> copy(node->GetNewInstance());
    ASSERT_TRUE(copy->ObjectFromBuffer(&s));
    EXPECT_EQ(StoredForm(copy.Get()), StoredForm(node));
  }

  // A cleared leaf entry: no reference, position 0xFFFFFFFF, the rectangle kept.
  leaf->SetInstance(1, nullptr);
  EXPECT_FALSE(leaf->LeafKey(1)->m_Geo.IsExist());
  EXPECT_EQ(leaf->LeafKey(1)->m_Position, 0xFFFFFFFFu);
  EXPECT_EQ(leaf->LeafKey(1)->GetRect(), TRect(-3, 4, -3, 4));
}

TEST_F(GeoIndexNewTest, CorruptStoredFormsFailCleanly) {
  for (int i = 0; i < 6; ++i) AddPoint(i, i);
  const std::vector<uint8_t> form = StoredForm(m_Index->GetRoot());
  CPtr<CGeoLeafNew> target(new CGeoLeafNew);
  auto attempt = [&](const std::vector<uint8_t>& b) {
    CStream s;
    s.Write(b.data(), static_cast<uint32_t>(b.size()));
    s.Seek(0);
    return target->ObjectFromBuffer(&s);
  };
  for (int32_t count : {-1, 7, 258, 1 << 30, INT32_MIN}) {
    std::vector<uint8_t> bad = form;
    for (int k = 0; k < 4; ++k) bad[k] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * k));
    EXPECT_FALSE(attempt(bad)) << count;
    EXPECT_EQ(target->GetCount(), 0) << count;
  }
  for (size_t cut = 0; cut < form.size(); ++cut)
    EXPECT_FALSE(attempt(std::vector<uint8_t>(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
  EXPECT_TRUE(attempt(form));
  EXPECT_EQ(target->GetCount(), 6);

  for (int32_t width : {1, 0, -5, 257}) {
    std::vector<uint8_t> twenty(20, 0);
    for (int k = 0; k < 4; ++k) twenty[8 + k] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * k));
    CStream s;
    s.Write(twenty.data(), 20);
    s.Seek(0);
    CPtr<CGeoIndexNew> index(new CGeoIndexNew);
    EXPECT_FALSE(index->ObjectFromBuffer(&s)) << width;
    EXPECT_EQ(index->GetWidth(), 8);
  }
}

// About 1,500 random appends and deletions with the tree's rules checked after each,
// then windows against Boost.Geometry's R-tree for the meeting and enclosing codes and
// the filter hand-over.
TEST_F(GeoIndexNewTest, RandomChurnAgreesWithABruteForceListAndBoost) {
  testing::RectGenerator gen(1200);
  auto& random = gen.Random();
  for (int step = 0; step < 1500; ++step) {
    const size_t n = m_Records.size();
    if (n < 5 || std::uniform_int_distribution<int>(0, 9)(random) <= 5) {
      Add(gen.Next());
    } else {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      CPtr<CGeoType> gone = m_Records[at];
      m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_TRUE(m_Index->Delete(gone.Get()));
      ASSERT_FALSE(m_Index->IsExist(gone.Get())) << step;
    }
    ASSERT_EQ(Check(), "") << "step " << step;
  }
  for (const auto& r : m_Records) ASSERT_TRUE(m_Index->IsExist(r.Get()));

  // Positions as filed: renumber the survivors through Create, as a rebuild does.
  CPtr<CAnyPtrArray> all(new CAnyPtrArray);
  for (auto& r : m_Records) all->DoAppend(r.Get());
  m_Index->Create(all.Get());
  ASSERT_EQ(Check(), "");
  testing::BoostOracle boost;
  std::map<CAnyObject*, uint32_t> id;
  for (uint32_t i = 0; i < m_Records.size(); ++i) {
    boost.Insert(RectOf(m_Records[i].Get()), i);
    id[m_Records[i].Get()] = i;
  }
  const uint32_t count = static_cast<uint32_t>(m_Records.size());
  auto ids = [&](const std::vector<CAnyObject*>& found) {
    std::set<uint32_t> s;
    for (CAnyObject* o : found) s.insert(id.at(o));
    return s;
  };
  const int sizes[] = {300, 6000, 65535};
  for (int w = 0; w < 300; ++w) {
    const int size = sizes[w % 3];
    const int x = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const int y = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const TRect q(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(std::min(32767, x + size)),
                  static_cast<TCoord>(std::min(32767, y + size)));
    const auto found = Select(q);
    const std::set<uint32_t> meets = boost.Meeting(q);
    ASSERT_EQ(found.size(), meets.size()) << w;
    ASSERT_EQ(ids(found), meets) << w;
    ASSERT_EQ(ids(Select(q, CQueryContext::opInside)), boost.Within(q)) << w;
    std::set<uint32_t> apart;
    for (uint32_t i = 0; i < count; ++i)
      if (!meets.count(i)) apart.insert(i);
    ASSERT_EQ(ids(Select(q, CQueryContext::opOutside)), apart) << w;
    CPtr<CFilter> filter(new CFilter(count));
    CPtr<CRect> rect(new CRect(q.MinX, q.MinY, q.MaxX, q.MaxY));
    Run(rect.Get(), nullptr, CQueryContext::opIntersect, filter.Get());
    std::set<uint32_t> bits;
    for (uint32_t i = 0; i < count; ++i)
      if (filter->GetBitset().GetBit(i)) bits.insert(i);
    ASSERT_EQ(bits, meets) << w;
  }
}

// The kept copy that queries into a filter or a plain array run on follows every
// change: appends and deletions with queries of the three codes between the steps, and
// a transaction that renumbers a leaf's positions and is rolled back (the leaf read
// again from the form it had). Each answer is compared, in order, with the entries
// that a walk of the nodes themselves finds, and as a set with the brute-force list.
TEST_F(GeoIndexNewTest, QueriesFollowChurnAndARollbackInOrder) {
  testing::RectGenerator gen(4242);
  auto& random = gen.Random();
  constexpr uint32_t kRenumbered = 1000;  // above every position the churn gives
  const std::pair<uint32_t, bool (*)(const TRect&, const TRect&)> codes[] = {
      {CQueryContext::opIntersect, [](const TRect& q, const TRect& e) { return geoindex::Meets(q, e); }},
      {CQueryContext::opInside, [](const TRect& q, const TRect& e) { return geoindex::Encloses(q, e); }},
      {CQueryContext::opOutside, [](const TRect& q, const TRect& e) { return !geoindex::Meets(q, e); }}};
  // Every code's answer into an array and into a filter for a few windows.
  auto compare = [&](int step) -> std::string {
    const int sizes[] = {300, 6000, 65535};
    for (int size : sizes) {
      const int x = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
      const int y = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
      const TRect q(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(std::min(32767, x + size)),
                    static_cast<TCoord>(std::min(32767, y + size)));
      for (const auto& [code, takes] : codes) {
        const std::string where = "step " + std::to_string(step) + " code " + std::to_string(code);
        std::vector<CAnyObject*> walked;
        std::set<uint32_t> positions;
        for (CLeafKeyNew* e : Entries())
          if (takes(q, e->GetRect())) walked.push_back(e->GetGeo()), positions.insert(e->m_Position);
        std::vector<CAnyObject*> listed;
        for (const auto& r : m_Records)
          if (takes(q, RectOf(r.Get()))) listed.push_back(r.Get());
        if (Sorted(walked) != Sorted(listed)) return where + ": the walk differs from the list";
        if (Select(q, code) != walked) return where + ": the array differs from the walk";
        CPtr<CFilter> filter(new CFilter(2 * kRenumbered));
        CPtr<CRect> rect(new CRect(q.MinX, q.MinY, q.MaxX, q.MaxY));
        Run(rect.Get(), nullptr, code, filter.Get());
        std::set<uint32_t> bits;
        for (uint32_t at = 0; filter->GetBitsetReadOnly().FindNext(true, at, at); ++at) bits.insert(at);
        if (bits != positions) return where + ": the filter differs from the walk";
      }
    }
    return "";
  };
  for (int step = 0; step < 400; ++step) {
    const size_t n = m_Records.size();
    if (n < 5 || std::uniform_int_distribution<int>(0, 9)(random) <= 5) {
      Add(gen.Next());
    } else {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      ASSERT_TRUE(m_Index->Delete(m_Records[at].Get()));
      m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(compare(step), "");
  }

  // A transaction renumbers the positions of one leaf; queries between see it.
  CPtr<CGeoLeafNew> leaf(m_Index->GetRoot()->FindLeaf(RectOf(m_Records[0].Get())));
  ASSERT_TRUE(leaf.IsExist());
  CStream before;
  leaf->ObjectToBuffer(&before);
  MarkStored(leaf.Get());
  testing::RecordingTransaction& t = BeginRecording();
  for (uint32_t i = 0; i < static_cast<uint32_t>(leaf->GetCount()); ++i) {
    CLeafKeyNew e;
    e.SetRect(leaf->LeafKey(i)->GetRect());
    e.SetGeo(leaf->LeafKey(i)->GetGeo());
    e.m_Position = kRenumbered + i;
    leaf->SetInstance(i, &e);
  }
  EXPECT_TRUE(t.Recorded(leaf.Get()));
  ASSERT_EQ(compare(1000), "");
  // The rollback reads the leaf again as it was stored.
  t.Rollback();
  EndRecording();
  before.Seek(0);
  ASSERT_TRUE(leaf->ObjectFromBuffer(&before));
  for (CLeafKeyNew* e : Entries()) ASSERT_LT(e->m_Position, kRenumbered);
  ASSERT_EQ(compare(1001), "");
  ASSERT_EQ(Check(), "");
}

}  // namespace
}  // namespace gnx
