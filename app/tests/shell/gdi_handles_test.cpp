// GDI objects over a long session: opening the tools' menus and switching between the
// map and another window tool again and again gives back every pen, brush, font,
// bitmap, region and device context it takes, counted in the platform's handle table.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "gnx/message_param.h"
#include "mapview/legend.h"
#include "mapview/map_util.h"
#include "platform/handles.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/scripted_answers.h"
#include "qrl/testing/app_fixture.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

namespace shelltest {
namespace {

using platform::HandleKind;

using gnx::Whole;

constexpr std::array<HandleKind, 10> kGdiKinds = {
    HandleKind::kDC,      HandleKind::kBitmap, HandleKind::kPen,    HandleKind::kBrush,     HandleKind::kFont,
    HandleKind::kRegion,  HandleKind::kPalette, HandleKind::kIcon, HandleKind::kCursor, HandleKind::kImageList};
constexpr const char* kKindNames[] = {"DC", "bitmap", "pen", "brush", "font", "region", "palette", "icon", "cursor", "image list"};

std::array<size_t, kGdiKinds.size()> CountGdi() {
  std::array<size_t, kGdiKinds.size()> counts{};
  for (size_t i = 0; i < kGdiKinds.size(); ++i) counts[i] = platform::CountHandles(kGdiKinds[i]);
  return counts;
}

class GdiHandlesTest : public qrl::testing::TownAppTest {
 protected:
  void SetUp() override {
    qrl::testing::TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    // The menus' loops answer from the script when they have nothing to do.
    platform::SetIdleHook(platform::AnsweringIdleHook({}));
    m_Map = new qrl::CMapUtil;
    m_Map->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_Map->RunMessage(u"SetMapView", nullptr, &result, Whole(m_View)));
    ASSERT_TRUE(RunMap());
  }
  void TearDown() override {
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    platform::SetIdleHook({});
    platform::ClearAnswers();
    qrl::testing::TownAppTest::TearDown();
  }
  bool RunMap() {
    int64_t result = 0;
    const bool ran = m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Map));
    platform::PumpMessages();
    return ran && m_Map->GetMapWnd()->IsValidWindow();
  }
  bool Execute(qrl::CQuorlanUtility* tool, int32_t id) {
    qrl::CQuorlanCommand command(tool, nullptr, id, nullptr);
    const bool handled = tool->OnCommand(&command, nullptr);
    platform::PumpMessages();
    return handled;
  }
  // The map tool's menu, closed without a choice.
  void OpenMenu(qrl::CQuorlanUtility* tool) {
    platform::AnswerNextPopupMenu(0);
    ASSERT_TRUE(Execute(tool, qrl::kCmdMenu));
  }
  // Two switches: the legend over the map, its menu, and the map again.
  void SwitchTwice() {
    ASSERT_TRUE(Execute(m_Map, qrl::CMapUtil::kLegend));
    auto* legend = dynamic_cast<qrl::CQuorlanMapLegendUtility*>(m_App->GetWindowsManager()->GetCurrentUtility());
    ASSERT_NE(legend, nullptr);
    OpenMenu(legend);
    ASSERT_TRUE(RunMap());
  }
  // Runs step rounds times after one round that makes what is made once (cached
  // faces, the bars' images), and compares the counts around them.
  void ExpectFlat(int rounds, const std::function<void()>& step) {
    step();
    if (HasFatalFailure()) return;
    const auto before = CountGdi();
    for (int round = 0; round < rounds; ++round) {
      step();
      if (HasFatalFailure()) return;
    }
    const auto after = CountGdi();
    for (size_t i = 0; i < kGdiKinds.size(); ++i) EXPECT_EQ(after[i], before[i]) << kKindNames[i];
  }

  qrl::CMapUtil* m_Map = nullptr;
};

TEST_F(GdiHandlesTest, TwoHundredMenuOpeningsGiveBackEveryObject) {
  ExpectFlat(200, [&] { OpenMenu(m_Map); });
}

TEST_F(GdiHandlesTest, TwoHundredToolSwitchesGiveBackEveryObject) {
  ExpectFlat(100, [&] { SwitchTwice(); });
}

}  // namespace
}  // namespace shelltest
