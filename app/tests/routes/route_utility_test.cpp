// The routes tool on the demo town with routes whose names differ in case and script:
// positions in name order, deleting and the row selected after it, the attributes page
// writing its edits (also when the tool stops on it), and the saved page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnxforms/grid_notify.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraph/route.h"
#include "gnx/stream.h"
#include "gnx/transactor.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/scripted_answers.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/route_tool_world.h"
#include "routes/graph_utilities.h"
#include "routes/route_utility.h"
#include "selection/query_utility.h"
#include "shell/container_app.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"

#include "qrl/testing/text.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

using qrl::testing::Text;

const gnx::TPoint kSouth(-600, -600), kNorth(600, 600);

class RouteUtilityTest : public RouteToolTest {
 protected:
  void TearDown() override {
    if (m_Routes) {
      m_Routes->GetRoutesWnd().DestroyWindow();
      m_Routes->SetOwner(nullptr);
      m_Routes.Remove();
    }
    RouteToolTest::TearDown();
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
    for (int32_t i = 0; gnx::CRoute* route = m_Routes->GetRouteAt(i); ++i) names.push_back(Text(route->GetName()));
    return names;
  }

  std::vector<int32_t> Selected() {
    gnx::CVector<int32_t> rows;
    m_Routes->GetRoutesWnd().GetListPage().GetGrid().GetSelectedRows(rows);
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) out.push_back(rows[i]);
    return out;
  }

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
  EXPECT_EQ(Text(route->GetName()), "second");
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
  EXPECT_EQ(Text(route->GetName()), "second");  // nothing written before leaving
  wnd.GetTabs().SetActiveTab(0, true);
  EXPECT_EQ(Text(route->GetName()), "Aardvark");
  EXPECT_TRUE(route->GetComment().IsEmpty());
  // Renamed, the route moved to the top of the name order and is selected there.
  EXPECT_EQ(Order(), (std::vector<std::string>{"Aardvark", "first"}));
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});

  // Stopping the tool on the attributes page keeps the edit too.
  wnd.GetTabs().SetActiveTab(1, true);
  page.EndEdit(3, u"kept");
  EXPECT_TRUE(m_Routes->Deactivate());
  EXPECT_EQ(Text(route->GetComment()), "kept");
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


