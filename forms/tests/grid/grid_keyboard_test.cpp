// The grid's keys, focus and row selection, and its tree rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "platform/common_controls.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/list_view.h"
#include "platform/testing/screen_settings.h"
#include "platform/window_messages.h"

namespace gnx {
namespace {

// Kernel-heap windows are not destroyed by the tests' letting go, so what they record
// lives outside them.
std::vector<std::string> g_Trace;
// The focus notifications are recorded only where a test asks for them.
bool g_FocusNotes = false;

// Records the notifications that matter here: "KD" key down, "IC row flags" selection
// changed, "RET", "SF", "KF" focus, "BE" begin edit.
class COwner : public CWindow {
 public:
  // WM_NOTIFY is handled here and gets a zero result for every code, traced or not; all other
  // messages go on to CWindow.
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY) return CWindow::OnWndMessage(message, wParam, lParam, result);
    // The cast holds only while whoever notifies this window passes a full GRID_NOTIFY and not a
    // bare header, because iRow, flags and lParam are read from it.
    const auto* nm = reinterpret_cast<GRID_NOTIFY*>(lParam);
    const UINT code = nm->hdr.code;
    if (code == NM_KEYDOWN) {
      // Key() presses Shift and Control around the key under test. Their own key-downs are left
      // out, so a press leaves the same "KD" with or without modifiers.
      if (nm->lParam != VK_SHIFT && nm->lParam != VK_CONTROL) g_Trace.push_back("KD");
    } else if (code == LVN_ITEMCHANGED) {
      // The flags are dropped only for row -1 with flags 0. Row 6 with flags 0 gives "IC 6 0", row
      // -1 with flags 2 gives "IC -1 2", and row -1 with flags 0 gives plain "IC -1".
      g_Trace.push_back("IC " + std::to_string(nm->iRow) + (nm->iRow == -1 && nm->flags == 0 ? std::string()
                                                                                               : " " + std::to_string(nm->flags)));
    } else if (code == NM_RETURN) {
      g_Trace.push_back("RET");
    } else if (code == NM_SETFOCUS) {
      if (g_FocusNotes) g_Trace.push_back("SF");
    } else if (code == NM_KILLFOCUS) {
      if (g_FocusNotes) g_Trace.push_back("KF");
    } else if (code == GRIDN_BEGINEDIT) {
      g_Trace.push_back("BE");
    }
    *result = 0;
    return 1;
  }
};

