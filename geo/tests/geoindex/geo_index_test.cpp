// The R-tree index: splits, deletion, positions, the transaction's view of an append,
// stored forms, and a seeded property test against a brute-force list.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geoindex/geo_index_fixture.h"
#include "gnx/filter.h"
#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using testing::MakeGeometry;
using testing::RectOf;
using testing::TreeChecker;

class GeoIndexTest : public testing::HeapTest {
 protected:
  GeoIndexTest() { m_HeapSize = 1 << 25; }
  void SetUp() override {
    HeapTest::SetUp();
    m_Index = new CGeoIndex;
  }
  void TearDown() override {
    m_Records.clear();
    m_Index = nullptr;
    HeapTest::TearDown();
  }
  // Appends a record at the end of the model and the index.
  CGeoType* Add(const TRect& r) {
    CGeoType* g = MakeGeometry(r);
    m_Records.emplace_back(g);
    EXPECT_TRUE(m_Index->Append(g, static_cast<uint32_t>(m_Records.size() - 1), false));
    return g;
  }
  CGeoType* AddPoint(TCoord x, TCoord y) { return Add(TRect(x, y, x, y)); }
  std::string Check() {
    uint32_t entries = 0;
    std::string problem = TreeChecker(m_Index.Get()).Check(entries);
    if (problem.empty() && entries != m_Records.size())
      problem = "entries " + std::to_string(entries) + " of " + std::to_string(m_Records.size());
    return problem;
  }
  // Every record is found at its model position.
  std::string CheckPositions() {
    for (size_t i = 0; i < m_Records.size(); ++i) {
      if (!m_Index->IsExist(m_Records[i].Get())) return "missing " + std::to_string(i);
      const int32_t p = m_Index->GetPositionInContainer(m_Records[i].Get());
      if (p != static_cast<int32_t>(i)) return "position of " + std::to_string(i) + " is " + std::to_string(p);
    }
    return "";
  }
  CGeoNode* Root() { return m_Index->GetRoot(); }
  static CGeoNode* Child(CGeoNode* node, int32_t i) {
    return dynamic_cast<CGeoNode*>(CGeoNode::Target(node->NodeKey(i)->m_Child));
  }
  static std::vector<CAnyObject*> Records(CGeoNode* leaf) {
    std::vector<CAnyObject*> out;
    for (int32_t i = 0; i < leaf->GetCount(); ++i)
      out.push_back(CGeoNode::Target(static_cast<CGeoLeaf*>(leaf)->LeafKey(i)->m_Record));
    return out;
  }
  std::vector<CAnyObject*> Model(std::initializer_list<int> which) {
    std::vector<CAnyObject*> out;
    for (int i : which) out.push_back(m_Records[i].Get());
    return out;
  }

  // A window query into a filter and into an array finds what the model holds there.
  void ExpectQueryAgrees(const TRect& q, const std::string& what) {
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < m_Records.size(); ++i) {
      const TRect r = RectOf(m_Records[i].Get());
      if (r.MinX <= q.MaxX && q.MinX <= r.MaxX && r.MinY <= q.MaxY && q.MinY <= r.MaxY) expected.push_back(i);
    }
    CPtr<CRect> window(new CRect(q.MinX, q.MinY, q.MaxX, q.MaxY));
    CPtr<CFilter> filter(new CFilter(static_cast<uint32_t>(m_Records.size())));
    m_Index->SelectByRect(window.Get(), filter.Get(), CQueryContext::opIntersect);
    std::vector<uint32_t> bits;
    for (uint32_t i = 0; i < m_Records.size(); ++i)
      if (filter->GetBitset().GetBit(i)) bits.push_back(i);
    EXPECT_EQ(bits, expected) << "filter, " << what;
    CPtr<CAnyPtrArray> array(new CAnyPtrArray);
    m_Index->SelectByRect(window.Get(), array.Get(), CQueryContext::opIntersect);
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < array->GetCount(); ++i) {
      CAnyObject* hit = array->DoGetInstance(i);
      const auto at = std::find_if(m_Records.begin(), m_Records.end(),
                                   [hit](const CPtr<CGeoType>& r) { return static_cast<CAnyObject*>(r.Get()) == hit; });
      found.push_back(static_cast<uint32_t>(at - m_Records.begin()));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << "array, " << what;
  }

  CPtr<CGeoIndex> m_Index;
  std::vector<CPtr<CGeoType>> m_Records;
};

