// The grid's pointer: presses, releases, border drags, header clicks, the right button
// and the wheel; and a column's order: sorting and searching.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "platform/common_controls.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/list_view.h"
#include "platform/settings.h"
#include "platform/testing/screen_settings.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"

namespace gnx {
namespace {

// Kernel-heap windows are not destroyed by the tests' letting go, so what they record
// lives outside them.
std::vector<std::string> g_Trace;
// The owner's answer to LVN_ITEMCHANGING: 0 lets a press change the focus and the selection,
// nonzero refuses. SetUp puts it back to 0.
LRESULT g_ItemChanging = 0;
// The wParam of every WM_VSCROLL a probe grid gets, in order of arrival.
std::vector<WPARAM> g_Scrolls;

// A code without a name here gives an empty string, which the owner leaves out of the trace.
// Adding a name therefore changes the traces that tests compare exactly.
std::string Name(UINT code) {
  switch (code) {
    case NM_CLICK:
      return "click";
    case LVN_ITEMCHANGING:
      return "changing";
    case LVN_ITEMCHANGED:
      return "changed";
    case GRIDN_MOUSEUP:
      return "up";
    case GRIDN_BEGINEDIT:
      return "begin";
    case LVN_COLUMNCLICK:
      return "column";
    case GRIDN_ROWHEADERCLICK:
      return "rowheader";
    case GRIDN_COLUMNRESIZED:
      return "resized";
    case NM_RCLICK:
      return "right";
    case NM_DBLCLK:
      return "double";
    default:
      return std::string();
  }
}

class COwner : public CWindow {
 public:
  // Turns notifications into short notes: "resized" with column and lParam, "column", "rowheader"
  // and "right" with row and column, the others by name alone. LVN_ITEMCHANGING is answered with
  // g_ItemChanging and the rest with 0.
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY) return CWindow::OnWndMessage(message, wParam, lParam, result);
    const auto* nm = reinterpret_cast<GRID_NOTIFY*>(lParam);
    const std::string name = Name(nm->hdr.code);
    // The fitting column's report (column -1) is not the pointer's.
    if (name == "resized" && nm->iColumn < 0) {
    } else if (name == "resized")
      g_Trace.push_back(name + " " + std::to_string(nm->iColumn) + " " + std::to_string(nm->lParam));
    else if (name == "column" || name == "rowheader" || name == "right")
      g_Trace.push_back(name + " " + std::to_string(nm->iRow) + "," + std::to_string(nm->iColumn));
    else if (!name.empty())
      g_Trace.push_back(name);
    *result = nm->hdr.code == LVN_ITEMCHANGING ? g_ItemChanging : 0;
    return 1;
  }
};

class CPointerProbe : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  using CGridCtrl::DrawHeaderCell;
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // Only noted here; the message still goes to the grid, so scrolling works as usual.
    if (message == WM_VSCROLL) g_Scrolls.push_back(wParam);
    return CGridCtrl::OnWndMessage(message, wParam, lParam, result);
  }
  bool EditPending() const { return m_EditPending != 0; }
  // Sets the grid's own field, so a test can choose the wheel's step without touching a system
  // setting.
  void SetWheelLines(int32_t lines) { m_WheelScrollLines = lines; }
  std::vector<int32_t> Selected() const {
    CVector<int32_t> rows;
    GetSelectedRows(rows);
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) out.push_back(rows[i]);
    return out;
  }
  std::vector<std::u16string> Column(int32_t col) {
    std::vector<std::u16string> texts;
    for (int32_t r = GetFixedRowCount(); r < GetRowCount(); ++r) texts.emplace_back(GetCellText(r, col));
    return texts;
  }
};

class GridPointerTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp and emptied after the base TearDown, so the setting holds for as
    // long as the base fixture is up.
    platform::SetSetting("TestFont", "1");
    FormsTest::SetUp();
    g_Trace.clear();
    g_Scrolls.clear();
    g_ItemChanging = 0;
    m_Owner = new COwner;
    const CRect top(0, 0, 240, 320);
    ASSERT_TRUE(m_Owner->Create(u"Owner", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
  }
  void TearDown() override {
    // Input is reset before the windows go, so no injected press outlasts the test. The grid is
    // destroyed before its owner.
    platform::ResetInput();
    if (m_Grid) m_Grid->DestroyWindow();
    m_Grid.Remove();
    if (m_Owner) m_Owner->DestroyWindow();
    m_Owner = nullptr;
    FormsTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  // Seven rows (the header and 1..6), the header column and data columns 1..2, 60 wide.
  CPointerProbe* MakeGrid() {
    m_Grid = new CPointerProbe(7, 3, true, true);
    const CRect rect(0, 0, 220, 300);
    EXPECT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 77));
    // Fixed widths make the columns take 180 of the grid's 220, which leaves room to drag a border
    // to the right.
    for (int32_t c = 0; c < 3; ++c) m_Grid->SetColumnWidth(c, 60, true);
    m_Grid->SetNonCallbackMode(-1);
    platform::PumpMessages();
    return m_Grid;
  }
  // The centre of a cell, in the owner's (and the screen's) coordinates.
  CPoint Centre(int32_t row, int32_t col) {
    CRect rect;
    EXPECT_TRUE(m_Grid->GetCellRect(row, col, &rect));
    return CPoint(static_cast<TCoord>((rect.GetMinX() + rect.GetMaxX()) / 2),
                  static_cast<TCoord>((rect.GetMinY() + rect.GetMaxY()) / 2));
  }
  // The screen point of a point of the grid's client area.
  POINT Screen(int x, int y) {
    // Injected stylus input takes screen coordinates while the tests think in the grid's client
    // area; the call converts p in place.
    POINT p{x, y};
    ::ClientToScreen(m_Grid->GetHandle(), &p);
    return p;
  }
  // Pumping after the injection means the grid has handled the press when this returns, so a test
  // can look at the state between Down and Up.
  void Down(int x, int y) {
    const POINT p = Screen(x, y);
    platform::InjectStylusDown(p.x, p.y);
    platform::PumpMessages();
  }
  void Up(int x, int y) {
    const POINT p = Screen(x, y);
    platform::InjectStylusUp(p.x, p.y);
    platform::PumpMessages();
  }
  // A negative release coordinate stands for the press's own, so a plain tap needs two arguments
  // and a drag gives all four. A release left of or above the client area can't be asked for.
  void Tap(int x, int y, int releaseX = -1, int releaseY = -1) {
    Down(x, y);
    Up(releaseX < 0 ? x : releaseX, releaseY < 0 ? y : releaseY);
    // Past the double-tap time, so the next press is a press.
    platform::AdvanceClock(600);
    platform::PumpMessages();
  }
  platform::testing::ScreenSettings m_Screen{240, 320, 96};
  CPtr<COwner> m_Owner;
  CPtr<CPointerProbe> m_Grid;
};

