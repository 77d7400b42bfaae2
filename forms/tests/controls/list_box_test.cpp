// The list box's wrapper on the platform's real list box: what each member sends and
// makes of the answer, single and multiple selection behind one interface, and the
// requests its parent hands back to it.
#include "gnxforms/list_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "message_log.h"
#include "platform/controls.h"

namespace {

using ctltest::CMessageLog;
using ctltest::TSent;
using gnx::CListBox;
using gnx::CPtr;
using gnx::CRect;
using gnx::CString;
using gnx::CVector;
using gnx::CWindow;

// MakeMulti takes the next id, 10, and the lists built inside single tests take 12 and 13, so no
// two children of one parent share an id.
constexpr int kListId = 9;
using ctltest::kAny;
// Needs more than 32 bits: a member that cut the pointer on its way would give back 0x3456789A and
// fail the comparison.
void* const kData = reinterpret_cast<void*>(uintptr_t{0x123456789A});

// Copies into a standard vector so that a whole selection can be compared in one EXPECT_EQ.
std::vector<int> Values(const CVector<int>& v) {
  std::vector<int> out;
  for (uint32_t i = 0; i < v.GetCount(); ++i) out.push_back(v[i]);
  return out;
}

// A parent that hands the list's key and character questions back to the list, as it
// hands drawing requests.
class CListParent : public CWindow {
 public:
  // Needs no message number, since ReflectLastMsg sends on whatever message the parent is
  // handling. That lets one handler serve both questions, whose lParam is the list's handle. The
  // list's answer is recorded as it came, before the return line changes a 0.
  LRESULT OnItemQuestion(WPARAM, LPARAM list) {
    LRESULT result = 0;
    ReflectLastMsg(static_cast<HWND>(list), &result);
    m_Answers.push_back(static_cast<int>(result));
    // Handled only when not 0: 0 is an answer of its own here.
    return result == 0 ? -3 : result;
  }
  std::vector<int> m_Answers;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CListParent, CWindow)
  GNX_ON_MESSAGE(WM_VKEYTOITEM, gnx::kSigResultWL, OnItemQuestion)
  GNX_ON_MESSAGE(WM_CHARTOITEM, gnx::kSigResultWL, OnItemQuestion)
GNX_END_MESSAGE_MAP()

class COwnerList : public CListBox {
 public:
  void DrawItem(DRAWITEMSTRUCT* r) override { m_Calls.push_back("draw " + std::to_string(r->itemID)); }
  void MeasureItem(MEASUREITEMSTRUCT* r) override { m_Calls.push_back("measure " + std::to_string(r->itemID)); }
  // The fixed 1 is what the last test reads back through OnChildNotify's result argument.
  int CompareItem(COMPAREITEMSTRUCT*) override { return 1; }
  void DeleteItem(DELETEITEMSTRUCT* r) override { m_Calls.push_back("delete " + std::to_string(r->itemID)); }
  std::vector<std::string> m_Calls;
};

class ListBoxTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    m_Parent = new CListParent;
    const CRect top(0, 0, 300, 300);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_List = new CListBox;
    ASSERT_TRUE(m_List->Create(&kPlace, m_Parent.Get(), kListId, gnx::kNoBorder));
    // The list has no LBS_SORT, so these keep their order as items 0 to 3. "alphabet" stands
    // before "alpha" on purpose: a prefix search for "alpha" would stop at item 0, a whole-text
    // search at item 1.
    for (const char16_t* t : {u"alphabet", u"alpha", u"beta", u"gamma"}) m_List->Append(t, nullptr);
  }
  void TearDown() override {
    // The list references go before the parent's window is destroyed, and the base fixture is torn
    // down last.
    m_List = nullptr;
    m_Multi = nullptr;
    // The window object may outlive the test on the kernel heap; its record goes now.
    if (m_Parent) std::vector<int>().swap(m_Parent->m_Answers);
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
  }
  // Builds a second list with the caller's style, below the first one. EXPECT_TRUE is used because
  // ASSERT_TRUE cannot stand in a function that returns a value.
  CListBox* MakeMulti() {
    m_Multi = new CListBox;
    const CRect place(10, 150, 210, 250);
    EXPECT_TRUE(m_Multi->Create(0x54000001 | LBS_MULTIPLESEL, &place, m_Parent.Get(), kListId + 1, gnx::kNoBorder));
    for (const char16_t* t : {u"a", u"b", u"c", u"d"}) m_Multi->Append(t, nullptr);
    return m_Multi.Get();
  }

  const CRect kPlace{10, 10, 210, 110};
  CPtr<CListParent> m_Parent;
  CPtr<CListBox> m_List;
  CPtr<CListBox> m_Multi;
};

