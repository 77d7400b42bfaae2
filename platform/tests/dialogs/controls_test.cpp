// The standard controls answer their messages, keep their state and notify their
// parents; copies of their classes behave the same.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/window_recorder.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/icons.h"
#include "platform/images.h"
#include "platform/libraries.h"
#include "platform/utf16.h"
#include "platform/scroll_bar.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"

namespace {

// Drives the button, edit, static, list box and combo box classes with messages and injected
// input, and compares what they answer, paint and report. The fixture gives each test a new parent
// window, whose procedure adds every WM_COMMAND to this vector as "id:code". A test calls Notes()
// to empty it just before the step of interest, then compares what that step added, order
// included. So "7:1024" is EN_UPDATE (0x400) and "7:768" is EN_CHANGE (0x300), both from control
// 7.
std::vector<std::string> g_notes;

// Takes the control id from the low word of wParam and the notification code from the high word.
// Only the control with id 77 gets the black brush; the others fall through to the default
// colours, which the icon test relies on for its background.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    g_notes.push_back(std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
    return 0;
  }
  if (message == WM_CTLCOLORSTATIC && GetDlgCtrlID(static_cast<HWND>(lParam)) == 77) {
    SetTextColor(static_cast<HDC>(wParam), RGB(255, 0, 0));
    return static_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ControlsTest : public wmtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A function-local static is initialised once per process, so the first test registers the
    // class and the later ones reuse it.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = ParentProc;
      wc.hInstance = wmtest::kModule;
      wc.lpszClassName = u"ControlParent";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    parent_ = CreateWindowExW(0, u"ControlParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, 0, 0,
                              wmtest::kModule, nullptr);
    // Cleared last, so that neither an earlier test nor the creation of the parent leaves a note
    // behind.
    g_notes.clear();
  }
  // Puts every control at the same place, (10, 10) and 200 by 40 pixels, so controls made one
  // after another overlap. A test that taps has to destroy those in the way first. For a child
  // window the menu parameter carries the control id.
  HWND Make(const char16_t* cls, DWORD style, int id, const char16_t* text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 40, parent_,
                           static_cast<HMENU>(id), wmtest::kModule, nullptr);
  }
  // Hands over the notes gathered since the last call and leaves the vector empty, so a call whose
  // result is dropped serves as a reset.
  std::vector<std::string> Notes() {
    std::vector<std::string> n;
    n.swap(g_notes);
    return n;
  }
  HWND parent_ = 0;
};

TEST_F(ControlsTest, ButtonCheckStatesByType) {
  struct Row {
    DWORD type;
    // The state asked for with BM_SETCHECK. The button type decides what is kept: a push button
    // stays at 0, and a two-state box turns BST_INDETERMINATE (2) into BST_CHECKED (1).
    UINT set;
    UINT after_set;
    UINT after_click;  // BM_CLICK from the state after_set
  } rows[] = {
      {BS_PUSHBUTTON, BST_CHECKED, 0, 0},
      {BS_CHECKBOX, BST_CHECKED, BST_CHECKED, BST_CHECKED},  // not automatic
      {BS_AUTOCHECKBOX, BST_CHECKED, BST_CHECKED, BST_UNCHECKED},
      {BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_CHECKED, BST_UNCHECKED},  // two states only
      {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {BS_AUTO3STATE, BST_INDETERMINATE, BST_INDETERMINATE, BST_UNCHECKED},
      {BS_AUTO3STATE, BST_CHECKED, BST_CHECKED, BST_INDETERMINATE},
      {BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED},
  };
  for (const Row& row : rows) {
    HWND b = Make(kButtonClass, row.type, 5);
    SendMessageW(b, BM_SETCHECK, row.set, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(row.after_set)) << row.type;
    // Drops anything sent before the click, so that the single "5:0" (BN_CLICKED) below belongs to
    // the click. It is expected even where the check state doesn't change, as for BS_CHECKBOX.
    Notes();
    SendMessageW(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(row.after_click)) << row.type;
    EXPECT_EQ(Notes(), std::vector<std::string>{"5:0"}) << row.type;
    DestroyWindow(b);
  }
}

TEST_F(ControlsTest, AutoRadioButtonsClearTheirGroupOnly) {
  // WS_GROUP starts a new group, so a and b form one and c stands in the next. The click on b
  // clears a, while c, clicked before b, stays checked.
  HWND a = Make(kButtonClass, BS_AUTORADIOBUTTON | WS_GROUP, 1);
  HWND b = Make(kButtonClass, BS_AUTORADIOBUTTON, 2);
  HWND c = Make(kButtonClass, BS_AUTORADIOBUTTON | WS_GROUP, 3);
  SendMessageW(a, BM_CLICK, 0, 0);
  SendMessageW(c, BM_CLICK, 0, 0);
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), 1);
  // A tap on a push button clicks it; a tap that leaves before lifting does not.
  for (HWND radio : {a, b, c}) DestroyWindow(radio);
  HWND push = Make(kButtonClass, BS_PUSHBUTTON, 9, u"Go");
  Notes();
  // The parent stands at (0, 0), so (20, 20) falls inside the button, which covers (10, 10) to
  // (210, 50). The point (300, 300) used below is outside it.
  platform::InjectTap(20, 20);
  platform::PumpMessages();
  EXPECT_EQ(Notes(), std::vector<std::string>{"9:0"});
  platform::InjectStylusDown(20, 20);
  platform::InjectStylusMove(300, 300);
  platform::InjectStylusUp(300, 300);
  platform::PumpMessages();
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  // DLGC_UNDEFPUSHBUTTON marks a push button that isn't the default one.
  EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

