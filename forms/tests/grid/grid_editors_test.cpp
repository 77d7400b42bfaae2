// The grid's in-place editors: the text editor's first keys and ending keys, its
// styles, the drop-down editor's choice, and editors that leave nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_editors.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/testing/screen_settings.h"
#include "platform/window.h"
#include "platform/window_messages.h"

namespace gnx {
namespace {

// Opens in-place editors on a grid inside a real owner window, ends them in different ways, and
// checks what the owner is told and what the cell holds afterwards. Open starts the edit through
// the cell's OnBeginEdit and returns the window that then has the focus. When an edit ends with a
// result, the grid sends WM_NOTIFY to COwner, which adds a TRecord to g_Records. Closing takes
// effect when messages are pumped, so tests pump before they count windows. The two globals
// outlive the windows and are reset by SetUp.
struct TRecord {
  std::u16string m_Text;
  intptr_t m_Key;
  intptr_t m_Index;
  uint32_t m_Mask;
};

// Kernel-heap windows are not destroyed by the tests' letting go, so what they record
// lives outside them.
std::vector<TRecord> g_Records;
// COwner's answer to GRIDN_EDITORCREATED. In the drop-down test 0 gives a list with four entries,
// and 1 leaves it empty.
LRESULT g_EditorCreated = 0;

class COwner : public CWindow {
 public:
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY) return CWindow::OnWndMessage(message, wParam, lParam, result);
    const auto* nm = reinterpret_cast<GRID_NOTIFY*>(lParam);
    *result = 0;
    // The text is copied into the record, with null turned into an empty string, so it can be read
    // after the notification is over.
    if (nm->hdr.code == LVN_ENDLABELEDITW)
      g_Records.push_back({nm->pszText ? nm->pszText : u"", nm->lParam, nm->lParam2, nm->mask});
    if (nm->hdr.code == GRIDN_EDITORCREATED) *result = g_EditorCreated;
    // Reports each notification as handled, including codes that neither branch above looks at;
    // their result stays 0.
    return 1;
  }
};

std::u16string WindowText(HWND hwnd) {
  char16_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  return text;
}

// Counts direct children by walking the sibling chain; windows nested deeper are not included.
int CountChildren(HWND parent) {
  int n = 0;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) ++n;
  return n;
}

class GridEditorsTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Globals keep their values from one test to the next, so each test has to start by clearing
    // them.
    g_Records.clear();
    g_EditorCreated = 0;
    m_Owner = new COwner;
    const CRect top(0, 0, 240, 320);
    ASSERT_TRUE(m_Owner->Create(u"Owner", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
    m_Grid = new CGridCtrl(5, 3, true, true);
    const CRect rect(0, 0, 220, 300);
    ASSERT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 77));
    // Comes before the first SetCellText, because switching to stored mode drops texts set
    // earlier.
    m_Grid->SetNonCallbackMode(-1);
    m_Grid->SetEditable(true);
    m_Grid->SetColumnType(1, ccEdit);
    m_Grid->SetColumnType(2, ccComboBox);
    m_Grid->SetCellText(2, 1, u"abc");
    m_Grid->SetFocusCell(2, 1, 2, false, false);
    platform::PumpMessages();
  }
  void TearDown() override {
    // Clears injected key state first, so that a key left down by a failed test does not reach the
    // next one.
    platform::ResetInput();
    // SetUp may stop at a failed assertion before the grid or the owner exists, hence the checks.
    // The grid goes before the owner it lies in.
    if (m_Grid) m_Grid->DestroyWindow();
    m_Grid.Remove();
    if (m_Owner) m_Owner->DestroyWindow();
    m_Owner = nullptr;
    FormsTest::TearDown();
  }
  // Opens the cell's editor as the grid does; the editor's window (it has the focus).
  HWND Open(int32_t row, int32_t col, uint32_t firstKey) {
    CRect rect;
    EXPECT_TRUE(m_Grid->GetCellRect(row, col, &rect));
    m_Grid->GetCell(row, col)->OnBeginEdit(rect, row, col, static_cast<int32_t>(firstKey));
    // Lets messages posted while the editor opened arrive before the focus is read.
    platform::PumpMessages();
    return ::GetFocus();
  }
  CPtr<COwner> m_Owner;
  CPtr<CGridCtrl> m_Grid;
  // Built with the fixture object, so the screen is already set when SetUp creates the windows.
  platform::testing::ScreenSettings m_Screen{240, 320, 96};
};

