// The administration tool: its state file through the utility manager, its settings in
// the system database across connections, its tabs, its command states and the
// coordinate texts (checked against GeoConvert when it is installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "admin/dba_start_utility.h"
#include "admin/dba_utility.h"
#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnx/transactor.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/text.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"

namespace {

using gnx::Whole;
using qrl::testing::Text;

// A file that cannot be opened gives an empty string, so a caller comparing bytes sees a plain
// mismatch. Binary mode keeps every byte as stored.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Looks in database 0, the system database. With create false the result is null until a tool has
// saved its settings once, so the tests use that null to prove that nothing has been written yet.
gnx::CPackage* Settings(bool create) {
  gnx::CDatabase* system = gnx::CClient::GetDatabase(0);
  return system->GetObjectPackage()->GetPackage(gnx::CString(qrl::CQuorlanDBAUtility::kSettingsPackage), create);
}

class DBAUtilityTest : public qrl::testing::AppKernelTest {
 protected:
  std::string SourceFolder() const override { return qrl::testing::TownTemplateFolder(); }
  void SetUp() override {
    AppKernelTest::SetUp();
    // A failed ASSERT inside the base SetUp returns only from that function. Without this check,
    // Open would go on to use a client that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    Open();
  }
  void TearDown() override {
    // The order matters: the utilities stop while their manager still exists, then the test drops
    // its own reference, and only then does the base class take the kernel down. The null tests
    // cover a set-up or a Reconnect that ended early.
    if (m_App && m_App->GetUtilityManager()) m_App->GetUtilityManager()->StopAllUtilities();
    m_Start.Remove();
    AppKernelTest::TearDown();
  }
  // Every registered database opened, as a test must before it makes another one.
  void Open() {
    ASSERT_NE(Server()->GetDatabase(gnx::CString(demomap::kDatabaseName)), nullptr);
    ASSERT_NE(Server()->GetResourceDatabase(), nullptr);
  }
  gnx::CServer* Server() { return m_Client->GetServer(); }
  gnx::CDatabaseProxy* TownProxy() { return Server()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)); }
  // Index 0 is the town and 1 the region beside it. The result is null when the element is no map
  // view. The pointer belongs to the present connection, so ask again after Reconnect instead of
  // keeping it.
  gnx::CMapView* TownMap(uint32_t index = 0) {
    gnx::CDatabase* map = Server()->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps = map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
    return dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(index));
  }
  // Ends the connection and opens another, so that what is read afterwards comes from the database
  // files and not from objects in memory. The application goes before the client it works with,
  // and m_Client is fetched anew because the old one is deleted. Pointers to kernel objects taken
  // earlier are dead afterwards. It does not stop utilities or touch m_Start, so a test must first
  // let go of any tool it made.
  void Reconnect() {
    m_App.reset();
    m_Client->Disconnect();
    delete m_Client;
    m_App = std::make_unique<gnx::CContainerApp>();
    ASSERT_TRUE(m_App->ConnectKernel());
    m_Client = gnx::CAnyObject::GetClient();
    Open();
  }
  // The application's units with the program's classes, and a second map database so
  // that the administration tool has a window; the start utility run by the manager.
  void StartProgram() {
    ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0));
    gnx::CLibrary* program = Server()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    // The program's library is connected before CreateUnits, which needs the program's classes.
    program->Connect();
    ASSERT_TRUE(m_App->CreateUnits());
    m_App->GetMainFrame()->Show(true);
    m_Start = new qrl::CQuorlanDBAStartUtility;
    m_Start->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Start.Get())));
    platform::PumpMessages();
    ASSERT_NE(m_Start->GetDBAUtility(), nullptr);
  }
  qrl::CQuorlanDBAUtility* Tool() { return m_Start->GetDBAUtility(); }
  // Sends the selection as the named message "SetObject" and not as a direct call, so the tool's
  // message dispatch is tested too. The kinds used here are 1 the computer, 2 a remote server, 3 a
  // database and 4 a map; objects that do not apply to a kind are passed as null. The return value
  // tells whether the message was handled.
  bool SetObject(int32_t kind, gnx::CAnyObject* server, gnx::CAnyObject* proxy, gnx::CAnyObject* view) {
    int64_t result = 0;
    return Tool()->RunMessage(u"SetObject", nullptr, &result, kind, Whole(server), Whole(proxy), Whole(view));
  }
  // The command's state after its update: "-" not answered, else enabled 1/0.
  std::string State(int32_t id) {
    gnx::CPtr<qrl::CQuorlanCommand> command(new qrl::CQuorlanCommand(Tool(), nullptr, id, nullptr));
    // The command starts checked so that a handler which leaves the mark alone is noticed: an
    // enabled command would then read "1!" instead of "1". No expected text contains "!", so each
    // answered command must have its mark cleared.
    command->SetChecked(true);
    const bool answered = Tool()->OnUpdateCommand(command.Get());
    std::string state = !answered ? "-" : command->IsEnabled() ? "1" : "0";
    if (answered && command->IsChecked()) state += "!";
    command.Remove();
    return state;
  }

  gnx::CPtr<qrl::CQuorlanDBAStartUtility> m_Start;
};

