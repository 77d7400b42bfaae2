// The platform substitutes against real menus, brushes and scroll bars, and the class
// hook that binds objects to windows of foreign classes.
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "gnxforms/substitutes.h"
#include "gnxgraphics/rect.h"
#include "platform/controls.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/scroll_bar.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

// Runs the gnx replacements for menu, brush and scroll-bar calls on real handles, then checks how
// an object gets bound to a window whose class the toolkit did not register. The binding is tested
// twice. One test goes through DoCreateWnd, with CCreated counting the creation messages that
// reach the object. The other calls the two halves itself: RegisterWceClass rewrites a
// CREATESTRUCTW before creation, and FinishWceCreate completes the same record afterwards, so
// their order matters.
class SubstitutesTest : public gnx::testing::FormsTest {};

// Item i gets id 1000 + i, which stays unique, while the letter wraps after Z: item 26 reads
// "ItemA" again. The caller destroys the menu.
HMENU MenuOf(int items) {
  const HMENU menu = CreatePopupMenu();
  for (int i = 0; i < items; ++i) {
    const std::u16string text = u"Item" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(1000 + i), text.c_str());
  }
  return menu;
}

TEST_F(SubstitutesTest, MenuItemsAreCountedUpTo256) {
  // The counts sit on both sides of the limit: 255 and 256 come back as they are, 300 comes back
  // as 256.
  for (int items : {0, 1, 255, 256, 300}) {
    const HMENU menu = MenuOf(items);
    EXPECT_EQ(gnx::GetMenuItemCount(menu), std::min(items, 256)) << items;
    DestroyMenu(menu);
  }
}

