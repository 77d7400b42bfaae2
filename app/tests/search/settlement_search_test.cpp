// The settlement search's look-ups on the demo town: the kind sublayers of a settlement
// by its type, and the row of a typed name in the "m_Name" index of a kind's layer,
// checked against a plain walk of the index.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/btree_index.h"
#include "gnx/string_table.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "platform/utf16.h"
#include "search_fixture.h"
#include "shell/quorlan_command.h"

namespace qrl::searchtest {
namespace {

using gnx::CQuorlanFindSettlementWnd;

class SettlementSearchTest : public SearchTest {
 protected:
  gnx::CLayerView* Settlements() { return SettlementTool()->GetSettlementsView(); }
  static std::string NameOf(gnx::CAnyObject* object) {
    auto* s = dynamic_cast<gnx::CSettlement*>(object);
    return s && s->GetName().GetBuffer() ? platform::ToUtf8(s->GetName().GetBuffer()) : "";
  }
};

TEST_F(SettlementSearchTest, AKindsSublayersFollowTheSettlementsType) {
  const struct {
    int32_t type;
    const char* sublayers;
  } cases[] = {
      {demomap::kCity, "city admincenter"},    {demomap::kAdminCentre, "city admincenter"},
      {demomap::kUrbanVillage, "urban"},       {demomap::kVillage, "village"},
      {0, ""},                                 {42100001, ""},
  };
  for (const auto& c : cases) {
    gnx::CPtr<gnx::CSettlement> settlement(new gnx::CSettlement);
    settlement->SetID(99, c.type);
    gnx::CPtrArray<gnx::CLayerView> found;
    found.Append(Settlements());  // emptied first
    EXPECT_EQ(CQuorlanFindSettlementWnd::GetKindSublayers(Settlements(), settlement.Get(), &found), *c.sublayers != 0);
    std::string names;
    for (uint32_t i = 0; i < found.GetCount(); ++i)
      names += (i ? " " : "") + platform::ToUtf8(found.GetAt(i)->GetLayer()->GetName()->GetBuffer());
    EXPECT_EQ(names, c.sublayers) << c.type;
    settlement.Remove();
  }
}

TEST_F(SettlementSearchTest, ATypedNameFindsTheLowerBoundOfTheIndexWithinTheProbeBound) {
  // The whole layer (six names, two alike) and each kind's sublayer
  // (two, one and no settlements).
  std::vector<gnx::CLayerView*> views = {Settlements()};
  for (uint32_t i = 0; Settlements()->GetSublayers().IsExist() && i < Settlements()->GetSublayers()->GetCount(); ++i)
    views.push_back(Settlements()->GetSublayers()->GetAt(i));
  std::vector<uint32_t> sizes;
  for (gnx::CLayerView* view : views) {
    gnx::CLayer* layer = view->GetLayer();
    layer->SetIndex(u"m_Name");
    auto* index = dynamic_cast<gnx::CBTreeIndex*>(layer->GetIndex(u"m_Name"));
    ASSERT_NE(index, nullptr);
    const uint32_t count = layer->GetCount();
    sizes.push_back(count);
    std::vector<std::u16string> names;
    gnx::CBTreeIndex::TIterator it;
    for (gnx::CAnyObject* e = index->GetFirst(it); e; e = index->GetNext(it)) {
      auto* s = dynamic_cast<gnx::CSettlement*>(e);
      names.emplace_back(s && s->GetName().GetBuffer() ? s->GetName().GetBuffer() : u"");
    }
    ASSERT_EQ(names.size(), count);
    // Every name, every prefix of it in both cases, and texts before and after all.
    std::vector<std::u16string> texts = {u"", u"a", u"zzz", u"яяя", u"Sosnivkb"};
    for (const std::u16string& name : names)
      for (size_t n = 1; n <= name.size(); ++n) {
        texts.push_back(name.substr(0, n));
        std::u16string upper = name.substr(0, n);
        for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
        texts.push_back(upper);
      }
    const uint32_t bound = count ? static_cast<uint32_t>(std::ceil(std::log2(count))) + 1 : 0;
    for (const std::u16string& text : texts) {
      // The plain walk: the first name not less than the text, without regard to case.
      int32_t expected = -1;
      gnx::CString typed(text.c_str());
      for (uint32_t i = 0; i < names.size() && expected < 0; ++i) {
        gnx::CString name(names[i].c_str());
        if (name.Compare(&typed) >= 0) expected = static_cast<int32_t>(i);
      }
      uint32_t probes = 0;
      EXPECT_EQ(CQuorlanFindSettlementWnd::FindSettlementRow(index, count, gnx::CString(text.c_str()), &probes),
                expected)
          << platform::ToUtf8(text.c_str()) << " in " << count;
      EXPECT_LE(probes, bound);
    }
  }
  EXPECT_EQ(sizes.front(), std::size(demomap::kSettlements));
  // The first of the two of one name: the lower bound.
  auto* index = dynamic_cast<gnx::CBTreeIndex*>(Settlements()->GetLayer()->GetIndex(u"m_Name"));
  const int32_t row = CQuorlanFindSettlementWnd::FindSettlementRow(index, sizes.front(), gnx::CString(u"sos"));
  EXPECT_EQ(NameOf(index->GetInstance(static_cast<uint32_t>(row))), "Sosnivka");
  EXPECT_EQ(NameOf(index->GetInstance(static_cast<uint32_t>(row) + 1)), "Sosnivka");
  EXPECT_EQ(CQuorlanFindSettlementWnd::FindSettlementRow(nullptr, 3, gnx::CString(u"a")), -1);
}

TEST_F(SettlementSearchTest, UnselectAllEmptiesTheLayersAndEveryKindsSetAndIsEnabledWhileOneHoldsRecords) {
  CQuorlanFindSettlementUtility* tool = SettlementTool();
  gnx::CLayer* whole = Settlements()->GetLayer();
  gnx::CLayerView* villages = Settlements()->FindSublayer(u"village", false);
  ASSERT_NE(villages, nullptr);
  gnx::CLayer* kind = villages->GetLayer();
  CQuorlanCommand unselect(tool, nullptr, 392, nullptr);
  ASSERT_TRUE(tool->OnUpdateCommand(&unselect));
  EXPECT_FALSE(unselect.IsEnabled());
  // Only the kind's set holds a record: the walk over the sublayers enables it.
  ASSERT_TRUE(m_Manager->AppendItem(kind, kind->GetRecord(0), false, 0, false));
  ASSERT_TRUE(tool->OnUpdateCommand(&unselect));
  EXPECT_TRUE(unselect.IsEnabled());
  ASSERT_TRUE(m_Manager->AppendItem(whole, whole->GetRecord(1), false, 0, false));
  const int32_t refreshes = tool->GetSettlementWnd()->GetRefreshCount();
  EXPECT_TRUE(tool->OnCommand(&unselect, nullptr));
  EXPECT_EQ(m_Manager->GetCount(whole), 0u);
  EXPECT_EQ(m_Manager->GetCount(kind), 0u);
  EXPECT_EQ(tool->GetSettlementWnd()->GetRefreshCount(), refreshes + 1);
  ASSERT_TRUE(tool->OnUpdateCommand(&unselect));
  EXPECT_FALSE(unselect.IsEnabled());
  int64_t result = 0;
  EXPECT_TRUE(tool->RunMessage(u"Refresh", nullptr, &result));
  EXPECT_EQ(tool->GetSettlementWnd()->GetRefreshCount(), refreshes + 2);
}

}  // namespace
}  // namespace qrl::searchtest
