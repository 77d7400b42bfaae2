// The route points tool over the route tool's task on the demo town: the rows the grid
// is told about, deleting points, the two option boxes, the delete command's state, the
// route message it keeps to itself, the saved selection and showing points on the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/stream.h"
#include "gnxforms/grid_notify.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/route.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/route_tool_world.h"
#include "routes/graph_utilities.h"
#include "routes/route_points_utility.h"
#include "routes/route_task.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

// TappedPointsWithNothingNamedNearAreStartAndFinishOnMap counts on neither point having a named
// object near it. Moved beside one, the rows would show that object's name instead of the
// language's texts.
const gnx::TPoint kSouth(-600, -600), kNorth(600, 600);

// The points tool hangs under the route tool, and the tests work it from both ends: they place or
// clear points in the route task, then look at the window's grid, or act on the grid and look at
// the task. The window is left to Open(), because what a test places or loads before that call
// decides what the first list shows.
class RoutePointsTest : public RouteToolTest {
 protected:
  void SetUp() override {
    RouteToolTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would go on with a route tool that may not be there.
    if (HasFatalFailure()) return;
    m_Points = new CRoutePointsUtility;
    m_Points->SetOwner(m_Route.Get());
  }

  void TearDown() override {
    // The test framework runs TearDown even after SetUp failed, and then m_Points is still null.
    // Otherwise the window goes first, while its tool is alive and owned, and the owner link is
    // cut before the base fixture takes down its own part.
    if (m_Points) {
      m_Points->GetPointsWnd().DestroyWindow();
      m_Points->SetOwner(nullptr);
      m_Points.Remove();
    }
    RouteToolTest::TearDown();
  }

  gnx::CRoutePointsUtilityWnd& Wnd() { return m_Points->GetPointsWnd(); }
  CRouteTask* Task() { return m_Route->GetRouteTask(); }

  // The window made as the manager would, and its first tick.
  void Open() {
    // A failed ASSERT here leaves only Open(), not the test that called it. The tick is called
    // directly, so no test has to wait for a real timer.
    gnx::CRect rect(0, 0, 240, 200);
    ASSERT_TRUE(Wnd().Create(u"points", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    Wnd().OnTimer(0);
  }

  // A point placed as a tap places it, with the naming object the task finds there;
  // without notice, so that two points stay (a calculated route clears them).
  void Place(const char16_t* which, gnx::TPoint point) {
    // Any text other than "SetStart" places the finish. The 0 or 1 given to the search matches the
    // terminal type of that end: 0 for the start, 1 for the finish.
    const bool start = std::u16string(which) == u"SetStart";
    gnx::CAnyObject* name = Task()->FindNearestObject(&point, start ? 0 : 1);
    EXPECT_TRUE(start ? Task()->SetStart(&point, name, false) : Task()->SetFinish(&point, name, false));
  }

  // What the grid is told for a cell: handled, text, bitmap.
  struct TCell {
    // The window's return value: 1 when it answered for the cell, 0 when it did not. An empty text
    // alone does not tell these apart, since the header is answered without one.
    LRESULT handled = 0;
    std::string text;
    gnx::CBitmap* bitmap = nullptr;
  };
  // Plays the grid's part: sends the window the notification and reads the answer from the same
  // structure, which can live on the stack because SendMessageW returns only after the handling.
  // Grid rows are one ahead of the list, as row 0 is the header: row 1 shows PointObject(0), row 2
  // shows PointObject(1).
  TCell Ask(int32_t row, int32_t column, uint32_t mask) {
    gnx::GRID_NOTIFY nm;
    nm.hdr.hwndFrom = Wnd().GetGrid().GetHandle();
    nm.hdr.idFrom = gnx::CRoutePointsUtilityWnd::kGridId;
    nm.hdr.code = gnx::LVN_GETDISPINFOW;
    nm.iRow = row;
    nm.iColumn = column;
    nm.mask = mask;
    TCell cell;
    cell.handled = SendMessageW(Wnd().GetHandle(), WM_NOTIFY, gnx::CRoutePointsUtilityWnd::kGridId,
                                          reinterpret_cast<LPARAM>(&nm));
    if (nm.pszText) cell.text = platform::ToUtf8(nm.pszText);
    // The picture comes back as a pointer carried in the integer iImage, so it is read only when
    // the mask asked for a bitmap.
    if (mask & gnx::GNF_BITMAP) cell.bitmap = reinterpret_cast<gnx::CBitmap*>(nm.iImage);
    return cell;
  }

  // The call with row -1 drops the earlier selection, so an empty list leaves nothing selected.
  // The calls after it add to each other: {1, 2} ends with both rows selected.
  void Select(const std::vector<int32_t>& rows) {
    Wnd().GetGrid().SelectRow(-1, true, 0, false);
    for (int32_t row : rows) Wnd().GetGrid().SelectRow(row, false, 2, false);
  }

  // Returns whether the tool took the command, which is not the same as having changed something:
  // deleting with no row selected is still taken.
  bool Command(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Points.Get(), nullptr, id, nullptr));
    const bool taken = m_Points->OnCommand(command.Get(), nullptr);
    command.Remove();
    return taken;
  }

