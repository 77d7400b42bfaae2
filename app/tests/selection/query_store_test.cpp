// The selected-objects manager's life cycle and store: first activation on a fresh
// town, the store's layout and its check, set creation, gathering, sorting, saving, and
// the selection coming back in a fresh process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/integer.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "platform/utf16.h"
#include "selection_fixture.h"

namespace qrl::selectiontest {
namespace {

using qrl::testing::CRecordingReceiver;

class QueryStoreTest : public SelectionTest {};

// What the store of the map database holds: "view0:[..] view1:[..] | NAME:[..]".
std::string DescribeStore(gnx::CAnyArray* store, gnx::CMapView* view0, gnx::CMapView* view1) {
  if (!store) return "no store";
  std::string s;
  for (uint32_t i = 0; i + 1 < store->GetCount(); i += 2) {
    gnx::CAnyObject* first = store->DoGetInstance(i);
    if (!s.empty()) s += " ";
    if (auto* view = dynamic_cast<gnx::CMapView*>(first)) {
      s += view == view0 ? "view0" : view == view1 ? "view1" : "view?";
      s += ":" + std::to_string(dynamic_cast<gnx::CAnyArray*>(store->DoGetInstance(i + 1))->GetCount());
    } else if (auto* table = dynamic_cast<gnx::CTable*>(first)) {
      s += "table:" + platform::ToUtf8(table->GetName()->GetBuffer());
    } else {
      s += "other";
    }
  }
  return s;
}

TEST_F(QueryStoreTest, FirstActivationMakesBothPackagesAndAttachesOnce) {
  EXPECT_EQ(m_Manager->GetStyle(), 1);
  gnx::CString setting;
  EXPECT_FALSE(m_Manager->GetSettingName(setting));
  EXPECT_EQ(m_Manager->GetWindow(), nullptr);
  EXPECT_FALSE(m_Manager->GetToolBars(nullptr));
  EXPECT_FALSE(m_Manager->IsActive());
  ASSERT_EQ(Package(CQueryUtility::kStorePackage), nullptr) << "a fresh town has no store";
  gnx::CCanvas* canvas = m_Map->FitCanvas(MapView0());

  ASSERT_TRUE(m_Manager->Activate());
  EXPECT_TRUE(m_Manager->IsActive());
  gnx::CPackage* settings = Package(CQueryUtility::kSettingsPackage);
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->GetObjects()->GetCount(), 1u);
  auto* operation = dynamic_cast<gnx::CInteger*>(settings->GetObjects()->GetAt(0));
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->GetValue(), -1593835499);
  EXPECT_EQ(operation->GetValue(), static_cast<int64_t>(static_cast<int32_t>(0xA1000015u)));
  gnx::CPackage* store = Package(CQueryUtility::kStorePackage);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->GetObjects()->GetCount(), 1u);
  EXPECT_EQ(store->GetObjects()->GetAt(0), m_Manager->GetStore());
  EXPECT_EQ(DescribeStore(m_Manager->GetStore(), MapView0(), MapView1()), "view0:0");
  EXPECT_EQ(m_Map->Count(u"GetCanvas"), 1) << "asked of itself, answered by the map window tool";
  ASSERT_EQ(m_Map->Count(u"AttachTask"), 1);
  for (const qrl::testing::TRecordedMessage& m : m_Map->log)
    if (m.name == u"AttachTask") {
      EXPECT_EQ(m.sender, m_Manager.Get());
      EXPECT_EQ(m.p[0], Whole(m_Manager->GetWndEvent()));
    }
  EXPECT_FALSE(m_Manager->IsEnabled());
  (void)canvas;

  EXPECT_TRUE(m_Manager->Activate());
  EXPECT_EQ(m_Map->Count(u"AttachTask"), 1) << "a second activation attaches nothing";

  // Committed in "qrl_query": a fresh process finds the same two packages, one store.
  ExpectInFreshProcess(
      0,
      [](CQueryUtility* manager) {
        gnx::CDatabase* map = gnx::CClient::GetActiveDB();
        gnx::CPackage* root = map->GetObjectPackage();
        gnx::CPackage* settings = root->GetPackage(gnx::CString(CQueryUtility::kSettingsPackage), false);
        gnx::CPackage* store = root->GetPackage(gnx::CString(CQueryUtility::kStorePackage), false);
        if (!settings || !store) return std::string("missing");
        auto* operation = dynamic_cast<gnx::CInteger*>(settings->GetObjects()->GetAt(0));
        return std::to_string(settings->GetObjects()->GetCount()) + " " +
               std::to_string(operation ? operation->GetValue() : 0) + " " +
               std::to_string(store->GetObjects()->GetCount()) + " " +
               std::to_string(manager->GetStore()->GetCount()) + " " +
               (manager->GetSelectOperation() == operation ? "same" : "other");
      },
      "<1 -1593835499 1 2 same>");
}

}  // namespace
}  // namespace qrl::selectiontest
