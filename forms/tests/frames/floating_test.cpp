// Floating frames and the frame's docking: the floating container's styles, closing and
// float status, the dock bars made on request, docking, re-docking, floating, showing a
// floating bar, and the docking layout through a dock state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnx/stream.h"
#include "gnxforms/dock_bar.h"
#include "gnxforms/dock_context.h"
#include "gnxforms/dock_state.h"
#include "gnxforms/mini_frame.h"
#include "platform/focus.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/message_queue.h"

namespace {

using gnx::CControlBar;
using gnx::CDockBar;
using gnx::CMiniDockFrameWindow;
using gnx::CPtr;
using frametest::CTestBar;

constexpr int kA = 101, kB = 102, kC = 103;

class FloatingTest : public frametest::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    m_Frame->EnableDocking(0xF000);
    m_A = AddDockable(kA, CControlBar::BarLeft, u"A");
    m_B = AddDockable(kB, CControlBar::BarTop, u"B");
    m_C = AddDockable(kC, CControlBar::BarTop, u"C");
  }
  CTestBar* AddDockable(int id, uint32_t style, const char16_t* text) {
    CTestBar* bar = AddBar(style, id, 40, 20);
    ::SetWindowTextW(bar->GetHandle(), text);
    bar->EnableDocking(0xF000);
    return bar;
  }
  CDockBar* Side(uint32_t id) { return static_cast<CDockBar*>(m_Frame->GetControlBar(id)); }
  // The bars of a dock bar by their texts, row breaks left out.
  static std::string Bars(CDockBar* dock) {
    std::string out;
    for (int i = 0; i < dock->GetDockedCount() * 4 + 8; ++i) {
      if (CControlBar* bar = dock->GetDockedControlBar(i)) {
        char16_t text[8] = {};
        ::GetWindowTextW(bar->GetHandle(), text, 8);
        out += static_cast<char>(text[0]);
      }
    }
    return out;
  }
  static bool Visible(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
  static HWND FloatingFrameOf(CControlBar* bar) {
    CDockBar* dock = bar->m_DockBar.Get();
    return dock && dock->m_Floating ? ::GetParent(dock->GetHandle()) : 0;
  }
  CTestBar* m_A = nullptr;
  CTestBar* m_B = nullptr;
  CTestBar* m_C = nullptr;
};

TEST_F(FloatingTest, FloatingFrameStyleAndDockBarFollowTheBarStyle) {
  const struct {
    uint32_t barStyle;
    uint32_t frameBits;     // low word of the frame's style
    uint32_t dockAlign;     // align bits of the floating dock bar
    bool multi;
  } cases[] = {
      {CControlBar::BarAlignTop, 0x3B00, CControlBar::BarAlignTop, false},
      {CControlBar::BarAlignLeft | CControlBar::BarSizeDynamic, 0x3300, CControlBar::BarAlignLeft, false},
      {CControlBar::BarAlignRight | CControlBar::BarFloatMulti, 0x3B00, CControlBar::BarAlignLeft, true},
      {CControlBar::BarAlignBottom, 0x3B00, CControlBar::BarAlignTop, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.barStyle);
    CMiniDockFrameWindow* floating = m_Frame->CreateFloatingFrame(c.barStyle);
    ASSERT_NE(floating, nullptr);
    const uint32_t style = floating->GetStyle();
    EXPECT_EQ(style & 0xFFFF, c.frameBits);
    EXPECT_EQ(style & 0x80C00000u, 0x80C00000u);  // popup with a caption
    EXPECT_EQ(style & 0x00040000u, 0x00040000u);  // sizing border from 0x0200
    EXPECT_EQ(floating->GetExtendedStyle() & 0x80u, 0x80u);
    EXPECT_EQ(::GetWindow(floating->GetHandle(), GW_OWNER), m_Frame->GetHandle());
    CDockBar& dock = floating->m_FloatDockBar;
    EXPECT_EQ(::GetParent(dock.GetHandle()), floating->GetHandle());
    EXPECT_EQ(::GetDlgCtrlID(dock.GetHandle()), 0xE81F);
    EXPECT_EQ(dock.m_BarStyle & 0xF000, c.dockAlign);
    EXPECT_EQ((dock.m_BarStyle & CControlBar::BarFloatMulti) != 0, c.multi);
    EXPECT_TRUE(dock.m_Floating);
    EXPECT_FALSE(dock.m_DockBarMark);
    EXPECT_EQ(floating->m_InRecalcLayout, 0);
    floating->DestroyWindow();
  }
}

