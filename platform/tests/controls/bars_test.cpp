// Tool bar, status bar, progress bar and tab control.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>

#include "controls_fixture.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/image_list.h"
#include "platform/libraries.h"
#include "platform/status_bar.h"
#include "platform/tab_control.h"
#include "platform/toolbar.h"

// Lets EXPECT_EQ compare rectangles, and whole vectors of them, edge by edge.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest calls this to print a rectangle in a failure message as (left,top,right,bottom)
// instead of raw bytes.
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace ctltest {
namespace {

TBBUTTON Button(int image, int id, BYTE state = TBSTATE_ENABLED, BYTE style = TBSTYLE_BUTTON,
                DWORD_PTR data = 0) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = state;
  b.fsStyle = style;
  b.dwData = data;
  return b;
}
// A separator has no picture: its width in pixels travels in iBitmap, the field that holds the
// image index of a button.
TBBUTTON Separator(int width, BYTE state = TBSTATE_ENABLED, int id = 0, DWORD_PTR data = 0) {
  return Button(width, id, state, TBSTYLE_SEP, data);
}

// Pins the offsets that callers rely on when they pass these records by address. The two ints and
// two bytes end at 10, so pointer alignment puts dwData at 16 with 8-byte pointers and at 12 with
// 4-byte ones, and iString follows directly.
TEST(ToolBarRecord, LayoutHasNoImplicitPadding) {
  EXPECT_EQ(offsetof(TBBUTTON, fsState), 8u);
  EXPECT_EQ(offsetof(TBBUTTON, fsStyle), 9u);
  EXPECT_EQ(offsetof(TBBUTTON, dwData), sizeof(void*) == 8 ? 16u : 12u);
  EXPECT_EQ(offsetof(TBBUTTON, iString), offsetof(TBBUTTON, dwData) + sizeof(void*));
  EXPECT_EQ(sizeof(NMHDR), sizeof(void*) == 8 ? 24u : 12u);
  EXPECT_EQ(offsetof(NMHDR, idFrom), sizeof(void*) == 8 ? 8u : 4u);
}

class ToolBarTest : public CommonControlsTest {
 protected:
  // Makes a bar with id 100 and buttons of 23 by 22, the numbers behind the rectangles expected in
  // the tests. The record size is sent before any record, since the bar needs it to step through
  // the array.
  HWND MakeBar(std::vector<TBBUTTON> buttons) {
    HWND bar = Child(TOOLBARCLASSNAMEW, CCS_NOPARENTALIGN, 0, 0, 240, 26, 100);
    EXPECT_NE(bar, 0u);
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(23, 22));
    SendMessageW(bar, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return bar;
  }
  // Asks the bar for the rectangle of each item in order. A refused query becomes all zeros, while
  // a query that succeeds without filling the record stays at -1 and so cannot pass for a hidden
  // item.
  std::vector<RECT> Rects(HWND bar) {
    std::vector<RECT> out;
    int n = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      RECT r{-1, -1, -1, -1};
      if (!SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) r = RECT{0, 0, 0, 0};
      out.push_back(r);
    }
    return out;
  }
};


