// The size-parent pass over a frame's bars and pane: strips in child order, delayed
// showing, query passes, stretching, the frame that snaps to its bars, and the bar
// toggles.
#include <gtest/gtest.h>

#include <string>

#include "frames/frame_fixture.h"
#include "gnxforms/cmd_ui.h"

namespace {

using frametest::CTestBar;
using gnx::CControlBar;

constexpr uint32_t kTop = CControlBar::BarAlignTop;
constexpr uint32_t kBottom = CControlBar::BarAlignBottom;
constexpr uint32_t kLeft = CControlBar::BarAlignLeft;
constexpr uint32_t kShow = CControlBar::StateDelayShow;
constexpr uint32_t kHide = CControlBar::StateDelayHide;

// RECT has no equality operator, so rectangles are compared as text in the order left, top, right,
// bottom, and a mismatch prints both whole.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class FrameLayoutTest : public frametest::FrameTest {};

// In a real pass each aligned bar cuts its strip off what is still free of the 240 x 300 client
// area, and the pane gets the rest. A 26 high top bar and a 20 high bottom bar leave the pane 0,26
// to 240,280.
TEST_F(FrameLayoutTest, BarsTakeStripsInChildOrder) {
  struct Case {
    const char* name;
    uint32_t style;  // the first bar's; the second is a bottom bar of 100 x 20
    int cx;
    bool visible;
    uint32_t delay;
    uint32_t pass;  // 0 real, 1 query
    bool stretch;
    const char* first;
    const char* second;
    const char* pane;   // real passes
    // Starts as an empty rectangle. Without stretching it comes back as the size the bars need:
    // widths 100 and 100 give 100, heights 26 and 20 give 46. With stretching it is the area left
    // free.
    const char* param;  // query passes
    // A query leaves the delayed request pending, a real pass carries it out and clears it.
    uint32_t delayAfter;
    bool visibleAfter;
    // The modes the first bar was asked with in this pass; empty when the pass skips the bar
    // without asking for its size.
    std::vector<uint32_t> modes;
  };
  // Order shows in the "left" case: the bar takes columns 0 to 100 first, so the bottom bar starts
  // at 100 and ends at 200. A 300 wide bar is cut to the 240 that are free.
  const Case cases[] = {
      {"top and bottom", kTop, 100, true, 0, 0, false, "0,0,100,26", "0,280,100,300", "0,26,240,280", "", 0, true,
       {0x0A}},
      {"stretched", kTop, 100, true, 0, 0, true, "0,0,100,26", "0,280,100,300", "0,26,240,280", "", 0, true,
       {0x0B}},
      {"cut to the free width", kTop, 300, true, 0, 0, false, "0,0,240,26", "0,280,100,300", "0,26,240,280", "",
       0, true, {0x0A}},
      {"no alignment", 0, 100, true, 0, 0, false, "0,0,0,0", "0,280,100,300", "0,0,240,280", "", 0, true, {}},
      {"hidden", kTop, 100, false, 0, 0, false, "0,0,0,0", "0,280,100,300", "0,0,240,280", "", 0, false, {}},
      {"left", kLeft, 100, true, 0, 0, false, "0,0,100,26", "100,280,200,300", "100,0,240,280", "", 0, true,
       {0x10}},
      {"dynamic floating", kTop | CControlBar::BarSizeDynamic | CControlBar::BarFloating, 100, true, 0, 0, false,
       "0,0,100,26", "0,280,100,300", "0,26,240,280", "", 0, true, {0x06}},
      {"query, delayed show", kTop, 100, false, kShow, 1, false, "0,0,0,0", "0,0,0,0", "0,0,10,10", "0,0,100,46",
       kShow, false, {0x0A}},
      {"real, delayed show", kTop, 100, false, kShow, 0, false, "0,0,100,26", "0,280,100,300", "0,26,240,280", "", 0,
       true, {0x0A}},
      {"query, delayed hide", kTop, 100, true, kHide, 1, false, "0,0,0,0", "0,0,0,0", "0,0,10,10", "0,0,100,20",
       kHide, true, {}},
      {"real, delayed hide", kTop, 100, true, kHide, 0, false, "0,0,0,0", "0,280,100,300", "0,0,240,280", "", 0,
       false, {}},
      {"query, stretched", kTop, 100, true, 0, 1, true, "0,0,0,0", "0,0,0,0", "0,0,10,10", "0,26,240,280", 0, true,
       {0x0B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestBar* first = AddBar(c.style, 1, c.cx, 26, c.visible);
    CTestBar* second = AddBar(kBottom, 2, 100, 20);
    const HWND pane = AddPane();
    // Written straight to the field, so the window's real visibility and the pending request
    // disagree when the pass starts.
    first->m_StateFlags = c.delay;
    RECT param{0, 0, 0, 0};
    // The id range takes in both bars, and the pane's id names the child that fills what they
    // leave.
    m_Frame->RepositionBars(0, 0xFFFF, gnx::kFramePaneID, c.pass, &param, nullptr, c.stretch);
    EXPECT_EQ(Text(first->Place()), c.first);
    EXPECT_EQ(Text(second->Place()), c.second);
    EXPECT_EQ(Text(PlaceOf(pane)), c.pane);
    if (c.pass == 1) { EXPECT_EQ(Text(param), c.param); }
    EXPECT_EQ(first->m_StateFlags, c.delayAfter);
    EXPECT_EQ((first->GetStyle() & WS_VISIBLE) != 0, c.visibleAfter);
    // IsVisible answers for the pending request before the window style: after a query with a
    // delayed show it is true although the window is still hidden, and with a delayed hide it is
    // false although the window still shows.
    EXPECT_EQ(first->IsVisible(), c.delayAfter == 0 ? c.visibleAfter : c.delayAfter == kShow);
    EXPECT_EQ(first->m_Modes, c.modes);
    // The children go before the next case, or their strips would be taken from its layout too.
    first->DestroyWindow();
    second->DestroyWindow();
    ::DestroyWindow(pane);
  }
}

TEST_F(FrameLayoutTest, ResizingLaysOutExceptWhenMinimised) {
  CTestBar* top = AddBar(kTop, 1, 100, 26);
  const HWND pane = AddPane();
  m_Frame->RecalcLayout(true);
  EXPECT_EQ(Text(PlaceOf(pane)), "0,26,240,300");
  // The frame's border rectangle stays free around the pane.
  m_Frame->m_BorderRect.SetValue(gnx::TLongRect(5, 6, 7, 8));
  ::SetWindowPos(m_Frame->GetHandle(), 0, 0, 0, 200, 250, SWP_NOMOVE | SWP_NOZORDER);
  // The bar's strip comes off first, then the border: left 5, top 26 + 6 = 32, right 200 - 7 =
  // 193, bottom 250 - 8 = 242.
  EXPECT_EQ(Text(PlaceOf(pane)), "5,32,193,242");
  ::MoveWindow(pane, 1, 1, 5, 5, FALSE);
  ::SendMessageW(m_Frame->GetHandle(), WM_SIZE, 1, 0);
  // WM_SIZE with 1 means minimised: the pane stays where it was put by hand.
  EXPECT_EQ(Text(PlaceOf(pane)), "1,1,6,6");
  ::SendMessageW(m_Frame->GetHandle(), WM_SIZE, 2, 0);
  // WM_SIZE with 2 means maximised and lays out again. The message carries a size of 0 x 0, so the
  // result shows that the layout measures the window itself.
  EXPECT_EQ(Text(PlaceOf(pane)), "5,32,193,242");
  // The border rectangle narrows the pane but does not shift the bar.
  EXPECT_EQ(Text(top->Place()), "0,0,100,26");
}

TEST_F(FrameLayoutTest, SnappingFrameEndsAtItsBarsPlusBorders) {
  gnx::CPtr<gnx::CFrameWindow> frame(new gnx::CFrameWindow);
  const gnx::CRect rect(10, 10, 250, 310);
  ASSERT_TRUE(frame->Create(u"Snap", &rect, gnx::kThinBorder));
  // What the window adds around its client area. The snapped size is checked against this, as the
  // border's width depends on the system.
  const int extraX = frame->GetWindowWidth() - frame->GetClientWidth();
  const int extraY = frame->GetWindowHeight() - frame->GetClientHeight();
  // Without a border the sums below would not show that it is added.
  ASSERT_GT(extraX, 0);
  // The second pair is a bar without extent: the frame then shrinks to its borders alone.
  for (const auto& [cx, cy] : {std::pair{100, 26}, std::pair{0, 0}}) {
    SCOPED_TRACE(cx);
    CTestBar* bar = MakeBar(frame.Get(), kTop, 1, cx, cy);
    // With this style bit RecalcLayout fits the window to its bars instead of fitting the bars to
    // the window.
    frame->ModifyStyle(0, 0x2000);
    frame->RecalcLayout(false);
    EXPECT_EQ(frame->GetWindowWidth(), cx + extraX);
    EXPECT_EQ(frame->GetWindowHeight(), cy + extraY);
    // Were the first bar to stay, the second round would still measure its 100 x 26.
    bar->DestroyWindow();
  }
  // TearDown destroys m_Frame alone, so this second frame has to be closed here.
  frame->DestroyWindow();
}

// The bar's id doubles as its menu command: the update sets the check from the bar's visibility,
// and WM_COMMAND flips that visibility and lays the frame out at once.
TEST_F(FrameLayoutTest, BarTogglesShowHideAndCheck) {
  const HWND pane = AddPane();
  for (const uint32_t id : {gnx::kFrameToolBarID, gnx::kFrameStatusBarID, gnx::kFrameBarID3}) {
    SCOPED_TRACE(id);
    CTestBar* bar = AddBar(kTop, static_cast<int>(id), 100, 26);
    m_Frame->RecalcLayout(false);
    EXPECT_EQ(m_Frame->GetControlBar(id), bar);
    EXPECT_EQ(Text(PlaceOf(pane)), "0,26,240,300");

    gnx::CPtr<gnx::CMenu> menu(new gnx::CMenu);
    ASSERT_TRUE(menu->CreatePopupMenu());
    ASSERT_TRUE(menu->AddMenu(MF_STRING, id, u"Bar"));
    gnx::CCmdUI ui;
    ui.m_Menu = menu;
    ui.m_ID = id;
    // A true result means the frame handled the update for this id.
    EXPECT_TRUE(ui.DoUpdate(m_Frame.Get(), 1));
    EXPECT_EQ(menu->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

    ::SendMessageW(m_Frame->GetHandle(), WM_COMMAND, id, 0);
    EXPECT_FALSE(bar->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(Text(PlaceOf(pane)), "0,0,240,300");
    EXPECT_TRUE(ui.DoUpdate(m_Frame.Get(), 1));
    EXPECT_EQ(menu->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, 0u);

    ::SendMessageW(m_Frame->GetHandle(), WM_COMMAND, id, 0);
    EXPECT_TRUE(bar->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(Text(PlaceOf(pane)), "0,26,240,300");
    bar->DestroyWindow();
    EXPECT_EQ(m_Frame->GetControlBar(id), nullptr);
    // The update object lets go of the menu before the menu is destroyed.
    ui.m_Menu = nullptr;
    menu->DestroyMenu();
  }
  // Without such a bar the update goes on routing and the command is not taken.
  gnx::CCmdUI ui;
  ui.m_ID = gnx::kFrameToolBarID;
  EXPECT_FALSE(ui.DoUpdate(m_Frame.Get(), 0));
  EXPECT_FALSE(m_Frame->OnBarCheck(gnx::kFrameToolBarID));
  EXPECT_EQ(m_Frame->GetControlBar(0), nullptr);
}

TEST_F(FrameLayoutTest, DelayedRequestsWaitForTheNextPassOrIdle) {
  CTestBar* top = AddBar(kTop, 1, 100, 26);
  const HWND pane = AddPane();
  m_Frame->RecalcLayout(false);
  // Hidden with delay: nothing moves until the idle update, which drops the layout.
  m_Frame->ShowControlBar(top, false, true);
  // The request is held in two places, the bar's state flags and the frame's idle flags, while the
  // window itself stays shown.
  EXPECT_TRUE(top->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(top->m_StateFlags, CControlBar::StateDelayHide);
  EXPECT_EQ(m_Frame->m_IdleFlags, 0xCu);
  ::SendMessageW(m_Frame->GetHandle(), gnx::kIdleUpdateCmdUI, 1, 0);
  EXPECT_EQ(m_Frame->m_IdleFlags, 0u);
  // The frame's idle update spends its own flags but leaves the bar's request pending, so the pane
  // keeps its place below the bar.
  EXPECT_EQ(Text(PlaceOf(pane)), "0,26,240,300");
  // The bar's own idle update carries out its delayed request at once.
  ::SendMessageW(top->GetHandle(), gnx::kIdleUpdateCmdUI, 1, 0);
  EXPECT_FALSE(top->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(top->m_StateFlags, 0u);
  // Asked to show a bar that is shown, DelayShow records nothing.
  m_Frame->ShowControlBar(top, true, false);
  // Shown again without delay, the bar has its 26 pixel strip back.
  EXPECT_EQ(Text(PlaceOf(pane)), "0,26,240,300");
  // A request recorded here would linger with nothing to change, so the flags have to stay 0.
  top->DelayShow(true);
  EXPECT_EQ(top->m_StateFlags, 0u);
}

}  // namespace
