// The start utility and the administration tool on program folders made from the demo
// town: the start decision per folder, the messages, the state file, the settings in
// the system database across processes, the command states and the coordinate texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admin/dba_start_utility.h"
#include "admin/dba_utility.h"
#include "demomap/inventory.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/text.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"

namespace {

using gnx::Whole;
using qrl::testing::Text;

// One log for the owner and the map tool, so their order shows.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The start utility's owner: answers "RunUtility" (true) and passes nothing on.
class LogOwner : public gnx::CAnyUtility {
 public:
  std::vector<std::pair<gnx::CAnyObject*, std::string>> names;
  std::string NameOf(int64_t p) const {
    for (const auto& [object, name] : names)
      if (Whole(object) == p) return name;
    return p ? "?" : "0";
  }

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    const std::string name = Text(message->GetName()->GetBuffer());
    Log().push_back(name + " " + NameOf(message->GetParam1()));
    if (name == "RunUtility") return true;
    if (name == "Owned") {
      message->SetResult(77);
      return true;
    }
    return false;
  }
};

// Stands in for the map window tool: records what it is sent, answers "GetMapView".
class LogMapTool : public qrl::CQuorlanUtility {
 public:
  LogOwner* names = nullptr;
  int64_t view = 0;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    const std::string name = Text(message->GetName()->GetBuffer());
    if (name == "SetMapView") {
      view = message->GetParam1();
      Log().push_back("SetMapView " + names->NameOf(message->GetParam1()) + " " +
                      names->NameOf(message->GetParam2()) + " " + std::to_string(message->GetParam3()) + " " +
                      std::to_string(message->GetParam4()));
      return true;
    }
    if (name == "Blink") {
      Log().push_back("Blink " + names->NameOf(message->GetParam1()));
      return true;
    }
    if (name == "GetMapView") {
      message->SetResult(view);
      return true;
    }
    return qrl::CQuorlanUtility::DoMessage(message);
  }
};

std::string Joined() {
  std::string out;
  for (const std::string& line : Log()) out += (out.empty() ? "" : "; ") + line;
  return out;
}

gnx::CMapView* FirstMap(gnx::CServer* server, const char16_t* database) {
  gnx::CDatabase* map = server->GetDatabase(gnx::CString(database));
  gnx::CPackage* maps = map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
  return maps && maps->GetObjects()->GetCount() > 0 ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0))
                                                    : nullptr;
}

class StartUtilityTest : public qrl::testing::AppKernelTest {
 protected:
  std::string SourceFolder() const override { return m_Town ? qrl::testing::TownTemplateFolder() : AppKernelTest::SourceFolder(); }
  void SetUp() override {
    Log().clear();
    AppKernelTest::SetUp();
  }
  void TearDown() override {
    m_Map.Remove();
    m_Start.Remove();
    m_Owner.Remove();
    AppKernelTest::TearDown();
  }
  gnx::CServer* Server() { return m_Client->GetServer(); }
  // The same program folder connected again, as the next run of the program does.
  void Reconnect() {
    m_App.reset();
    m_Client->Disconnect();
    delete m_Client;
    m_App = std::make_unique<gnx::CContainerApp>();
    ASSERT_TRUE(m_App->ConnectKernel());
    m_Client = gnx::CAnyObject::GetClient();
  }
  gnx::CMapView* Town() { return FirstMap(Server(), demomap::kDatabaseName); }

  // A start utility under a recording owner, with a recording map tool; not activated.
  qrl::CQuorlanDBAStartUtility* MakeStart(uint32_t savedFlag = 0) {
    m_Owner = new LogOwner;
    m_Start = new qrl::CQuorlanDBAStartUtility;
    m_Start->SetOwner(m_Owner.Get());
    m_Map = new LogMapTool;
    m_Map->names = m_Owner.Get();
    m_Start->SetMapUtil(m_Map.Get());
    gnx::CPtr<gnx::CStream> state(new gnx::CStream);
    state->WriteU32(savedFlag);
    state->Seek(0);
    m_Start->LoadState(state.Get());
    state.Remove();
    m_Owner->names = {{m_Map.Get(), "map"}};
    if (gnx::CMapView* town = Town()) m_Owner->names.push_back({town, "town"});
    return m_Start.Get();
  }
  void Activate() {
    ASSERT_TRUE(m_Start->Activate());
    m_Owner->names.push_back({m_Start->GetDBAUtility(), "dba"});
    // The log was written with the tool unnamed: name it now.
    for (std::string& line : Log())
      if (line.size() > 2 && line.compare(line.size() - 2, 2, " ?") == 0 && m_Start->GetDBAUtility())
        line.replace(line.size() - 1, 1, "dba");
  }
  // The town remembered as the opened map in the settings.
  void RememberTown() {
    gnx::CPtr<qrl::CQuorlanDBAUtility> dba(new qrl::CQuorlanDBAUtility);
    dba->SetServer(Server());
    dba->SetDBProxy(Server()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)));
    dba->SetMapView(Town());
    dba->SaveSettings();
    dba.Remove();
  }

  bool m_Town = true;
  gnx::CPtr<LogOwner> m_Owner;
  gnx::CPtr<qrl::CQuorlanDBAStartUtility> m_Start;
  gnx::CPtr<LogMapTool> m_Map;
};