TEST_F(GridPointerTest, PressesMoveTheFocusAndTheSelectionUnlessTheOwnerRefuses) {
  struct TCase {
    const char* m_Name;
    bool m_List;
    LRESULT m_Changing;
    int32_t m_Row;
    int32_t m_Col;
    CCellID m_Focus;
    std::vector<int32_t> m_Selected;
    std::vector<std::string> m_Trace;
  };
  // A refused press leaves the focus and row 2 as they were, with no "changed". A tap on the cell
  // that already has the focus adds "begin" after "up". In the header column the focus goes to the
  // row's first data cell, (4, 1) for (4, 0), and the corner selects all six rows and clears the
  // focus.
  const TCase cases[] = {
      {"a data cell", true, 0, 3, 2, {3, 2}, {3}, {"click", "changing", "changed", "up"}},
      {"the focus cell", true, 0, 2, 1, {2, 1}, {2}, {"click", "changing", "changed", "up", "begin"}},
      {"refused", true, 1, 3, 2, {2, 1}, {2}, {"click", "changing", "up"}},
      {"a header-row cell", true, 0, 0, 2, {2, 1}, {2}, {"click", "changing", "column 0,2", "up"}},
      {"a header-column cell", true, 0, 4, 0, {4, 1}, {4}, {"click", "changing", "changed", "changed", "rowheader 4,0", "up"}},
      {"the corner", true, 0, 0, 0, {-1, -1}, {1, 2, 3, 4, 5, 6}, {"click", "changing", "changed", "column 0,0", "up"}},
      {"a data cell, not a list", false, 0, 3, 2, {3, 2}, {3}, {"click", "changing", "changed", "changed", "up"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CPointerProbe* grid = MakeGrid();
    grid->SetListMode(c.m_List);
    grid->EnableSelection(true);
    grid->SetEditable(true);
    grid->SetColumnType(1, ccEdit);
    // This start state must be made before g_ItemChanging is set and the trace is cleared, so that
    // neither the refusal nor the notes of the setup touch it.
    grid->SetFocusCell(2, 1, 2, false, false);
    g_ItemChanging = c.m_Changing;
    g_Trace.clear();
    const CPoint at = Centre(c.m_Row, c.m_Col);
    Tap(at.GetX(), at.GetY());
    EXPECT_EQ(grid->GetFocusCell(), c.m_Focus);
    EXPECT_EQ(grid->Selected(), c.m_Selected);
    EXPECT_EQ(g_Trace, c.m_Trace);
    // Tap has moved the clock on by 600, so an edit waiting for its time has had the chance to
    // begin; none may be left waiting.
    EXPECT_FALSE(grid->EditPending());
    grid->DestroyWindow();
    m_Grid.Remove();
  }
}

TEST_F(GridPointerTest, DraggingAHeaderBorderSizesTheColumn) {
  CPointerProbe* grid = MakeGrid();
  grid->EnableColResize(true);
  // The borders are taken from the grid once and used for all cases, which is why the width goes
  // back to 60 before each drag.
  CRect first;
  ASSERT_TRUE(grid->GetCellRect(0, 1, &first));
  const int left = first.GetMinX();
  const int right = first.GetMaxX();
  const int y = (first.GetMinY() + first.GetMaxY()) / 2;
  // The new width is the release point less the column's left edge, wherever near the border the
  // press was: left + 40 gives 40. A release at left + 3 gives 6 and not 3, the least width a drag
  // leaves.
  struct TCase {
    int m_Press;
    int m_Release;
    int32_t m_Width;
    std::vector<std::string> m_Trace;
  };
  // Pressed just inside column 2, within reach of its left edge: column 1 is sized.
  for (const TCase& c : {TCase{right + 1, left + 40, 40, {"resized 1 40"}}, TCase{right + 1, left + 3, 6, {"resized 1 6"}},
                         TCase{right - 1, right + 20, right + 20 - left, {"resized 1 " + std::to_string(right + 20 - left)}}}) {
    SCOPED_TRACE(c.m_Release);
    grid->SetColumnWidth(1, 60, true);
    g_Trace.clear();
    Tap(c.m_Press, y, c.m_Release, y);
    EXPECT_EQ(grid->GetColumnWidth(1), c.m_Width);
    std::vector<std::string> resized;
    // The presses leave other notes as well, so only the resize reports are compared. rfind with
    // position 0 tests for the prefix.
    for (const std::string& note : g_Trace)
      if (note.rfind("resized", 0) == 0) resized.push_back(note);
    EXPECT_EQ(resized, c.m_Trace);
  }
  // Press and release at one point: no size changes and the screen is as before.
  grid->SetColumnWidth(1, 60, true);
  platform::PumpMessages();
  const HDC dc = ::GetDC(grid->GetHandle());
  // Taken at the border's x but at y 150, away from the pressed point. The press must change this
  // pixel and the release must bring the old colour back, so pending painting is pumped through
  // first.
  const COLORREF before = ::GetPixel(dc, right + 1, 150);
  Down(right + 1, y);
  EXPECT_NE(::GetPixel(dc, right + 1, 150), before);
  Up(right + 1, y);
  EXPECT_EQ(::GetPixel(dc, right + 1, 150), before);
  ::ReleaseDC(grid->GetHandle(), dc);
  EXPECT_EQ(grid->GetColumnWidth(1), 60);
}

TEST_F(GridPointerTest, TheRightButtonMovesASingleSelectionAndTheWheelPages) {
  CPointerProbe* grid = MakeGrid();
  grid->SetListMode(true);
  grid->EnableSelection(true);
  grid->SelectRow(2, true, 2, false);
  const CPoint at = Centre(4, 1);
  g_Trace.clear();
  // Sent straight to the grid with client coordinates in lParam. Row 2 alone is selected, so a
  // right press on row 4 moves the selection there, and the click is reported before the change.
  grid->SendMessageW(WM_RBUTTONDOWN, 0, MAKELPARAM(at.GetX(), at.GetY()));
  EXPECT_EQ(grid->Selected(), (std::vector<int32_t>{4}));
  EXPECT_EQ(g_Trace.front(), "right 4,1");
  // Row 5 is added to row 4. With two rows selected, the right press on row 1 must leave both and
  // report nothing but itself.
  grid->SelectRow(5, false, 2, false);
  const CPoint other = Centre(1, 1);
  g_Trace.clear();
  grid->SendMessageW(WM_RBUTTONDOWN, 0, MAKELPARAM(other.GetX(), other.GetY()));
  EXPECT_EQ(grid->Selected(), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"right 1,1"}));

  // -1 is the platform's value for scrolling by pages instead of lines.
  grid->SetWheelLines(-1);
  g_Scrolls.clear();
  // A notch of the wheel is 120 and a negative turn goes down, so -240 must give two page-down
  // scrolls.
  grid->SendMessageW(WM_MOUSEWHEEL, MAKEWPARAM(0, -240), MAKELPARAM(at.GetX(), at.GetY()));
  platform::PumpMessages();
  EXPECT_EQ(g_Scrolls, (std::vector<WPARAM>{SB_PAGEDOWN, SB_PAGEDOWN}));
}