TEST_F(FloatingTest, CloseHidesAndFloatStatusShowsEnablesAndAnswers) {
  m_Frame->FloatControlBar(m_B, gnx::CPoint(30, 40), CControlBar::BarAlignTop);
  const HWND floating = FloatingFrameOf(m_B);
  ASSERT_NE(floating, 0u);
  EXPECT_TRUE(Visible(floating));
  RECT r{};
  ::GetWindowRect(floating, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  // The caption comes from the floating dock bar's text after a layout.
  char16_t caption[16] = {};
  ::SetWindowTextW(m_B->m_DockBar->GetHandle(), u"Bars");
  gnx::CWindow::FromHandle(floating)->RecalcLayout(true);
  ::GetWindowTextW(floating, caption, 16);
  EXPECT_EQ(std::u16string(caption), u"Bars");

  ::SendMessageW(floating, WM_CLOSE, 0, 0);
  EXPECT_TRUE(::IsWindow(floating));
  EXPECT_FALSE(Visible(floating));
  EXPECT_EQ(m_B->m_DockBar->GetDockedVisibleCount(), 0);
  // Show and hide together: show wins; the query answers 1 for a frame that follows its owner.
  EXPECT_EQ(::SendMessageW(floating, gnx::kFloatStatusMessage, 0x3 | 0x40, 0), 1);
  EXPECT_TRUE(Visible(floating));
  ::SendMessageW(floating, gnx::kFloatStatusMessage, 0x20, 0);
  EXPECT_FALSE(::IsWindowEnabled(floating));
  ::SendMessageW(floating, gnx::kFloatStatusMessage, 0x10, 0);
  EXPECT_TRUE(::IsWindowEnabled(floating));
  // The frame's notification reaches its floating windows.
  m_Frame->NotifyFloatingWindows(gnx::kFloatHide);
  EXPECT_FALSE(Visible(floating));
  m_Frame->NotifyFloatingWindows(gnx::kFloatShow);
  EXPECT_TRUE(Visible(floating));
  // The owner does not answer the centre query: its own handle is the answer.
  EXPECT_EQ(static_cast<HWND>(::SendMessageW(floating, gnx::kQueryCenterWndMessage, 0, 0)), m_Frame->GetHandle());

  // A mini frame without 0x0100 ignores activation and answers the query with 0.
  CPtr<gnx::CMiniFrameWindow> plain(new gnx::CMiniFrameWindow);
  const gnx::CRect place(0, 0, 60, 40);
  ASSERT_TRUE(plain->CreateFrame(nullptr, u"Plain", WS_POPUP | 0x00C00000, &place, m_Frame.Get(), 0));
  EXPECT_EQ(::SendMessageW(plain->GetHandle(), gnx::kFloatStatusMessage, 0x4 | 0x40, 0), 0);
  EXPECT_EQ(plain->GetStyle() & 0x0100u, 0u);
  plain->DestroyWindow();
}

TEST_F(FloatingTest, EnableDockingMakesEachSideOnce) {
  auto count = [](gnx::CFrameWindow* frame) {
    std::string ids;
    for (uint32_t id : {0xE81Bu, 0xE81Eu, 0xE81Cu, 0xE81Du}) ids += frame->GetControlBar(id) ? '1' : '0';
    return ids + "/" + std::to_string(frame->m_ControlBars.GetCount());
  };
  EXPECT_EQ(count(m_Frame.Get()), "1111/7");
  m_Frame->EnableDocking(0xF000);
  EXPECT_EQ(count(m_Frame.Get()), "1111/7");

  const struct {
    uint32_t style;
    const char* sides;
  } cases[] = {{0x2000, "1000/1"}, {0x0000, "0000/0"}, {0x003F, "0000/0"}, {0x5000, "0011/2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    CPtr<gnx::CFrameWindow> frame(new gnx::CFrameWindow);
    const gnx::CRect rect(0, 0, 100, 100);
    ASSERT_TRUE(frame->Create(u"Other", &rect, gnx::kNoBorder));
    frame->EnableDocking(c.style);
    EXPECT_EQ(count(frame.Get()), c.sides);
    frame->DestroyWindow();
  }
}

TEST_F(FloatingTest, DockReDockFloatAndShowSequences) {
  // Docking by alignment: A to the left side, B and C to the top.
  m_Frame->DockControlBar(m_A);
  m_Frame->DockControlBar(m_B);
  m_Frame->DockControlBar(m_C, 0xE81Eu);
  EXPECT_EQ(Bars(Side(0xE81C)), "A");
  EXPECT_EQ(Bars(Side(0xE81B)), "B");
  EXPECT_EQ(Bars(Side(0xE81E)), "C");
  // Docked at once: the left side has taken its strip.
  EXPECT_GT(m_A->Place().right, 0);

  // A bar whose align bits name no single side has no dock bar: nothing happens.
  CTestBar* odd = AddDockable(104, 0x3000, u"D");
  m_Frame->DockControlBar(odd);
  EXPECT_EQ(odd->m_DockBar.Get(), nullptr);

  // Floating C leaves its placeholder in the bottom side; re-docking prefers it over
  // the top side that C's own style names.
  const gnx::CPoint at(50, 60);
  m_Frame->FloatControlBar(m_C, at, CControlBar::BarAlignTop);
  const HWND floating = FloatingFrameOf(m_C);
  ASSERT_NE(floating, 0u);
  EXPECT_TRUE(m_C->IsFloating());
  EXPECT_EQ(Bars(Side(0xE81E)), "");
  EXPECT_GT(Side(0xE81E)->FindBar(CDockBar::PlaceHolderOf(m_C)), 0);

  // Floating again with a matching side moves the same frame.
  m_Frame->FloatControlBar(m_C, gnx::CPoint(70, 80), CControlBar::BarAlignTop);
  EXPECT_EQ(FloatingFrameOf(m_C), floating);
  RECT r{};
  ::GetWindowRect(floating, &r);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.top, 80);

  // Hiding the only bar of a floating frame hides the frame; showing brings it back.
  m_Frame->ShowControlBar(m_C, false, false);
  EXPECT_FALSE(Visible(floating));
  m_Frame->ShowControlBar(m_C, true, false);
  EXPECT_TRUE(Visible(floating));

  m_C->m_BarStyle = (m_C->m_BarStyle & ~0xF000u) | CControlBar::BarAlignTop;
  m_Frame->ReDockControlBar(m_C);
  EXPECT_EQ(Bars(Side(0xE81E)), "C");
  EXPECT_FALSE(m_C->IsFloating());
  // The emptied floating frame went with the bar's leaving.
  EXPECT_FALSE(::IsWindow(floating));

  // CanDock: a rectangle over the left side finds it; one far away finds none.
  RECT left{};
  ::GetWindowRect(Side(0xE81C)->GetHandle(), &left);
  CDockBar* found = nullptr;
  const gnx::CRect over(static_cast<int16_t>(left.left), static_cast<int16_t>(left.top + 30),
                        static_cast<int16_t>(left.left + 5), static_cast<int16_t>(left.top + 35));
  EXPECT_EQ(m_Frame->CanDock(over, 0xF000, &found), CControlBar::BarAlignLeft);
  EXPECT_EQ(found, Side(0xE81C));
  EXPECT_EQ(m_Frame->CanDock(gnx::CRect(5000, 5000, 5010, 5010), 0xF000, &found), 0u);
  EXPECT_EQ(found, nullptr);
}

TEST_F(FloatingTest, DockStateRoundTripRestoresThePlaces) {
  m_Frame->DockControlBar(m_A);
  m_Frame->DockControlBar(m_B);
  m_Frame->FloatControlBar(m_C, gnx::CPoint(120, 90), CControlBar::BarAlignTop);
  ASSERT_TRUE(m_C->IsFloating());

  gnx::CStream stream;
  {
    gnx::CDockState state;
    m_Frame->GetDockState(state);
    EXPECT_GT(state.m_BarInfos.GetCount(), 3u);
    ASSERT_TRUE(state.SaveState(&stream));
  }
  // Everything to the bottom side.
  for (CTestBar* bar : {m_A, m_B, m_C}) m_Frame->DockControlBar(bar, 0xE81Eu);
  ASSERT_EQ(Bars(Side(0xE81E)), "ABC");

  stream.Seek(0);
  gnx::CDockState loaded;
  ASSERT_TRUE(loaded.LoadState(&stream));
  m_Frame->SetDockState(loaded);
  m_Frame->RecalcLayout(true);
  EXPECT_EQ(Bars(Side(0xE81C)), "A");
  EXPECT_EQ(Bars(Side(0xE81B)), "B");
  EXPECT_EQ(Bars(Side(0xE81E)), "");
  ASSERT_TRUE(m_C->IsFloating());
  const HWND floating = FloatingFrameOf(m_C);
  EXPECT_TRUE(Visible(floating));
  RECT r{};
  ::GetWindowRect(floating, &r);
  EXPECT_NEAR(r.left, 120, 8);

  // An empty state only marks a pending layout.
  CPtr<gnx::CFrameWindow> bare(new gnx::CFrameWindow);
  const gnx::CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(bare->Create(u"Bare", &rect, gnx::kNoBorder));
  gnx::CDockState empty;
  bare->GetDockState(empty);
  EXPECT_EQ(empty.m_BarInfos.GetCount(), 0u);
  bare->m_IdleFlags = 0;
  bare->SetDockState(empty);
  EXPECT_EQ(bare->m_IdleFlags & gnx::CFrameWindow::kIdleLayout, gnx::CFrameWindow::kIdleLayout);
  bare->DestroyWindow();
}

// The drag loop, scripted with injected input read inside the loop.
class DragTest : public FloatingTest {
 public:
  void TearDown() override {
    platform::SetIdleHook({});
    FloatingTest::TearDown();
  }
  // Each idle turn of the loop runs the next step; the last one ends the script.
  static void Script(std::vector<std::function<void()>> steps) {
    auto next = std::make_shared<size_t>(0);
    platform::SetIdleHook([steps = std::move(steps), next] {
      if (*next >= steps.size()) return false;
      steps[(*next)++]();
      return true;
    });
  }
  // Paints what is pending, as a loop does when it starts.
  static void Paint() {
    MSG message{};
    while (::PeekMessageW(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&message);
  }
  // Screen pixels along a band that a feedback frame around the bar would cross.
  static std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> out;
    const HDC dc = ::GetDC(0);
    for (int y = 0; y < 200; y += 3)
      for (int x = 0; x < 240; x += 3) out.push_back(::GetPixel(dc, x, y));
    ::ReleaseDC(0, dc);
    return out;
  }
};

TEST_F(DragTest, EscapeRestoresBarAndScreenAndReleaseFloats) {
  m_Frame->DockControlBar(m_B);
  const RECT before = m_B->Place();
  Paint();
  const std::vector<COLORREF> screen = Pixels();
  bool drawn = false;
  Script({[] { platform::InjectStylusMove(120, 150); },
          [&] { drawn = Pixels() != screen; platform::InjectKey(VK_ESCAPE); }});
  m_B->m_DockContext->StartDrag(gnx::CPoint(10, 5));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(Pixels(), screen);
  EXPECT_EQ(::GetCapture(), 0u);
  EXPECT_EQ(m_B->m_DockBar.Get(), Side(0xE81B));
  EXPECT_EQ(m_B->Place().left, before.left);
  EXPECT_EQ(m_B->Place().top, before.top);

  // Released over no side: a horizontal bar floats top-aligned at its floating rectangle.
  Script({[] { platform::InjectStylusMove(130, 160); }, [] { platform::InjectStylusUp(130, 160); }});
  m_B->m_DockContext->StartDrag(gnx::CPoint(10, 5));
  ASSERT_TRUE(m_B->IsFloating());
  gnx::CDockContext* context = m_B->m_DockContext.Get();
  EXPECT_EQ(context->m_MRUFloatStyle & 0xF000u, CControlBar::BarAlignTop);
  RECT frame{};
  ::GetWindowRect(FloatingFrameOf(m_B), &frame);
  EXPECT_EQ(frame.left, context->m_MRUFloatPos.GetX());
  EXPECT_EQ(frame.top, context->m_MRUFloatPos.GetY());
  EXPECT_EQ(Pixels().size(), screen.size());
}

TEST_F(DragTest, RefusedWhenCapturedAndQuitEndsTheOuterLoop) {
  m_Frame->DockControlBar(m_B);
  Paint();
  const std::vector<COLORREF> screen = Pixels();
  ::SetCapture(m_A->GetHandle());
  m_B->m_DockContext->StartDrag(gnx::CPoint(10, 5));
  EXPECT_EQ(m_B->m_DockBar.Get(), Side(0xE81B));
  EXPECT_EQ(::GetCapture(), m_A->GetHandle());
  EXPECT_EQ(Pixels(), screen);
  ::ReleaseCapture();

  // A quit request read inside the loop ends it and is read again outside.
  Script({[] { ::PostQuitMessage(7); }});
  m_B->m_DockContext->StartDrag(gnx::CPoint(10, 5));
  EXPECT_EQ(m_B->m_DockBar.Get(), Side(0xE81B));
  EXPECT_EQ(Pixels(), screen);
  MSG message{};
  EXPECT_EQ(::GetMessageW(&message, 0, 0, 0), 0);
  EXPECT_EQ(message.wParam, 7u);
}

TEST_F(DragTest, ToggleDockingFloatsAtTheStartAndComesBack) {
  m_Frame->DockControlBar(m_B);
  gnx::CDockContext* context = m_B->m_DockContext.Get();
  // Never floated: the initial floating position (0, 0).
  context->ToggleDocking();
  ASSERT_TRUE(m_B->IsFloating());
  RECT frame{};
  ::GetWindowRect(FloatingFrameOf(m_B), &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  // With no remembered dock bar the frame chooses one (its placeholder's).
  context->m_MRUDockID = 0;
  context->ToggleDocking();
  EXPECT_FALSE(m_B->IsFloating());
  EXPECT_EQ(m_B->m_DockBar.Get(), Side(0xE81B));
}

TEST_F(DragTest, ResizeCommitsTheWidthAndFloatsDynamically) {
  m_Frame->FloatControlBar(m_B, gnx::CPoint(40, 50), CControlBar::BarAlignTop);
  ASSERT_TRUE(m_B->IsFloating());
  m_B->m_Modes.clear();
  Script({[] { platform::InjectStylusMove(100, 60); }, [] { platform::InjectStylusUp(100, 60); }});
  m_B->m_DockContext->StartResize(11, gnx::CPoint(90, 60));
  EXPECT_EQ(::GetCapture(), 0u);
  ASSERT_FALSE(m_B->m_Modes.empty());
  EXPECT_EQ(m_B->m_Modes.front(), CControlBar::LayoutHorz | CControlBar::LayoutMRUWidth);
  bool committed = false;
  for (uint32_t mode : m_B->m_Modes) committed |= mode == (CControlBar::LayoutHorz | CControlBar::LayoutCommit);
  EXPECT_TRUE(committed);
  ASSERT_TRUE(m_B->IsFloating());
  EXPECT_EQ(m_B->m_DockBar->m_BarStyle & 0xF000u, CControlBar::BarAlignTop);
}

}  // namespace
