// The grid's cells: their input and the owner's veto, their pictures on the memory
// canvas, wrapping, measuring, fitting and scrolling cells into view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "platform/gdi/draw.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/window_position.h"
#include "platform/testing/screen_settings.h"

namespace gnx {
namespace {

// Kernel-heap windows are not destroyed by the tests' letting go, so what they record
// lives outside them.
std::vector<UINT> g_Codes;

// The tests compare the recorded codes as whole lists, so notifications outside this set are
// dropped before they can get in.
bool IsCellCode(UINT code) {
  return code == GRIDN_CELLCLICKED || code == GRIDN_BEGINEDIT || code == GRIDN_CHECKCHANGED ||
         code == GRIDN_SELECTIONTOGGLED || code == GRIDN_LINKCLICKED || code == GRIDN_PREPAINT ||
         code == GRIDN_DRAWCELL || code == GRIDN_POSTPAINT;
}

// Records the cell notifications and answers m_Answer to m_AnswerCode, 0 to the rest.
class COwner : public CWindow {
 public:
  // Every WM_NOTIFY ends here and is reported as handled, so the base class does not see it. Other
  // messages take the normal route.
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY) return CWindow::OnWndMessage(message, wParam, lParam, result);
    const UINT code = reinterpret_cast<GRID_NOTIFY*>(lParam)->hdr.code;
    if (IsCellCode(code)) g_Codes.push_back(code);
    *result = code == m_AnswerCode ? m_Answer : 0;
    return 1;
  }
  // Both stay 0 until a test sets them, which lets edits begin and leaves the drawing to the cell.
  UINT m_AnswerCode = 0;
  LRESULT m_Answer = 0;
};

// Opens the grid's row and column tables and its cell state to the tests, which set widths and
// tree links directly.
class CCellsProbe : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  TRowInfo& Row(int32_t row) { return m_Rows[row]; }
  TColumnInfo& Column(int32_t col) { return m_Columns[col]; }
  // Zeroes the cell's state, so a case does not start from the check value the one before it left.
  void Reset(int32_t row, int32_t col) { SetState(row, col, 0); }
  int32_t ClientWidth() const {
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    return client.right - client.left;
  }
  // Makes row child the last child of row parent.
  void Adopt(int32_t parent, int32_t child) {
    // The tree link is kept on both sides, the parent's index in the child and the child's index
    // in the parent's list; setting one alone would leave the tree inconsistent.
    m_Rows[child].m_Parent = parent;
    // The list is made when the first child arrives; until then the pointer is null.
    if (!m_Rows[parent].m_Children) m_Rows[parent].m_Children = new CBuffer<int32_t>;
    m_Rows[parent].m_Children->Append(child);
  }
};

// MakeGrid gives the text this colour and DrawCell clears to the white one. A pixel that is
// neither comes from an image, which is how the tests tell boxes and arrows from text.
constexpr COLORREF kInk = 0x123456;
constexpr COLORREF kPaper = 0xFFFFFF;

class GridCellsTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, because the resolution is read when the library starts.
    m_Screen.emplace(240, 320, m_Dpi);
    platform::SetSetting("TestFont", "1");
    FormsTest::SetUp();
    // The list is global and still holds what an earlier test recorded.
    g_Codes.clear();
    m_Owner = new COwner;
    const CRect top(0, 0, 240, 320);
    ASSERT_TRUE(m_Owner->Create(u"Owner", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
  }
  void TearDown() override {
    // The grid goes before the owner that is its parent. Either may be missing when SetUp or
    // MakeGrid stopped early or the test has already let go of it.
    if (m_Grid) m_Grid->DestroyWindow();
    m_Grid.Remove();
    if (m_Owner) m_Owner->DestroyWindow();
    m_Owner = nullptr;
    FormsTest::TearDown();
    platform::SetSetting("TestFont", "");
    // The screen settings outlast the library, the reverse of the order in SetUp.
    m_Screen.reset();
  }
  // The grid belongs to m_Grid and the returned pointer is just a view of it. Scroll bars are
  // refused before the window is created, so unless a test asks for them they take nothing from
  // the client area.
  CCellsProbe* MakeGrid(int width, int height, int rows, int cols, bool headers = true, bool bars = false) {
    m_Grid = new CCellsProbe(rows, cols, headers, headers);
    if (!bars) m_Grid->SetScrollBarsWanted(false, false);
    const CRect rect(0, 0, static_cast<TCoord>(width), static_cast<TCoord>(height));
    EXPECT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 77));
    // Messages left over from the creation are worked off before anything is measured or recorded.
    platform::PumpMessages();
    TGridColor colours;
    // The whole colour set is read, changed in one place and written back, so the other colours
    // keep their values.
    m_Grid->GetGridColor(colours);
    colours.CellTextColor = kInk;
    m_Grid->SetGridColor(colours);
    return m_Grid;
  }
  // Draws the cell into a white rectangle of the memory canvas.
  void DrawCell(int32_t row, int32_t col, CRect rect) {
    CCanvas* canvas = m_Grid->GetMemoryCanvas();
    canvas->GetBrush()->SetColor(static_cast<int32_t>(kPaper));
    // The cleared area is larger than the rectangles the tests draw into, so nothing of an earlier
    // picture is left beside a smaller cell.
    canvas->FillRect(0, 0, 400, 200, nullptr);
    // The cell is drawn directly, not through a paint message: row and column choose its content,
    // while the rectangle alone sets its place on the canvas.
    m_Grid->GetCell(row, col)->Draw(canvas, row, col, rect);
  }
  // GetPixel answers CLR_INVALID outside the canvas, which is neither ink nor paper and would pass
  // for part of an image. Scans have to stay inside.
  COLORREF Pixel(int x, int y) { return ::GetPixel(m_Grid->GetMemoryCanvas()->GetDevice(), x, y); }
  // The columns [from, to) in which some pixel of rows [top, bottom) matches.
  template <class F>
  std::vector<int> Columns(int from, int to, int top, int bottom, F match) {
    // The break leaves the row loop alone, so a column is listed once and in rising order: front()
    // is the left edge of the matching pixels and back() the right one.
    std::vector<int> xs;
    for (int x = from; x < to; ++x)
      for (int y = top; y < bottom; ++y)
        if (match(Pixel(x, y))) {
          xs.push_back(x);
          break;
        }
    return xs;
  }
  // The library reads the resolution when it starts.
  int m_Dpi = 96;
  // Optional, as it can be built only in SetUp, after a derived constructor has chosen m_Dpi.
  std::optional<platform::testing::ScreenSettings> m_Screen;
  CPtr<COwner> m_Owner;
  CPtr<CCellsProbe> m_Grid;
};

class GridCellsDpiTest : public GridCellsTest, public ::testing::WithParamInterface<int> {
 protected:
  // Set in the constructor because the base SetUp already uses it.
  GridCellsDpiTest() { m_Dpi = GetParam(); }
  // The width of the tree box, which doubles with the resolution.
  int32_t Step() const { return m_Dpi == 192 ? 16 : 8; }
};

INSTANTIATE_TEST_SUITE_P(Resolutions, GridCellsDpiTest, ::testing::Values(96, 192));

// kReleaseOnly sends a button up without a button down, as when the press happened elsewhere.
enum TAction { kClickBox, kClickOutside, kReleaseOnly, kSpace, kEnter };

