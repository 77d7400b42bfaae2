// Scroll bar state and the control's taps.
#include <gtest/gtest.h>

#include "../window_test_support.h"
#include "platform/controls.h"
#include "platform/scroll_bar.h"

namespace {

class ScrollBarTest : public wmtest::WindowTest {};

TEST_F(ScrollBarTest, PositionStaysWithinTheRangeLessThePage) {
  HWND w = wmtest::Make(u"W", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, FALSE), 90);  // max - page + 1
  struct Row {
    int set;
    int expect;
  } rows[] = {{-5, 0}, {45, 45}, {90, 90}, {91, 90}};
  for (const Row& r : rows) {
    SetScrollPos(w, SB_VERT, r.set, FALSE);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), r.expect) << r.set;
  }
  SCROLLINFO bad{20, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &bad));
  EXPECT_FALSE(GetScrollInfo(w, SB_CTL, &si));  // a window is no scroll-bar control
}

}  // namespace