// Compares whole layouts, each on a bar of its own. In the wrapping separator's case the first row
// is 22 high and the separator 8 wide, so the next button starts at y = 22 + 8 = 30 and ends at
// 52. In the last case the separator carries a live window and a command, and still takes just its
// width: 23 + 50 = 73.
TEST_F(ToolBarTest, ItemRectanglesFollowTheBarLayout) {
  HWND live = wmtest::Make(u"combo", WS_CHILD, 0, 0, 50, 20, parent);
  struct Case {
    const char* name;
    std::vector<TBBUTTON> buttons;
    std::vector<RECT> rects;
  } cases[] = {
      {"button separator button",
       {Button(0, 1), Separator(6), Button(1, 2)},
       {{0, 0, 23, 22}, {23, 0, 29, 22}, {29, 0, 52, 22}}},
      {"hidden takes nothing",
       {Button(0, 1), Button(1, 2, TBSTATE_ENABLED | TBSTATE_HIDDEN), Button(2, 3)},
       {{0, 0, 23, 22}, {0, 0, 0, 0}, {23, 0, 46, 22}}},
      {"wrap on a button",
       {Button(0, 1, TBSTATE_ENABLED | TBSTATE_WRAP), Button(1, 2)},
       {{0, 0, 23, 22}, {0, 22, 23, 44}}},
      {"wrapping separator adds its width",
       {Button(0, 1), Separator(8, TBSTATE_ENABLED | TBSTATE_WRAP), Button(1, 2)},
       {{0, 0, 23, 22}, {23, 0, 31, 22}, {0, 30, 23, 52}}},
      {"control separator",
       {Button(0, 1), Separator(50, TBSTATE_ENABLED, 7, live), Button(1, 2)},
       {{0, 0, 23, 22}, {23, 0, 73, 22}, {73, 0, 96, 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND bar = MakeBar(c.buttons);
    EXPECT_EQ(Rects(bar), c.rects);
    DestroyWindow(bar);
  }
}

// The bar's own measure of a set of records, as a tool-bar wrapper computes it.
SIZE Measure(const std::vector<TBBUTTON>& records, int w, int h) {
  SIZE size{0, 0};
  int x = 0, y = 0;
  for (const TBBUTTON& b : records) {
    // Hidden items take no room, and their wrap flag is passed over as well.
    if (b.fsState & TBSTATE_HIDDEN) continue;
    bool sep = b.fsStyle & TBSTYLE_SEP;
    if (sep) {
      // A separator that ends a row counts as height, not width: with y = 0, h = 22 and a width of
      // 8 the size reaches down to 30.
      if (b.fsState & TBSTATE_WRAP) size.cy = std::max<LONG>(size.cy, y + h + b.iBitmap);
      else size.cx = std::max<LONG>(size.cx, x + b.iBitmap);
      // A separator with a command and an existing window stands for a control, which needs the
      // full row height even where no button shares the row.
      if (b.idCommand != 0 && b.dwData != 0 && IsWindow(static_cast<HWND>(b.dwData)))
        size.cy = std::max<LONG>(size.cy, y + h);
      x += b.iBitmap;
    } else {
      size.cx = std::max<LONG>(size.cx, x + w);
      size.cy = std::max<LONG>(size.cy, y + h);
      x += w;
    }
    // The next row starts at the left edge, below this one and below the gap of a separator that
    // ended it.
    if (b.fsState & TBSTATE_WRAP) {
      x = 0;
      y += h + (sep ? b.iBitmap : 0);
    }
  }
  return size;
}

// Checks the bar's layout against Measure on 40 generated sets of one to eight items. Only an
// upper bound is tested here; the exact positions are covered by the fixed cases.
TEST_F(ToolBarTest, RandomButtonSetsStayInsideTheMeasuredSize) {
  // A fixed seed makes the same sets on each run, so a round named in a failure can be repeated.
  std::mt19937 random(26);
  for (int round = 0; round < 40; ++round) {
    std::vector<TBBUTTON> records;
    int n = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < n; ++i) {
      BYTE state = TBSTATE_ENABLED;
      if (random() % 5 == 0) state |= TBSTATE_HIDDEN;
      if (random() % 4 == 0) state |= TBSTATE_WRAP;
      // Separators come out 2 to 11 wide. Buttons get commands from 10 up, by position, so no two
      // in a set share one.
      records.push_back(random() % 3 == 0 ? Separator(2 + random() % 10, state)
                                          : Button(i, 10 + i, state));
    }
    HWND bar = MakeBar(records);
    SIZE size = Measure(records, 23, 22);
    std::vector<RECT> rects = Rects(bar);
    for (size_t i = 0; i < rects.size(); ++i) {
      if (records[i].fsState & TBSTATE_HIDDEN) continue;
      // Measure leaves the width of a wrapping separator out of cx, so its right edge may lie
      // beyond the measured size.
      if ((records[i].fsStyle & TBSTYLE_SEP) && (records[i].fsState & TBSTATE_WRAP)) continue;
      EXPECT_LE(rects[i].right, size.cx) << "round " << round << " item " << i;
      // A plain separator adds no height in Measure: a set of separators alone can have cy = 0, so
      // only buttons are held to the bottom edge.
      if (!(records[i].fsStyle & TBSTYLE_SEP)) {
        EXPECT_LE(rects[i].bottom, size.cy);
      }
    }
    DestroyWindow(bar);
  }
}

TEST_F(ToolBarTest, TapOnAnEnabledButtonSendsItsCommandToTheOwner) {
  // The second button has state 0 and so is disabled; it spans x = 29 to 52, which is where the
  // taps at 35 land.
  HWND bar = MakeBar({Button(0, 41), Separator(6), Button(1, 42, 0)});
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(35, 5));  // disabled
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(35, 5));
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // slid off
  // The last button ends at 52, so a release at 120 is off the bar's items and the press at 5 must
  // come to nothing.
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(120, 5));
  // Of the three taps only the first one counts, so the list holds a single 41.
  EXPECT_EQ(Commands(), std::vector<int>{41});

  HWND other = wmtest::Make(u"O", WS_VISIBLE, 0, 0, 50, 50);
  int owner_commands = 0;
  wmtest::Behaviours()["O"] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && LOWORD(w) == 41) ++owner_commands;
    // False leaves the message to the default handling; the behaviour only counts.
    return false;
  };
  // From here on commands go to the other window, although the bar remains a child of the
  // fixture's parent.
  SendMessageW(bar, TB_SETPARENT, other, 0);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(owner_commands, 1);
}

