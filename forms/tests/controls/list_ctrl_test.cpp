// The list view's wrapper on the platform's real list view: what each member sends and
// makes of the answer, columns and items by fields, sub-item texts, rectangles, the
// view style switch and owner drawing.
#include "gnxforms/list_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "message_log.h"
#include "platform/painting.h"

namespace {

using ctltest::CMessageLog;
using ctltest::kAny;
using ctltest::TSent;
using gnx::CListCtrl;
using gnx::CPtr;
using gnx::CRect;
using gnx::CSize;
using gnx::CWindow;

// Wider than 32 bits, so item data cut to 32 bits would not compare equal.
constexpr LPARAM kData = static_cast<LPARAM>(0x123456789A);

// Only its address matters: the log answers the sort message in the SortItems row, so no sort runs
// and this is not called.
int ByText(LPARAM, LPARAM, LPARAM) { return 0; }

// Records the item ids in the order the drawing requests arrive.
class CDrawnList : public CListCtrl {
 public:
  void DrawItem(DRAWITEMSTRUCT* r) override { m_Drawn.push_back(r->itemID); }
  std::vector<UINT> m_Drawn;
};

class ListCtrlTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_List = new CListCtrl;
    ASSERT_TRUE(m_List->Create(&kPlace, m_Parent.Get(), 7, gnx::kThinBorder));
  }
  // Drops the list before the base fixture takes down the parent it was created in.
  void TearDown() override {
    m_List = nullptr;
    ControlTest::TearDown();
  }
  uint32_t Style() { return m_List->GetStyle(); }
  const CRect kPlace{10, 10, 250, 200};
  CPtr<CListCtrl> m_List;
};

TEST_F(ListCtrlTest, CreatesAReportViewTitledEmpty) {
  // WS_CHILD, WS_VISIBLE and WS_BORDER with LVS_REPORT (0x1) as the view type.
  EXPECT_EQ(Style(), 0x50800001u);
  char16_t title[8] = {u'x'};
  EXPECT_EQ(GetWindowTextW(m_List->GetHandle(), title, 8), 0);
  CPtr<CListCtrl> byHandle(new CListCtrl);
  ASSERT_TRUE(byHandle->Create(&kPlace, m_Parent->GetHandle(), 8, gnx::kThinBorder));
  EXPECT_EQ(GetDlgCtrlID(byHandle->GetHandle()), 8);
  EXPECT_EQ(GetParent(byHandle->GetHandle()), m_Parent->GetHandle());
}