TEST_F(GeoIndexTest, ANewIndexHoldsNothing) {
  CPtr<CGeoPoint> point(new CGeoPoint(1, 2));
  EXPECT_TRUE(m_Index->IsEmpty());
  TRect r;
  EXPECT_FALSE(m_Index->GetMbr(r));
  EXPECT_EQ(m_Index->GetPositionInContainer(point.Get()), -2);
  EXPECT_FALSE(m_Index->IsExist(point.Get()));
  EXPECT_TRUE(m_Index->Delete(point.Get(), true));
  EXPECT_FALSE(m_Index->UpdateItem(point.Get()));
  EXPECT_EQ(m_Index->GetWidth(), 8);

  // Not geometries, or geometries without a rectangle, are not indexed.
  CPtr<CPolygon> empty(new CPolygon);
  CPtr<CGeoIndex> other(new CGeoIndex);
  EXPECT_FALSE(m_Index->Append(empty.Get(), 0, false));
  EXPECT_FALSE(m_Index->Append(other.Get(), 0, false));
  EXPECT_FALSE(m_Index->Append(nullptr, 0, false));
  EXPECT_TRUE(m_Index->IsEmpty());

  Add(TRect(5, 6, 7, 9));
  ASSERT_TRUE(m_Index->GetMbr(r));
  EXPECT_EQ(r, TRect(5, 6, 7, 9));
  EXPECT_TRUE(Root()->IsLeaf());
  EXPECT_FALSE(m_Index->IsEmpty());
}

TEST_F(GeoIndexTest, TheNinthAppendSplitsTheLeafRoot) {
  for (int i = 0; i < 8; ++i) AddPoint(static_cast<TCoord>(i * 10), static_cast<TCoord>((i * 37) % 50));
  EXPECT_TRUE(Root()->IsLeaf());
  EXPECT_EQ(Root()->GetCount(), 8);
  AddPoint(3, 3);
  ASSERT_FALSE(Root()->IsLeaf());
  ASSERT_EQ(Root()->GetCount(), 2);
  const int32_t a = Child(Root(), 0)->GetCount(), b = Child(Root(), 1)->GetCount();
  EXPECT_EQ(std::min(a, b), 4);
  EXPECT_EQ(std::max(a, b), 5);
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(CheckPositions(), "");
}

TEST_F(GeoIndexTest, NineIdenticalRectanglesSplitFirstAgainstSecond) {
  for (int i = 0; i < 9; ++i) Add(TRect(10, 10, 20, 20));
  ASSERT_EQ(Root()->GetCount(), 2);
  EXPECT_EQ(Records(Child(Root(), 0)), Model({0, 6, 7, 8}));
  EXPECT_EQ(Records(Child(Root(), 1)), Model({1, 2, 3, 4, 5}));
  EXPECT_EQ(Check(), "");
}

TEST_F(GeoIndexTest, PointsOnALineSplitAlongXFromTheirEnds) {
  const TCoord xs[] = {40, 0, 70, 10, 80, 30, 0, 60, 20};
  for (TCoord x : xs) AddPoint(x, 5);
  ASSERT_EQ(Root()->GetCount(), 2);
  // Seed A, the smallest x (the first of the two at 0), stays; seed B, the greatest,
  // leads the new node.
  const auto kept = Records(Child(Root(), 0)), moved = Records(Child(Root(), 1));
  EXPECT_NE(std::find(kept.begin(), kept.end(), m_Records[1].Get()), kept.end());
  EXPECT_EQ(moved.front(), m_Records[4].Get());
  EXPECT_EQ(Check(), "");
}

TEST_F(GeoIndexTest, SplitsCascadeAndOnlyARootSplitAddsALevel) {
  int32_t height = 1;
  for (int i = 0; i < 400; ++i) {
    AddPoint(static_cast<TCoord>((i * 7919) % 30011 - 15000), static_cast<TCoord>((i * 104729) % 29989 - 15000));
    ASSERT_EQ(Check(), "") << i;
    TreeChecker checker(m_Index.Get());
    uint32_t entries = 0;
    checker.Check(entries);
    ASSERT_LE(checker.Height() - height, 1) << i;
    if (checker.Height() > height) {
      EXPECT_EQ(Root()->GetCount(), 2) << "a new root has two entries";
      height = checker.Height();
    }
  }
  EXPECT_EQ(height, 4);
  EXPECT_EQ(CheckPositions(), "");
}

