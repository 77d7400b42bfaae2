// The tree view's wrapper on the platform's real tree view: messages and answers,
// insertion at places and positions, texts of any length, rectangles and hit testing,
// and the multiple selection scripted with taps and the Ctrl key.
#include "gnxforms/tree_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "message_log.h"
#include "platform/focus.h"
#include "platform/input.h"

namespace {

using ctltest::CMessageLog;
using ctltest::kAny;
using ctltest::TSent;
using gnx::CPoint;
using gnx::CPtr;
using gnx::CRect;
using gnx::CTreeCtrl;
using gnx::CWindow;

// Wider than 32 bits, so item data cut to 32 bits on its way through the control would not compare
// equal. It is only compared, never followed as a pointer.
void* const kData = reinterpret_cast<void*>(uintptr_t{0x123456789A});
LPARAM H(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }
// Turns an item handle, or in the overload below an object pointer, into the plain number the
// member rows compare; null becomes 0.
intptr_t handle(HTREEITEM item) { return reinterpret_cast<intptr_t>(item); }
intptr_t handle(const void* object) { return reinterpret_cast<intptr_t>(object); }

// Gives each test a live tree view on ControlTest's parent window, with helpers to fill it, walk
// it and tap on it. Two views of the selection are kept apart: Selected reads the wrapper's list,
// Highlighted the control's own state bit. The selection tests check both, since one can change
// without the other.
class TreeCtrlTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_Tree = new CTreeCtrl;
    ASSERT_TRUE(m_Tree->Create(&kPlace, m_Parent.Get(), 7, gnx::kThinBorder));
  }
  // The tree's reference is dropped before the base fixture takes down the parent it was created
  // in.
  void TearDown() override {
    m_Tree = nullptr;
    ControlTest::TearDown();
  }
  // Top-level items "r0" ... in order.
  std::vector<HTREEITEM> Roots(int n) {
    std::vector<HTREEITEM> roots;
    // The name is a single digit, so this serves at most ten items.
    for (int i = 0; i < n; ++i) roots.push_back(m_Tree->AppendItem(nullptr, (u"r" + std::u16string(1, u'0' + i)).c_str()));
    return roots;
  }
  // Walks the direct children only: GetTopWindow answers the parent's first child, and the sibling
  // chain ends with null.
  std::vector<HTREEITEM> Children(HTREEITEM parent) {
    std::vector<HTREEITEM> kids;
    for (HTREEITEM c = m_Tree->GetTopWindow(parent); c; c = m_Tree->GetNextSiblingItem(c)) kids.push_back(c);
    return kids;
  }
  std::u16string Text(HTREEITEM item) {
    gnx::CString text;
    m_Tree->GetItemText(item, text);
    return text.GetBuffer();
  }
  std::vector<HTREEITEM> Selected() {
    // Copied in the order the wrapper gives, because the order is part of what the tests compare.
    CPtr<gnx::CBuffer<HTREEITEM>> items(m_Tree->GetSelectedItems());
    std::vector<HTREEITEM> out;
    for (uint32_t i = 0; i < items->GetCount(); ++i) out.push_back((*items)[i]);
    return out;
  }
  bool Highlighted(HTREEITEM item) { return (m_Tree->GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0; }
  // A tap in the middle of the item's text, Ctrl held when ctrl.
  void Tap(HTREEITEM item, bool ctrl) {
    // The rectangle must be available for the tap to happen. A failed ASSERT leaves only this
    // helper, and the calling test goes on without the tap.
    CRect r;
    ASSERT_TRUE(m_Tree->GetItemRect(item, &r, true));
    POINT at{(r.GetMinX() + r.GetMaxX()) / 2, (r.GetMinY() + r.GetMaxY()) / 2};
    // The rectangle is in the tree's client coordinates while a tap is injected at a place on the
    // screen.
    ClientToScreen(m_Tree->GetHandle(), &at);
    if (ctrl) platform::InjectKeyDown(VK_CONTROL);
    platform::InjectTap(at.x, at.y);
    // The tap has to be handled before Ctrl is released; with the key up first, the tree would see
    // a plain click.
    platform::PumpMessages();
    if (ctrl) platform::InjectKeyUp(VK_CONTROL);
    platform::PumpMessages();
  }
  const CRect kPlace{10, 10, 210, 250};
  CPtr<CTreeCtrl> m_Tree;
};

