// The routes tool on the demo town with routes whose names differ in case and script:
// positions in name order, deleting and the row selected after it, the attributes page
// writing its edits (also when the tool stops on it), and the saved page.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/geo_graph.h"
#include "gnx/graph.h"
#include "gnx/layer.h"
#include "gnx/layer_view.h"
#include "gnx/route.h"
#include "gnx/stream.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "routes/graph_utilities.h"
#include "routes/route_utility.h"

namespace qrl::testing {
namespace {

int64_t Whole(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

std::string Utf8(const gnx::CString& text) { return platform::ToUtf8(text.GetBuffer() ? text.GetBuffer() : u""); }

const gnx::TPoint kSouth(-600, -600), kNorth(600, 600);

class RouteUtilityTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    m_World = std::make_unique<TWorld>();
    m_World->map.SetOwner(&m_World->manager);
    m_World->map.FitCanvas(MapView0());
    m_World->map.script.Answer(u"GetInput", 1);
    m_World->map.script.Answer(u"GetMapView", Whole(MapView0()));
    m_World->manager.script.Answer(u"FindMapperUtility", Whole(&m_World->map));
    m_World->manager.script.Answer(u"GetActiveUtility", Whole(&m_World->map));
    m_Route = new CQuorlanGraphUtility;
    m_Route->SetOwner(&m_World->map);
    ASSERT_TRUE(m_Route->Activate());
  }

  void TearDown() override {
    if (m_Routes) {
      m_Routes->GetRoutesWnd().DestroyWindow();
      m_Routes->SetOwner(nullptr);
      m_Routes.Remove();
    }
    if (m_Route) {
      m_Route->Deactivate();
      m_Route.Remove();
    }
    m_World.reset();
    TownAppTest::TearDown();
  }

  // One calculated route per name, renamed in "ROUTES".
  void Store(const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names) {
      gnx::TPoint start = kSouth, finish = kNorth;
      int64_t result = 0;
      m_Route->RunMessage(u"SetStart", nullptr, &result, Whole(&start));
      m_Route->RunMessage(u"SetFinish", nullptr, &result, Whole(&finish));
      gnx::CRoute* route = m_Route->GetCurrentRoute();
      ASSERT_NE(route, nullptr);
      gnx::CTransactor scope(gnx::CAnyObject::GetClient()->GetTransaction(u"ROUTES", nullptr));
      gnx::CString text(name.c_str());
      m_Route->GetRoutesTable()->SetValue(route, u"Name", &text);
      scope.Commit();
    }
    m_Route->SetCurrentRoute(nullptr);
  }

  // The routes tool activated under the route tool, its window made, the list filled.
  CRouteUtility* Open(const std::vector<int32_t>& state = {}) {
    m_Routes = new CRouteUtility;
    m_Routes->SetOwner(m_Route.Get());
    if (!state.empty()) {
      gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
      for (int32_t v : state) stream->WriteI32(v);
      stream->Seek(0);
      m_Routes->LoadState(stream.Get());
      stream.Remove();
    }
    EXPECT_TRUE(m_Routes->Activate());
    gnx::CRect rect(0, 0, 240, 260);
    EXPECT_TRUE(m_Routes->GetRoutesWnd().Create(u"routes", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Routes->GetRoutesWnd().GetListPage().OnTimer(0);
    return m_Routes.Get();
  }

  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (int32_t i = 0; gnx::CRoute* route = m_Routes->GetRouteAt(i); ++i) names.push_back(Utf8(route->GetName()));
    return names;
  }

  std::vector<int32_t> Selected() {
    gnx::CVector<int32_t> rows;
    m_Routes->GetRoutesWnd().GetListPage().GetGrid().GetSelectedRows(rows);
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) out.push_back(rows[i]);
    return out;
  }

  struct TWorld {
    CRecordingOwner manager;
    CFakeMapTool map;
  };
  std::unique_ptr<TWorld> m_World;
  gnx::CPtr<CQuorlanGraphUtility> m_Route;
  gnx::CPtr<CRouteUtility> m_Routes;
};

TEST_F(RouteUtilityTest, PositionsFollowTheNameIndexAcrossCaseAndScript) {
  Store({u"beta", u"Альфа 2", u"Alpha", u"Бета", u"alpha 2", u"альфа"});
  Open();
  const std::vector<std::string> expected = {"Alpha", "alpha 2", "beta", "альфа", "Альфа 2", "Бета"};
  EXPECT_EQ(Order(), expected);
  EXPECT_EQ(m_Routes->GetRoutesWnd().GetListPage().RowCount(), 7);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(m_Routes->IndexOfRoute(m_Routes->GetRouteAt(i)), i);
  struct Case {
    const char16_t* text;
    int32_t position;
  };
  const Case cases[] = {{u"ALPHA", 0}, {u"alpha 2", 1}, {u"АЛЬФА", 3}, {u"бе", 5}, {u"b", 2}, {u"", -1}};
  for (const Case& c : cases) {
    gnx::CString text(c.text);
    EXPECT_EQ(m_Routes->IndexOfRouteName(&text), c.position) << platform::ToUtf8(c.text);
  }
  // Without a current route neither a null route nor a null name has a position.
  EXPECT_EQ(m_Routes->IndexOfRoute(nullptr), -1);
  EXPECT_EQ(m_Routes->IndexOfRouteName(nullptr), -1);
}

