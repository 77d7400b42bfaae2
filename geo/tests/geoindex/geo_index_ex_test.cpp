// The buffer-kept R-tree: the blocks of a small tree byte by byte, free lists, the
// rectangle query, the refused objects, corrupt stored buffers, and a churn checked
// against a brute-force list and Boost.Geometry's R-tree.
#include "gnxgeo/geo_index_ex.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "geoindex/boost_oracle.h"
#include "geoindex/geo_index_fixture.h"
#include "geoindex/rect_ops.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"
#include "platform/debug_output.h"

namespace gnx {
namespace {

using testing::MakeGeometry;
using testing::RectOf;

std::vector<uint8_t> Bytes(const CStream& s) {
  const auto* b = static_cast<const uint8_t*>(s.GetBuffer());
  return std::vector<uint8_t>(b, b + s.GetSize());
}

std::vector<uint8_t> StoredForm(CAnyObject* object) {
  CStream s;
  object->ObjectToBuffer(&s);
  return Bytes(s);
}

class GeoIndexExTest : public testing::HeapTest {
 protected:
  GeoIndexExTest() { m_HeapSize = 1 << 25; }
  void SetUp() override {
    HeapTest::SetUp();
    m_Index = new CGeoIndexEx;
  }
  void TearDown() override {
    m_Records.clear();
    m_Index = nullptr;
    HeapTest::TearDown();
  }
  CGeoType* Add(const TRect& r) {
    CGeoType* g = MakeGeometry(r);
    m_Records.emplace_back(g);
    EXPECT_TRUE(m_Index->Append(g));
    return g;
  }
  // The answer read from into when given (an array of the test's own), else from a
  // plain array.
  std::vector<CAnyObject*> Select(const TRect& r, uint32_t code = CQueryContext::opIntersect,
                                  CAnyPtrArray* into = nullptr) {
    CPtr<CRect> rect(new CRect(r.MinX, r.MinY, r.MaxX, r.MaxY));
    return Query(rect.Get(), code, into);
  }
  std::vector<CAnyObject*> Query(CAnyDomain* operand, uint32_t code, CAnyPtrArray* into = nullptr) {
    CPtr<CGeoQueryContext> node(new CGeoQueryContext);
    node->SetOperationType(static_cast<CQueryContext::TOperationType>(code));
    node->SetOperandType(0, CQueryContext::otConstant);
    node->SetOperandConst(0, operand);
    CPtr<CAnyPtrArray> out(into ? into : new CAnyPtrArray);
    m_Index->GroupSelect(node.Get(), out.Get(), kSortNone);
    std::vector<CAnyObject*> v;
    for (uint32_t i = 0; i < out->GetCount(); ++i) v.push_back(out->DoGetInstance(i));
    return v;
  }
  // The tree's rules, and that every byte of the buffer is a block of the tree or of a
  // free list (nothing is lost to churn).
  std::string Check() {
    uint32_t entries = 0;
    std::string problem = testing::ExTreeChecker(testing::GeoIndexExView{m_Index.Get()}).Check(entries);
    if (!problem.empty()) return problem;
    if (entries != m_Records.size())
      return "entries " + std::to_string(entries) + " of " + std::to_string(m_Records.size());
    uint64_t bytes = 0;
    std::function<void(int32_t)> walk = [&](int32_t node) {
      const bool leaf = m_Index->IsLeafNode(node);
      bytes += CGeoIndexEx::kNodeSize;
      for (int32_t i = 0; i < m_Index->GetKeysCount(node); ++i) {
        bytes += leaf ? CGeoIndexEx::kLeafKeySize : CGeoIndexEx::kNodeKeySize;
        if (!leaf) walk(m_Index->GetInnerKey(m_Index->GetNodeKey(node, i)).m_Child);
      }
    };
    if (m_Index->GetRoot() != CGeoIndexEx::kNone) walk(m_Index->GetRoot());
    auto list = [&](int32_t head, int32_t link, uint32_t size) {
      for (int32_t at = head; at != CGeoIndexEx::kNone; at = I32(at + link)) bytes += size;
    };
    list(m_Index->GetFreeNode(), 4, CGeoIndexEx::kNodeSize);
    list(m_Index->GetFreeNodeKey(), 0, CGeoIndexEx::kNodeKeySize);
    list(m_Index->GetFreeLeafKey(), 0, CGeoIndexEx::kLeafKeySize);
    if (bytes != m_Index->GetBuffer().GetSize())
      return "blocks " + std::to_string(bytes) + " of " + std::to_string(m_Index->GetBuffer().GetSize());
    return "";
  }
  int32_t I32(int32_t at) const {
    const auto* b = static_cast<const uint8_t*>(m_Index->GetBuffer().GetBuffer()) + at;
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  }
  uint32_t Size() const { return m_Index->GetBuffer().GetSize(); }