TEST_F(GridPointerTest, AHeaderCellPlacesItsImageBeforeItsText) {
  CPointerProbe* grid = MakeGrid();
  // The back and line colours are made white and the text this colour, so a pixel that is neither
  // can only come from the image.
  constexpr COLORREF kInk = 0x123456;
  TGridColor colours;
  grid->GetGridColor(colours);
  colours.HeaderBackColor = 0xFFFFFF;
  colours.HeaderLineColor = 0xFFFFFF;
  colours.HeaderTextColor = kInk;
  grid->SetGridColor(colours);
  CBitmap* image = GetGridImage(kGridChecked);
  ASSERT_NE(image, nullptr);
  grid->GetBitmapArray()->Append(image);
  // The column names its image by its place in the bitmap array, here 0.
  grid->SetColImage(1, 0);
  grid->SetColHeaderAlignment(1, CFont::kLeft | CFont::kTop);
  CCanvas* canvas = grid->GetMemoryCanvas();
  // Gives the x positions from 0 to 59 where the text (ink) or the image (not ink) has a pixel.
  // They come in rising order and each once, because of the break, so front and back are the left
  // and right edges.
  const auto columns = [&](bool ink) {
    std::vector<int> xs;
    for (int x = 0; x < 60; ++x)
      for (int y = 1; y < 23; ++y) {
        const COLORREF c = ::GetPixel(canvas->GetDevice(), x, y);
        // Smoothed text would have pixels of mixed colours and count as image, so the check relies
        // on text drawn in the pure ink colour.
        if (ink ? c == kInk : (c != kInk && c != 0xFFFFFF)) {
          xs.push_back(x);
          break;
        }
      }
    return xs;
  };
  // The image is 11 wide. With a title it covers 0 to 10 and the text starts at 5 + 11 = 16.
  // Without one it starts at 30 - 11 / 2 = 25, the division dropping the half, and -1 says that no
  // ink may appear.
  struct TCase {
    const char16_t* m_Title;
    int m_ImageFrom;
    int m_TextFrom;
  };
  // With a title the image sits at the left and the text 5 after it; alone it is centred.
  for (const TCase& c : {TCase{u"ab", 0, 5 + 11}, TCase{u"", 30 - 11 / 2, -1}}) {
    SCOPED_TRACE(c.m_ImageFrom);
    grid->SetColumnText(1, c.m_Title);
    CRect rect(0, 0, 60, 24);
    // Both cases draw on the same canvas, so the second also needs the cell's background
    // repainted; ink left from "ab" would fail it.
    ASSERT_TRUE(grid->DrawHeaderCell(canvas, 0, 1, rect, true));
    const std::vector<int> picture = columns(false);
    ASSERT_FALSE(picture.empty());
    // Only bounds are checked for the image, as its outer columns may be white; the text's first
    // column is exact.
    EXPECT_GE(picture.front(), c.m_ImageFrom);
    EXPECT_LT(picture.back(), c.m_ImageFrom + 11);
    const std::vector<int> text = columns(true);
    if (c.m_TextFrom < 0) {
      EXPECT_TRUE(text.empty());
    } else {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.front(), c.m_TextFrom);
    }
  }
}