// Opens the grid's inner state to the tests and adds two checks, CheckSelection and CheckTree,
// which compare the ways the grid stores the same fact. They are meant to be run after every
// operation.
class CKeysProbe : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  using CGridCtrl::OnEndInPlaceEdit;
  TRowInfo& Row(int32_t row) { return m_Rows[row]; }
  // Writes the field directly, so the selection, the view and the owner learn nothing of it. Tests
  // use it to set up states such as a focus far from the rows in view.
  void ForceFocus(CCellID cell) { m_FocusCell = cell; }
  int32_t Rows() const { return m_RowCount; }
  // Keeps the order of the grid's own list, which need not be row order: after rows 3 and 5 are
  // selected together a test expects {5, 3}. Compare with that order in mind.
  std::vector<int32_t> Selected() const {
    CVector<int32_t> rows;
    GetSelectedRows(rows);
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) out.push_back(rows[i]);
    return out;
  }
  // The list and the cells' bits agree, with no row twice and no header row.
  void CheckSelection() const {
    std::vector<int32_t> list = Selected();
    // Sorting a copy brings equal rows next to each other, so adjacent_find sees a row listed
    // twice wherever it stood in the list.
    std::vector<int32_t> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    for (int32_t r = 0; r < m_RowCount; ++r) {
      const bool listed = std::find(list.begin(), list.end(), r) != list.end();
      EXPECT_EQ(listed, IsRowSelected(r)) << r;
      // The loop starts after the fixed columns, so nothing is required of the header column's
      // cells. Every data cell of a row must carry the bit exactly when the row is listed.
      for (int32_t c = GetFixedColumnCount(); c < m_ColumnCount; ++c)
        EXPECT_EQ(listed, (GetState(r, c) & GCS_SELECTED) != 0) << r << "," << c;
    }
    if (HasColHeader()) { EXPECT_FALSE(IsRowSelected(0)); }
  }
  // Parents and child lists agree, children are in row order, every subtree follows
  // its row, and a row is shown when its parent is shown and open.
  void CheckTree() {
    // The ASSERT macros leave this method only, not the test that called it. A caller that goes on
    // changing the tree has to ask for failures itself, as the random test does.
    for (int32_t r = 0; r < m_RowCount; ++r) {
      const TRowInfo& info = m_Rows[r];
      if (info.m_Parent != -1) {
        ASSERT_GE(info.m_Parent, 0) << r;
        // A parent stands above its child. With that and the lower bound checked, the index into
        // m_Rows just below is in range.
        ASSERT_LT(info.m_Parent, r) << r;
        const CBuffer<int32_t>* siblings = m_Rows[info.m_Parent].m_Children;
        ASSERT_TRUE(siblings) << r;
        // Counts how often r stands in its parent's list. Zero would be a lost child and two a
        // duplicate, so exactly one is right.
        int32_t times = 0;
        for (uint32_t i = 0; i < siblings->GetCount(); ++i) times += (*siblings)[i] == r ? 1 : 0;
        EXPECT_EQ(times, 1) << r;
        const TRowInfo& parent = m_Rows[info.m_Parent];
        // One step up is enough: the parent's own flag has been held to the same rule, so a fold
        // anywhere above reaches all rows below it.
        EXPECT_EQ(static_cast<bool>(info.m_Visible), parent.m_Visible && parent.m_Collapsed == 0) << r;
      } else {
        EXPECT_TRUE(info.m_Visible) << r;
      }
      if (!info.m_Children) continue;
      // Starting from r makes the first child lie below its parent, and the strict increase after
      // it rules out a child listed twice.
      int32_t previous = r;
      for (uint32_t i = 0; i < info.m_Children->GetCount(); ++i) {
        const int32_t child = (*info.m_Children)[i];
        ASSERT_GT(child, previous) << r;
        ASSERT_LT(child, m_RowCount) << r;
        EXPECT_EQ(m_Rows[child].m_Parent, r) << child;
        previous = child;
      }
      // The recursive count gives the subtree's length, and the rows right after r must be that
      // subtree and nothing else. For row 1 with a count of 4, rows 2 to 5 are under it and row 6
      // is not.
      const int32_t size = GetRowChildrenCount(r, true);
      for (int32_t d = r + 1; d <= r + size; ++d) EXPECT_TRUE(IsUnder(d, r)) << d << " under " << r;
      if (r + size + 1 < m_RowCount) { EXPECT_FALSE(IsUnder(r + size + 1, r)) << r; }
    }
  }
  // Climbs the parent links from row; a row does not count as under itself. The guard ends the
  // climb after m_RowCount steps, so a damaged tree whose parents form a ring fails the check
  // instead of hanging the test.
  bool IsUnder(int32_t row, int32_t ancestor) const {
    for (int32_t p = m_Rows[row].m_Parent, guard = 0; p != -1 && guard < m_RowCount; p = m_Rows[p].m_Parent, ++guard)
      if (p == ancestor) return true;
    return false;
  }
};

