// Building a tree from a collection: Create works the tree out in memory and makes
// each node once, and must leave exactly the tree that appending the records one by
// one leaves: the same nodes, entries in the same slots, the same key rectangles,
// owners and counts (for the buffer-kept tree: the same bytes).
#include <string>
#include <vector>

#include "geoindex/geo_index_fixture.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "platform/debug_output.h"

namespace gnx {
namespace {

using testing::MakeGeometry;
using testing::RectGenerator;
using testing::TreeChecker;

class GeoIndexBuildTest : public testing::HeapTest {
 protected:
  GeoIndexBuildTest() { m_HeapSize = 1 << 25; }

  static CPtr<CGeoIndex> NewIndex(int32_t width) { return NewIndexOf<CGeoIndex>(width); }

  // An empty index of the given width, read from its stored form.
  template <class TIndex>
  static CPtr<TIndex> NewIndexOf(int32_t width) {
    CPtr<TIndex> index(new TIndex);
    std::vector<uint8_t> form(20, 0);
    for (int k = 0; k < 4; ++k) form[8 + k] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * k));
    CStream s;
    s.Write(form.data(), 20);
    s.Seek(0);
    EXPECT_TRUE(index->ObjectFromBuffer(&s));
    EXPECT_EQ(index->GetWidth(), width);
    return index;
  }

  // An empty buffer-kept index of the given width, read from its stored form.
  static CPtr<CGeoIndexEx> NewExIndex(int32_t width) {
    CPtr<CGeoIndexEx> index(new CGeoIndexEx);
    CStream s;
    for (int32_t v : {-1, width, -1, -1, -1}) s.WriteI32(v);
    s.WriteU32(0);  // no buffer bytes
    const uint8_t field[8] = {};
    s.Write(field, 8);
    s.Seek(0);
    EXPECT_TRUE(index->ObjectFromBuffer(&s));
    EXPECT_EQ(index->GetWidth(), width);
    return index;
  }

  // "" when the two buffer-kept trees are the same byte for byte, else what differs.
  static std::string CompareBuffers(CGeoIndexEx* a, CGeoIndexEx* b) {
    if (a->GetRoot() != b->GetRoot()) return "roots";
    if (a->GetFreeNode() != b->GetFreeNode()) return "free nodes";
    if (a->GetFreeNodeKey() != b->GetFreeNodeKey()) return "free inner keys";
    if (a->GetFreeLeafKey() != b->GetFreeLeafKey()) return "free leaf keys";
    const uint32_t size = a->GetBuffer().GetSize();
    if (size != b->GetBuffer().GetSize())
      return "sizes " + std::to_string(size) + " / " + std::to_string(b->GetBuffer().GetSize());
    const auto* pa = static_cast<const uint8_t*>(a->GetBuffer().GetBuffer());
    const auto* pb = static_cast<const uint8_t*>(b->GetBuffer().GetBuffer());
    for (uint32_t i = 0; i < size; ++i)
      if (pa[i] != pb[i]) return "byte " + std::to_string(i);
    return "";
  }

  // The same for the tree whose leaves keep their rectangles.
  static std::string Compare(CGeoNodeNew* a, CGeoNodeNew* b, const std::string& at) {
    if (!a || !b) return a == b ? "" : at + ": one node missing";
    if (a->IsLeaf() != b->IsLeaf()) return at + ": kinds";
    if (a->GetCount() != b->GetCount()) return at + ": counts";
    if (a->GetPtrCount() != b->GetPtrCount()) return at + ": pointer counts";
    for (int32_t i = 0; i < a->GetCount(); ++i) {
      const std::string slot = at + "/" + std::to_string(i);
      if (a->GetMbr(i) != b->GetMbr(i)) return slot + ": rectangles";
      if (a->IsLeaf()) {
        CLeafKeyNew* ka = static_cast<CGeoLeafNew*>(a)->LeafKey(static_cast<uint32_t>(i));
        CLeafKeyNew* kb = static_cast<CGeoLeafNew*>(b)->LeafKey(static_cast<uint32_t>(i));
        if (ka->GetGeo() != kb->GetGeo()) return slot + ": objects";
        if (ka->m_Position != kb->m_Position) return slot + ": positions";
        continue;
      }
      auto* ca = dynamic_cast<CGeoNodeNew*>(a->NodeKey(static_cast<uint32_t>(i))->m_Child.DoGetInstance(nullptr, false));
      auto* cb = dynamic_cast<CGeoNodeNew*>(b->NodeKey(static_cast<uint32_t>(i))->m_Child.DoGetInstance(nullptr, false));
      if (!ca || !cb) return slot + ": a child missing";
      if (!ca->GetOwner().IsEqual(a) || !cb->GetOwner().IsEqual(b)) return slot + ": owners";
      std::string problem = Compare(ca, cb, slot);
      if (!problem.empty()) return problem;
    }
    return "";
  }

