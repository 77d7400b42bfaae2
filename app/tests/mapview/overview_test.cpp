// The overview map: its rectangle arithmetic and messages without a window, then run by
// the map window tool over the demo town on the headless screen, where its pixels, the
// kept image and the rebuilds are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxforms/ce_utility_tool_bar.h"
#include "gnxgeo/map_view.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/database.h"
#include "gnxgraphics/scaler.h"
#include "mapview/map_util.h"
#include "mapview/overview.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/map_databases.h"
#include "shell/resource_instance.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

namespace shelltest {
namespace {

using gnx::Whole;

// Returns the ids in array order. The cast is unchecked, so pass only arrays whose entries are all
// CQuorlanCommand objects.
std::vector<int32_t> Ids(gnx::CArray<gnx::CAnyCommand>& commands) {
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < commands.GetCount(); ++i)
    ids.push_back(static_cast<qrl::CQuorlanCommand*>(commands.GetAt(i))->GetCommandId());
  return ids;
}

// Compares the four sides exactly, with no tolerance. Rectangles of the same area with swapped
// corners count as different.
bool SameRect(const gnx::TLongRect& a, const gnx::TLongRect& b) {
  return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

// --- without a window: the owner records what the overview sends ---

class OverviewCommandsTest : public qrl::testing::AppKernelTest {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it is tested here before
  // anything is built on the kernel. The tool then gets the recording owner, whose log collects
  // what the tool and its window send.
  void SetUp() override {
    qrl::testing::AppKernelTest::SetUp();
    if (HasFatalFailure()) return;
    m_Owner = new qrl::testing::CRecordingOwner;
    m_Tool = new qrl::CQuorlanNavigationSchemeUtility;
    m_Tool->SetOwner(m_Owner.Get());
  }
  // The tool goes before the owner it points to, and both go while the kernel fixture is still up.
  void TearDown() override {
    m_Tool.Remove();
    m_Owner.Remove();
    qrl::testing::AppKernelTest::TearDown();
  }
  // The window object is there before any window has been created, so the tests can set and read
  // m_VisibleRect without calling Create.
  gnx::CQuorlanNavigationSchemeUtilityWnd* Wnd() { return m_Tool->GetOverviewWnd(); }
  // Hands the command straight to OnCommand without going through the message queue, so the
  // rectangle and the owner's log can be checked as soon as this returns.
  void Run(int32_t id) {
    qrl::CQuorlanCommand command(m_Tool.Get(), nullptr, id, nullptr);
    m_Tool->OnCommand(&command, nullptr);
  }

  gnx::CPtr<qrl::testing::CRecordingOwner> m_Owner;
  gnx::CPtr<qrl::CQuorlanNavigationSchemeUtility> m_Tool;
};

// Command 328 moves the sides inward and 329 outward, by a fifth of the current width or height,
// truncated and then halved. Zooming in and out again is therefore not an exact return. On a
// height of 9 the step is 0.2 x 9 = 1.8 -> 1 -> 0, so that side pair stays where it is while the
// width still shrinks.
TEST_F(OverviewCommandsTest, ZoomMovesEachSideByHalfTheFactorOfTheSide) {
  struct TCase {
    gnx::TLongRect start;
    std::vector<int32_t> commands;
    gnx::TLongRect end;
  } const cases[] = {
      // 1000 wide: 100 in on each side, then 80 out: 960, not 1000.
      {{0, 0, 1000, 500}, {328}, {100, 50, 900, 450}},
      {{0, 0, 1000, 500}, {328, 329}, {20, 10, 980, 490}},
      {{0, 0, 1000, 500}, {329}, {-100, -50, 1100, 550}},
      // Truncated, then halved: 0.2 x 999 = 199.8 -> 199 -> 99.
      {{0, 0, 999, 9}, {328}, {99, 0, 900, 9}},
      // A box wider than 16 bits keeps its arithmetic.
      {{-100000, 0, 100000, 10}, {328}, {-80000, 1, 80000, 9}},
  };
  // The commands of one case run in turn, each starting from the rectangle the one before left.
  // For the height in the second case: 500 gives 50 in on each side, and the remaining 400 gives
  // 40 out, ending at 10 and 490.
  for (const TCase& c : cases) {
    Wnd()->m_VisibleRect = c.start;
    for (int32_t id : c.commands) Run(id);
    const gnx::TLongRect& r = Wnd()->m_VisibleRect;
    EXPECT_TRUE(SameRect(r, c.end)) << r.MinX << " " << r.MinY << " " << r.MaxX << " " << r.MaxY;
  }
  // The log is not cleared between cases, so this covers all of them at once.
  EXPECT_TRUE(m_Owner->log.empty()) << "zooming leaves the main map alone";
}

// Command 306 sends the owner exactly two messages, and their order matters: the main map must
// have its new rectangle before it is brought up by RunMapper.
TEST_F(OverviewCommandsTest, MapCommandAndOthersHandTheRectangleOverFirst) {
  Run(306);
  // Fatal, because the lines below index the log.
  ASSERT_EQ(m_Owner->log.size(), 2u);
  EXPECT_EQ(m_Owner->log[0].name, u"SetVisibleRect");
  // The address of the window's own member is compared, so a copy with equal coordinates would
  // fail here.
  EXPECT_EQ(m_Owner->log[0].p[0], Whole(&Wnd()->m_VisibleRect));
  EXPECT_EQ(m_Owner->log[0].sender, Wnd());
  EXPECT_EQ(m_Owner->log[1].name, u"RunMapper");
  EXPECT_EQ(m_Owner->log[1].sender, nullptr);

  // Another tool's command: the rectangle first, then the base's own handling.
  for (int32_t id : {150, 145, 304}) {
    // Emptied for each id, so that entry 0 is the first message of this command and not one left
    // from the last.
    m_Owner->log.clear();
    Run(id);
    ASSERT_FALSE(m_Owner->log.empty()) << id;
    EXPECT_EQ(m_Owner->log[0].name, u"SetVisibleRect") << id;
    // RunMapper goes with 306; these commands pass the rectangle on without it.
    EXPECT_EQ(m_Owner->Count(u"RunMapper"), 0) << id;
  }
}

// Checks what the tool reports about itself before its window is created: title, help file, tool
// bar, menu and the state of its commands.
TEST_F(OverviewCommandsTest, DescribesItselfAsAToolWithAWindow) {
  EXPECT_EQ(m_Tool->GetStyle(), 0);
  EXPECT_FALSE(m_Tool->IsActive()) << "no window yet";
  EXPECT_EQ(Wnd()->GetOwner(), m_Tool.Get());
  EXPECT_EQ(std::u16string(m_Tool->GetHelpFile().GetBuffer()), u"help\\quor280.htm");
  gnx::CString name;
  EXPECT_TRUE(m_Tool->GetName(name));
  EXPECT_EQ(std::u16string(name.GetBuffer()), qrl::LoadProgramString(qrl::kStrMapBrowsingTitle).GetBuffer());
  EXPECT_FALSE(name.IsEmpty());

  // The tool adds its bar to the array it is given. The ids are copied out as plain numbers, so
  // the bars can be cleared before the menu is asked for.
  gnx::CAnyArray bars;
  ASSERT_TRUE(m_Tool->GetToolBars(&bars));
  ASSERT_EQ(bars.GetCount(), 1u);
  auto* bar = dynamic_cast<gnx::CCeUtilityToolBar*>(bars.DoGetInstance(0));
  ASSERT_NE(bar, nullptr);
  std::vector<int32_t> barIds;
  for (int i = 0; i < bar->GetCount(); ++i)
    barIds.push_back(static_cast<qrl::CQuorlanCommand*>(bar->GetCommand(i))->GetCommandId());
  bars.Clear();
  gnx::CArray<gnx::CAnyCommand> menu;
  m_Tool->GetMenuCommands(&menu);
  EXPECT_EQ(barIds, (std::vector<int32_t>{144, 0, 306, 328, 329, 0, 150, 149, 145, 146}));
  // The administration, which belongs to no tool, only with several map databases.
  const std::vector<int32_t> common{352, 353, 0, 304};
  std::vector<int32_t> expected = common;
  // With several databases the expected menu becomes 305, 0, 352, 353, 0, 304; otherwise it starts
  // at 352.
  if (qrl::HasSeveralMapDatabases()) expected.insert(expected.begin(), {305, 0});
  EXPECT_EQ(Ids(menu), expected);

  // Each command starts disabled and checked, the reverse of what is expected, so a handler that
  // returned true without touching it would fail.
  for (int32_t id : {306, 328, 329}) {
    qrl::CQuorlanCommand command(m_Tool.Get(), nullptr, id, nullptr);
    command.SetEnabled(false);
    command.SetChecked(true);
    EXPECT_TRUE(m_Tool->OnUpdateCommand(&command)) << id;
    EXPECT_TRUE(command.IsEnabled()) << id;
    EXPECT_FALSE(command.IsChecked()) << id;
  }
  // An id the tool does not handle must be answered with false, even though the command names this
  // tool.
  qrl::CQuorlanCommand other(m_Tool.Get(), nullptr, 320, nullptr);
  EXPECT_FALSE(m_Tool->OnUpdateCommand(&other));
}

// Sizing, painting and tapping must each get through while the window has no scaler, since without
// a map view there is nothing to fit.
TEST_F(OverviewCommandsTest, WithoutAMapViewNothingIsDrawnAndTapsDoNothing) {
  // The owner answers neither "GetCanvas" nor "GetMapView".
  gnx::CRect rect(0, 0, 200, 150);
  ASSERT_TRUE(Wnd()->Create(u"overview", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_TRUE(m_Tool->IsActive());
  // SendMessageW runs the size handler before it returns. The low word of the parameter is the
  // width, the high word the height.
  SendMessageW(Wnd()->GetHandle(), WM_SIZE, 0, MAKELPARAM(200, 150));
  EXPECT_FALSE(Wnd()->m_Scaler) << "nothing fitted";
  EXPECT_EQ(Wnd()->FindOverviewMapView(), nullptr);
  // Invalidating and then updating forces the paint to happen now, inside the test, instead of at
  // some later pump of the queue.
  InvalidateRect(Wnd()->GetHandle(), nullptr, TRUE);
  UpdateWindow(Wnd()->GetHandle());
  // Cleared after sizing and painting, so that the counts below belong to the tap alone.
  m_Owner->log.clear();
  SendMessageW(Wnd()->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  EXPECT_EQ(m_Owner->Count(u"SetVisibleRect"), 0);
  EXPECT_EQ(m_Owner->Count(u"RunMapper"), 0);
  // Destroyed here, while the tool and the recording owner still exist; TearDown removes both.
  Wnd()->DestroyWindow();
}

// --- run by the map window tool over the town ---

class OverviewTest : public qrl::testing::TownAppTest {
 protected:
  // The map window tool is given its view before the manager runs it. The queue is pumped before
  // the window is checked, and each step is fatal because the tests need a working main map.
  void SetUp() override {
    qrl::testing::TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    m_Map = new qrl::CMapUtil;
    m_Map->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_Map->RunMessage(u"SetMapView", nullptr, &result, Whole(m_View)));
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Map)));
    platform::PumpMessages();
    ASSERT_TRUE(m_Map->GetMapWnd()->IsValidWindow());
  }

  // The tools are stopped while the application still exists. The check is not fatal, so the base
  // TearDown runs even if a tool refuses to stop.
  void TearDown() override {
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    qrl::testing::TownAppTest::TearDown();
  }

  // Command 544 of the map window tool; the overview it shows.
  qrl::CQuorlanNavigationSchemeUtility* Open() {
    qrl::CQuorlanCommand browse(m_Map, nullptr, qrl::CMapUtil::kBrowse, nullptr);
    m_Map->OnCommand(&browse, nullptr);
    platform::PumpMessages();
    // The overview is found as the manager's current tool. If another tool is current the cast
    // gives null, which is why callers assert the result before using it.
    auto* tool = dynamic_cast<qrl::CQuorlanNavigationSchemeUtility*>(m_App->GetWindowsManager()->GetCurrentUtility());
    if (tool) {
      // Forces a full paint now, because WindowPixel reads what is really on the window.
      InvalidateRect(tool->GetOverviewWnd()->GetHandle(), nullptr, TRUE);
      UpdateWindow(tool->GetOverviewWnd()->GetHandle());
    }
    return tool;
  }
  // Back to the main map, which stops the overview.
  void Close(qrl::CQuorlanNavigationSchemeUtility* tool) {
    // The message names the tool by its pointer. Callers take a fresh pointer from Open afterwards
    // instead of using the old one again.
    int64_t result = 0;
    m_App->GetUtilityManager()->RunMessage(u"StopUtility", nullptr, &result, Whole(tool));
    platform::PumpMessages();
  }

  // The bitmap is read through a memory canvas and detached again before the canvas goes, since
  // GDI lets a bitmap be selected into only one device context at a time. The mask keeps the three
  // colour bytes, so the result compares directly with the colour constants.
  static uint32_t ImagePixel(gnx::CBitmap* image, int x, int y) {
    gnx::CCanvas canvas;
    canvas.CreateMemoryCanvas();
    canvas.AssignBitmap(image);
    const uint32_t c = static_cast<uint32_t>(canvas.GetPixel(x, y)) & 0xFFFFFF;
    canvas.AssignBitmap(nullptr);
    return c;
  }
  // Draws into the given bitmap itself, not into a copy, so the mark remains after the canvas is
  // gone.
  static void MarkImage(gnx::CBitmap* image, int x, int y, int32_t color) {
    gnx::CCanvas canvas;
    canvas.CreateMemoryCanvas();
    canvas.AssignBitmap(image);
    canvas.SetPixel(x, y, color);
    canvas.AssignBitmap(nullptr);
  }
  // Takes client coordinates and reads the window's current pixels, so the window must have been
  // painted first. The device context is released before returning, as each GetDC requires.
  static uint32_t WindowPixel(gnx::CWindow* window, int x, int y) {
    const HDC dc = GetDC(window->GetHandle());
    const uint32_t c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window->GetHandle(), dc);
    return c;
  }
  // Where the rectangle lies on the overview, in its pixels.
  static RECT OnScreen(gnx::CQuorlanNavigationSchemeUtilityWnd* wnd) {
    RECT r{};
    int32_t x1, y1, x2, y2;
    wnd->m_Scaler->MapToScreen(wnd->m_VisibleRect.MinX, wnd->m_VisibleRect.MinY, x1, y1);
    wnd->m_Scaler->MapToScreen(wnd->m_VisibleRect.MaxX, wnd->m_VisibleRect.MaxY, x2, y2);
    // The corners are sorted because an axis may run the other way on the screen: the smaller map
    // y can land on the lower edge.
    r.left = std::min(x1, x2), r.right = std::max(x1, x2), r.top = std::min(y1, y2), r.bottom = std::max(y1, y2);
    return r;
  }
  // Finds the scheme on its own, by walking the town's sub-maps, so that the overview's choice can
  // be checked against it. Returns null if there are no sub-maps or none has the name.
  gnx::CMapView* Scheme() {
    gnx::CArray<gnx::CMapView>* subs = m_View->GetSubMapViews().Get();
    for (uint32_t i = 0; subs && i < subs->GetCount(); ++i)
      if (subs->GetAt(i)->GetName().IsEqual(demomap::kSchemeMap, true)) return subs->GetAt(i);
    return nullptr;
  }

