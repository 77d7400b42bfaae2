// The grid's records and content on a grid without a window: counts, headers, texts,
// focus, check values, record copies and the sizes of rows and columns.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>
#include <string>

#include "forms_fixture.h"
#include "gnxforms/grid_ctrl.h"
#include "platform/testing/screen_settings.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Drives CGridCtrl through its public calls and compares what the getters report afterwards; the
// grid under test is never given a window. GridContentTest holds one grid at a time in m_Grid:
// Make fills it, the test works on the raw pointer it returns, and TearDown lets it go. Tests that
// need a second grid or a subclass keep it in a CPtr of their own and call Remove before they end.
// GridRecordsProbe opens the protected row and column records, so that a test can compare their
// lengths after a change or hide a row. Counts include the header row and column, which sit at
// index 0 while the headers are on.
std::string Utf8(const char16_t* text) { return platform::ToUtf8(text ? text : u""); }
std::string Utf8(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

// Make defaults to an empty grid with both headers on, so a test that sets counts afterwards has
// its header row and column within those counts.
class GridContentTest : public testing::FormsTest {
 protected:
  // A grid on the kernel heap, held by the test.
  CGridCtrl* Make(int rows = 0, int cols = 0, bool rowHeader = true, bool colHeader = true) {
    m_Grid = new CGridCtrl(rows, cols, rowHeader, colHeader);
    return m_Grid;
  }
  void TearDown() override {
    // The grid goes before the base fixture's own teardown. Remove also runs here on an empty
    // pointer, after tests that never called Make or have already let their grid go.
    m_Grid.Remove();
    FormsTest::TearDown();
  }
  CPtr<CGridCtrl> m_Grid;
};

// What a sequence of structure operations leaves.
struct TStructureCase {
  const char* m_Name;
  // Runs on a fresh grid from Make(): no rows, no columns, both headers on.
  std::function<void(CGridCtrl&)> m_Steps;
  // The header row is counted here, and the header column in m_Cols, as long as that header is on.
  int m_Rows;
  int m_Cols;
  bool m_RowHeader;
  bool m_ColHeader;
  // Row first, then column; {-1, -1} stands for no focus.
  CCellID m_Focus;
};

// Each case starts from its own empty grid, so the expected values follow from the listed steps
// alone. A case that never sets a focus expects {-1, -1}.
TEST_F(GridContentTest, StructureOperationsGiveCountsHeadersAndFocus) {
  const TStructureCase cases[] = {
      {"rows on an empty grid", [](CGridCtrl& g) { g.SetRowCount(5); }, 5, 0, true, true, {-1, -1}},
      {"fewer rows reset a focus on the new last row",
       [](CGridCtrl& g) {
         g.SetRowCount(5);
         g.SetColumnCount(3);
         g.SetFocusCell(2, 1, 2, true, false);
         // Rows 0 to 2 remain, so the focused row 2 still exists, and its focus is reset all the
         // same. Columns differ: further down, a focus on the new last column stays.
         g.SetRowCount(3);
       },
       3, 3, true, true, {-1, -1}},
      {"fewer columns reset a focus in a removed column",
       [](CGridCtrl& g) {
         g.SetRowCount(4);
         g.SetColumnCount(3);
         g.SetFocusCell(1, 2, 2, true, false);
         // Columns 0 and 1 remain, so the focused column 2 is gone.
         g.SetColumnCount(2);
       },
       4, 2, true, true, {-1, -1}},
      {"fewer columns keep a focus in a kept column",
       [](CGridCtrl& g) {
         g.SetRowCount(4);
         g.SetColumnCount(3);
         g.SetFocusCell(1, 1, 2, true, false);
         // Column 1 is now the last column and keeps the focus.
         g.SetColumnCount(2);
       },
       4, 2, true, true, {1, 1}},
      {"deleting row 0 turns the column header off",
       [](CGridCtrl& g) {
         g.SetRowCount(3);
         g.SetColumnCount(2);
         // With the column header on, row 0 is the header itself. Deleting it leaves two data
         // rows, and HasColHeader turns false.
         g.DeleteRow(0);
       },
       2, 2, true, false, {-1, -1}},
      {"deleting column 0 turns the row header off",
       [](CGridCtrl& g) {
         g.SetRowCount(3);
         g.SetColumnCount(2);
         g.DeleteColumn(0);
       },
       3, 1, false, true, {-1, -1}},
      {"a focus below a deleted row moves up",
       [](CGridCtrl& g) {
         g.SetRowCount(5);
         g.SetColumnCount(2);
         g.SetFocusCell(3, 1, 2, true, false);
         // Focus row 3 becomes 2, the same cell under its new number; the column is untouched.
         g.DeleteRow(2);
       },
       4, 2, true, true, {2, 1}},
      {"a focus right of an inserted column moves right",
       [](CGridCtrl& g) {
         g.SetRowCount(3);
         g.SetColumnCount(3);
         g.SetFocusCell(1, 2, 2, true, false);
         // The new column takes index 1, so the focused column 2 becomes 3 and the count goes from
         // 3 to 4.
         g.InsertColumn(u"x", 1);
       },
       3, 4, true, true, {1, 3}},
      {"everything deleted keeps the headers on",
       [](CGridCtrl& g) {
         g.SetRowCount(3);
         g.SetColumnCount(3);
         // Both counts drop to 0 but the header flags stay, unlike DeleteRow(0) and
         // DeleteColumn(0), which switch the header off.
         g.DeleteAllCell();
       },
       0, 0, true, true, {-1, -1}},
      {"a header switched off on a grid with rows deletes row 0",
       [](CGridCtrl& g) {
         g.SetRowCount(3);
         g.SetColumnCount(2);
         g.SetColHeader(false);
       },
       2, 2, true, false, {-1, -1}},
      {"a header switched on inserts row 0",
       [](CGridCtrl& g) {
         // Switched off while there are no rows, so nothing is deleted. The two rows set next are
         // data rows, and switching the header on adds a third above them.
         g.SetColHeader(false);
         g.SetRowCount(2);
         g.SetColumnCount(2);
         g.SetColHeader(true);
       },
       3, 2, true, true, {-1, -1}},
      {"a row inserted into a grid without columns brings one column",
       [](CGridCtrl& g) {
         g.SetRowHeader(false);
         g.SetColHeader(false);
         // The grid has one row and no column at this point. The inserted row makes two, and the
         // column count rises from 0 to 1 with it.
         g.SetRowCount(1);
         g.InsertRow(u"r", -1);
       },
       2, 1, false, false, {-1, -1}},
  };
  for (const TStructureCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CGridCtrl* grid = Make();
    c.m_Steps(*grid);
    EXPECT_EQ(grid->GetRowCount(), c.m_Rows);
    EXPECT_EQ(grid->GetColumnCount(), c.m_Cols);
    EXPECT_EQ(grid->HasRowHeader(), c.m_RowHeader);
    EXPECT_EQ(grid->HasColHeader(), c.m_ColHeader);
    EXPECT_EQ(grid->GetFocusCell(), c.m_Focus);
    // Lets this case's grid go before Make builds the next one.
    m_Grid.Remove();
  }
}

// The insert calls return the new index, or -1 when the position is refused; the setters and
// deletes report by bool.
TEST_F(GridContentTest, ConstructionAndInsertionResults) {
  CGridCtrl* grid = Make();
  EXPECT_TRUE(grid->HasRowHeader());
  EXPECT_TRUE(grid->HasColHeader());
  EXPECT_TRUE(grid->IsOneRowHeight());
  EXPECT_TRUE(grid->IsEditable());
  EXPECT_TRUE(grid->CanFocusCell());
  EXPECT_FALSE(grid->IsSelectable());
  EXPECT_EQ(grid->GetGridLines(), 3);
  // A negative count is refused, and the grid stays usable for the next call.
  EXPECT_FALSE(grid->SetRowCount(-1));
  ASSERT_TRUE(grid->SetRowCount(5));
  EXPECT_EQ(Utf8(grid->GetRowText(1)), "1");
  // The header row has no number, and row 5 lies past the last row, 4; both give an empty text.
  EXPECT_EQ(Utf8(grid->GetRowText(0)), "");
  EXPECT_EQ(Utf8(grid->GetRowText(5)), "");
  ASSERT_TRUE(grid->SetColumnCount(5));
  // Position 5 equals the column count and is refused. Appending has to be asked for with -1,
  // which returns the new index 5.
  EXPECT_EQ(grid->InsertColumn(u"late", 5), -1);
  EXPECT_EQ(grid->GetColumnCount(), 5);
  EXPECT_EQ(grid->InsertColumn(u"Title", -1), 5);
  // A column's title is read as the text of its cell in row 0.
  EXPECT_EQ(Utf8(grid->GetCellText(0, 5)), "Title");
  EXPECT_EQ(grid->InsertRow(u"late", 6), -1);
  EXPECT_EQ(grid->AppendRow(u"Named"), 5);
  EXPECT_EQ(Utf8(grid->GetCellText(5, 0)), "Named");
  // A row without a text of its own shows its index in the header column, here 4, while the
  // appended row 5 shows its name.
  EXPECT_EQ(Utf8(grid->GetCellText(4, 0)), "4");
  // After the append the rows run from 0 to 5, so 6 is the first index outside.
  EXPECT_FALSE(grid->DeleteRow(6));
  EXPECT_FALSE(grid->DeleteColumn(-1));

  // Without a column header the row numbers start at row 0.
  CPtr<CGridCtrl> plain(new CGridCtrl(3, 2, false, false));
  EXPECT_EQ(Utf8(plain->GetRowText(0)), "1");
  plain.Remove();
}

TEST_F(GridContentTest, TextsAreStoredPerCellAndHeadersShowTitlesAndRowTexts) {
  CGridCtrl* grid = Make(3, 3);
  // With both headers on, the corner cell takes no text.
  EXPECT_FALSE(grid->SetCellText(0, 0, u"corner"));
  EXPECT_FALSE(grid->SetCellText(3, 1, u"outside"));
  // Nothing has been stored in column 1 yet, so there is no string list to hand out.
  EXPECT_EQ(grid->GetCellStrings(1, 1), nullptr);
  ASSERT_TRUE(grid->SetCellText(1, 1, u"a"));
  ASSERT_TRUE(grid->SetCellText(1, 1, u"b"));
  EXPECT_EQ(Utf8(grid->GetCellText(1, 1)), "b");
  // Storing a text in row 1 gave the whole column its lists: row 2 now has one too, with a single
  // entry, although nobody wrote to it.
  ASSERT_NE(grid->GetCellStrings(2, 1), nullptr);
  EXPECT_EQ(grid->GetCellStrings(2, 1)->GetCount(), 1u);
  // Without an owner an unstored text is empty.
  EXPECT_EQ(Utf8(grid->GetCellText(2, 1)), "");
  EXPECT_EQ(Utf8(grid->GetCellText(1, 2)), "");
  grid->SetColumnText(1, u"Name");
  // A null title is ignored, so the column is still called Name afterwards.
  grid->SetColumnText(1, nullptr);
  EXPECT_EQ(Utf8(grid->GetCellText(0, 1)), "Name");
  grid->SetRowText(2, u"Second");
  EXPECT_EQ(Utf8(grid->GetCellText(2, 0)), "Second");
  // An empty row text brings the row number back rather than a blank header.
  grid->SetRowText(2, u"");
  EXPECT_EQ(Utf8(grid->GetCellText(2, 0)), "2");
  // A row inserted above moves the stored texts down with their rows.
  EXPECT_EQ(grid->InsertRow(u"", 1), 1);
  EXPECT_EQ(Utf8(grid->GetCellText(2, 1)), "b");
  EXPECT_TRUE(grid->DeleteRow(1));
  EXPECT_EQ(Utf8(grid->GetCellText(1, 1)), "b");

  // Stored mode for every data column leaves the header column as it was.
  grid->SetNonCallbackMode(-1);
  EXPECT_EQ(grid->GetCellStrings(1, 0), nullptr);
  // The b stored before the switch is gone: SetNonCallbackMode starts the data columns with empty
  // texts and no images. Texts that should last must be set after it.
  EXPECT_EQ(Utf8(grid->GetCellText(1, 1)), "");
  EXPECT_EQ(grid->GetCellImage(1, 1), -1);

  grid->DeleteAllCell();
  EXPECT_TRUE(grid->HasColHeader());
  grid->SetRowCount(3);
  grid->SetColumnCount(2);
  // Row numbers start afresh after DeleteAllCell; row 0 is the header again, since the header flag
  // survived.
  EXPECT_EQ(Utf8(grid->GetRowText(1)), "1");
  EXPECT_EQ(Utf8(grid->GetRowText(0)), "");
}

// An image index of -1 means none. Setters with a bool result report false for a cell outside the
// grid.
TEST_F(GridContentTest, ImagesKindsParametersAndAlignments) {
  CGridCtrl* grid = Make(3, 3);
  EXPECT_EQ(grid->GetCellImage(1, 1), -1);
  EXPECT_TRUE(grid->SetCellImage(1, 1, 4));
  EXPECT_EQ(grid->GetCellImage(1, 1), 4);
  EXPECT_FALSE(grid->SetCellImage(1, 5, 4));
  grid->SetColumnImage(2, 7);
  // A column's image belongs to its header cell in row 0, and a row's image to its cell in column
  // 0.
  EXPECT_EQ(grid->GetCellImage(0, 2), 7);
  EXPECT_TRUE(grid->SetRowImage(2, 3));
  EXPECT_EQ(grid->GetCellImage(2, 0), 3);
  EXPECT_NE(grid->GetCellStrings(1, 2), nullptr);

  EXPECT_EQ(grid->GetCellType(1, 2), ccText);
  grid->SetColumnType(2, ccEdit);
  EXPECT_EQ(grid->GetCell(1, 2)->GetCellClass(), ccEdit);
  // Editing needs both a kind that can be edited and the grid's own switch: ccEdit passes, ccText
  // does not, and SetEditable(false) turns off the ccEdit cell too.
  EXPECT_TRUE(grid->IsCellEditable(1, 2));
  EXPECT_FALSE(grid->IsCellEditable(1, 1));
  grid->SetEditable(false);
  EXPECT_FALSE(grid->IsCellEditable(1, 2));
  // Columns run from 0 to 2, so 3 and -1 are the nearest indices outside; both give null.
  EXPECT_EQ(grid->GetCell(1, 3), nullptr);
  EXPECT_EQ(grid->GetCell(1, -1), nullptr);

  grid->SetCellType(2, 1, ccCheckBox3State);
  EXPECT_EQ(grid->GetCellType(2, 1), ccCheckBox3State);
  // Giving a single cell the three-state kind sets the state bit as well, without a call of
  // SetCheck3State.
  EXPECT_TRUE(grid->GetCellState(2, 1) & GCS_THREESTATE);

  // Any-type columns offer strings only where the row's kind is a drop-down.
  grid->SetColumnType(1, ccAnyType);
  EXPECT_EQ(grid->GetCellStrings(1, 1), nullptr);
  grid->SetCellType(1, 1, ccComboBox);
  EXPECT_NE(grid->GetCellStrings(1, 1), nullptr);

  // Serves as an address only; the grid hands the pointer back and the test compares it.
  int value = 0;
  grid->SetRowParam(1, &value);
  grid->SetColumnParam(2, &value);
  EXPECT_EQ(grid->GetRowParam(1), &value);
  EXPECT_EQ(grid->GetRowParam(9), nullptr);
  EXPECT_EQ(grid->GetColumnParam(2), &value);
  grid->SetColumnAlignment(1, 5);
  grid->SetColHeaderAlignment(1, 6);
  EXPECT_EQ(grid->GetColumnAlignment(1), 5);
  EXPECT_EQ(grid->GetColHeaderAlignment(1), 6);
  // A column outside the grid reports 18 instead of failing.
  EXPECT_EQ(grid->GetColumnAlignment(9), 18);

  TGridColor colours{};
  grid->GetGridColor(colours);
  EXPECT_EQ(colours.CellBackColor, 0xE7F3F7u);
  EXPECT_EQ(colours.SelectionColor, 0x923716u);
  grid->SetBackgroundColor(0x123456);
  EXPECT_EQ(grid->GetBackgroundColor(), 0x123456u);
  grid->SetTransparentBitmaps(true, 0x1);
  grid->SetTransparentHeaderBitmaps(true, 0x2);
  // One colour serves cell and header bitmaps, so the later call, with 0x2, replaces the 0x1 given
  // before.
  EXPECT_EQ(grid->GetTransparentColor(), 0x2u);
}

TEST_F(GridContentTest, CheckValuesFollowTheStoredBits) {
  CGridCtrl* grid = Make(4, 3);
  grid->SetCheck(1, 1, true);
  EXPECT_EQ(grid->GetCheck(1, 1), 1);
  grid->SetCheck(1, 1, false);
  EXPECT_EQ(grid->GetCheck(1, 1), 0);
  // Besides 0 and 1 a three-state cell can hold -1, and GetCheck returns that value as it is.
  grid->SetCheck3State(2, 1, -1);
  EXPECT_EQ(grid->GetCheck(2, 1), -1);
  grid->SetCheck(2, 1, true);  // through the three-state path
  // SetCheck on a cell already marked three-state leaves GCS_CHECKSTORED off. The value is then
  // read from the three-state bits.
  EXPECT_EQ(grid->GetCellState(2, 1) & (GCS_THREESTATE | GCS_CHECKSTORED), GCS_THREESTATE);
  EXPECT_EQ(grid->GetCheck(2, 1), 1);
  grid->SetCheck3State(2, 1, 0);
  EXPECT_EQ(grid->GetCheck(2, 1), 0);
  grid->SetCheck3State(2, 1, 5);  // only marks it three-state
  EXPECT_EQ(grid->GetCheck(2, 1), 0);

  // Both bits: the two-state value counts.
  grid->SetCheck3State(3, 1, -1);
  grid->SetCheck3State(3, 2, 1);
  grid->SetCheck(3, 2, false);
  EXPECT_EQ(grid->GetCheck(3, 2), 0);

  // Clearing sends two-state cells back to the owner (0 without one), three-state
  // values stay.
  grid->SetCheck(1, 2, true);
  grid->ClearCheckBits(-1, -1);
  EXPECT_EQ(grid->GetCellState(1, 2) & GCS_CHECKSTORED, 0);
  EXPECT_EQ(grid->GetCheck(1, 2), 0);
  // This cell was given -1 before the clearing and still has it.
  EXPECT_EQ(grid->GetCheck(3, 1), -1);
  grid->SetCheck(1, 2, true);
  // Naming one cell limits the clearing to it; the check in the neighbouring column 2 stays.
  grid->ClearCheckBits(1, 1);
  EXPECT_EQ(grid->GetCheck(1, 2), 1);
  // Outside the grid nothing is read or changed.
  grid->SetCheck(9, 9, true);
  EXPECT_EQ(grid->GetCheck(9, 9), 0);
  EXPECT_EQ(grid->GetCellState(9, 9), 0);
}

// An ordinary column gets the smaller of width and limit, where -1 means no limit: 100 with limit
// 50 gives 50, 40 with limit 50 stays 40. A selection column ignores both numbers and takes its
// fixed width.
TEST_F(GridContentTest, ColumnRecordsHonourLimitsAndSelectionWidth) {
  CGridCtrl* grid = Make();
  const struct {
    TCellClass m_Class;
    int m_Width;
    int m_Max;
    int m_Expected;
  } cases[] = {
      {ccText, 100, 50, 50},
      {ccText, 100, -1, 100},
      {ccText, 40, 50, 40},
      {ccSelection, 100, -1, 30},  // 26 + 4 at 192 dpi
      {ccSelection, 5, 2, 30},
  };
  for (const auto& c : cases) {
    const TColumnInfo column(c.m_Class, nullptr, c.m_Width, 256, c.m_Max);
    EXPECT_EQ(column.m_Width, c.m_Expected) << c.m_Width << " / " << c.m_Max;
  }
  // A column 0 wide takes its text buffer's width in spaces and loses limit and image.
  TColumnInfo narrow(ccText, nullptr, 0, 3, 80, 18, 18, false, nullptr, 5);
  // Width 0 is worked out here, because measuring text needs the grid. A text size of 3 comes out
  // as the width of four spaces; the limit 80 and the image 5 are both reset to -1.
  narrow.MakeCell(grid);
  EXPECT_EQ(narrow.m_Width, grid->GetTextWidth(u"    "));
  EXPECT_GT(narrow.m_Width, 0);
  EXPECT_EQ(narrow.m_MaxWidth, -1);
  EXPECT_EQ(narrow.m_HeaderImage, -1);
}

TEST_F(GridContentTest, SelectionColumnsAreThirteenPlusFourAtNinetySixDpi) {
  // The library comes down first and goes up again with the 96 dpi screen in force, so that its
  // sizes are taken from that screen.
  FinalizeLibrary();
  platform::testing::ScreenSettings screen(240, 320, 96);
  InitializeLibrary();
  const TColumnInfo column(ccSelection, nullptr, 100);
  // The 13 doubles to 26 at 192 dpi but the 4 does not grow, hence 17 here and 30 there.
  EXPECT_EQ(column.m_Width, 17);
  CPtr<CGridCtrl> grid(new CGridCtrl(2, 2));
  grid->SetColumnType(1, ccSelection);
  EXPECT_EQ(grid->GetColumnWidth(1), 17);
  EXPECT_FALSE(grid->SetMaxColumnWidth(1, 40));
  // SetColumnWidth reports success and changes nothing for a selection column, whereas
  // SetMaxColumnWidth refuses outright.
  EXPECT_TRUE(grid->SetColumnWidth(1, 200));
  EXPECT_EQ(grid->GetColumnWidth(1), 17);
  // The grid is let go while the library is still up.
  grid.Remove();
  FinalizeLibrary();
  InitializeLibrary();
}

TEST_F(GridContentTest, RecordCopiesAndAssignments) {
  CGridCtrl* grid = Make(3, 2);
  grid->SetColumnType(1, ccCheckBox3State);
  grid->SetCellText(1, 1, u"stored");
  grid->SetColumnText(1, u"Title");
  grid->SetColumnImage(1, 4);
  const struct {
    TCellClass m_Class;
    TCellClass m_Reported;
  } kinds[] = {{ccText, ccText},         {ccEdit, ccEdit},         {ccCheckBox, ccCheckBox},
               {ccSelection, ccSelection}, {ccCheckBox3State, ccCheckBox}, {ccComboBox, ccComboBox},
               {ccLink, ccLink},         {ccAnyType, ccAnyType}};
  for (const auto& kind : kinds) {
    TColumnInfo source(kind.m_Class, u"T", 70);
    source.MakeCell(grid);
    // The per-row lists are filled on purpose, so that the empty ones in the copy show they were
    // left out.
    source.m_Images.SetSize(3, 2);
    source.m_CellClasses.SetSize(3, ccEdit);
    source.m_Strings = new TColumnStrings;
    source.m_Strings->Append(NewCellStrings());
    const TColumnInfo copy(source);
    ASSERT_NE(copy.m_Cell, nullptr);
    // The copy has a cell object of its own, of the same kind and tied to the same grid. Sharing
    // the pointer would leave two records with one cell.
    EXPECT_NE(copy.m_Cell, source.m_Cell);
    EXPECT_EQ(copy.m_Cell->GetCellClass(), kind.m_Reported);
    EXPECT_EQ(copy.m_Cell->GetGrid(), grid);
    // Images, kinds and strings belong to rows and are not copied; title and text buffer size
    // describe the column and are.
    EXPECT_EQ(copy.m_Images.GetCount(), 0u);
    EXPECT_EQ(copy.m_CellClasses.GetCount(), 0u);
    EXPECT_FALSE(copy.m_Strings);
    EXPECT_EQ(Utf8(copy.GetTitle()), "T");
    EXPECT_EQ(copy.m_TextBuffer.GetCount(), source.m_TextBuffer.GetCount());
  }
  // An unknown kind gives null rather than a cell of some default kind, so callers have to check
  // the result.
  EXPECT_EQ(grid->CreateCell(static_cast<TCellClass>(8)), nullptr);

  // Rows: an assignment takes every field, an empty text and the child list included.
  TRowInfo target(30, u"old text", nullptr, 2);
  TRowInfo source(40, nullptr, &target, -1);
  source.m_Children = new CBuffer<int32_t>;
  for (int32_t child : {4, 5, 6}) source.m_Children->Append(child);
  source.m_Collapsed = 1;
  // Every field of the target differed before this line, so a field the assignment skipped would
  // show: height 30 against 40, parent 2 against -1, and a text where the source has none.
  target = source;
  EXPECT_FALSE(target.HasText());
  EXPECT_EQ(target.m_Height, 40);
  EXPECT_EQ(target.m_Parent, -1);
  EXPECT_EQ(target.m_Param, &target);
  EXPECT_EQ(target.m_Collapsed, 1);
  ASSERT_TRUE(target.m_Children);
  // The child list is duplicated, not shared, so changing one row's children leaves the other's
  // alone.
  EXPECT_NE(target.m_Children.Get(), source.m_Children.Get());
  ASSERT_EQ(target.m_Children->GetCount(), 3u);
  EXPECT_EQ(target.m_Children->GetAt(2), 6);
  TRowInfo childless;
  target = childless;
  // Assigning a row without children empties the three entries; the target still has a list that
  // can be asked for its count.
  EXPECT_EQ(target.m_Children->GetCount(), 0u);
  const TRowInfo copy(source);
  EXPECT_EQ(copy.m_Children->GetCount(), 3u);
  EXPECT_EQ(Utf8(TRowInfo(24, u"abc").GetText()), "abc");
}

// Sizes with one-row-height on and off.
TEST_F(GridContentTest, RowHeightsAndColumnWidths) {
  for (const bool oneHeight : {true, false}) {
    SCOPED_TRACE(oneHeight ? "one row height" : "free heights");
    CGridCtrl* grid = Make();
    // Set while the grid is empty, so all the rows are made under the chosen mode.
    grid->SetOneRowHeight(oneHeight);
    grid->SetRowCount(7);
    grid->SetColumnCount(3);
    const int charHeight = grid->GetCharHeight();
    // Makes sure that the height of 3 requested below really is less than a character's height;
    // otherwise raising it could not be seen.
    ASSERT_GT(charHeight, 3);
    // One and a half character heights in whole numbers: 20 gives 30, and 21 gives 31.
    const int base = charHeight + charHeight / 2;
    EXPECT_EQ(grid->GetRowHeight(1), base);
    // The content height is the rows plus 2: with a base of 30, 2 + 7 * 30 = 212. The width has no
    // such extra, just three columns of 100.
    EXPECT_EQ(grid->GetContentSize().cy, 2 + 7 * base);
    EXPECT_EQ(grid->GetContentSize().cx, 300);
    EXPECT_FALSE(grid->SetRowHeight(5, -1));
    // Seven rows run from 0 to 6, so row 7 is outside.
    EXPECT_FALSE(grid->SetRowHeight(7, 10));
    ASSERT_TRUE(grid->SetRowHeight(5, 3));
    if (oneHeight) {
      // Setting row 5 sets all the data rows at once, and 3 is raised to the character height. Row
      // 0 keeps its own height.
      for (int r = 1; r < 7; ++r) EXPECT_EQ(grid->GetRowHeight(r), charHeight) << r;
      EXPECT_EQ(grid->GetRowHeight(0), base);
      EXPECT_EQ(grid->GetContentSize().cy, 6 * charHeight + 2 + base);
      // Does not follow the new height: with a base of 30 it stays 210, while the content height
      // above is 6 * 20 + 2 + 30 = 152.
      EXPECT_EQ(grid->GetVirtualHeight(true), 7 * base);
    } else {
      // With free heights the 3 is taken as given and applies to row 5 alone. With a base of 30
      // the content is 2 + 180 + 3 = 185, and the virtual height 183, without the 2.
      EXPECT_EQ(grid->GetRowHeight(5), 3);
      EXPECT_EQ(grid->GetRowHeight(4), base);
      EXPECT_EQ(grid->GetContentSize().cy, 2 + 6 * base + 3);
      EXPECT_EQ(grid->GetVirtualHeight(true), 6 * base + 3);
    }
    // New rows take row 0's height with one-row-height.
    grid->SetRowHeight(0, 30);
    const int inserted = grid->InsertRow(u"", -1);
    EXPECT_EQ(grid->GetRowHeight(inserted), oneHeight ? grid->GetRowHeight(0) : base);

    // Width limits: a column with a limit reports the limit.
    EXPECT_TRUE(grid->SetMaxColumnWidth(1, 80));
    EXPECT_TRUE(grid->SetColumnWidth(1, 50));
    EXPECT_EQ(grid->GetColumnWidth(1), 80);
    EXPECT_TRUE(grid->SetColumnWidth(1, 120));
    // The order of these checks matters. Right after SetColumnWidth the column still holds 120;
    // GetColumnWidth then cuts it to the limit and stores 80, which the next count in characters
    // sees.
    EXPECT_EQ(grid->GetColumnWidthInChars(1), 120 / grid->GetCharWidth());
    EXPECT_EQ(grid->GetColumnWidth(1), 80);
    EXPECT_EQ(grid->GetColumnWidthInChars(1), 80 / grid->GetCharWidth());
    EXPECT_TRUE(grid->SetMaxColumnWidth(1, -5));
    // A negative limit is accepted. The width stays 80, because the earlier 120 was overwritten
    // when it was read.
    EXPECT_EQ(grid->GetColumnWidth(1), 80);
    EXPECT_FALSE(grid->SetMaxColumnWidth(3, 10));
    EXPECT_FALSE(grid->SetColumnWidth(3, 10));
    // A negative width counts as success and is stored as 0, unlike a negative row height, which
    // is refused.
    EXPECT_TRUE(grid->SetColumnWidth(2, -4));
    EXPECT_EQ(grid->GetColumnWidth(2), 0);
    grid->SetColumnWidthInChars(2, 10);
    const int cw = grid->GetCharWidth();
    // Ten characters plus two and a half more, rounded down: a character width of 8 gives 80 + 20
    // = 100, and 7 gives 70 + 17 = 87.
    EXPECT_EQ(grid->GetColumnWidth(2), 10 * cw + (5 * cw) / 2);
    EXPECT_EQ(grid->GetVirtualWidth(), 100 + 80 + 10 * cw + (5 * cw) / 2);
    EXPECT_EQ(grid->GetColHeaderHeight(), grid->GetRowHeight(0));
    EXPECT_EQ(grid->GetRowHeaderWidth(), 100);
    m_Grid.Remove();
  }
}

// Reads the records behind the public operations.
class GridRecordsProbe : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  // Every column's state vector has one entry per row, every per-row list none or one
  // per row; empty when that holds, else what broke.
  std::string Check() {
    const auto rows = static_cast<uint32_t>(GetRowCount());
    // The three outer counts are compared first, because the loop uses one column index for both
    // m_Columns and m_CellStates.
    if (m_Rows.GetCount() != rows) return "row records";
    if (m_Columns.GetCount() != static_cast<uint32_t>(GetColumnCount())) return "column records";
    if (m_CellStates.GetCount() != m_Columns.GetCount()) return "state vectors";
    for (uint32_t c = 0; c < m_Columns.GetCount(); ++c) {
      const std::string at = " of column " + std::to_string(c);
      if (m_CellStates[c].GetCount() != rows) return "states" + at;
      const TColumnInfo& column = m_Columns[c];
      // An empty list is valid and means that nothing was stored for the column; a list of any
      // other length would give rows the wrong entries.
      if (column.m_Images.GetCount() != 0 && column.m_Images.GetCount() != rows) return "images" + at;
      if (column.m_CellClasses.GetCount() != 0 && column.m_CellClasses.GetCount() != rows) return "kinds" + at;
      if (column.m_Strings && column.m_Strings->GetCount() != rows) return "strings" + at;
      if (!column.m_Cell) return "cell" + at;
    }
    return "";
  }
  // Writes the flag straight into the record, without a range check and without touching the
  // stored height; the row must exist.
  void Hide(int row) { m_Rows[row].m_Visible = false; }
};