  // "" when the two subtrees are the same, else where they part.
  static std::string Compare(CGeoNode* a, CGeoNode* b, const std::string& at) {
    if (!a || !b) return a == b ? "" : at + ": one node missing";
    if (a->IsLeaf() != b->IsLeaf()) return at + ": kinds";
    if (a->GetCount() != b->GetCount())
      return at + ": counts " + std::to_string(a->GetCount()) + " / " + std::to_string(b->GetCount());
    if (a->GetPtrCount() != b->GetPtrCount()) return at + ": pointer counts";
    if ((a->GetLocalFlags() & CAnyObject::kPending) != (b->GetLocalFlags() & CAnyObject::kPending))
      return at + ": pending";
    for (int32_t i = 0; i < a->GetCount(); ++i) {
      const std::string slot = at + "/" + std::to_string(i);
      if (a->IsLeaf()) {
        CLeafKey* ka = static_cast<CGeoLeaf*>(a)->LeafKey(static_cast<uint32_t>(i));
        CLeafKey* kb = static_cast<CGeoLeaf*>(b)->LeafKey(static_cast<uint32_t>(i));
        if (CGeoNode::Target(ka->m_Record) != CGeoNode::Target(kb->m_Record)) return slot + ": records";
        if (ka->m_Record.GetObjectID().GetFlags() != kb->m_Record.GetObjectID().GetFlags()) return slot + ": forms";
        if (ka->m_Position != kb->m_Position) return slot + ": positions";
        continue;
      }
      const CNodeKey* ka = a->NodeKey(static_cast<uint32_t>(i));
      const CNodeKey* kb = b->NodeKey(static_cast<uint32_t>(i));
      if (ka->MinX != kb->MinX || ka->MinY != kb->MinY || ka->MaxX != kb->MaxX || ka->MaxY != kb->MaxY)
        return slot + ": key rectangles";
      auto* ca = dynamic_cast<CGeoNode*>(CGeoNode::Target(a->NodeKey(static_cast<uint32_t>(i))->m_Child));
      auto* cb = dynamic_cast<CGeoNode*>(CGeoNode::Target(b->NodeKey(static_cast<uint32_t>(i))->m_Child));
      if (!ca || !cb) return slot + ": a child missing";
      if (CGeoNode::Target(ca->GetOwner()) != a || CGeoNode::Target(cb->GetOwner()) != b) return slot + ": owners";
      std::string problem = Compare(ca, cb, slot);
      if (!problem.empty()) return problem;
    }
    return "";
  }
};