// A click on a box asks the owner with GRIDN_BEGINEDIT first, and a nonzero answer keeps the
// value. A space changes the value without asking, so it works even where the answer is 1. A link
// reports its click without asking and has no value to change.
TEST_F(GridCellsTest, InputChangesTheValueAndNotifiesAsTheOwnerAllows) {
  struct TCase {
    TCellClass m_Kind;
    TAction m_Action;
    LRESULT m_BeginEdit;
    int32_t m_Value;
    std::vector<UINT> m_Codes;
  };
  const UINT kClicked = GRIDN_CELLCLICKED, kBegin = GRIDN_BEGINEDIT, kChanged = GRIDN_CHECKCHANGED,
             kToggled = GRIDN_SELECTIONTOGGLED, kLink = GRIDN_LINKCLICKED;
  // The order of the codes counts: the click is reported first, then the question, then the
  // change. A release without a press still reports the click but changes nothing.
  const TCase cases[] = {
      {ccCheckBox, kClickBox, 0, 1, {kClicked, kBegin, kChanged}},
      {ccCheckBox, kClickBox, 1, 0, {kClicked, kBegin}},
      {ccCheckBox, kClickOutside, 0, 0, {kClicked}},
      {ccCheckBox, kReleaseOnly, 0, 0, {kClicked}},
      {ccCheckBox, kSpace, 1, 1, {kClicked, kChanged}},
      {ccCheckBox, kEnter, 0, 0, {}},
      {ccCheckBox3State, kClickBox, 0, -1, {kClicked, kBegin, kChanged}},
      {ccCheckBox3State, kClickBox, 1, 0, {kClicked, kBegin}},
      {ccSelection, kClickBox, 0, 1, {kClicked, kBegin, kToggled}},
      {ccSelection, kClickBox, 1, 0, {kClicked, kBegin}},
      {ccSelection, kReleaseOnly, 0, 0, {kClicked}},
      {ccSelection, kSpace, 1, 1, {kClicked, kToggled}},
      {ccLink, kClickBox, 1, 0, {kClicked, kLink}},
      {ccLink, kReleaseOnly, 0, 0, {kClicked}},
      {ccLink, kSpace, 0, 0, {kClicked}},
      {ccLink, kEnter, 0, 0, {kLink}},
      {ccText, kClickBox, 0, 0, {kClicked}},
      {ccText, kSpace, 0, 0, {kClicked}},
      {ccText, kEnter, 0, 0, {}},
  };
  CCellsProbe* grid = MakeGrid(200, 120, 3, 3);
  grid->SetNonCallbackMode(-1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.m_Kind << " action " << c.m_Action << " answer " << c.m_BeginEdit);
    // The grid is shared by all cases, so the value goes back to 0 before the column changes its
    // type.
    grid->Reset(1, 1);
    grid->SetColumnType(1, c.m_Kind);
    m_Owner->m_AnswerCode = GRIDN_BEGINEDIT;
    m_Owner->m_Answer = c.m_BeginEdit;
    CGridCell* cell = grid->GetCell(1, 1);
    CRect rect;
    ASSERT_TRUE(grid->GetCellRect(1, 1, &rect));
    // The cell has no text, so its box sits in the middle and the cell's centre hits it.
    const int32_t cx = (rect.GetMinX() + rect.GetMaxX()) / 2;
    const int32_t cy = (rect.GetMinY() + rect.GetMaxY()) / 2;
    // Cleared last, so that notifications sent while the case was being set up do not count.
    g_Codes.clear();
    switch (c.m_Action) {
      case kClickBox:
        cell->OnLButtonDown(0, 1, 1);
        cell->OnLButtonUp(true, 0, 1, 1, cx, cy);
        break;
      case kClickOutside:
        cell->OnLButtonDown(0, 1, 1);
        // One pixel inside the corner is still in the cell but clear of the centred box, so the
        // click is reported and the value stays.
        cell->OnLButtonUp(true, 0, 1, 1, rect.GetMinX() + 1, rect.GetMinY() + 1);
        break;
      case kReleaseOnly:
        cell->OnLButtonUp(true, 0, 1, 1, cx, cy);
        break;
      case kSpace:
        cell->OnChar(u' ', 1, 1);
        break;
      case kEnter:
        cell->OnChar(VK_RETURN, 1, 1);
        break;
    }
    // Cells redrawn on the way draw with their own notifications.
    std::vector<UINT> input;
    // What remains are the codes caused by the input itself, in the order they were sent.
    for (UINT code : g_Codes)
      if (code != GRIDN_PREPAINT && code != GRIDN_DRAWCELL && code != GRIDN_POSTPAINT) input.push_back(code);
    EXPECT_EQ(input, c.m_Codes);
    EXPECT_EQ(grid->GetCheck(1, 1), c.m_Value);
  }
}

// The cycle is 0, -1, 1 and back to 0. Three clicks end where they began, so the three spaces have
// to give the same values again. The owner answers 0 here, so no click is refused.
TEST_F(GridCellsTest, AThreeStateCellStepsThroughItsValuesByClicksAndSpaces) {
  CCellsProbe* grid = MakeGrid(200, 120, 3, 3);
  grid->SetNonCallbackMode(-1);
  grid->SetColumnType(1, ccCheckBox3State);
  CGridCell* cell = grid->GetCell(1, 1);
  CRect rect;
  ASSERT_TRUE(grid->GetCellRect(1, 1, &rect));
  const int32_t cx = (rect.GetMinX() + rect.GetMaxX()) / 2;
  const int32_t cy = (rect.GetMinY() + rect.GetMaxY()) / 2;
  std::vector<int32_t> values;
  for (int i = 0; i < 3; ++i) {
    cell->OnLButtonDown(0, 1, 1);
    cell->OnLButtonUp(true, 0, 1, 1, cx, cy);
    values.push_back(grid->GetCheck(1, 1));
  }
  for (int i = 0; i < 3; ++i) {
    cell->OnChar(u' ', 1, 1);
    values.push_back(grid->GetCheck(1, 1));
  }
  EXPECT_EQ(values, (std::vector<int32_t>{-1, 1, 0, -1, 1, 0}));
}