// An append into a region every entry on its path encloses changes only the leaf.
TEST_F(GeoIndexTest, ACoveredAppendRecordsOnlyTheLeaf) {
  for (int i = 0; i < 20; ++i) Add(TRect(static_cast<TCoord>(i * 100), 0, static_cast<TCoord>(i * 100 + 50), 50));
  ASSERT_FALSE(Root()->IsLeaf());
  std::vector<CGeoNode*> nodes = {Root()};
  for (int32_t i = 0; i < Root()->GetCount(); ++i) nodes.push_back(Child(Root(), i));
  for (CGeoNode* n : nodes) MarkStored(n);
  MarkStored(m_Index.Get());
  testing::RecordingTransaction& t = BeginRecording();
  CGeoType* inside = Add(TRect(510, 10, 520, 20));
  EndRecording();
  CGeoLeaf* leaf = Root()->FindLeaf(RectOf(inside));
  ASSERT_NE(leaf, nullptr);
  EXPECT_TRUE(t.Recorded(leaf));
  for (CGeoNode* n : nodes)
    if (n != leaf) { EXPECT_FALSE(t.Recorded(n)); }
  EXPECT_FALSE(t.Recorded(m_Index.Get()));

  // One that grows the leaf's entry records the parent as well.
  testing::RecordingTransaction& grown = BeginRecording();
  Add(TRect(30000, 30000, 30001, 30001));
  EndRecording();
  EXPECT_TRUE(grown.Recorded(Root()));
}

TEST_F(GeoIndexTest, AnUnderfullLeafGoesIntoItsSiblingAndTheRootCollapses) {
  for (int i = 0; i < 9; ++i) AddPoint(static_cast<TCoord>(i * 10), 0);
  ASSERT_EQ(Root()->GetCount(), 2);
  CGeoNode* small = Child(Root(), 0)->GetCount() == 4 ? Child(Root(), 0) : Child(Root(), 1);
  CAnyObject* victim = Records(small)[0];
  const auto it = std::find_if(m_Records.begin(), m_Records.end(), [&](auto& r) { return r.Get() == victim; });
  const size_t at = static_cast<size_t>(it - m_Records.begin());
  m_Records.erase(it);
  EXPECT_TRUE(m_Index->Delete(victim, true));
  EXPECT_TRUE(Root()->IsLeaf());
  EXPECT_EQ(Root()->GetCount(), 8);
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(CheckPositions(), "") << "removed at " << at;

  // The last removal leaves an empty leaf root.
  while (!m_Records.empty()) {
    EXPECT_TRUE(m_Index->Delete(m_Records.back().Get(), true));
    m_Records.pop_back();
    ASSERT_EQ(Check(), "");
  }
  ASSERT_NE(Root(), nullptr);
  EXPECT_TRUE(Root()->IsLeaf());
  EXPECT_EQ(Root()->GetCount(), 0);
  EXPECT_TRUE(m_Index->IsEmpty());
}

// A tree laid out by hand: leaves of 4, 8 and 4 points on the diagonal. The first leaf
// losing one entry re-adds its other three into the leaf they enlarge least, which
// reaches 9 and splits.
TEST_F(GeoIndexTest, ReAddedEntriesCanSplitTheSiblingTheyJoin) {
  const int starts[] = {0, 100, 1000};
  const int sizes[] = {4, 8, 4};
  CPtr<CGeoNode> root(new CGeoNode);
  m_Index->SetRoot(root.Get());
  for (int leafAt = 0; leafAt < 3; ++leafAt) {
    CPtr<CGeoNode> leaf(new CGeoLeaf);
    for (int k = 0; k < sizes[leafAt]; ++k) {
      const auto c = static_cast<TCoord>(starts[leafAt] + k);
      m_Records.emplace_back(MakeGeometry(TRect(c, c, c, c)));
      CLeafKey entry;
      entry.m_Record.DoSetInstance(m_Records.back().Get());
      entry.m_Position = static_cast<uint32_t>(m_Records.size() - 1);
      leaf->Append(&entry);
    }
    CNodeKey key;
    leaf->CalculateMbr(m_Index.Get(), &key);
    key.m_Child = leaf.Get();
    root->Append(&key);
  }
  ASSERT_EQ(Check(), "");
  CPtr<CGeoType> gone = m_Records[0];
  m_Records.erase(m_Records.begin());
  EXPECT_TRUE(m_Index->Delete(gone.Get(), true));
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(CheckPositions(), "");
  ASSERT_EQ(Root()->GetCount(), 3);  // the first leaf went, the 9 split into two
  int32_t nearOrigin = 0;
  for (int32_t i = 0; i < Root()->GetCount(); ++i)
    if (Root()->NodeKey(i)->MaxX < 1000) nearOrigin += Child(Root(), i)->GetCount();
  EXPECT_EQ(nearOrigin, 11);  // 3 re-added + 8
}