// In a process of its own: the names in the town's "ROUTES" layer, in the layer's order.
[[noreturn]] void ListRouteNamesAgain() {
  std::string report = "no kernel";
  auto app = std::make_unique<gnx::CContainerApp>();
  gnx::CClient* client = nullptr;
  if (app->ConnectKernel() && (client = gnx::CAnyObject::GetClient())) {
    gnx::CServer* server = client->GetServer();
    gnx::CClient::SetActiveDBProxy(server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)));
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps = map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    auto* view = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    gnx::CLayerView* routes = view ? view->FindLayer(u"ROUTES", 0, true, false) : nullptr;
    report = "no routes layer";
    if (routes && routes->GetLayer()) {
      report.clear();
      for (uint32_t i = 0; i < routes->GetLayer()->GetCount(); ++i)
        if (auto* route = dynamic_cast<gnx::CRoute*>(routes->GetLayer()->GetRecord(i)))
          report += Text(route->GetName()) + ";";
    }
  }
  app.reset();
  if (client) {
    client->Disconnect();
    delete client;
  }
  std::fprintf(stderr, "<%s>\n", report.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

class RouteListTest : public RouteUtilityTest {
 protected:
  gnx::CRouteListWnd& List() { return m_Routes->GetRoutesWnd().GetListPage(); }

  // The name column of every data row, as the grid asks for it.
  std::vector<std::string> Rows() {
    std::vector<std::string> names;
    for (int32_t row = 1; row < List().RowCount(); ++row) {
      gnx::GRID_NOTIFY nm;
      nm.hdr.hwndFrom = List().GetGrid().GetHandle();
      nm.hdr.idFrom = gnx::CRouteListWnd::kGridId;
      nm.hdr.code = gnx::LVN_GETDISPINFOW;
      nm.iRow = row;
      nm.iColumn = 2;
      nm.mask = gnx::GNF_TEXT;
      SendMessageW(List().GetHandle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
      names.push_back(nm.pszText ? platform::ToUtf8(nm.pszText) : "");
    }
    return names;
  }
  std::string Field() {
    gnx::CString text;
    List().GetSearchField().GetTitle(text);
    return Text(text);
  }
  // Typed into the search field, character by character.
  void Type(const std::u16string& text) {
    List().GetSearchField().SetText(u"");
    List().GetSearchField().SetFocus();
    for (char16_t c : text) platform::InjectChar(c);
    platform::PumpMessages();
  }
  bool Enabled(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Routes.Get(), nullptr, id, nullptr));
    command->SetEnabled(false);
    m_Routes->OnUpdateCommand(command.Get());
    const bool enabled = command->IsEnabled();
    command.Remove();
    return enabled;
  }
  bool Command(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Routes.Get(), nullptr, id, nullptr));
    const bool handled = m_Routes->OnCommand(command.Get(), nullptr);
    command.Remove();
    return handled;
  }
  // The last message by that name the map tool received, or an empty record.
  // The last message by that name that reached the map tool or went past it to the manager.
  TRecordedMessage Last(const char16_t* name) {
    for (auto* log : {&m_World->map.log, &m_World->manager.log})
      for (auto it = log->rbegin(); it != log->rend(); ++it)
        if (it->name == name) return *it;
    return {};
  }
  std::vector<std::u16string> Sent() {
    std::vector<std::u16string> names;
    for (auto* log : {&m_World->map.log, &m_World->manager.log})
      for (const TRecordedMessage& m : *log) names.push_back(m.name);
    return names;
  }
  void ClearLogs() {
    m_World->map.log.clear();
    m_World->manager.log.clear();
  }
};

TEST_F(RouteListTest, TwentyRoutesAreListedSearchedRenamedAndReadBackByTheNextProcess) {
  Store({u"zebra", u"Бета", u"alpha 2", u"ёлка", u"Alphabet", u"beta", u"АЛЬФА 3", u"Gamma ray", u"alp", u"Альфа 2",
         u"BETAMAX", u"Гамма луч", u"Zeta", u"ALPHA 3", u"альфабет", u"gamma", u"бета 2", u"Alpha", u"альфа", u"Beta 2"});
  Open();
  const std::vector<std::string> order = {"alp",   "Alpha",     "alpha 2", "ALPHA 3", "Alphabet", "beta",     "Beta 2",
                                          "BETAMAX", "gamma",   "Gamma ray", "zebra", "Zeta",     "альфа",    "Альфа 2",
                                          "АЛЬФА 3", "альфабет", "Бета",      "бета 2", "Гамма луч", "ёлка"};
  EXPECT_EQ(Rows(), order);

  // Typing selects the first route of that name in the index's order and leaves the
  // text as typed; the route becomes current in both tools.
  struct Case {
    std::u16string typed;
    int32_t row;
  };
  for (const Case& c : {Case{u"альфа 2", 14}, Case{u"BETA", 6}, Case{u"ё", 20}, Case{u"alpha", 2}}) {
    SCOPED_TRACE(platform::ToUtf8(c.typed.c_str()));
    Type(c.typed);
    EXPECT_EQ(Field(), platform::ToUtf8(c.typed.c_str()));
    EXPECT_EQ(Selected(), std::vector<int32_t>{c.row});
    ASSERT_NE(m_Routes->GetCurrentRoute(), nullptr);
    EXPECT_EQ(Text(m_Routes->GetCurrentRoute()->GetName()), order[c.row - 1]);
    EXPECT_EQ(m_Route->GetCurrentRoute(), m_Routes->GetCurrentRoute());
  }
  // A row chosen in the grid writes its name into the field.
  List().SelectRouteRow(17, true);
  EXPECT_EQ(Field(), "Бета");
  // Two rows: no name, no current route in either tool, the current object cleared last.
  List().SelectRouteRow(18, false);
  EXPECT_EQ(Field(), "");
  EXPECT_EQ(m_Routes->GetCurrentRoute(), nullptr);
  EXPECT_EQ(m_Route->GetCurrentRoute(), nullptr);
  const TRecordedMessage cleared = Last(u"SetCurrentObject");
  EXPECT_EQ(cleared.name, u"SetCurrentObject");
  EXPECT_EQ(cleared.p[0], 0);

  // Renamed on the attributes page, "beta" moves to its new place and stays selected.
  List().SelectRouteRow(6, true);
  m_Routes->GetRoutesWnd().GetTabs().SetActiveTab(1, true);
  m_Routes->GetRoutesWnd().GetAttributesPage().EndEdit(0, u"Омега");
  m_Routes->GetRoutesWnd().GetTabs().SetActiveTab(0, true);
  std::vector<std::string> renamed = order;
  renamed.erase(renamed.begin() + 5);
  renamed.insert(renamed.begin() + 18, "Омега");
  EXPECT_EQ(Rows(), renamed);
  EXPECT_EQ(Selected(), std::vector<int32_t>{19});

  m_Routes->GetRoutesWnd().DestroyWindow();
  m_Routes->SetOwner(nullptr);
  m_Routes.Remove();
  m_Route->Deactivate();
  m_Route.Remove();
  m_World.reset();
  m_App.reset();
  m_Client->Disconnect();
  delete m_Client;
  m_Client = nullptr;
  m_View = nullptr;
  EXPECT_EXIT(ListRouteNamesAgain(), ::testing::ExitedWithCode(0), "Омега;") << "renamed for the next process";
}

