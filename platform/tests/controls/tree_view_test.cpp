// Tree view: insertion places, long texts, selection notices and item rectangles.
#include <algorithm>
#include <vector>
#include <cstring>
#include <string>

#include "controls_fixture.h"
#include "platform/gdi.h"
#include "platform/gdi/text_record.h"
#include "platform/gdi/window_dc.h"
#include "platform/image_list.h"
#include "platform/scroll_bar.h"
#include "platform/tree_view.h"

namespace ctltest {
namespace {

// Checks the tree view through the window messages a program would send it, then through the
// handles, rectangles, notices and pixels that come back. The fixture makes a fresh tree for each
// test, and its helpers wrap the insert, next-item, get-item and item-rectangle messages. They all
// send to the handle in the tree member, so a test can point them at another control by changing
// it. Painting tests invalidate and update the window before they read pixels, because the screen
// is stale until then.
class TreeViewTest : public CommonControlsTest {
 protected:
  // The control id 21 comes back as hdr.idFrom in the notices. The record size is set to the
  // tree's own notice structure, which the selection test later reads in full. A failed assertion
  // here keeps the test body from running with a null tree.
  void SetUp() override {
    CommonControlsTest::SetUp();
    notify_record_size = sizeof(NMTREEVIEWW);
    tree = Child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 200, 200, 21);
    ASSERT_NE(tree, 0u);
  }
  // Returns the new item's handle, or null when the tree refuses the place. The data value travels
  // in lParam and comes back in the notices about the item. The const_cast is there because the
  // structure's text pointer is not const.
  HTREEITEM Add(HTREEITEM parent, HTREEITEM after, const std::u16string& text, LPARAM data = 0) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text.c_str());
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  HTREEITEM NextItem(UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  // Walks the direct children in order and joins their texts with no separator, so one-letter
  // labels make the order readable at a glance. Texts must stay under 32 characters, the size of
  // the buffer.
  std::u16string ChildTexts(HTREEITEM parent) {
    std::u16string out;
    for (HTREEITEM i = NextItem(TVGN_CHILD, parent); i; i = NextItem(TVGN_NEXT, i)) {
      char16_t text[32] = {};
      TVITEMW item{};
      item.mask = TVIF_TEXT;
      item.hItem = i;
      item.pszText = text;
      item.cchTextMax = 32;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      out += text;
    }
    return out;
  }
  RECT ItemRect(HTREEITEM item, bool label = true) {
    RECT rect{};
    // The message takes the item's handle in the first bytes of the same rectangle it fills in, so
    // the handle is copied there before sending. The message's result is not checked here, so
    // callers should pass an item that is shown.
    std::memcpy(&rect, &item, sizeof(item));
    SendMessageW(tree, TVM_GETITEMRECT, label, reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  // The tree's line of text at the screen's dpi.
  int LineHeight() {
    HDC dc = GetDC(tree);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(tree, dc);
    return tm.tmHeight;
  }
  // The helpers read this at each call; the scroll bar test swaps it for a while to fill a second
  // tree.
  HWND tree = 0;
};

// The root row grows as b, ab, abd, abcd, 0abcd. A null parent counts as the root, just as
// TVI_ROOT does.
TEST_F(TreeViewTest, InsertionPlaces) {
  HTREEITEM b = Add(TVI_ROOT, TVI_LAST, u"b");
  Add(TVI_ROOT, TVI_FIRST, u"a");
  Add(nullptr, TVI_LAST, u"d");
  Add(TVI_ROOT, b, u"c");
  Add(TVI_ROOT, nullptr, u"0");  // no place: the front, as a null place means "first"
  EXPECT_EQ(ChildTexts(TVI_ROOT), u"0abcd");
  HTREEITEM under = Add(b, TVI_LAST, u"y");
  Add(b, TVI_FIRST, u"x");
  EXPECT_EQ(ChildTexts(b), u"xy");
  EXPECT_EQ(Add(b, NextItem(TVGN_ROOT, nullptr), u"z"), nullptr);  // not b's child
  EXPECT_EQ(NextItem(TVGN_PARENT, under), b);
  // Five items at the root and two under b; the refused z adds nothing.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 7);
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  // Deleting b takes x and y with it: 7 - 3 = 4.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 4);
  // This item went with its parent, so its old handle must be refused.
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(under)));
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(NextItem(TVGN_ROOT, nullptr), nullptr);
}

TEST_F(TreeViewTest, LongTextComesBackThroughTheDoublingLoop) {
  std::u16string long_text(300, u'x');
  // A distinct last character shows that the very end of the text came back.
  long_text[299] = u'!';
  HTREEITEM item = Add(TVI_ROOT, TVI_LAST, long_text);
  // Double the buffer until the answer is shorter than capacity - 1.
  std::u16string got;
  int tries = 0;
  // A text that fills the buffer to capacity - 1 may have been cut, so the loop tries again. With
  // 300 characters, 256 gives back 255 and goes on; 512 gives back 300, which is not 511, and ends
  // it on the second try. The assertion stops a loop that would never end.
  for (int capacity = 256;; capacity *= 2) {
    ASSERT_LT(++tries, 10);
    std::u16string buffer(capacity, u'\0');
    TVITEMW read{};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = buffer.data();
    read.cchTextMax = capacity;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)));
    got = buffer.c_str();
    if (static_cast<int>(got.size()) != capacity - 1) break;
  }
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(got, long_text);
}