TEST_F(GeoIndexTest, PositionsFollowTheCollection) {
  for (int i = 0; i < 10; ++i) AddPoint(static_cast<TCoord>(i * 1000), static_cast<TCoord>(i * 500));
  // Delete without update keeps the others' positions.
  CPtr<CGeoType> third = m_Records[3];
  EXPECT_TRUE(m_Index->Delete(third.Get(), false));
  for (int i : {4, 9}) EXPECT_EQ(m_Index->GetPositionInContainer(m_Records[i].Get()), i);
  EXPECT_FALSE(m_Index->IsExist(third.Get()));
  // Put back at 3 without a shift: every position is the model's again.
  EXPECT_TRUE(m_Index->Append(third.Get(), 3, false));
  EXPECT_EQ(CheckPositions(), "");
  // Delete with update: 4..9 fall to 3..8.
  EXPECT_TRUE(m_Index->Delete(third.Get(), true));
  m_Records.erase(m_Records.begin() + 3);
  EXPECT_EQ(CheckPositions(), "");
  // Insertion at 3: 3..8 rise to 4..9, the new entry holds 3.
  m_Records.insert(m_Records.begin() + 3, CPtr<CGeoType>(MakeGeometry(TRect(7, 7, 9, 9))));
  EXPECT_TRUE(m_Index->Append(m_Records[3].Get(), 3, true));
  EXPECT_EQ(CheckPositions(), "");
  // UpdateItem keeps every position.
  for (auto& r : m_Records) EXPECT_TRUE(m_Index->UpdateItem(r.Get()));
  EXPECT_EQ(CheckPositions(), "");
  EXPECT_EQ(Check(), "");
}

TEST_F(GeoIndexTest, UpdateIndexMovesAnObjectOrThrowsBeforeChangingAnything) {
  for (int i = 0; i < 30; ++i) AddPoint(static_cast<TCoord>(i * 100), static_cast<TCoord>(i * 100));
  auto* moved = static_cast<CGeoPoint*>(m_Records[7].Get());
  CRect old(moved->GetX(), moved->GetY(), moved->GetX(), moved->GetY());
  moved->SetValue(-20000, 15000);
  EXPECT_FALSE(m_Index->IsExist(moved));  // searched under its new rectangle
  m_Index->UpdateIndex(moved, old, nullptr);
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(CheckPositions(), "");

  // A replacement takes the position.
  CPtr<CGeoType> replacement(MakeGeometry(TRect(1, 1, 2, 2)));
  CRect now(-20000, 15000, -20000, 15000);
  m_Index->UpdateIndex(moved, now, replacement.Get());
  m_Records[7] = replacement;
  EXPECT_EQ(CheckPositions(), "");

  CPtr<CGeoPoint> stranger(new CGeoPoint(100, 100));
  CRect where(100, 100, 100, 100);
  CStream before;
  Root()->ObjectToBuffer(&before);
  try {
    m_Index->UpdateIndex(stranger.Get(), where, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 5008u);
    EXPECT_EQ(std::u16string(e.GetText()), u"Заданый объект отсутствует в индексе. \n (CGeoIndex::UpdateIndex)");
  }
  CStream after;
  Root()->ObjectToBuffer(&after);
  EXPECT_TRUE(before.IsEqual(&after));
  EXPECT_EQ(CheckPositions(), "");
  CPtr<CGeoIndex> bare(new CGeoIndex);
  EXPECT_THROW(bare->UpdateIndex(stranger.Get(), where, nullptr), gnxsys::CException);
}