TEST_F(ListCtrlTest, OneMessageMembersSendTheirMessageAndConvertTheAnswer) {
  // Gives members without a result a 0 to compare, so their rows expect 0 whatever the log
  // answers.
  const auto none = [](auto f) { return [f](CListCtrl& l) -> intptr_t { f(l); return 0; }; };
  // Several rows hold a conversion. SetBkColor turns the answer 5 into 1. GetNextItem and
  // SetColumnWidth keep only the low 16 bits of their argument: 0x10002 goes out as 0x2 and
  // 0x12345 as 0x2345. The header auto-size code, -2, goes out as 0xFFFE for the same reason.
  // Scroll must instead widen -5 with its sign into wParam. SetItemCount and SetItemCountEx share
  // one message and differ in the flags, 0 against 2. SortItems puts the data in wParam and the
  // comparing function in lParam.
  const std::vector<ctltest::TMemberRow<CListCtrl>> rows = {
      {"GetBkColor", [](CListCtrl& l) { return l.GetBkColor(); }, {{0x1000, 0, 0}}, 0x00FF8040, 0x00FF8040},
      {"SetBkColor", [](CListCtrl& l) { return l.SetBkColor(0x123456); }, {{0x1001, 0, 0x123456}}, 5, 1},
      {"GetImageList", [](CListCtrl& l) { return l.GetImageList(1); }, {{0x1002, 1, 0}}, 33, 33},
      {"SetImageList", [](CListCtrl& l) { return l.SetImageList(44, 2); }, {{0x1003, 2, 44}}, 33, 33},
      {"GetItemCount", [](CListCtrl& l) { return l.GetItemCount(); }, {{0x1004, 0, 0}}, 6, 6},
      {"DeleteItem", [](CListCtrl& l) { return l.DeleteItem(2); }, {{0x1008, 2, 0}}, 0, 0},
      {"DeleteAllItems", [](CListCtrl& l) { return l.DeleteAllItems(); }, {{0x1009, 0, 0}}, 1, 1},
      {"SetCallbackMask", [](CListCtrl& l) { return l.SetCallbackMask(3); }, {{0x100B, 3, 0}}, 1, 1},
      {"GetNextItem", [](CListCtrl& l) { return l.GetNextItem(-1, 0x10002); },
       {{0x100C, static_cast<WPARAM>(-1), 0x2}}, 4, 4},
      {"EnsureVisible", [](CListCtrl& l) { return l.EnsureVisible(3, true); }, {{0x1013, 3, 1}}, 1, 1},
      {"RedrawItems", [](CListCtrl& l) { return l.RedrawItems(1, 4); }, {{0x1015, 1, 4}}, 1, 1},
      {"Arrange", [](CListCtrl& l) { return l.Arrange(5); }, {{0x1016, 5, 0}}, 1, 1},
      {"DeleteColumn", [](CListCtrl& l) { return l.DeleteColumn(1); }, {{0x101C, 1, 0}}, 1, 1},
      {"GetColumnWidth", [](CListCtrl& l) { return l.GetColumnWidth(1); }, {{0x101D, 1, 0}}, 70, 70},
      {"SetColumnWidth", [](CListCtrl& l) { return l.SetColumnWidth(1, 0x12345); }, {{0x101E, 1, 0x2345}}, 1, 1},
      {"SetAutoSizeColumn", none([](CListCtrl& l) { l.SetAutoSizeColumn(1, CListCtrl::kAutoSizeUseHeader); }),
       {{0x101E, 1, 0xFFFE}}, 1, 0},
      {"SetTextColor", [](CListCtrl& l) { return l.SetTextColor(0xFF); }, {{0x1024, 0, 0xFF}}, 1, 1},
      {"GetTextBkColor", [](CListCtrl& l) { return l.GetTextBkColor(); }, {{0x1025, 0, 0}}, 0xFFFFFF, 0xFFFFFF},
      {"GetTopIndex", [](CListCtrl& l) { return l.GetTopIndex(); }, {{0x1027, 0, 0}}, 2, 2},
      {"GetCountPerPage", [](CListCtrl& l) { return l.GetCountPerPage(); }, {{0x1028, 0, 0}}, 9, 9},
      {"Update", [](CListCtrl& l) { return l.Update(2); }, {{0x102A, 2, 0}}, 1, 1},
      {"GetItemState", [](CListCtrl& l) { return l.GetItemState(1, 0xF); }, {{0x102C, 1, 0xF}}, 2, 2},
      {"SetItemCount", none([](CListCtrl& l) { l.SetItemCount(50); }), {{0x102F, 50, 0}}, 1, 0},
      {"SetItemCountEx", [](CListCtrl& l) { return l.SetItemCountEx(50, 2); }, {{0x102F, 50, 2}}, 1, 1},
      {"SortItems", [](CListCtrl& l) { return l.SortItems(&ByText, kData); },
       {{0x1030, static_cast<WPARAM>(kData), reinterpret_cast<LPARAM>(&ByText)}}, 1, 1},
      {"SetItemPosition", [](CListCtrl& l) { return l.SetItemPosition(2, POINT{3, 4}); }, {{0x1031, 2, kAny}}, 0, 0},
      {"GetSelectedCount", [](CListCtrl& l) { return l.GetSelectedCount(); }, {{0x1032, 0, 0}}, 3, 3},
      {"GetSelectionMark", [](CListCtrl& l) { return l.GetSelectionMark(); }, {{0x1042, 0, 0}}, -1, -1},
      {"SetSelectionMark", [](CListCtrl& l) { return l.SetSelectionMark(5); }, {{0x1043, 0, 5}}, 2, 2},
      {"FindItem", [](CListCtrl& l) { return l.FindItem(nullptr, 4); }, {{0x1053, 4, 0}}, -1, -1},
      {"GetStringWidth", [](CListCtrl& l) { return l.GetStringWidth(u"ab"); }, {{0x1057, 0, kAny}}, 14, 14},
      {"Scroll by (0, 20)", [](CListCtrl& l) { return l.Scroll(CSize(0, 20)); }, {{0x1014, 0, 20}}, 1, 1},
      {"Scroll by (-5, 0)", [](CListCtrl& l) { return l.Scroll(CSize(-5, 0)); },
       {{0x1014, static_cast<WPARAM>(-5), 0}}, 1, 1},
      {"HitTest", [](CListCtrl& l) { return l.HitTest(gnx::CPoint(4, 30), nullptr); }, {{0x1012, 0, kAny}}, 1, 1},
  };
  // The log answers in the control's place, so DeleteAllItems or SetItemCount changes nothing in
  // the real list, and rows may ask about items it does not have.
  CMessageLog log(m_List->GetHandle());
  ctltest::ExpectMemberRows(log, *m_List, rows);
  // The spacing comes back unpacked: width low, height high.
  log.Answer(0x00320028);
  // The answer 0x00320028 splits into 0x28 = 40 and 0x32 = 50. The arguments are packed the same
  // way, 7 low and 9 high, giving 0x00090007. ExpectMemberRows clears its answer when done, which
  // is why one is set again above.
  const CSize before = m_List->SetIconSpacing(7, 9);
  EXPECT_EQ(before.GetWidth(), 40);
  EXPECT_EQ(before.GetHeight(), 50);
  ctltest::ExpectSent(log.Take(), {{0x1035, 0, 0x00090007}});
  // The overload taking a size must pack just as the one taking two numbers does.
  m_List->SetIconSpacing(CSize(1, 2));
  ctltest::ExpectSent(log.Take(), {{0x1035, 0, 0x00020001}});
}