TEST_F(RouteListTest, QuestionMarksMapAndDoubleTapFollowTheSelectionAndTheSelectedObjects) {
  // The selected-objects tool, found by the route tool when it starts.
  gnx::CPtr<CQueryUtility> manager(new CQueryUtility);
  manager->SetOwner(&m_World->map);
  ASSERT_TRUE(manager->Activate());
  m_World->map.script.Answer(u"GetUtility", Whole(manager.Get()));
  m_Route->Deactivate();
  ASSERT_TRUE(m_Route->Activate());
  Store({u"one", u"two"});
  Open();

  // The question names one route or several; "No" deletes nothing.
  std::u16string asked;
  platform::SetIdleHook([&] {
    char16_t text[512] = {};
    // The box is the active window.
    GetDlgItemTextW(GetActiveWindow(), gnx::CQuorlanMsgBox::kTextItem, text, 512);
    asked = text;
    platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kSecondButton});
    return platform::AnswerPending();
  });
  List().SelectRouteRow(1, true);
  EXPECT_TRUE(Command(qrl::kCmdDeleteMarked));
  EXPECT_EQ(Text(gnx::CString(asked.c_str())), Text(LoadProgramString(qrl::kStrDeleteRoute)));
  List().SelectRouteRow(2, false);
  EXPECT_TRUE(Command(qrl::kCmdDeleteMarked));
  EXPECT_EQ(Text(gnx::CString(asked.c_str())), Text(LoadProgramString(qrl::kStrDeleteMarkedRoutes)));
  platform::SetIdleHook({});
  EXPECT_EQ(Order(), (std::vector<std::string>{"one", "two"}));

  // "Map...": one route among the selected objects fits the map to it (p3 1), one not
  // among them (or several) centres it (p3 0).
  gnx::CRoute* one = m_Routes->GetRouteAt(0);
  List().SelectRouteRow(1, true);
  ClearLogs();
  EXPECT_TRUE(Command(qrl::kCmdShowOnMap));
  EXPECT_EQ(Last(u"RunMapper").p[2], 0);
  m_Route->ToggleRouteSelection(one);
  ASSERT_TRUE(manager->IsExist(m_Route->GetRoutesTable(), one));
  EXPECT_TRUE(Command(qrl::kCmdShowOnMap));
  EXPECT_EQ(Last(u"RunMapper").p[1], 1);
  EXPECT_EQ(Last(u"RunMapper").p[2], 1);
  List().SelectRouteRow(2, false);
  EXPECT_TRUE(Command(qrl::kCmdShowOnMap));
  EXPECT_EQ(Last(u"RunMapper").p[2], 0);
  // A double tap fits the map to the selected routes and then blinks them.
  ClearLogs();
  gnx::GRID_NOTIFY nm;
  nm.hdr.hwndFrom = List().GetGrid().GetHandle();
  nm.hdr.idFrom = gnx::CRouteListWnd::kGridId;
  nm.hdr.code = NM_DBLCLK;
  SendMessageW(List().GetHandle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  const std::vector<std::u16string> sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), u"RunMapper"), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), u"Blink"), 1);
  EXPECT_EQ(Last(u"RunMapper").p[2], 1);

  // The mark column follows the selected objects; "Unselect all" only on the list page
  // with a marked row; a change in another tool clears the marks for redrawing.
  List().ClearMarks();
  gnx::GRID_NOTIFY check;
  check.hdr.hwndFrom = List().GetGrid().GetHandle();
  check.hdr.idFrom = gnx::CRouteListWnd::kGridId;
  check.hdr.code = gnx::LVN_GETDISPINFOW;
  check.iRow = 1;
  check.iColumn = 1;
  check.mask = gnx::GNF_CHECK;
  SendMessageW(List().GetHandle(), WM_NOTIFY, check.hdr.idFrom, reinterpret_cast<LPARAM>(&check));
  EXPECT_EQ(check.state, 1) << "one is among the selected objects";
  EXPECT_TRUE(Enabled(qrl::kCmdUnselectAll));
  m_Routes->GetRoutesWnd().GetTabs().SetActiveTab(1, true);
  ASSERT_EQ(m_Routes->GetRoutesWnd().GetPage(), 1);
  EXPECT_FALSE(Enabled(qrl::kCmdUnselectAll));
  m_Routes->GetRoutesWnd().GetTabs().SetActiveTab(0, true);
  // Taken out of the selected objects (as another tool would): the manager's notice
  // makes the grid ask again.
  m_Route->ToggleRouteSelection(one);
  ASSERT_FALSE(manager->IsExist(m_Route->GetRoutesTable(), one));
  gnx::CVector<int32_t> marked;
  List().GetCheckedRows(marked);
  EXPECT_EQ(marked.GetCount(), 0u);
  EXPECT_FALSE(Enabled(qrl::kCmdUnselectAll));

  m_Routes->Deactivate();
  m_Routes->GetRoutesWnd().DestroyWindow();
  m_Routes->SetOwner(nullptr);
  m_Routes.Remove();
  m_Route->Deactivate();
  m_Route.Remove();
  manager->Deactivate();
  manager.Remove();
}

TEST_F(RouteListTest, TheAttributesPageShowsTheTimeInTheRoutesLayersFormat) {
  Store({u"one"});
  Open();
  List().SelectRouteRow(1, true);
  m_Routes->GetRoutesWnd().GetTabs().SetActiveTab(1, true);
  gnx::CGridCtrl& grid = m_Routes->GetRoutesWnd().GetAttributesPage().GetGrid();
  const std::string time = platform::ToUtf8(grid.GetCellText(2, 1));
  // Day, month and year, then the time of day, as the layer's view shows the field.
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d\.\d\d\.\d\d +\d\d:\d\d:\d\d)"))) << time;
  EXPECT_EQ(platform::ToUtf8(grid.GetCellText(0, 0)), Text(LoadProgramString(qrl::kStrNameColumn)));
}

}  // namespace
}  // namespace qrl::testing