  CPtr<CGeoIndexEx> m_Index;
  std::vector<CPtr<CGeoType>> m_Records;
};

TEST_F(GeoIndexExTest, ANewIndexAndWhatItRefuses) {
  EXPECT_EQ(m_Index->GetRoot(), -1);
  EXPECT_EQ(m_Index->GetWidth(), 8);
  EXPECT_EQ(StoredForm(m_Index.Get()),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0}));
  CPtr<CGeoPoint> point(new CGeoPoint(3, 4));
  EXPECT_FALSE(m_Index->IsExist(point.Get()));
  EXPECT_TRUE(m_Index->Delete(point.Get()));
  CRect untouched(1, 2, 3, 4);
  m_Index->GetMbr(untouched);
  EXPECT_EQ(untouched.GetMaxY(), 4);

  // Objects without a rectangle: refused with the debug text, for both operations.
  CPtr<CPolygon> empty(new CPolygon);
  CPtr<CString> text(new CString(u"no geometry"));
  platform::ClearRecentDebugOutput();
  EXPECT_FALSE(m_Index->Append(empty.Get()));
  EXPECT_FALSE(m_Index->Append(text.Get()));
  EXPECT_FALSE(m_Index->Delete(empty.Get()));
  const std::u16string warning = u"Warning! Append to index object without MBR";
  EXPECT_EQ(platform::RecentDebugOutput(), (std::vector<std::u16string>{warning, warning, warning}));
  EXPECT_EQ(m_Index->GetRoot(), -1);

  // The kernel's table operations reach the base answers and change nothing.
  Add(TRect(0, 0, 5, 5));
  const auto before = StoredForm(m_Index.Get());
  CPtr<CGeoPoint> other(new CGeoPoint(1, 1));
  EXPECT_FALSE(m_Index->Append(other.Get(), 0, false));
  EXPECT_FALSE(m_Index->Delete(m_Records[0].Get(), true));
  EXPECT_FALSE(m_Index->UpdateItem(m_Records[0].Get()));
  EXPECT_EQ(m_Index->GetPositionInContainer(m_Records[0].Get()), -1);
  EXPECT_EQ(StoredForm(m_Index.Get()), before);

  // IsExist looks the object up: another object is not held.
  EXPECT_TRUE(m_Index->IsExist(m_Records[0].Get()));
  EXPECT_FALSE(m_Index->IsExist(other.Get()));
  m_Index->GetMbr(untouched);
  EXPECT_EQ(untouched.GetMaxX(), 5);
}