TEST_F(TreeCtrlTest, CreatesWithItsStyleAndSwitchesItsStyleBits) {
  EXPECT_EQ(m_Tree->GetStyle(), 0x54800007u);
  CPtr<CTreeCtrl> byHandle(new CTreeCtrl);
  ASSERT_TRUE(byHandle->Create(&kPlace, m_Parent->GetHandle(), 8, gnx::kNoBorder));
  EXPECT_EQ(byHandle->GetStyle(), 0x54000007u) << "no border asked for";
  EXPECT_EQ(GetDlgCtrlID(byHandle->GetHandle()), 8);
  struct Bit {
    uint32_t bit;
    std::function<void(bool)> set;
    std::function<bool()> get;
  };
  CTreeCtrl& t = *m_Tree;
  const Bit bits[] = {
      {TVS_HASBUTTONS, [&](bool on) { t.SetHasButtons(on); }, [&] { return t.GetHasButtons(); }},
      {TVS_HASLINES, [&](bool on) { t.SetShowLines(on); }, [&] { return t.GetShowLines(); }},
      {TVS_LINESATROOT, [&](bool on) { t.SetLinesAtRoot(on); }, [&] { return t.GetLinesAtRoot(); }},
      {TVS_SHOWSELALWAYS, [&](bool on) { t.SetShowSelAlways(on); }, [&] { return t.GetShowSelAlways(); }},
  };
  for (const Bit& b : bits) {
    SCOPED_TRACE(b.bit);
    // Everything but the bit under test. Comparing the whole style with this, and then with this
    // plus the bit, catches a setter that disturbs its neighbours. Switching off first makes the
    // starting state of the bit irrelevant.
    const uint32_t others = t.GetStyle() & ~b.bit;
    b.set(false);
    EXPECT_FALSE(b.get());
    EXPECT_EQ(t.GetStyle(), others);
    b.set(true);
    EXPECT_TRUE(b.get());
    EXPECT_EQ(t.GetStyle(), others | b.bit);
  }
}

TEST_F(TreeCtrlTest, OneMessageMembersSendTheirMessageAndConvertTheAnswer) {
  // A made-up handle that belongs to no item. It serves because the log supplies the answers and
  // the control never has to look it up.
  const auto item = reinterpret_cast<HTREEITEM>(uintptr_t{0x1234});
  // Each row gives the call, the message it must send, the answer handed back and the result
  // expected. Expand and Collapse share one message and differ in its first parameter, 2 against
  // 1. HitTest passes the address of a structure, which cannot be known beforehand, hence kAny.
  const std::vector<ctltest::TMemberRow<CTreeCtrl>> rows = {
      {"Expand", [&](CTreeCtrl& t) { return t.Expand(item, true); }, {{0x1102, 2, H(item)}}, 1, 1},
      {"Collapse", [&](CTreeCtrl& t) { return t.Expand(item, false); }, {{0x1102, 1, H(item)}}, 0, 0},
      {"DeleteItem", [&](CTreeCtrl& t) { return t.DeleteItem(item); }, {{0x1101, 0, H(item)}}, 1, 1},
      {"GetCount", [](CTreeCtrl& t) { return t.GetCount(); }, {{0x1105, 0, 0}}, 5, 5},
      {"GetIndent", [](CTreeCtrl& t) { return t.GetIndent(); }, {{0x1106, 0, 0}}, 16, 16},
      {"GetRootItem", [&](CTreeCtrl& t) { return handle(t.GetRootItem()); }, {{0x110A, 0, 0}}, H(item), H(item)},
      {"GetNextSiblingItem", [&](CTreeCtrl& t) { return handle(t.GetNextSiblingItem(item)); }, {{0x110A, 1, H(item)}},
       0, 0},
      {"GetPrevSiblingItem", [&](CTreeCtrl& t) { return handle(t.GetPrevSiblingItem(item)); }, {{0x110A, 2, H(item)}},
       0, 0},
      {"GetParentItem", [&](CTreeCtrl& t) { return handle(t.GetParentItem(item)); }, {{0x110A, 3, H(item)}}, 0, 0},
      {"GetTopWindow", [&](CTreeCtrl& t) { return handle(t.GetTopWindow(item)); }, {{0x110A, 4, H(item)}}, 0, 0},
      {"GetFirstVisibleItem", [](CTreeCtrl& t) { return handle(t.GetFirstVisibleItem()); }, {{0x110A, 5, 0}}, 0, 0},
      {"GetNextVisibleItem", [&](CTreeCtrl& t) { return handle(t.GetNextVisibleItem(item)); }, {{0x110A, 6, H(item)}},
       0, 0},
      {"GetPrevVisibleItem", [&](CTreeCtrl& t) { return handle(t.GetPrevVisibleItem(item)); }, {{0x110A, 7, H(item)}},
       0, 0},
      {"GetSelectedItem", [](CTreeCtrl& t) { return handle(t.GetSelectedItem()); }, {{0x110A, 9, 0}}, 0, 0},
      {"SelectItem", [&](CTreeCtrl& t) { return t.SelectItem(item); }, {{0x110B, 9, H(item)}}, 1, 1},
      {"SelectDropTarget", [&](CTreeCtrl& t) { return t.SelectDropTarget(item); }, {{0x110B, 8, H(item)}}, 1, 1},
      {"SelectSetFirstVisible", [&](CTreeCtrl& t) { return t.SelectSetFirstVisible(item); }, {{0x110B, 5, H(item)}},
       1, 1},
      {"GetVisibleCount", [](CTreeCtrl& t) { return t.GetVisibleCount(); }, {{0x1110, 0, 0}}, 13, 13},
      {"SortChildren", [&](CTreeCtrl& t) { return t.SortChildren(item); }, {{0x1113, 0, H(item)}}, 1, 1},
      {"EnsureVisible", [&](CTreeCtrl& t) { return t.EnsureVisible(item); }, {{0x1114, 0, H(item)}}, 1, 1},
      {"HitTest", [&](CTreeCtrl& t) { return handle(t.HitTest(CPoint(3, 4), nullptr)); }, {{0x1111, 0, kAny}}, H(item),
       H(item)},
      {"GetTextCtrl", [](CTreeCtrl& t) { return handle(t.GetTextCtrl()); },
       {{0x110F, 0, 0}}, 0, 0},
      {"EditLabel", [&](CTreeCtrl& t) { return handle(t.EditLabel(item)); },
       {{0x1141, 0, H(item)}}, 0, 0},
  };
  CMessageLog log(m_Tree->GetHandle());
  ctltest::ExpectMemberRows(log, *m_Tree, rows);
}