TEST_F(ListBoxTest, CreatesWithItsOwnStyleOrTheCallers) {
  // WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS, with LBS_NOTIFY (0x1), LBS_NOINTEGRALHEIGHT (0x100)
  // and LBS_WANTKEYBOARDINPUT (0x400). The last one makes the list ask its parent about keys,
  // which the key test depends on.
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(m_List->GetHandle(), GWL_STYLE)), 0x54000501u);
  EXPECT_EQ(GetDlgCtrlID(m_List->GetHandle()), kListId);
  EXPECT_FALSE(m_List->IsMultiSelect());
  CListBox* multi = MakeMulti();
  // The caller's 0x54000001 plus LBS_MULTIPLESEL (0x8) and nothing else: the 0x500 of the default
  // style is not mixed in.
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(multi->GetHandle(), GWL_STYLE)), 0x54000009u);
  EXPECT_TRUE(multi->IsMultiSelect());
  CPtr<CListBox> byHandle(new CListBox);
  const CRect place(220, 10, 290, 100);
  ASSERT_TRUE(byHandle->Create(&place, m_Parent->GetHandle(), 12, gnx::kNoBorder));
  EXPECT_EQ(GetParent(byHandle->GetHandle()), m_Parent->GetHandle());
}

TEST_F(ListBoxTest, OneMessageMembersSendTheirMessageAndConvertTheAnswer) {
  // Wraps a member without a result so that it fits the table; the result column of such a row is
  // then 0.
  const auto none = [](auto f) { return [f](CListBox& l) -> intptr_t { f(l); return 0; }; };
  const auto data = reinterpret_cast<intptr_t>(kData);
  // Each row gives the call, the messages expected, the answer fed back and the result expected.
  // Answers differ from results where a conversion matters: IsSelected turns 7 into 1, and
  // SetItemHeight cuts 0x10020 to its low 16 bits, 0x20. Append with data uses the answer 4 as the
  // index for the data message that follows. On a single list, UnselectAll asks for the selection
  // count, gets -1 and sends nothing more.
  const std::vector<ctltest::TMemberRow<CListBox>> rows = {
      {"GetCount", [](CListBox& l) { return l.GetCount(); }, {{0x18B, 0, 0}}, 4, 4},
      {"IsSelected", [](CListBox& l) { return l.IsSelected(2); }, {{0x187, 2, 0}}, 7, 1},
      {"GetSelCount", [](CListBox& l) { return l.GetSelCount(); }, {{0x190, 0, 0}}, -1, -1},
      {"GetSelection", [](CListBox& l) { return l.GetSelection(); }, {{0x188, 0, 0}}, 3, 3},
      {"GetTopIndex", [](CListBox& l) { return l.GetTopIndex(); }, {{0x18E, 0, 0}}, 1, 1},
      {"SetTopIndex", [](CListBox& l) { return l.SetTopIndex(3); }, {{0x197, 3, 0}}, -1, -1},
      {"GetData", [](CListBox& l) { return reinterpret_cast<intptr_t>(l.GetData(1)); }, {{0x199, 1, 0}}, data, data},
      {"SetData", none([](CListBox& l) { l.SetData(1, kData); }), {{0x19A, 1, data}}, 0, 0},
      {"SetItemHeight", [](CListBox& l) { return l.SetItemHeight(0, 0x10020); }, {{0x1A0, 0, 0x20}}, 0, 0},
      {"GetItemHeight", [](CListBox& l) { return l.GetItemHeight(0); }, {{0x1A1, 0, 0}}, 18, 18},
      {"SetHorizontalExtent", none([](CListBox& l) { l.SetHorizontalExtent(400); }), {{0x194, 400, 0}}, 0, 0},
      {"GetHorizontalExtent", [](CListBox& l) { return l.GetHorizontalExtent(); }, {{0x193, 0, 0}}, 400, 400},
      {"FindString", [](CListBox& l) { return l.FindString(u"x", -1); }, {{0x1A2, static_cast<WPARAM>(-1), kAny}},
       2, 2},
      {"SelectString", [](CListBox& l) { return l.SelectString(0, u"x"); }, {{0x18C, 0, kAny}}, 2, 2},
      {"Delete", none([](CListBox& l) { l.Delete(2); }), {{0x182, 2, 0}}, 3, 0},
      {"Reset", none([](CListBox& l) { l.Reset(); }), {{0x184, 0, 0}}, 0, 0},
      {"Append", none([](CListBox& l) { l.Append(u"x", nullptr); }), {{0x180, 0, kAny}}, 4, 0},
      {"Append with data", none([](CListBox& l) { l.Append(u"x", kData); }), {{0x180, 0, kAny}, {0x19A, 4, data}}, 4,
       0},
      {"Insert with data", none([](CListBox& l) { l.Insert(1, u"x", kData); }), {{0x181, 1, kAny}, {0x19A, 1, data}},
       1, 0},
      {"SetSelection of a single list", none([](CListBox& l) { l.SetSelection(2, false); }), {{0x186, 2, 0}}, 2, 0},
      {"UnselectAll of a single list", none([](CListBox& l) { l.UnselectAll(); }), {{0x190, 0, 0}}, -1, 0},
  };
  // Attached after SetUp has filled the list, so those four appends are not in the record. The log
  // answers for the control, so Delete and Reset leave the real items alone and no row affects the
  // next.
  CMessageLog log(m_List->GetHandle());
  ctltest::ExpectMemberRows(log, *m_List, rows);
}

