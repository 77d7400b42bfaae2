// The shell's menu bar as a frame's command bar: creation, menu buttons, combo boxes
// and wraps, the rebuild in place, the detaching destructor and the frame-level
// functions.
#include "gnxforms/ce_command_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "frames/frame_fixture.h"
#include "gnxforms/menu.h"
#include "platform/image_list.h"
#include "platform/menu_bar.h"
#include "platform/menu.h"
#include "platform/screen.h"
#include "platform/toolbar.h"

namespace {

using gnx::CCeCommandBar;
using gnx::CPtr;

constexpr uint32_t kTestMenu = 410;

// Keeps the bar under test in m_Bar, so that it can be destroyed before the frame it belongs to.
class CommandBarTest : public frametest::FrameTest {
 protected:
  CCeCommandBar* MakeBar(uint32_t barStyle = 0) {
    m_Bar = new CCeCommandBar;
    EXPECT_TRUE(m_Bar->Create(m_Frame.Get(), barStyle, 0xE800));
    return m_Bar.Get();
  }
  // The order matters: the bar's window goes first, then the test's hold on the object, and only
  // then does the base class clean up. A test that destroyed its bar already has set m_Bar to null
  // or left it without a valid window.
  void TearDown() override {
    if (m_Bar && m_Bar->IsValidWindow()) m_Bar->DestroyWindow();
    m_Bar = nullptr;
    FrameTest::TearDown();
  }
  // Reads the record back from the toolbar control, so the checks see what the control really
  // holds and not what the bar object remembers.
  TBBUTTON Button(int index) {
    TBBUTTON record{};
    EXPECT_TRUE(m_Bar->SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record)));
    return record;
  }
  static std::u16string ItemText(HMENU menu, int position) {
    char16_t text[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return text;
  }
  CPtr<CCeCommandBar> m_Bar;
};

TEST_F(CommandBarTest, ANewBarIsEmptyTakesNoRoomAndJoinsItsFrame) {
  struct Case {
    uint32_t barStyle;
    // Expected client width of the inner toolbar; the bar itself spans the whole strip in both
    // cases.
    int innerWidth;  // the input-panel button takes 26 pixels at 96 dpi at the right
  };
  const RECT strip = platform::MenuBarRect();
  const int width = strip.right - strip.left;
  for (const Case c : {Case{0, width}, Case{CCeCommandBar::kShowInputPanelButton, width - platform::ScaleToScreen(26)}}) {
    SCOPED_TRACE(c.barStyle);
    CCeCommandBar* bar = MakeBar(c.barStyle);
    EXPECT_EQ(bar->GetNumButtons(), 0);
    EXPECT_EQ(bar->GetCount(), 0);
    const gnx::CSize fixed = bar->CalcFixedLayout(true, true), dynamic = bar->CalcDynamicLayout(-1, 0);
    // The four sizes are joined with OR, which gives 0 only if each of them is 0.
    EXPECT_EQ(fixed.GetWidth() | fixed.GetHeight() | dynamic.GetWidth() | dynamic.GetHeight(), 0);
    // The request for the input-panel button is used up during creation and doesn't stay in the
    // bar's style.
    EXPECT_EQ(bar->m_BarStyle & CCeCommandBar::kShowInputPanelButton, 0u);
    RECT inner{};
    ::GetClientRect(bar->m_MenuToolBar->GetHandle(), &inner);
    EXPECT_EQ(inner.right, c.innerWidth);
    EXPECT_EQ(m_Frame->m_CommandBarHandle, bar->GetHandle());
    EXPECT_EQ(gnx::FindCommandBar(m_Frame.Get(), false), bar);
    // The frame's layout leaves the whole client area to the pane.
    const HWND pane = AddPane();
    m_Frame->RecalcLayout(true);
    const RECT place = PlaceOf(pane);
    // The pane fills the whole 240 by 300 area, so the bar took nothing from the layout.
    EXPECT_EQ(place.right - place.left, 240);
    EXPECT_EQ(place.bottom - place.top, 300);
    ::DestroyWindow(pane);
    // Each round takes its bar down again, so that the second case starts with a frame that has
    // none.
    bar->DestroyWindow();
    m_Bar = nullptr;
  }
}