TEST_F(TreeCtrlTest, InsertsAtTheSpecialPlacesAndAtPositions) {
  CMessageLog log(m_Tree->GetHandle());
  std::vector<std::pair<intptr_t, intptr_t>> places;
  // Parent and place are copied as each insertion goes out, since the structure belongs to the
  // call that sends it.
  log.Peek([&](const TSent& s) {
    if (s.m_Message != TVM_INSERTITEMW) return;
    const auto* r = reinterpret_cast<const TVINSERTSTRUCTW*>(s.m_L);
    places.emplace_back(reinterpret_cast<intptr_t>(r->hParent), reinterpret_cast<intptr_t>(r->hInsertAfter));
  });
  const HTREEITEM parent = m_Tree->AddRoot(u"p");
  const HTREEITEM first = m_Tree->AppendItem(parent, u"a");
  const HTREEITEM front = m_Tree->PrependItem(parent, u"front");
  ASSERT_EQ(places.size(), 3u);
  // The numbers are the platform's special handles: -65536 the root, -65535 the first place,
  // -65534 the last. AddRoot asks for the first place, so a second AddRoot would land ahead of the
  // first.
  EXPECT_EQ(places[0], std::make_pair(intptr_t{-65536}, intptr_t{-65535}));
  EXPECT_EQ(places[1], std::make_pair(H(parent), intptr_t{-65534}));
  EXPECT_EQ(places[2], std::make_pair(H(parent), intptr_t{-65535}));
  EXPECT_EQ(Children(parent), (std::vector<HTREEITEM>{front, first}));
  // Recording ends here; the insertions by position below are judged by the resulting order of
  // children.
  log.Peek({});
  // By position: the count of children appends, one more inserts nothing.
  const HTREEITEM end = m_Tree->InsertItem(parent, 2u, u"end");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(m_Tree->GetLastChild(parent), end);
  // The parent has three children by now, so 4 is one past the last position that is accepted.
  // Nothing is inserted, as the count below confirms.
  EXPECT_EQ(m_Tree->InsertItem(parent, 4u, u"beyond"), nullptr);
  EXPECT_EQ(Children(parent).size(), 3u);
  // The children are front, a, end. Position 1 makes them front, second, a, end, and position 0
  // then puts zero ahead of all.
  const HTREEITEM second = m_Tree->InsertItem(parent, 1u, u"second");
  // The suffix matters for 0: a plain 0 could also be taken for a null item handle, which the
  // overload inserting after an item accepts.
  const HTREEITEM zero = m_Tree->InsertItem(parent, 0u, u"zero");
  EXPECT_EQ(Children(parent), (std::vector<HTREEITEM>{zero, front, second, first, end}));
  // Top-level positions, and an item after another.
  const HTREEITEM top = m_Tree->InsertItem(nullptr, 1u, u"top");
  // A null parent means the top level. "p" is the only item there, so position 1 is the place
  // right after it.
  EXPECT_EQ(m_Tree->GetNextSiblingItem(parent), top);
  const HTREEITEM after = m_Tree->InsertItem(parent, front, u"after front");
  EXPECT_EQ(m_Tree->GetNextSiblingItem(front), after);
  EXPECT_EQ(m_Tree->GetLastChild(end), nullptr);
  // An item without children has a count of 0, so position 1 is already too far.
  EXPECT_EQ(m_Tree->InsertItem(end, 1u, u"none"), nullptr);
}

