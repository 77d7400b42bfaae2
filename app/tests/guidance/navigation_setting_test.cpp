// The navigation settings tool on a GPS utility: grid edits, check boxes and radio
// buttons write the GPS utility's navigation values; the tool keeps its open page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/stream.h"
#include "gps/gps_utility.h"
#include "guidance/navigation_setting_utility.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_queue.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"

namespace qrl::testing {
namespace {

std::vector<int32_t> Values(const gnx::CBuffer<int32_t>& buffer) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < buffer.GetCount(); ++i) out.push_back(buffer.GetAt(i));
  return out;
}

class NavigationSettingTest : public AppKernelTest {
 protected:
  void SetUp() override {
    AppKernelTest::SetUp();
    if (HasFatalFailure()) return;
    m_Gps = new CGpsUtility;
  }
  void TearDown() override {
    Close();
    m_Gps.Remove();
    AppKernelTest::TearDown();
  }
  // The tool as the GPS utility runs it: owned by it, activated, its window shown.
  void Open(gnx::CStream* state = nullptr) {
    Close();
    m_Tool = new CQuorlanNavigationSettingUtility;
    m_Tool->SetOwner(m_Gps.Get());
    if (state) {
      state->Seek(0);
      m_Tool->LoadState(state);
    }
    ASSERT_TRUE(m_Tool->DoActivate());
    const gnx::CRect area(0, 0, 240, 300);
    ASSERT_TRUE(Window().Create(nullptr, &area, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    Window().Show(true);
    Pump();
    ASSERT_TRUE(m_Tool->IsActive());
  }
  void Close() {
    if (!m_Tool) return;
    if (Window().IsValidWindow()) Window().DestroyWindow();
    m_Tool.Remove();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  gnx::CQuorlanNavigationSettingUtilityWnd& Window() { return m_Tool->GetToolWindow(); }
  gnx::CNavigationScaleWnd& Scale() { return Window().GetScalePage(); }
  std::string Cell(int32_t row, int32_t column) {
    const char16_t* text = Scale().GetGrid().GetCellText(row, column);
    return text ? platform::ToUtf8(text) : std::string();
  }
  // A tap on a button of a page, as the platform reports it to the page.
  static void Click(gnx::CWindow& page, int32_t id) {
    const HWND button = GetDlgItem(page.GetHandle(), id);
    ASSERT_NE(button, HWND{0}) << id;
    SendMessageW(button, BM_CLICK, 0, 0);
  }
  static bool IsChecked(gnx::CWindow& page, int32_t id) {
    return IsDlgButtonChecked(page.GetHandle(), id) == BST_CHECKED;
  }

  gnx::CPtr<CGpsUtility> m_Gps;
  gnx::CPtr<CQuorlanNavigationSettingUtility> m_Tool;
};

// One sequence of edits from the defaults: each row's text in a cell, then the values
// the GPS utility holds and what the cell shows.
TEST_F(NavigationSettingTest, GridEditsKeepTheLimitsIncreasingAndRefuseWhatIsNoNumber) {
  Open();
  EXPECT_EQ(Cell(1, 1), "50");
  EXPECT_EQ(Cell(4, 1), "150");
  EXPECT_EQ(Cell(4, 2), "100");
  const struct {
    int32_t row, column;
    const char16_t* text;
    std::vector<int32_t> limits, ranges;
    std::string shown;
  } rows[] = {
      {1, 1, u"120", {50, 100, 150, 150}, {100, 100, 100, 100}, "50"},   // not below 100
      {1, 1, u"40", {40, 100, 150, 150}, {100, 100, 100, 100}, "40"},
      {2, 1, u"160", {40, 100, 150, 150}, {100, 100, 100, 100}, "100"},  // not below 150
      {2, 1, u"40", {40, 100, 150, 150}, {100, 100, 100, 100}, "100"},   // not above 40
      {3, 1, u"200", {40, 100, 200, 200}, {100, 100, 100, 100}, "200"},
      {2, 1, u"", {40, 100, 200, 200}, {100, 100, 100, 100}, "100"},
      {2, 1, u"7a", {40, 100, 200, 200}, {100, 100, 100, 100}, "100"},
      {2, 1, u"-60", {40, 100, 200, 200}, {100, 100, 100, 100}, "100"},
      {2, 1, u"99999999999", {40, 100, 200, 200}, {100, 100, 100, 100}, "100"},  // beyond 32 bits
      {2, 1, u"60", {40, 60, 200, 200}, {100, 100, 100, 100}, "60"},
      {1, 2, u"0", {40, 60, 200, 200}, {0, 100, 100, 100}, "0"},  // a view range of 0 is taken
      {4, 2, u"2147483647", {40, 60, 200, 200}, {0, 100, 100, 2147483647}, "2147483647"},
      {3, 2, u"2147483648", {40, 60, 200, 200}, {0, 100, 100, 2147483647}, "100"},
      {3, 2, u" 5", {40, 60, 200, 200}, {0, 100, 100, 2147483647}, "100"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(platform::ToUtf8(row.text));
    Scale().EndEdit(row.row, row.column, row.text);
    gnx::CBuffer<int32_t> limits, ranges;
    m_Gps->GetSpeedLimits(limits);
    m_Gps->GetViewRanges(ranges);
    EXPECT_EQ(Values(limits), row.limits);
    EXPECT_EQ(Values(ranges), row.ranges);
    EXPECT_EQ(Cell(row.row, row.column), row.shown);
  }
  EXPECT_EQ(Cell(4, 1), "200") << "'more' starts at the last limit";
}

TEST_F(NavigationSettingTest, TheMapButtonsSwitchTheGuidanceRenderer) {
  Open();
  EXPECT_TRUE(IsChecked(Scale(), 259));
  EXPECT_FALSE(IsChecked(Scale(), 258));
  Click(Scale(), 258);
  EXPECT_EQ(m_Gps->GetMapMode(), 2u);
  EXPECT_TRUE(IsChecked(Scale(), 258));
  EXPECT_FALSE(IsChecked(Scale(), 259));
  Click(Scale(), 259);
  EXPECT_EQ(m_Gps->GetMapMode(), 3u);
  EXPECT_TRUE(IsChecked(Scale(), 259));
  EXPECT_FALSE(IsChecked(Scale(), 258));
}

TEST_F(NavigationSettingTest, AnnouncementBoxesAndDeviationButtonsWriteTheirSlots) {
  Open();
  gnx::CNavigationMessageWnd& page = Window().GetMessagePage();
  const std::vector<bool> shown = {IsChecked(page, 1063), IsChecked(page, 1064), IsChecked(page, 1066),
                                   IsChecked(page, 1067), IsChecked(page, 1068), IsChecked(page, 1069)};
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true, false, true})) << "the defaults";
  Click(page, 1063);
  Click(page, 1066);
  Click(page, 1069);
  gnx::CBuffer<int32_t> distances;
  m_Gps->GetAnnounceDistances(distances);
  EXPECT_EQ(Values(distances), (std::vector<int32_t>{0, 100, 150, 300, 0, 0}));
  EXPECT_TRUE(IsChecked(page, 1097)) << "30 m, the default tolerance";
  const struct {
    int32_t id;
    double tolerance;
  } buttons[] = {{1073, 10}, {1074, 20}, {1070, 50}, {1097, 30}};
  for (const auto& button : buttons) {
    SCOPED_TRACE(button.id);
    Click(page, button.id);
    EXPECT_EQ(m_Gps->GetDeviationTolerance(), button.tolerance);
    for (const auto& other : buttons) EXPECT_EQ(IsChecked(page, other.id), other.id == button.id) << other.id;
  }
  // A tolerance that is none of the page's values checks no button.
  m_Gps->SetDeviationTolerance(25);
  Open();
  for (int32_t id : {1073, 1074, 1097, 1070}) EXPECT_FALSE(IsChecked(Window().GetMessagePage(), id)) << id;
}

TEST_F(NavigationSettingTest, RecalculationButtonsSetTheDistanceAndZeroShowsOff) {
  Open();
  gnx::CNavigationRecalcRouteWnd& page = Window().GetRecalcPage();
  EXPECT_TRUE(IsChecked(page, 1070)) << "50 m, the default";
  Click(page, 1081);
  EXPECT_EQ(m_Gps->GetRecalcDistance(), 400.0);
  EXPECT_TRUE(IsChecked(page, 1081));
  EXPECT_FALSE(IsChecked(page, 1070));
  Click(page, 1077);
  EXPECT_EQ(m_Gps->GetRecalcDistance(), 0.0);
  // Guidance switches recalculation off when the user gives up a failed one (it stores
  // 0); the page then shows "do not recalculate".
  m_Gps->SetRecalcDistance(50);
  m_Gps->SetRecalcDistance(0);
  Open();
  EXPECT_TRUE(IsChecked(Window().GetRecalcPage(), 1077));
  for (int32_t id : {1070, 1072, 1073, 1078, 1079, 1074, 1080, 1081})
    EXPECT_FALSE(IsChecked(Window().GetRecalcPage(), id)) << id;
}

// The open page is the tool's whole state (4 bytes) and is shown again; a saved index
// beyond the three pages shows the first.
TEST_F(NavigationSettingTest, TheOpenPageIsSavedAndShownAgain) {
  gnx::CString name;
  Open();
  ASSERT_TRUE(m_Tool->GetSettingName(name));
  EXPECT_EQ(std::u16string(name.GetBuffer()), u"qrlnavutil");
  EXPECT_EQ(Window().GetTabs().GetActiveTabIndex(), 0);
  ASSERT_TRUE(Window().GetTabs().SetActiveTab(2, true));
  EXPECT_EQ(Window().GetPage(), 2);
  gnx::CStream saved;
  m_Tool->SaveState(&saved);
  ASSERT_EQ(saved.GetSize(), 4u);
  Open(&saved);
  EXPECT_EQ(Window().GetTabs().GetActiveTabIndex(), 2);
  for (const int32_t page : {3, -1, 1000}) {
    SCOPED_TRACE(page);
    gnx::CStream bad;
    bad.WriteI32(page);
    Open(&bad);
    EXPECT_EQ(Window().GetTabs().GetActiveTabIndex(), 0);
    EXPECT_EQ(Window().GetPage(), 0);
  }
  gnx::CStream cut;
  Open(&cut);
  EXPECT_EQ(Window().GetPage(), 0) << "an empty state file changes nothing";
}

}  // namespace
}  // namespace qrl::testing