// An owner-drawn button hands its drawing to the parent with its state.
UINT g_draw_state = 0xFFFF;
// Both values are filled in by OwnerParentProc and read after UpdateWindow. The state starts at
// 0xFFFF so that a draw request that never arrived can't pass for an expected state.
UINT g_draw_type = 0;
// Keeps the state and type of the latest WM_DRAWITEM, each request overwriting the one before.
// TRUE tells the sender that the message was handled.
LRESULT OwnerParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    g_draw_state = dis->itemState;
    g_draw_type = dis->CtlType;
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(ControlsTest, OwnerDrawnButtonGetsItsState) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerParentProc;
  wc.hInstance = wmtest::kModule;
  wc.lpszClassName = u"OwnerParent";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"OwnerParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, 0, 0,
                               wmtest::kModule, nullptr);
  HWND b = CreateWindowExW(0, kButtonClass, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 50, 20, owner,
                           static_cast<HMENU>(4), wmtest::kModule, nullptr);
  // Focus and the pushed state are both set before the paint is forced, so the last draw request
  // has to carry both flags. UpdateWindow paints at once, without a message loop.
  SetFocus(b);
  SendMessageW(b, BM_SETSTATE, TRUE, 0);
  UpdateWindow(b);
  EXPECT_EQ(g_draw_type, ODT_BUTTON);
  EXPECT_EQ(g_draw_state, ODS_SELECTED | ODS_FOCUS);
  // A disabled button loses the focus flag as well: with the pushed state also taken back,
  // ODS_DISABLED has to be the one flag left.
  EnableWindow(b, FALSE);
  SendMessageW(b, BM_SETSTATE, FALSE, 0);
  UpdateWindow(b);
  EXPECT_EQ(g_draw_state, ODS_DISABLED);
}