TEST_F(StartUtilityTest, TheOnlyMapDatabaseOpensItsFirstMapWithoutTheTool) {
  MakeStart();
  Activate();
  EXPECT_EQ(Joined(), "SetMapView town 0 0 0; RunUtility map");
  qrl::CQuorlanDBAUtility* dba = m_Start->GetDBAUtility();
  ASSERT_NE(dba, nullptr);
  gnx::CDatabaseProxy* town = Server()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName));
  EXPECT_EQ(dba->GetMapView(), Town());
  EXPECT_EQ(dba->GetActiveMapView(), Town());
  EXPECT_EQ(dba->GetDBProxy(), town);
  EXPECT_EQ(dba->GetActiveDBProxy(), town);
  EXPECT_EQ(dba->GetServer(), Server());
  EXPECT_EQ(dba->GetActiveServer(), Server());
  EXPECT_EQ(gnx::CClient::GetActiveDBProxy(), town);
  EXPECT_EQ(dba->GetOwner(), nullptr) << "not run, not owned on this path";
  EXPECT_EQ(dba->GetStyle(), 1) << "one map database: a tool without a window";
}

TEST_F(StartUtilityTest, StartDecisionsPerFolder) {
  struct Case {
    const char* what;
    bool town;
    bool second;         // a second map database "Second"
    bool remember;       // the town remembered as opened
    uint32_t flag;       // the saved "administration tool active" flag
    bool emptyMaps;      // a map database with an empty "Basic Maps" (folder without the town)
    bool detachTown;     // the remembered town's database detached before the start
    const char* log;
    int style;           // the administration tool's style
  };
  const Case cases[] = {
      {"system database only", false, false, false, 0, false, false, "RunUtility dba", 0},
      {"a second map database, nothing remembered", true, true, false, 0, false, false, "RunUtility dba", 0},
      {"several, remembered, flag 0", true, true, true, 0, false, false, "SetMapView town 0 0 0; RunUtility map", 0},
      {"several, remembered, flag 1", true, true, true, 1, false, false,
       "RunUtility dba; SetMapView town 0 0 0; RunUtility map", 0},
      // The tool has to show its window then: style 0 although one map database is there.
      {"one map database with an empty \"Basic Maps\"", false, false, false, 0, true, false, "RunUtility dba", 0},
      {"the remembered database detached since (another map database made)", true, false, true, 0, false, true,
       "RunUtility dba", 0},
  };
  for (const Case& c : cases) try {
    SCOPED_TRACE(c.what);
    m_Town = c.town;
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // The town opened first: a database made while another registered one is not yet
    // open fails in the kernel (it reads that one's pages).
    if (c.town) {
      ASSERT_NE(Town(), nullptr);
      ASSERT_NE(Server()->GetResourceDatabase(), nullptr);
    }
    if (c.second) { ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0)); }
    if (c.emptyMaps) {
      ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(u"Empty"), nullptr, nullptr, 0));
      gnx::CTransactor scope(m_Client->GetDefaultTransaction());
      ASSERT_NE(Server()->GetDatabase(gnx::CString(u"Empty"))->GetObjectPackage()->GetPackage(
                    gnx::CString(demomap::kMapsPackage), true),
                nullptr);
    }
    if (c.remember) RememberTown();
    if (c.detachTown) {
      // As in a later run: detached before anything of it is in use.
      Reconnect();
      ASSERT_TRUE(Server()->DetachDatabase(gnx::CString(demomap::kDatabaseName)));
      // The settings still name the town's proxy and map.
      gnx::CDatabase* system = gnx::CClient::GetDatabase(0);
      gnx::CPackage* settings = system->GetObjectPackage()->GetPackage(
          gnx::CString(qrl::CQuorlanDBAUtility::kSettingsPackage), false);
      ASSERT_NE(settings, nullptr);
      EXPECT_EQ(settings->GetObjects()->GetCount(), 3u);
      ASSERT_NE(Server()->GetResourceDatabase(), nullptr);
      ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0));
    }
    MakeStart(c.flag);
    Activate();
    EXPECT_EQ(Joined(), c.log);
    ASSERT_NE(m_Start->GetDBAUtility(), nullptr);
    EXPECT_EQ(m_Start->GetDBAUtility()->GetStyle(), c.style);
    if (std::string(c.log).find("RunUtility dba") != std::string::npos) {
      EXPECT_EQ(m_Start->GetDBAUtility()->GetOwner(), m_Start.Get());
    }
    Log().clear();
  } catch (const gnxsys::CException& e) {
    ADD_FAILURE() << c.what << ": " << Text(e.GetText());
  }
}