TEST_F(ListCtrlTest, CountsInsertsAndAlignsColumns) {
  EXPECT_EQ(m_List->GetColumnCount(), 0);
  // A sub-item of -1 makes the column show the sub-item of its own index, as the table below reads
  // back: 0 for this column and 2 for "Kind". "Size" asks for 3 and keeps it although it is column
  // 1.
  EXPECT_EQ(m_List->InsertColumn(0, u"Name", CWindow::kAlignLeft, 50, -1), 0);
  EXPECT_EQ(m_List->InsertColumn(1, u"Size", CWindow::kAlignRight, 40, 3), 1);
  EXPECT_EQ(m_List->InsertColumn(2, u"Kind", CWindow::kAlignCentre, 30, -1), 2);
  EXPECT_EQ(m_List->GetColumnCount(), 3);
  // Outside 0-2: a left column of the control's own width, without the width bit.
  CMessageLog log(m_List->GetHandle());
  std::vector<UINT> masks;
  // The column structure is read while the message is being sent, because the log keeps only its
  // address and the structure need not outlive the call.
  log.Peek([&](const TSent& s) {
    if (s.m_Message == LVM_INSERTCOLUMNW) masks.push_back(reinterpret_cast<const LVCOLUMNW*>(s.m_L)->mask);
  });
  EXPECT_EQ(m_List->InsertColumn(3, u"Odd", static_cast<CWindow::TAlignment>(7), 99, -1), 3);
  // One entry, since the log was attached after the first three columns. With no LVCF_WIDTH in the
  // mask the 99 is not used, and the last row below expects the control's default width.
  EXPECT_EQ(masks, std::vector<UINT>{LVCF_FMT | LVCF_TEXT});
  struct Expect {
    int fmt;
    int width;
    int subItem;
  };
  const Expect expect[] = {{LVCFMT_LEFT, 50, 0}, {LVCFMT_RIGHT, 40, 3}, {LVCFMT_CENTER, 30, 2},
                           {LVCFMT_LEFT, platform::kListDefaultColumnWidth, 3}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    // Stops here on failure, as the zeroed structure would only add misleading mismatches.
    ASSERT_TRUE(m_List->GetColumn(i, &c));
    EXPECT_EQ(c.fmt, expect[i].fmt);
    EXPECT_EQ(c.cx, expect[i].width);
    EXPECT_EQ(c.iSubItem, expect[i].subItem);
  }
  EXPECT_EQ(m_List->GetColumnCount(), 4);
}

