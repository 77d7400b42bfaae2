// A frame with a client area of 240 x 300 and a recording bar: the bar answers a fixed
// size to CalcDynamicLayout and records the mode of each call.
#pragma once

#include <vector>

#include "forms_fixture.h"
#include "gnxforms/control_bar.h"
#include "gnxforms/frame_window.h"
#include "gnxgraphics/rect.h"

namespace frametest {

class CTestBar : public gnx::CControlBar {
 public:
  gnx::CSize CalcDynamicLayout(int, uint32_t mode) override {
    m_Modes.push_back(mode);
    return m_Size;
  }
  // The window's rectangle in its parent's client coordinates.
  RECT Place() const {
    RECT r{};
    ::GetWindowRect(GetHandle(), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(::GetParent(GetHandle()), &a);
    ::ScreenToClient(::GetParent(GetHandle()), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  gnx::CSize m_Size;
  std::vector<uint32_t> m_Modes;
};

class FrameTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    m_Frame = new gnx::CFrameWindow;
    const gnx::CRect rect(0, 0, 240, 300);
    ASSERT_TRUE(m_Frame->Create(u"Frame", &rect, gnx::kNoBorder));
    ::SetWindowPos(m_Frame->GetHandle(), 0, 0, 0, 240, 300, SWP_NOZORDER);
    ASSERT_EQ(m_Frame->GetClientWidth(), 240);
    ASSERT_EQ(m_Frame->GetClientHeight(), 300);
  }
  void TearDown() override {
    if (m_Frame && m_Frame->IsValidWindow()) m_Frame->DestroyWindow();
    m_Frame = nullptr;
    FormsTest::TearDown();
  }
  // A bar child of the frame with the bar style, id and fixed size; shown or not.
  // The window maps hold the bar; destroying its window frees it.
  static CTestBar* MakeBar(gnx::CWindow* parent, uint32_t barStyle, int id, int cx, int cy) {
    gnx::CPtr<CTestBar> bar(new CTestBar);
    bar->m_BarStyle = barStyle;
    bar->m_Size = gnx::CSize(cx, cy);
    const gnx::CRect none(0, 0, 0, 0);
    EXPECT_TRUE(bar->Create(u"Bar", &none, parent, id, gnx::kChildWindow, gnx::kNoBorder));
    bar->m_Modes.clear();
    return bar.Get();
  }
  CTestBar* AddBar(uint32_t barStyle, int id, int cx, int cy, bool visible = true) {
    CTestBar* bar = MakeBar(m_Frame.Get(), barStyle, id, cx, cy);
    if (!visible) ::ShowWindow(bar->GetHandle(), SW_HIDE);
    return bar;
  }
  // The pane: a plain child with the pane's id.
  HWND AddPane() {
    return CreateWindowExW(0, u"static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_Frame->GetHandle(),
                           static_cast<HMENU>(gnx::kFramePaneID), gnx::GetInstanceHandle(), nullptr);
  }
  static RECT PlaceOf(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(::GetParent(child), &a);
    ::ScreenToClient(::GetParent(child), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  gnx::CPtr<gnx::CFrameWindow> m_Frame;
};

}  // namespace frametest