TEST_F(ToolBarTest, ResourcesComeFromTheModuleTheRecordNames) {
  HWND bar = MakeBar({Button(0, 1)});
  const HMODULE program = GetModuleHandleW(nullptr);
  // A bitmap resource of the module is loaded; an id the module lacks adds nothing.
  TBADDBITMAP resource{program, 7};
  // The answer is the index of the first image added, which is 0 on an empty list.
  EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&resource)), 0);
  TBADDBITMAP missing{program, 4242};
  EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&missing)), -1);
  // The index is 1 and not 2, which shows that the failed call before it took no place in the
  // list.
  EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&resource)), 1);
  TBADDBITMAP number{0, 4242};  // no bitmap handle
  EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&number)), -1);
  // A string of the module's table by id; missing ones and bare ids without a module
  // add nothing, and a numeric lParam is never read as a text.
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, program, 1), 0);
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, program, 999), -1);
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, 0, 1), -1);
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, 0, 0xFFFF), -1);
  // The texts form a list closed by an empty one: the written \0 ends "Two" and the literal's own
  // terminator ends the list. Index 0 already belongs to the module's string.
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Two\0")), 1);
  char16_t text[32] = {};
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
  info.pszText = text;
  info.cchText = 32;
  TBBUTTON with = Button(0, 5);
  // A small number in iString is an index into the bar's texts, here the string loaded from the
  // module.
  with.iString = 0;
  SendMessageW(bar, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&with));
  // With TBIF_BYINDEX the 1 is a position, that of the button just inserted; without the flag it
  // would be read as a command and find the first button.
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(std::u16string(text), u"program one");
}