TEST_F(ControlsTest, EditSelectionLinesAndCapacities) {
  HWND e = Make(kEditClass, ES_MULTILINE, 7, u"first\r\nsecond line\r\nx");
  EXPECT_EQ(Notes(), std::vector<std::string>{});  // creation is no change
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 8, 0), 11);
  // Zero-filled, so that line[6] shows whether anything was written behind the six characters
  // asked for.
  char16_t line[16] = {};
  line[0] = 6;  // capacity: the line is cut to it and not terminated
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 6);
  EXPECT_EQ(std::u16string(line, 6), u"second");
  EXPECT_EQ(line[6], 0);
  SendMessageW(e, EM_SETSEL, 0, -1);
  // Both start at 9, a value the selection doesn't have, so EM_GETSEL must write both of them. The
  // end of -1 given above is read back as the text length.
  DWORD start = 9, end = 9;
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 21u);
  char16_t small[4];
  // The capacity of 4 includes the terminator, so three characters fit and 3 is returned.
  EXPECT_EQ(GetWindowTextW(e, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"fir");
  // Setting a new text tells the parent; the same text again does not.
  SetWindowTextW(e, u"new");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"7:1024", "7:768"}));
  SetWindowTextW(e, u"new");
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  // Typing respects the limit; a read-only edit takes nothing.
  SendMessageW(e, EM_LIMITTEXT, 5, 0);
  // Puts the caret behind "new". With three characters present and a limit of 5, "a" and "b" fit
  // and "c" is refused.
  SendMessageW(e, EM_SETSEL, 3, 3);
  for (char16_t ch : std::u16string(u"abc")) SendMessageW(e, WM_CHAR, ch, 0);
  char16_t text[16];
  GetWindowTextW(e, text, 16);
  EXPECT_EQ(std::u16string(text), u"newab");
  SendMessageW(e, WM_CHAR, u'\b', 0);
  GetWindowTextW(e, text, 16);
  EXPECT_EQ(std::u16string(text), u"newa");
  SendMessageW(e, EM_SETREADONLY, TRUE, 0);
  SendMessageW(e, WM_CHAR, u'z', 0);
  EXPECT_EQ(GetWindowTextLengthW(e), 4);
  // The want-return edit claims Enter only.
  HWND w = Make(kEditClass, ES_MULTILINE | ES_WANTRETURN, 8);
  // The key being asked about is passed in wParam, so one field can claim Enter and still leave
  // Tab to the dialog's navigation. The field e is multi-line too but lacks ES_WANTRETURN, so it
  // doesn't claim Enter.
  EXPECT_TRUE(SendMessageW(w, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessageW(w, WM_GETDLGCODE, VK_TAB, 0) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessageW(e, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS);
  Notes();
  SetFocus(w);
  // Code 256 is EN_SETFOCUS (0x100).
  EXPECT_EQ(Notes(), std::vector<std::string>{"8:256"});
}

// Returns at most 127 characters, since the capacity of 128 includes the terminator; longer text
// is cut.
std::u16string TextOf(HWND hwnd) {
  char16_t text[128] = {};
  GetWindowTextW(hwnd, text, 128);
  return text;
}

TEST_F(ControlsTest, EditUndoesOneStepAndRedoesIt) {
  HWND e = Make(kEditClass, 0, 7, u"");
  // Sends each character straight to the field as WM_CHAR, so neither focus nor key translation
  // plays a part.
  const auto type = [&](const std::u16string& t) {
    for (char16_t ch : t) SendMessageW(e, WM_CHAR, ch, 0);
  };
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));  // nothing to undo
  type(u"abc");  // one run of typing is one step
  ASSERT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  Notes();
  // An undo counts as a change of the text, so the parent is told with the same pair of notes as
  // for SetWindowTextW.
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(TextOf(e), u"");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"7:1024", "7:768"}));
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));  // undoing the undo redoes
  EXPECT_EQ(TextOf(e), u"abc");
  // Moving the caret ends the run: the next typing is a step of its own.
  SendMessageW(e, EM_SETSEL, 1, 1);
  type(u"X");
  // The text is "aXbc" here. One undo gives "abc" and not an empty field, which shows that "X"
  // didn't join the earlier run of typing.
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(TextOf(e), u"abc");
  struct Row {
    const char* what;
    std::function<void()> act;
    // Whether EM_CANUNDO should answer non-zero after act.
    bool can_undo;
  } rows[] = {
      {"replace, undoable", [&] { SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"Q")); }, true},
      {"replace, not undoable", [&] { SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"R")); }, false},
      {"new text", [&] { SetWindowTextW(e, u"fresh"); }, false},
      {"emptied buffer", [&] {
         // Types first so that there is a step to drop. The loop sets the text before each row and
         // that already leaves nothing to undo, so without the typing this row would show nothing.
         type(u"z");
         SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
       }, false},
  };
  for (const Row& r : rows) {
    SendMessageW(e, EM_UNDO, 0, 0);  // start each row from a known buffer
    // A new text leaves nothing to undo, as the "new text" row checks, so a true answer has to
    // come from the row's own action. The caret then goes behind "abc".
    SetWindowTextW(e, u"abc");
    SendMessageW(e, EM_SETSEL, 3, 3);
    r.act();
    EXPECT_EQ(SendMessageW(e, EM_CANUNDO, 0, 0) != 0, r.can_undo) << r.what;
  }
  SetWindowTextW(e, u"abc");
  SendMessageW(e, EM_SETSEL, 0, 3);
  // Replacing a selection is one step, although it removes "abc" and inserts "xyz": a single undo
  // brings the old text back whole.
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"xyz"));
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(TextOf(e), u"abc");
}