// A point that can lose its rectangle, as a record whose geometry went away.
class CFadingPoint : public CGeoPoint {
 public:
  CFadingPoint(TCoord x, TCoord y) : CGeoPoint(x, y) {}
  bool GetMbr(TRect& r) override { return !m_Lost && CGeoPoint::GetMbr(r); }
  using CGeoPoint::GetMbr;
  bool m_Lost = false;
};

// A record that lost its rectangle without the index being told is an empty rectangle:
// nothing of it is added to its node's rectangle.
TEST_F(GeoIndexTest, ARecordWithoutARectangleAddsNothingToItsNode) {
  Add(TRect(0, 0, 10, 10));
  CPtr<CFadingPoint> fading(new CFadingPoint(200, 200));
  ASSERT_TRUE(m_Index->Append(fading.Get(), 1, false));
  TRect r;
  ASSERT_TRUE(m_Index->GetMbr(r));
  EXPECT_EQ(r, TRect(0, 0, 200, 200));
  fading->m_Lost = true;
  ASSERT_TRUE(m_Index->GetMbr(r));
  EXPECT_EQ(r, TRect(0, 0, 10, 10));
  EXPECT_FALSE(m_Index->Delete(fading.Get(), true));  // it has no rectangle to be found by
  EXPECT_FALSE(m_Index->IsExist(fading.Get()));
  EXPECT_EQ(m_Index->GetPositionInContainer(fading.Get()), -2);
  // An empty polygon reports the inverted rectangle: not indexed either.
  CPtr<CPolygon> empty(new CPolygon);
  EXPECT_FALSE(m_Index->Append(empty.Get(), 2, false));
}

uint32_t U32At(const CStream& s, uint32_t at) {
  const auto* b = static_cast<const uint8_t*>(s.GetBuffer()) + at;
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}
int16_t I16At(const CStream& s, uint32_t at) {
  const auto* b = static_cast<const uint8_t*>(s.GetBuffer()) + at;
  return static_cast<int16_t>(b[0] | b[1] << 8);
}

TEST_F(GeoIndexTest, StoredFormsAreFieldByField) {
  CStream index;
  m_Index->ObjectToBuffer(&index);
  ASSERT_EQ(index.GetSize(), 20u);
  EXPECT_EQ(U32At(index, 8), 8u);
  EXPECT_EQ(m_Index->GetPreferredSize(), 20u);

  CPtr<CGeoNode> empty(new CGeoLeaf);
  CStream e;
  empty->ObjectToBuffer(&e);
  EXPECT_EQ(e.GetSize(), 12u);
  EXPECT_EQ(U32At(e, 0), 0u);
  EXPECT_EQ(empty->GetPreferredSize(), 12u);

  for (int i = 0; i < 9; ++i) Add(TRect(static_cast<TCoord>(i * 10), -5, static_cast<TCoord>(i * 10 + 3), 300));
  CStream inner;
  Root()->ObjectToBuffer(&inner);
  ASSERT_EQ(inner.GetSize(), 16u * 2 + 12);
  EXPECT_EQ(Root()->GetPreferredSize(), 44u);
  EXPECT_EQ(U32At(inner, 0), 2u);
  for (int32_t i = 0; i < 2; ++i) {
    const CNodeKey* k = Root()->NodeKey(i);
    const uint32_t at = 4 + 16 * static_cast<uint32_t>(i);
    EXPECT_EQ((TRect(I16At(inner, at), I16At(inner, at + 2), I16At(inner, at + 4), I16At(inner, at + 6))),
              (TRect(k->MinX, k->MinY, k->MaxX, k->MaxY)));
  }
  CGeoNode* leaf = Child(Root(), 1);
  CStream l;
  leaf->ObjectToBuffer(&l);
  ASSERT_EQ(l.GetSize(), 12u * static_cast<uint32_t>(leaf->GetCount()) + 12);
  for (int32_t i = 0; i < leaf->GetCount(); ++i)
    EXPECT_EQ(U32At(l, 4 + 12 * static_cast<uint32_t>(i) + 8), static_cast<CGeoLeaf*>(leaf)->LeafKey(i)->m_Position);

  // A cleared leaf entry: an empty reference and 0xFFFFFFFF.
  leaf->SetInstance(0, nullptr);
  auto* cleared = static_cast<CGeoLeaf*>(leaf)->LeafKey(0);
  EXPECT_FALSE(cleared->m_Record.IsExist());
  EXPECT_EQ(cleared->m_Position, 0xFFFFFFFFu);

  // Read back: the same bytes (references included) and the same entries.
  CPtr<CGeoNode> copy(new CGeoNode);
  inner.Seek(0);
  ASSERT_TRUE(copy->ObjectFromBuffer(&inner));
  CStream again;
  copy->ObjectToBuffer(&again);
  EXPECT_TRUE(again.IsEqual(&inner));
}