TEST_F(ToolBarTest, RowsWidthsButtonInfoAndHitTests) {
  HWND bar = MakeBar({Button(0, 1), Button(1, 2), Separator(6), Button(2, 3), Button(3, 4)});
  // Widths held between the limits.
  EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(30, 40)));
  // The lower limit of 30 widens the 23 pixel buttons, so the second one runs from 30 to 60.
  EXPECT_EQ(Rects(bar)[1], (RECT{30, 0, 60, 22}));
  EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(0, 10)));
  // The upper limit of 10 now narrows them, and the second one runs from 10 to 20.
  EXPECT_EQ(Rects(bar)[1], (RECT{10, 0, 20, 22}));
  // Zero for both limits lifts them; the checks below count on buttons 23 wide again.
  SendMessageW(bar, TB_SETBUTTONWIDTH, 0, 0);
  // Hit tests: a button, a separator, nothing.
  POINT on{23 + 5, 5}, gap{46 + 2, 5}, off{500, 5};
  // A hit on a button answers its index. Other points answer -(index) - 1: the separator at index
  // 2 gives -3, and a point past all five items gives -6.
  EXPECT_EQ(SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&on)), 1);
  EXPECT_EQ(SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&gap)), -3);
  EXPECT_EQ(SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&off)), -6);
  // Two rows of the five items: the first ends at the separator, whose width becomes
  // the gap between the rows.
  RECT extent{};
  SendMessageW(bar, TB_SETROWS, MAKEWPARAM(2, 0), reinterpret_cast<LPARAM>(&extent));
  // The first row holds two buttons and the separator, the second the other two buttons, which is
  // why item 3 starts at x = 0 and y = 22 + 6 = 28.
  EXPECT_EQ(SendMessageW(bar, TB_GETROWS, 0, 0), 2);
  EXPECT_EQ(extent.bottom, 22 + 6 + 22);
  EXPECT_EQ(Rects(bar)[3], (RECT{0, 28, 23, 50}));
  // Button information by command and by index; a size cannot be set.
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE | TBIF_LPARAM | TBIF_SIZE;
  // Without TBIF_BYINDEX the 2 is a command, and the answer 1 is the button's index.
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 2, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(info.idCommand, 2);
  EXPECT_EQ(info.iImage, 1);
  EXPECT_EQ(info.cx, 23);
  // The flag turns the next wParam into a position, so the button at index 1 can be given a new
  // command, 20 in place of 2.
  info.dwMask = TBIF_COMMAND | TBIF_LPARAM | TBIF_BYINDEX;
  info.idCommand = 20;
  info.lParam = 77;
  EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 20, 0), 1);
  TBBUTTON read{};
  SendMessageW(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&read));
  // The value set through lParam is the same one a TBBUTTON record carries in dwData.
  EXPECT_EQ(read.dwData, DWORD_PTR{77});
  info.dwMask = TBIF_SIZE;
  // The button is found by its new command 20, so the refusal is due to the mask asking for a
  // size.
  EXPECT_FALSE(SendMessageW(bar, TB_SETBUTTONINFO, 20, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 99, reinterpret_cast<LPARAM>(&info)), -1);
  // Large bitmaps are flagged.
  EXPECT_EQ(SendMessageW(bar, TB_GETBITMAPFLAGS, 0, 0), 0);
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(32, 32));
  EXPECT_EQ(SendMessageW(bar, TB_GETBITMAPFLAGS, 0, 0), LRESULT{TBBF_LARGE});
}