TEST_F(SubstitutesTest, MenuStateStringAndModifyByPositionAndById) {
  const HMENU menu = MenuOf(3);
  // Without MF_BYPOSITION the number is a command id. Id 1001 is the item at position 1, so the
  // next two lookups must agree.
  CheckMenuItem(menu, 1001, MF_CHECKED);
  EXPECT_EQ(gnx::GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(gnx::GetMenuState(menu, 1001, 0) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(gnx::GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
  // An unknown id answers 0, not the all-ones value of Win32, so a caller cannot tell it from an
  // enabled, unchecked item.
  EXPECT_EQ(gnx::GetMenuState(menu, 4242, 0), 0u);

  char16_t text[16] = {};
  // The result counts characters without the terminator: "ItemC" gives 5.
  EXPECT_EQ(gnx::GetMenuString(menu, 2, text, 16, MF_BYPOSITION), 5);
  EXPECT_EQ(std::u16string(text), u"ItemC");
  EXPECT_EQ(gnx::GetMenuString(menu, 1000, text, 16, 0), 5);
  EXPECT_EQ(std::u16string(text), u"ItemA");
  // A null buffer answers 0, not the length of the text.
  EXPECT_EQ(gnx::GetMenuString(menu, 1000, nullptr, 16, 0), 0);
  const HMENU empty = CreatePopupMenu();
  EXPECT_EQ(gnx::GetMenuString(empty, 0, text, 16, MF_BYPOSITION), 0);

  // By id: a missing item deletes nothing; a present one is replaced in its place.
  EXPECT_EQ(gnx::ModifyMenu(menu, 4242, MF_STRING, 5000, u"New"), 0);
  EXPECT_EQ(gnx::GetMenuItemCount(menu), 3);
  // The replacement also changes the id from 1001 to 5001, so the checks that follow find the item
  // by its position.
  EXPECT_NE(gnx::ModifyMenu(menu, 1001, MF_STRING, 5001, u"Changed"), 0);
  EXPECT_EQ(gnx::GetMenuItemCount(menu), 3);
  EXPECT_EQ(gnx::CeGetMenuItemID(menu, 1), 5001u);
  EXPECT_EQ(gnx::GetMenuString(menu, 1, text, 16, MF_BYPOSITION), 7);
  EXPECT_NE(gnx::ModifyMenu(menu, 0, MF_BYPOSITION | MF_STRING, 5002, u"First"), 0);
  EXPECT_EQ(gnx::CeGetMenuItemID(menu, 0), 5002u);
  DestroyMenu(empty);
  DestroyMenu(menu);
}

TEST_F(SubstitutesTest, BrushesByStyle) {
  LOGBRUSH solid{BS_SOLID, 0x00112233, 0};
  const HBRUSH made = gnx::CreateBrushIndirect(&solid);
  LOGBRUSH described{};
  ASSERT_NE(made, 0u);
  // The colour is read back from the brush itself, which shows that it reached the GDI object.
  GetObjectW(made, sizeof described, &described);
  EXPECT_EQ(described.lbColor, 0x00112233u);
  DeleteObject(made);

  LOGBRUSH hollow{BS_HOLLOW, 0, 0};
  // The hollow style yields the shared stock brush, so it is not deleted here as the created ones
  // are.
  EXPECT_EQ(gnx::CreateBrushIndirect(&hollow), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));

  // A packed 8 x 8 one-bit bitmap: header, two colours, rows of 4 bytes.
  struct {
    BITMAPINFOHEADER header;
    uint32_t colours[2];
    // Eight one-bit pixels need one byte, but bitmap rows are padded to 32 bits, hence one
    // uint32_t per row.
    uint32_t rows[8];
  } packed{};
  packed.header.biSize = sizeof packed.header;
  packed.header.biWidth = 8;
  packed.header.biHeight = 8;
  packed.header.biPlanes = 1;
  packed.header.biBitCount = 1;
  packed.colours[1] = 0x00FFFFFF;
  // For this style lbHatch carries a pointer to the packed bitmap, and the 0 in lbColor says that
  // its colour table holds RGB values.
  LOGBRUSH pattern{BS_DIBPATTERNPT, 0, reinterpret_cast<uintptr_t>(&packed)};
  const HBRUSH patterned = gnx::CreateBrushIndirect(&pattern);
  EXPECT_NE(patterned, 0u);
  DeleteObject(patterned);

  LOGBRUSH other{BS_PATTERN, 0, 0};
  EXPECT_EQ(gnx::CreateBrushIndirect(&other), 0u);
}

TEST_F(SubstitutesTest, ScrollBars) {
  const HWND w = CreateWindowExW(0, gnx::testing::kProbeClass, u"S", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0,
                                 gnx::GetInstanceHandle(), nullptr);
  // The mask leaves out the page, so its 0 is not applied. Position 40 lies within 5..90 and needs
  // no clamping.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, 5, 90, 0, 40, 0};
  SetScrollInfo(w, SB_VERT, &info, FALSE);
  int low = 0, high = 0;
  EXPECT_TRUE(gnx::GetScrollRange(w, SB_VERT, &low, &high));
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 90);
  EXPECT_EQ(gnx::GetScrollPos(w, SB_VERT), 40);

  const auto Style = [&] { return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)); };
  // Showing the horizontal bar first gives the later SB_BOTH hide a style bit that it must leave
  // alone.
  EXPECT_TRUE(gnx::ShowScrollBar(w, SB_HORZ, TRUE));
  EXPECT_NE(Style() & WS_HSCROLL, 0u);
  EXPECT_TRUE(gnx::ShowScrollBar(w, SB_BOTH, TRUE));
  EXPECT_NE(Style() & WS_VSCROLL, 0u);
  gnx::ShowScrollBar(w, SB_BOTH, FALSE);
  EXPECT_EQ(Style() & WS_VSCROLL, 0u);
  EXPECT_NE(Style() & WS_HSCROLL, 0u) << "both means the vertical bar only";
  DestroyWindow(w);
}

// Records the creation messages its object gets.
class CCreated : public CWindow {
 public:
  LRESULT OnCreate(LPARAM l) {
    ++m_Creates;
    return CWindow::OnCreate(l);
  }
  // One is the right count after creation: 0 would mean the object was bound too late to see
  // WM_CREATE.
  int m_Creates = 0;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CCreated, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, gnx::kSigCreate, OnCreate)
GNX_END_MESSAGE_MAP()