// Counts outside what a node may hold or what the bytes can carry fail the read and
// leave the node as it was; cuts of a real form fail likewise.
TEST_F(GeoIndexTest, CorruptNodeFormsFailCleanly) {
  for (int i = 0; i < 6; ++i) AddPoint(static_cast<TCoord>(i), static_cast<TCoord>(i));
  CStream good;
  Root()->ObjectToBuffer(&good);
  const auto* bytes = static_cast<const uint8_t*>(good.GetBuffer());
  std::vector<uint8_t> form(bytes, bytes + good.GetSize());

  CPtr<CGeoLeaf> target(new CGeoLeaf);
  CStream before;
  target->ObjectToBuffer(&before);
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
    EXPECT_FALSE(attempt(std::vector<uint8_t>(form.begin(), form.begin() + cut))) << cut;
  EXPECT_EQ(target->GetCount(), 0);

  CPtr<CGeoIndex> index(new CGeoIndex);
  std::vector<uint8_t> twenty(20, 0);
  twenty[8] = 1;  // width 1 cannot split
  CStream s;
  s.Write(twenty.data(), 20);
  s.Seek(0);
  EXPECT_FALSE(index->ObjectFromBuffer(&s));
  EXPECT_EQ(index->GetWidth(), 8);
}

// About 2,000 random appends, insertions, deletions, moves and re-indexings against a
// brute-force list of records and positions; the tree's rules hold after every one.
// Queries run between the changes, so that the leaves keep what queries read (the
// rectangles, the positions, the records) across the changes that shift or replace it:
// a window into a filter and into an in-memory array agrees with the list each time.
TEST_F(GeoIndexTest, RandomChurnAgreesWithABruteForceList) {
  testing::RectGenerator gen(20250611);
  auto& random = gen.Random();
  auto query = [&](int step) {
    const int size = std::array<int, 3>{300, 6000, 65535}[static_cast<size_t>(step) % 3];
    const int x = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const int y = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const TRect q(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(std::min(32767, x + size)),
                  static_cast<TCoord>(std::min(32767, y + size)));
    ExpectQueryAgrees(q, "step " + std::to_string(step));
  };
  for (int step = 0; step < 2000; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 9)(random);
    const size_t n = m_Records.size();
    if (n < 5 || op <= 3) {
      Add(gen.Next());
    } else if (op == 4) {
      const size_t at = std::uniform_int_distribution<size_t>(0, n)(random);
      m_Records.insert(m_Records.begin() + static_cast<std::ptrdiff_t>(at), CPtr<CGeoType>(MakeGeometry(gen.Next())));
      ASSERT_TRUE(m_Index->Append(m_Records[at].Get(), static_cast<uint32_t>(at), true));
    } else if (op <= 6) {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      CPtr<CGeoType> gone = m_Records[at];
      m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_TRUE(m_Index->Delete(gone.Get(), true));
      ASSERT_FALSE(m_Index->IsExist(gone.Get()));
    } else if (op == 7) {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      CGeoType* g = m_Records[at].Get();
      const TRect was = RectOf(g), to = gen.Next();
      CRect old(was.MinX, was.MinY, was.MaxX, was.MaxY);
      CPtr<CGeoType> next(MakeGeometry(to));
      m_Index->UpdateIndex(g, old, next.Get());
      m_Records[at] = next;
    } else {
      const size_t at = std::uniform_int_distribution<size_t>(0, n - 1)(random);
      ASSERT_TRUE(m_Index->UpdateItem(m_Records[at].Get()));
    }
    ASSERT_EQ(Check(), "") << "step " << step;
    if (step % 100 == 99) { ASSERT_EQ(CheckPositions(), "") << "step " << step; }
    if (step % 5 == 4) query(step);
    if (HasFailure()) return;
  }
  EXPECT_EQ(CheckPositions(), "");
  EXPECT_GT(m_Records.size(), 300u);
}

