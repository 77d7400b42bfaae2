// The combo box's wrapper on the platform's real combo box: what each member sends and
// makes of the answer, items with data, deletion, the edit field and notifications.
#include "gnxforms/combo_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "message_log.h"
#include "platform/controls.h"
#include "platform/input.h"

namespace {

using ctltest::CMessageLog;
using ctltest::TSent;
using gnx::CComboBox;
using gnx::CPtr;
using gnx::CRect;
using gnx::CString;
using gnx::CTextCtrl;
using gnx::CWindow;

// Checks the combo box wrapper at two levels: which messages each member sends, with the answers
// scripted, and what the platform's real box then does with items, edit text and notifications.
// ComboBoxTest makes a parent and a COwnerCombo with the id kComboId for each test. A selection
// change goes first to the box's own event handlers and, if none handles it, to the parent's
// message map; drawing requests sent to the parent are handed back to the box's hooks. The small
// recorder classes count or list what reached them, so the tests can see both the route and the
// order.
constexpr int kComboId = 7;
using ctltest::kAny;
// An item data value that needs all of a pointer.
void* const kData = reinterpret_cast<void*>(uintptr_t{0x123456789A});

// Returns a copy, so the text outlives a temporary CString such as the one GetString returns, and
// comparisons are by content.
std::u16string Text(const CString& s) { return s.GetBuffer(); }

// Counts the selection changes that get as far as the parent, which are those the box's own
// handlers left unhandled.
class CComboParent : public CWindow {
 public:
  void OnSelChange() { ++m_ParentSelChanges; }
  int m_ParentSelChanges = 0;
  GNX_DECLARE_MESSAGE_MAP()
};

// The entry is bound to kComboId, so boxes made with another id do not add to the count.
GNX_BEGIN_MESSAGE_MAP(CComboParent, CWindow)
  GNX_ON_CONTROL(CBN_SELCHANGE, kComboId, OnSelChange)
GNX_END_MESSAGE_MAP()

// A combo box that draws its items: the hooks say what they were given.
class COwnerCombo : public CComboBox {
 public:
  void DrawItem(DRAWITEMSTRUCT* r) override { m_Calls.push_back("draw " + std::to_string(r->itemID)); }
  void MeasureItem(MEASUREITEMSTRUCT* r) override { m_Calls.push_back("measure " + std::to_string(r->itemID)); }
  int CompareItem(COMPAREITEMSTRUCT* r) override {
    m_Calls.push_back("compare " + std::to_string(r->itemID1));
    // An unusual value, so a test that finds -3 in the result knows it came from this hook.
    return -3;
  }
  void DeleteItem(DELETEITEMSTRUCT* r) override { m_Calls.push_back("delete " + std::to_string(r->itemID)); }
  std::vector<std::string> m_Calls;
};

// Handler whose answer the test chooses: false lets the notification go on to the parent, true
// ends it at the box.
class CSelCounter : public gnx::CComboBoxEvent {
 public:
  bool OnSelChange(CWindow*) override {
    ++m_Count;
    return m_Answer;
  }
  int m_Count = 0;
  bool m_Answer = false;
};

class CTextEvents : public gnx::CWindowEventEx {
 public:
  void OnSetText(CWindow*, const char16_t*) override { ++m_Count; }
  int m_Count = 0;
};

class ComboBoxTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    m_Parent = new CComboParent;
    const CRect top(0, 0, 300, 300);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Combo = new COwnerCombo;
    ASSERT_TRUE(m_Combo->Create(&kPlace, m_Parent.Get(), kComboId, gnx::kNoBorder));
  }
  void TearDown() override {
    // The box's wrapper is let go first, then the parent is destroyed along with the box's window.
    m_Combo = nullptr;
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
  }
  // Asks the wrapper each time, because a test may destroy the window and create another under the
  // same wrapper.
  HWND Combo() const { return m_Combo->GetHandle(); }
  // Reads the items back through the wrapper in list order, so one comparison checks count, order
  // and texts.
  std::vector<std::u16string> Items() {
    std::vector<std::u16string> out;
    for (int i = 0; i < m_Combo->GetCount(); ++i) out.push_back(Text(m_Combo->GetString(i)));
    return out;
  }

  const CRect kPlace{10, 10, 210, 40};
  CPtr<CComboParent> m_Parent;
  CPtr<COwnerCombo> m_Combo;
};