// Three selections are made in turn, by message, by mouse and by key, and each must send one
// notice naming its cause.
TEST_F(TreeViewTest, SelectionChangedCarriesHowItCameAbout) {
  HTREEITEM first = Add(TVI_ROOT, TVI_LAST, u"Maps", 11);
  HTREEITEM second = Add(TVI_ROOT, TVI_LAST, u"Layers", 12);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  RECT rect{};
  std::memcpy(&rect, &second, sizeof(second));
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  // With nothing scrolled, the second row's top equals the height of the first row: the larger of
  // the fixed minimum and a line of text plus 2.
  EXPECT_EQ(rect.top, std::max(platform::kTreeRowHeight, LineHeight() + 2));
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.left + 1, rect.top + 1));
  SendMessageW(tree, WM_KEYDOWN, VK_UP, 0);
  auto changes = Records<NMTREEVIEWW>(TVN_SELCHANGED);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].action, TVC_UNKNOWN);
  EXPECT_EQ(changes[0].itemNew.hItem, first);
  EXPECT_EQ(changes[0].itemNew.lParam, 11);
  EXPECT_EQ(changes[1].action, TVC_BYMOUSE);
  EXPECT_EQ(changes[1].itemOld.hItem, first);
  EXPECT_EQ(changes[1].itemNew.hItem, second);
  EXPECT_EQ(changes[2].action, TVC_BYKEYBOARD);
  EXPECT_EQ(changes[2].itemNew.hItem, first);
  EXPECT_EQ(changes[0].hdr.idFrom, 21u);
  EXPECT_EQ(NextItem(TVGN_CARET, nullptr), first);
  TVITEMW state{};
  state.mask = TVIF_STATE;
  state.hItem = first;
  // The mask limits the answer to the selected bit, so the exact comparison below is not upset by
  // other state bits.
  state.stateMask = TVIS_SELECTED;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(state.state, TVIS_SELECTED);
  // A rectangle naming no item is refused.
  HTREEITEM gone = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(999));
  std::memcpy(&rect, &gone, sizeof(gone));
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
}

// Until Top is expanded, the next visible item after it is its sibling; afterwards it is its
// child, which must also be found by a hit test at its row.
TEST_F(TreeViewTest, CollapsedChildrenAreNotShown) {
  HTREEITEM top = Add(TVI_ROOT, TVI_LAST, u"Top");
  HTREEITEM child = Add(top, TVI_LAST, u"Child");
  Add(TVI_ROOT, TVI_LAST, u"Next");
  EXPECT_EQ(NextItem(TVGN_NEXTVISIBLE, top), NextItem(TVGN_NEXT, top));
  EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top)));
  EXPECT_EQ(NextItem(TVGN_NEXTVISIBLE, top), child);
  TVHITTESTINFO hit{};
  hit.pt = POINT{60, ItemRect(child).top + 2};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), child);
}