TEST_F(StartUtilityTest, MessagesOpenMapsShowTheToolAndPassTheRestOn) {
  MakeStart();
  int64_t result = -1;
  EXPECT_TRUE(m_Start->RunMessage(u"GetMapView", nullptr, &result));
  EXPECT_EQ(result, 0) << "nothing opened yet";
  EXPECT_TRUE(m_Start->RunMessage(u"GetDatabase", nullptr, &result));
  EXPECT_EQ(result, 0);
  Activate();
  Log().clear();

  // "RunMapper" with two objects: the view set with them, run, then they blink.
  gnx::CPtr<gnx::CArray<gnx::CAnyObject>> objects(new gnx::CArray<gnx::CAnyObject>);
  objects->Append(Town());
  objects->Append(Town());
  m_Owner->names.push_back({objects.Get(), "objects"});
  EXPECT_TRUE(m_Start->RunMessage(u"RunMapper", nullptr, &result, Whole(objects.Get()), 1, 0, 0));
  EXPECT_EQ(Joined(), "SetMapView town objects 1 0; RunUtility map; Blink objects");
  Log().clear();
  EXPECT_TRUE(m_Start->RunMessage(u"RunMapper", nullptr, &result, 0, 0, 1, 0));
  EXPECT_EQ(Joined(), "SetMapView town 0 0 1; RunUtility map") << "no objects: no blink";
  objects.Remove();

  EXPECT_TRUE(m_Start->RunMessage(u"GetMapView", nullptr, &result));
  EXPECT_EQ(result, Whole(Town()));
  EXPECT_TRUE(m_Start->RunMessage(u"GetDatabase", nullptr, &result));
  EXPECT_EQ(result, Whole(Server()->GetDatabase(gnx::CString(demomap::kDatabaseName))));

  // "RunDBA" twice runs the same tool, owned by the start utility.
  Log().clear();
  EXPECT_TRUE(m_Start->RunMessage(u"RunDBA", nullptr, &result));
  qrl::CQuorlanDBAUtility* dba = m_Start->GetDBAUtility();
  EXPECT_TRUE(m_Start->RunMessage(u"RunDBA", nullptr, &result));
  EXPECT_EQ(m_Start->GetDBAUtility(), dba);
  EXPECT_EQ(dba->GetOwner(), m_Start.Get());
  EXPECT_EQ(Joined(), "RunUtility dba; RunUtility dba");

  // Others go to the owner, whose answer comes back; names compare exactly.
  EXPECT_TRUE(m_Start->RunMessage(u"Owned", nullptr, &result));
  EXPECT_EQ(result, 77);
  EXPECT_FALSE(m_Start->RunMessage(u"runDBA", nullptr, &result));
}

TEST_F(StartUtilityTest, TheMapToolIsTheClassNamedExactlyCMapUtil) {
  gnx::CLibrary* program = Server()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
  ASSERT_NE(program, nullptr);
  program->Connect();
  gnx::CPtr<gnx::CAnyUtility> made(qrl::CQuorlanDBAStartUtility::CreateMapUtil());
  ASSERT_NE(made.Get(), nullptr);
  ASSERT_NE(made->GetClass(), nullptr);
  EXPECT_EQ(Text(made->GetClass()->GetNameText().GetBuffer()), "CMapUtil");
  made.Remove();
  EXPECT_EQ(qrl::CQuorlanDBAStartUtility::CreateDistributionUtility(), nullptr);
}

}  // namespace