TEST_F(TreeCtrlTest, ItemFieldsTextsAndDeletion) {
  EXPECT_TRUE(m_Tree->DeleteAllItems()) << "an empty tree";
  const HTREEITEM item = m_Tree->AddRoot(u"x", 3, 4, kData);
  int image = -1, selected = -1;
  ASSERT_TRUE(m_Tree->GetItemImage(item, image, selected));
  EXPECT_EQ(image, 3);
  EXPECT_EQ(selected, 4);
  EXPECT_EQ(m_Tree->GetItemData(item), kData);
  EXPECT_TRUE(m_Tree->SetItemImage(item, 5, 6));
  EXPECT_TRUE(m_Tree->SetItemData(item, nullptr));
  EXPECT_EQ(m_Tree->GetItemData(item), nullptr);
  EXPECT_FALSE(m_Tree->ItemHasChildren(item));
  // No child is added: the answer comes from the item's own flag and not from counting.
  m_Tree->SetItemHasChildren(item, true);
  EXPECT_TRUE(m_Tree->ItemHasChildren(item));
  EXPECT_TRUE(m_Tree->SetItemState(item, TVIS_BOLD, TVIS_BOLD));
  EXPECT_EQ(m_Tree->GetItemState(item, TVIS_BOLD), TVIS_BOLD);

  // Texts of any length: 256 units first, doubled while the text fills the buffer.
  const std::u16string longText(300, u'k');
  EXPECT_TRUE(m_Tree->SetItemText(item, longText.c_str()));
  {
    CMessageLog log(m_Tree->GetHandle());
    std::vector<int> capacities;
    log.Peek([&](const TSent& s) {
      // Taken on every request, so the list shows how often the text was asked for and with how
      // much room.
      if (s.m_Message == TVM_GETITEMW) capacities.push_back(reinterpret_cast<const TVITEMW*>(s.m_L)->cchTextMax);
    });
    EXPECT_EQ(Text(item), longText);
    // 300 units do not fit into 256, and the second request with 512 holds them all.
    EXPECT_EQ(capacities, (std::vector<int>{256, 512}));
    m_Tree->SetItemText(item, std::u16string(255, u'j').c_str());
    capacities.clear();
    EXPECT_EQ(Text(item).size(), 255u);
    // 255 units and the terminator take exactly 256, which looks the same as a longer text cut
    // short, so the wrapper has to ask again.
    EXPECT_EQ(capacities, (std::vector<int>{256, 512})) << "255 units fill the first buffer";
  }
  // A deleted item refuses, and its fields read as empty.
  m_Tree->AppendItem(item, u"child");
  m_Tree->AddRoot(u"y");
  EXPECT_TRUE(m_Tree->DeleteAllItems());
  EXPECT_EQ(m_Tree->GetCount(), 0u);
  // From here on item is the handle of a deleted item; each of these members reports the failure
  // by answering false.
  EXPECT_FALSE(m_Tree->SetItemText(item, u"gone"));
  EXPECT_FALSE(m_Tree->SetItemData(item, kData));
  EXPECT_FALSE(m_Tree->GetItemImage(item, image, selected));
  // The 3 dates from the first read; the 5 set later was never read back into this variable.
  EXPECT_EQ(image, 3) << "outputs only on success";
  gnx::CString text(u"old");
  EXPECT_FALSE(m_Tree->GetItemText(item, text));
  // Unlike the image numbers, the text output is emptied on failure: "old" does not survive.
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"");
}