// Rows hold a line of the tree's text at the screen's dpi, one below the other, and
// no label is drawn cut; the selected label is the highlight's text colour on its
// colour, not the window's text colour.
TEST_F(TreeViewTest, RowsHoldALineOfTextAndTheSelectionShowsInItsColours) {
  // Recording has to be on before the paint below, or there would be no entries to look at.
  platform::SetTextRecord(true);
  HTREEITEM first = Add(TVI_ROOT, TVI_LAST, u"Urban villages");
  HTREEITEM second = Add(TVI_ROOT, TVI_LAST, u"Villages");
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
  InvalidateRect(tree, nullptr, TRUE);
  UpdateWindow(tree);
  const RECT a = ItemRect(first), b = ItemRect(second);
  EXPECT_EQ(b.top, a.bottom);
  EXPECT_GE(a.bottom - a.top, LineHeight());
  EXPECT_GE(a.bottom - a.top, platform::kTreeRowHeight);
  for (const platform::TextRecordEntry& e : platform::TakeTextRecord())
    EXPECT_NE(e.kind, platform::TextRecordEntry::Kind::kCut) << platform::TextRecordLine(e);
  platform::SetTextRecord(false);
  HDC dc = GetDC(tree);
  // Each comparison adds 1 for a matching pixel inside the selected label's rectangle. The zero
  // count for plain text relies on the window's text colour differing from both highlight colours.
  int highlight = 0, text = 0, plain = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      highlight += c == GetSysColor(COLOR_HIGHLIGHT);
      text += c == GetSysColor(COLOR_HIGHLIGHTTEXT);
      plain += c == GetSysColor(COLOR_WINDOWTEXT);
    }
  ReleaseDC(tree, dc);
  EXPECT_GT(highlight, 0);
  EXPECT_GT(text, 0);
  EXPECT_EQ(plain, 0);
}