TEST_F(ComboBoxTest, CreatesADropDownWithAnEditField) {
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(Combo(), GWL_STYLE)), 0x54200042u);
  EXPECT_EQ(GetDlgCtrlID(Combo()), kComboId);
  // The edit field is a child window of the box with a fixed id; its presence is what makes this a
  // drop-down with typing.
  EXPECT_NE(GetDlgItem(Combo(), kComboEditId), 0u);
  CPtr<CComboBox> byHandle(new CComboBox);
  const CRect place(10, 60, 210, 90);
  ASSERT_TRUE(byHandle->Create(&place, m_Parent->GetHandle(), 8, gnx::kNoBorder));
  EXPECT_EQ(GetParent(byHandle->GetHandle()), m_Parent->GetHandle());
}

// Each row holds a name, a call, the messages it must send with both parameters, the answer the
// box is made to give and the value the member must return. IsDropped shows the difference between
// the last two: an answer of 3 must come back as 1.
TEST_F(ComboBoxTest, OneMessageMembersSendTheirMessageAndConvertTheAnswer) {
  // The GetTextSelection row expects the addresses of these two as its parameters, so they must
  // live as long as the rows.
  int32_t start = 0, end = 0;
  // Wraps a member without a result so that it returns 0, which is why such rows end in 0 whatever
  // the box answered.
  const auto none = [](auto f) { return [f](CComboBox& c) -> intptr_t { f(c); return 0; }; };
  const auto data = reinterpret_cast<intptr_t>(kData);
  // Rows that are easy to break: SetItemHeight passes the low 16 bits, 0x12345 becoming 0x2345.
  // SetTextSelection packs the start low and the end high, so (2, 5) is 0x50002 and (-1, -1) is
  // 0xFFFF0000, from 0 to the largest end. Append stores data at the index the box answered, here
  // 4. Delete(2, 4) sends index 2 three times, because the items behind slide down after each
  // deletion. GetString asks for the length and, when that is 0, sends nothing more.
  const std::vector<ctltest::TMemberRow<CComboBox>> rows = {
      {"GetCount", [](CComboBox& c) { return c.GetCount(); }, {{0x146, 0, 0}}, 6, 6},
      {"GetSelection", [](CComboBox& c) { return c.GetSelection(); }, {{0x147, 0, 0}}, -1, -1},
      {"SetSelection", none([](CComboBox& c) { c.SetSelection(2); }), {{0x14E, 2, 0}}, 0, 0},
      {"IsDropped", [](CComboBox& c) { return c.IsDropped(); }, {{0x157, 0, 0}}, 3, 1},
      {"DropDown", none([](CComboBox& c) { c.DropDown(true); }), {{0x14F, 1, 0}}, 0, 0},
      {"LimitText", none([](CComboBox& c) { c.LimitText(10); }), {{0x141, 10, 0}}, 0, 0},
      {"GetData", [](CComboBox& c) { return reinterpret_cast<intptr_t>(c.GetData(1)); }, {{0x150, 1, 0}}, data, data},
      {"SetData", none([](CComboBox& c) { c.SetData(1, kData); }), {{0x151, 1, data}}, 0, 0},
      {"SetHorizontalExtent", none([](CComboBox& c) { c.SetHorizontalExtent(300); }), {{0x15E, 300, 0}}, 0, 0},
      {"GetHorizontalExtent", [](CComboBox& c) { return c.GetHorizontalExtent(); }, {{0x15D, 0, 0}}, 300, 300},
      {"SetDroppedWidth", [](CComboBox& c) { return c.SetDroppedWidth(250); }, {{0x160, 250, 0}}, 250, 250},
      {"GetDroppedWidth", [](CComboBox& c) { return c.GetDroppedWidth(); }, {{0x15F, 0, 0}}, 250, 250},
      {"Reset", none([](CComboBox& c) { c.Reset(); }), {{0x14B, 0, 0}}, 0, 0},
      {"SelectString", [](CComboBox& c) { return c.SelectString(1, u"b"); }, {{0x14D, 1, kAny}}, 4, 4},
      {"FindString", [](CComboBox& c) { return c.FindString(u"b", 2); }, {{0x14C, 2, kAny}}, 5, 5},
      {"Clear", none([](CComboBox& c) { c.Clear(); }), {{0x303, 0, 0}}, 0, 0},
      {"Copy", none([](CComboBox& c) { c.Copy(); }), {{0x301, 0, 0}}, 0, 0},
      {"Cut", none([](CComboBox& c) { c.Cut(); }), {{0x300, 0, 0}}, 0, 0},
      {"Paste", none([](CComboBox& c) { c.Paste(); }), {{0x302, 0, 0}}, 0, 0},
      {"SetItemHeight", [](CComboBox& c) { return c.SetItemHeight(0, 0x12345); }, {{0x153, 0, 0x2345}}, 0, 0},
      {"GetItemHeight", [](CComboBox& c) { return c.GetItemHeight(-1); }, {{0x154, static_cast<WPARAM>(-1), 0}}, 18, 18},
      {"GetTopIndex", [](CComboBox& c) { return c.GetTopIndex(); }, {{0x15B, 0, 0}}, 3, 3},
      {"SetTopIndex", none([](CComboBox& c) { c.SetTopIndex(3); }), {{0x15C, 3, 0}}, 0, 0},
      {"GetTextSelection", none([&](CComboBox& c) { c.GetTextSelection(&start, &end); }),
       {{0x140, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)}}, 0, 0},
      {"SetTextSelection", none([](CComboBox& c) { c.SetTextSelection(2, 5); }), {{0x142, 0, 0x50002}}, 0, 0},
      {"SetTextSelection all", none([](CComboBox& c) { c.SetTextSelection(-1, -1); }), {{0x142, 0, 0xFFFF0000}},
       0, 0},
      {"Append", [](CComboBox& c) { return c.Append(u"x", nullptr); }, {{0x143, 0, kAny}}, 4, 4},
      {"Append with data", [](CComboBox& c) { return c.Append(u"x", kData); }, {{0x143, 0, kAny}, {0x151, 4, data}},
       4, 4},
      {"Insert", none([](CComboBox& c) { c.Insert(2, u"x", nullptr); }), {{0x14A, 2, kAny}}, 2, 0},
      {"Insert with data", none([](CComboBox& c) { c.Insert(2, u"x", kData); }), {{0x14A, 2, kAny}, {0x151, 2, data}},
       2, 0},
      {"Delete one", none([](CComboBox& c) { c.Delete(3, -1); }), {{0x144, 3, 0}}, 5, 0},
      {"Delete a run", none([](CComboBox& c) { c.Delete(2, 4); }), {{0x144, 2, 0}, {0x144, 2, 0}, {0x144, 2, 0}}, 5, 0},
      {"GetString of an empty item", [](CComboBox& c) { return static_cast<intptr_t>(c.GetString(1).GetLength()); },
       {{0x149, 1, 0}}, 0, 0},
  };
  // Stands between the wrapper and the box. Text pointers are matched with kAny, as a row cannot
  // know the address the wrapper will pass.
  CMessageLog log(Combo());
  ctltest::ExpectMemberRows(log, *m_Combo, rows);
  // Without a window the members still answer: a count of 0 and no edit field.
  CPtr<CComboBox> unmade(new CComboBox);
  EXPECT_EQ(unmade->GetCount(), 0);
  EXPECT_EQ(unmade->GetTextCtrl(), nullptr);
}

