// The tool bar and status bar wrappers on the platform's real controls: button records
// by index, resources found in the loaded modules, rectangles and texts.
#include "gnxforms/bars.h"

#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/libraries.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

class BarsTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    m_Parent = new CWindow;
    const CRect top(0, 0, 240, 200);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  }
  void TearDown() override {
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
  }
  CPtr<CWindow> m_Parent;
};

TEST_F(BarsTest, ToolBarsTakeButtonRecordsFromEitherCreate) {
  const CRect place(0, 0, 200, 30);
  // The two Create overloads must give the same bar, so each runs through every check below. The
  // bar is destroyed at the end of a round, before the next is made under the same id.
  for (const bool byHandle : {false, true}) {
    SCOPED_TRACE(byHandle ? "parent handle" : "parent object");
    CPtr<gnx::CToolBarCtrl> bar(new gnx::CToolBarCtrl);
    ASSERT_TRUE(byHandle ? bar->Create(&place, m_Parent->GetHandle(), 4, gnx::kNoBorder)
                         : bar->Create(&place, m_Parent.Get(), 4, gnx::kNoBorder));
    // The border kind 0 takes WS_BORDER off the wrapper's style.
    EXPECT_EQ(bar->GetStyle() & 0xFF7FFFFFu, 0x50000121u);
    // No size call by the caller: the records go in as they are.
    int data = 0;
    EXPECT_TRUE(bar->AddButton(0, 10, TBSTATE_ENABLED, TBSTYLE_BUTTON, nullptr, -1));
    EXPECT_TRUE(bar->AddButton(1, 11, TBSTATE_ENABLED, TBSTYLE_CHECK, nullptr, -1));
    // Inserting at index 1 pushes command 11 on to index 2; the order is now 10, 12, 11. Each
    // field has a value of its own, so a mix-up between two of them shows in the reads below.
    EXPECT_TRUE(bar->InsertButton(1, 7, 12, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_BUTTON, &data, 3));
    EXPECT_EQ(bar->GetButtonCount(), 3);
    EXPECT_EQ(bar->GetButtonData(1), reinterpret_cast<uintptr_t>(&data));
    EXPECT_EQ(bar->GetButtonString(1), 3);
    EXPECT_EQ(bar->GetButtonBitmap(1), 7);
    EXPECT_EQ(bar->GetButtonCommand(1), 12);
    EXPECT_EQ(bar->GetButtonState(1), TBSTATE_ENABLED | TBSTATE_CHECKED);
    EXPECT_EQ(bar->GetButtonCommand(2), 11);  // appended after the last
    EXPECT_EQ(bar->GetButtonStyle(2), TBSTYLE_CHECK);
    EXPECT_EQ(bar->CommandToIndex(11), 2u);
    // These two calls take a command id, while the GetButton calls above take an index: 12 is the
    // button at index 1.
    EXPECT_TRUE(bar->IsButtonChecked(12));
    EXPECT_TRUE(bar->CheckButton(10, true));
    EXPECT_TRUE(bar->IsButtonChecked(10));

    CRect rect(1, 2, 3, 4);
    EXPECT_TRUE(bar->GetItemRect(1, &rect));
    EXPECT_EQ(rect.GetMinX(), platform::kDefaultButtonWidth);
    // GetRect looks the button up by command and GetItemRect by index. Command 11 is at index 2,
    // so its left edge lies two button widths in.
    EXPECT_TRUE(bar->GetRect(11, &rect));
    EXPECT_EQ(rect.GetMinX(), 2 * platform::kDefaultButtonWidth);
    CRect untouched(1, 2, 3, 4);
    // Index 3 equals the count. A failed call must leave the caller's rectangle alone, which the
    // odd starting values make visible.
    EXPECT_FALSE(bar->GetItemRect(3, &untouched));
    EXPECT_EQ(untouched.GetMinX(), 1);
    EXPECT_EQ(untouched.GetMaxY(), 4);
    // Three pixels past the first button's right edge, so the hit is index 1.
    gnx::CPoint on(static_cast<TCoord>(platform::kDefaultButtonWidth + 3), 3);
    EXPECT_EQ(bar->HitTest(&on), 1);
    // Sets the least and the greatest width. The button at index 1 then starts at 30, the width of
    // the one before it.
    EXPECT_TRUE(bar->SetButtonWidth(30, 40));
    EXPECT_TRUE(bar->GetItemRect(1, &rect));
    EXPECT_EQ(rect.GetMinX(), 30);
    bar->DestroyWindow();
  }
}