TEST_F(TreeCtrlTest, RectanglesCarryTheItemAndPointsOnTheEdgesHit) {
  const std::vector<HTREEITEM> roots = Roots(3);
  CMessageLog log(m_Tree->GetHandle());
  std::vector<HTREEITEM> asked;
  log.Peek([&](const TSent& s) {
    if (s.m_Message != TVM_GETITEMRECT) return;
    HTREEITEM inside;
    // The request carries the item's handle in the first bytes of the rectangle that the control
    // then fills with its answer. It must therefore be read as the message goes out, and memcpy
    // avoids reading a rectangle through a pointer of another type.
    std::memcpy(&inside, reinterpret_cast<const void*>(s.m_L), sizeof inside);
    asked.push_back(inside);
  });
  CRect text, bounds, whole;
  ASSERT_TRUE(m_Tree->GetItemRect(roots[1], &text, true));
  ASSERT_TRUE(m_Tree->GetBoundingRect(roots[1], &bounds, true));
  ASSERT_TRUE(m_Tree->GetItemRect(roots[1], &whole, false));
  EXPECT_EQ(asked, (std::vector<HTREEITEM>{roots[1], roots[1], roots[1]}));
  // GetBoundingRect answers the same as GetItemRect for the text alone.
  EXPECT_TRUE(text.IsEqual(bounds));
  // A row is a line of the tree's text high: the second starts where the first ends.
  const int row = text.GetHeight();
  EXPECT_GE(row, platform::kTreeRowHeight);
  EXPECT_EQ(text.GetMinY(), row);
  // The whole row may start left of its text, but not right of it.
  EXPECT_LE(whole.GetMinX(), text.GetMinX());
  log.Peek({});
  struct Case {
    int x, y;
    HTREEITEM expect;
  };
  // Both side edges of the text count as hits, and one unit beyond either is a miss. With three
  // rows, 3 * row + 1 lies below the last one.
  const Case cases[] = {
      {text.GetMinX(), text.GetMinY() + 1, roots[1]},
      {text.GetMaxX(), text.GetMaxY() - 1, roots[1]},
      {text.GetMaxX() + 1, text.GetMinY() + 1, nullptr},
      {text.GetMinX() - 1, text.GetMinY() + 1, nullptr},
      {text.GetMinX(), text.GetMinY(), roots[0]},  // the edge both rows share: the upper one first
      {text.GetMinX(), 3 * row + 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(m_Tree->ItemFromPoint(CPoint(static_cast<TCoord>(c.x), static_cast<TCoord>(c.y))), c.expect);
  }
}

TEST_F(TreeCtrlTest, CtrlClicksAddToTheSelectionAndPlainClicksLeaveOne) {
  const std::vector<HTREEITEM> r = Roots(4);
  m_Tree->SetMultipleSelection(true);
  m_Tree->SelectItem(r[0]);
  // The list holds the caret although no tap put it there, and the Ctrl tap below builds on it.
  EXPECT_EQ(Selected(), std::vector<HTREEITEM>{r[0]}) << "a caret not moved by the stylus";
  Tap(r[2], true);
  EXPECT_EQ(m_Tree->GetSelectedItem(), r[2]);
  EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{r[0], r[2]}));
  EXPECT_TRUE(Highlighted(r[0])) << "the previous caret stays highlighted";
  EXPECT_TRUE(Highlighted(r[2]));
  EXPECT_FALSE(Highlighted(r[1]));
  Tap(r[3], true);
  EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{r[0], r[2], r[3]}));
  // A plain click: only the clicked item.
  Tap(r[1], false);
  EXPECT_EQ(Selected(), std::vector<HTREEITEM>{r[1]});
  for (int i : {0, 2, 3}) EXPECT_FALSE(Highlighted(r[i])) << i;
  EXPECT_TRUE(Highlighted(r[1]));
  // The keyboard moves the caret: exactly the new caret.
  Tap(r[3], true);
  // An injected key goes to the window with the focus, so without it the next check would fail for
  // the wrong reason.
  ASSERT_EQ(GetFocus(), m_Tree->GetHandle());
  platform::InjectKey(VK_UP);
  platform::PumpMessages();
  // The caret moves up from r[3] to r[2]. Both r[1], left by the plain click, and r[3], added with
  // Ctrl, fall out of the selection.
  EXPECT_EQ(m_Tree->GetSelectedItem(), r[2]);
  EXPECT_EQ(Selected(), std::vector<HTREEITEM>{r[2]});
  // With the switch on the answer is inverted, as the selection's own clicks read it.
  EXPECT_FALSE(m_Tree->IsItemSelected(r[2]));
  EXPECT_TRUE(m_Tree->IsItemSelected(r[0]));
  // Only the switch changes, and the same two items now answer the other way round. Code that
  // calls IsItemSelected has to know which way the switch stands.
  m_Tree->SetMultipleSelection(false);
  EXPECT_TRUE(m_Tree->IsItemSelected(r[2]));
  EXPECT_FALSE(m_Tree->IsItemSelected(r[0]));
}