// Ten points on the diagonal: the ninth splits the root leaf (seeds the first and the
// ninth point, the fifth to eighth going with the ninth), the tenth joins the new leaf.
TEST_F(GeoIndexExTest, TenAppendsLayOutTheBufferBlockByBlock) {
  for (int i = 0; i < 10; ++i)
    Add(TRect(static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10),
              static_cast<TCoord>(i * 10)));
  // Offset: a node (count, kind, first key, parent), an inner key (next, child,
  // rectangle) or a leaf key (next, record number).
  struct Block {
    int32_t at;
    char kind;  // 'n' node, 'i' inner key, 'l' leaf key
    int32_t a, b, c, d;
    TRect rect;
  };
  const Block blocks[] = {
      {0, 'n', 5, 0, 12, 120, {}},    {12, 'l', 24, 0, 0, 0, {}},    {24, 'l', 36, 1, 0, 0, {}},
      {36, 'l', 48, 2, 0, 0, {}},     {48, 'l', 60, 3, 0, 0, {}},    {60, 'l', -1, 4, 0, 0, {}},
      {72, 'l', 84, 6, 0, 0, {}},     {84, 'l', 96, 7, 0, 0, {}},    {96, 'l', -1, 9, 0, 0, {}},
      {108, 'l', 72, 5, 0, 0, {}},    {120, 'n', 2, 1, 132, -1, {}}, {132, 'i', 172, 0, 0, 0, TRect(0, 0, 40, 40)},
      {148, 'n', 5, 0, 160, 120, {}}, {160, 'l', 108, 8, 0, 0, {}},  {172, 'i', -1, 148, 0, 0, TRect(50, 50, 90, 90)},
  };
  std::vector<uint8_t> expected;
  auto put16 = [&](int32_t v) {
    expected.push_back(static_cast<uint8_t>(v));
    expected.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](int32_t v) {
    put16(v);
    put16(v >> 16);
  };
  for (const Block& b : blocks) {
    ASSERT_EQ(static_cast<int32_t>(expected.size()), b.at);
    if (b.kind == 'n') {
      put16(b.a), put16(b.b), put32(b.c), put32(b.d);
    } else if (b.kind == 'i') {
      put32(b.a), put32(b.b), put16(b.rect.MinX), put16(b.rect.MinY), put16(b.rect.MaxX), put16(b.rect.MaxY);
    } else {
      put32(b.a);
      // The reference's 8 bytes are its own; compared by the record it names.
      const auto* raw = static_cast<const uint8_t*>(m_Index->GetBuffer().GetBuffer()) + b.at + 4;
      expected.insert(expected.end(), raw, raw + 8);
      EXPECT_EQ(m_Index->GetLeafKey(b.at)->GetRef(), m_Records[static_cast<size_t>(b.b)].Get()) << b.at;
    }
  }
  const auto* bytes = static_cast<const uint8_t*>(m_Index->GetBuffer().GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + Size()), expected);
  EXPECT_EQ(m_Index->GetRoot(), 120);
  EXPECT_EQ(m_Index->GetNodeOwner(120), -1);
  EXPECT_EQ(m_Index->GetFreeNode(), -1);
  EXPECT_EQ(m_Index->GetFreeLeafKey(), -1);
  EXPECT_EQ(Check(), "");
  // The node record views: a leaf key's rectangle is its record's, a leaf is found
  // below the keys that enclose a rectangle.
  CNodeKeyEx key;
  CGeoNodeEx{148}.GetMbr(m_Index.Get(), 4, &key);
  EXPECT_EQ(key.GetRect(), TRect(90, 90, 90, 90));
  CGeoNodeEx{120}.GetMbr(m_Index.Get(), 1, &key);
  EXPECT_EQ(key.m_Child, 148);
  EXPECT_EQ(CGeoNodeEx{120}.FindLeaf(m_Index.Get(), TRect(60, 60, 70, 70)), 148);
  EXPECT_EQ(CGeoNodeEx{120}.FindLeaf(m_Index.Get(), TRect(45, 45, 45, 45)), -1);

  // The stored form: the five fields, the buffer's own form, the field reference.
  CStream s;
  m_Index->ObjectToBuffer(&s);
  const auto form = Bytes(s);
  ASSERT_EQ(form.size(), 20u + 4 + expected.size() + 8);
  EXPECT_EQ(m_Index->GetPreferredSize(), form.size());
  EXPECT_EQ(std::vector<uint8_t>(form.begin(), form.begin() + 24),
            (std::vector<uint8_t>{120,  0,    0,    0,    8,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 188,  0,    0,    0}));
  EXPECT_EQ(std::vector<uint8_t>(form.begin() + 24, form.end() - 8), expected);

  // Read back into another index: the same bytes and the same answers.
  CPtr<CGeoIndexEx> copy(new CGeoIndexEx);
  s.Seek(0);
  ASSERT_TRUE(copy->ObjectFromBuffer(&s));
  EXPECT_EQ(StoredForm(copy.Get()), form);
  CRect box;
  copy->GetMbr(box);
  EXPECT_EQ(box.GetMaxX(), 90);
  EXPECT_TRUE(copy->IsExist(m_Records[9].Get()));
}