TEST_F(SubstitutesTest, AForeignClassIsCreatedThroughItsHookedCopy) {
  CPtr<CWindow> parent(new CWindow);
  const CRect whole(0, 0, 200, 100), place(10, 10, 60, 30);
  ASSERT_TRUE(parent->Create(u"P", &whole, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  CPtr<CCreated> button(new CCreated);
  // BS_CHECKBOX matters: a plain push button keeps no check state, and the BM_SETCHECK round trip
  // below would fail.
  ASSERT_TRUE(button->DoCreateWnd(WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 0, kButtonClass, u"B", &place,
                                  parent->GetHandle(), 5, gnx::kNoBorder));
  const HWND hwnd = button->GetHandle();
  EXPECT_EQ(CWindow::FromHandle(hwnd), button.Get());
  EXPECT_EQ(button->m_Creates, 1);
  char16_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  // The window belongs to a copy of the class, named with the prefix "WCE_", and not to the
  // system's own class.
  EXPECT_EQ(std::u16string(cls), u"WCE_BUTTON");
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(hwnd, GWL_WNDPROC)), &CWindow::WndProc);
  EXPECT_NE(button->GetCanvas()->GetDevice(), 0u);
  // It behaves as a button.
  SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(hwnd, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(gnx::GetPendingWindow(), nullptr);

  // The toolkit's own classes need no copy.
  CPtr<CWindow> probe(new CWindow);
  ASSERT_TRUE(probe->DoCreateWnd(WS_CHILD | WS_VISIBLE, 0, gnx::testing::kProbeClass, u"Q", &place,
                                 parent->GetHandle(), 6, gnx::kNoBorder));
  WNDCLASSW info{};
  // A failed lookup of the prefixed name shows that no copy was registered.
  EXPECT_FALSE(GetClassInfoW(gnx::GetInstanceHandle(), u"WCE_FormsProbe", &info));
  // Destroying the parent also destroys its child windows, the button and the probe.
  parent->DestroyWindow();
}

TEST_F(SubstitutesTest, TheHookPreparesTheRecord) {
  CREATESTRUCTW missing{};
  missing.lpszClass = u"NoSuchClassAnywhere";
  missing.hInstance = gnx::GetInstanceHandle();
  // There is no class of this name to copy, so preparation fails.
  EXPECT_FALSE(gnx::RegisterWceClass(missing));

  // The first "CContainerFrame" prepared gives its procedure.
  WNDCLASSW frame{};
  frame.lpfnWndProc = &DefWindowProcW;
  frame.hInstance = gnx::GetInstanceHandle();
  frame.lpszClassName = u"CContainerFrame";
  ASSERT_TRUE(gnx::WinRegisterClass(frame));
  CREATESTRUCTW record{};
  record.lpszClass = u"CContainerFrame";
  record.hInstance = gnx::GetInstanceHandle();
  // An arbitrary value serves as the handle, since it is only stored and compared here. The local
  // keeps it because RegisterWceClass clears the record's field and FinishWceCreate takes the menu
  // as a separate argument.
  const auto menu = static_cast<HMENU>(0x12340000u);
  record.hMenu = menu;
  ASSERT_TRUE(gnx::RegisterWceClass(record));
  EXPECT_EQ(gnx::GetContainerFrameProc(), &DefWindowProcW);
  EXPECT_EQ(record.hMenu, 0u) << "a menu handle leaves the record";
  EXPECT_EQ(std::u16string(record.lpszClass), u"WCE_CContainerFrame");

  // After creation the menu goes to the new window's object; the copy's name leaves.
  CPtr<CWindow> window(new CWindow);
  const CRect rect(0, 0, 50, 50);
  ASSERT_TRUE(window->Create(u"W", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  // The window was not created from this record; its handle is enough to find the object that
  // receives the menu.
  gnx::FinishWceCreate(record, window->GetHandle(), menu);
  EXPECT_EQ(record.lpszClass, nullptr);
  EXPECT_EQ(window->GetMenu(), menu);
}

}  // namespace