TEST_F(ComboBoxTest, ItemsKeepTheirTextsAndDataAndDeleteInRuns) {
  // Six items at indexes 0 to 5; the empty text at 2 shows that an empty item is still an item and
  // can carry data.
  for (const char16_t* t : {u"zero", u"one", u"", u"three", u"four", u"five"}) m_Combo->Append(t, nullptr);
  EXPECT_EQ(m_Combo->GetData(2), nullptr);
  m_Combo->SetData(2, kData);
  EXPECT_EQ(m_Combo->GetData(2), kData);
  EXPECT_EQ(Text(m_Combo->GetString(2)), u"");
  EXPECT_EQ(Text(m_Combo->GetString(9)), u"") << "no such item";
  // Inserting at 1 moves the later items up by one; the data must land on the new item and not on
  // the one it displaced.
  m_Combo->Insert(1, u"half", kData);
  EXPECT_EQ(m_Combo->GetData(1), kData);
  // A last index of -1 deletes one item, here the one just inserted, which restores the first six.
  m_Combo->Delete(1, -1);

  // Both ends are included: indexes 2, 3 and 4 go, that is the empty text, "three" and "four".
  m_Combo->Delete(2, 4);
  EXPECT_EQ(Items(), (std::vector<std::u16string>{u"zero", u"one", u"five"}));
  m_Combo->Append(u"six", nullptr);
  // Removes "one", so the items behind it, "five" and "six", move to 1 and 2.
  m_Combo->Delete(1, -1);
  EXPECT_EQ(Items(), (std::vector<std::u16string>{u"zero", u"five", u"six"}));
  // The prefix search of the combo box, without case.
  EXPECT_EQ(m_Combo->FindString(u"FI", -1), 1);

  // The box's text is its edit field's; setting it fires no text event.
  CTextEvents events;
  // The box is given the address of a local object, so it is detached again before the test ends.
  m_Combo->GetEventSource()->AttachEvent(&events);
  m_Combo->SetText(u"typed");
  EXPECT_EQ(events.m_Count, 0);
  EXPECT_EQ(Text(m_Combo->GetValue()), u"typed");
  // Selecting an item replaces the typed text in the edit field with the item's text.
  m_Combo->SetSelection(1);
  EXPECT_EQ(Text(m_Combo->GetValue()), u"five");
  m_Combo->GetEventSource()->DetachEvent(&events);
}