TEST_F(ListCtrlTest, ItemsBySubItemTextDataAndState) {
  m_List->InsertColumn(0, u"A", CWindow::kAlignLeft, 80, -1);
  m_List->InsertColumn(1, u"B", CWindow::kAlignLeft, 80, -1);
  EXPECT_EQ(m_List->InsertItem(0, u"first"), 0);
  EXPECT_EQ(m_List->InsertItem(1, u"second", 4), 1);
  // Only the image is asked for, to show that the third argument of InsertItem, 4, arrived as the
  // image index.
  LVITEMW read{};
  read.mask = LVIF_IMAGE;
  read.iItem = 1;
  ASSERT_TRUE(m_List->GetItem(&read));
  EXPECT_EQ(read.iImage, 4);
  EXPECT_TRUE(m_List->SetItemText(0, 1, u"under B"));
  EXPECT_EQ(std::u16string(m_List->GetItemText(0, 1).GetBuffer()), u"under B");
  EXPECT_EQ(std::u16string(m_List->GetItemText(1, 0).GetBuffer()), u"second");
  // The caller's buffer bounds the copy.
  char16_t small[4] = {};
  // Four units hold three characters and the terminator, so "second" comes back as "sec" with the
  // count 3, which leaves the terminator out.
  EXPECT_EQ(m_List->GetItemText(1, 0, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"sec");
  // A long text comes back as its first 511 units.
  const std::u16string longText(600, u'w');
  // Goes to item 1, column 1, whose text is still empty, so the 600 units do not disturb the texts
  // checked above.
  EXPECT_TRUE(m_List->SetItem(1, 1, LVIF_TEXT, longText.c_str(), 0, 0, 0, 0));
  EXPECT_EQ(std::u16string(m_List->GetItemText(1, 1).GetBuffer()), longText.substr(0, 511));
  // Pointer-sized item data, and the state.
  EXPECT_TRUE(m_List->SetItemData(1, kData));
  EXPECT_EQ(m_List->GetItemData(1), kData);
  // Item 0 was never given data, so it must still read 0 after its neighbour was set.
  EXPECT_EQ(m_List->GetItemData(0), 0);
  EXPECT_TRUE(m_List->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(m_List->GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(m_List->GetSelectedCount(), 1u);
  // A full insertion by fields.
  EXPECT_EQ(m_List->InsertItem(LVIF_TEXT | LVIF_PARAM, 5, u"third", 0, 0, 0, kData + 1), 2);
  // The item was inserted at index 5 with only two present, so the list view placed it at the end,
  // as index 2. The data differs by one from item 1's, so the two cannot be mistaken for each
  // other.
  EXPECT_EQ(m_List->GetItemData(2), kData + 1);
  EXPECT_EQ(m_List->GetItemCount(), 3);
  // No label editor and no drag images here.
  EXPECT_EQ(m_List->EditLabel(0), nullptr);
  EXPECT_EQ(m_List->GetTextControl(), nullptr);
  POINT at{};
  EXPECT_EQ(m_List->CreateDragImage(0, &at), nullptr);
}

TEST_F(ListCtrlTest, ItemRectanglesCarryTheirCodeAndStayWhenRefused) {
  m_List->InsertColumn(0, u"A", CWindow::kAlignLeft, 80, -1);
  m_List->InsertColumn(1, u"B", CWindow::kAlignLeft, 60, -1);
  m_List->InsertItem(0, u"a");
  m_List->InsertItem(1, u"b");
  CMessageLog log(m_List->GetHandle());
  // Copies of the rectangles as sent. They are taken before the control sees the message, because
  // it overwrites the same structure with its answer.
  std::vector<RECT> asked;
  log.Peek([&](const TSent& s) {
    if (s.m_Message == LVM_GETITEMRECT || s.m_Message == LVM_GETSUBITEMRECT)
      asked.push_back(*reinterpret_cast<const RECT*>(s.m_L));
  });
  CRect rect(1, 2, 3, 4);
  ASSERT_TRUE(m_List->GetItemRect(1, &rect, LVIR_LABEL));
  // Row 1 starts two row heights down: one for the header and one for row 0.
  EXPECT_EQ(rect.GetMinY(), platform::kListRowHeight * 2);
  EXPECT_EQ(rect.GetHeight(), platform::kListRowHeight);
  const CRect kept(1, 2, 3, 4);
  rect.SetValue(kept);
  // There is no item 9. The request carries its code in the left field, yet the caller's 1, 2, 3,
  // 4 must come through the refusal unchanged.
  EXPECT_FALSE(m_List->GetItemRect(9, &rect, LVIR_BOUNDS));
  EXPECT_TRUE(rect.IsEqual(kept));
  ASSERT_TRUE(m_List->GetSubItemRect(0, 1, LVIR_LABEL, rect));
  // Column 1 begins where the 80 units of column 0 end and is 60 wide.
  EXPECT_EQ(rect.GetMinX(), 80);
  EXPECT_EQ(rect.GetWidth(), 60);
  // The refused request counts too, so the entries are item 1, item 9 and the sub-item, in that
  // order.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].left, LVIR_LABEL);
  EXPECT_EQ(asked[1].left, LVIR_BOUNDS);
  EXPECT_EQ(asked[2].left, LVIR_LABEL);
  EXPECT_EQ(asked[2].top, 1) << "the sub-item rides in the top field";
}

TEST_F(ListCtrlTest, ViewStyleReplacesOnlyTheBitsItSetAndRepaints) {
  struct Step {
    CListCtrl::TViewStyle style;
    uint32_t typeBits;
  };
  // The first switch finds the report bit Create set, which it did not record.
  const Step steps[] = {{CListCtrl::kSmallIconView, 0x3},
                        {CListCtrl::kReportView, 0x1},
                        {CListCtrl::kListView, 0x3},
                        {CListCtrl::kIconView, 0x0}};
  // The steps build on each other and cannot be reordered. Small icons add 0x2 to the report bit
  // left by Create, giving 0x3. Report then takes out the 0x2 and sets 0x1, list replaces that
  // with 0x3, and icons take the 0x3 away and add nothing.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.style);
    // Leaves an area waiting to be painted, so that finding none after the switch shows the
    // repaint happened inside SetViewStyle.
    InvalidateRect(m_List->GetHandle(), nullptr, TRUE);
    m_List->SetViewStyle(s.style);
    // Small icons and list both end with type bits 0x3 here but must be told apart, so the answer
    // cannot come from those bits alone.
    EXPECT_EQ(m_List->GetViewStyle(), s.style);
    EXPECT_EQ(Style() & LVS_TYPEMASK, s.typeBits);
    EXPECT_FALSE(GetUpdateRect(m_List->GetHandle(), nullptr, FALSE)) << "painted at once";
  }
}

TEST_F(ListCtrlTest, OwnerDrawSwitchesOnceAndDrawsThroughTheHook) {
  CPtr<CDrawnList> drawn(new CDrawnList);
  ASSERT_TRUE(drawn->Create(&kPlace, m_Parent.Get(), 9, gnx::kThinBorder));
  drawn->InsertColumn(0, u"A", CWindow::kAlignLeft, 80, -1);
  drawn->InsertItem(0, u"a");
  drawn->InsertItem(1, u"b");
  EXPECT_FALSE(drawn->GetOwnerDraw());
  drawn->SetOwnerDraw(true);
  // Repeated on purpose: a plain toggle would lose the bit again.
  drawn->SetOwnerDraw(true);
  EXPECT_TRUE(drawn->GetOwnerDraw());
  // The created style 0x50800001 plus LVS_OWNERDRAWFIXED (0x400).
  EXPECT_EQ(drawn->GetStyle(), 0x50800401u);
  // Forgets what the switch itself may have drawn, so that the check below counts one paint only.
  drawn->m_Drawn.clear();
  InvalidateRect(drawn->GetHandle(), nullptr, TRUE);
  // Paints at once instead of waiting for the message loop. Each of the two rows must then reach
  // DrawItem once, from the top.
  UpdateWindow(drawn->GetHandle());
  EXPECT_EQ(drawn->m_Drawn, (std::vector<UINT>{0, 1}));
  drawn->SetOwnerDraw(false);
  EXPECT_EQ(drawn->GetStyle(), 0x50800001u);
  // Neither a second switch nor a list that is not owner-drawn adds or removes anything.
  drawn->SetOwnerDraw(false);
  EXPECT_EQ(drawn->GetStyle(), 0x50800001u);
  // Swapping with an empty vector gives the storage back, which clear() would not do.
  std::vector<UINT>().swap(drawn->m_Drawn);
}

}  // namespace
