// The object search: the search tools found by their layers' table names, the start
// tool's one menu command, message routing between the search tools, their owners and
// the manager, the tools following the map view, and the state file's bytes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gnx/any_command.h"
#include "gnx/array.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "platform/utf16.h"
#include "qrl/testing/text.h"
#include "search_fixture.h"
#include "shell/quorlan_command.h"

namespace qrl::searchtest {
namespace {

// Checks how the object search picks its search tools from the layers of a map view, offers its
// menu command, routes messages and keeps its state. The tests hand a map view to the fake map
// tool, either the town's or one built from empty layers, and the tools are then fetched again
// from the object search. DescribeTools and StartMenu turn the outcome into short texts that a
// case table can hold. The objects built for a test stay in m_Kept until TearDown, which lets go
// of the start tool before them.
std::string TableOf(gnx::CLayerView* view) {
  // A missing view gives "-", as in "address(STREETS,-)", while a view without a table gives "?",
  // so the two can be told apart in a failed comparison.
  if (!view) return "-";
  gnx::CTable* table = view->GetTable();
  return table ? platform::ToUtf8(table->GetName()->GetBuffer()) : "?";
}

using qrl::testing::Text;

// Copies the whole buffer from its start whatever the stream position is, so a state just written
// needs no Seek before it is compared.
std::vector<uint8_t> Bytes(gnx::CStream& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.GetBuffer());
  return std::vector<uint8_t>(data, data + stream.GetSize());
}

// Adds small map views made for one test to the search fixture, with texts that describe the tools
// and the menu found for them.
class FindObjectTest : public SearchTest {
 protected:
  // A layer view of a new in-memory layer of that table name, kept until the test ends.
  gnx::CLayerView* View(const char16_t* table) {
    auto* layer = new gnx::CLayer;
    *layer->GetName() = table;
    // The layer is kept before its view. TearDown releases in reverse order, so the view goes
    // before the layer it shows.
    m_Kept.emplace_back(layer);
    auto* view = new gnx::CLayerView;
    view->SetLayer(layer);
    m_Kept.emplace_back(view);
    return view;
  }
  // The views were kept when View made them, so the map comes after them in m_Kept and is released
  // before them.
  gnx::CMapView* MapOf(std::initializer_list<gnx::CLayerView*> views) {
    auto* map = new gnx::CMapView;
    for (gnx::CLayerView* view : views) map->GetLayers().Append(view);
    m_Kept.emplace_back(map);
    return map;
  }
  void TearDown() override {
    if (m_Client) {
      // The start tool goes first because the search tools below it still refer to the views in
      // m_Kept.
      m_Start.Remove();
      for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it) it->Remove();
      m_Kept.clear();
    }
    SearchTest::TearDown();
  }

  // The search tools as "settlements(TABLE) address(STREETS,HOUSES)".
  std::string DescribeTools() {
    std::string s;
    // The tools are fetched at each call, so the text describes the map view shown at that moment,
    // in the order the object search keeps its tools.
    gnx::CPtrArray<CQuorlanUtility>& tools = FindTool()->GetSearchTools();
    for (uint32_t i = 0; i < tools.GetCount(); ++i) {
      if (!s.empty()) s += " ";
      if (auto* settlements = dynamic_cast<CQuorlanFindSettlementUtility*>(tools.GetAt(i)))
        s += "settlements(" + TableOf(settlements->GetSettlementsView()) + ")";
      else if (auto* address = dynamic_cast<CAddressUtility*>(tools.GetAt(i)))
        s += "address(" + TableOf(address->GetBaseStreetsView()) + "," + TableOf(address->GetAddressesView()) + ")";
      else
        s += "?";
    }
    return s;
  }

  // The start tool's menu as "id:name" entries.
  std::string StartMenu() {
    // Each entry joins the command's id and its name, such as "560:Settlement search...". A
    // command of another class shows as "-1:" with no name, and an empty menu gives an empty text.
    gnx::CArray<gnx::CAnyCommand> menu;
    m_Start->GetMenuCommands(&menu);
    std::string s;
    for (uint32_t i = 0; i < menu.GetCount(); ++i) {
      auto* command = dynamic_cast<CQuorlanCommand*>(menu.GetAt(i));
      gnx::CString name;
      if (command) command->GetName(name);
      s += (i ? " " : "") + std::to_string(command ? command->GetCommandId() : -1) + ":" + Text(name);
    }
    return s;
  }

  // Holds the test's objects in the order they were made, which the release in TearDown relies on.
  std::vector<gnx::CAnyPtr> m_Kept;
};