// Holds an owner window that records notifications and the grid a test makes in it. The trace and
// the focus switch are globals that outlive a test, so SetUp resets both.
class GridKeysTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    g_Trace.clear();
    g_FocusNotes = false;
    m_Owner = new COwner;
    const CRect top(0, 0, 240, 320);
    ASSERT_TRUE(m_Owner->Create(u"Owner", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
  }
  void TearDown() override {
    // Input is reset first so that no injected key stays down for the next test. The grid goes
    // before its owner, and the null checks cover tests that have already let their grid go or
    // failed early.
    platform::ResetInput();
    if (m_Grid) m_Grid->DestroyWindow();
    m_Grid.Remove();
    if (m_Owner) m_Owner->DestroyWindow();
    m_Owner = nullptr;
    FormsTest::TearDown();
  }
  // Twelve rows (the header and 1..11), a header column and data columns 1 and 2.
  CKeysProbe* MakeGrid(int height = 320, int rows = 12) {
    // This replaces m_Grid without destroying the grid it held. A test that makes several must
    // call DestroyWindow and Remove on the old one first.
    m_Grid = new CKeysProbe(rows, 3, true, true);
    const CRect rect(0, 0, 200, static_cast<TCoord>(height));
    EXPECT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 77));
    // Messages left over from the creation are delivered here, so they don't mix with what the
    // test does next.
    platform::PumpMessages();
    return m_Grid;
  }
  // A WM_KEYDOWN message doesn't carry the state of Shift or Control, so the modifiers are put in
  // as injected input and pumped through before the key itself is sent.
  static void Modifier(int vk, bool down) {
    if (down)
      platform::InjectKeyDown(vk);
    else
      platform::InjectKeyUp(vk);
    platform::PumpMessages();
  }
  // The modifiers go down before the key and come up after it in reverse order. The key is sent
  // and not posted, so the grid has handled it, and the trace is complete, when this returns; the
  // grid needs no keyboard focus for it.
  void Key(UINT vk, bool shift = false, bool control = false) {
    if (shift) Modifier(VK_SHIFT, true);
    if (control) Modifier(VK_CONTROL, true);
    m_Grid->SendMessageW(WM_KEYDOWN, vk, 0);
    if (control) Modifier(VK_CONTROL, false);
    if (shift) Modifier(VK_SHIFT, false);
  }
  // As a member it is constructed with the fixture, and so is in place before SetUp creates any
  // window.
  platform::testing::ScreenSettings m_Screen{240, 320, 96};
  CPtr<COwner> m_Owner;
  CPtr<CKeysProbe> m_Grid;
};

struct TPress {
  UINT m_Key;
  bool m_Shift;
  bool m_Control;
};