  qrl::CMapUtil* m_Map = nullptr;
};

TEST_F(OverviewTest, ShowsTheSchemeWithTheMainMapsRectangleInExclusiveOr) {
  // Read before the overview opens, so the comparison is with the area the main map showed at that
  // moment.
  const gnx::TLongRect visible = m_Map->GetMapWnd()->GetMapper()->GetCanvas()->GetScaler()->GetVisibleBox();
  qrl::CQuorlanNavigationSchemeUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CQuorlanNavigationSchemeUtilityWnd* wnd = tool->GetOverviewWnd();
  ASSERT_TRUE(tool->IsActive());
  EXPECT_TRUE(SameRect(wnd->m_VisibleRect, visible)) << "it starts as the main map's visible area";
  gnx::CBitmap* image = m_Map->GetOverviewImage();
  ASSERT_TRUE(image && image->GetHandle() != 0);
  RECT client{};
  GetClientRect(wnd->GetHandle(), &client);
  EXPECT_EQ(image->GetWidth(), client.right);
  EXPECT_EQ(image->GetHeight(), client.bottom);
  EXPECT_EQ(m_Map->GetOverviewView(), Scheme());
  // Only the exact name makes a sub-map the scheme.
  gnx::CMapView* scheme = Scheme();
  ASSERT_NE(scheme, nullptr);
  // GetName hands back the name itself, so the assignment renames the sub-map. With no match the
  // lookup falls back to the main view; the name is then restored and the scheme must be found
  // again.
  scheme->GetName() = u"schememap";
  EXPECT_EQ(wnd->FindOverviewMapView(), m_View);
  scheme->GetName() = demomap::kSchemeMap;
  EXPECT_EQ(wnd->FindOverviewMapView(), scheme);

  // The scheme: districts and main streets on the overview's background, and no other
  // street of the town.
  int background = 0, districts = 0, mainStreets = 0, streets = 0;
  // Every second pixel is sampled in both directions, about a quarter of the image, and the limits
  // below count samples: 500 of them stand for roughly 2000 pixels.
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) {
      const uint32_t c = ImagePixel(image, x, y);
      background += c == 0xE7F3F7;
      districts += c == demomap::kDistrictFill;
      mainStreets += c == demomap::kMainStreetPen;
      streets += c == demomap::kStreetPen;
    }
  EXPECT_GT(background, 0);
  EXPECT_GT(districts, 500);
  EXPECT_GT(mainStreets, 20);
  EXPECT_EQ(streets, 0);

  // Inside the rectangle the image shows through in exclusive or; outside as it is.
  const RECT r = OnScreen(wnd);
  // The rectangle must be large enough for its centre to lie clear of the outline.
  ASSERT_GT(r.right - r.left, 10);
  ASSERT_GT(r.bottom - r.top, 10);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // On the plain background, for example, 0xE7F3F7 ^ 0x2E2E2E gives 0xC9DDD9.
  EXPECT_EQ(WindowPixel(wnd, cx, cy), ImagePixel(image, cx, cy) ^ 0x2E2E2E);
  // Only checked when there is room to the left; the rectangle may reach the edge of the overview.
  if (r.left > 4) {
    EXPECT_EQ(WindowPixel(wnd, r.left - 4, cy), ImagePixel(image, r.left - 4, cy));
  }
  EXPECT_EQ(WindowPixel(wnd, r.left, cy), 0u) << "the outline, in the canvas's pen colour";

  // A rectangle of 3 pixels or less: a 10-pixel cross at its corner instead.
  int32_t mx = (wnd->m_VisibleRect.MinX + wnd->m_VisibleRect.MaxX) / 2;
  int32_t my = (wnd->m_VisibleRect.MinY + wnd->m_VisibleRect.MaxY) / 2;
  // Shrunk to a single map point at its old centre, so both sides measure 0 pixels and the cross
  // is drawn.
  wnd->m_VisibleRect = gnx::TLongRect(mx, my, mx, my);
  int32_t px, py;
  wnd->m_Scaler->MapToScreen(mx, my, px, py);
  // The cast picks the overload that takes a CRect; null asks for no particular part.
  wnd->Refresh(true, static_cast<gnx::CRect*>(nullptr));
  UpdateWindow(wnd->GetHandle());
  // The cross reaches about 5 pixels each way from the point, so 4 to the right and 4 up are still
  // on its arms, while the diagonal point 4 and 4 away touches neither.
  EXPECT_EQ(WindowPixel(wnd, px + 4, py), 0u);
  EXPECT_EQ(WindowPixel(wnd, px, py - 4), 0u);
  EXPECT_EQ(WindowPixel(wnd, px + 4, py + 4), ImagePixel(image, px + 4, py + 4)) << "no fill";
  Close(tool);
}