TEST_F(RouteUtilityTest, DeletingSelectsTheNextRowThenRowOneThenNothing) {
  Store({u"a", u"b", u"c"});
  Open();
  gnx::CRouteListWnd& list = m_Routes->GetRoutesWnd().GetListPage();
  gnx::CVector<uint32_t> rows;
  rows.Append(2);  // "b": "c" moves up into row 2
  m_Routes->DeleteRoutes(rows);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Selected(), std::vector<int32_t>{2});
  rows.Clear();
  rows.Append(2);  // the last row: row 1 is selected
  m_Routes->DeleteRoutes(rows);
  EXPECT_EQ(Order(), std::vector<std::string>{"a"});
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});
  rows.Clear();
  rows.Append(1);
  m_Routes->DeleteRoutes(rows);
  EXPECT_TRUE(Order().empty());
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(m_Route->GetCurrentRoute(), nullptr);
  rows.Clear();
  m_Routes->DeleteRoutes(rows);  // nothing selected: nothing happens
}

TEST_F(RouteUtilityTest, TheAttributesPageWritesItsEditsWhenLeftOrStopped) {
  Store({u"first", u"second"});
  Open();
  gnx::CRouteUtilityWnd& wnd = m_Routes->GetRoutesWnd();
  wnd.GetListPage().SelectRouteRow(2, true);  // "second"
  ASSERT_NE(m_Routes->GetCurrentRoute(), nullptr);
  gnx::CRoute* route = m_Routes->GetCurrentRoute();
  EXPECT_EQ(Utf8(route->GetName()), "second");
  wnd.GetTabs().SetActiveTab(1, true);
  ASSERT_EQ(wnd.GetPage(), 1);
  gnx::CRoutePropertyWnd& page = wnd.GetAttributesPage();
  EXPECT_EQ(page.GetRoute(), route);
  const auto metres = static_cast<long long>(route->GetLengthInMeters() + 0.5);
  EXPECT_EQ(platform::ToUtf8(page.GetGrid().GetCellText(1, 1)), std::to_string(metres));

  // An empty name keeps the old one; an empty comment is written.
  page.EndEdit(0, u"");
  page.EndEdit(3, u"");
  EXPECT_FALSE(route->GetComment().IsEmpty());
  page.EndEdit(0, u"Aardvark");
  EXPECT_EQ(Utf8(route->GetName()), "second");  // nothing written before leaving
  wnd.GetTabs().SetActiveTab(0, true);
  EXPECT_EQ(Utf8(route->GetName()), "Aardvark");
  EXPECT_TRUE(route->GetComment().IsEmpty());
  // Renamed, the route moved to the top of the name order and is selected there.
  EXPECT_EQ(Order(), (std::vector<std::string>{"Aardvark", "first"}));
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});

  // Stopping the tool on the attributes page keeps the edit too.
  wnd.GetTabs().SetActiveTab(1, true);
  page.EndEdit(3, u"kept");
  EXPECT_TRUE(m_Routes->Deactivate());
  EXPECT_EQ(Utf8(route->GetComment()), "kept");
}

TEST_F(RouteUtilityTest, TheSavedPageIsShownAndAPageBeyondTheThreeIsPageZero) {
  Store({u"one"});
  struct Case {
    int32_t saved, shown;
  };
  for (const Case c : {Case{2, 2}, Case{7, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.saved);
    Open({c.saved, 0, -1, -1});
    EXPECT_EQ(m_Routes->GetRoutesWnd().GetPage(), c.shown);
    EXPECT_EQ(m_Routes->GetRoutesWnd().GetTabs().GetActiveTabIndex(), c.shown);
    gnx::CPtr<gnx::CStream> saved(new gnx::CStream);
    m_Routes->SaveState(saved.Get());
    saved->Seek(0);
    int32_t page = -5;
    ASSERT_TRUE(saved->ReadI32(page));
    EXPECT_EQ(page, c.shown);
    saved.Remove();
    m_Routes->Deactivate();
    m_Routes->GetRoutesWnd().DestroyWindow();
    m_Routes->SetOwner(nullptr);
    m_Routes.Remove();
  }
}

}  // namespace
}  // namespace qrl::testing
