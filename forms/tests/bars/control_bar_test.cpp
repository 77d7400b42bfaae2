// The control bar's own rules: fixed layouts, the border translation at creation, the
// inner rectangle, the state part, the status-text record and the borders drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnx/stream.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/window_dc.h"
#include "platform/gdi/sys_color.h"

namespace {

using gnx::CControlBar;
using gnx::CPtr;
using gnx::CRect;
using gnx::CSize;

// A bar whose window part reports a saved state, so its own part is written.
class CStateBar : public CControlBar {
 public:
  bool SaveState(gnx::CStream* stream) override {
    WriteBarState(stream);
    return true;
  }
};

class ControlBarTest : public frametest::FrameTest {};

TEST_F(ControlBarTest, FixedLayouts) {
  CPtr<CControlBar> bar(new CControlBar);
  struct Case {
    bool stretch, horz;
    int cx, cy;
  };
  for (const Case& c : {Case{true, true, 32767, 0}, Case{true, false, 0, 32767}, Case{false, true, 0, 0},
                        Case{false, false, 0, 0}}) {
    const CSize fixed = bar->CalcFixedLayout(c.stretch, c.horz);
    EXPECT_EQ(fixed.GetWidth(), c.cx);
    EXPECT_EQ(fixed.GetHeight(), c.cy);
    const uint32_t mode = (c.stretch ? CControlBar::LayoutStretch : 0) | (c.horz ? CControlBar::LayoutHorz : 0);
    const CSize dynamic = bar->CalcDynamicLayout(123, mode);
    EXPECT_EQ(dynamic.GetWidth(), c.cx);
    EXPECT_EQ(dynamic.GetHeight(), c.cy);
  }
}

TEST_F(ControlBarTest, SideStylesBecomeThreeDimensionalBordersAtCreation) {
  struct Case {
    uint32_t before, after;
  };
  const Case cases[] = {
      {CControlBar::BarTop, 0x2280},
      {CControlBar::BarBottom, 0x8880},
      {CControlBar::BarLeft, 0x1A80},
      {CControlBar::BarRight, 0x4A80},
      {CControlBar::BarTop | CControlBar::BarBorder3D, 0x2880},  // already 3D: left alone
      {CControlBar::BarAlignTop, 0x2000},                         // no side style: left alone
      {CControlBar::BarTop | CControlBar::BarGripper, 0x00402280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    frametest::CTestBar* bar = AddBar(c.before, 1, 10, 10);
    EXPECT_EQ(bar->GetBarStyle(), c.after);
    EXPECT_TRUE(bar->GetStyle() & 0x04000000);  // clips its siblings
    bar->DestroyWindow();
  }
}

TEST_F(ControlBarTest, InsideRectangle) {
  CPtr<CControlBar> bar(new CControlBar);
  bar->SetBorders(6, 1, 5, 2);
  struct Case {
    uint32_t style;
    bool horz;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {0, true, 6, 1, 95, 48},
      {0, false, 1, 6, 98, 45},
      {CControlBar::BarBorderAny, true, 8, 2, 93, 47},
      {CControlBar::BarGripper, true, 13, 1, 95, 48},
      {CControlBar::BarGripper, false, 1, 13, 98, 45},
      {CControlBar::BarGripper | CControlBar::BarFloating, false, 1, 6, 98, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    bar->SetBarStyle(c.style);
    CRect r(0, 0, 100, 50);
    bar->CalcInsideRect(r, c.horz);
    EXPECT_EQ(r.GetMinX(), c.left);
    EXPECT_EQ(r.GetMinY(), c.top);
    EXPECT_EQ(r.GetMaxX(), c.right);
    EXPECT_EQ(r.GetMaxY(), c.bottom);
  }
}

TEST_F(ControlBarTest, StatePartIsFortyTwoBytesInFieldOrder) {
  CPtr<CStateBar> bar(new CStateBar);
  bar->SetBorders(1, 3, 2, 4);
  bar->m_DefaultGap = 5;
  bar->m_MRUWidth = 0x1234;
  bar->m_DockBarMark = true;
  ASSERT_TRUE(bar->AllocElements(2, 8));
  bar->m_StateFlags = CControlBar::StateDelayShow;
  bar->m_BarStyle = 0x00402280;
  bar->m_DockStyle = 0xF000;
  gnx::CStream stream;
  ASSERT_TRUE(bar->SaveState(&stream));
  const std::vector<uint8_t> golden = {
      1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0x34, 0x12, 0, 0, 1,
      2, 0, 0, 0, 2, 0, 0, 0, 0x80, 0x22, 0x40, 0, 0, 0xF0, 0, 0,
      0,  // a bar without a window is not visible
  };
  ASSERT_EQ(stream.GetSize(), golden.size());
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + golden.size()), std::vector<uint8_t>(golden));

  // Read back into another bar; the stored element count leaves its block alone.
  CPtr<CControlBar> other(new CControlBar);
  stream.Seek(0);
  EXPECT_TRUE(other->LoadState(&stream));
  EXPECT_EQ(other->m_LeftBorder, 1);
  EXPECT_EQ(other->m_RightBorder, 2);
  EXPECT_EQ(other->m_TopBorder, 3);
  EXPECT_EQ(other->m_BottomBorder, 4);
  EXPECT_EQ(other->m_DefaultGap, 5);
  EXPECT_EQ(other->m_MRUWidth, 0x1234u);
  EXPECT_TRUE(other->m_DockBarMark);
  EXPECT_EQ(other->m_ElementCount, 0);
  EXPECT_EQ(other->m_Elements, nullptr);
  EXPECT_EQ(other->m_StateFlags, CControlBar::StateDelayShow);
  EXPECT_EQ(other->m_BarStyle, 0x00402280u);
  EXPECT_EQ(other->m_DockStyle, 0xF000u);
  EXPECT_FALSE(other->m_SavedVisible);

  // Every shorter stream is refused and changes nothing.
  for (uint32_t size = 0; size < golden.size(); ++size) {
    gnx::CStream cut;
    cut.Write(golden.data(), size);
    cut.Seek(0);
    CPtr<CControlBar> fresh(new CControlBar);
    EXPECT_FALSE(fresh->LoadState(&cut));
    EXPECT_EQ(fresh->m_LeftBorder, 6);
    EXPECT_EQ(fresh->m_MRUWidth, 32767u);
    fresh.Remove();
  }
  // The window core's part reports false, so a plain bar writes nothing.
  gnx::CStream none;
  EXPECT_FALSE(other->SaveState(&none));
  EXPECT_EQ(none.GetSize(), 0u);
  bar.Remove();
  other.Remove();
}

TEST_F(ControlBarTest, StatusTextIsSentOnceAndTakenBack) {
  frametest::CTestBar* bar = AddBar(CControlBar::BarAlignBottom, 1, 10, 10);
  EXPECT_EQ(bar->SetStatusText(-1), 0);
  EXPECT_EQ(bar->SetStatusText(7), 1);
  EXPECT_EQ(CControlBar::GetLastStatusBar(), bar);
  EXPECT_EQ(CControlBar::GetLastStatusId(), 7);
  EXPECT_EQ(bar->m_StateFlags & CControlBar::StateStatusSet, CControlBar::StateStatusSet);
  // The same hit again sends nothing; another one does.
  EXPECT_EQ(bar->SetStatusText(7), 0);
  EXPECT_EQ(bar->SetStatusText(8), 1);
  EXPECT_EQ(bar->SetStatusText(-1), 1);
  EXPECT_EQ(CControlBar::GetLastStatusBar(), nullptr);
  EXPECT_EQ(bar->m_StateFlags & CControlBar::StateStatusSet, 0u);
  // A bar that goes while it shows the text takes it back.
  EXPECT_EQ(bar->SetStatusText(9), 1);
  bar->DestroyWindow();
  EXPECT_EQ(CControlBar::GetLastStatusBar(), nullptr);
}

TEST_F(ControlBarTest, BordersAndGripperAreDrawnInsideTheClientArea) {
  frametest::CTestBar* bar = AddBar(CControlBar::BarTop | CControlBar::BarGripper, 1, 60, 20);
  m_Frame->RecalcLayout(false);
  ASSERT_EQ(bar->GetClientWidth(), 60);
  const HDC dc = ::GetDC(bar->GetHandle());
  gnx::CCanvas canvas;
  canvas.AttachToDevice(dc, false, false, false);
  gnx::FillSolidRect(&canvas, 0, 0, 60, 20, 0x00FFFFFF);
  CRect rect(0, 0, 60, 20);
  bar->DrawBorders(&canvas, rect);
  // A top border: shadow at row 0, highlight at row 1; the rectangle loses one row.
  EXPECT_EQ(rect.GetMinY(), 1);
  EXPECT_EQ(rect.GetMaxY(), 20);
  EXPECT_EQ(::GetPixel(dc, 10, 0), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(::GetPixel(dc, 10, 1), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(::GetPixel(dc, 10, 5), 0x00FFFFFFu);
  bar->DrawGripper(&canvas, rect);
  // The gripper: highlight on its left edge at x 2, shadow right of its 3 pixels.
  EXPECT_EQ(::GetPixel(dc, 2, 5), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(::GetPixel(dc, 4, 5), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(::GetPixel(dc, 8, 5), 0x00FFFFFFu);
  canvas.Release(false);
  ::ReleaseDC(bar->GetHandle(), dc);
}

}  // namespace