TEST_F(ControlsTest, EditCutsCopiesAndPastesThroughTheClipboard) {
  HWND e = Make(kEditClass, 0, 7, u"hello world");
  std::u16string clip;
  SendMessageW(e, EM_SETSEL, 0, 5);
  SendMessageW(e, WM_COPY, 0, 0);
  ASSERT_TRUE(platform::GetClipboardText(&clip));
  EXPECT_EQ(clip, u"hello");
  // Positions 5 to 11 cover the space and "world", so the cut leaves "hello" and the clipboard
  // gets " world" with its leading space.
  SendMessageW(e, EM_SETSEL, 5, 11);
  Notes();
  SendMessageW(e, WM_CUT, 0, 0);
  EXPECT_EQ(TextOf(e), u"hello");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"7:1024", "7:768"}));
  platform::GetClipboardText(&clip);
  EXPECT_EQ(clip, u" world");
  SendMessageW(e, EM_SETSEL, 0, 0);
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(e), u" worldhello");
  SendMessageW(e, EM_UNDO, 0, 0);  // a paste is one step
  EXPECT_EQ(TextOf(e), u"hello");
  // The end of a selection is exclusive: 1 to 3 takes the "e" and the first "l", which leaves
  // "hlo".
  SendMessageW(e, EM_SETSEL, 1, 3);
  SendMessageW(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(TextOf(e), u"hlo");

  // A single line takes the first line of the clipboard; a multi-line field takes all.
  platform::SetClipboardText(u"one\r\ntwo");
  SetWindowTextW(e, u"");
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(e), u"one");
  HWND m = Make(kEditClass, ES_MULTILINE, 8, u"");
  SendMessageW(m, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(m), u"one\r\ntwo");

  // A password never leaves its field; a read-only field keeps its text.
  HWND p = Make(kEditClass, ES_PASSWORD, 9, u"secret");
  SendMessageW(p, EM_SETSEL, 0, -1);
  SendMessageW(p, WM_COPY, 0, 0);
  SendMessageW(p, WM_CUT, 0, 0);
  EXPECT_EQ(TextOf(p), u"secret");
  platform::GetClipboardText(&clip);
  // The clipboard still holds the text set above, so neither the copy nor the cut put the selected
  // password there.
  EXPECT_EQ(clip, u"one\r\ntwo");
  EXPECT_EQ(SendMessageW(p, EM_GETPASSWORDCHAR, 0, 0), u'*');
  HWND r = Make(kEditClass, ES_READONLY, 10, u"fixed");
  SendMessageW(r, EM_SETSEL, 0, -1);
  SendMessageW(r, WM_CUT, 0, 0);
  SendMessageW(r, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(r), u"fixed");
  platform::GetClipboardText(&clip);
  EXPECT_EQ(clip, u"one\r\ntwo");  // a read-only field copies nothing on a cut

  // The keys: Ctrl+A..Z letters are commands, not text.
  SetWindowTextW(e, u"");
  SetFocus(e);
  // Ctrl stays down over the three keys. The first paste gives "one", the clipboard's first line,
  // the second "oneone", and Ctrl+Z takes back the second alone, so each paste is an undo step of
  // its own.
  platform::InjectKeyDown(VK_CONTROL);
  platform::InjectKey('V');
  platform::InjectKey('V');
  platform::InjectKey('Z');
  platform::InjectKeyUp(VK_CONTROL);
  platform::PumpMessages();
  EXPECT_EQ(TextOf(e), u"one");  // two pastes, the second undone

  // A drop-down combo box hands the messages to its edit field.
  HWND combo = Make(kComboBoxClass, CBS_DROPDOWN, 11);
  SendMessageW(combo, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(GetDlgItem(combo, kComboEditId)), u"one");
}