// A tap keeps the rectangle's size, apart from rounding, and moves its centre to the tapped map
// point. The main map is checked only where the rectangle is small enough for it to follow.
TEST_F(OverviewTest, ATapRecentresTheRectangleAndMovesTheMainMap) {
  qrl::CQuorlanNavigationSchemeUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CQuorlanNavigationSchemeUtilityWnd* wnd = tool->GetOverviewWnd();
  // The main map keeps inside the town: it follows a rectangle smaller than the town;
  // one as large as the town or larger leaves it showing the whole town.
  struct TCase {
    gnx::TLongRect start;
    bool mainFollows;
  } const cases[] = {
      {wnd->m_VisibleRect, false},
      {gnx::TLongRect(0, 0, 400, 301), true},
      // Wider than 16 bits: the halves must not wrap.
      {gnx::TLongRect(-70000, -40000, 70000, 40000), false},
  };
  RECT client{};
  GetClientRect(wnd->GetHandle(), &client);
  for (const TCase& c : cases) {
    wnd->m_VisibleRect = c.start;
    const int tx = client.right / 3, ty = client.bottom / 3;
    // The tapped pixel is turned into map coordinates in place, by the window's own scaler, to
    // give the expected centre before the tap is sent.
    int32_t x = tx, y = ty;
    wnd->m_Scaler->ScreenToMapL(x, y);
    SendMessageW(wnd->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tx, ty));
    // The halves are truncated, so an odd side loses one unit: a height of 301 gives 150 on each
    // side of the tap, 300 in all. The width of 140000 gives 70000, more than 16 bits hold.
    const int32_t hw = (c.start.MaxX - c.start.MinX) / 2, hh = (c.start.MaxY - c.start.MinY) / 2;
    EXPECT_TRUE(SameRect(wnd->m_VisibleRect, gnx::TLongRect(x - hw, y - hh, x + hw, y + hh)))
        << c.start.MinX << " " << c.start.MaxX;
    if (!c.mainFollows) continue;
    // The main map was handed the rectangle: its centre is the tap.
    const gnx::TLongRect main = m_Map->GetMapWnd()->GetMapper()->GetCanvas()->GetScaler()->GetVisibleBox();
    // The main map need not land exactly on the tap, so a fiftieth of its shown width plus 2 units
    // is allowed: 400 wide gives a tolerance of 10.
    EXPECT_NEAR((main.MinX + main.MaxX) / 2.0, x, (main.MaxX - main.MinX) / 50.0 + 2);
    EXPECT_NEAR((main.MinY + main.MaxY) / 2.0, y, (main.MaxY - main.MinY) / 50.0 + 2);
  }
  Close(tool);
}