TEST_F(TreeCtrlTest, SelectionListOperations) {
  const std::vector<HTREEITEM> r = Roots(4);
  // Switch off: a caret alone is the selection.
  m_Tree->SelectItem(r[1]);
  EXPECT_EQ(Selected(), std::vector<HTREEITEM>{r[1]});
  // Clearing takes the highlight from every top-level item, the caret's too.
  m_Tree->ClearSelection();
  EXPECT_FALSE(Highlighted(r[1]));
  // The caret is not removed; another item is, once.
  for (int i : {1, 2, 3, 2}) m_Tree->AppendToSelection(r[i]);
  // True does not mean that the item left: r[1] is still the caret, so it keeps its place in the
  // list and its highlight.
  EXPECT_TRUE(m_Tree->RemoveFromSelection(r[1]));
  EXPECT_TRUE(Highlighted(r[1]));
  EXPECT_TRUE(m_Tree->RemoveFromSelection(r[2]));
  // The list was r[1], r[2], r[3], r[2]. One call takes out the first r[2] only, and the second
  // one stays at the end.
  EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{r[1], r[3], r[2]}));
  // The highlight goes with the first removal, even though the list still names the item.
  EXPECT_FALSE(Highlighted(r[2]));
  // A range: the caret (the last) first, then the rest in order; everything after it
  // loses the highlight.
  m_Tree->SetMultipleSelection(true);
  // The second argument becomes the caret and leads the list, so r[1] to r[2] reads r[2], r[1].
  EXPECT_TRUE(m_Tree->SelectItems(r[1], r[2]));
  EXPECT_EQ(m_Tree->GetSelectedItem(), r[2]);
  EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{r[2], r[1]}));
  EXPECT_TRUE(Highlighted(r[1]));
  EXPECT_TRUE(Highlighted(r[2]));
  EXPECT_FALSE(Highlighted(r[3]));
  // The ends may come in reverse: the range still covers r[1] to r[3], and the caret is again the
  // second argument, r[1].
  EXPECT_TRUE(m_Tree->SelectItems(r[3], r[1]));
  EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{r[1], r[2], r[3]}));
  // Neither end visible: false.
  const HTREEITEM hidden = m_Tree->AppendItem(r[0], u"hidden");
  // The new child sits under r[0], which was never expanded, so it is not among the visible items
  // a range is made from.
  EXPECT_FALSE(m_Tree->SelectItems(hidden, hidden));
  // The handler's result is 0.
  NMTREEVIEWW change{};
  change.action = TVC_BYKEYBOARD;
  change.itemNew.hItem = r[3];
  // 5 is a marker, so that the 0 checked below must have been written by the handler.
  LRESULT result = 5;
  m_Tree->OnSelChanged(&change.hdr, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Selected(), std::vector<HTREEITEM>{r[3]});
}

TEST_F(TreeCtrlTest, DeletedItemsLeaveTheSelection) {
  const std::vector<HTREEITEM> r = Roots(3);
  m_Tree->AppendToSelection(r[1]);
  m_Tree->AppendToSelection(r[2]);
  // The list is not touched directly here: deleting the item is enough to take it out, and r[2]
  // stays.
  m_Tree->DeleteItem(r[1]);
  EXPECT_EQ(Selected(), std::vector<HTREEITEM>{r[2]});
  // A control made again hands out the same handles: the old list does not carry over.
  m_Tree->DestroyWindow();
  // The same wrapper object makes a second window, so anything it remembered from the first could
  // still show.
  ASSERT_TRUE(m_Tree->Create(&kPlace, m_Parent.Get(), 7, gnx::kThinBorder));
  const std::vector<HTREEITEM> again = Roots(3);
  // The check below means something only if this holds: a leftover r[2] in the list could pass for
  // the new item just because the handles are equal.
  ASSERT_EQ(again[2], r[2]);
  EXPECT_TRUE(Selected().empty());
}

}  // namespace