TEST_F(ListBoxTest, SingleSelectionListGivesAtMostOneIndex) {
  CVector<int> picked;
  // A leftover value, to show that GetSelections empties the vector even when it has nothing to
  // put in.
  picked.Append(42);
  EXPECT_EQ(m_List->GetSelections(picked), 0);
  EXPECT_EQ(picked.GetCount(), 0u);
  m_List->SetSelection(2, false);
  EXPECT_EQ(m_List->GetSelection(), 2);
  EXPECT_TRUE(m_List->IsSelected(2));
  EXPECT_EQ(m_List->GetSelections(picked), 1);
  EXPECT_EQ(Values(picked), std::vector<int>{2});
  m_List->UnselectAll();
  EXPECT_EQ(m_List->GetSelection(), 2) << "a single-selection list is left as it is";

  // Whole texts, exactly (without case), unlike the combo box's prefix search.
  EXPECT_EQ(m_List->FindString(u"alpha", -1), 1);
  EXPECT_EQ(m_List->FindString(u"ALPHA", -1), 1);
  // Items 0 and 1 both begin with "alp", yet neither is a match.
  EXPECT_EQ(m_List->FindString(u"alp", -1), -1);
  EXPECT_EQ(std::u16string(m_List->GetText(3).GetBuffer()), u"gamma");
  EXPECT_EQ(std::u16string(m_List->GetText(9).GetBuffer()), u"") << "no such item";

  // The control is asked directly, so the expected rectangle does not depend on a fixed row
  // height.
  RECT expected{};
  ASSERT_EQ(SendMessageW(m_List->GetHandle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&expected)), LB_OKAY);
  CRect rect;
  EXPECT_EQ(m_List->GetItemRect(1, &rect), LB_OKAY);
  EXPECT_EQ(rect.GetMinX(), expected.left);
  EXPECT_EQ(rect.GetMinY(), expected.top);
  EXPECT_EQ(rect.GetMaxX(), expected.right);
  EXPECT_EQ(rect.GetMaxY(), expected.bottom);
  // Without this, an empty rectangle on both sides would satisfy the four comparisons above.
  EXPECT_GT(expected.bottom, expected.top);
  EXPECT_EQ(m_List->GetItemRect(9, &rect), LB_ERR);

  // Pushes "alphabet" down to index 1. It was appended with null data, so a non-null value there
  // would mean the data went to the wrong item.
  m_List->Insert(0, u"first", kData);
  EXPECT_EQ(m_List->GetData(0), kData);
  EXPECT_EQ(m_List->GetData(1), nullptr);
}