TEST_F(ToolBarTest, MessagesAnswerAsTheWrappersExpect) {
  HWND bar = MakeBar({Button(0, 1), Button(1, 2)});
  HBITMAP strip = CreateBitmap(32, 15, 1, 32, nullptr);
  TBADDBITMAP add{0, strip};
  // The strip is 32 wide and holds two images of 16. The answers are the first new index each
  // time: 0, then 2 after the first pair.
  EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&add)), 0);
  EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&add)), 2);
  HBITMAP other = CreateBitmap(48, 15, 1, 32, nullptr);
  // Exchanges the first strip for one 48 wide, which holds three images instead of two.
  TBREPLACEBITMAP replace{0, strip, 0, other, 3};
  EXPECT_NE(SendMessageW(bar, TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&replace)), 0);
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Zoom\0")), 0);
  // One call adds two texts and answers the index of the first. "Zoom" took 0, so "In" is 1.
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"In\0Out\0")), 1);
  EXPECT_EQ(SendMessageW(bar, TB_ADDSTRING, 0, 0), -1);
  LPCWSTR tips[] = {u"One", u"Two"};
  EXPECT_TRUE(SendMessageW(bar, TB_SETTOOLTIPS, 2, reinterpret_cast<LPARAM>(tips)));
  EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 2, 0), 1);
  EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 9, 0), -1);
  // This message takes the command, while TB_GETBUTTON below takes the index: command 2 is the
  // button at index 1.
  EXPECT_TRUE(SendMessageW(bar, TB_CHECKBUTTON, 2, TRUE));
  TBBUTTON read{};
  EXPECT_TRUE(SendMessageW(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&read)));
  EXPECT_EQ(read.fsState, TBSTATE_ENABLED | TBSTATE_CHECKED);
  // Re-laying the bar through the text rows keeps the rectangles.
  int rows = static_cast<int>(SendMessageW(bar, TB_GETTEXTROWS, 0, 0));
  // The value is changed and then put back, so the layout is worked out again even when the bar
  // ignores a setting it already has.
  SendMessageW(bar, TB_SETMAXTEXTROWS, rows + 1, 0);
  SendMessageW(bar, TB_SETMAXTEXTROWS, rows, 0);
  EXPECT_EQ(Rects(bar)[1], (RECT{23, 0, 46, 22}));
  DeleteObject(strip);
  DeleteObject(other);
}

// The fixture's parent answers the bar's notices with the two values set here. Asking for item
// notices at the first stage is what makes the bar send one for each button, and skipping the
// default there leaves the drawing to the parent.
TEST_F(ToolBarTest, CustomDrawAsksPerButtonAndCanSkipOurDrawing) {
  HWND bar = MakeBar({Button(0, 5), Separator(6), Button(1, 6, TBSTATE_ENABLED | TBSTATE_CHECKED)});
  prepaint_answer = CDRF_NOTIFYITEMDRAW;
  itemprepaint_answer = CDRF_SKIPDEFAULT;
  UpdateWindow(bar);
  auto draws = Records<NMCUSTOMDRAW>(NM_CUSTOMDRAW);
  // One notice for the bar and one for each button; the separator causes none.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].dwDrawStage, CDDS_PREPAINT);
  EXPECT_EQ(draws[0].hdr.idFrom, 100u);
  EXPECT_EQ(draws[1].dwDrawStage, 0x10001u);
  EXPECT_EQ(draws[1].dwItemSpec, 5u);
  EXPECT_EQ(draws[1].uItemState & CDIS_CHECKED, 0u);
  EXPECT_EQ(draws[2].dwItemSpec, 6u);
  EXPECT_EQ(draws[2].uItemState & CDIS_CHECKED, CDIS_CHECKED);
  // The second button starts after the first and the separator: 23 + 6 = 29.
  EXPECT_EQ(draws[2].rc.left, 29);
}