TEST_F(GeoIndexExTest, ReleasedBlocksAreTakenAgainAndClearStartsOver) {
  for (int i = 0; i < 10; ++i)
    Add(TRect(static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10),
              static_cast<TCoord>(i * 10)));
  // An object the index does not hold: true, and not a byte changes.
  const auto before = StoredForm(m_Index.Get());
  CPtr<CGeoPoint> stranger(new CGeoPoint(45, 45));
  EXPECT_TRUE(m_Index->Delete(stranger.Get()));
  EXPECT_EQ(StoredForm(m_Index.Get()), before);

  // The last point's key (at 96) goes to the free list and the next leaf key takes it.
  ASSERT_TRUE(m_Index->Delete(m_Records[9].Get()));
  m_Records.erase(m_Records.begin() + 9);
  EXPECT_EQ(m_Index->GetFreeLeafKey(), 96);
  EXPECT_EQ(Check(), "");
  CGeoType* added = Add(TRect(85, 85, 85, 85));
  EXPECT_EQ(m_Index->GetFreeLeafKey(), -1);
  EXPECT_EQ(Size(), 188u);
  EXPECT_EQ(m_Index->GetLeafKey(96)->GetRef(), added);
  EXPECT_EQ(Check(), "");

  m_Index->Clear();
  m_Records.clear();
  EXPECT_EQ(m_Index->GetRoot(), -1);
  EXPECT_EQ(Size(), 0u);
  EXPECT_EQ(m_Index->GetFreeNode(), -1);
  EXPECT_EQ(m_Index->GetFreeNodeKey(), -1);
  EXPECT_EQ(m_Index->GetFreeLeafKey(), -1);
  Add(TRect(7, 7, 8, 8));
  EXPECT_EQ(m_Index->GetRoot(), 0);
  EXPECT_EQ(m_Index->GetNodeKey(0, 0), 12);
  EXPECT_EQ(Size(), 24u);
}

// A leaf of four losing one runs underfull: its three keys go to the other leaf, the
// root is left with one key and hands over to that leaf. Both records go on the free
// list, and the next splits take them before the buffer grows.
TEST_F(GeoIndexExTest, UnderfullNodesAndCollapsedRootsAreReleased) {
  for (int i = 0; i < 9; ++i) Add(TRect(static_cast<TCoord>(i * 10), 0, static_cast<TCoord>(i * 10), 0));
  ASSERT_FALSE(m_Index->IsLeafNode(m_Index->GetRoot()));
  const int32_t root = m_Index->GetRoot();
  int32_t small = m_Index->GetInnerKey(m_Index->GetNodeKey(root, 0)).m_Child;
  if (m_Index->GetKeysCount(small) != 4) small = m_Index->GetInnerKey(m_Index->GetNodeKey(root, 1)).m_Child;
  ASSERT_EQ(m_Index->GetKeysCount(small), 4);
  CAnyObject* victim = m_Index->GetLeafKey(m_Index->GetNodeKey(small, 0))->GetRef();
  const uint32_t size = Size();
  ASSERT_TRUE(m_Index->Delete(victim));
  m_Records.erase(std::find_if(m_Records.begin(), m_Records.end(), [&](auto& r) { return r.Get() == victim; }));
  EXPECT_TRUE(m_Index->IsLeafNode(m_Index->GetRoot()));
  EXPECT_EQ(m_Index->GetKeysCount(m_Index->GetRoot()), 8);
  EXPECT_EQ(Size(), size);
  EXPECT_EQ(Check(), "");
  std::set<int32_t> released;
  for (int32_t at = m_Index->GetFreeNode(); at != -1; at = I32(at + 4)) released.insert(at);
  EXPECT_EQ(released, (std::set<int32_t>{root, small}));

  Add(TRect(100, 0, 100, 0));  // the leaf splits again: two records, both from the list
  EXPECT_EQ(m_Index->GetFreeNode(), -1);
  EXPECT_EQ(Check(), "");
  EXPECT_TRUE(released.count(m_Index->GetRoot()));
  for (const auto& r : m_Records) EXPECT_TRUE(m_Index->IsExist(r.Get()));
}