TEST_F(ListBoxTest, MultipleSelectionUsesItsOwnMessages) {
  CListBox* multi = MakeMulti();
  CVector<int> picked;
  EXPECT_EQ(multi->GetSelections(picked), 0);
  {
    // No answer is set, so the messages reach the real list and its selection does change. The
    // block ends the log before the steps below.
    CMessageLog log(multi->GetHandle());
    multi->SetSelection(1, true);
    multi->SetSelection(3, true);
    const std::vector<TSent> sent = log.Take();
    ASSERT_EQ(sent.size(), 2u);
    // LB_SETSEL takes the flag in wParam and the item in lParam, unlike the single list's
    // LB_SETCURSEL, which has the item in wParam.
    EXPECT_EQ(sent[0].m_Message, 0x185u);
    EXPECT_EQ(sent[0].m_W, 1u);
    EXPECT_EQ(sent[0].m_L, 1);
    EXPECT_EQ(multi->GetSelections(picked), 2);
    EXPECT_EQ(Values(picked), (std::vector<int>{1, 3}));
    bool readItems = false;
    // LB_GETSELITEMS must offer room for exactly the 2 selected items. Other messages may surround
    // it, so the loop looks for one match; the earlier Take has already removed the two selection
    // messages.
    for (const TSent& s : log.Take()) readItems = readItems || (s.m_Message == 0x191 && s.m_W == 2);
    EXPECT_TRUE(readItems);
  }
  multi->SetSelection(3, false);
  EXPECT_EQ(multi->GetSelCount(), 1);
  // Items 0 and 1 are now selected, so UnselectAll has more than one to clear.
  multi->SetSelection(0, true);
  multi->UnselectAll();
  EXPECT_EQ(multi->GetSelCount(), 0);
  EXPECT_EQ(multi->GetSelections(picked), 0);
  EXPECT_EQ(picked.GetCount(), 0u);

  // The style bit can be switched afterwards.
  m_List->SetMultiselect(true);
  EXPECT_TRUE(m_List->IsMultiSelect());
  m_List->SetSelection(0, true);
  m_List->SetSelection(2, true);
  EXPECT_EQ(m_List->GetSelections(picked), 2);
  m_List->SetMultiselect(false);
  EXPECT_FALSE(m_List->IsMultiSelect());
}

TEST_F(ListBoxTest, KeysAndOwnerDrawingComeBackToTheList) {
  // The list wants keyboard input; its answer to the key question is the default one,
  // so the list moves by the key itself.
  m_List->SetSelection(1, false);
  // The list first asks its parent with WM_VKEYTOITEM, and the parent reflects the question back.
  // The answer -1 means default handling, so the control moves the selection from 1 to 2.
  SendMessageW(m_List->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(m_List->GetSelection(), 2);
  // One entry shows that the question was asked once and travelled through the parent.
  EXPECT_EQ(m_Parent->m_Answers, std::vector<int>{-1});
  LRESULT result = 0;
  EXPECT_TRUE(m_List->OnChildNotify(WM_CHARTOITEM, MAKEWPARAM(u'g', 2), 0, &result));

  CPtr<COwnerList> owner(new COwnerList);
  const CRect place(220, 10, 290, 100);
  // This Create gives the default style, which has no owner-draw bit, so the control itself sends
  // none of these requests and the test builds them by hand. Their item ids 1, 2 and 3 differ, so
  // the record shows which request reached which hook.
  ASSERT_TRUE(owner->Create(&place, m_Parent.Get(), 13, gnx::kNoBorder));
  DRAWITEMSTRUCT draw{ODT_LISTBOX, 13, 1, ODA_DRAWENTIRE, 0, owner->GetHandle(), 0, {}, 0};
  SendMessageW(m_Parent->GetHandle(), WM_DRAWITEM, 13, reinterpret_cast<LPARAM>(&draw));
  MEASUREITEMSTRUCT measure{ODT_LISTBOX, 13, 2, 0, 0, 0};
  // A MEASUREITEMSTRUCT carries no window handle, so the parent has only the id 13 to find the
  // list by.
  SendMessageW(m_Parent->GetHandle(), WM_MEASUREITEM, 13, reinterpret_cast<LPARAM>(&measure));
  DELETEITEMSTRUCT removed{ODT_LISTBOX, 13, 3, owner->GetHandle(), 0};
  EXPECT_TRUE(owner->OnChildNotify(WM_DELETEITEM, 13, reinterpret_cast<LPARAM>(&removed), &result));
  COMPAREITEMSTRUCT compare{ODT_LISTBOX, 13, owner->GetHandle(), 0, 0, 1, 0, 0};
  EXPECT_TRUE(owner->OnChildNotify(WM_COMPAREITEM, 13, reinterpret_cast<LPARAM>(&compare), &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(owner->m_Calls, (std::vector<std::string>{"draw 1", "measure 2", "delete 3"}));
  // A selection notification is not claimed by the list, unlike the requests above.
  EXPECT_FALSE(owner->OnChildNotify(WM_COMMAND, MAKEWPARAM(13, LBN_SELCHANGE), 0, &result));
  // The window object may outlive the test on the kernel heap; its record goes now.
  std::vector<std::string>().swap(owner->m_Calls);
  owner->DestroyWindow();
}

}  // namespace