// The cases fix the rules of the lookup: the settlement search comes first wherever its layer
// stands, "STR" wins over an earlier "Streets", a name of several languages has to match as a
// whole, and a street layer alone is enough for the address search.
TEST_F(FindObjectTest, SearchToolsAreFoundByTheirLayersTableNames) {
  struct TCase {
    const char* what;
    std::vector<const char16_t*> tables;
    const char16_t* sublayer;  // a sublayer view under the first table's view
    const char* tools;
  } const cases[] = {
      {"both, settlements first", {u"streets", u"SETTLEMENTS", u"address"}, nullptr,
       "settlements(SETTLEMENTS) address(streets,address)"},
      {"the misspelt settlements", {u"Settlments"}, nullptr, "settlements(Settlments)"},
      {"SETTLEMENTS in another case", {u"Settlements"}, nullptr, "settlements(Settlements)"},
      {"STR before Streets", {u"Streets", u"STR", u"ADR"}, nullptr, "address(STR,ADR)"},
      {"three languages as one text", {u"УЛИЦЫ;ВУЛИЦІ;STREETS", u"АДРЕС;АДРЕСА;ADDRESS"}, nullptr,
       "address(УЛИЦЫ;ВУЛИЦІ;STREETS,АДРЕС;АДРЕСА;ADDRESS)"},
      {"one language part is no name", {u"УЛИЦЫ", u"STREETS;"}, nullptr, ""},
      {"streets without houses", {u"STREETS"}, nullptr, "address(STREETS,-)"},
      {"a sublayer", {u"REGIONS"}, u"str", "address(str,-)"},
      {"none", {u"ROADS", u"DISTRICTS"}, nullptr, ""},
  };
  for (const TCase& c : cases) {
    std::vector<gnx::CLayerView*> views;
    for (const char16_t* table : c.tables) views.push_back(View(table));
    // The sublayer's view hangs under the first view and is not added to the map itself, so it can
    // be found only by looking below the top level.
    if (c.sublayer) views.front()->GetSublayers()->Append(View(c.sublayer));
    // MapOf takes an initializer list, which cannot be made from a vector, so the map is put
    // together here.
    auto* map = new gnx::CMapView;
    for (gnx::CLayerView* view : views) map->GetLayers().Append(view);
    m_Kept.emplace_back(map);
    ShowMapView(map);
    // A new start tool for each case keeps the tools found for the previous map view out of this
    // one. The map view is set before it, so it is there from the first lookup.
    m_Start = new CQuorlanFindObjectStartUtility;
    m_Start->SetOwner(m_Map.Get());
    EXPECT_EQ(DescribeTools(), c.tools) << c.what;
    // No search tool, no command; else one named after the first tool.
    const std::string first = std::string(c.tools).substr(0, 11) == "settlements" ? "Settlement search..." : "Address search...";
    // The expected text follows from the tools: "address(STR,ADR)" gives "560:Address search...",
    // and no tools give an empty menu.
    EXPECT_EQ(StartMenu(), std::string(c.tools).empty() ? "" : "560:" + first) << c.what;
    m_Start.Remove();
  }
}

TEST_F(FindObjectTest, TheStartToolsCommandRunsTheObjectSearchAndTheManagerIsFetchedFirst) {
  EXPECT_EQ(StartMenu(), "560:Settlement search...");
  gnx::CString name;
  m_Start->GetName(name);
  EXPECT_EQ(Text(name), "Find objects");

  // The command is built by hand with the start tool as its target and passed straight to
  // OnCommand, so no menu has to be opened.
  CQuorlanCommand run(m_Start.Get(), nullptr, CQuorlanFindObjectStartUtility::kRunFindObject, nullptr);
  EXPECT_TRUE(m_Start->OnCommand(&run, nullptr));
  // The count is asserted before the log is read, because back() on an empty log is undefined.
  ASSERT_EQ(m_Top->Count(u"RunUtility"), 1);
  EXPECT_EQ(m_Top->log.back().p[0], Whole(FindTool()));
  // The object search has the start tool as its owner, which is the way its own messages go up to
  // the map tool.
  EXPECT_EQ(FindTool()->GetOwner(), m_Start.Get());

  // Nobody asked the owner for the manager yet: the first "GetUtility" fetches it.
  auto* fresh = new CQuorlanFindObjectStartUtility;
  gnx::CPtr<CQuorlanFindObjectStartUtility> hold(fresh);
  fresh->SetOwner(m_Map.Get());
  int64_t result = 0;
  // The fresh tool has not been used before this call, so the right answer shows that it gets the
  // manager on demand and does not depend on an earlier menu or command.
  EXPECT_TRUE(fresh->RunMessage(u"GetUtility", m_Top.Get(), &result, Whole(u"CQueryUtility")));
  EXPECT_EQ(result, Whole(m_Manager.Get()));
  hold.Remove();
}