// Random rectangles of every kind (points, copies, rectangles inside others, the
// coordinate limits), a record twice, records without a rectangle, several widths.
TEST_F(GeoIndexBuildTest, CreateLeavesTheTreeThatAppendsLeave) {
  struct TCase {
    int32_t width;
    uint32_t seed;
    uint32_t count;
  } const cases[] = {{8, 1, 0}, {8, 2, 1}, {8, 3, 9}, {8, 4, 73}, {8, 5, 3000},
                     {2, 6, 200}, {3, 7, 500}, {5, 8, 700}, {16, 9, 1500}, {256, 10, 600}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.count) + " records");
    RectGenerator generator(c.seed);
    CPtr<CAnyPtrArray> records(new CAnyPtrArray);
    for (uint32_t i = 0; i < c.count; ++i) {
      CPtr<CGeoType> g(i % 97 == 50 ? static_cast<CGeoType*>(new CPolygon) : MakeGeometry(generator.Next()));
      records->DoAppend(g.Get());
      if (i % 211 == 100) records->DoAppend(g.Get());  // the same record again
    }
    std::vector<int32_t> before;
    for (uint32_t i = 0; i < records->GetCount(); ++i) before.push_back(records->DoGetInstance(i)->GetPtrCount());
    CPtr<CGeoIndex> built = NewIndex(c.width), appended = NewIndex(c.width);
    built->Create(records.Get());
    for (uint32_t i = 0; i < records->GetCount(); ++i) appended->Append(records->DoGetInstance(i), i, false);

    ASSERT_EQ(Compare(built->GetRoot(), appended->GetRoot(), "root"), "");
    if (CGeoNode* root = built->GetRoot()) {
      EXPECT_EQ(CGeoNode::Target(root->GetOwner()), built.Get());
    }
    uint32_t entries = 0;
    EXPECT_EQ(TreeChecker(built.Get()).Check(entries), "");
    // Each tree counts a record once per entry, as often as the collection holds it.
    for (uint32_t i = 0; i < records->GetCount(); ++i) {
      CAnyObject* record = records->DoGetInstance(i);
      TRect r;
      if (!built->GetValueMbr(record, r)) {
        EXPECT_EQ(record->GetPtrCount(), before[i]) << "record " << i;
        continue;
      }
      int32_t times = 0;
      for (uint32_t k = 0; k < records->GetCount(); ++k) times += records->DoGetInstance(k) == record ? 1 : 0;
      EXPECT_EQ(record->GetPtrCount(), before[i] + 2 * times) << "record " << i;
    }
  }
}

// The buffer-kept tree: Create writes the buffer once, and must leave the bytes that
// Clear and one Append per record leave (offsets, key chains, free lists, references),
// refuse what Append refuses with its debug text, and count each record as often.
TEST_F(GeoIndexBuildTest, CreateOfTheBufferKeptTreeLeavesTheBytesThatAppendsLeave) {
  enum TPattern { kMixed, kOneRectangle, kRow };
  struct TCase {
    int32_t width;
    TPattern pattern;
    uint32_t count;
  } const cases[] = {{8, kMixed, 1},   {8, kMixed, 2500},      {2, kMixed, 400}, {3, kMixed, 700},
                     {5, kRow, 600},   {8, kOneRectangle, 300}, {17, kMixed, 1500}, {256, kMixed, 1200},
                     {256, kRow, 700}, {2, kOneRectangle, 100}};
  CPtr<CString> text(new CString(u"no geometry"));
  for (const TCase& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + ", pattern " + std::to_string(c.pattern) + ", " +
                 std::to_string(c.count) + " records");
    RectGenerator generator(c.count + static_cast<uint32_t>(c.width));
    CPtr<CAnyPtrArray> records(new CAnyPtrArray);
    for (uint32_t i = 0; i < c.count; ++i) {
      CPtr<CAnyObject> g;
      if (c.pattern == kOneRectangle)
        g = MakeGeometry(TRect(-5, -5, 5, 5));
      else if (c.pattern == kRow)
        g = new CGeoPoint(static_cast<TCoord>(i * 7 % 60000 - 30000), 3);
      else
        g = i % 97 == 50 ? static_cast<CAnyObject*>(new CPolygon)
            : i % 89 == 7 ? static_cast<CAnyObject*>(text.Get())
                          : MakeGeometry(generator.Next());
      records->DoAppend(g.Get());
      if (i % 211 == 100) records->DoAppend(g.Get());  // the same record again
    }
    std::vector<int32_t> before;
    for (uint32_t i = 0; i < records->GetCount(); ++i) before.push_back(records->DoGetInstance(i)->GetPtrCount());
    CPtr<CGeoIndexEx> built = NewExIndex(c.width), appended = NewExIndex(c.width);
    platform::ClearRecentDebugOutput();
    built->Create(records.Get());
    const size_t builtWarnings = platform::RecentDebugOutput().size();
    platform::ClearRecentDebugOutput();
    appended->Clear();
    for (uint32_t i = 0; i < records->GetCount(); ++i) appended->Append(records->DoGetInstance(i));
    EXPECT_EQ(builtWarnings, platform::RecentDebugOutput().size());
    ASSERT_NE(built->GetRoot(), CGeoIndexEx::kNone);
    ASSERT_EQ(CompareBuffers(built.Get(), appended.Get()), "");
    uint32_t entries = 0;
    EXPECT_EQ(testing::ExTreeChecker(testing::GeoIndexExView{built.Get()}).Check(entries), "");
    for (uint32_t i = 0; i < records->GetCount(); ++i) {
      CAnyObject* record = records->DoGetInstance(i);
      TRect r;
      if (!built->GetValueMbr(record, r)) continue;
      int32_t times = 0;
      for (uint32_t k = 0; k < records->GetCount(); ++k) times += records->DoGetInstance(k) == record ? 1 : 0;
      EXPECT_EQ(record->GetPtrCount(), before[i] + 2 * times) << "record " << i;
    }
    // A second Create starts over: the same bytes again.
    built->Create(records.Get());
    EXPECT_EQ(CompareBuffers(built.Get(), appended.Get()), "");
  }
}

