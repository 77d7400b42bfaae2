// The utility manager with recording tools and the windows manager: list order,
// windows, state files, the close-flag rule, refusals and the message table.
#include <string>
#include <vector>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "recording_tools.h"
#include "shell/container_frame.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using gnx::Whole;

class UtilityManagerTest : public ManagerTest {
 protected:
  qrl::CUtilityManager* Manager() { return m_App->GetUtilityManager(); }

  template <class T = RecordingTool>
  T* NewTool(bool window, const char16_t* setting = nullptr) {
    auto* tool = new T;
    if (window) tool->GiveWindow();
    tool->m_SettingName = setting;
    tool->SetOwner(Manager());
    m_Tools.push_back(tool);
    return tool;
  }
  bool Run(gnx::CAnyUtility* tool) {
    int64_t result = 0;
    return Manager()->RunMessage(u"RunUtility", nullptr, &result, Whole(tool));
  }
  bool Stop(gnx::CAnyUtility* tool, int64_t close) {
    int64_t result = 0;
    return Manager()->RunMessage(u"StopUtility", nullptr, &result, Whole(tool), 0, close, 0);
  }
  int64_t Ask(const char16_t* name) {
    int64_t result = 0;
    EXPECT_TRUE(Manager()->RunMessage(name, nullptr, &result));
    return result;
  }
  std::vector<gnx::CAnyUtility*> List() {
    std::vector<gnx::CAnyUtility*> list;
    for (uint32_t i = 0; i < Manager()->GetRunningCount(); ++i) list.push_back(Manager()->GetRunning(i));
    return list;
  }

  std::vector<RecordingTool*> m_Tools;
};

TEST_F(UtilityManagerTest, RunningARunningToolReloadsItsStateAndMovesItToTheFront) {
  RecordingTool* a = NewTool(true, u"ToolA");
  RecordingTool* b = NewTool(true, u"ToolB");
  a->m_Value = 0x01020304;
  ASSERT_TRUE(Run(a));
  EXPECT_EQ(a->m_Loads, 0);  // no state yet: an empty file is left, which reads as none
  ASSERT_TRUE(Run(b));
  // b replaced a in the background window: a was stopped (its state saved), hidden, kept.
  EXPECT_EQ(List(), (std::vector<gnx::CAnyUtility*>{b, a}));
  EXPECT_EQ(ReadFile(SettingFile("toola.cnf")), std::string("\x08\0\0\0\x04\x03\x02\x01", 8));
  EXPECT_FALSE(a->m_Active);
  EXPECT_FALSE(a->Window()->IsVisible());
  EXPECT_TRUE(b->Window()->IsVisible());
  EXPECT_EQ(b->Window()->GetID(), qrl::CWindowsManager::kToolWindowID);
  EXPECT_EQ(b->Window()->GetParent(), m_App->GetWindowsManager()->GetBackgroundWnd());

  ASSERT_TRUE(Run(a));
  EXPECT_EQ(a->m_Loads, 1);
  EXPECT_EQ(a->m_Loaded, 0x01020304u);
  EXPECT_EQ(List(), (std::vector<gnx::CAnyUtility*>{a, b}));
  EXPECT_TRUE(a->Window()->IsVisible());
  EXPECT_FALSE(b->Window()->IsVisible());
  EXPECT_EQ(m_App->GetWindowsManager()->GetCurrentUtility(), a);
}

