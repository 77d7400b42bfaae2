// Commands: names in the interface language from the program's strings, icons from its
// bitmaps, state and execution through the owner tool.
#include <set>
#include <string>

#include "art/theme.h"

#include "gnx/server.h"
#include "platform/utf16.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_utility.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// A tool that records the commands it is asked to carry out.
class CommandOwner : public qrl::CQuorlanUtility {
 public:
  bool OnCommand(qrl::CQuorlanCommand* command, gnx::CAnyObject*) override {
    m_LastCommand = command->GetCommandId();
    return m_Handles;
  }
  int32_t m_LastCommand = 0;
  bool m_Handles = true;
};

class QuorlanCommandTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    m_Language = gnx::CAnyObject::GetLangID();
  }
  void TearDown() override {
    gnx::CAnyObject::SetLangID(m_Language);
    ShellKernelTest::TearDown();
  }
  std::string Name(int32_t id, int32_t language, bool* found = nullptr) {
    gnx::CAnyObject::SetLangID(language);
    qrl::CQuorlanCommand command(nullptr, nullptr, id, nullptr);
    gnx::CString name(u"stale");
    const bool ok = command.GetName(name);
    if (found) *found = ok;
    gnx::CString description;
    command.GetDescription(description);
    EXPECT_TRUE(description.IsEqual(name, true));
    return platform::ToUtf8(name.GetBuffer());
  }
  int32_t m_Language = 0;
};

TEST_F(QuorlanCommandTest, NamesComeInTheInterfaceLanguageAsWritten) {
  struct Case {
    int32_t id, language;
    const char* name;
  };
  const Case cases[] = {
      {144, 0, "Меню"},
      {145, 1, "Вибрані об'єкти"},
      {304, 2, "Exit"},
      {425, 2, "Passages selection"},
      {1058, 2, "Load waypoints from file..."},
      {1028, 2, "Start GPS..."},
      {352, 0, "О программе..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.id, c.language), c.name) << c.id;
  bool found = true;
  EXPECT_EQ(Name(264, 2, &found), "");
  EXPECT_FALSE(found);
}

TEST_F(QuorlanCommandTest, IconsAreTheProgramsBitmaps) {
  qrl::CQuorlanCommand known(nullptr, nullptr, 306, nullptr);
  const int32_t icon = known.GetDefaultIcon();
  EXPECT_NE(icon, 0);
  EXPECT_EQ(known.GetDefaultIcon(), icon);  // loaded once
  // Shared by every command of the id, until the program frees them.
  EXPECT_EQ(qrl::CQuorlanCommand(nullptr, nullptr, qrl::kCmdShowOnMap, nullptr).GetDefaultIcon(), icon);
  qrl::CQuorlanCommand unknown(nullptr, nullptr, 264, nullptr);
  EXPECT_EQ(unknown.GetDefaultIcon(), 0);
}

// The art tool's table of theme icons names every command of the program once, with
// the bitmap the command shows, so no command keeps an old picture or none.
TEST_F(QuorlanCommandTest, EveryCommandHasItsPictureInTheThemeTable) {
  std::set<int32_t> listed;
  for (const art::ThemePicture& row : art::ThemePictures()) {
    if (row.command == 0) continue;
    uint32_t stringId = 0;
    int32_t bitmapId = 0;
    ASSERT_TRUE(qrl::CQuorlanCommand::FindCommand(row.command, stringId, bitmapId)) << row.command;
    EXPECT_EQ(bitmapId, row.bitmap) << row.command;
    EXPECT_TRUE(listed.insert(row.command).second) << row.command;
  }
  for (int32_t id = 0; id < 0x10000; ++id) {
    uint32_t stringId = 0;
    int32_t bitmapId = 0;
    if (qrl::CQuorlanCommand::FindCommand(id, stringId, bitmapId)) {
      EXPECT_TRUE(listed.count(id)) << id;
    }
  }
}

TEST_F(QuorlanCommandTest, StateAndExecutionAreTheOwners) {
  CommandOwner owner;
  qrl::CQuorlanCommand menu(&owner, nullptr, 144, nullptr);
  menu.SetEnabled(false);
  menu.SetChecked(true);
  EXPECT_TRUE(menu.IsEnabled());
  EXPECT_FALSE(menu.IsChecked());
  qrl::CQuorlanCommand exit(&owner, nullptr, 304, nullptr);
  exit.SetEnabled(false);
  EXPECT_FALSE(exit.IsEnabled());  // the base leaves other ids to the tool

  EXPECT_TRUE(exit.DoExecute(nullptr));
  EXPECT_EQ(owner.m_LastCommand, 304);
  owner.m_Handles = false;
  EXPECT_FALSE(exit.DoExecute(nullptr));
  qrl::CQuorlanCommand orphan(nullptr, nullptr, 304, nullptr);
  EXPECT_FALSE(orphan.DoExecute(nullptr));
}

TEST_F(QuorlanCommandTest, SeveralMapDatabasesMeansOtherThanOne) {
  EXPECT_TRUE(qrl::HasSeveralMapDatabases());  // only the system and resource databases
  gnx::CServer* server = m_Client->GetServer();
  ASSERT_TRUE(server->CreateDatabase(gnx::CString(u"first"), nullptr, nullptr, 0));
  EXPECT_FALSE(qrl::HasSeveralMapDatabases());
  ASSERT_TRUE(server->CreateDatabase(gnx::CString(u"second"), nullptr, nullptr, 0));
  EXPECT_TRUE(qrl::HasSeveralMapDatabases());
}

}  // namespace
}  // namespace shelltest