// The same for the tree whose leaves keep their rectangles: there a geometry without
// a rectangle is filed under 0, 0, 0, 0, and something that is no geometry is refused.
TEST_F(GeoIndexBuildTest, CreateOfTheRectangleLeafTreeLeavesTheTreeThatAppendsLeave) {
  for (const int32_t width : {8, 3, 16}) {
    SCOPED_TRACE("width " + std::to_string(width));
    RectGenerator generator(20 + static_cast<uint32_t>(width));
    CPtr<CAnyPtrArray> records(new CAnyPtrArray);
    CPtr<CAnyPtrArray> other(new CAnyPtrArray);  // no geometry
    for (uint32_t i = 0; i < 1200; ++i) {
      CPtr<CAnyObject> g(i % 97 == 50   ? static_cast<CAnyObject*>(new CPolygon)
                         : i % 89 == 7 ? static_cast<CAnyObject*>(other.Get())
                                       : MakeGeometry(generator.Next()));
      records->DoAppend(g.Get());
      if (i % 211 == 100) records->DoAppend(g.Get());
    }
    CPtr<CGeoIndexNew> built = NewIndexOf<CGeoIndexNew>(width), appended = NewIndexOf<CGeoIndexNew>(width);
    built->Create(records.Get());
    for (uint32_t i = 0; i < records->GetCount(); ++i) appended->Append(records->DoGetInstance(i), i);
    ASSERT_NE(built->GetRoot(), nullptr);
    EXPECT_TRUE(built->GetRoot()->GetOwner().IsEqual(built.Get()));
    EXPECT_EQ(Compare(built->GetRoot(), appended->GetRoot(), "root"), "");
    uint32_t entries = 0;
    EXPECT_EQ(testing::NewTreeChecker(testing::GeoIndexNewView{built.Get()}).Check(entries), "");
  }
}

// A second Create over another collection leaves the tree of that collection alone.
TEST_F(GeoIndexBuildTest, ACreateAgainReplacesTheWholeTree) {
  RectGenerator generator(11);
  CPtr<CAnyPtrArray> first(new CAnyPtrArray), second(new CAnyPtrArray);
  for (int i = 0; i < 300; ++i) {
    CPtr<CGeoType> g(MakeGeometry(generator.Next()));
    first->DoAppend(g.Get());
    if (i % 3 == 0) second->DoAppend(g.Get());
  }
  CPtr<CGeoIndex> index = NewIndex(8), expected = NewIndex(8);
  index->Create(first.Get());
  index->Create(second.Get());
  expected->Create(nullptr);
  for (uint32_t i = 0; i < second->GetCount(); ++i) expected->Append(second->DoGetInstance(i), i, false);
  EXPECT_EQ(Compare(index->GetRoot(), expected->GetRoot(), "root"), "");
  index->Create(nullptr);
  EXPECT_TRUE(index->IsEmpty());
}

}  // namespace
}  // namespace gnx