  std::string Inscription(gnx::CTerminalRouteNode& node) {
    gnx::CString text;
    node.GetInscription(text);
    // GetBuffer() may give null, which is turned into an empty text before the conversion.
    return platform::ToUtf8(text.GetBuffer() ? text.GetBuffer() : u"");
  }

  gnx::CPtr<CRoutePointsUtility> m_Points;
};

TEST_F(RoutePointsTest, OnlyAFinishIsOneRowWithTheFinishPictureAndName) {
  Place(u"SetFinish", kNorth);
  Open();
  // The header plus one point. With no start placed the finish moves up to row 1 and list index 0;
  // places in the list are not reserved for either end.
  ASSERT_EQ(Wnd().GetGrid().GetRowCount(), 2);
  const TCell text = Ask(1, 1, gnx::GNF_TEXT);
  EXPECT_EQ(text.handled, 1);
  EXPECT_FALSE(text.text.empty());
  EXPECT_EQ(text.text, Inscription(Task()->GetFinish()));
  const TCell picture = Ask(1, 1, gnx::GNF_BITMAP);
  EXPECT_EQ(picture.handled, 1);
  EXPECT_NE(picture.bitmap, nullptr);
  EXPECT_EQ(picture.bitmap, Wnd().PointBitmap(0));
  // The list refers to the task's own finish node, not to a copy of it.
  EXPECT_EQ(Wnd().PointObject(0), &Task()->GetFinish());
  // The header row answers without a text; column 0 and rows past the list not at all.
  EXPECT_EQ(Ask(0, 1, gnx::GNF_TEXT).handled, 1);
  EXPECT_TRUE(Ask(0, 1, gnx::GNF_TEXT).text.empty());
  EXPECT_EQ(Ask(1, 0, gnx::GNF_TEXT).handled, 0);
  EXPECT_EQ(Ask(2, 1, gnx::GNF_TEXT).handled, 0);
  EXPECT_EQ(Ask(-1, 1, gnx::GNF_TEXT).handled, 0);

  Select({1});
  EXPECT_TRUE(Command(qrl::kCmdDeleteMarked));
  EXPECT_EQ(Task()->GetFinish().GetMapPoint(), nullptr);
  // Only the header is left. RefreshList() is not called here, so the delete command has to bring
  // the grid up to date itself.
  EXPECT_EQ(Wnd().GetGrid().GetRowCount(), 1);
}

// Taps with no named object near: the points are named by the language's texts.
TEST_F(RoutePointsTest, TappedPointsWithNothingNamedNearAreStartAndFinishOnMap) {
  Place(u"SetStart", kSouth);
  Place(u"SetFinish", kNorth);
  Open();
  ASSERT_EQ(Wnd().GetGrid().GetRowCount(), 3);
  EXPECT_EQ(Ask(1, 1, gnx::GNF_TEXT).text, platform::ToUtf8(LoadProgramString(qrl::kStrStartOnMapText).GetBuffer()));
  EXPECT_EQ(Ask(2, 1, gnx::GNF_TEXT).text, platform::ToUtf8(LoadProgramString(qrl::kStrFinishOnMapText).GetBuffer()));
  EXPECT_EQ(Ask(2, 1, gnx::GNF_BITMAP).bitmap, Wnd().PointBitmap(1));
}