TEST_F(ControlsTest, EditScrollsToKeepTheCaretInView) {
  // Ten lines in a field a few lines high, with its own vertical bar.
  std::u16string text;
  for (int i = 0; i < 10; ++i) text += (i ? u"\r\n" : u"") + std::u16string(u"line ") + static_cast<char16_t>(u'0' + i);
  HWND e = CreateWindowExW(0, kEditClass, text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 10, 10,
                           200, 60, parent_, static_cast<HMENU>(7), wmtest::kModule, nullptr);
  const LRESULT line_y = SendMessageW(e, EM_POSFROMCHAR, SendMessageW(e, EM_LINEINDEX, 1, 0), 0);
  const int h = HIWORD(line_y) - 2;  // line 1 starts one line below the top margin
  ASSERT_GT(h, 0);
  RECT client;
  GetClientRect(e, &client);
  // The whole lines that fit below the top margin of 2 pixels. The expected values below are built
  // from this count and not fixed, so they hold for different font heights. The checks that follow
  // make sure that the text really overflows the field.
  const int rows = (client.bottom - 2) / h;
  ASSERT_GE(rows, 1);
  ASSERT_LT(rows, 10);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  SendMessageW(e, EM_SETSEL, text.size(), text.size());
  SendMessageW(e, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 10 - rows);
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  // The bar counts in lines: nMax is the index of the last line and nPage the rows in view. The
  // furthest position is therefore 9 - rows + 1, the same 10 - rows as the first visible line.
  EXPECT_EQ(si.nMax, 9);
  EXPECT_EQ(si.nPage, static_cast<UINT>(rows));
  EXPECT_EQ(si.nPos, 10 - rows);

  struct Row {
    // The steps run in order, each from where the one before it left the field. The first goes up
    // two lines from 10 - rows, which gives 8 - rows.
    std::function<void()> act;
    int first;
  } steps[] = {
      {[&] { SendMessageW(e, EM_LINESCROLL, 0, -2); }, 8 - rows},
      {[&] { SendMessageW(e, EM_LINESCROLL, 0, -50); }, 0},  // not above the text
      {[&] { SendMessageW(e, EM_SCROLL, SB_LINEDOWN, 0); }, 1},
      {[&] { SendMessageW(e, WM_VSCROLL, SB_TOP, 0); }, 0},  // the field's own bar
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), steps[i].first) << i;
    EXPECT_EQ(GetScrollPos(e, SB_VERT), steps[i].first) << i;
  }
  // Positions follow the scrolling, and a position finds its character again.
  SendMessageW(e, EM_LINESCROLL, 0, 3);
  const LRESULT top = SendMessageW(e, EM_POSFROMCHAR, SendMessageW(e, EM_LINEINDEX, 3, 0) + 2, 0);
  EXPECT_EQ(static_cast<short>(HIWORD(top)), 2);
  // Asks one pixel to the right and below, so that the point falls inside the character's cell and
  // not on its edge. The answer has the character index in the low word and the line in the high
  // word.
  const LRESULT found = SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(top) + 1, HIWORD(top) + 1));
  EXPECT_EQ(LOWORD(found), SendMessageW(e, EM_LINEINDEX, 3, 0) + 2);
  EXPECT_EQ(HIWORD(found), 3);
  EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, text.size() + 1, 0), -1);

  // A long single line slides sideways so that the caret stays inside.
  HWND s = Make(kEditClass, ES_AUTOHSCROLL, 8, u"");
  for (int i = 0; i < 60; ++i) SendMessageW(s, WM_CHAR, u'm', 0);
  // For a single-line field, EM_GETFIRSTVISIBLELINE answers the index of the first visible
  // character. Sixty letters don't fit into 200 pixels, so it has to be above 0.
  const LRESULT first_shown = SendMessageW(s, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first_shown, 0);
  const LRESULT end = SendMessageW(s, EM_POSFROMCHAR, 60, 0);
  GetClientRect(s, &client);
  // The coordinates are signed 16-bit values, and a character scrolled out on the left has a
  // negative x. Without the cast it would read as a large positive number.
  EXPECT_GE(static_cast<short>(LOWORD(end)), 0);
  EXPECT_LE(static_cast<short>(LOWORD(end)), client.right);
  SendMessageW(s, EM_SETSEL, 0, 0);
  EXPECT_EQ(SendMessageW(s, EM_GETFIRSTVISIBLELINE, 0, 0), first_shown);  // a selection alone scrolls nothing
  SendMessageW(s, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageW(s, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(ControlsTest, ListAndComboSearchSortAndDelete) {
  HWND combo = Make(kComboBoxClass, CBS_DROPDOWNLIST, 3);
  for (const char16_t* t : {u"zero", u"one", u"two", u"three", u"four", u"five"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  // Goes from the highest index down, because a deletion shifts the entries behind it. Indexes 4,
  // 3 and 2 remove "four", "three" and "two".
  for (int i = 4; i >= 2; --i) SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  char16_t text[16];
  std::vector<std::u16string> kept;
  for (int i = 0; i < 3; ++i) {
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    kept.emplace_back(text);
  }
  EXPECT_EQ(kept, (std::vector<std::u16string>{u"zero", u"one", u"five"}));
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 7, 0), CB_ERR);
  // Prefix against whole text, without case.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"FI")), 2);
  // A start of -1 searches from the first entry. "FI" begins "five" at index 2 but equals no whole
  // entry, so the prefix search finds it and the exact one answers CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"FI")), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"ONE")), 1);
  // Selecting in code says nothing; the user's choice does.
  Notes();
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  // The window text of a drop-down list is its selected entry, here "one" with 3 characters.
  EXPECT_EQ(GetWindowTextW(combo, text, 16), 3);
  SetFocus(combo);
  Notes();
  // The arrow moves the selection from 1 to 2 and reports CBN_SELCHANGE (1). The notes were
  // emptied after SetFocus, so that a focus note can't mix in.
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{"3:1"});
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // The dropped list: a choice ends with SELENDOK, a tap outside with SELENDCANCEL.
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT dropped;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  Notes();
  platform::InjectTap(dropped.left + 5, dropped.top + 3);  // the first row
  platform::PumpMessages();
  // The order is CBN_SELCHANGE (1), CBN_SELENDOK (9) and CBN_CLOSEUP (8). In the cancelled case
  // below CBN_SELENDCANCEL (10) takes the place of the first two, as the selection doesn't change.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"3:1", "3:9", "3:8"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  Notes();
  platform::InjectTap(390, 390);
  platform::PumpMessages();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"3:10", "3:8"}));
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));

  // A drop-down combo has its edit at (3, 3); a drop-down list has none.
  HWND dropdown = Make(kComboBoxClass, CBS_DROPDOWN, 4);
  HWND edit = GetDlgItem(dropdown, kComboEditId);
  ASSERT_NE(edit, 0u);
  RECT r;
  GetWindowRect(edit, &r);
  POINT p{r.left, r.top};
  // GetWindowRect answers in screen coordinates, so the corner is converted to the combo box's
  // client area before it is compared with the inset.
  ScreenToClient(dropdown, &p);
  EXPECT_EQ(p.x, kComboEditInset);
  EXPECT_EQ(p.y, kComboEditInset);
  EXPECT_EQ(GetWindow(combo, GW_CHILD), 0u);

  // A sorted list box puts texts in order without case.
  HWND list = Make(kListBoxClass, LBS_SORT | LBS_NOTIFY, 5);
  for (const char16_t* t : {u"beta", u"Alpha", u"gamma", u"alpha"}) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  std::vector<std::u16string> sorted;
  for (int i = 0; i < 4; ++i) {
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    sorted.emplace_back(text);
  }
  // "Alpha" and "alpha" are equal without case, and the one added first stays in front.
  EXPECT_EQ(sorted, (std::vector<std::u16string>{u"Alpha", u"alpha", u"beta", u"gamma"}));
  // The search starts behind the given index 0, so it finds "alpha" at 1 before it would wrap
  // round to "Alpha" at 0.
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(u"ALPHA")), 1);
  Notes();
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{"5:1"});
  HWND multi = Make(kListBoxClass, LBS_MULTIPLESEL, 6);
  for (const char16_t* t : {u"a", u"b", u"c"}) SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  // LB_SETSEL takes the new state in wParam and the index in lParam, the reverse of what the other
  // index messages here suggest.
  SendMessageW(multi, LB_SETSEL, TRUE, 0);
  SendMessageW(multi, LB_SETSEL, TRUE, 2);
  int picked[4] = {};
  EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(picked)), 2);
  EXPECT_EQ(picked[1], 2);
  // LB_SETCURSEL is for single-selection lists, so a multiple-selection list refuses it.
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlsTest, DroppedListKeepsItsTopRowExtentAndWidth) {
  HWND combo = Make(kComboBoxClass, CBS_DROPDOWNLIST, 3);  // 200 pixels wide
  for (int i = 0; i < 10; ++i) {
    const std::u16string t(1, static_cast<char16_t>(u'a' + i));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  // The width is never below the box's own.
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 200);
  // The answer is the width in force and not the one asked for: 50 is below the box's own 200
  // pixels, so 200 comes back.
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 50, 0), 200);
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 260, 0), 260);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 260);
  SendMessageW(combo, CB_SETHORIZONTALEXTENT, 333, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETHORIZONTALEXTENT, 0, 0), 333);
  // Ten entries have the indexes 0 to 9, so 10 is refused.
  EXPECT_EQ(SendMessageW(combo, CB_SETTOPINDEX, 10, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETTOPINDEX, 3, 0), CB_OKAY);
  EXPECT_EQ(SendMessageW(combo, CB_GETTOPINDEX, 0, 0), 3);

  // The dropped list takes all three; what it scrolls to is kept when it closes.
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT dropped;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.right - dropped.left, 260);
  // The dropped list is a window of its own. It is looked up by a point five pixels inside the
  // rectangle the combo box reports, so that it can be asked directly.
  const HWND list = WindowFromPoint(POINT{dropped.left + 5, dropped.top + 5});
  ASSERT_NE(list, 0u);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 333);
  SendMessageW(list, LB_SETTOPINDEX, 2, 0);
  // While the list is open, the combo box answers with the list's current top row, 2, and no
  // longer with the 3 set before.
  EXPECT_EQ(SendMessageW(combo, CB_GETTOPINDEX, 0, 0), 2);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETTOPINDEX, 0, 0), 2);

  HWND plain = Make(kListBoxClass, 0, 4);
  EXPECT_EQ(SendMessageW(plain, LB_GETHORIZONTALEXTENT, 0, 0), 0);
  SendMessageW(plain, LB_SETHORIZONTALEXTENT, 500, 0);
  EXPECT_EQ(SendMessageW(plain, LB_GETHORIZONTALEXTENT, 0, 0), 500);
}

