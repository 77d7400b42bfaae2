// Dialog items: a page made from the test program's template holds one item of each
// class a wrapper is made for, and a progress bar; the items as handles, texts and
// numbers, their wrappers, the descendant search and the template's placement.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/control_fixture.h"
#include "gnxforms/button.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/label.h"
#include "gnxforms/list_box.h"
#include "gnxforms/list_ctrl.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/tree_ctrl.h"
#include "gnxforms/window.h"
#include "gnxgraphics/rect.h"
#include "platform/dialog.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

const char16_t* const kItemsPage = MAKEINTRESOURCEW(203);
// These ids must agree with the items in the page's template, since they are the only link between
// the two.
constexpr int kButton = 110, kStatic = 111, kEdit = 112, kListBox = 113, kCombo = 114, kListView = 115,
              kTree = 116, kProgress = 117, kFrame = 118;

class DialogItemsTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_Page = new CWindow;
    // The two -1 values leave the size open, and the page then takes the parent's client size, as
    // the placement test checks.
    ASSERT_TRUE(m_Page->CreateFromDialogTemplate(kItemsPage, m_Parent->GetHandle(), 4, 5, -1, -1));
  }
  void TearDown() override {
    // The page is a child of the base fixture's window, so its pointer is dropped before that
    // fixture is torn down.
    m_Page = nullptr;
    ControlTest::TearDown();
  }
  CPtr<CWindow> m_Page;
};

