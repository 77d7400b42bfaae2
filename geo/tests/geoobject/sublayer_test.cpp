// Sublayers: records handed to the subtable, the top owner through nested subtables,
// what a pass draws and takes out of the pending set, an R-tree that follows the
// subtable, and the stored form.
#include <string>
#include <vector>

#include "geoobject/layer_fixture.h"
#include "gnx/bitset.h"
#include "gnx/filter.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgraphics/rect.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnxgeo/sublayer.h"

namespace gnx::testing {
namespace {

std::string Bits(CBitset* bits) {
  if (!bits) return "null";
  std::string s;
  for (uint32_t i = 0, n = 0; bits->FindNext(true, i, n); i = n + 1) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

class SublayerTest : public LayerFixture {
 protected:
  // Twelve points on y = 0 at x = 0, 10, ... 110; a subtable of the even ones below 10
  // (0, 2, 4, 6, 8) and, below it, one of 0 and 4.
  void SetUp() override {
    LayerFixture::SetUp();
    m_Layer = NewLayer();
    for (int i = 0; i < 12; ++i)
      m_Layer->AppendRecord(Record(new CGeoPoint(static_cast<TCoord>(i * 10), 0), u"p"));
    m_Layer->SetGeoIndex();
    m_Sub = Subtable(m_Layer, {0, 2, 4, 6, 8});
    m_Nested = Subtable(m_Sub, {0, 4});
  }
  CSubtable* Subtable(CTable* owner, std::vector<uint32_t> positions) {
    CFilter* filter = owner->CreateFilter(false);
    for (uint32_t p : positions) filter->GetBitset().SetBit(p, true);
    filter->ResetIndex();
    CSubtable* sub = owner->CreateSubtable(filter, true);
    m_Keep.emplace_back(sub);
    return sub;
  }
  CSublayer* Over(CSubtable* sub) {
    auto* sublayer = new CSublayer;
    m_Keep.emplace_back(sublayer);
    sublayer->SetSubtable(sub);
    sublayer->SetTableClass(m_Class, true);
    sublayer->SetGeoIndex();
    return sublayer;
  }

  CLayer* m_Layer = nullptr;
  CSubtable* m_Sub = nullptr;
  CSubtable* m_Nested = nullptr;
};

TEST_F(SublayerTest, RecordsAndOwnersGoThroughTheSubtable) {
  CSublayer* sublayer = Over(m_Sub);
  EXPECT_EQ(sublayer->GetCount(), 5u);
  EXPECT_EQ(sublayer->GetOwnerIndex(1), 2u);
  EXPECT_EQ(sublayer->GetRecord(2), m_Layer->GetRecord(4));
  EXPECT_EQ(sublayer->GetOwner(), m_Layer);
  EXPECT_EQ(sublayer->GetTopOwner(), m_Layer);
  CSublayer* nested = Over(m_Nested);
  EXPECT_EQ(nested->GetTopOwner(), m_Layer) << "the walk passes the subtable";
  EXPECT_EQ(Bits(nested->GetGeoIndex() ? nested->GetRecordsToDraw(nullptr, nullptr, false) : nullptr), "0,4");
  CFilter* all = sublayer->CreateFilter(true);
  CFilter* none = sublayer->CreateFilter(false);
  ASSERT_TRUE(all && none);
  EXPECT_EQ(all->GetCount(), none->GetCount());
  EXPECT_EQ(Keep(new CSublayer)->CreateFilter(true), nullptr) << "no owner";
  // A selection made on the sublayer is owned by it.
  CPtr<CQueryContext> everything(new CQueryContext);
  CSubtable* selected = sublayer->SelectIntoSubtable(everything.Get(), nullptr, nullptr, kSortNone);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetOwner(), sublayer);
}

TEST_F(SublayerTest, APassDrawsItsPendingRecordsInViewAndTakesAllOfThemOut) {
  CSublayer* sublayer = Over(m_Sub);
  CPtr<CRect> view(new CRect(-5, -5, 35, 5));  // records 0 .. 3
  const struct {
    const char* pending;  // null: no pending set
    bool wholeMap;
    const char* drawn;
    const char* left;
  } cases[] = {
      {"all", false, "0,2", "1,3,5,7,9,10,11"},
      {"all", true, "0,2,4,6,8", "1,3,5,7,9,10,11"},
      {"0,1,2,3", false, "0,2", "1,3"},
      {"", false, "", ""},
      {nullptr, false, "0,2", "null"},
  };
  for (const auto& c : cases) {
    CPtr<CBitset> pending;
    if (c.pending) {
      pending = new CBitset(12);
      if (std::string(c.pending) == "all") pending->SetBits(true);
      for (uint32_t p : std::string(c.pending) == "0,1,2,3" ? std::vector<uint32_t>{0, 1, 2, 3} : std::vector<uint32_t>{})
        pending->SetBit(p, true);
    }
    TDrawParams params;
    params.m_Rect = view.Get();
    params.m_WholeMap = c.wholeMap;
    params.m_PendingRecords = pending.Get();
    CPtr<CBitset> drawn(sublayer->GetRecordsToDraw(nullptr, &params, false));
    EXPECT_EQ(Bits(drawn.Get()), c.drawn) << (c.pending ? c.pending : "none") << c.wholeMap;
    EXPECT_EQ(Bits(pending.Get()), c.left) << (c.pending ? c.pending : "none") << c.wholeMap;
  }
  // Without parameters every record, and the painting draws each once.
  CPtr<CBitset> all(sublayer->GetRecordsToDraw(nullptr, nullptr, false));
  EXPECT_EQ(Bits(all.Get()), "0,2,4,6,8");
  m_Canvas.m_Calls.clear();
  sublayer->DoPaint(nullptr, nullptr);
  const size_t five = m_Canvas.m_Calls.size();
  m_Canvas.m_Calls.clear();
  TDrawParams params;
  params.m_Rect = view.Get();
  sublayer->DoPaint(nullptr, &params);
  EXPECT_EQ(m_Canvas.m_Calls.size() * 5, five * 2);
  // Labels reach 24 letters further: 24 x 1 pixel takes in record 6 (x = 60).
  m_Canvas.m_CharWidth = 1;
  CPtr<CBitset> labelled(sublayer->GetRecordsToDraw(nullptr, &params, true));
  EXPECT_EQ(Bits(labelled.Get()), "0,2,4");
}

TEST_F(SublayerTest, TheTreeFollowsRecordsAddedLaterAndTheOwnersShifts) {
  CSublayer* sublayer = Over(m_Sub);
  CPtr<CRect> view(new CRect(-5, -5, 35, 5));
  TDrawParams params;
  params.m_Rect = view.Get();
  // A record added to the layer and then to the sublayer after its tree was built.
  CMapRecord* late = Record(new CGeoPoint(15, 0), u"q");
  m_Layer->AppendRecord(late);
  sublayer->AppendRecord(late, true, false);
  CPtr<CBitset> drawn(sublayer->GetRecordsToDraw(nullptr, &params, false));
  EXPECT_EQ(Bits(drawn.Get()), "0,2,12");
  // The owner inserts at the front: every number moves up, and so do the tree's keys.
  m_Layer->InsertRecord(0, Record(new CGeoPoint(500, 0), u"r"), true, false);
  CPtr<CBitset> moved(sublayer->GetRecordsToDraw(nullptr, &params, false));
  EXPECT_EQ(Bits(moved.Get()), "1,3,13");
}

TEST_F(SublayerTest, TheTreeFollowsGeometryMovedOnTheOwner) {
  // Forty records, so the sublayer's tree has inner nodes whose rectangles would keep
  // a moved record's old place.
  CLayer* layer = NewLayer();
  for (int i = 0; i < 40; ++i) layer->AppendRecord(Record(new CGeoPoint(static_cast<TCoord>(i * 10), 0), u"p"));
  layer->SetGeoIndex();
  std::vector<uint32_t> even;
  for (uint32_t i = 0; i < 40; i += 2) even.push_back(i);
  CSublayer* sublayer = Over(Subtable(layer, even));
  auto inRect = [&](TCoord x) {
    CPtr<CRect> rect(new CRect(x - 2, -2, x + 2, 2));
    TDrawParams params;
    params.m_Rect = rect.Get();
    CPtr<CBitset> drawn(sublayer->GetRecordsToDraw(nullptr, &params, false));
    return Bits(drawn.Get());
  };
  ASSERT_EQ(inRect(40), "4");
  layer->ReplaceGeoField(layer->GetRecord(4), new CGeoPoint(1000, 0));
  EXPECT_EQ(inRect(1000), "4") << "found at its new place";
  EXPECT_EQ(inRect(40), "") << "and no longer at its old one";
  EXPECT_EQ(inRect(80), "8");
  layer->ReplaceGeoField(layer->GetRecord(8), nullptr);
  EXPECT_EQ(inRect(80), "") << "a record whose geometry was taken away is not drawn";
}

TEST_F(SublayerTest, StoredFormPutsTheSubtableAndTheReservedBytesFirst) {
  auto* sublayer = new CSublayer;
  m_Keep.emplace_back(sublayer);
  auto* layer = new CLayer;
  m_Keep.emplace_back(layer);
  CStream ours, theirs;
  ASSERT_TRUE(sublayer->ObjectToBuffer(&ours));
  ASSERT_TRUE(layer->ObjectToBuffer(&theirs));
  EXPECT_EQ(ours.GetSize(), theirs.GetSize() + 16);
  EXPECT_EQ(sublayer->GetPreferredSize(), layer->GetPreferredSize() + 16);
  const auto* p = static_cast<const uint8_t*>(ours.GetBuffer());
  const std::vector<uint8_t> bytes(p, p + ours.GetSize());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16 + 29), std::vector<uint8_t>(16 + 29, 0));
  CSublayer* back = Over(m_Sub);
  for (uint32_t n = 0; n < bytes.size(); n += 7) {
    CStream cut;
    if (n) cut.Write(bytes.data(), n);
    cut.Seek(0);
    EXPECT_FALSE(back->ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(back->GetSubtable(), m_Sub) << n;
  }
}

}  // namespace
}  // namespace gnx::testing