// A parent that leaves the key to default processing lets the list do its own.
TEST_F(ControlsTest, ListWantingKeysMovesByThemWhenTheParentLeavesThemToIt) {
  HWND list = Make(kListBoxClass, LBS_WANTKEYBOARDINPUT, 5);
  for (const char16_t* t : {u"a", u"b", u"c"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  // An answer of -1 tells the list to carry out its default action for the key. The high word of
  // wParam holds the caret index. ParentProc passes these messages on to DefWindowProcW, so the
  // arrow key below moves the selection from 1 to 2.
  EXPECT_EQ(DefWindowProcW(parent_, WM_VKEYTOITEM, MAKEWPARAM(VK_DOWN, 1), static_cast<LPARAM>(list)), -1);
  EXPECT_EQ(DefWindowProcW(parent_, WM_CHARTOITEM, MAKEWPARAM(u'c', 1), static_cast<LPARAM>(list)), -1);
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
}

// A class registered under another name with the same procedure and extra bytes, as
// the toolkit's class hook makes them, behaves as the original.
TEST_F(ControlsTest, ComboTellsOfEditingOnlyWhenTheUserTypes) {
  HWND combo = Make(kComboBoxClass, CBS_DROPDOWN, 3);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"alpha"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"beta"));
  Notes();
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(TextOf(GetDlgItem(combo, kComboEditId)), u"beta");
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  // The character goes to the edit field, but the notes come under the combo box's id 3: the box
  // turns its field's notifications into its own.
  SendMessageW(GetDlgItem(combo, kComboEditId), WM_CHAR, u'x', 0);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"3:6", "3:5"}));  // CBN_EDITUPDATE, CBN_EDITCHANGE
}