TEST_F(GridEditorsTest, TheFirstKeyShapesTheTextAndTheEndingKeyIsReported) {
  enum TEnd { kEnterChar, kTabChar, kDownKey, kControlDown, kEscapeChar, kEscapeKey, kClickAway };
  struct TCase {
    const char* m_Name;
    // What opened the editor: 1 for the pointer, otherwise the character typed, which may replace,
    // shorten or select the cell's text.
    uint32_t m_First;
    std::u16string m_Shown;
    int m_SelStart;
    int m_SelEnd;
    TEnd m_End;
    // Whether the owner must get a record. Escape gives none, and neither does an arrow key that
    // stays in the editor.
    bool m_Record;
    intptr_t m_Key;
    std::u16string m_Cell;
  };
  // The first key also decides what Down does: after Enter (13) it ends the edit and is reported
  // as 0x28, after the pointer (1) it stays in the editor unless Control is held. Losing the focus
  // stores the text with key 0.
  const TCase cases[] = {
      {"pointer, Enter", 1, u"abc", 3, 3, kEnterChar, true, 13, u"abc"},
      {"a letter replaces", 'x', u"x", 1, 1, kEnterChar, true, 13, u"x"},
      {"Backspace removes", 8, u"ab", 2, 2, kTabChar, true, 9, u"ab"},
      {"Enter keeps", 13, u"abc", 3, 3, kDownKey, true, 0x28, u"abc"},
      {"space selects all", ' ', u"abc", 0, 3, kClickAway, true, 0, u"abc"},
      {"pointer keeps the arrows", 1, u"abc", 3, 3, kDownKey, false, 0, u"abc"},
      {"control lets an arrow end", 1, u"abc", 3, 3, kControlDown, true, 0x28, u"abc"},
      {"Escape as a character", 'x', u"x", 1, 1, kEscapeChar, false, 0, u"abc"},
      {"Escape as a key", 'x', u"x", 1, 1, kEscapeKey, false, 0, u"abc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    m_Grid->SetCellText(2, 1, u"abc");
    m_Grid->SetFocusCell(2, 1, 2, false, false);
    // A case whose arrow stays in the editor ends at the SetFocus at the bottom of the loop, after
    // its records were counted. Whatever that adds must not reach the next case.
    g_Records.clear();
    const HWND edit = Open(2, 1, c.m_First);
    // If the grid itself still had the focus, no editor would have opened, and the messages below
    // would go to the wrong window.
    ASSERT_NE(edit, m_Grid->GetHandle());
    EXPECT_EQ(WindowText(edit), c.m_Shown);
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(static_cast<int>(start), c.m_SelStart);
    EXPECT_EQ(static_cast<int>(end), c.m_SelEnd);
    switch (c.m_End) {
      case kEnterChar:
        ::SendMessageW(edit, WM_CHAR, 13, 0);
        break;
      case kTabChar:
        ::SendMessageW(edit, WM_CHAR, 9, 0);
        break;
      case kDownKey:
        ::SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
        break;
      case kControlDown:
        // The key has to be pumped through before WM_KEYDOWN is sent, so that Control already
        // counts as held. It is released afterwards to keep the later cases free of it.
        platform::InjectKeyDown(VK_CONTROL);
        platform::PumpMessages();
        ::SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
        platform::InjectKeyUp(VK_CONTROL);
        break;
      case kEscapeChar:
        ::SendMessageW(edit, WM_CHAR, 27, 0);
        break;
      case kEscapeKey:
        // Goes through the input path as a real key press, unlike the case above, which sends the
        // finished character straight to the editor.
        platform::InjectKey(VK_ESCAPE);
        break;
      case kClickAway:
        m_Grid->SetFocus();
        break;
    }
    platform::PumpMessages();
    // Stops the test on a wrong count, because g_Records[0] is read next.
    ASSERT_EQ(g_Records.size(), c.m_Record ? 1u : 0u);
    if (c.m_Record) {
      EXPECT_EQ(g_Records[0].m_Key, c.m_Key);
      EXPECT_EQ(g_Records[0].m_Mask, GNF_CELL | GNF_TEXT);
    }
    EXPECT_EQ(std::u16string(m_Grid->GetCellText(2, 1)), c.m_Cell);
    // Whatever ended the edit, the editor is gone once its close arrives.
    m_Grid->SetFocus();
    // The close arrives as a message, so the window may still exist until this pump.
    platform::PumpMessages();
    EXPECT_FALSE(::IsWindow(edit));
  }
}

TEST_F(GridEditorsTest, TheTextEditorIsSeveralLinesInAWrappingGrid) {
  struct TCase {
    bool m_Wrap;
    LONG_PTR m_Style;
  };
  for (const TCase& c : {TCase{false, 0x54000080}, TCase{true, 0x543010C4}}) {
    m_Grid->EnableWrapLines(c.m_Wrap);
    const HWND edit = Open(2, 1, 1);
    // The expected wrapping style includes both scroll bits. They are masked out on both sides
    // here, and the next check wants them off for a short text.
    EXPECT_EQ(::GetWindowLongW(edit, GWL_STYLE) & 0xFFFFFFFF & ~(WS_HSCROLL | WS_VSCROLL),
              c.m_Style & ~(WS_HSCROLL | WS_VSCROLL));
    // A short text shows no scroll bars.
    EXPECT_EQ(::GetWindowLongW(edit, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    m_Grid->SetFocus();
    platform::PumpMessages();
  }
}

TEST_F(GridEditorsTest, ADropDownChoiceIsReportedAndStored) {
  // The list already has one entry, so appending three makes the four that the drop-down shows,
  // with three at index 3.
  TCellStrings* strings = m_Grid->GetCellStrings(3, 2);
  ASSERT_NE(strings, nullptr);
  for (const char16_t* text : {u"one", u"two", u"three"}) strings->Append(new CString(text));
  m_Grid->SetCellText(3, 2, u"two");
  m_Grid->SetFocusCell(3, 2, 2, false, false);
  // Taken before an editor opens; each pass must come back to this number.
  const int children = CountChildren(m_Grid->GetHandle());
  struct TCase {
    LRESULT m_Created;
    int m_Count;
  };
  for (const TCase& c : {TCase{0, 4}, TCase{1, 0}}) {
    SCOPED_TRACE(c.m_Created);
    g_EditorCreated = c.m_Created;
    g_Records.clear();
    const HWND combo = Open(3, 2, 1);
    ASSERT_NE(combo, m_Grid->GetHandle());
    char16_t name[32] = {};
    ::GetClassNameW(combo, name, 32);
    // The platform's drop-down class, whatever its registered spelling.
    EXPECT_NE(std::u16string(name).find(u"COMBOBOX"), std::u16string::npos);
    EXPECT_EQ(::GetWindowLongW(combo, GWL_STYLE) & 0xFFFFFFFF, 0x54200043);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), c.m_Count);
    // CB_SETCURSEL does not notify the parent, so the test sends the CBN_SELENDOK command itself,
    // as a user's choice would.
    if (c.m_Count > 0) {
      ::SendMessageW(combo, CB_SETCURSEL, 3, 0);
      ::SendMessageW(m_Grid->GetHandle(), WM_COMMAND, MAKEWPARAM(8, CBN_SELENDOK), static_cast<LPARAM>(combo));
      ASSERT_EQ(g_Records.size(), 1u);
      EXPECT_EQ(g_Records[0].m_Text, u"three");
      EXPECT_EQ(g_Records[0].m_Index, 3);
      // A choice from the list is marked by its index and text, without the GNF_CELL that the text
      // editor's record carries.
      EXPECT_EQ(g_Records[0].m_Mask, GNF_TEXT | GNF_LISTINDEX);
      EXPECT_EQ(std::u16string(m_Grid->GetCellText(3, 2)), u"three");
    } else {
      // With an empty list there is nothing to choose, so the edit is ended by taking the focus
      // away.
      m_Grid->SetFocus();
    }
    platform::PumpMessages();
    EXPECT_EQ(CountChildren(m_Grid->GetHandle()), children);
    // Puts the starting text back, so the second pass opens on the same cell content as the first.
    m_Grid->SetCellText(3, 2, u"two");
  }
}

TEST_F(GridEditorsTest, AHundredEditsLeaveNoWindowBehind) {
  const int children = CountChildren(m_Grid->GetHandle());
  for (int i = 0; i < 100; ++i) {
    // Alternates between the text editor in column 1 and the drop-down in column 2, fifty edits
    // each.
    const bool text = i % 2 == 0;
    Open(2, text ? 1 : 2, 1);
    m_Grid->SetFocus();
    // Pumped in each round, so that one editor's close is done before the next one opens.
    platform::PumpMessages();
  }
  EXPECT_EQ(CountChildren(m_Grid->GetHandle()), children);
}

}  // namespace
}  // namespace gnx