// Each case builds a new grid, sets its options and start cell, and plays its keys. The list and
// the bits are compared after every key, the focus and the selected rows after the last.
TEST_F(GridKeysTest, KeysMoveTheFocusWithTheSelectionStep) {
  enum : uint32_t { kList = 1, kSelect = 2, kSingle = 4 };
  struct TCase {
    const char* m_Name;
    uint32_t m_Options;
    CCellID m_Start;
    std::vector<TPress> m_Keys;
    CCellID m_Focus;
    std::vector<int32_t> m_Selected;
    // An empty trace means that it is not compared, not that no notification is expected; "shift
    // end" is such a case.
    std::vector<std::string> m_LastTrace;  // of the last key
  };
  const uint32_t listSelect = kList | kSelect;
  // A key that cannot move still reports "KD". From row 5, three Shift+Down presses select 5 to 8,
  // and a Shift+Up then takes 8 off, traced as "IC 7 2" and "IC -1". Shift+End selects the last
  // row alone, not the range up to it. Control+A selects rows 1 to 11, leaves the focus at (-1,
  // -1) and reports once, for row -1.
  const TCase cases[] = {
      {"left at the first data column", listSelect, {3, 1}, {{VK_LEFT, false, false}}, {3, 1}, {3}, {"KD"}},
      {"right at the last column", listSelect, {3, 2}, {{VK_RIGHT, false, false}}, {3, 2}, {3}, {"KD"}},
      {"up at the first data row", listSelect, {1, 1}, {{VK_UP, false, false}}, {1, 1}, {1}, {"KD"}},
      {"down at the last row", listSelect, {11, 1}, {{VK_DOWN, false, false}}, {11, 1}, {11}, {"KD"}},
      {"delete", listSelect, {3, 1}, {{VK_DELETE, false, false}}, {3, 1}, {3}, {"KD"}},
      {"down", listSelect, {5, 1}, {{VK_DOWN, false, false}}, {6, 1}, {6}, {"KD", "IC 6 2", "IC 6 0"}},
      {"right", listSelect, {5, 1}, {{VK_RIGHT, false, false}}, {5, 2}, {5}, {"KD", "IC 5 2", "IC 5 0"}},
      {"shift down three times",
       listSelect,
       {5, 1},
       {{VK_DOWN, true, false}, {VK_DOWN, true, false}, {VK_DOWN, true, false}},
       {8, 1},
       {5, 6, 7, 8},
       {"KD", "IC 8 2", "IC 8 0"}},
      {"then shift up",
       listSelect,
       {5, 1},
       {{VK_DOWN, true, false}, {VK_DOWN, true, false}, {VK_DOWN, true, false}, {VK_UP, true, false}},
       {7, 1},
       {5, 6, 7},
       {"KD", "IC 7 2", "IC -1"}},
      {"shift down, single selection", listSelect | kSingle, {5, 1}, {{VK_DOWN, true, false}}, {6, 1}, {6}, {"KD", "IC 6 2", "IC 6 0"}},
      {"shift end", listSelect, {5, 1}, {{VK_DOWN, true, false}, {VK_END, true, false}}, {11, 1}, {11}, {}},
      {"down, not a list", kSelect, {5, 1}, {{VK_DOWN, false, false}}, {6, 1}, {6}, {}},
      {"down without selection", kList, {5, 1}, {{VK_DOWN, false, false}}, {6, 1}, {}, {"KD"}},
      {"home", kList, {5, 2}, {{VK_HOME, false, false}}, {1, 2}, {}, {"KD"}},
      {"control A", listSelect, {5, 1}, {{'A', false, true}}, {-1, -1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {"KD", "IC -1 2"}},
      {"control A without selection", kList, {5, 1}, {{'A', false, true}}, {5, 1}, {}, {"KD"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CKeysProbe* grid = MakeGrid();
    grid->SetListMode(c.m_Options & kList);
    grid->EnableSelection((c.m_Options & kSelect) != 0);
    grid->SetSingleSelection(c.m_Options & kSingle);
    // The options must be set by now: with selection enabled this call also selects the start row,
    // which is why cases whose key moves nothing still expect {3}, {1} or {11}.
    grid->SetFocusCell(c.m_Start, 2, false, false);
    for (const TPress& press : c.m_Keys) {
      // Cleared before each key, so what remains after the loop belongs to the last one.
      g_Trace.clear();
      Key(press.m_Key, press.m_Shift, press.m_Control);
      grid->CheckSelection();
    }
    EXPECT_EQ(grid->GetFocusCell(), c.m_Focus);
    EXPECT_EQ(grid->Selected(), c.m_Selected);
    if (!c.m_LastTrace.empty()) { EXPECT_EQ(g_Trace, c.m_LastTrace); }
    grid->DestroyWindow();
    m_Grid.Remove();
  }
}

// The low grid of 120 with 40 rows has to scroll, so a page key can move the view; the tall one
// later makes a page several rows long.
TEST_F(GridKeysTest, PageKeysMoveByTheRowsScrolledAndStopAtTheEnds) {
  CKeysProbe* grid = MakeGrid(120, 40);
  grid->SetListMode(true);
  grid->SetFocusCell(1, 1, 2, false, false);
  Key(VK_NEXT);
  const int32_t top = grid->GetTopleftNonHeaderCell().m_Row;
  ASSERT_GT(top, 1);
  // The focus moves by as many rows as the view. Both start at row 1, so after one page the focus
  // row equals the new top row.
  EXPECT_EQ(grid->GetFocusCell().m_Row, top);
  // At the end the view cannot move: the focus goes to the last row.
  for (int i = 0; i < 60; ++i) Key(VK_NEXT);
  // Row 39 is the last, since row 0 is the header. There are 38 steps from row 1 to row 39, so 60
  // presses get there even at one row a page.
  EXPECT_EQ(grid->GetFocusCell().m_Row, 39);
  for (int i = 0; i < 60; ++i) Key(VK_PRIOR);
  EXPECT_EQ(grid->GetFocusCell().m_Row, 1);
  Key(VK_END);
  EXPECT_EQ(grid->GetFocusCell().m_Row, 39);
  EXPECT_TRUE(grid->IsCellVisible(39, 1));
  // The view at the top and the focus near the end: the page the view moves (several
  // rows on a taller grid) would take the focus past the last row, which is where it
  // stops.
  grid->DestroyWindow();
  m_Grid.Remove();
  grid = MakeGrid(320, 40);
  grid->SetListMode(true);
  ASSERT_EQ(grid->GetTopleftNonHeaderCell().m_Row, 1);
  // Set directly so that the view stays at row 1 while the focus is near the end.
  grid->ForceFocus(CCellID(37, 1));
  Key(VK_NEXT);
  // A top row above 3 means the view moved at least 3 rows, and 37 + 3 = 40 lies past row 39. The
  // next check therefore sees the focus held back at the last row.
  EXPECT_GT(grid->GetTopleftNonHeaderCell().m_Row, 3) << "the view moved a page of several rows";
  EXPECT_EQ(grid->GetFocusCell(), CCellID(39, 1));
}

TEST_F(GridKeysTest, TreeRowsFoldByEnterAndHiddenRowsAreSkipped) {
  CKeysProbe* grid = MakeGrid();
  // Leaves only the header, so the tree starts without the plain rows MakeGrid put in.
  grid->SetRowCount(1);
  grid->SetTreeGrid(true);
  const int32_t a = grid->InsertChildRow(u"a", -1, kLastChildRow);
  grid->InsertChildRow(u"a1", a, kLastChildRow);
  grid->InsertChildRow(u"a2", a, kLastChildRow);
  const int32_t b = grid->InsertChildRow(u"b", -1, kLastChildRow);
  grid->InsertChildRow(u"b1", b, kLastChildRow);
  // The rows are now 1 a, 2 a1, 3 a2, 4 b and 5 b1, with both parents folded, so 1 and 4 are the
  // only data rows shown.
  ASSERT_EQ(b, 4);
  grid->SetFocusCell(a, 1, 2, false, false);
  // a is folded: Down skips its children.
  Key(VK_DOWN);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(b, 1));
  // From b only hidden rows follow: the focus stays; End goes to the last shown row.
  Key(VK_DOWN);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(b, 1));
  // Home takes the focus off b first; otherwise End would have nothing to move and the check would
  // pass without it.
  Key(VK_HOME);
  Key(VK_END);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(b, 1));

  g_Trace.clear();
  // Enter in column 1 unfolds b and is still reported to the owner, so folding does not swallow
  // the notification.
  Key(VK_RETURN);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"KD", "RET"}));
  EXPECT_EQ(grid->Row(b).m_Collapsed, 0);
  EXPECT_TRUE(grid->Row(b + 1).m_Visible);
  // Up from row 4 passes the hidden rows 3 and 2 and lands on a.
  Key(VK_UP);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(a, 1));
  // Enter in another column only notifies.
  grid->SetFocusCell(a, 2, 2, false, false);
  g_Trace.clear();
  Key(VK_RETURN);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"KD", "RET"}));
  EXPECT_NE(grid->Row(a).m_Collapsed, 0);
}