// The cases share one open window and one task, so each round places both points again and ends by
// clearing them; otherwise a point left by one case would reach the next.
TEST_F(RoutePointsTest, DeleteMarkedClearsThePointsOfTheSelectedRows) {
  struct Case {
    std::vector<int32_t> rows;
    bool startLeft, finishLeft;
  };
  const Case cases[] = {{{1, 2}, false, false}, {{2}, true, false}, {{1}, false, true}, {{}, true, true}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.size());
    Place(u"SetStart", kSouth);
    Place(u"SetFinish", kNorth);
    // The points were placed without notice, so the list is rebuilt by hand before its rows are
    // checked.
    Wnd().RefreshList();
    ASSERT_NE(Task()->GetStart().GetMapPoint(), nullptr);
    ASSERT_NE(Task()->GetFinish().GetMapPoint(), nullptr);
    ASSERT_EQ(Wnd().GetGrid().GetRowCount(), 3);
    EXPECT_EQ(Wnd().PointObject(0), &Task()->GetStart());
    EXPECT_EQ(Wnd().PointObject(1), &Task()->GetFinish());
    EXPECT_NE(Wnd().PointBitmap(0), Wnd().PointBitmap(1));
    Select(c.rows);
    EXPECT_TRUE(Command(qrl::kCmdDeleteMarked));
    EXPECT_EQ(Task()->GetStart().GetMapPoint() != nullptr, c.startLeft);
    EXPECT_EQ(Task()->GetFinish().GetMapPoint() != nullptr, c.finishLeft);
    // One header row plus the points left: for {2} the finish goes and the start stays, 1 + 1 + 0
    // = 2 rows.
    EXPECT_EQ(Wnd().GetGrid().GetRowCount(), 1 + int(c.startLeft) + int(c.finishLeft));
    Task()->ClearTerminals();
  }
}

TEST_F(RoutePointsTest, TheOptionBoxesShowAndSetTheRouteToolsSwitches) {
  // The two switches get opposite values before the window opens, so boxes bound to each other's
  // switch would fail the checks.
  m_Route->SetZoomToRoute(1);
  m_Route->SetSelectRoute(0);
  Open();
  EXPECT_EQ(Wnd().GetScaleByRoute().GetChecked(), gnx::CButtonCtrl::kChecked);
  EXPECT_EQ(Wnd().GetSelectNewRoute().GetChecked(), gnx::CButtonCtrl::kUnchecked);
  // The texts come from the string table in the current language.
  gnx::CString caption, name;
  Wnd().GetScaleByRoute().GetTitle(caption);
  EXPECT_FALSE(caption.IsEmpty());
  EXPECT_FALSE(caption.IsExist(u';'));
  ASSERT_TRUE(m_Points->GetName(name));
  EXPECT_FALSE(name.IsEmpty());
  auto click = [&](gnx::CCheckBox& box, int32_t id, gnx::CButtonCtrl::TButtonState state) {
    // The click notice carries no check state, so the box must already hold its new state when the
    // window handles the message.
    box.SetChecked(state);
    SendMessageW(Wnd().GetHandle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           static_cast<LPARAM>(box.GetHandle()));
  };
  click(Wnd().GetScaleByRoute(), gnx::CRoutePointsUtilityWnd::kScaleByRouteId, gnx::CButtonCtrl::kUnchecked);
  EXPECT_EQ(m_Route->GetZoomToRoute(), 0u);
  click(Wnd().GetSelectNewRoute(), gnx::CRoutePointsUtilityWnd::kSelectNewRouteId, gnx::CButtonCtrl::kChecked);
  EXPECT_EQ(m_Route->GetSelectRoute(), 1u);
  click(Wnd().GetSelectNewRoute(), gnx::CRoutePointsUtilityWnd::kSelectNewRouteId, gnx::CButtonCtrl::kUnchecked);
  EXPECT_EQ(m_Route->GetSelectRoute(), 0u);
}

TEST_F(RoutePointsTest, DeleteIsEnabledOnlyWhenShownWithASelectedRow) {
  Place(u"SetStart", kSouth);
  Open();
  gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Points.Get(), nullptr, 288, nullptr));
  struct Case {
    bool shown;
    std::vector<int32_t> rows;
    bool enabled;
  };
  // One command object goes through all the cases, so each update must set the state afresh: the
  // last case has to enable what the two before it left disabled.
  const Case cases[] = {{false, {1}, false}, {true, {}, false}, {true, {1}, true}};
  for (const Case& c : cases) {
    ShowWindow(Wnd().GetHandle(), c.shown ? SW_SHOW : SW_HIDE);
    Select(c.rows);
    EXPECT_TRUE(m_Points->OnUpdateCommand(command.Get()));
    EXPECT_EQ(command->IsEnabled(), c.enabled);
    EXPECT_FALSE(command->IsChecked());
  }
  command.Remove();
}

TEST_F(RoutePointsTest, ARouteMessageIsAnsweredFalseAndGoesNoFurther) {
  gnx::CPtr<gnx::CRoute> route(new gnx::CRoute);
  int64_t result = 0;
  EXPECT_FALSE(m_Points->RunMessage(CRoutePointsUtility::kRouteSelected, nullptr, &result, Whole(route.Get())));
  // The route tool still has no current route, which shows that the message stopped at the points
  // tool instead of climbing to its owner.
  EXPECT_EQ(m_Route->GetCurrentRoute(), nullptr);
  // Others climb to the route tool and on.
  EXPECT_TRUE(m_Points->RunMessage(u"GetGraph", nullptr, &result));
  EXPECT_EQ(result, Whole(m_Route->GetGraph()));
  route.Remove();
}