TEST_F(DBAUtilityTest, TheStateFileRecordsThatTheToolWasActive) {
  StartProgram();
  ASSERT_TRUE(Tool()->IsActive()) << "several map databases, nothing remembered: the tool shows";
  EXPECT_EQ(Tool()->GetStyle(), 0);
  // The start utility stopped while the tool shows (its state saved first).
  int64_t result = 0;
  ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"StopUtility", nullptr, &result, Whole(m_Start.Get()), 0, 1, 0));
  // The length 8 is given because the literal contains zero bytes; without it the string would end
  // after the first byte. Read as little-endian 32-bit numbers the bytes are 8 and 1, and the 1
  // agrees with the active flag checked next.
  EXPECT_EQ(ReadBytes(SettingFile("qrldbastartutility.cnf")), std::string("\x08\0\0\0\x01\0\0\0", 8));
  EXPECT_EQ(m_Start->GetDBAActiveFlag(), 1u);
  // And 0 once the tool is gone.
  ASSERT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  m_Start->SaveState(stream.Get());
  // Writing leaves the stream's position behind the data, so it is set back before reading. The
  // flag starts as 7 so that a read which stores nothing cannot pass for the expected 0.
  stream->Seek(0);
  uint32_t flag = 7;
  ASSERT_TRUE(stream->ReadU32(flag));
  EXPECT_EQ(flag, 0u);
  stream.Remove();
}

TEST_F(DBAUtilityTest, TheOpenedMapComesBackThroughTheSystemDatabase) {
  // Nothing opened: the first deactivation makes an empty package and commits.
  {
    gnx::CPtr<qrl::CQuorlanDBAUtility> tool(new qrl::CQuorlanDBAUtility);
    EXPECT_EQ(tool->GetActiveMapView(), nullptr);
    // Constructing a tool only reads the settings; the package appears with the first Deactivate
    // below.
    EXPECT_EQ(Settings(false), nullptr);
    ASSERT_TRUE(tool->Activate());
    ASSERT_TRUE(tool->Deactivate());
    ASSERT_NE(Settings(false), nullptr);
    EXPECT_EQ(Settings(false)->GetObjects()->GetCount(), 0u);
    // Opened: exactly three objects.
    tool->SetServer(Server());
    tool->SetDBProxy(TownProxy());
    tool->SetMapView(TownMap(1));
    ASSERT_TRUE(tool->Activate());
    ASSERT_TRUE(tool->Deactivate());
    EXPECT_EQ(Settings(false)->GetObjects()->GetCount(), 3u);
    tool.Remove();
  }
  Reconnect();
  {
    gnx::CPtr<qrl::CQuorlanDBAUtility> tool(new qrl::CQuorlanDBAUtility);
    // Nothing is set on this new tool: its constructor alone has read the three objects back.
    // TownMap(1) is looked up through the new connection, so equal pointers mean that the stored
    // reference leads to the very object the package holds.
    EXPECT_EQ(tool->GetActiveMapView(), TownMap(1));
    EXPECT_EQ(tool->GetMapView(), TownMap(1)) << "selected = opened";
    EXPECT_EQ(tool->GetActiveDBProxy(), TownProxy());
    EXPECT_EQ(tool->GetDBProxy(), TownProxy());
    EXPECT_EQ(tool->GetServer(), Server());
    EXPECT_EQ(tool->GetActiveServer(), Server());
    // StartProgram adds the database "Second", and there the style is 0; here the town is the only
    // map database.
    EXPECT_EQ(tool->GetStyle(), 1) << "one map database";
    tool.Remove();
  }
  // A stored array of another length is not taken, and the next save writes three.
  {
    // The transactor's scope closes at the brace, before the Commit below. Deleting index 2 leaves
    // two of the three objects, a length the next tool must refuse as a whole and not take in
    // part.
    gnx::CTransactor scope(m_Client->GetDefaultTransaction());
    Settings(false)->GetObjects()->DoDelete(2);
  }
  ASSERT_TRUE(m_Client->GetDefaultTransaction()->Commit());
  {
    gnx::CPtr<qrl::CQuorlanDBAUtility> tool(new qrl::CQuorlanDBAUtility);
    EXPECT_EQ(tool->GetActiveMapView(), nullptr);
    EXPECT_EQ(tool->GetMapView(), nullptr);
    tool->SetServer(Server());
    tool->SetDBProxy(TownProxy());
    tool->SetMapView(TownMap(0));
    ASSERT_TRUE(tool->Activate());
    ASSERT_TRUE(tool->Deactivate());
    // The save replaces the two leftover objects; adding to them would give 5.
    EXPECT_EQ(Settings(false)->GetObjects()->GetCount(), 3u);
    tool.Remove();
  }
}