// The rectangle runs from 10 to 110, so its middle is 60. Alone, the 11 wide box covers 55 to 65.
// With text it moves one character width in from the left edge and the text follows it.
TEST_F(GridCellsTest, ACheckBoxIsCentredAloneAndLeftOfItsText) {
  CCellsProbe* grid = MakeGrid(200, 120, 3, 3);
  grid->SetNonCallbackMode(-1);
  grid->SetColumnType(1, ccCheckBox);
  grid->SetColumnAlignment(1, CFont::kLeft | CFont::kTop);
  const CRect rect(10, 10, 110, 40);
  // Everything that is neither background nor text belongs to the box.
  const auto box = [](COLORREF c) { return c != kPaper && c != kInk; };
  const auto ink = [](COLORREF c) { return c == kInk; };

  DrawCell(1, 1, rect);
  // The 11 pixels wide box, centred.
  std::vector<int> xs = Columns(10, 110, 10, 40, box);
  ASSERT_FALSE(xs.empty());
  EXPECT_GE(xs.front(), 60 - 11 / 2);
  EXPECT_LT(xs.back(), 60 - 11 / 2 + 11);
  // For a box at 55 to 65 the edges add up to 120, twice the middle. The tolerance of 2 allows for
  // an image whose outermost columns are blank on one side.
  EXPECT_LE(std::abs(xs.front() + xs.back() - 2 * 60), 2);

  grid->SetCellText(1, 1, u"ab");
  DrawCell(1, 1, rect);
  const int cw = grid->GetCharWidth();
  xs = Columns(10, 110, 10, 40, box);
  ASSERT_FALSE(xs.empty());
  EXPECT_GE(xs.front(), 10 + cw);
  EXPECT_LT(xs.back(), 10 + cw + 11);
  xs = Columns(10, 110, 10, 40, ink);
  ASSERT_FALSE(xs.empty());
  // The margin of one character, the box of 11 and a gap of 6 come before the first column of the
  // text.
  EXPECT_EQ(xs.front(), 10 + cw + 11 + 6);
}

// The indent is one step plus 4 for the row itself and again for each ancestor. With a step of 8,
// row 1 is indented by 12 and row 4 by 48; with a step of 16 these are 20 and 80.
TEST_P(GridCellsDpiTest, TreeRowsAreIndentedPerAncestorWithTheBoxBeforeTheText) {
  CCellsProbe* grid = MakeGrid(200, 200, 7, 3);
  grid->SetNonCallbackMode(-1);
  grid->SetTreeGrid(true);
  grid->SetColumnAlignment(1, CFont::kLeft | CFont::kTop);
  // Builds the chain 1, 2, 3, 4, 5, in which rows 1 to 4 each have a child and therefore a box.
  for (int32_t row = 1; row < 5; ++row) grid->Adopt(row, row + 1);
  grid->SetCellText(4, 1, u"x");
  grid->SetCellText(1, 1, u"x");
  const auto ink = [](COLORREF c) { return c == kInk; };
  const int s = Step();
  struct TCase {
    int32_t m_Row;
    int m_Indent;
  };
  // Row 4 has three ancestors.
  for (const TCase& c : {TCase{4, 4 * (s + 4)}, TCase{1, s + 4}}) {
    SCOPED_TRACE(c.m_Row);
    EXPECT_EQ(GetTreeIndent(grid, c.m_Row), c.m_Indent);
    DrawCell(c.m_Row, 1, CRect(0, 0, 200, 40));
    const std::vector<int> xs = Columns(0, 200, 0, 40, ink);
    const auto has = [&](int x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); };
    // The box from indent - s to indent, empty columns, the text 4 after the box.
    ASSERT_FALSE(xs.empty());
    // The rectangle starts at 0, so columns equal offsets in the cell. At the lower resolution the
    // box of row 4 spans 40 to 48, columns 49 to 51 are empty and the text starts at 52.
    EXPECT_EQ(xs.front(), c.m_Indent - s);
    EXPECT_TRUE(has(c.m_Indent));
    for (int x = c.m_Indent + 1; x < c.m_Indent + 4; ++x) EXPECT_FALSE(has(x)) << x;
    EXPECT_TRUE(has(c.m_Indent + 4));
  }
}

