// Sizer bars driven by injected stylus and keys on the driven clock: drags to the
// limits, cancels, the inverted tracker on the screen's pixels, and the cursors.
#include "gnxforms/sizer_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "layout/layout_fixture.h"
#include "platform/focus.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/input.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"

namespace {

using gnx::CSizerBar;
using gnx::TLongRect;
using gnx::testing::CLayoutOwner;
using gnx::testing::FitClient;
using gnx::testing::MakeControl;
using gnx::testing::PlaceOf;
using namespace gnx::layout;
using gnx::testing::Show;

class SizerBarTest : public gnx::testing::LayoutTest {
 protected:
  // Two to-fit lists that answer no size query, 80 and 100 wide, with a bar of 4 between
  // them, in a 200 x 100 client area.
  void MakeRow() {
    MakeTwo({Row(), ToFit(1, Packed(80, 0)), Splitter(10, 4), ToFit(2, Packed(100, 0)), End(), Last()});
  }
  // A list 80 wide, the bar, 60 pixels of the owner's own area and a rest list.
  void MakeRowWithGap() {
    MakeTwo({Row(), ToFit(1, Packed(80, 0)), Splitter(10, 4), ToFit(-1, Packed(60, 0)), Rest(2), End(),
             Last()});
  }
  // The same stacked: lists 40 and 30 high.
  void MakeColumn() {
    MakeTwo({Column(), ToFit(1, Packed(0, 40)), Splitter(10, 4), ToFit(2, Packed(0, 30)), End(), Last()});
  }
  // An owner laid out by the records, with lists A (1) and B (2) as its children.
  void MakeTwo(std::vector<gnx::TWinrect> records) {
    m_Owner = MakeOwner(std::move(records), 200, 100, [](HWND parent) {
      MakeControl(parent, u"A", 1);
      MakeControl(parent, u"B", 2);
    });
    Find();
  }
  void Find() {
    m_A = GetDlgItem(m_Owner->GetHandle(), 1);
    m_B = GetDlgItem(m_Owner->GetHandle(), 2);
    m_Bar = static_cast<CSizerBar*>(gnx::CWindow::FromHandle(GetDlgItem(m_Owner->GetHandle(), 10)));
    ASSERT_NE(m_Bar, nullptr);
    POINT origin{0, 0};
    ClientToScreen(m_Owner->GetHandle(), &origin);
    m_X = origin.x;
    m_Y = origin.y;
  }
  // Stylus events at owner client points, each read by the UI thread at once.
  void Down(int x, int y) {
    platform::InjectStylusDown(m_X + x, m_Y + y);
    platform::PumpMessages();
  }
  void MoveTo(int x, int y) {
    platform::InjectStylusMove(m_X + x, m_Y + y);
    platform::PumpMessages();
  }
  void Up(int x, int y) {
    platform::InjectStylusUp(m_X + x, m_Y + y);
    platform::PumpMessages();
  }
  std::string Places() {
    return Show(PlaceOf(m_A)) + " | " + Show(PlaceOf(m_Bar->GetHandle())) + " | " + Show(PlaceOf(m_B));
  }
  // A row of the screen's pixels through the owner's client area.
  std::vector<COLORREF> ScreenRow(int y) {
    std::vector<COLORREF> row;
    const HDC screen = GetDC(0);
    for (int x = 0; x < 200; ++x) row.push_back(GetPixel(screen, m_X + x, m_Y + y));
    ReleaseDC(0, screen);
    return row;
  }