// A button that cannot act shows its picture etched in the face's shades, never in the
// picture's colours; the enabled one beside it shows them.
TEST_F(ToolBarTest, ADisabledButtonsPictureIsEtchedInGrey) {
  constexpr COLORREF kRed = RGB(200, 0, 0), kKey = RGB(255, 255, 255);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 1, 1);
  ASSERT_NE(list, 0u);
  {
    HDC source = CreateCompatibleDC(0);
    HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(source, picture);
    // Draws a red square from 3 to 12 both ways, 10 by 10 or 100 pixels, on a ground of the key
    // colour.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) SetPixel(source, x, y, x >= 3 && x < 13 && y >= 3 && y < 13 ? kRed : kKey);
    // The bitmap is taken out of the DC before the image list reads it, since a bitmap still
    // selected into a DC may not be usable there.
    SelectObject(source, old);
    DeleteDC(source);
    // Pixels of the key colour become transparent, so only the red square is left of the picture.
    ASSERT_EQ(ImageList_AddMasked(list, picture, kKey), 0);
    DeleteObject(picture);
  }
  // Both buttons show image 0 and differ only in state, so a difference in the pixels comes from
  // the disabled drawing.
  HWND bar = MakeBar({Button(0, 1), Button(0, 2, 0)});
  SendMessageW(bar, TB_SETIMAGELIST, 0, static_cast<LPARAM>(list));
  InvalidateRect(bar, nullptr, TRUE);
  UpdateWindow(bar);
  const std::vector<RECT> rects = Rects(bar);
  const COLORREF shades[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
  HDC dc = GetDC(bar);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "enabled" : "disabled");
    int red = 0, shadow = 0, other = 0;
    // Stays two pixels inside the button to leave its edges out, which still covers the whole
    // square.
    for (LONG y = rects[i].top + 2; y < rects[i].bottom - 2; ++y)
      for (LONG x = rects[i].left + 2; x < rects[i].right - 2; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == kRed) ++red;
        else if (c == shades[1]) ++shadow;
        else if (std::find(std::begin(shades), std::end(shades), c) == std::end(shades)) ++other;
      }
    // All 100 pixels of the square are red on the enabled button and none on the disabled one.
    EXPECT_EQ(red, i == 0 ? 100 : 0);
    if (i == 1) {
      // The shadow shade has to cover exactly the square's 100 pixels; highlight and face may
      // appear around it, any other colour fails the next check.
      EXPECT_EQ(shadow, 100) << "the square etched where it was drawn";
      EXPECT_EQ(other, 0) << "in no colour of its own";
    }
  }
  ReleaseDC(bar, dc);
  DestroyWindow(bar);
  ImageList_Destroy(list);
}