TEST_F(RoutePointsTest, SavedRowsSelectOnlyRowsOfTheList) {
  Place(u"SetStart", kSouth);
  Place(u"SetFinish", kNorth);
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  // The count comes first, then that many rows: 4, then 0, 2, 3 and 9. The grid will have rows 0
  // to 2, so the header row 0 and the missing rows 3 and 9 are dropped and only row 2 gets
  // selected.
  for (uint32_t v : {4u, 0u, 2u, 3u, 9u}) stream->WriteU32(v);
  stream->Seek(0);
  m_Points->LoadState(stream.Get());
  // All four rows are held unfiltered, because there is no list to check them against until the
  // window opens.
  ASSERT_EQ(Wnd().GetSavedRows().GetCount(), 4u);
  Open();
  // Opening uses the saved rows up, so they are applied once and do not return over a later
  // selection.
  EXPECT_EQ(Wnd().GetSavedRows().GetCount(), 0u);
  gnx::CVector<int32_t> selected;
  Wnd().GetGrid().GetSelectedRows(selected);
  ASSERT_EQ(selected.GetCount(), 1u);
  EXPECT_EQ(selected[0], 2);

  gnx::CPtr<gnx::CStream> saved(new gnx::CStream);
  // Saving now has to take the row from the grid's selection, as no saved rows are held any more.
  // The layout is the one LoadState reads: count 1, then row 2.
  m_Points->SaveState(saved.Get());
  saved->Seek(0);
  uint32_t count = 0, row = 0;
  ASSERT_TRUE(saved->ReadU32(count));
  ASSERT_TRUE(saved->ReadU32(row));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(row, 2u);

  // A count beyond the bytes keeps the rows that are there.
  gnx::CPtr<gnx::CStream> shortStream(new gnx::CStream);
  for (uint32_t v : {1000u, 1u}) shortStream->WriteU32(v);
  shortStream->Seek(0);
  m_Points->LoadState(shortStream.Get());
  EXPECT_EQ(Wnd().GetSavedRows().GetCount(), 1u);
  stream.Remove();
  saved.Remove();
  shortStream.Remove();
}

TEST_F(RoutePointsTest, DoubleTapAndMapShowThePointsOnTheMap) {
  Place(u"SetFinish", kNorth);
  Open();
  // Filters the manager's whole log anew at each call. The log is not cleared in between, so the
  // counts below add up: none, then 1, then 2.
  auto runMappers = [&]() {
    std::vector<TRecordedMessage> found;
    for (const TRecordedMessage& m : m_World->manager.log)
      if (m.name == u"RunMapper") found.push_back(m);
    return found;
  };
  gnx::GRID_NOTIFY nm;
  nm.hdr.hwndFrom = Wnd().GetGrid().GetHandle();
  nm.hdr.idFrom = gnx::CRoutePointsUtilityWnd::kGridId;
  nm.hdr.code = NM_DBLCLK;
  for (int32_t row : {0, 2}) {  // the header and a row past the list show nothing
    nm.iRow = row;
    EXPECT_EQ(SendMessageW(Wnd().GetHandle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)), 0);
  }
  EXPECT_TRUE(runMappers().empty());
  nm.iRow = 1;
  // The same notice with only the row changed is now handled, and its answer is 1 instead of 0.
  EXPECT_EQ(SendMessageW(Wnd().GetHandle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)), 1);
  ASSERT_EQ(runMappers().size(), 1u);
  EXPECT_EQ(runMappers()[0].sender, &Wnd());
  EXPECT_EQ(runMappers()[0].p[1], 1);
  EXPECT_EQ(runMappers()[0].p[2], 1);

  Select({1});
  EXPECT_TRUE(Command(qrl::kCmdShowOnMap));
  ASSERT_EQ(runMappers().size(), 2u);
  EXPECT_EQ(runMappers()[1].p[1], 1);
  // The command sends the same request as the double tap but with 0 in this parameter, where the
  // double tap sent 1.
  EXPECT_EQ(runMappers()[1].p[2], 0);
  // The points tool does not take the calculate command, so its OnCommand answers false.
  EXPECT_FALSE(Command(qrl::kCmdCalculateRoute));
}

}  // namespace
}  // namespace qrl::testing