// The steps share one grid, and each starts from the rows and focus the step before it left. A
// step added or moved changes what the later ones must expect.
TEST_F(GridKeysTest, SelectionOperationsKeepTheListAndTheBitsTogether) {
  CKeysProbe* grid = MakeGrid();
  grid->SetListMode(true);
  grid->EnableSelection(true);
  struct TStep {
    const char* m_Name;
    // A plain function pointer, so the lambdas below can capture nothing and get the grid as their
    // argument.
    void (*m_Do)(CKeysProbe*);
    std::vector<int32_t> m_Selected;
    CCellID m_Focus;
    // Compared in every step, so an empty list here does mean that no notification may come.
    std::vector<std::string> m_Trace;
  };
  // SelectRow's second argument drops the other rows, its third comes back as the flags in the
  // trace ("IC 5 0" for 0), and false as its last keeps the owner uninformed. UnselectRow with
  // true as its second argument moves the focus to a row still selected, from 3 to 5; with false
  // the focus ends at (-1, -1).
  const TStep steps[] = {
      {"select rows 3 and 5",
       [](CKeysProbe* g) {
         CVector<int32_t> rows;
         rows.Append(3);
         rows.Append(5);
         g->SelectRows(rows, 2);
       },
       {5, 3},
       {3, 1},
       {"IC -1 2"}},
      {"select a selected row", [](CKeysProbe* g) { g->SelectRow(5, false, 0, true); }, {5, 3}, {3, 1}, {"IC 5 0"}},
      {"unselect the focus row", [](CKeysProbe* g) { g->UnselectRow(3, true, true); }, {5}, {5, 1}, {"IC 5 2", "IC -1"}},
      {"unselect a row not selected", [](CKeysProbe* g) { g->UnselectRow(7, true, true); }, {5}, {5, 1}, {}},
      {"select a row exclusively", [](CKeysProbe* g) { g->SelectRow(8, true, 2, true); }, {8}, {8, 1}, {"IC 8 2"}},
      {"select another row", [](CKeysProbe* g) { g->SelectRow(2, false, 2, false); }, {8, 2}, {2, 1}, {}},
      {"unselect a row without the focus", [](CKeysProbe* g) { g->UnselectRow(8, false, true); }, {2}, {-1, -1}, {"IC -1"}},
      {"select the header row", [](CKeysProbe* g) { g->SelectRow(0, false, 2, true); }, {2}, {-1, -1}, {}},
      {"select beyond the rows", [](CKeysProbe* g) { g->SelectRow(12, true, 2, true); }, {2}, {-1, -1}, {}},
      {"unselect all", [](CKeysProbe* g) { g->UnselectAll(true, true); }, {}, {-1, -1}, {"IC -1"}},
      {"unselect all again keeps the focus",
       [](CKeysProbe* g) {
         // Nothing is selected at this point, so UnselectAll has nothing to undo: it must leave
         // the forced focus alone and report nothing.
         g->ForceFocus(CCellID(4, 2));
         g->UnselectAll(true, true);
       },
       {},
       {4, 2},
       {}},
      {"select all", [](CKeysProbe* g) { g->SelectAllCells(2); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {-1, -1}, {"IC -1 2"}},
      {"a header focus cell is refused", [](CKeysProbe* g) { g->SetFocusCell(0, 1, 2, true, true); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {-1, -1}, {}},
      {"select all without selection",
       [](CKeysProbe* g) {
         // The rows are unselected while selection is still enabled. What the step then shows is
         // that SelectAllCells selects nothing once it is disabled.
         g->UnselectAll(false, false);
         g->EnableSelection(false);
         g->SelectAllCells(2);
       },
       {},
       {-1, -1},
       {}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.m_Name);
    g_Trace.clear();
    step.m_Do(grid);
    grid->CheckSelection();
    EXPECT_EQ(grid->Selected(), step.m_Selected);
    EXPECT_EQ(grid->GetFocusCell(), step.m_Focus);
    EXPECT_EQ(g_Trace, step.m_Trace);
  }
}

// An edit begins when the grid is editable and the focus cell is an edit cell. Tab is the
// exception: with tab handling on it begins none, with it off it counts as a character like the
// others.
TEST_F(GridKeysTest, CharactersBeginEditsAsTheOptionsAllow) {
  struct TCase {
    const char* m_Name;
    bool m_Editable;
    bool m_Searchable;
    bool m_HandleTab;
    TCellClass m_Kind;
    char16_t m_Char;
    std::vector<std::string> m_Trace;
  };
  const TCase cases[] = {
      {"a letter on an edit cell", true, false, true, ccEdit, u'x', {"BE"}},
      {"Enter on an edit cell", true, false, true, ccEdit, u'\r', {"BE"}},
      {"a tab with the tab handled", true, false, true, ccEdit, u'\t', {}},
      {"a tab left to the grid", true, false, false, ccEdit, u'\t', {"BE"}},
      {"a letter on a text cell of a searchable grid", true, true, true, ccText, u'x', {}},
      {"a letter on a text cell", true, false, true, ccText, u'x', {}},
      {"a letter in a grid that is not editable", false, true, true, ccEdit, u'x', {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CKeysProbe* grid = MakeGrid();
    grid->SetEditable(c.m_Editable);
    grid->SetSearchable(c.m_Searchable);
    grid->SetHandleTabKey(c.m_HandleTab);
    grid->SetColumnType(1, c.m_Kind);
    // The focus goes to column 1, whose type was just set. Clearing the trace comes after this, so
    // that notifications from the move don't count.
    grid->SetFocusCell(2, 1, 2, false, false);
    g_Trace.clear();
    // WM_CHAR is sent alone, without a key-down before it, so no "KD" shows in the expected
    // traces.
    grid->SendMessageW(WM_CHAR, c.m_Char, 0);
    EXPECT_EQ(g_Trace, c.m_Trace);
    grid->DestroyWindow();
    m_Grid.Remove();
  }
}

TEST_F(GridKeysTest, TheKeyboardFocusSwitchesTheSelectionColourAndNotifies) {
  CKeysProbe* grid = MakeGrid();
  TGridColor colours;
  // The expected colours are read from the grid itself, so the test doesn't depend on their
  // values.
  grid->GetGridColor(colours);
  g_FocusNotes = true;
  ::SetFocus(grid->GetHandle());
  platform::PumpMessages();
  // The first focus only sets the starting state. Its colour is checked, but its notifications are
  // thrown away by the clear that follows.
  EXPECT_EQ(grid->GetCurrentSelectionColor(), colours.SelectionColor);
  g_Trace.clear();
  ::SetFocus(m_Owner->GetHandle());
  platform::PumpMessages();
  EXPECT_EQ(grid->GetCurrentSelectionColor(), colours.InactiveSelectionColor);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"KF"}));
  g_Trace.clear();
  ::SetFocus(grid->GetHandle());
  platform::PumpMessages();
  EXPECT_EQ(grid->GetCurrentSelectionColor(), colours.SelectionColor);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"SF"}));
}