TEST_F(ControlsTest, CopiedClassesBehaveAsTheOriginals) {
  for (const char16_t* name : {kButtonClass, kEditClass}) {
    WNDCLASSW wc{};
    // Fills wc with the original's procedure and extra bytes. Both have to be kept for the copy to
    // work, so only the name and the instance are changed below.
    ASSERT_TRUE(GetClassInfoW(wmtest::kModule, name, &wc));
    const std::u16string copy = std::u16string(u"WCE_") + name;
    wc.lpszClassName = copy.c_str();
    wc.hInstance = wmtest::kModule;
    RegisterClassW(&wc);
  }
  HWND b = Make(u"WCE_BUTTON", BS_AUTOCHECKBOX, 11);
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  HWND e = Make(u"WCE_EDIT", 0, 12, u"abc");
  SendMessageW(e, EM_SETSEL, 0, -1);
  SendMessageW(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"xy"));
  char16_t text[8];
  GetWindowTextW(e, text, 8);
  EXPECT_EQ(std::u16string(text), u"xy");
}

// A static label paints the brush its parent answers, in the colours it set.
TEST_F(ControlsTest, IconStaticShowsTheIconItsTitleNames) {
  const HMODULE library = LoadLibraryW(platform::FromUtf8(GNX_FIXTURE_MODULE).c_str());
  ASSERT_NE(library, 0u);
  // The title "#31234" names an icon resource by number, and the instance argument says which
  // module to load it from. That is why library is passed here and not kModule.
  HWND s = CreateWindowExW(0, kStaticClass, u"#31234", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 100, 100, parent_,
                           static_cast<HMENU>(78), library, nullptr);
  const HICON icon = static_cast<HICON>(SendMessageW(s, STM_GETICON, 0, 0));
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_ICON_TYPE, 0), static_cast<LRESULT>(icon));
  UpdateWindow(s);
  // Where the icon is opaque its pixels show; its transparent corner shows the background.
  auto image = platform::LookupAs<platform::DecodedImage>(icon, platform::HandleKind::kIcon);
  ASSERT_TRUE(image);
  int opaque = -1;
  for (size_t i = 0; i < image->pixels.size() && opaque < 0; ++i) {
    // The top byte is alpha, so this takes the first pixel that isn't fully transparent. The
    // pixels lie row by row: the index modulo the width gives the column, and divided by it the
    // row.
    if (image->pixels[i] >> 24) opaque = static_cast<int>(i);
  }
  ASSERT_GE(opaque, 0);
  const uint32_t argb = image->pixels[static_cast<size_t>(opaque)];
  HDC dc = GetDC(s);
  EXPECT_EQ(GetPixel(dc, opaque % image->width, opaque / image->width),
            RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_STATIC));
  ReleaseDC(s, dc);
  // A set icon replaces it (the caller keeps what it set); no icon draws nothing.
  EXPECT_EQ(SendMessageW(s, STM_SETICON, 0, 0), static_cast<LRESULT>(icon));
  // The control has no icon now, but the one it loaded itself is still its to release, which the
  // failing DestroyIcon below confirms.
  EXPECT_EQ(SendMessageW(s, STM_GETICON, 0, 0), 0);
  DestroyWindow(s);
  EXPECT_FALSE(DestroyIcon(icon));  // the control released the icon it loaded
  FreeLibrary(library);
}