TEST_F(CommandBarTest, MenuButtonsComeFromThePopUpsWithCleanedItemTexts) {
  CCeCommandBar* bar = MakeBar();
  gnx::CMenu* menu = bar->InsertMenuBar(kTestMenu, bar->GetNumButtons());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(bar->GetNumButtons(), 2);
  // One button per pop-up menu, with command ids that count up from 0xF000 in menu order.
  const struct {
    int id;
    const char16_t* text;
  } buttons[] = {{0xF000, u"File"}, {0xF001, u"Edit"}};
  for (int i = 0; i < 2; ++i) {
    const TBBUTTON record = Button(i);
    EXPECT_EQ(record.idCommand, buttons[i].id);
    EXPECT_EQ(record.fsStyle, 0x98);
    char16_t text[16] = {};
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 16;
    bar->SendMessageW(TB_GETBUTTONINFOW, static_cast<WPARAM>(record.idCommand), reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::u16string(text), buttons[i].text);
  }
  const HMENU file = ::GetSubMenu(menu->GetHandle(), 0), edit = ::GetSubMenu(menu->GetHandle(), 1);
  EXPECT_EQ(ItemText(file, 0), u"Open");
  EXPECT_EQ(ItemText(file, 2), u"Exit");
  EXPECT_EQ(ItemText(edit, 0), u"Copy");
  // The frame had no menu: it shows this one; the buttons' menus are the bar's.
  EXPECT_EQ(gnx::CeGetMenu(m_Frame->GetHandle()), menu->GetHandle());
  // There are two menu buttons, so index 5 has no menu. The next line asks for a menu resource
  // that doesn't exist and also gets null.
  EXPECT_EQ(bar->GetMenuBar(5), nullptr);
  EXPECT_EQ(bar->InsertMenuBar(9999, 0), nullptr);
}

TEST_F(CommandBarTest, TheFrameComboBoxAndAWrapBehindIt) {
  CCeCommandBar* bar = MakeBar();
  bar->InsertMenuBar(kTestMenu, bar->GetNumButtons());
  const HWND combo = gnx::CommandBarInsertComboBox(m_Frame.Get(), 80);
  ASSERT_TRUE(::IsWindow(combo));
  EXPECT_EQ(bar->m_ComboWindow, combo);
  EXPECT_EQ(::GetDlgCtrlID(combo), 0xE409);
  // Two menu buttons and one separator that reserves the room for the combo box.
  ASSERT_EQ(bar->GetNumButtons(), 3);
  const TBBUTTON separator = Button(2);
  EXPECT_EQ(separator.fsStyle, TBSTYLE_SEP);
  // The separator's data links it to the combo window that lies over it.
  EXPECT_EQ(static_cast<HWND>(separator.dwData), combo);

  EXPECT_TRUE(gnx::CommandBarAddComboString(m_Frame.Get(), u"one", 11));
  EXPECT_TRUE(gnx::CommandBarAddComboString(m_Frame.Get(), u"two", 22));
  EXPECT_EQ(gnx::CommandBarComboCount(m_Frame.Get()), 2);
  gnx::CommandBarComboSetSel(m_Frame.Get(), 1);
  EXPECT_EQ(gnx::CommandBarComboGetSel(m_Frame.Get()), 1);
  // The second string was added with 22, so its data is found at index 1.
  EXPECT_EQ(::SendMessageW(combo, CB_GETITEMDATA, 1, 0), 22);

  // Button 2 is the combo box's separator. Instead of marking it, the bar puts a further separator
  // behind it that carries the wrap, and the count goes from 3 to 4.
  bar->WrapAtButton(2);
  ASSERT_EQ(bar->GetNumButtons(), 4);
  const TBBUTTON after = Button(3);
  EXPECT_EQ(after.fsStyle, TBSTYLE_SEP);
  // For a separator iBitmap is its width, so the added one is a single pixel wide.
  EXPECT_EQ(after.iBitmap, 1);
  EXPECT_NE(after.fsState & TBSTATE_WRAP, 0);
  EXPECT_EQ(Button(2).fsState & TBSTATE_WRAP, 0);
  // A plain button wraps itself.
  bar->WrapAtButton(0);
  EXPECT_NE(Button(0).fsState & TBSTATE_WRAP, 0);
  // The count is still 4: a wrap at a plain button adds no separator.
  EXPECT_EQ(bar->GetNumButtons(), 4);
}

TEST_F(CommandBarTest, OnceABitmapWasAddedLaterOnesAppendToTheImageList) {
  CCeCommandBar* bar = MakeBar();
  EXPECT_TRUE(bar->LoadBitmapW(MAKEINTRESOURCEW(400), 0));  // the control's strip
  EXPECT_TRUE(bar->m_BitmapAdded);
  // Starts empty, so that the images counted below come from the two loads alone.
  const HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR32, 0, 4);
  bar->SendMessageW(TB_SETIMAGELIST, 0, static_cast<LPARAM>(list));
  EXPECT_TRUE(bar->LoadBitmapW(MAKEINTRESOURCEW(400), 0));
  EXPECT_TRUE(bar->LoadBitmapW(MAKEINTRESOURCEW(400), 0));
  // Two loads of the same strip leave four images, two from each. A resource that doesn't exist
  // makes the load fail.
  EXPECT_EQ(ImageList_GetImageCount(list), 4);
  EXPECT_FALSE(bar->LoadBitmapW(MAKEINTRESOURCEW(9999), 0));
  // The control must let go of the list before the list is destroyed.
  bar->SendMessageW(TB_SETIMAGELIST, 0, 0);
  ImageList_Destroy(list);
}