TEST_F(GridKeysTest, AnEditEndedByAnArrowMovesTheFocusOn) {
  CKeysProbe* grid = MakeGrid();
  grid->SetNonCallbackMode(-1);
  grid->SetColumnType(1, ccEdit);
  grid->SetFocusCell(3, 1, 2, false, false);
  struct TCase {
    intptr_t m_Key;
    int32_t m_Row;
  };
  // The cases run on one grid and build on each other. From row 3, Down leads to 4, Enter and 0
  // stay there, and Up leads back to 3.
  for (const TCase& c : {TCase{VK_DOWN, 4}, TCase{VK_RETURN, 4}, TCase{0, 4}, TCase{VK_UP, 3}}) {
    GRID_NOTIFY nm;
    // The edited row is the focus row before the move. The first text goes to row 3 and the other
    // three to row 4, which is why both rows hold it at the end.
    nm.iRow = grid->GetFocusCell().m_Row;
    nm.iColumn = 1;
    // The cast is needed because pszText points to writable text. The literal itself must not be
    // written to.
    nm.pszText = const_cast<char16_t*>(u"typed");
    nm.lParam = c.m_Key;
    // The handler is called directly with the header of a whole GRID_NOTIFY; the key that ended
    // the edit travels in lParam.
    grid->OnEndInPlaceEdit(&nm.hdr);
    EXPECT_EQ(grid->GetFocusCell().m_Row, c.m_Row) << c.m_Key;
  }
  EXPECT_EQ(std::u16string(grid->GetCellText(3, 1)), u"typed");
  EXPECT_EQ(std::u16string(grid->GetCellText(4, 1)), u"typed");
}