TEST_F(ControlsTest, BitmapStaticLoadsTheBitmapOfEachNewTitle) {
  const HMODULE library = LoadLibraryW(platform::FromUtf8(GNX_FIXTURE_MODULE).c_str());
  ASSERT_NE(library, 0u);
  HWND s = CreateWindowExW(0, kStaticClass, u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 100, 100, parent_,
                           static_cast<HMENU>(79), library, nullptr);
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP_TYPE, 0), 0);
  // A title that starts with 0xFFFF names a resource by the number that follows, here 7; the 0
  // ends the string.
  const char16_t byNumber[] = {0xFFFF, 7, 0};
  SetWindowTextW(s, byNumber);
  const auto first = static_cast<HBITMAP>(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP_TYPE, 0));
  ASSERT_NE(first, 0u);
  SetWindowTextW(s, u"OBM_DNARROW");
  // The new title makes the control load another bitmap and release the one it had loaded for the
  // title before.
  const auto second = static_cast<HBITMAP>(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP_TYPE, 0));
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_FALSE(DeleteObject(first)) << "the control released the bitmap it loaded before";
  // A bitmap the caller set stays the caller's when the title changes again.
  const HBITMAP own = LoadBitmapW(library, MAKEINTRESOURCEW(7));
  SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP_TYPE, static_cast<LPARAM>(own));
  SetWindowTextW(s, u"no such bitmap");
  // A title without a matching bitmap leaves the control with no image. It lets go of own without
  // deleting it, so the caller's DeleteObject below succeeds, while the one for second fails
  // because the control had already released it.
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP_TYPE, 0), 0);
  EXPECT_FALSE(DeleteObject(second));
  EXPECT_TRUE(DeleteObject(own));
  DestroyWindow(s);
  FreeLibrary(library);
}

TEST_F(ControlsTest, StaticPaintsTheAnsweredBrush) {
  // The id 77 is the one for which ParentProc answers the black brush. The text is empty, so the
  // pixel read below can come from the background alone.
  HWND s = CreateWindowExW(0, kStaticClass, u"", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 40, 20, parent_,
                           static_cast<HMENU>(77), wmtest::kModule, nullptr);
  UpdateWindow(s);
  HDC dc = GetDC(s);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
  ReleaseDC(s, dc);
  EXPECT_EQ(SendMessageW(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  // STM_SETIMAGE answers the image it replaces, 0 here because there was none.
  EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP_TYPE, static_cast<LPARAM>(bitmap)), 0);
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP_TYPE, 0), static_cast<LRESULT>(bitmap));
  // The control goes first, so the bitmap is no longer in use when its owner, the test, deletes
  // it.
  DestroyWindow(s);
  DeleteObject(bitmap);
}

}  // namespace