TEST_F(DBAUtilityTest, TabsFollowTheKindOfTheSelection) {
  StartProgram();
  gnx::CQuorlanDBAUtilityWnd* window = Tool()->GetDBAWnd();
  gnx::CTabWindow* tabs = window->GetTabs();
  ASSERT_TRUE(tabs->IsValidWindow());
  EXPECT_EQ(tabs->GetID(), 257);
  EXPECT_EQ(tabs->GetTabColor(), 14073525u);
  EXPECT_EQ(tabs->GetBackgroundColor(), 14073525u);
  EXPECT_EQ(tabs->GetTabCount(), 1);
  EXPECT_EQ(tabs->GetTabWnd(0), window->GetTreeWnd());
  EXPECT_EQ(Text(tabs->GetTabDiscription(0)), "Maps");

  // Tab 0, the tree, stays throughout; the tabs behind it depend on the kind of the selection. A
  // map brings two, a database one and the computer none, which gives the counts 3, 2 and 1
  // checked below.
  ASSERT_TRUE(SetObject(4, Server(), TownProxy(), TownMap()));
  EXPECT_EQ(Tool()->GetLevel(), 4);
  ASSERT_EQ(tabs->GetTabCount(), 3);
  EXPECT_EQ(Text(tabs->GetTabDiscription(1)), "Attributes");
  EXPECT_EQ(Text(tabs->GetTabDiscription(2)), "Layers");
  EXPECT_NE(dynamic_cast<gnx::CQuorlanMapviewPropertyWnd*>(tabs->GetTabWnd(1)), nullptr);
  EXPECT_EQ(tabs->GetTabWnd(2), window->GetLayersWnd());
  EXPECT_EQ(Tool()->GetMapView(), TownMap());
  // The same kind again only refills: the tabs stay.
  gnx::CWindow* layers = tabs->GetTabWnd(2);
  ASSERT_TRUE(SetObject(4, Server(), TownProxy(), TownMap(1)));
  EXPECT_EQ(tabs->GetTabCount(), 3);
  EXPECT_EQ(tabs->GetTabWnd(2), layers);
  // A database: the map tabs go, the database tab comes.
  ASSERT_TRUE(SetObject(3, Server(), TownProxy(), nullptr));
  ASSERT_EQ(tabs->GetTabCount(), 2);
  EXPECT_NE(dynamic_cast<gnx::CQuorlanDBPropertyWnd*>(tabs->GetTabWnd(1)), nullptr);
  EXPECT_EQ(Tool()->GetMapView(), nullptr);
  ASSERT_TRUE(SetObject(1, Server(), nullptr, nullptr));
  EXPECT_EQ(tabs->GetTabCount(), 1);
  EXPECT_EQ(Tool()->GetDBProxy(), nullptr);

  int64_t result = 0;
  EXPECT_TRUE(Tool()->RunMessage(u"GetSipBtn", nullptr, &result));
  EXPECT_EQ(result, 1);
  gnx::CString name;
  Tool()->GetName(name);
  EXPECT_EQ(Text(name), "Administrator");
}