TEST_F(GridCellsTest, AnOwnerDrawnCellKeepsItsTreeBoxAndPostPaintsOnlyForBoxes) {
  CCellsProbe* grid = MakeGrid(200, 200, 4, 3);
  grid->SetNonCallbackMode(-1);
  grid->SetTreeGrid(true);
  grid->Adopt(1, 2);
  grid->SetCustomDraw(true, 1);
  m_Owner->m_AnswerCode = GRIDN_DRAWCELL;
  // The answer 1 to GRIDN_DRAWCELL tells the cell that the owner has drawn the content.
  m_Owner->m_Answer = 1;

  g_Codes.clear();
  DrawCell(1, 1, CRect(0, 0, 150, 24));
  EXPECT_EQ(g_Codes, (std::vector<UINT>{GRIDN_PREPAINT, GRIDN_DRAWCELL}));
  const auto ink = [](COLORREF c) { return c == kInk; };
  const std::vector<int> xs = Columns(0, 150, 0, 24, ink);
  ASSERT_FALSE(xs.empty());
  // Row 1 is indented by 12 and the box is 8 wide, so it spans 4 to 12. The cell has no text, so
  // this is all the ink there is.
  EXPECT_EQ(xs.front(), 4);
  EXPECT_EQ(xs.back(), 12);

  for (TCellClass kind : {ccCheckBox, ccSelection}) {
    grid->SetColumnType(1, kind);
    // Asked for again after the change of type, so the case does not depend on the setting
    // surviving it.
    grid->SetCustomDraw(true, 1);
    g_Codes.clear();
    DrawCell(1, 1, CRect(0, 0, 150, 24));
    EXPECT_EQ(g_Codes, (std::vector<UINT>{GRIDN_PREPAINT, GRIDN_DRAWCELL, GRIDN_POSTPAINT})) << kind;
  }
}

// The arrow belongs to the cell with the focus, so the focus is put on the drawn cell first and
// moved off it at the end to see the arrow go.
TEST_F(GridCellsTest, ADropDownArrowIsSqueezedIntoANarrowCell) {
  CCellsProbe* grid = MakeGrid(200, 120, 3, 3);
  grid->SetNonCallbackMode(-1);
  grid->SetColumnType(1, ccComboBox);
  grid->SetFocusCell(1, 1, 0, false, false);
  const auto arrow = [](COLORREF c) { return c != kPaper && c != kInk; };
  struct TCase {
    int m_Width;
    int m_From;
    int m_To;
  };
  // The arrow is 16 wide: right-aligned in a wide cell, the whole cell in a narrow one.
  for (const TCase& c : {TCase{60, 44, 60}, TCase{10, 0, 10}}) {
    SCOPED_TRACE(c.m_Width);
    DrawCell(1, 1, CRect(0, 0, static_cast<TCoord>(c.m_Width), 24));
    // The scan runs to 80, beyond both cells, so an arrow that spilled over the right edge would
    // be found. In the 60 wide cell it starts at 60 - 16 = 44.
    const std::vector<int> xs = Columns(0, 80, 0, 24, arrow);
    ASSERT_FALSE(xs.empty());
    EXPECT_GE(xs.front(), c.m_From);
    EXPECT_LT(xs.back(), c.m_To);
  }
  g_Codes.clear();
  grid->SetFocusCell(2, 1, 0, false, false);
  DrawCell(1, 1, CRect(0, 0, 60, 24));
  // Same cell and same rectangle as before, but without the focus no arrow is drawn.
  EXPECT_TRUE(Columns(0, 80, 0, 24, arrow).empty());
}

TEST_P(GridCellsDpiTest, SharedImagesComeOncePerResolutionAndGoWithTheWindowMaps) {
  const bool large = m_Dpi == 192;
  struct TCase {
    TGridImage m_Image;
    int32_t m_Width;
  };
  // The widths follow the images chosen for the resolution and are not one common factor: 11
  // becomes 32, while 13 becomes 26 and 16 becomes 32.
  const TCase cases[] = {
      {kGridChecked, large ? 32 : 11},   {kGridUnchecked, large ? 32 : 11}, {kGridThirdState, large ? 32 : 11},
      {kGridSelected, large ? 26 : 13},  {kGridNotSelected, large ? 26 : 13}, {kGridDropDown, large ? 32 : 16},
  };
  // These references keep the old images alive past the clearing below. Otherwise a new image
  // could land at a freed address, and comparing pointers would prove nothing.
  std::vector<CPtr<CBitmap>> held;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m_Image);
    CBitmap* image = GetGridImage(c.m_Image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), c.m_Width);
    // A second request returns the same object instead of loading another.
    EXPECT_EQ(GetGridImage(c.m_Image), image);
    held.emplace_back(image);
  }
  // The selection image and 4 pixels more: 17 at the lower resolution, 30 at the higher.
  EXPECT_EQ(GetSelectionColumnWidth(), (large ? 26 : 13) + 4);
  EXPECT_EQ(GetTreeStep(), Step());
  m_Owner->DestroyWindow();
  // Tells TearDown that the owner's window is already gone.
  m_Owner = nullptr;
  CWindow::ClearWindowMaps();
  // Asking again makes a new image, so its address differs from the one still held.
  for (size_t i = 0; i < held.size(); ++i) EXPECT_NE(GetGridImage(cases[i].m_Image), held[i].Get()) << i;
}