TEST_F(DialogItemsTest, ItemsAreWrappedByTheirPlatformClassOnce) {
  struct Case {
    int id;
    // The type in a dynamic_cast is fixed at compile time, so each row brings its own check
    // instead of a type value.
    std::function<bool(CWindow*)> isWrapper;
  };
  const Case cases[] = {
      {kButton, [](CWindow* w) { return dynamic_cast<gnx::CButton*>(w) != nullptr; }},
      {kStatic, [](CWindow* w) { return dynamic_cast<gnx::CTextLabel*>(w) != nullptr; }},
      {kEdit, [](CWindow* w) { return dynamic_cast<gnx::CTextCtrl*>(w) != nullptr; }},
      {kListBox, [](CWindow* w) { return dynamic_cast<gnx::CListBox*>(w) != nullptr; }},
      {kCombo, [](CWindow* w) { return dynamic_cast<gnx::CComboBox*>(w) != nullptr; }},
      {kListView, [](CWindow* w) { return dynamic_cast<gnx::CListCtrl*>(w) != nullptr; }},
      {kTree, [](CWindow* w) { return dynamic_cast<gnx::CTreeCtrl*>(w) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const HWND item = m_Page->GetDlgItem(c.id);
    ASSERT_NE(item, HWND{0});
    // Looking up the handle makes no wrapper; the object first appears with the GetDlgItemCtrl
    // call below.
    EXPECT_EQ(CWindow::FromHandle(item), nullptr);
    CWindow* wrapper = m_Page->GetDlgItemCtrl(c.id);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(c.isWrapper(wrapper));
    EXPECT_EQ(wrapper->GetHandle(), item);
    EXPECT_EQ(CWindow::FromHandle(item), wrapper);
    // Kept to show that a second lookup doesn't subclass again. If it did, the toolkit's procedure
    // would be saved as its own predecessor, and passing a message on would never reach the
    // control.
    const WNDPROC previous = wrapper->GetPrevWndProc();
    // The second call finds the same object and subclasses nothing again.
    EXPECT_EQ(m_Page->GetDlgItemCtrl(c.id), wrapper);
    EXPECT_EQ(wrapper->GetPrevWndProc(), previous);
    EXPECT_NE(previous, &CWindow::WndProc);
  }
  // A wrapper answers through its own interface.
  auto* edit = dynamic_cast<gnx::CTextCtrl*>(m_Page->GetDlgItemCtrl(kEdit));
  ASSERT_NE(edit, nullptr);
  edit->SetText(u"typed");
  char16_t text[8] = {};
  // The text set through the wrapper is read back through the page, which shows that both work on
  // the same control: "typed" has five characters.
  EXPECT_EQ(m_Page->GetDlgItemTxt(kEdit, text, 8), 5u);
  // A class outside the table, and no item at all.
  EXPECT_NE(m_Page->GetDlgItem(kProgress), HWND{0});
  // The progress bar exists as a window, but its class has no wrapper, so the result is null just
  // as for an id that isn't there.
  EXPECT_EQ(m_Page->GetDlgItemCtrl(kProgress), nullptr);
  EXPECT_EQ(m_Page->GetDlgItemCtrl(999), nullptr);
  EXPECT_EQ(m_Page->GetDlgItem(999), HWND{0});
}

TEST_F(DialogItemsTest, TextsAndNumbersOfItems) {
  char16_t text[8] = {};
  // With a capacity of 3, two characters and the terminator fit; the count returned leaves the
  // terminator out.
  EXPECT_EQ(m_Page->GetDlgItemTxt(kStatic, text, 3), 2u) << "the capacity holds the terminator";
  EXPECT_EQ(std::u16string(text), u"La");
  m_Page->SetDlgItemTxt(kStatic, u"New");
  EXPECT_EQ(m_Page->GetDlgItemTxt(kStatic, text, 8), 3u);
  EXPECT_EQ(std::u16string(text), u"New");
  EXPECT_EQ(m_Page->SendDlgItemMsg(kStatic, WM_GETTEXTLENGTH, 0, 0), 3);

  struct Case {
    const char16_t* text;
    bool isSigned;
    uint32_t value;
    int32_t ok;
  };
  // Values are compared as unsigned bits, so -42 is expected as 4294967254. The same text read as
  // unsigned fails with 0, and so does text that doesn't start with a number.
  const Case reads[] = {{u"-42", true, static_cast<uint32_t>(-42), 1},
                        {u"4294967295", false, 4294967295u, 1},
                        {u"17", false, 17, 1},
                        {u"-42", false, 0, 0},
                        {u"x1", true, 0, 0}};
  for (const Case& c : reads) {
    SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    m_Page->SetDlgItemTxt(kEdit, c.text);
    // Starts at neither 0 nor 1, so the comparison also proves that the flag was written on
    // failure as well as on success.
    int32_t ok = -1;
    EXPECT_EQ(m_Page->GetDlgItemInteger(kEdit, &ok, c.isSigned), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  m_Page->SetDlgItemInteger(kEdit, static_cast<uint32_t>(-7), true);
  EXPECT_EQ(m_Page->GetDlgItemTxt(kEdit, text, 8), 2u);
  EXPECT_EQ(std::u16string(text), u"-7");
  // The same 32 bits, now written as unsigned: 4294967296 - 7 is 4294967289.
  m_Page->SetDlgItemInteger(kEdit, static_cast<uint32_t>(-7), false);
  // Ten digits and a terminator don't fit into the eight characters of text.
  char16_t wide[16] = {};
  m_Page->GetDlgItemTxt(kEdit, wide, 16);
  EXPECT_EQ(std::u16string(wide), u"4294967289");
  // The success flag is optional: a null pointer is accepted and the value still comes back.
  EXPECT_EQ(m_Page->GetDlgItemInteger(kEdit, nullptr, false), 4294967289u);
}

TEST_F(DialogItemsTest, DescendantsAreFoundDepthFirstInChildOrder) {
  // Under the page: the frame static holds the first grandchild with id 300, the tree
  // (later in child order) a second one; the page itself has no child 300.
  const HWND frame = m_Page->GetDlgItem(kFrame);
  // Both items are direct children of the page, so the windows made inside them are its
  // grandchildren, found only by searching below the first level.
  const HWND tree = m_Page->GetDlgItem(kTree);
  const CRect place(0, 0, 10, 10);
  CPtr<CWindow> inTree(new CWindow);
  ASSERT_TRUE(inTree->Create(u"", &place, tree, 300, gnx::kChildWindow, gnx::kNoBorder));
  CPtr<CWindow> inFrame(new CWindow);
  ASSERT_TRUE(inFrame->Create(u"", &place, frame, 300, gnx::kChildWindow, gnx::kNoBorder));
  // The two grandchildren have the same id, so the result depends on the order alone: the search
  // goes down into the tree before it gets to the frame.
  EXPECT_EQ(CWindow::GetDescendantWindow(m_Page->GetHandle(), 300, 0), inTree.Get())
      << "the tree comes before the frame in child order";
  // A direct child with the id wins over deeper ones; one without an object is null.
  CPtr<CWindow> direct(new CWindow);
  // Created last of the three, and yet found first, since the page's own children are looked at
  // before any deeper level.
  ASSERT_TRUE(direct->Create(u"", &place, m_Page.Get(), 300, gnx::kChildWindow, gnx::kNoBorder));
  EXPECT_EQ(CWindow::GetDescendantWindow(m_Page->GetHandle(), 300, 1), direct.Get());
  // The button is there, but no wrapper has been asked for in this test. The search returns
  // existing objects and makes none.
  EXPECT_EQ(CWindow::GetDescendantWindow(m_Page->GetHandle(), kButton, 0), nullptr);
  // Starts one level higher, at the page's parent, with an id that nothing has, so the search runs
  // to its end and gives null.
  EXPECT_EQ(CWindow::GetDescendantWindow(m_Parent->GetHandle(), 999, 0), nullptr);
  direct->DestroyWindow();
  inFrame->DestroyWindow();
  inTree->DestroyWindow();
}

TEST_F(DialogItemsTest, ATemplatesWindowTakesItsPlacement) {
  RECT client{};
  GetClientRect(m_Parent->GetHandle(), &client);
  RECT placed{};
  GetWindowRect(m_Page->GetHandle(), &placed);
  POINT corner{placed.left, placed.top};
  // GetWindowRect answers in screen coordinates, while the position asked for is relative to the
  // parent's client area, so the corner has to be converted before it can be compared with 4 and
  // 5.
  ScreenToClient(m_Parent->GetHandle(), &corner);
  EXPECT_EQ(corner.x, 4);
  EXPECT_EQ(corner.y, 5);
  // A client rectangle starts at 0, 0, so its right and bottom edges are the width and height.
  EXPECT_EQ(placed.right - placed.left, client.right) << "the parent's client size";
  EXPECT_EQ(placed.bottom - placed.top, client.bottom);
  EXPECT_EQ(CWindow::FromHandle(m_Page->GetHandle()), m_Page.Get());
  // Without a parent: y 0 and 100 high unless given.
  CPtr<CWindow> alone(new CWindow);
  // Each value is open or given on its own: x 3 and width 70 are taken as they are, while the two
  // -1 values become y 0 and height 100, there being no parent to measure.
  ASSERT_TRUE(alone->CreateFromDialogTemplate(MAKEINTRESOURCEW(200), HWND{0}, 3, -1, 70, -1));
  GetWindowRect(alone->GetHandle(), &placed);
  EXPECT_EQ(placed.left, 3);
  EXPECT_EQ(placed.top, 0);
  EXPECT_EQ(placed.right - placed.left, 70);
  EXPECT_EQ(placed.bottom - placed.top, 100);
  alone->DestroyWindow();
  // A template the program does not have makes nothing.
  CPtr<CWindow> missing(new CWindow);
  EXPECT_FALSE(missing->CreateFromDialogTemplate(MAKEINTRESOURCEW(999), m_Parent->GetHandle(), -1, -1, -1, -1));
  // The failed call returns false and leaves the object without a window.
  EXPECT_EQ(missing->GetHandle(), HWND{0});
}

}  // namespace