TEST_F(DBAUtilityTest, CommandStatesFollowTheTable) {
  StartProgram();
  gnx::CTabWindow* tabs = Tool()->GetDBAWnd()->GetTabs();
  gnx::CQuorlanLayersWnd* layers = Tool()->GetDBAWnd()->GetLayersWnd();
  struct Case {
    const char* what;
    int32_t kind;  // 0: no selection made
    int tab;
    int rows;      // selected layer rows
    // One mark per command in the order of the ids, as State returns it. On the layers tab 290
    // needs exactly one selected row and 288 at least one: one row gives "1 1 1", two rows "1 0 1"
    // and no row "0 0 1" for the first three ids. 999 is a command the tool does not answer.
    std::string states;  // 288 290 306 368 369 370 371 372 144 999
  };
  const Case cases[] = {
      {"nothing selected", 0, 0, 0, "0 0 0 1 0 0 0 0 1 -"},
      {"the computer", 1, 0, 0, "0 0 0 1 1 1 0 0 1 -"},
      {"a remote server", 2, 0, 0, "0 0 0 1 1 1 0 0 1 -"},
      {"a database other than the opened one", 3, 0, 0, "1 0 0 1 0 0 1 0 1 -"},
      {"a map, nothing opened", 4, 0, 0, "1 1 1 1 0 0 1 0 1 -"},
      {"a map on the attributes tab", 4, 1, 1, "0 0 1 0 0 0 0 0 1 -"},
      {"a map on the layers tab, one row", 4, 2, 1, "1 1 1 0 0 0 0 0 1 -"},
      {"a map on the layers tab, two rows", 4, 2, 2, "1 0 1 0 0 0 0 0 1 -"},
      {"a map on the layers tab, no row", 4, 2, 0, "0 0 1 0 0 0 0 0 1 -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kind 0 sends nothing and relies on the state StartProgram left, so that case has to stay
    // first in the table.
    if (c.kind) {
      ASSERT_TRUE(SetObject(c.kind, Server(), c.kind >= 3 ? TownProxy() : nullptr, c.kind == 4 ? TownMap() : nullptr));
    }
    // Done after SetObject, because tabs 1 and 2 exist only once a map has been selected.
    tabs->SetActiveTab(c.tab, true);
    ASSERT_EQ(Tool()->GetDBAWnd()->GetCurTab(), c.tab);
    gnx::CGridCtrl* grid = layers->GetLayerGrid();
    // The selected rows would otherwise carry over from the case before. Rows count from 1 here,
    // so a case with 2 selects rows 1 and 2.
    grid->UnselectAll(false, false);
    for (int row = 1; row <= c.rows; ++row) grid->SelectRow(row, false, 2, false);
    std::string states;
    for (int32_t id : {288, 290, 306, 368, 369, 370, 371, 372, 144, 999}) states += (states.empty() ? "" : " ") + State(id);
    EXPECT_EQ(states, c.states);
    tabs->SetActiveTab(0, true);
  }
  // Hidden (not active): every command of the table is off.
  Tool()->GetDBAWnd()->Show(false);
  ASSERT_FALSE(Tool()->IsActive());
  for (int32_t id : {288, 290, 306, 368, 369, 370, 371}) EXPECT_EQ(State(id), "0") << id;
}

TEST_F(DBAUtilityTest, TheOpenedMapsDatabaseAndItsMapsAboveASubMapCannotBeDeleted) {
  StartProgram();
  gnx::CMapView* town = TownMap(0);
  // The opened map: a sub-map of the town (its basic map is the town).
  gnx::CArray<gnx::CMapView>* subs = town->GetSubMapViews().Get();
  ASSERT_TRUE(subs && subs->GetCount() > 0) << "the town has sub-maps";
  gnx::CMapView* sub = subs->GetAt(0);
  ASSERT_EQ(sub->GetBasicMap().Get(), town);
  // The setters fix the opened map, while SetObject in the loop moves only the selection. The
  // sub-map therefore stays open through all the cases.
  Tool()->SetServer(Server());
  Tool()->SetDBProxy(TownProxy());
  Tool()->SetMapView(sub);
  struct Case {
    const char* what;
    int32_t kind;
    gnx::CDatabaseProxy* proxy;
    gnx::CMapView* view;
    const char* state;
  };
  gnx::CDatabaseProxy* second = Server()->GetDatabaseProxy(gnx::CString(u"Second"));
  // The last case is refused although the town itself is not open: the open sub-map has the town
  // as its basic map, so deleting the town would take the open map with it.
  const Case cases[] = {
      {"the opened map's database", 3, TownProxy(), nullptr, "0"},
      {"another database", 3, second, nullptr, "1"},
      {"the opened map itself", 4, TownProxy(), sub, "0"},
      {"a map of the opened map's database while a sub-map is open", 4, TownProxy(), town, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetObject(c.kind, Server(), c.proxy, c.view));
    EXPECT_EQ(State(qrl::kCmdDeleteMarked), c.state);
  }
  // With the town itself opened (no basic map above it), its other maps may go.
  ASSERT_FALSE(town->GetBasicMap().IsExist());
  Tool()->SetMapView(town);
  // The same sub-map was refused above while it was the opened one. Now the town is open, which
  // has no basic map, and the sub-map may be deleted.
  ASSERT_TRUE(SetObject(4, Server(), TownProxy(), sub));
  EXPECT_EQ(State(qrl::kCmdDeleteMarked), "1");
}

// The texts live on the kernel heap.
class FormatCoordinateTest : public gnx::testing::HeapTest {};

TEST_F(FormatCoordinateTest, DegreesMinutesAndSecondsRoundedAtThePrintedPlace) {
  struct Case {
    double value;
    bool latitude;
    const char16_t* text;
  };
  // For 50.99999 the fraction gives 59.9994 minutes, and .9994 of a minute is 59.964 seconds,
  // printed as 59.96. For 50.999999 the seconds are 59.9964, which round to 60.00 and carry up to
  // 51 degrees. The letter follows the sign of the value before rounding, so -0.0000001 prints
  // zeros but keeps its W, while 0.0 counts as positive.
  const Case cases[] = {
      {-30.25, false, u"W 30\u00B0 15'0.00\""},   {50.5, true, u"N 50\u00B0 30'0.00\""},
      {-10.5, true, u"S 10\u00B0 30'0.00\""},     {0.0, true, u"N 0\u00B0 0'0.00\""},
      {0.0, false, u"E 0\u00B0 0'0.00\""},        {50.99999, true, u"N 50\u00B0 59'59.96\""},
      // Seconds that round up to 60 carry into the minutes and the degrees.
      {50.999999, true, u"N 51\u00B0 0'0.00\""},  {179.9999999, false, u"E 180\u00B0 0'0.00\""},
      {12.0166666, true, u"N 12\u00B0 1'0.00\""}, {-0.0000001, false, u"W 0\u00B0 0'0.00\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ToUtf8(qrl::CQuorlanDBAUtility::FormatCoordinate(c.value, c.latitude).GetBuffer()),
              platform::ToUtf8(c.text))
        << c.value;
}

// The numbers against GeoConvert's degrees, minutes and seconds at two places.
TEST_F(FormatCoordinateTest, NumbersAgreeWithGeoConvert) {
  // Skipped, not failed, where the GeoConvert command cannot be run.
  if (std::system("GeoConvert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no GeoConvert";
  // No value is negative, since the expected text below has a fixed "N", and none exceeds 90,
  // since each is written as a latitude and as a longitude.
  const double values[] = {0.0, 0.5, 12.0166666, 33.333333, 45.999999, 50.99999, 59.9999999, 77.123456, 89.9999};
  // The process id keeps test runs at the same time from sharing one input file.
  const std::string input = "/tmp/gnx_geoconvert_in_" + std::to_string(getpid());
  {
    std::ofstream out(input);
    // Seventeen digits carry a double through text unchanged. The default of six would write
    // 50.99999 as 51 and compare a different number. The braces around the stream close the file
    // before GeoConvert reads it.
    out.precision(17);
    for (double v : values) out << v << " " << v << "\n";
  }
  FILE* pipe = popen(("GeoConvert -d -p 1 < " + input).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  for (double v : values) {
    // GeoConvert answers one line for each input line in the same order, so the loop over the
    // values stays in step with its output.
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    // "50d59'59.96"N 050d59'59.96"E": the latitude's numbers.
    int d = 0, m = 0;
    double s = 0;
    // The scan ends at the quote after the seconds, so the hemisphere letter and the longitude are
    // ignored. All three numbers must be found.
    ASSERT_EQ(std::sscanf(line, "%dd%d'%lf", &d, &m, &s), 3) << line;
    char expected[64];
    // The two escaped bytes are the degree sign in UTF-8, the encoding the tool's text is
    // converted to for the comparison.
    std::snprintf(expected, sizeof expected, "N %d\xC2\xB0 %d'%.2f\"", d, m, s);
    EXPECT_EQ(platform::ToUtf8(qrl::CQuorlanDBAUtility::FormatCoordinate(v, true).GetBuffer()), expected) << v;
  }
  pclose(pipe);
  std::remove(input.c_str());
}

}  // namespace