TEST_F(ToolBarTest, ButtonTextsWidenAutoSizeButtonsAndTipsShowWhileTheStylusRests) {
  platform::SetSetting("ScreenWidth", "240");
  platform::SetSetting("ScreenHeight", "320");
  platform::SetSetting("Dpi", "96");
  TBBUTTON text_button = Button(-2, 1, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE);
  // Here iString holds the address of a text instead of an index; the bar takes the text in and
  // gives back its index when the button is read.
  text_button.iString = reinterpret_cast<intptr_t>(u"Settings");
  HWND bar = MakeBar({text_button, Separator(6), Button(0, 2), Button(1, 3)});
  TBBUTTON read{};
  SendMessageW(bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_EQ(read.iString, 0);  // the text joined the bar's texts
  HDC dc = GetDC(bar);
  SIZE text{};
  GetTextExtentPoint32W(dc, u"Settings", 8, &text);
  ReleaseDC(bar, dc);
  const std::vector<RECT> rects = Rects(bar);
  // An autosize button is as wide as its text plus 12, but no narrower than the standard 23. The
  // text is measured in the bar's own DC.
  EXPECT_EQ(rects[0].right, std::max<LONG>(23, text.cx + 12));
  EXPECT_EQ(rects[2].left, rects[0].right + 6);
  // No text rows: the button is a button wide again.
  SendMessageW(bar, TB_SETMAXTEXTROWS, 0, 0);
  // With no rows for text the width falls back to the standard one; the row is then allowed again
  // for the drawing check.
  EXPECT_EQ(Rects(bar)[0].right, 23);
  SendMessageW(bar, TB_SETMAXTEXTROWS, 1, 0);

  // The text is drawn inside the button.
  UpdateWindow(bar);
  dc = GetDC(bar);
  int dark = 0;
  // Counts pixels whose low byte, the red part of a COLORREF, is below 0x40. More than ten inside
  // the edges are taken as drawn letters, whatever the font's exact shapes.
  for (LONG x = rects[0].left + 2; x < rects[0].right - 2; ++x)
    for (LONG y = 3; y < 19; ++y)
      if ((GetPixel(dc, x, y) & 0xFF) < 0x40) ++dark;
  ReleaseDC(bar, dc);
  EXPECT_GT(dark, 10);

  // Tips go to the buttons in order, separators left out: the third item has "Two".
  LPCWSTR tips[] = {u"One", u"Two", u"Three"};
  SendMessageW(bar, TB_SETTOOLTIPS, 3, reinterpret_cast<LPARAM>(tips));
  // Finds the tip by its text among the visible top-level windows. The callback captures nothing
  // and so passes its result through the LPARAM.
  auto shown_tip = [] {
    HWND found = 0;
    EnumWindows([](HWND h, LPARAM out) {
      char16_t text[16] = {};
      GetWindowTextW(h, text, 16);
      if (IsWindowVisible(h) && std::u16string(text) == u"Two") *reinterpret_cast<HWND*>(out) = h;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
  };
  // Three pixels inside the third item, the button with command 2; the check on the tip's place
  // below relies on this offset.
  POINT at{rects[2].left + 3, rects[2].top + 3};
  ClientToScreen(bar, &at);
  platform::InjectStylusDown(at.x, at.y);
  platform::PumpMessages();
  EXPECT_EQ(shown_tip(), 0u);  // not at once
  // Moves the clock forward instead of waiting, and the pump after it lets the due timer reach the
  // bar.
  platform::AdvanceClock(600);
  platform::PumpMessages();
  const HWND tip = shown_tip();
  ASSERT_NE(tip, 0u);
  RECT r{};
  GetWindowRect(tip, &r);
  POINT corner{rects[2].left, rects[2].bottom};
  ClientToScreen(bar, &corner);
  // The point is three below the button's top, so at.y - 3 is that top edge: the tip must end
  // above it or begin at the button's bottom or lower.
  EXPECT_TRUE(r.bottom <= at.y - 3 || r.top >= corner.y);  // beside the button, not over it
  // Showing the tip must not take the activation from the parent.
  EXPECT_EQ(GetActiveWindow(), parent);
  platform::InjectStylusUp(at.x, at.y);
  platform::PumpMessages();
  // Lifting the stylus destroys the tip, and the press still counts as a tap, so its command
  // arrives below.
  EXPECT_FALSE(IsWindow(tip));
  EXPECT_EQ(Commands(), std::vector<int>{2});
}

TEST_F(CommonControlsTest, StatusBarPartsAndBordersMatchTheWrappersArithmetic) {
  HWND bar = Child(STATUSCLASSNAMEW, SBARS_SIZEGRIP, 0, 0, 300, 20, 3);
  int borders[3] = {-1, -1, -1};
  ASSERT_TRUE(SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  EXPECT_EQ(borders[0], 0);
  EXPECT_EQ(borders[1], 2);
  EXPECT_EQ(borders[2], 2);
  // Two panes in an inside width of 300: a stretchy one of 100 and one of 50.
  int free_width = 300 + borders[2], stretchy = 1;
  int widths[2] = {100, 50};
  // Each pane costs its width, 6 of its own and the gap of 2: 302 - 108 - 58 leaves 136 to
  // stretch.
  for (int w : widths) free_width -= w + 6 + borders[2];
  int edges[2];
  int right = borders[0];
  for (int i = 0; i < 2; ++i) {
    right += widths[i] + 6;
    // The first pane takes all the free width, so its edge is 0 + 106 + 136 = 242. After the gap
    // the second ends at 244 + 56 = 300, flush with the bar.
    if (i == 0 && stretchy > 0 && free_width >= 1) right += free_width / stretchy;
    edges[i] = right;
    right += borders[2];
  }
  EXPECT_EQ(edges[0], 242);
  EXPECT_EQ(edges[1], 300);
  ASSERT_TRUE(SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges)));
  RECT client{};
  GetClientRect(bar, &client);
  RECT second{};
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&second)));
  // A part's rectangle starts after the gap, 242 + 2, and leaves the border of 2 free above and
  // below.
  EXPECT_EQ(second.left, 244);
  EXPECT_EQ(second.right, 300);
  EXPECT_EQ(second.top, 2);
  EXPECT_EQ(second.bottom, client.bottom - 2);
  // The part's index and the drawing flag share wParam; the text is read back with the index
  // alone.
  EXPECT_TRUE(SendMessageW(bar, SB_SETTEXT, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(u"12 km")));
  char16_t text[16] = {};
  // The low word of the answer is the length, five characters without the terminator.
  EXPECT_EQ(LOWORD(SendMessageW(bar, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text))), 5);
  EXPECT_EQ(std::u16string(text), u"12 km");
  // The bar has parts 0 and 1 only, so a text for part 2 is refused.
  EXPECT_FALSE(SendMessageW(bar, SB_SETTEXT, 2, reinterpret_cast<LPARAM>(u"x")));
  // The new least height takes effect at once; the test sends no size message before it measures.
  SendMessageW(bar, SB_SETMINHEIGHT, 30, 0);
  RECT placed{};
  GetWindowRect(bar, &placed);
  EXPECT_EQ(placed.bottom - placed.top, 30);
}