TEST_F(GridPointerTest, SortingIsStableByCodeUnitsAndSearchingBisects) {
  CPointerProbe* grid = MakeGrid();
  struct TCase {
    std::vector<std::u16string> m_Texts;
  };
  // Order is by code unit, not by language or case: "b", "a", "B", "a" becomes "B", "a", "a", "b"
  // with images 2, 1, 3, 0. Likewise U+00E9 comes after "z", and an empty text before all others.
  const TCase cases[] = {
      {{u"b", u"a", u"B", u"a"}},
      {{u"ab", u"a", u"abc", u"", u"a"}},
      {{u"\u00e9", u"e", u"\u0416", u"z", u"E"}},
      {{u"x", u"x", u"x"}},
      {{u"a", u"b", u"c"}},
  };
  for (const TCase& c : cases) {
    grid->SetRowCount(static_cast<int32_t>(c.m_Texts.size()) + 1);
    // Each text carries its place in the image entries, to see the stable order.
    for (size_t i = 0; i < c.m_Texts.size(); ++i) {
      grid->SetCellText(static_cast<int32_t>(i) + 1, 1, c.m_Texts[i].c_str());
      grid->SetCellImage(static_cast<int32_t>(i) + 1, 1, static_cast<int32_t>(i));
    }
    std::vector<size_t> order(c.m_Texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The expected order is worked out on places and not on texts, so equal texts stay distinct
    // and the image numbers show whether Sort kept them in their first order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c.m_Texts[a] < c.m_Texts[b]; });
    grid->Sort(1);
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(std::u16string(grid->GetCellText(static_cast<int32_t>(i) + 1, 1)), c.m_Texts[order[i]]) << i;
      EXPECT_EQ(grid->GetCellImage(static_cast<int32_t>(i) + 1, 1), static_cast<int32_t>(order[i])) << i;
    }
  }

  // Four texts in rising order below the header. Bisecting relies on that order, so new entries
  // have to keep it.
  grid->SetRowCount(5);
  const char16_t* column[] = {u"aa", u"ab", u"abc", u"b"};
  for (int32_t r = 0; r < 4; ++r) grid->SetCellText(r + 1, 1, column[r]);
  struct TSearch {
    const char16_t* m_Text;
    int32_t m_Start;
    int32_t m_Row;
  };
  // "ab" must find row 2 and not "abc" in row 3. A text past the last one, an empty or null text,
  // a start in the header row 0 and a start beyond the rows all give -1.
  for (const TSearch& s : {TSearch{u"ab", 1, 2}, TSearch{u"b", 1, 4}, TSearch{u"aa", 1, 1}, TSearch{u"c", 1, -1},
                           TSearch{u"", 1, -1}, TSearch{nullptr, 1, -1}, TSearch{u"ab", 0, -1}, TSearch{u"ab", 9, -1}}) {
    EXPECT_EQ(grid->SearchTextInColumn(1, s.m_Text, s.m_Start), s.m_Row) << (s.m_Text ? "text" : "null") << s.m_Start;
  }
  grid->SetColumnType(2, ccCheckBox);
  EXPECT_EQ(grid->SearchTextInColumn(2, u"", 1), -1);
}

}  // namespace
}  // namespace gnx