TEST_F(GridContentTest, HiddenRowsCountNothingHigh) {
  CPtr<GridRecordsProbe> grid(new GridRecordsProbe(5, 2));
  grid->SetOneRowHeight(false);
  const int64_t all = grid->GetVirtualHeight(false);
  const int height = grid->GetRowHeight(3);
  grid->Hide(3);
  EXPECT_EQ(grid->GetRowHeight(3), 0);
  // The argument decides whether hidden rows count: false leaves row 3 out, true gives the total
  // from before the hiding.
  EXPECT_EQ(grid->GetVirtualHeight(false), all - height);
  EXPECT_EQ(grid->GetVirtualHeight(true), all);
  grid.Remove();
}

TEST_F(GridContentTest, RandomInsertsAndDeletesKeepEveryColumnInStep) {
  // A fixed seed makes each run take the same 400 steps, so a failing step number can be
  // reproduced.
  std::mt19937 random(20261217);
  CPtr<GridRecordsProbe> grid(new GridRecordsProbe(3, 3));
  // Gives columns 1 and 2 per-row lists from the start; without them the early steps would have no
  // such lists to keep in step.
  grid->SetCellText(1, 1, u"x");
  grid->SetCellImage(2, 2, 1);
  for (int step = 0; step < 400; ++step) {
    const int rows = grid->GetRowCount();
    const int cols = grid->GetColumnCount();
    switch (random() % 7) {
      // The row count is tested before the modulo, which must not divide by 0; an empty grid gets
      // -1 instead.
      case 0: grid->InsertRow(u"r", rows ? static_cast<int>(random() % rows) : -1); break;
      case 1: grid->AppendRow(u"a"); break;
      // On an empty grid this asks for row 0, which does not exist, and the records must still
      // agree afterwards.
      case 2: grid->DeleteRow(rows ? static_cast<int>(random() % rows) : 0); break;
      case 3: grid->InsertColumn(u"c", cols ? static_cast<int>(random() % cols) : -1); break;
      case 4: grid->DeleteColumn(cols ? static_cast<int>(random() % cols) : 0); break;
      // Counts from 0 to 7, so the grid both grows and shrinks, at times to no rows at all.
      case 5: grid->SetRowCount(static_cast<int>(random() % 8)); break;
      case 6:
        if (rows && cols) {
          const int r = static_cast<int>(random() % rows);
          const int c = static_cast<int>(random() % cols);
          // Row or column 0 may come up as well, so header cells and the corner are hit too; the
          // results are not checked.
          grid->SetCellText(r, c, u"t");
          grid->SetCellImage(r, c, 3);
          grid->SetCheck(r, c, true);
        }
        break;
    }
    // Checked after every step, so the failure names the operation that broke the records and not
    // a later one.
    ASSERT_EQ(grid->Check(), "") << "step " << step;
  }
  grid.Remove();
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

TEST_F(GridContentTest, FewerRowsKeepOnlyTheMarksOfTheRowsThatRemain) {
  // Without headers row 0 is a data row, and the row numbers below are plain indices.
  CGridCtrl* grid = Make(0, 0, false, false);
  grid->SetColumnCount(1);
  grid->EnableSelection(true);
  struct TCase {
    int32_t rows;
    // Rows 1, 4 and 5 are marked each time. Cutting to 3 rows leaves 0 to 2 and so just the mark
    // on 1; cutting to 0 leaves none.
    std::vector<int32_t> marked;
  } const cases[] = {{3, {1}}, {0, {}}};
  for (const TCase& c : cases) {
    grid->SetRowCount(6);
    // Both cases share one grid, so marks from the previous case have to go first.
    grid->UnselectAll(false, false);
    for (int32_t r : {1, 4, 5}) grid->SelectRow(r, false, 0, false);
    grid->SetRowCount(c.rows);
    CVector<int32_t> rows;
    grid->GetSelectedRows(rows);
    // Copies the marked rows into a std::vector for comparison. An empty result becomes a null
    // range, since rows[0] must not be touched when there is no element.
    EXPECT_EQ(std::vector<int32_t>(rows.GetCount() ? &rows[0] : nullptr, rows.GetCount() ? &rows[0] + rows.GetCount() : nullptr),
              c.marked)
        << c.rows;
    // Grown again, the new rows start unmarked.
    grid->SetRowCount(6);
    // Rows 4 and 5 exist again but must not get their old marks back: the count stays 1 after the
    // first case and 0 after the second.
    EXPECT_EQ(grid->GetSelectedCount(), static_cast<int32_t>(c.marked.size())) << c.rows;
  }
}

}  // namespace
}  // namespace gnx