TEST_F(CommandBarTest, AResetRebuildsInPlaceAndTheDestructorLeavesTheShellsWindow) {
  CCeCommandBar* bar = MakeBar();
  bar->InsertMenuBar(kTestMenu, bar->GetNumButtons());
  gnx::CommandBarInsertComboBox(m_Frame.Get(), 80);
  const HWND first = bar->GetHandle();
  // Asking for the window of a bar that exists gives it a new one: the object stays the same,
  // while buttons, combo box and the frame's menu are gone.
  const HWND second = gnx::CommandBarWindow(m_Frame.Get());  // a reset
  EXPECT_FALSE(::IsWindow(first));
  ASSERT_TRUE(::IsWindow(second));
  EXPECT_NE(second, first);
  EXPECT_EQ(bar->GetNumButtons(), 0);
  EXPECT_EQ(bar->m_ComboWindow, HWND{0});
  EXPECT_EQ(m_Frame->m_CommandBarHandle, second);
  EXPECT_EQ(gnx::CeGetMenu(m_Frame->GetHandle()), HMENU{0});
  // The rebuilt bar is usable again, and its button ids start over at 0xF000.
  bar->InsertMenuBar(kTestMenu, 0);
  EXPECT_EQ(Button(0).idCommand, 0xF000);

}

// Uses no frame: the test builds its own parent, because it has to let go of every object while
// the windows live on.
class CommandBarLifeTest : public gnx::testing::FormsTest {};

TEST_F(CommandBarLifeTest, TheDestructorLeavesTheShellsWindow) {
  // A plain static window is enough as the owner, since the bar only needs a parent object with a
  // handle.
  const HWND owner = ::CreateWindowExW(0, u"static", u"", WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  gnx::CPtr<gnx::CWindow> parent(new gnx::CWindow);
  parent->Attach(owner);
  CPtr<CCeCommandBar> bar(new CCeCommandBar);
  ASSERT_TRUE(bar->Create(parent.Get(), 0, 0xE800));
  bar->InsertMenuBar(kTestMenu, 0);
  // Both handles are kept aside because the objects that know them are about to go.
  const HWND shell = bar->GetHandle();
  // Only the bar's own window is looked at: the owner and the inner control are let go.
  const HWND inner = bar->m_MenuToolBar->GetHandle();
  bar->m_MenuToolBar->Detach();
  parent->Detach();
  bar = nullptr;
  // The maps give up the last hold: the object goes while its window lives.
  gnx::CWindow::ClearWindowMaps();
  EXPECT_TRUE(::IsWindow(shell));
  // The window has outlived its object, so the lookup must no longer find one.
  EXPECT_EQ(gnx::CWindow::FromHandle(shell), nullptr);
  // The inner control is still in its place within the shell's window.
  EXPECT_EQ(::GetParent(inner), shell);
  ::DestroyWindow(shell);
  ::DestroyWindow(owner);
}

TEST_F(CommandBarTest, AFrameWithoutBarsGetsOneWithItsMenu) {
  // Names the menu that the bar made on demand is filled from.
  m_Frame->m_CommandBarMenuName = MAKEINTRESOURCEW(kTestMenu);
  CCeCommandBar* bar = gnx::FindCommandBar(m_Frame.Get(), true);
  ASSERT_NE(bar, nullptr);
  m_Bar = bar;
  EXPECT_EQ(bar->GetNumButtons(), 2);
  // A second call finds the bar made by the first and makes no other.
  EXPECT_EQ(gnx::FindCommandBar(m_Frame.Get(), true), bar);
  EXPECT_GT(gnx::CommandBarHeight(m_Frame.Get()), 0);
  // Other bars only: none.
  bar->DestroyWindow();
  m_Bar = nullptr;
  // With another bar in the frame none is made on demand, although the second argument is true.
  // The helpers then answer -1 for the count and 0 for the height.
  AddBar(gnx::CControlBar::BarAlignTop, 0xE801, 240, 20);
  EXPECT_EQ(gnx::FindCommandBar(m_Frame.Get(), true), nullptr);
  EXPECT_EQ(gnx::CommandBarComboCount(m_Frame.Get()), -1);
  EXPECT_EQ(gnx::CommandBarHeight(m_Frame.Get()), 0);
}

}  // namespace
