// List view in report view: columns, item texts, state notices and owner drawing.
#include <string>

#include "controls_fixture.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/list_view.h"

namespace ctltest {
namespace {

class ListViewTest : public CommonControlsTest {
 protected:
  // The record size is raised before the control exists, so that even its first notices are copied
  // as whole NMLISTVIEW records. Records leaves out a record shorter than the type asked for, so
  // with the default size these tests would find nothing.
  void SetUp() override {
    CommonControlsTest::SetUp();
    notify_record_size = sizeof(NMLISTVIEW);
    list = Child(WC_LISTVIEWW, LVS_REPORT, 0, 0, 200, 200, 31);
    ASSERT_NE(list, 0u);
  }
  // Returns the index the control gave the row, which can differ from the one asked for: index 7
  // in a list of two rows comes back as 2.
  int Insert(int index, const std::u16string& text, LPARAM data = 0) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    item.lParam = data;
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  }
  HWND list = 0;
};

TEST_F(ListViewTest, LongTextIsCutToTheBuffer) {
  ASSERT_EQ(Insert(0, u"first"), 0);
  std::u16string long_text(600, u'a');
  LVITEMW set{};
  // No column has been inserted, yet the row keeps a text for sub-item 2: item texts do not depend
  // on the columns.
  set.iSubItem = 2;
  set.pszText = const_cast<LPWSTR>(long_text.c_str());
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&set)));
  std::u16string buffer(512, u'\0');
  LVITEMW get{};
  get.iSubItem = 2;
  get.pszText = buffer.data();
  // The limit counts the terminator, so of the 600 characters 511 are copied and the returned
  // length is 511, not 600.
  get.cchTextMax = 512;
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&get)), 511);
  EXPECT_EQ(std::u16string(buffer.c_str()), long_text.substr(0, 511));
  get.iSubItem = 1;  // never set: empty
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&get)), 0);
  // Row 5 does not exist; the answer is length 0, the same as for an empty text.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 5, reinterpret_cast<LPARAM>(&get)), 0);
}

TEST_F(ListViewTest, ColumnsAnswerUntilTheControlRefuses) {
  const char16_t* headings[] = {u"Name", u"Size", u"Date"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column{};
    // Only column 1 sets LVCF_WIDTH, so the 80 in cx counts for it alone and the other two get the
    // control's default width.
    column.mask = LVCF_TEXT | LVCF_FMT | (i == 1 ? LVCF_WIDTH : 0);
    column.fmt = i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = 80;
    column.pszText = const_cast<LPWSTR>(headings[i]);
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column)), i);
  }
  // The columns are counted by asking for 0, 1, 2 and so on until the control answers FALSE; index
  // 3 is the first refusal.
  int count = 0;
  LVCOLUMNW probe{};
  probe.mask = LVCF_WIDTH;
  while (SendMessageW(list, LVM_GETCOLUMNW, count, reinterpret_cast<LPARAM>(&probe))) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), platform::kListDefaultColumnWidth);
  Insert(0, u"a");
  RECT r{};
  // The message reads its request from the rectangle it fills: top holds the sub-item and left the
  // kind of rectangle. Both must be set again before each call, since the answer overwrites them.
  r.top = 1;
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, platform::kListDefaultColumnWidth);
  EXPECT_EQ(r.right, platform::kListDefaultColumnWidth + 80);
  RECT untouched{1, 2, 3, 4};
  EXPECT_FALSE(SendMessageW(list, LVM_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&untouched)));
}

TEST_F(ListViewTest, HeaderShowsTheTitlesAndTellsWhichColumnWasTapped) {
  const char16_t* headings[] = {u"Name", u"Size"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 80;
    column.pszText = const_cast<LPWSTR>(headings[i]);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  Insert(0, u"row");
  UpdateWindow(list);
  HDC dc = GetDC(list);
  // Counts dark pixels by the low byte of the colour, which is red in a COLORREF, leaving out two
  // rows at the header's top and bottom. The ranges passed in stay 4 pixels inside each 80-pixel
  // column, so that edge lines do not count as text.
  auto dark_in = [&](int left, int right) {
    int n = 0;
    for (int x = left; x < right; ++x)
      for (int y = 2; y < platform::kListRowHeight - 2; ++y)
        if ((GetPixel(dc, x, y) & 0xFF) < 0x40) ++n;
    return n;
  };
  EXPECT_GT(dark_in(4, 76), 10);     // "Name"
  EXPECT_GT(dark_in(84, 156), 10);   // "Size"
  EXPECT_EQ(GetPixel(dc, 180, 8), GetSysColor(COLOR_BTNFACE));  // past the columns
  ReleaseDC(list, dc);

  // The columns cover 0 to 80 and 80 to 160, so x = 100 hits column 1. A header tap names no row,
  // hence iItem -1, and selects nothing.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
  auto clicks = Records<NMLISTVIEW>(LVN_COLUMNCLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].iSubItem, 1);
  EXPECT_EQ(clicks[0].iItem, -1);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 5));  // past the columns
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_NOSORTHEADER);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  // Still the one click from before: neither the tap at 190, past the last column, nor the tap
  // under LVS_NOSORTHEADER sent a notice.
  EXPECT_EQ(Records<NMLISTVIEW>(LVN_COLUMNCLICK).size(), 1u);
}

TEST_F(ListViewTest, TapSelectsAndTellsTheParent) {
  Insert(0, u"one", 100);
  Insert(1, u"two", 200);
  EXPECT_EQ(Insert(7, u"three", 300), 2);
  RECT r{};
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
  // A start of -1 searches from the first row, which is itself included.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  auto changes = Records<NMLISTVIEW>(LVN_ITEMCHANGED);
  // One tap on an unselected list gives exactly one change notice, carrying the row's own lParam
  // so that the parent need not ask for it.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].iItem, 1);
  EXPECT_EQ(changes[0].lParam, 200);
  EXPECT_EQ(changes[0].uNewState & LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(changes[0].hdr.idFrom, 31u);
  EXPECT_EQ(Records<NMHDR>(NM_CLICK).size(), 1u);
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = 300;
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);
}

TEST_F(ListViewTest, OwnerDrawnRowsAreDrawnByTheParent) {
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_OWNERDRAWFIXED);
  Insert(0, u"one", 5);
  std::vector<DRAWITEMSTRUCT> draws;
  // A copy of the fixture's handler, taken before it is replaced. The new one answers WM_DRAWITEM
  // itself and passes the rest on, so notices are still recorded.
  auto previous = wmtest::Behaviours()["P"];
  wmtest::Behaviours()["P"] = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* result) {
    if (m == WM_DRAWITEM) {
      draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      *result = TRUE;
      return true;
    }
    return previous(h, m, w, l, result);
  };
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  // One row gives one draw request, and its itemData is the lParam given at insertion.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].CtlType, ODT_LISTVIEW);
  EXPECT_EQ(draws[0].CtlID, 31u);
  EXPECT_EQ(draws[0].itemID, 0u);
  EXPECT_EQ(draws[0].itemData, 5u);
  EXPECT_EQ(draws[0].hwndItem, list);
}

}  // namespace
}  // namespace ctltest