TEST_F(UtilityManagerTest, CloseFlagDecidesWhetherAStoppedToolStaysListed) {
  struct Case {
    const char* what;
    bool mapperRuns;
    bool stopMapper;
    int64_t close;
    bool listed;  // still in the list (and its window hidden, not destroyed)
  };
  const Case cases[] = {
      {"the map tool without a flag is only hidden", true, true, 0, true},
      {"another tool while a map tool runs is closed", true, false, 0, false},
      {"without a map tool any tool is hidden", false, false, 0, true},
      {"the flag closes the map tool", true, true, 1, false},
      {"the flag closes any tool", false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapTool* mapper = c.mapperRuns ? NewTool<MapTool>(true) : nullptr;
    RecordingTool* other = NewTool(true);
    if (mapper) {
      ASSERT_TRUE(Run(mapper));
    }
    ASSERT_TRUE(Run(other));
    RecordingTool* target = c.stopMapper ? mapper : other;
    if (target == mapper) {
      ASSERT_TRUE(Run(mapper));  // shown again, so it is the current one
    }
    ASSERT_TRUE(Stop(target, c.close));
    bool listed = false;
    for (gnx::CAnyUtility* tool : List()) listed |= tool == target;
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(target->Window()->IsValidWindow(), c.listed);
    EXPECT_FALSE(target->Window()->IsVisible());
    EXPECT_FALSE(target->m_Active);
    EXPECT_TRUE(Manager()->StopAllUtilities());
    EXPECT_EQ(Manager()->GetRunningCount(), 0u);
  }
}

TEST_F(UtilityManagerTest, MessagesFindTheActiveToolTheMapToolAndTheMainFrame) {
  RecordingTool* first = NewTool(false);
  RecordingTool* second = NewTool(false);
  DerivedMapTool* derived = NewTool<DerivedMapTool>(false);
  ASSERT_TRUE(Run(first));
  ASSERT_TRUE(Run(second));
  ASSERT_TRUE(Run(derived));
  derived->m_Active = false;
  EXPECT_EQ(Ask(u"GetActiveUtility"), Whole(second));
  EXPECT_EQ(Ask(u"FindMapperUtility"), 0);  // a class derived from the map tool's does not count
  MapTool* mapper = NewTool<MapTool>(false);
  ASSERT_TRUE(Run(mapper));
  EXPECT_EQ(Ask(u"FindMapperUtility"), Whole(mapper));
  EXPECT_EQ(Ask(u"GetMainFrame"), Whole(m_App->GetMainFrame()));

  int64_t result = 0;
  EXPECT_TRUE(Manager()->RunMessage(u"SetCurrentObject", first, &result, Whole(second)));
  EXPECT_EQ(Ask(u"GetCurrentObject"), Whole(second));
  // Names match exactly; unknown messages, null tools and tools not running are refused.
  EXPECT_FALSE(Manager()->RunMessage(u"stopUtility", nullptr, &result, Whole(first)));
  EXPECT_FALSE(Manager()->RunMessage(u"NoSuchMessage", nullptr, &result));
  EXPECT_FALSE(Run(nullptr));
  EXPECT_FALSE(Stop(nullptr, 1));
  EXPECT_FALSE(Stop(NewTool(false), 1));
  // Codes work without names.
  EXPECT_TRUE(Manager()->RunMessage(qrl::CUtilityManager::kMoveToTopCode, nullptr, &result, Whole(first)));
  EXPECT_EQ(List().front(), first);
  EXPECT_TRUE(Manager()->RunMessage(qrl::CUtilityManager::kStopCode, nullptr, &result, Whole(first), 0, 1, 0));
  EXPECT_EQ(List().front(), mapper);
}

TEST_F(UtilityManagerTest, ASubToolThatRefusesToStopKeepsItsOwnerListedAndRunning) {
  RecordingTool* owner = NewTool(true, u"owner");
  RecordingTool* sub = NewTool(false);
  owner->m_Sub[0] = sub;
  ASSERT_TRUE(Run(sub));
  ASSERT_TRUE(Run(owner));
  sub->m_RefuseStop = true;
  for (int64_t close : {0, 1}) {
    SCOPED_TRACE(close);
    EXPECT_FALSE(Stop(owner, close));
    EXPECT_EQ(List(), (std::vector<gnx::CAnyUtility*>{owner, sub}));
    EXPECT_TRUE(owner->m_Active);
    EXPECT_EQ(owner->m_Deactivations, 0);
    EXPECT_TRUE(owner->Window()->IsVisible());
    EXPECT_EQ(m_App->GetWindowsManager()->GetCurrentUtility(), owner);
    EXPECT_TRUE(sub->m_Active);
  }
  sub->m_RefuseStop = false;
  EXPECT_TRUE(Stop(owner, 1));
  EXPECT_EQ(List(), (std::vector<gnx::CAnyUtility*>{sub})) << "the sub-tool was stopped without the close flag";
  EXPECT_FALSE(owner->m_Active);
  EXPECT_FALSE(sub->m_Active);
}

TEST_F(UtilityManagerTest, ARefusedCloseKeepsThatToolAndTheLaterOnesRunning) {
  RecordingTool* a = NewTool(true, u"a");
  RecordingTool* b = NewTool(true, u"B");
  RecordingTool* c = NewTool(false, u"c");
  RecordingTool* sub = NewTool(false);
  b->m_Sub[0] = sub;
  ASSERT_TRUE(Run(a));
  ASSERT_TRUE(Run(sub));
  ASSERT_TRUE(Run(b));
  ASSERT_TRUE(Run(c));
  b->Window()->m_RefuseClose = true;
  b->m_Value = 7;
  ASSERT_EQ(List(), (std::vector<gnx::CAnyUtility*>{c, b, sub, a}));

  EXPECT_FALSE(Manager()->StopAllUtilities());
  EXPECT_EQ(List(), (std::vector<gnx::CAnyUtility*>{sub, b, a}));
  // The refusal came after the state was saved and the sub-tool stopped; the sub-tool
  // was started again.
  EXPECT_EQ(ReadFile(SettingFile("b.cnf")), std::string("\x08\0\0\0\x07\0\0\0", 8));
  EXPECT_TRUE(sub->m_Active);
  EXPECT_EQ(sub->m_Activations, 2);
  EXPECT_TRUE(b->Window()->IsValidWindow());
  EXPECT_TRUE(FileExists(SettingFile("c.cnf")));

  WriteFile(SettingFile("qrlroutepoints.cnf"), std::string("\x05\0\0\0x", 5));
  EXPECT_FALSE(m_App->PrepareExit());
  EXPECT_FALSE(FileExists(SettingFile("qrlroutepoints.cnf")));

  // The second attempt closed the sub-tool first; its owner still stops, since a
  // sub-tool that is not running needs no stop.
  b->Window()->m_RefuseClose = false;
  EXPECT_TRUE(m_App->PrepareExit());
  EXPECT_EQ(Manager()->GetRunningCount(), 0u);
  // a's window was hidden when b took the work area; a tool that is not current keeps
  // its window until the frame goes with its children.
  EXPECT_FALSE(a->Window()->IsVisible());
}

}  // namespace
}  // namespace shelltest