// The image is kept by the map window tool, not the overview, so it outlives Close and is there
// for the next Open. Reuse depends on both the size and the view.
TEST_F(OverviewTest, TheKeptImageIsReusedAtTheSameSizeForTheSameViewOnly) {
  // The scheme given other bounds than the town, so that its fit differs from the
  // main view's.
  gnx::CMapView* scheme = Scheme();
  ASSERT_NE(scheme, nullptr);
  // A reference to the scheme's own bounds, changed before the first Open so that the image is
  // drawn with them. A quarter is cut off at the minimum sides: 0 to 400 would become 100 to 400.
  gnx::CRect& bounds = scheme->GetBoundsRect();
  const int32_t w = bounds.GetMaxX() - bounds.GetMinX(), h = bounds.GetMaxY() - bounds.GetMinY();
  bounds.SetValue(bounds.GetMinX() + w / 4, bounds.GetMinY() + h / 4, bounds.GetMaxX(), bounds.GetMaxY(), true);

  qrl::CQuorlanNavigationSchemeUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CBitmap* image = m_Map->GetOverviewImage();
  ASSERT_TRUE(image && image->GetHandle() != 0);
  // The fit and the rectangle's place are saved from the opening that drew the image, to be
  // compared with the opening that reuses it.
  const gnx::TLongRect drawnFit = tool->GetOverviewWnd()->m_Scaler->GetVisibleBox();
  const RECT firstPlace = OnScreen(tool->GetOverviewWnd());
  // A mark only a redraw would wipe out.
  MarkImage(image, 1, 1, 0x123456);
  Close(tool);

  tool = Open();
  ASSERT_NE(tool, nullptr);
  // The same bitmap object alone would not prove reuse, since it could have been drawn over; the
  // mark below settles that.
  EXPECT_EQ(m_Map->GetOverviewImage(), image);
  EXPECT_EQ(ImagePixel(image, 1, 1), 0x123456u) << "the second open at the same size draws nothing";
  EXPECT_TRUE(SameRect(tool->GetOverviewWnd()->m_Scaler->GetVisibleBox(), drawnFit))
      << "the rectangle goes through the scaler the image was drawn with";
  const RECT again = OnScreen(tool->GetOverviewWnd());
  EXPECT_EQ(again.left, firstPlace.left);
  EXPECT_EQ(again.bottom, firstPlace.bottom);
  Close(tool);

  // Another map view: its own image, though the size is the same.
  gnx::CPackage* maps = Map()->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
  // The second object of the maps package serves as the other view; the cast and the assertion
  // guard against a package laid out differently.
  auto* region = dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(1));
  ASSERT_NE(region, nullptr);
  m_Map->ChangeMapView(region);
  tool = Open();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(m_Map->GetOverviewView(), region);
  EXPECT_NE(ImagePixel(m_Map->GetOverviewImage(), 1, 1), 0x123456u) << "redrawn";
  // The scaler must change together with the image, or the rectangle would be placed by the old
  // view's fit.
  EXPECT_FALSE(SameRect(tool->GetOverviewWnd()->m_Scaler->GetVisibleBox(), drawnFit));
  Close(tool);
}

}  // namespace
}  // namespace shelltest