// Each case sends one message to the object search and checks four things: the answer, the result,
// what climbed to m_Top and whether the address window refreshed. The sender matters, since a tool
// must not get its own message back.
TEST_F(FindObjectTest, MessagesAreRoutedBetweenTheSearchToolsTheOwnerAndTheManager) {
  gnx::CPtrArray<CQuorlanUtility>& tools = FindTool()->GetSearchTools();
  ASSERT_EQ(tools.GetCount(), 2u);
  CQuorlanUtility* settlements = tools.GetAt(0);
  CAddressUtility* address = AddressTool();
  gnx::CAnyObject* outsider = m_Top.Get();
  struct TCase {
    const char* what;
    const char16_t* name;
    int32_t tab;
    gnx::CAnyObject* sender;
    bool answer;
    int64_t result;  // -1: none given (0)
    const char16_t* reachesTop;  // what the recording utility manager saw, or null
    int refreshes;              // "Refresh" calls the address window had
  } const cases[] = {
      {"current object to the owner", u"SetCurrentObject", 1, address, true, -1, u"SetCurrentObject", 0},
      {"map to the owner", u"RunMapper", 1, address, true, -1, u"RunMapper", 0},
      {"the active tool answers an outsider", u"GetType", 1, outsider, true, 2, nullptr, 0},
      {"not back to the active tool", u"GetType", 1, address, false, -1, u"GetType", 0},
      {"nor to the manager's", u"GetType", 1, m_Manager.Get(), false, -1, u"GetType", 0},
      {"a selection change refreshes", u"AppendSelItems", 1, m_Manager.Get(), true, -1, nullptr, 1},
      {"removals too", u"RemoveSelItems", 1, m_Manager.Get(), true, -1, nullptr, 1},
      {"no active tool, no refresh", u"RemoveAllSelItems", 7, m_Manager.Get(), false, -1, nullptr, 0},
      {"the input panel button", u"GetSipBtn", 7, outsider, true, 1, nullptr, 0},
      {"the manager for a search tool", u"GetUtility", 1, address, true, Whole(m_Manager.Get()), nullptr, 0},
      // The settlement search hands what it does not know to its owner: it climbs once.
      {"unknown, through the settlement search", u"Unknown", 0, outsider, false, -1, u"Unknown", 0},
      {"unknown, from a search tool", u"Unknown", 0, settlements, false, -1, u"Unknown", 0},
  };
  for (const TCase& c : cases) {
    // The state of the find window is just its tab number here. Tab 1 makes the address search
    // active and 0 the settlement search; 7 is beyond the two tools, so none is active.
    gnx::CStream tab;
    tab.WriteI32(c.tab);
    tab.Seek(0);
    FindTool()->GetFindWnd()->LoadState(&tab);
    m_Top->log.clear();
    // The counter runs on through all cases, so the difference is compared and not the total.
    const int32_t before = address->GetAddressWnd()->GetRefreshCount();
    // Starts at 7 so that a message without a result shows that the call has set it to 0.
    int64_t result = 7;
    // "GetUtility" needs the class name as its first parameter; the others carry 11 and 22, which
    // are looked for again in the log of m_Top. The std::u16string makes this a comparison of
    // texts and not of pointers.
    const int64_t p1 = c.name == std::u16string(u"GetUtility") ? Whole(u"CQueryUtility") : 11;
    EXPECT_EQ(FindTool()->RunMessage(c.name, c.sender, &result, p1, 22), c.answer) << c.what;
    EXPECT_EQ(result, c.result == -1 ? 0 : c.result) << c.what;
    if (c.reachesTop) {
      // Exactly one entry is expected, so a message that climbed twice, once from the search tool
      // and once from the object search, would fail here.
      ASSERT_EQ(m_Top->log.size(), 1u) << c.what;
      EXPECT_EQ(m_Top->log[0].name, c.reachesTop) << c.what;
      EXPECT_EQ(m_Top->log[0].p[0], 11) << c.what;
      EXPECT_EQ(m_Top->log[0].p[1], 22) << c.what;
    } else {
      EXPECT_TRUE(m_Top->log.empty()) << c.what;
    }
    EXPECT_EQ(address->GetAddressWnd()->GetRefreshCount() - before, c.refreshes) << c.what;
  }
}