TEST_F(ComboBoxTest, TheEditFieldIsOneTextCtrlUntilTheBoxIsMadeAgain) {
  CTextCtrl* field = m_Combo->GetTextCtrl();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetHandle(), GetDlgItem(Combo(), kComboEditId));
  // A second call gives the same wrapper, which is also the one registered for the window's
  // handle.
  EXPECT_EQ(m_Combo->GetTextCtrl(), field);
  EXPECT_EQ(CWindow::FromHandle(field->GetHandle()), field);
  // The wrapper works on the field.
  m_Combo->SetText(u"hello");
  // The pair (-1, -1) selects the whole text, so "hello" reads back as 0 to 5.
  m_Combo->SetTextSelection(-1, -1);
  int32_t start = -1, end = -1;
  field->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  m_Combo->SetTextSelection(1, 3);
  m_Combo->GetTextSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);

  // Keeps the old wrapper alive while the box is made again; were it freed, the new one could get
  // the same address and the comparison below would prove nothing.
  const CPtr<CTextCtrl> old(field);
  m_Combo->DestroyWindow();
  ASSERT_TRUE(m_Combo->Create(&kPlace, m_Parent.Get(), kComboId, gnx::kNoBorder));
  // The new box has a new edit window, so the wrapper must drop the field it remembered and wrap
  // the new one.
  CTextCtrl* renewed = m_Combo->GetTextCtrl();
  ASSERT_NE(renewed, nullptr);
  EXPECT_NE(renewed, old.Get());
  EXPECT_EQ(renewed->GetHandle(), GetDlgItem(Combo(), kComboEditId));
  EXPECT_EQ(m_Combo->GetTextCtrl(), renewed);

  // A drop-down list has no field.
  const HWND list = CreateWindowExW(0, kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 60, 200, 30,
                                    m_Parent->GetHandle(), static_cast<HMENU>(9), gnx::GetInstanceHandle(), nullptr);
  CPtr<CComboBox> choice(new CComboBox);
  // Attaching puts a wrapper on a window made elsewhere, so GetTextCtrl must look for the field
  // and cannot assume there is one.
  ASSERT_TRUE(choice->Attach(list));
  EXPECT_EQ(choice->GetTextCtrl(), nullptr);
}