  CLayoutOwner* m_Owner = nullptr;
  HWND m_A = 0, m_B = 0;
  CSizerBar* m_Bar = nullptr;
  int m_X = 0, m_Y = 0;
};

TEST_F(SizerBarTest, ADragStopsWhereEitherListIsSevenPixelsWide) {
  MakeRow();
  EXPECT_FALSE(m_Bar->IsHorizontal());
  EXPECT_EQ(Places(), "0,0,80,100 | 80,0,84,100 | 84,0,184,100");

  // The press 2 pixels into the bar: the bar's left edge may go down to 7 and its right
  // edge up to 184 - 7, so the stylus from 9 to 175 (bar coordinates -71 to 95).
  Down(82, 50);
  ASSERT_TRUE(m_Bar->IsDragging());
  EXPECT_EQ(GetCapture(), m_Bar->GetHandle());
  EXPECT_EQ(GetFocus(), m_Bar->GetHandle());
  EXPECT_EQ(Show(m_Bar->GetLimits()), "-71,57,95,43");
  MoveTo(-100, 60);
  EXPECT_EQ(m_Bar->GetTracker().MinX, m_X + 7);
  EXPECT_EQ(m_Bar->GetTracker().MinY, m_Y);  // only along the row
  Up(-100, 60);
  EXPECT_FALSE(m_Bar->IsDragging());
  EXPECT_EQ(GetCapture(), HWND{0});
  EXPECT_EQ(Places(), "0,0,7,100 | 7,0,11,100 | 11,0,184,100");

  Down(9, 50);
  MoveTo(500, 50);
  Up(500, 50);
  EXPECT_EQ(Places(), "0,0,173,100 | 173,0,177,100 | 177,0,184,100");

  // Both lists remember their dragged widths through a resize.
  FitClient(m_Owner->GetHandle(), 300, 80);
  EXPECT_EQ(Places(), "0,0,173,80 | 173,0,177,80 | 177,0,184,80");
}

TEST_F(SizerBarTest, CrossedLimitsHoldTheTrackerAtTheRightOne) {
  MakeRow();
  // The lists now ask for 150 each, more than the row has: the bar's left edge may go no
  // lower than 150 and its right edge no higher than 34; the right limit wins.
  m_Owner->m_Minimums = {{1, gnx::TSize(150, 7)}, {2, gnx::TSize(150, 7)}};
  Down(82, 50);
  EXPECT_EQ(m_Bar->GetLimits().MinX, 72);
  EXPECT_EQ(m_Bar->GetLimits().MaxX, -48);
  for (int x : {0, 60, 190}) {
    MoveTo(x, 50);
    EXPECT_EQ(m_Bar->GetTracker().MinX, m_X + 30) << x;
  }
  Up(190, 50);
  EXPECT_EQ(Places(), "0,0,30,100 | 30,0,34,100 | 34,0,184,100");
}

TEST_F(SizerBarTest, AHorizontalBarMovesOnlyUpAndDown) {
  MakeColumn();
  EXPECT_TRUE(m_Bar->IsHorizontal());
  EXPECT_EQ(Places(), "0,0,200,40 | 0,40,200,44 | 0,44,200,74");
  Down(100, 42);
  MoveTo(150, 60);
  EXPECT_EQ(m_Bar->GetTracker().MinX, m_X);
  EXPECT_EQ(m_Bar->GetTracker().MinY, m_Y + 58);
  Up(150, 60);
  EXPECT_EQ(Places(), "0,0,200,58 | 0,58,200,62 | 0,62,200,74");
}

TEST_F(SizerBarTest, ACancelledDragChangesNothingAndGivesTheFocusBack) {
  const std::vector<std::pair<const char*, std::function<void(CSizerBar*)>>> cancels = {
      {"escape",
       [](CSizerBar*) {
         platform::InjectKey(VK_ESCAPE);
         platform::PumpMessages();
       }},
      {"cancel mode", [](CSizerBar* bar) { SendMessageW(bar->GetHandle(), WM_CANCELMODE, 0, 0); }},
  };
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    MakeRowWithGap();
    SetFocus(m_B);
    platform::PumpMessages();
    const std::string before = Places();
    EXPECT_EQ(before, "0,0,80,100 | 80,0,84,100 | 144,0,200,100");
    const std::vector<COLORREF> pixels = ScreenRow(50);

    Down(82, 50);
    MoveTo(110, 50);
    // The tracker, 4 pixels from 108, inverts the owner's own area with the button-face
    // colour (the owner clips its children, so the controls show none of it).
    const std::vector<COLORREF> dragged = ScreenRow(50);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int x = 108; x < 112; ++x) EXPECT_EQ(dragged[x], (pixels[x] ^ face) & 0xFFFFFF) << x;
    EXPECT_EQ(dragged[107], pixels[107]);
    EXPECT_EQ(dragged[112], pixels[112]);

    cancel(m_Bar);
    EXPECT_FALSE(m_Bar->IsDragging());
    EXPECT_EQ(GetCapture(), HWND{0});
    EXPECT_EQ(GetFocus(), m_B);
    EXPECT_EQ(ScreenRow(50), pixels);
    Up(110, 50);  // no drag any more
    EXPECT_EQ(Places(), before);
    DropLastOwner();
  }
}

TEST_F(SizerBarTest, TheCursorShowsTheDirectionOfTheDrag) {
  for (const bool row : {true, false}) {
    SCOPED_TRACE(row ? "row" : "column");
    row ? MakeRow() : MakeColumn();
    const HWND bar = m_Bar->GetHandle();
    SetCursor(0);
    SendMessageW(bar, WM_SETCURSOR, bar, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(0, row ? IDC_SIZEWE : IDC_SIZENS));
    DropLastOwner();
  }
}

}  // namespace