TEST_F(BarsTest, ModuleZeroFindsTheModuleThatHoldsTheResource) {
  CPtr<gnx::CToolBarCtrl> bar(new gnx::CToolBarCtrl);
  const CRect place(0, 0, 200, 30);
  ASSERT_TRUE(bar->Create(&place, m_Parent.Get(), 4, gnx::kNoBorder));
  // The test program holds bitmap 301 and string 40; nothing holds 999 or 4000.
  EXPECT_EQ(bar->AddBitmap(1, 301, 0), 0);
  // The answer is the index of the first image added: 0 for the first call and 1 here, since one
  // image is already in. A resource that is not found gives -1.
  EXPECT_EQ(bar->AddBitmap(1, 301, GetModuleHandleW(nullptr)), 1);
  EXPECT_EQ(bar->AddBitmap(1, 999, 0), -1);
  EXPECT_EQ(bar->AddString(40, 0), 0);
  EXPECT_EQ(bar->AddString(4000, 0), -1);
  EXPECT_TRUE(bar->AddButton(0, 1, TBSTATE_ENABLED, TBSTYLE_BUTTON, nullptr, -1));
  // The last argument is the index of the text, here the 0 that AddString returned; -1 in the line
  // above means no text.
  EXPECT_TRUE(bar->AddButton(0, 2, TBSTATE_ENABLED, TBSTYLE_BUTTON, nullptr, 0));
  char16_t text[16] = {};
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  // The mask picks what is filled in, here the text alone, and cchText limits how much is written
  // to the buffer.
  info.dwMask = TBIF_TEXT;
  info.pszText = text;
  info.cchText = 16;
  EXPECT_TRUE(bar->GetButtonInfo(2, &info));  // the answer is the index, 1
  EXPECT_EQ(std::u16string(text), u"Zoom in");
}

TEST_F(BarsTest, StatusBarsGiveTheirPartsTextsAndRectangles) {
  CPtr<gnx::CStatusBarCtrl> status(new gnx::CStatusBarCtrl);
  const CRect place(0, 170, 240, 200);
  ASSERT_TRUE(status->Create(&place, m_Parent.Get(), 5, gnx::kNoBorder));
  EXPECT_EQ(status->GetStyle() & 0xFFFF0000u, 0x50000000u);
  // Each value is a part's right edge, so part 1 runs from 60 to 120; -1 carries the last part to
  // the window's edge.
  int edges[3] = {60, 120, -1};
  EXPECT_TRUE(status->SetParts(3, edges));
  int read[3] = {};
  EXPECT_EQ(status->GetParts(3, read), 3);
  EXPECT_EQ(read[1], 120);

  EXPECT_TRUE(status->SetText(u"Ready", 1, static_cast<int>(SBT_POPOUT)));
  // Starts at -1, so the value read afterwards must have been written by the call. The length
  // query also accepts null when the type is not wanted.
  int type = -1;
  EXPECT_EQ(std::u16string(status->GetText(1, &type).GetBuffer()), u"Ready");
  EXPECT_EQ(type, static_cast<int>(SBT_POPOUT));
  EXPECT_EQ(status->GetTextLength(1, nullptr), 5);
  // An empty part: the empty text, length 0.
  type = -1;
  EXPECT_TRUE(status->GetText(2, &type).IsEmpty());
  EXPECT_EQ(status->GetTextLength(2, &type), 0);
  EXPECT_EQ(type, 0);

  CRect rect(9, 9, 9, 9);
  RECT part{};
  // The control's own message supplies the expected rectangle, so the test holds whatever borders
  // the platform uses.
  ASSERT_TRUE(SendMessageW(status->GetHandle(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
  EXPECT_TRUE(status->GetRect(1, &rect));
  EXPECT_EQ(rect.GetMinX(), part.left);
  EXPECT_EQ(rect.GetMaxX(), part.right);
  EXPECT_EQ(rect.GetMaxY(), part.bottom);
  CRect untouched(9, 9, 9, 9);
  // There are only parts 0 to 2, so 7 fails and the rectangle keeps its values.
  EXPECT_FALSE(status->GetRect(7, &untouched));
  EXPECT_EQ(untouched.GetMinX(), 9);
  int h = -1, v = -1, gap = -1;
  EXPECT_TRUE(status->GetBorders(h, v, gap));
  EXPECT_EQ(v, platform::kStatusBorderVertical);
  EXPECT_EQ(gap, platform::kStatusBorderGap);
}

}  // namespace