// The tree paints its own background, under its rows and below them, though the paint
// does not ask for an erase: what was on the screen there (another tab's page) goes.
TEST_F(TreeViewTest, APaintCoversTheWholeTreeInTheWindowColour) {
  HTREEITEM first = Add(TVI_ROOT, TVI_LAST, u"Settlements");
  // Uses up the paint still pending from creation and insertion, so that the later one comes from
  // the invalidation without erase alone.
  UpdateWindow(tree);
  HDC dc = GetDC(tree);
  const RECT all{0, 0, 200, 200};
  HBRUSH red = CreateSolidBrush(RGB(0xFF, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(tree, dc);
  InvalidateRect(tree, nullptr, FALSE);
  UpdateWindow(tree);
  const RECT row = ItemRect(first, false);
  dc = GetDC(tree);
  int left = 0;
  // Samples every seventh pixel from 0 to 189 each way, 28 by 28 points, which covers the row as
  // well as the empty space under it.
  for (int y = 0; y < 190; y += 7)
    for (int x = 0; x < 190; x += 7) left += GetPixel(dc, x, y) == RGB(0xFF, 0, 0);
  const COLORREF below = GetPixel(dc, 100, row.bottom + 20), beside = GetPixel(dc, row.right - 2, row.top + 1);
  ReleaseDC(tree, dc);
  EXPECT_EQ(left, 0) << "pixels of what was there before";
  EXPECT_EQ(below, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(beside, GetSysColor(COLOR_WINDOW));
}

// Pictures taller than the tree's font make the rows as tall as they are, one below
// the other, the label beside the picture; also for an image list given after the rows
// were first measured.
TEST_F(TreeViewTest, RowsHoldPicturesTallerThanTheFont) {
  const int tall = LineHeight() * 3;
  HTREEITEM first = Add(TVI_ROOT, TVI_LAST, u"Region");
  HTREEITEM second = Add(TVI_ROOT, TVI_LAST, u"Town");
  // Asking for the rectangle now makes the tree measure its rows without pictures, so the later
  // rectangles prove that they are measured again.
  const RECT before = ItemRect(first, false);
  ASSERT_LT(before.bottom - before.top, tall);
  HIMAGELIST pictures = ImageList_Create(tall, tall, ILC_COLOR32, 1, 1);
  SendMessageW(tree, TVM_SETIMAGELIST, 0, static_cast<LPARAM>(pictures));
  const RECT a = ItemRect(first, false), b = ItemRect(second, false), label = ItemRect(second);
  EXPECT_GE(a.bottom - a.top, tall);
  EXPECT_EQ(b.top, a.bottom);
  EXPECT_GE(label.left, tall) << "the label right of the picture";
  // The list is taken off the tree before it is destroyed, so the tree never holds a dead handle.
  SendMessageW(tree, TVM_SETIMAGELIST, 0, 0);
  ImageList_Destroy(pictures);
}

// Rows that do not fit bring the vertical bar; scrolling it, or selecting a row out of
// view, moves the top row, never past a full last page; the bar goes when the rows fit
// again, and TVS_NOSCROLL never shows one.
TEST_F(TreeViewTest, RowsThatDoNotFitBringAScrollBar) {
  const auto style = [&](HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); };
  HTREEITEM first = Add(TVI_ROOT, TVI_LAST, u"Settlements");
  EXPECT_FALSE(style(tree) & WS_VSCROLL);
  const int row = ItemRect(first).bottom - ItemRect(first).top;
  // Three and a half rows high: the half row does not count towards a page, hence nPage 3 below.
  // The row height is measured first, while the single row fits.
  SetWindowPos(tree, 0, 0, 0, 200, row * 3 + row / 2, SWP_NOZORDER | SWP_NOMOVE);
  std::vector<HTREEITEM> items{first};
  for (const char16_t* text : {u"Cities", u"Towns", u"Urban villages", u"Villages"})
    items.push_back(Add(TVI_ROOT, TVI_LAST, text));
  EXPECT_TRUE(style(tree) & WS_VSCROLL);
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
  // The range runs over row indices, so five rows give 0 to 4.
  EXPECT_EQ(si.nMax, 4);
  EXPECT_EQ(si.nPage, 3u);
  EXPECT_EQ(si.nPos, 0);

  SendMessageW(tree, WM_VSCROLL, SB_BOTTOM, 0);
  // Five rows less a page of three leaves row 2 as the furthest top row, which puts the last row
  // two rows down.
  EXPECT_EQ(NextItem(TVGN_FIRSTVISIBLE, nullptr), items[2]);  // the last page is full
  EXPECT_EQ(ItemRect(items[4]).top, 2 * row);
  SendMessageW(tree, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(NextItem(TVGN_FIRSTVISIBLE, nullptr), items[1]);
  // The first row is out of view above, so selecting it must scroll back to position 0.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(NextItem(TVGN_FIRSTVISIBLE, nullptr), first);
  ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
  EXPECT_EQ(si.nPos, 0);

  // Three rows remain, exactly the full rows that fit, so the bar has to go.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[4]));
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[3]));
  EXPECT_FALSE(style(tree) & WS_VSCROLL);

  HWND plain = Child(WC_TREEVIEWW, TVS_NOSCROLL, 0, 0, 200, row * 2, 22);
  ASSERT_NE(plain, 0u);
  // Add sends to the tree member, so the new control takes its place while four rows are put into
  // a height of two. The second swap gives the fixture its own tree back.
  std::swap(plain, tree);
  for (const char16_t* text : {u"a", u"b", u"c", u"d"}) Add(TVI_ROOT, TVI_LAST, text);
  EXPECT_FALSE(style(tree) & WS_VSCROLL);
  std::swap(plain, tree);
}

}  // namespace
}  // namespace ctltest