TEST_F(CommonControlsTest, ProgressBarKeepsItsPositionInRange) {
  HWND bar = Child(PROGRESS_CLASSW, 0, 0, 0, 100, 10, 9);
  EXPECT_EQ(GetDlgCtrlID(bar), 9);
  SendMessageW(bar, PBM_SETRANGE32, 0, 50);
  // Setting a position answers the one before it, here the initial 0.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 20, 0), 0);
  // Answers the old 20 as well, while 20 + 100 is cut to the upper limit of 50.
  EXPECT_EQ(SendMessageW(bar, PBM_DELTAPOS, 100, 0), 20);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);
  SendMessageW(bar, PBM_SETSTEP, 15, 0);
  SendMessageW(bar, PBM_SETPOS, 30, 0);
  // One step of 15 from 30 gives 45, still inside the range.
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 45);
}

TEST_F(CommonControlsTest, TabControlSelectsByTapWithNoticeAndByProgramWithout) {
  // The notices are read below as plain NMHDR records, so the fixture is set to that size before
  // the control can send one.
  notify_record_size = sizeof(NMHDR);
  HWND tabs = Child(WC_TABCONTROLW, 0, 0, 0, 240, 100, 12);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<LPWSTR>(u"Map");
  item.lParam = 7;
  EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  item.pszText = const_cast<LPWSTR>(u"Route");
  // Position 5 lies past the end, so the tab is appended and the answer is its real index, 1.
  EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 5, reinterpret_cast<LPARAM>(&item)), 1);
  // The first tab put in became the current one, and adding another did not change that.
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
  RECT r{};
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
  // The selection changes on the press itself; no button-up is sent.
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  auto changes = Records<NMHDR>(TCN_SELCHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].idFrom, 12u);
  // Answers the tab selected before, 1. The count of notices stays at one after it, as a selection
  // made by the program sends none.
  EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 0, 0), 1);
  EXPECT_EQ(Records<NMHDR>(TCN_SELCHANGE).size(), 1u);
  char16_t text[4] = {};
  TCITEMW read{};
  read.mask = TCIF_TEXT | TCIF_PARAM;
  read.pszText = text;
  read.cchTextMax = 4;
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&read)));
  // The buffer of four holds three characters and the terminator, so "Route" is cut to "Rou".
  EXPECT_EQ(std::u16string(text), u"Rou");
  // The item record was reused for the second tab with only its text changed, so both tabs carry
  // 7.
  EXPECT_EQ(read.lParam, 7);
}

}  // namespace
}  // namespace ctltest