TEST_F(GridKeysTest, ChildRowsAreInsertedFoldedAndDeletedWithTheirSubtrees) {
  // One row means the header alone, so the first row inserted becomes row 1. A parent of -1 in the
  // calls below stands for the top level.
  CKeysProbe* grid = MakeGrid(320, 1);
  const int32_t p = grid->InsertChildRow(u"p", -1, kLastChildRow);
  const int32_t q = grid->InsertChildRow(u"q", -1, kLastChildRow);
  ASSERT_EQ(p, 1);
  ASSERT_EQ(q, 2);
  // The first child lands at p + 1, hidden, and folds p.
  EXPECT_EQ(grid->InsertChildRow(u"p1", p, kLastChildRow), 2);
  EXPECT_FALSE(grid->Row(2).m_Visible);
  EXPECT_NE(grid->Row(p).m_Collapsed, 0);
  // q has moved from row 2 to row 3 to make room for p1 and must still be a top-level row.
  EXPECT_EQ(grid->GetRowParent(3), -1);
  grid->ExpandRow(p);
  EXPECT_TRUE(grid->Row(2).m_Visible);
  // p1 is row 2 now, so its first child lands at 3. It folds p1 in turn, which matters for the
  // heights checked below.
  EXPECT_EQ(grid->InsertChildRow(u"p11", 2, kLastChildRow), 3);
  // After p's whole subtree.
  EXPECT_EQ(grid->InsertChildRow(u"p2", p, kLastChildRow), 4);
  // At p + 1: the former first child and its subtree move down.
  EXPECT_EQ(grid->InsertChildRow(u"p0", p, kFirstChildRow), 2);
  // p0 pushed p1 from row 2 to 3 and p11 from 3 to 4, so the parent stored in p11 had to be moved
  // along from 2 to 3.
  EXPECT_EQ(grid->GetRowParent(4), 3);
  EXPECT_EQ(std::u16string(grid->GetRowText(3).GetBuffer()), u"p1");
  grid->CheckTree();
  // Rows: 1 p, 2 p0, 3 p1 (folded), 4 p11, 5 p2, 6 q.
  grid->CollapseRow(p);
  for (int32_t r = 2; r <= 5; ++r) EXPECT_EQ(grid->GetRowHeight(r), 0) << r;
  grid->ExpandRow(p);
  EXPECT_GT(grid->GetRowHeight(3), 0);
  // Opening p brings back its direct children only. p11 stays at height 0 because p1 is still
  // folded.
  EXPECT_EQ(grid->GetRowHeight(4), 0);
  grid->CheckTree();

  const int32_t q1 = grid->InsertChildRow(u"q1", 6, kLastChildRow);
  EXPECT_EQ(q1, 7);
  EXPECT_EQ(grid->GetRowChildrenCount(-1, false), 2);
  // The recursive count from -1 covers rows 1 to 7 and leaves out the header; the plain count
  // takes just p and q.
  EXPECT_EQ(grid->GetRowChildrenCount(-1, true), 7);
  CBuffer<int32_t> tops;
  grid->GetRowChildren(-1, tops);
  ASSERT_EQ(tops.GetCount(), 2u);
  EXPECT_EQ(tops[0], 1);
  EXPECT_EQ(tops[1], 6);
  // A plain row inside the tree is refused; at the end it is taken.
  EXPECT_EQ(grid->InsertRow(u"x", 3), -1);
  // Takes p and its four descendants, rows 1 to 5. Of 8 rows 3 are left: the header, q at 1 and q1
  // at 2, whose parent must change from 6 to 1.
  grid->DeleteRow(p);
  EXPECT_EQ(grid->Rows(), 3);
  EXPECT_EQ(grid->GetRowParent(2), 1);
  EXPECT_EQ(grid->GetRowChildrenCount(1, false), 1);
  grid->CheckTree();
}