TEST_F(FindObjectTest, ActivationAttachesToTheManagerAndClearsTheCurrentObject) {
  // Activates the tool directly, without the windows manager, so the messages seen come from the
  // activation alone.
  ASSERT_TRUE(FindTool()->Activate());
  int64_t attached = 0;
  m_Manager->RunMessage(u"AttachedCount", nullptr, &attached);
  EXPECT_EQ(attached, 1);
  ASSERT_EQ(m_Top->Count(u"SetCurrentObject"), 1);
  // A null object is how the current object is cleared.
  EXPECT_EQ(m_Top->log.back().p[0], 0);
  ASSERT_TRUE(FindTool()->Deactivate());
  m_Manager->RunMessage(u"AttachedCount", nullptr, &attached);
  EXPECT_EQ(attached, 0);
}

// Looks into the array of "RunMapper" while the message runs.
class CMapperProbe : public qrl::testing::CRecordingOwner {
 public:
  // Stays -1 until a message with an array arrives, which keeps an empty array, 0, apart from none
  // at all.
  int64_t count = -1;
  gnx::CAnyObject* first = nullptr;

 protected:
  // The array is read before the base class records the message and passes it on, while it surely
  // still exists.
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"RunMapper")) {
      auto* objects = reinterpret_cast<gnx::CAnyPtrArray*>(static_cast<intptr_t>(message->GetParam1()));
      count = objects ? objects->GetCount() : -1;
      first = objects && objects->GetCount() > 0 ? objects->DoGetInstance(0) : nullptr;
    }
    return CRecordingOwner::DoMessage(message);
  }
};

TEST_F(FindObjectTest, TheMapCommandShowsTheCurrentObjectWithTheManagersFlags) {
  gnx::CLayer* streets = Layer(u"STREETS");
  ASSERT_NE(streets, nullptr);
  gnx::CAnyObject* street = streets->GetRecord(0);
  gnx::CPtr<CMapperProbe> probe(new CMapperProbe);
  probe->SetOwner(m_Top.Get());
  // The probe sits between the map tool and m_Top, so it can answer "GetCurrentObject" and look at
  // "RunMapper" on the way up.
  m_Map->SetOwner(probe.Get());
  struct TCase {
    gnx::CAnyObject* current;
    bool select;
    int64_t count, redraw, showAll;
  } const cases[] = {{nullptr, false, 0, 0, 0}, {street, false, 1, 0, 0}, {street, true, 1, 1, 1}};
  // The street is put into the manager in the last case and stays there, so the cases without a
  // selection have to come first.
  for (const TCase& c : cases) {
    probe->script.Answer(u"GetCurrentObject", Whole(c.current));
    if (c.select) { ASSERT_TRUE(m_Manager->AppendItem(streets, street, false, 0, false)); }
    // Cleared after the street is added, so that the count below covers what the command sent and
    // nothing that AppendItem may have caused.
    probe->log.clear();
    CQuorlanCommand map(FindTool(), nullptr, CQuorlanFindObjectUtility::kMap, nullptr);
    EXPECT_TRUE(FindTool()->OnCommand(&map, nullptr));
    ASSERT_EQ(probe->Count(u"RunMapper"), 1);
    const qrl::testing::TRecordedMessage& sent = probe->log.back();
    // Without a current object the message is still sent, with an empty array: the count is 0 and
    // not -1. The two flags turn to 1 when the manager holds the street, not when the street is
    // merely current.
    EXPECT_EQ(probe->count, c.count);
    EXPECT_EQ(probe->first, c.current);
    EXPECT_EQ(sent.p[1], c.redraw);
    EXPECT_EQ(sent.p[2], c.showAll);
  }
  m_Map->SetOwner(m_Top.Get());
  probe.Remove();
}