TEST_F(GridCellsTest, WrappingEndsAndEveryLineFits) {
  CCellsProbe* grid = MakeGrid(200, 120, 3, 3);
  CCanvas* canvas = grid->GetMemoryCanvas();
  // The widths below are multiples of this, which assumes that the letters a to g are equally wide
  // in the canvas's font.
  const int32_t u = canvas->GetTextWidth(u"a", 1);
  // At a width of 1 or less, u - 1 would be no positive width too small for one letter.
  ASSERT_GT(u, 1);
  struct TCase {
    const char16_t* m_Text;
    int32_t m_Width;
    const char16_t* m_Wrapped;
    int32_t m_Lines;
  };
  // A width that is zero, negative or too small for one letter leaves the text whole as one line,
  // since no break could make it fit. Line feeds already in the text are kept and start the count
  // afresh: "ab\ncdef" at two letters gives three lines.
  const TCase cases[] = {
      {u"abcdef", 0, u"abcdef", 1},
      {u"abcdef", -5, u"abcdef", 1},
      {u"abcdef", 1, u"abcdef", 1},
      {u"abcdef", u - 1, u"abcdef", 1},
      {u"abcdef", 3 * u, u"abc\ndef", 2},
      {u"abcdef", 3 * u + 1, u"abc\ndef", 2},
      {u"abcde", 2 * u, u"ab\ncd\ne", 3},
      {u"ab\ncdef", 2 * u, u"ab\ncd\nef", 3},
      {u"abcdef", 100000, u"abcdef", 1},
      {u"ab cdef", 5 * u, u"ab\ncdef", 2},      // at the blank, not inside "cdef"
      {u"ab cd", 2 * u, u"ab\ncd", 2},          // a blank just past the line's end
      {u"a bcdefg", 4 * u, u"a\nbcde\nfg", 3},  // a word longer than a line breaks anywhere
      {u" abcd", 2 * u, u" a\nbc\nd", 3},       // a leading blank makes no empty line
      {u"", 3 * u, u"", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.m_Width);
    CString text(c.m_Text);
    // The text is wrapped in place and the number of lines is returned.
    EXPECT_EQ(WrapCellText(canvas, text, c.m_Width), c.m_Lines);
    EXPECT_EQ(std::u16string(text.GetBuffer()), std::u16string(c.m_Wrapped));
  }
  // Every line fits once the widest character does.
  const std::u16string sample = u"the quick brown fox jumps over the lazy dog";
  int32_t widest = 0;
  for (char16_t ch : sample) widest = std::max(widest, canvas->GetTextWidth(&ch, 1));
  // Starting at the widest character makes a fit possible for every line; any narrower and a
  // single letter could stick out.
  for (int32_t width = widest; width <= 12 * u + 3; ++width) {
    CString text(sample.c_str());
    const int32_t lines = WrapCellText(canvas, text, width);
    std::u16string wrapped(text.GetBuffer());
    int32_t count = 0;
    size_t start = 0;
    for (;;) {
      const size_t end = wrapped.find(u'\n', start);
      // The last line has no line feed after it, so npos is passed on as the length and takes the
      // rest of the text.
      const std::u16string line = wrapped.substr(start, end == std::u16string::npos ? end : end - start);
      ++count;
      EXPECT_LE(canvas->GetTextWidth(line.c_str(), static_cast<int32_t>(line.size())), width) << width;
      // An empty line would mean that a break was put where a line had nothing in it yet.
      EXPECT_FALSE(line.empty()) << width;
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
    EXPECT_EQ(count, lines) << width;
    // Each line feed took a blank's place, unless a word was longer than the line.
    std::u16string joined, letters;
    for (char16_t ch : wrapped) joined += ch == u'\n' ? u' ' : ch;
    for (char16_t ch : wrapped)
      if (ch != u'\n' && ch != u' ') letters += ch;
    std::u16string sampleLetters;
    for (char16_t ch : sample)
      if (ch != u' ') sampleLetters += ch;
    // Blanks may turn into line feeds, but at any width no letter may be lost, doubled or moved.
    EXPECT_EQ(letters, sampleLetters) << width;
    // The longest words have five letters. Once they fit, no word is split, so turning line feeds
    // back into blanks gives the sample again. At smaller widths a break inside a word would add a
    // blank.
    if (width >= canvas->GetTextWidth(u"brown", 5)) { EXPECT_EQ(joined, sample) << width; }
  }
}

TEST_F(GridCellsTest, ExtentsCountLinesAndMarginsAndExpandingSpreadsTheRest) {
  CCellsProbe* grid = MakeGrid(200, 120, 3, 3, false);
  grid->SetNonCallbackMode(-1);
  CCanvas* canvas = grid->GetMemoryCanvas();
  const int32_t cw = grid->GetCharWidth();
  const int32_t h = canvas->GetTextHeight(u"ab", 2);
  grid->SetCellText(1, 1, u"ab\ncd\nef");
  const CSize extent = grid->GetCellExtent(1, 1);
  // The margins add one character width to the height in all, and one on either side to the width.
  EXPECT_EQ(extent.GetHeight(), 3 * h + cw);
  EXPECT_EQ(extent.GetWidth(), canvas->GetTextWidth(u"ab\ncd\nef", 8) + 2 * cw);
  const CSize empty = grid->GetCellExtent(2, 2);
  // Without text the margins are all that is left.
  EXPECT_EQ(empty.GetWidth(), 2 * cw);
  EXPECT_EQ(empty.GetHeight(), cw);
  // A narrow wrapping column still measures.
  grid->EnableWrapLines(true);
  grid->Column(1).m_Width = 10;
  // The three lines of the text still count as three, so a narrow column does not break them up
  // further.
  EXPECT_EQ(grid->GetCellExtent(1, 1).GetHeight(), 3 * h + cw);

  const int32_t cx = grid->ClientWidth();
  struct TCase {
    std::vector<int32_t> m_Widths;
    std::vector<int32_t> m_Expanded;
  };
  // Chosen so that the three columns together exceed the client width by exactly 7, whatever that
  // width is; the last column takes up the rounding.
  const int32_t a = (cx + 7) / 3;
  // The difference is shared out evenly and what does not divide goes to the first columns, one
  // pixel each: -7 becomes -3, -2, -2 and 8 becomes 3, 3, 2. In the last case -52 becomes -18,
  // -17, -17. The two narrow columns stop at 0, and what they could not give is not passed on, so
  // the third ends at cx + 33.
  const TCase cases[] = {
      {{a, a, cx + 7 - 2 * a}, {a - 3, a - 2, cx + 7 - 2 * a - 2}},
      {{a, a, cx - 8 - 2 * a}, {a + 3, a + 3, cx - 8 - 2 * a + 2}},
      {{1, 1, cx + 50}, {0, 0, cx + 33}},
  };
  for (const TCase& c : cases) {
    for (int32_t i = 0; i < 3; ++i) grid->Column(i).m_Width = c.m_Widths[i];
    grid->ExpandColumnsToFit();
    const std::vector<int32_t> widths{grid->Column(0).m_Width, grid->Column(1).m_Width, grid->Column(2).m_Width};
    EXPECT_EQ(widths, c.m_Expanded);
  }
}

TEST_F(GridCellsTest, EnsureVisibleJumpsFarRowsAndScrollsNearOnesByLines) {
  CCellsProbe* grid = MakeGrid(200, 120, 40, 12, true, true);
  const int32_t rowHeight = grid->GetRowHeight(1);
  ASSERT_GT(rowHeight, 0);
  // Whole rows in view: the last one is not cut.
  RECT client{};
  ::GetClientRect(grid->GetHandle(), &client);
  // The height of the row cut off at the lower edge. Taking it off the window leaves whole rows,
  // so "one row below the view" has one meaning.
  const int32_t cut = (client.bottom - grid->GetColHeaderHeight()) % rowHeight;
  ::MoveWindow(grid->GetHandle(), 0, 0, 200, 120 - cut, TRUE);
  platform::PumpMessages();
  // Taken while row 1 is at the top, so its last row is the last one in view for every case below.
  const CCellRange view = grid->GetVisibleNonHeaderCellRange(nullptr);
  struct TCase {
    int32_t m_Below;
    int32_t m_Top;
  };
  // The focus is elsewhere (an edit whose typing selects the rows): making a row
  // visible leaves it there, while a scroll of the grid's own bar takes it.
  const HWND elsewhere = ::GetParent(grid->GetHandle());
  ::SetFocus(elsewhere);
  // One row below the view scrolls one line; two or more jump the row to the top.
  for (const TCase& c : {TCase{1, 2}, TCase{2, view.m_MaxRow + 2}, TCase{10, view.m_MaxRow + 10}}) {
    SCOPED_TRACE(c.m_Below);
    // Back to the top before each case, since the result depends on where the view stands.
    grid->SetScrollPos32(SB_VERT, 0, true);
    grid->Refresh(true, static_cast<CRect*>(nullptr));
    // Row 0 is the header, so the first row that scrolls is 1.
    ASSERT_EQ(grid->GetTopleftNonHeaderCell().m_Row, 1);
    grid->EnsureVisible(view.m_MaxRow + c.m_Below, 1);
    EXPECT_EQ(grid->GetTopleftNonHeaderCell().m_Row, c.m_Top);
    EXPECT_EQ(::GetFocus(), elsewhere);
  }
  grid->SetScrollPos32(SB_VERT, 0, true);
  grid->EnsureVisible(1, 11);
  // Column 11 is the last one. Bringing it in sideways has to show the header cell above it as
  // well.
  EXPECT_TRUE(grid->IsCellVisible(1, 11));
  EXPECT_TRUE(grid->IsCellVisible(0, 11));
  EXPECT_EQ(::GetFocus(), elsewhere);
  // A scroll message sent to the grid itself, in contrast to the calls above, moves the focus to
  // the grid.
  grid->SendMessageW(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(::GetFocus(), grid->GetHandle());

  // This grid has no window. None of its cells counts as visible, yet cells of the header row and
  // header column still count as partly visible.
  CPtr<CCellsProbe> bare(new CCellsProbe(5, 5, true, true));
  for (int32_t row = 0; row < 5; ++row)
    for (int32_t col = 0; col < 5; ++col) EXPECT_FALSE(bare->IsCellVisible(row, col));
  EXPECT_TRUE(bare->IsPartlyVisible(0, 3));
  EXPECT_TRUE(bare->IsPartlyVisible(3, 0));
  bare.Remove();
}

// A list that the input panel shrinks to three rows still reaches its last row, and a
// row brought from afar near the end keeps the rows above it in view: the last page
// stays full.
TEST_F(GridCellsTest, AShrunkGridReachesItsLastRowsAndKeepsItsLastPageFull) {
  constexpr int32_t kRows = 40;
  CCellsProbe* grid = MakeGrid(200, 300, kRows, 2, false, true);
  const int32_t rowHeight = grid->GetRowHeight(0);
  ASSERT_GT(rowHeight, 0);
  RECT outer{}, client{};
  ::GetWindowRect(grid->GetHandle(), &outer);
  ::GetClientRect(grid->GetHandle(), &client);
  // The part of the window's height that is not client area. Adding it to three row heights makes
  // the client area exactly three rows high.
  const int32_t frame = (outer.bottom - outer.top) - client.bottom;
  ::MoveWindow(grid->GetHandle(), 0, 0, 200, 3 * rowHeight + frame, TRUE);
  platform::PumpMessages();
  struct TCase {
    int32_t m_Row;  // made visible from the top
    int32_t m_Top;  // the top row afterwards
  };
  // With 40 rows and three in view, the last page starts at row 37. Rows 39 and 38 both stop
  // there, as putting 38 at the top would leave an empty row below 39. Row 20 has enough rows
  // after it and goes to the top.
  for (const TCase& c : {TCase{kRows - 1, kRows - 3}, TCase{kRows - 2, kRows - 3}, TCase{20, 20}}) {
    SCOPED_TRACE(c.m_Row);
    grid->SetScrollPos32(SB_VERT, 0, true);
    ASSERT_EQ(grid->GetTopleftNonHeaderCell().m_Row, 0);
    grid->EnsureVisible(c.m_Row, 1);
    EXPECT_TRUE(grid->IsCellVisible(c.m_Row, 1));
    EXPECT_EQ(grid->GetTopleftNonHeaderCell().m_Row, c.m_Top);
  }
  // The same limit asked for directly: 40 - 3 = 37.
  EXPECT_EQ(grid->LastPageTopRow(), kRows - 3);
}

}  // namespace
}  // namespace gnx