TEST_F(GridKeysTest, RandomTreeEditsKeepTheTreeWhole) {
  CKeysProbe* grid = MakeGrid(320, 1);
  grid->EnableSelection(true);
  // The fixed seed repeats the same edits in every run. The standard fixes this generator's
  // output, and the plain remainders below keep the choices equal across libraries, which its
  // distribution classes would not.
  std::mt19937 random(20261217);
  for (int round = 0; round < 300; ++round) {
    const int32_t rows = grid->Rows();
    // Picks a data row, or -1 when there is only the header. With 5 rows the remainder is 0 to 3
    // and the pick 1 to 4.
    const int32_t pick = rows > 1 ? 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(rows - 1)) : -1;
    switch (random() % 6) {
      case 0:
        grid->InsertChildRow(u"t", -1, kLastChildRow);
        break;
      case 1:
      case 2: {
        // Besides the two constants, plain numbers are passed whatever the number of children the
        // row has, so positions beyond the last child are tried too.
        const int32_t where = std::vector<int32_t>{kFirstChildRow, kLastChildRow, 1, 2, 5}[random() % 5];
        if (pick > 0) grid->InsertChildRow(u"c", pick, where);
        break;
      }
      case 3:
        // Deleting waits until there are more than 4 rows, so the tree gets a chance to grow. One
        // deletion can still take a whole subtree.
        if (pick > 0 && rows > 4) grid->DeleteRow(pick);
        break;
      case 4:
        if (pick > 0) grid->ExpandCollapseRow(pick);
        break;
      case 5:
        // Adds to the selection without dropping other rows. Later inserts and deletions shift the
        // row numbers, and CheckSelection then shows whether the list and the bits followed.
        if (pick > 0) grid->SelectRow(pick, false, 2, false);
        break;
    }
    SCOPED_TRACE(round);
    grid->CheckTree();
    grid->CheckSelection();
    // Once the tree is broken, further edits would only add failures that follow from the first.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace gnx