// A window that holds a node's whole rectangle takes every entry below it; one a step
// smaller along any side still tests them. Windows on the rectangles of the root's
// children and of theirs, as they are and shrunk, find what the model holds there.
TEST_F(GeoIndexTest, WindowsOnNodeRectanglesFindWhatTheyHold) {
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 30; ++y)
      Add(TRect(TCoord(10 * x), TCoord(10 * y), TCoord(10 * x + 3 * (y % 3)), TCoord(10 * y)));
  ASSERT_EQ(Check(), "");
  auto rect = [](CGeoNode* node, int32_t i) {
    const CNodeKey* key = node->NodeKey(static_cast<uint32_t>(i));
    return TRect(key->MinX, key->MinY, key->MaxX, key->MaxY);
  };
  std::vector<TRect> windows;
  for (int32_t i = 0; i < Root()->GetCount(); ++i) {
    CGeoNode* child = Child(Root(), i);
    ASSERT_NE(child, nullptr);
    windows.push_back(rect(Root(), i));
    if (!child->IsLeaf())
      for (int32_t k = 0; k < child->GetCount(); ++k) windows.push_back(rect(child, k));
  }
  TRect all;
  ASSERT_TRUE(m_Index->GetMbr(all));
  windows.push_back(all);
  for (const TRect& w : windows)
    for (int side = 0; side < 5; ++side) {
      TRect q = w;
      if (side == 1) ++q.MinX;
      if (side == 2) ++q.MinY;
      if (side == 3) --q.MaxX;
      if (side == 4) --q.MaxY;
      ExpectQueryAgrees(q, "window " + std::to_string(q.MinX) + "," + std::to_string(q.MinY) + " side " +
                               std::to_string(side));
      if (HasFailure()) return;
    }
}

// Queries answer from what they kept of the tree until the tree changes: each kind of
// change, made right after a query kept everything, is seen by the next query. The
// covered append and the removal without shrinking change a leaf alone; the others
// shift positions or move entries between nodes.
TEST_F(GeoIndexTest, EveryKindOfChangeReachesTheNextQuery) {
  const TRect whole(-32768, -32768, 32767, 32767), corner(0, 0, 1000, 1000);
  struct TCase {
    const char* what;
    std::function<void()> change;
  };
  const TCase cases[] = {
      {"a covered append", [this] { Add(TRect(505, 505, 506, 506)); }},
      {"a removal that shrinks nothing",
       [this] {
         CPtr<CGeoType> gone = m_Records[44];
         m_Records.erase(m_Records.begin() + 44);
         ASSERT_TRUE(m_Index->Delete(gone.Get(), true));
       }},
      {"an insertion that shifts positions",
       [this] {
         m_Records.insert(m_Records.begin() + 3, CPtr<CGeoType>(MakeGeometry(TRect(20000, 20000, 20010, 20010))));
         ASSERT_TRUE(m_Index->Append(m_Records[3].Get(), 3, true));
       }},
      {"a record filed again", [this] { ASSERT_TRUE(m_Index->UpdateItem(m_Records[7].Get())); }},
      {"a record moved",
       [this] {
         const TRect was = RectOf(m_Records[12].Get());
         CRect old(was.MinX, was.MinY, was.MaxX, was.MaxY);
         CPtr<CGeoType> next(MakeGeometry(TRect(-9000, -9000, -8990, -8990)));
         m_Index->UpdateIndex(m_Records[12].Get(), old, next.Get());
         m_Records[12] = next;
       }},
      {"a new tree", [this] { m_Index->Create(nullptr); m_Records.clear(); }},
  };
  for (const TCase& c : cases) {
    m_Records.clear();
    m_Index = new CGeoIndex;
    for (int i = 0; i < 100; ++i) AddPoint(static_cast<TCoord>(i % 10 * 100 + 5), static_cast<TCoord>(i / 10 * 100 + 5));
    ExpectQueryAgrees(whole, std::string("before ") + c.what);
    ExpectQueryAgrees(corner, std::string("before ") + c.what);
    c.change();
    ExpectQueryAgrees(whole, std::string("after ") + c.what);
    ExpectQueryAgrees(corner, std::string("after ") + c.what);
  }
}

}  // namespace
}  // namespace gnx