TEST_F(ComboBoxTest, SelectionChangesReachTheHandlersAndOwnerDrawingTheHooks) {
  for (const char16_t* t : {u"a", u"b", u"c"}) m_Combo->Append(t, nullptr);
  CSelCounter counter;
  m_Combo->GetSelChangeEvents()->AttachEvent(&counter);
  SetFocus(Combo());
  // Sent straight to the box, so the handlers have run when the call returns. Nothing is selected
  // at first, so each of the two presses changes the selection.
  SendMessageW(Combo(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(counter.m_Count, 1);
  EXPECT_EQ(m_Parent->m_ParentSelChanges, 1) << "not handled: the parent's entry runs";
  // From here the handler claims the change, so its own count goes on to 2 while the parent's
  // stays at 1.
  counter.m_Answer = true;
  SendMessageW(Combo(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(counter.m_Count, 2);
  EXPECT_EQ(m_Parent->m_ParentSelChanges, 1) << "handled by the box";
  m_Combo->GetSelChangeEvents()->DetachEvent(&counter);

  // The parent hands a drawing request back to the box.
  DRAWITEMSTRUCT draw{ODT_COMBOBOX, kComboId, 1, ODA_DRAWENTIRE, 0, Combo(), 0, {}, 0};
  // Goes to the parent, as the platform sends it for an owner-drawn control; the parent finds the
  // box and passes it on.
  SendMessageW(m_Parent->GetHandle(), WM_DRAWITEM, kComboId, reinterpret_cast<LPARAM>(&draw));
  EXPECT_EQ(m_Combo->m_Calls, std::vector<std::string>{"draw 1"});
  m_Combo->m_Calls.clear();
  // Each of the four requests goes to its hook; the comparison's answer is the result.
  MEASUREITEMSTRUCT measure{ODT_COMBOBOX, kComboId, 2, 0, 0, 0};
  // The four structures carry the item numbers 1 to 4, so each recorded call shows which request
  // it came from.
  DELETEITEMSTRUCT removed{ODT_COMBOBOX, kComboId, 3, Combo(), 0};
  COMPAREITEMSTRUCT compare{ODT_COMBOBOX, kComboId, Combo(), 4, 0, 5, 0, 0};
  LRESULT result = 0;
  // These calls skip the parent and check the box's own dispatch; true means that the request was
  // handled.
  EXPECT_TRUE(m_Combo->OnChildNotify(WM_DRAWITEM, kComboId, reinterpret_cast<LPARAM>(&draw), &result));
  EXPECT_TRUE(m_Combo->OnChildNotify(WM_MEASUREITEM, kComboId, reinterpret_cast<LPARAM>(&measure), &result));
  EXPECT_TRUE(m_Combo->OnChildNotify(WM_DELETEITEM, kComboId, reinterpret_cast<LPARAM>(&removed), &result));
  EXPECT_TRUE(m_Combo->OnChildNotify(WM_COMPAREITEM, kComboId, reinterpret_cast<LPARAM>(&compare), &result));
  EXPECT_EQ(result, -3);
  EXPECT_EQ(m_Combo->m_Calls, (std::vector<std::string>{"draw 1", "measure 2", "delete 3", "compare 4"}));
  // The plain hooks do nothing and compare as equal.
  CPtr<CComboBox> plain(new CComboBox);
  // Set to a value other than 0, so the 0 below must have been written by the call.
  result = 9;
  EXPECT_TRUE(plain->OnChildNotify(WM_COMPAREITEM, 0, reinterpret_cast<LPARAM>(&compare), &result));
  EXPECT_EQ(result, 0);
}

}  // namespace