TEST_F(FindObjectTest, TheSearchToolsFollowTheMapViewAndNamesFallBackWithoutThem) {
  CAddressUtility* town = AddressTool();
  ASSERT_NE(town, nullptr);
  gnx::CLayerView* townStreets = town->GetBaseStreetsView();
  // Switches to the region's map view while the start tool stays the same, so the change has to be
  // noticed at the next lookup.
  ShowMapView(TownMapView(1));
  // The tool is fetched again after the switch, since the one held in town belongs to the earlier
  // map view.
  CAddressUtility* region = AddressTool();
  ASSERT_NE(region, nullptr);
  EXPECT_NE(region->GetBaseStreetsView(), townStreets);
  EXPECT_EQ(region->GetBaseStreetsView(), TownMapView(1)->FindLayer(u"STREETS", 0, true, false));

  gnx::CString name;
  EXPECT_TRUE(FindTool()->GetName(name));
  EXPECT_EQ(Text(name), "Settlement search");
  gnx::CStream tab;
  tab.WriteI32(1);
  tab.Seek(0);
  FindTool()->GetFindWnd()->LoadState(&tab);
  // Tab 1 is the address search, so this is the help page of that tool and not the one of the
  // object search.
  EXPECT_EQ(Text(FindTool()->GetHelpFile()), "help\\quor340.htm");

  // A map view without search tools: the base's name and page, whatever the saved tab.
  ShowMapView(MapOf({View(u"ROADS")}));
  EXPECT_EQ(FindTool()->GetSearchTools().GetCount(), 0u);
  EXPECT_TRUE(FindTool()->GetName(name));
  EXPECT_EQ(Text(name), "Find objects");
  EXPECT_EQ(Text(FindTool()->GetHelpFile()), "help/quor001.htm");
  // The find window was last given tab 1, but with no tools that number leads to none, so null
  // comes back.
  EXPECT_EQ(FindTool()->GetActiveTool(), nullptr);
}

TEST_F(FindObjectTest, TheStateHoldsTheTabThenEachToolsRowsAndIsReadOnlyIntoTheSameTools) {
  // tab 1, settlements (kind 2, row 5), address (street 3, house 1)
  const std::vector<uint8_t> saved = {1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
  gnx::CStream in;
  in.Write(saved.data(), static_cast<uint32_t>(saved.size()));
  // Back to the start, as the Write above left the position behind the 20 bytes.
  in.Seek(0);
  FindTool()->LoadState(&in);
  EXPECT_EQ(FindTool()->GetFindWnd()->GetActiveTab(), 1);
  EXPECT_EQ(SettlementTool()->GetSettlementWnd()->GetKindIndex(), 2);
  EXPECT_EQ(SettlementTool()->GetSettlementWnd()->GetSelRow(), 5);
  EXPECT_EQ(AddressTool()->GetAddressWnd()->GetStreetRow(), 3);
  EXPECT_EQ(AddressTool()->GetAddressWnd()->GetHouseRow(), 1);
  EXPECT_EQ(FindTool()->GetActiveTool(), AddressTool());
  gnx::CStream out;
  FindTool()->SaveState(&out);
  // Each of the five values takes four bytes, lowest first, so the row 5 reads 5, 0, 0, 0. Saving
  // right after loading has to give back the same 20 bytes.
  EXPECT_EQ(Bytes(out), saved);

  // The same bytes on a map whose only search tool is the address search: the tab is
  // read, the rows are not (they were the settlement search's and the address search's).
  m_Start.Remove();
  ShowMapView(MapOf({View(u"STREETS")}));
  m_Start = new CQuorlanFindObjectStartUtility;
  m_Start->SetOwner(m_Map.Get());
  // The first load has moved the position, so the stream is wound back to read the same bytes
  // again.
  in.Seek(0);
  FindTool()->LoadState(&in);
  ASSERT_EQ(FindTool()->GetSearchTools().GetCount(), 1u);
  EXPECT_EQ(FindTool()->GetFindWnd()->GetActiveTab(), 1);
  // Had the rows been read in spite of the different tools, the address search would have taken
  // the settlement search's 2 and 5 as its street and house.
  EXPECT_EQ(AddressTool()->GetAddressWnd()->GetStreetRow(), -1);
  EXPECT_EQ(AddressTool()->GetAddressWnd()->GetHouseRow(), -1);
  // Tab 1 was kept, but the one tool stands at index 0, so no tool is active.
  EXPECT_EQ(FindTool()->GetActiveTool(), nullptr);
  // A state of one tool reads into it.
  gnx::CStream one;
  // Tab 0, street row 4 and house row 2: a state laid out for the address search alone, without
  // the settlement search's two values.
  for (int32_t v : {0, 4, 2}) one.WriteI32(v);
  one.Seek(0);
  FindTool()->LoadState(&one);
  EXPECT_EQ(AddressTool()->GetAddressWnd()->GetStreetRow(), 4);
  EXPECT_EQ(AddressTool()->GetAddressWnd()->GetHouseRow(), 2);
}

}  // namespace
}  // namespace qrl::searchtest