// Every operation code answers the same: the records whose rectangle meets the query
// rectangle. A geometry operand stands for its rectangle; anything else finds nothing.
TEST_F(GeoIndexExTest, GroupSelectAnswersMeetingRecordsWhateverTheCode) {
  Add(TRect(0, 15, 10, 25));       // touches the window's edge
  Add(TRect(20, 20, 30, 30));      // inside
  Add(TRect(100, 100, 120, 120));  // apart
  Add(TRect(5, 15, 50, 35));       // crossing
  auto sorted = [](std::vector<CAnyObject*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<CAnyObject*> meeting = {m_Records[0].Get(), m_Records[1].Get(), m_Records[3].Get()};
  std::sort(meeting.begin(), meeting.end());
  const TRect window(10, 15, 30, 35);
  for (uint32_t code : {0xA0000012u, 0xA0000013u, 0xA0000014u, 0xA1000016u, 0x20000004u, 0u})
    EXPECT_EQ(sorted(Select(window, code)), meeting) << std::hex << code;

  CPtr<CPolygon> polygon(new CPolygon);
  polygon->FromRect(10, 15, 30, 35);
  EXPECT_EQ(sorted(Query(polygon.Get(), CQueryContext::opInsideExact)), meeting);
  CPtr<CString> text(new CString(u"not a rectangle"));
  EXPECT_TRUE(Query(text.Get(), CQueryContext::opIntersect).empty());
  EXPECT_TRUE(Query(nullptr, CQueryContext::opIntersect).empty());

  // Create files a collection in its order.
  CPtr<CAnyPtrArray> all(new CAnyPtrArray);
  for (int i = 3; i >= 0; --i) all->DoAppend(m_Records[static_cast<size_t>(i)].Get());
  m_Index->Create(all.Get());
  EXPECT_EQ(Select(TRect(-100, -100, 200, 200)),
            (std::vector<CAnyObject*>{m_Records[3].Get(), m_Records[2].Get(), m_Records[1].Get(), m_Records[0].Get()}));
}

// Every mutation of a good stored form that would make a reader follow a bad offset,
// and every cut of it, is refused, and the index reading it keeps what it had.
TEST_F(GeoIndexExTest, CorruptBuffersFailTheLoadCleanly) {
  for (int i = 0; i < 10; ++i)
    Add(TRect(static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10),
              static_cast<TCoord>(i * 10)));
  ASSERT_TRUE(m_Index->Delete(m_Records[9].Get()));  // a free leaf key at 96
  m_Records.pop_back();
  const std::vector<uint8_t> good = StoredForm(m_Index.Get());
  constexpr uint32_t kData = 24;  // the buffer's bytes in the form
  auto at32 = [](std::vector<uint8_t> form, uint32_t at, int32_t v) {
    for (int b = 0; b < 4; ++b) form[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
    return form;
  };
  auto at16 = [](std::vector<uint8_t> form, uint32_t at, int v) {
    form[at] = static_cast<uint8_t>(v);
    form[at + 1] = static_cast<uint8_t>(v >> 8);
    return form;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> form;
  } cases[] = {
      {"root beyond the buffer", at32(good, 0, 4000)},
      {"root inside a block", at32(good, 0, 12)},
      {"root off the 4-byte step", at32(good, 0, 2)},
      {"negative root", at32(good, 0, -8)},
      {"width 1", at32(good, 4, 1)},
      {"width 300", at32(good, 4, 300)},
      {"free node list into the tree", at32(good, 8, 0)},
      {"free inner key list into a leaf key", at32(good, 12, 24)},
      {"free leaf key list cycling", at32(good, kData + 96, 96)},
      {"free leaf key list into the tree", at32(good, 16, 12)},
      {"a free leaf key that still refers", at32(good, kData + 96 + 4, 0x00010001)},
      {"a free leaf key with a soft reference", at32(good, kData + 96 + 8, 0x00200000)},
      {"a chain cycling back", at32(good, kData + 24, 12)},
      {"a count longer than its chain", at16(good, kData + 0, 6)},
      {"a count above the width", at16(good, kData + 120, 9)},
      {"a child that is its own parent", at32(good, kData + 132 + 4, 120)},
      {"a child beyond the buffer", at32(good, kData + 172 + 4, 9000)},
      {"a wrong parent", at32(good, kData + 148 + 8, 0)},
      {"an unknown kind", at16(good, kData + 2, 7)},
      {"a byte count past the end", at32(good, 20, 5000)},
      {"a byte count off the 4-byte step", at32(good, 20, 187)},
  };
  CPtr<CGeoIndexEx> target(new CGeoIndexEx);
  CPtr<CGeoPoint> kept(new CGeoPoint(-5, -5));
  ASSERT_TRUE(target->Append(kept.Get()));
  const auto targetBefore = StoredForm(target.Get());
  auto attempt = [&](const std::vector<uint8_t>& form) {
    CStream s;
    s.Write(form.data(), static_cast<uint32_t>(form.size()));
    s.Seek(0);
    return target->ObjectFromBuffer(&s);
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(attempt(c.form)) << c.what;
    EXPECT_EQ(StoredForm(target.Get()), targetBefore) << c.what;
  }
  for (size_t cut = 0; cut < good.size(); ++cut)
    ASSERT_FALSE(attempt(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
  EXPECT_EQ(StoredForm(target.Get()), targetBefore);
  EXPECT_TRUE(target->IsExist(kept.Get()));
  EXPECT_TRUE(attempt(good));
  EXPECT_EQ(StoredForm(target.Get()), good);
  EXPECT_FALSE(target->IsExist(kept.Get()));
}

// About 1,500 random appends and deletions: after each the tree keeps its rules and
// wastes no byte; the held records are those of a brute-force list; then windows of
// street, district and whole-map size agree with Boost.Geometry's R-tree.
TEST_F(GeoIndexExTest, RandomChurnAgreesWithABruteForceListAndBoost) {
  testing::RectGenerator gen(20261217);
  auto& random = gen.Random();
  uint32_t peak = 0;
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
    peak = std::max(peak, Size());
  }
  for (const auto& r : m_Records) ASSERT_TRUE(m_Index->IsExist(r.Get()));
  EXPECT_GT(m_Records.size(), 200u);

  testing::BoostOracle boost;
  std::map<CAnyObject*, uint32_t> id;
  for (uint32_t i = 0; i < m_Records.size(); ++i) {
    boost.Insert(RectOf(m_Records[i].Get()), i);
    id[m_Records[i].Get()] = i;
  }
  const int sizes[] = {300, 6000, 65535};
  for (int w = 0; w < 300; ++w) {
    const int size = sizes[w % 3];
    const int x = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const int y = std::uniform_int_distribution<int>(-32768, 32767 - std::min(size, 65535))(random);
    const TRect q(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(std::min(32767, x + size)),
                  static_cast<TCoord>(std::min(32767, y + size)));
    const auto found = Select(q);
    std::set<uint32_t> ids;
    for (CAnyObject* o : found) ids.insert(id.at(o));
    ASSERT_EQ(found.size(), ids.size()) << w;  // no record twice
    ASSERT_EQ(ids, boost.Meeting(q)) << w;
  }

  // Emptied and filled again to the same size, the buffer needs no more than before.
  while (!m_Records.empty()) {
    ASSERT_TRUE(m_Index->Delete(m_Records.back().Get()));
    m_Records.pop_back();
  }
  EXPECT_EQ(Check(), "");
  for (int i = 0; i < 300; ++i) Add(gen.Next());
  EXPECT_EQ(Check(), "");
  EXPECT_LE(Size(), peak);
}

// An array of a class of its own may run anything as it takes a record: it is handed
// the records one by one, the same records in the same order as a plain array takes.
TEST_F(GeoIndexExTest, AnArrayOfItsOwnClassTakesThePlainArraysAnswerOneByOne) {
  struct CTallyArray : CAnyPtrArray {
    uint32_t m_Appends = 0;
    CAnyObject* DoAppend(CAnyObject* object) override {
      ++m_Appends;
      return CAnyPtrArray::DoAppend(object);
    }
  };
  testing::RectGenerator gen(207);
  for (int i = 0; i < 700; ++i) Add(gen.Next());
  for (const TRect& q : {TRect(-32768, -32768, 32767, 32767), TRect(-3000, -3000, 3000, 3000), TRect(5, 5, 5, 5)}) {
    const std::vector<CAnyObject*> plain = Select(q);
    CPtr<CTallyArray> out(new CTallyArray);
    EXPECT_EQ(Select(q, CQueryContext::opIntersect, out.Get()), plain) << q.MinX;
    EXPECT_EQ(out->m_Appends, plain.size()) << q.MinX;
  }
}

// An array whose every append lets instances go voids each record the query resolved
// but has not handed over yet: each is found again through its key, and the answer is
// the plain array's, the same records in the same order.
TEST_F(GeoIndexExTest, RecordsVoidedWhileAQueryHandsThemOverAreFoundAgainByTheirKeys) {
  struct CDroppingArray : CAnyPtrArray {
    CAnyObject* DoAppend(CAnyObject* object) override {
      CReferenceCache::InstancesDropped();
      return CAnyPtrArray::DoAppend(object);
    }
  };
  testing::RectGenerator gen(208);
  for (int i = 0; i < 700; ++i) Add(gen.Next());
  for (const TRect& q : {TRect(-32768, -32768, 32767, 32767), TRect(-32768, -32768, 0, 32767)}) {
    const std::vector<CAnyObject*> plain = Select(q);
    ASSERT_GT(plain.size(), 64u) << q.MinX;  // more than one batch of hits
    CPtr<CDroppingArray> out(new CDroppingArray);
    EXPECT_EQ(Select(q, CQueryContext::opIntersect, out.Get()), plain) << q.MinX;
  }
}

// A stored tree may be up to 256 keys wide, more than a query tests in one pass: its
// answers are those of a walk over the buffer itself, in that walk's depth-first
// order, and stay so as records come and go between the queries.
TEST_F(GeoIndexExTest, AWideTreeAnswersInDepthFirstOrder) {
  std::vector<uint8_t> form = StoredForm(m_Index.Get());
  form[4] = 150;  // the width
  CStream s;
  s.Write(form.data(), static_cast<uint32_t>(form.size()));
  s.Seek(0);
  ASSERT_TRUE(m_Index->ObjectFromBuffer(&s));
  ASSERT_EQ(m_Index->GetWidth(), 150);
  // The walk: every key of a node in chain order, a leaf key by its record's rectangle.
  int32_t widest = 0;
  std::function<void(int32_t, const TRect&, std::vector<CAnyObject*>&)> walk = [&](int32_t node, const TRect& q,
                                                                                   std::vector<CAnyObject*>& out) {
    widest = std::max(widest, m_Index->GetKeysCount(node));
    for (int32_t i = 0; i < m_Index->GetKeysCount(node); ++i) {
      const int32_t key = m_Index->GetNodeKey(node, i);
      if (!m_Index->IsLeafNode(node)) {
        const CNodeKeyEx k = m_Index->GetInnerKey(key);
        if (geoindex::Meets(k.GetRect(), q)) walk(k.m_Child, q, out);
      } else if (CAnyObject* record = m_Index->GetLeafKey(key)->GetRef();
                 geoindex::Meets(RectOf(static_cast<CGeoType*>(record)), q)) {
        out.push_back(record);
      }
    }
  };
  testing::RectGenerator gen(616);
  auto& random = gen.Random();
  const TRect windows[] = {TRect(-32768, -32768, 32767, 32767), TRect(-3000, -3000, 3000, 3000),
                           TRect(1000, -20000, 1300, 30000)};
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 400; ++i) Add(gen.Next());
    for (int i = 0; i < 150; ++i) {
      const size_t at = std::uniform_int_distribution<size_t>(0, m_Records.size() - 1)(random);
      ASSERT_TRUE(m_Index->Delete(m_Records[at].Get()));
      m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(Check(), "") << round;
    for (const TRect& q : windows) {
      std::vector<CAnyObject*> expected;
      walk(m_Index->GetRoot(), q, expected);
      ASSERT_EQ(Select(q), expected) << "round " << round << " window " << q.MinX;
      ASSERT_EQ(Select(q), expected) << "again, round " << round << " window " << q.MinX;
    }
  }
  std::vector<CAnyObject*> all;
  walk(m_Index->GetRoot(), windows[0], all);
  EXPECT_EQ(all.size(), m_Records.size());
  EXPECT_GT(widest, 64);
}

}  // namespace
}  // namespace gnx
