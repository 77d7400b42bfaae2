// Menus as kernel objects: binding and moving handles, item texts, sub-menus, the
// menu's life against the platform menu's, pop-ups, and menus in messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/rect.h"
#include "platform/controls.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/object.h"
#include "platform/scripted_answers.h"
#include "platform/window_messages.h"

namespace {

using gnx::CMenu;
using gnx::CPtr;
using gnx::CWindow;

// What the owner's map entries received (outside the heap object, which is never
// destroyed as a C++ object would be).
std::vector<CMenu*> g_Seen;
// Records commands and the end of the menu loop as text, in the order the owner received them.
std::vector<std::string> g_Trace;

// Scripted answers, the idle hook and the two global lists outlive a test, so they are cleared
// before the base class tears down; otherwise a leftover answer could reach the next test's menu.
class MenuObjectTest : public gnx::testing::FormsTest {
 protected:
  void TearDown() override {
    platform::ClearAnswers();
    platform::SetIdleHook({});
    g_Seen.clear();
    g_Trace.clear();
    FormsTest::TearDown();
  }
};

TEST_F(MenuObjectTest, AttachMovesBindingsAndDetachKeepsThePlatformMenu) {
  const HMENU a = CreatePopupMenu();
  const HMENU b = CreatePopupMenu();
  CPtr<CMenu> first(new CMenu), second(new CMenu);

  struct Step {
    const char* what;
    CMenu* object;
    HMENU attach;  // 0: detach instead
    bool answer;
    HMENU firstHolds, secondHolds;
    CMenu *boundA, *boundB;
  };
  // The rows form one sequence: each starts from the bindings the previous one left, so they
  // cannot be reordered. A menu has at most one object and an object at most one menu, which is
  // why "second takes a" also empties first, and moving on to b leaves a with no object.
  const Step steps[] = {
      {"first takes a", first, a, true, a, 0, first, nullptr},
      {"Attach(0) changes nothing", first, 0, false, a, 0, first, nullptr},
      {"second takes a from first", second, a, true, 0, a, second, nullptr},
      {"second moves on to b, a is free", second, b, true, 0, b, nullptr, second},
      {"first takes b back", first, b, true, b, 0, nullptr, first},
      {"first again on b", first, b, true, b, 0, nullptr, first},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.object->Attach(s.attach), s.answer) << s.what;
    EXPECT_EQ(first->GetHandle(), s.firstHolds) << s.what;
    EXPECT_EQ(second->GetHandle(), s.secondHolds) << s.what;
    EXPECT_EQ(CMenu::FromHandle(a), s.boundA) << s.what;
    EXPECT_EQ(CMenu::FromHandle(b), s.boundB) << s.what;
  }
  // One reference is the test's and one the map's. Attaching b a second time to the same object
  // must not add a third.
  EXPECT_EQ(first->GetPtrCount(), 2) << "the map holds the bound object once";
  EXPECT_EQ(second->GetPtrCount(), 1);

  first->Detach();
  EXPECT_EQ(first->GetHandle(), 0u);
  EXPECT_EQ(CMenu::FromHandle(b), nullptr);
  // The objects let go of their menus without destroying them, so the test destroys both itself at
  // the end.
  EXPECT_TRUE(IsMenu(b)) << "detaching never destroys";
  EXPECT_EQ(first->GetPtrCount(), 1);
  EXPECT_FALSE(first->DestroyMenu()) << "nothing held";
  EXPECT_EQ(CMenu::GetHandle(nullptr), 0u);
  EXPECT_TRUE(CMenu::IsValidMenu(a));
  EXPECT_FALSE(CMenu::IsValidMenu(0));
  DestroyMenu(a);
  DestroyMenu(b);
}

TEST_F(MenuObjectTest, OnlyDestroyMenuDestroysThePlatformMenu) {
  // An object bound to its menu and then let go: the map kept it, the menu lives.
  CPtr<CMenu> held(new CMenu);
  ASSERT_TRUE(held->CreatePopupMenu());
  // The handle is read before the reference is dropped, since it is the only way back to the
  // object through the map.
  const HMENU kept = held->GetHandle();
  held.Remove();
  ASSERT_NE(CMenu::FromHandle(kept), nullptr);
  {
    // A stack object bound to a menu is detached when it goes.
    CMenu local;
    // Takes the menu over from the object that the map was keeping, so after this block neither of
    // them is bound to it.
    ASSERT_TRUE(local.Attach(kept));
  }
  EXPECT_EQ(CMenu::FromHandle(kept), nullptr);
  EXPECT_TRUE(IsMenu(kept));
  AppendMenuW(kept, MF_STRING, 7, u"Still usable");
  EXPECT_EQ(GetMenuItemCount(kept), 1);

  CPtr<CMenu> doomed(new CMenu);
  ASSERT_TRUE(doomed->CreateMenu());
  const HMENU gone = doomed->GetHandle();
  EXPECT_TRUE(doomed->DestroyMenu());
  EXPECT_FALSE(IsMenu(gone));
  EXPECT_EQ(doomed->GetHandle(), 0u);
  // Destroying through the object clears three things together: the platform menu, the object's
  // handle and the map entry.
  EXPECT_EQ(CMenu::FromHandle(gone), nullptr);
  DestroyMenu(kept);
}

TEST_F(MenuObjectTest, ShutdownDetachesBoundMenusAndLeavesThemToTheirMakers) {
  CPtr<CMenu> bar(new CMenu);
  ASSERT_TRUE(bar->CreateMenu());
  const HMENU handle = bar->GetHandle();
  const HMENU sub = CreatePopupMenu();
  AppendMenuW(handle, MF_POPUP, sub, u"File");
  // A plain pointer with no reference of its own: shutdown empties the map, so it must not be used
  // after that.
  CMenu* subObject = bar->GetSubMenu(0);  // only the map holds it
  ASSERT_NE(subObject, nullptr);

  FinalizeLibrary();
  EXPECT_TRUE(IsMenu(handle));
  EXPECT_TRUE(IsMenu(sub)) << "the map's own objects let go without destroying";
  EXPECT_EQ(bar->GetHandle(), 0u);
  // The map's reference is gone, and the test's pointer is what still keeps the object.
  EXPECT_EQ(bar->GetPtrCount(), 1);
  // After shutdown the destructor touches nothing.
  CPtr<CMenu> late(new CMenu);
  // With the library shut down there is no binding to make, so Attach refuses even a valid menu.
  EXPECT_FALSE(late->Attach(handle));
  late.Remove();
  bar.Remove();
  EXPECT_TRUE(IsMenu(handle));
  // Brings the library back up, because the shutdown above took place in the middle of a test run.
  InitializeLibrary();
  // Destroying the bar also destroys the sub-menu hanging in it, so sub needs no call of its own.
  DestroyMenu(handle);
}

TEST_F(MenuObjectTest, ItemsTextsAndSubMenus) {
  CPtr<CMenu> menu(new CMenu);
  ASSERT_TRUE(menu->CreatePopupMenu());
  const HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(menu->AddMenu(MF_STRING, 10, u"Open"));
  // The cast selects the text overload; a bare nullptr would fit the bitmap overload as well.
  ASSERT_TRUE(menu->AddMenu(MF_SEPARATOR, 0, static_cast<const char16_t*>(nullptr)));
  // Goes in at the front, which fixes the positions used below: New 0, Open 1, the separator 2 and
  // More 3.
  ASSERT_TRUE(menu->InsertMenuW(0, MF_BYPOSITION | MF_STRING, 9, u"New"));
  ASSERT_TRUE(AppendMenuW(menu->GetHandle(), MF_POPUP, sub, u"More"));
  EXPECT_EQ(menu->GetMenuItemCount(), 4u);
  EXPECT_EQ(menu->GetMenuItemID(0), 9u);
  EXPECT_EQ(menu->GetMenuItemID(1), 10u);

  // The old contents show that a read without a result empties the string and does not leave the
  // previous text in it.
  gnx::CString text(u"old");
  EXPECT_EQ(menu->GetMenuString(10, text, MF_BYCOMMAND), 4);
  EXPECT_TRUE(text.IsEqual(u"Open", true));
  EXPECT_EQ(menu->GetMenuString(2, text, MF_BYPOSITION), 0) << "a separator has no text";
  EXPECT_TRUE(text.IsEmpty());
  text.SetBuffer(u"old");
  EXPECT_EQ(menu->GetMenuString(999, text, MF_BYCOMMAND), 0) << "no such item";
  EXPECT_TRUE(text.IsEmpty());
  char16_t buffer[3] = {};
  // The size of 3 counts the terminating zero, so two characters of "New" fit.
  menu->GetMenuString(9, buffer, 3, MF_BYCOMMAND);
  EXPECT_EQ(std::u16string(buffer), u"Ne") << "the buffer's size bounds the copy";

  // The result is the state before the call, so checking reports unchecked, and unchecking then
  // reports checked.
  EXPECT_EQ(menu->CheckMenuItem(10, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(menu->CheckMenuItem(10, MF_UNCHECKED), MF_CHECKED);
  EXPECT_TRUE(menu->ModifyMenu(10, MF_STRING, 11, u"Opened"));
  EXPECT_EQ(menu->GetMenuItemID(1), 11u) << "modified in place";
  EXPECT_EQ(menu->GetMenuString(11, text, MF_BYCOMMAND), 6);

  CMenu* more = menu->GetSubMenu(3);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->GetHandle(), sub);
  // The first call bound an object to the sub-menu; later calls find that one in the map.
  EXPECT_EQ(menu->GetSubMenu(3), more) << "the same object again";
  EXPECT_EQ(CMenu::FromHandle(sub), more);
  CMenu* none = menu->GetSubMenu(0);
  ASSERT_NE(none, nullptr) << "a plain item gives an object that holds nothing";
  EXPECT_EQ(none->GetHandle(), 0u);
  EXPECT_NE(menu->GetSubMenu(0), none) << "a new one each time";

  // Removing takes the item out and spares the sub-menu, so it can be inserted again to show that
  // deleting the same item does destroy it.
  EXPECT_TRUE(menu->RemoveMenu(3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub)) << "removing keeps the sub-menu";
  EXPECT_TRUE(menu->InsertMenuW(3, MF_BYPOSITION | MF_POPUP, sub, u"More"));
  EXPECT_TRUE(menu->DeleteMenu(3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub)) << "deleting destroys it";
  // A small number in place of a text pointer is the usual way to name a resource by its id.
  EXPECT_FALSE(menu->LoadMenuW(reinterpret_cast<const char16_t*>(uintptr_t{1}), 0))
      << "the system layer loads no menus";
  EXPECT_NE(menu->GetHandle(), 0u) << "a failed load keeps the menu held";
  menu->DestroyMenu();
}

TEST_F(MenuObjectTest, BitmapFormsAddTheBitmapFlagAndHandle) {
  CPtr<CMenu> menu(new CMenu);
  ASSERT_TRUE(menu->CreatePopupMenu());
  const HBITMAP one = CreateBitmap(4, 4, 1, 32, nullptr);
  const HBITMAP two = CreateBitmap(4, 4, 1, 32, nullptr);
  CPtr<gnx::CBitmap> first(new gnx::CBitmap), second(new gnx::CBitmap);
  first->AttachHandle(one);
  second->AttachHandle(two);
  ASSERT_TRUE(menu->AddMenu(MF_STRING, 20, first.Get()));
  // Item 19 goes in front of item 20, and the next call turns 20 into 21 with the second bitmap.
  // Both rows below therefore expect that bitmap, and seeing the first one would mean that the
  // change was lost.
  ASSERT_TRUE(menu->InsertMenuW(0, MF_BYPOSITION, 19, second.Get()));
  ASSERT_TRUE(menu->ModifyMenu(20, MF_BYCOMMAND, 21, second.Get()));
  struct Expect {
    UINT position, id;
    HBITMAP bitmap;
  };
  for (const Expect& e : {Expect{0, 19, two}, Expect{1, 21, two}}) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // With MIIM_TYPE, a bitmap item returns its bitmap handle in the field that otherwise points
    // to the text, hence the cast back to a handle below.
    info.fMask = MIIM_TYPE | MIIM_ID;
    ASSERT_TRUE(menu->GetMenuItemInfoW(e.position, &info, true));
    EXPECT_EQ(info.fType & MFT_BITMAP, MFT_BITMAP) << e.position;
    EXPECT_EQ(info.wID, e.id);
    EXPECT_EQ(static_cast<HBITMAP>(reinterpret_cast<uintptr_t>(info.dwTypeData)), e.bitmap);
  }
  menu->DestroyMenu();
  // The wrappers give up their handles before the test deletes the bitmaps, so they do not go on
  // holding deleted ones.
  first->DetachHandle();
  second->DetachHandle();
  DeleteObject(one);
  DeleteObject(two);
}

// A window that records the menus its map entries receive.
class CMenuOwner : public CWindow {
 public:
  void OnInitMenuPopup(CMenu* menu, uint32_t position, bool system) {
    g_Seen.push_back(menu);
    m_Position = position;
    m_System = system;
  }
  void OnMenuArgument(CMenu* menu) { g_Seen.push_back(menu); }
  void OnGo() { g_Trace.push_back("COMMAND 41"); }
  LRESULT OnExitMenuLoopSeen(WPARAM w, LPARAM) {
    g_Trace.push_back("EXITMENULOOP " + std::to_string(w));
    return 0;
  }
  // The starting value 99 cannot be mistaken for a position the test sends, so an entry that never
  // ran would show.
  uint32_t m_Position = 99;
  bool m_System = true;
  GNX_DECLARE_MESSAGE_MAP()
};

// Two entries take a menu through different signatures on purpose: one looks an object up, the
// other makes one when none is bound.
GNX_BEGIN_MESSAGE_MAP(CMenuOwner, CWindow)
  GNX_ON_MESSAGE(WM_INITMENUPOPUP, gnx::kSigInitMenuPopup, OnInitMenuPopup)
  GNX_ON_MESSAGE(WM_USER + 5, gnx::kSigMenu, OnMenuArgument)
  GNX_ON_COMMAND(41, OnGo)
  GNX_ON_MESSAGE(WM_EXITMENULOOP, gnx::kSigResultWL, OnExitMenuLoopSeen)
GNX_END_MESSAGE_MAP()

TEST_F(MenuObjectTest, MenusInMessagesAreFoundOrBound) {
  CPtr<CMenuOwner> owner(new CMenuOwner);
  const gnx::CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(owner->Create(u"Owner", &rect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
  const HMENU raw = CreatePopupMenu();

  owner->SendMessageW(WM_USER + 5, raw, 0);
  ASSERT_EQ(g_Seen.size(), 1u);
  EXPECT_EQ(g_Seen[0], nullptr) << "code 32 only looks the menu up";

  // The low word 3 is the item's position and the high word 1 marks a system menu; the second
  // message sends 0, so the flag must turn false.
  owner->SendMessageW(WM_INITMENUPOPUP, raw, 0x00010003);
  ASSERT_EQ(g_Seen.size(), 2u);
  CMenu* bound = g_Seen[1];
  ASSERT_NE(bound, nullptr) << "code 33 binds an object to a menu it never saw";
  EXPECT_EQ(CMenu::FromHandle(raw), bound);
  EXPECT_EQ(owner->m_Position, 3u);
  EXPECT_TRUE(owner->m_System);
  owner->SendMessageW(WM_INITMENUPOPUP, raw, 0);
  EXPECT_EQ(g_Seen[2], bound) << "and finds it again";
  owner->SendMessageW(WM_USER + 5, raw, 0);
  EXPECT_EQ(g_Seen[3], bound);
  EXPECT_FALSE(owner->m_System);
  owner->DestroyWindow();
  DestroyMenu(raw);
}

TEST_F(MenuObjectTest, PopupMenuConvertsTheAnchorPostsTheChoiceAndKeepsTheMenu) {
  CPtr<CMenuOwner> owner(new CMenuOwner);
  const gnx::CRect rect(30, 40, 230, 240);
  ASSERT_TRUE(owner->Create(u"Owner", &rect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
  platform::SetIdleHook(platform::AnsweringIdleHook({}));

  struct Case {
    UINT answer;
    std::vector<std::string> trace;
  };
  // Choosing item 41 must bring the command and then the end of the loop. An answer of 0 means
  // nothing was chosen, so the command is missing; the 1 after EXITMENULOOP marks a shortcut menu.
  const Case cases[] = {
      {41, {"COMMAND 41", "EXITMENULOOP 1"}},
      {0, {"EXITMENULOOP 1"}},
  };
  for (const Case& c : cases) {
    CPtr<CMenu> menu(new CMenu);
    ASSERT_TRUE(menu->CreatePopupMenu());
    menu->AddMenu(MF_STRING, 41, u"Go");
    const HMENU handle = menu->GetHandle();
    g_Trace.clear();
    g_Seen.clear();
    // The answer has to be in place first, since PopupMenu does not return until the menu is
    // closed.
    platform::AnswerNextPopupMenu(c.answer);
    EXPECT_TRUE(owner->PopupMenu(menu, 5, 5, TPM_LEFTALIGN, nullptr));
    // The choice arrives as a posted message, so the queue is emptied before the trace is
    // compared.
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(g_Trace, c.trace) << c.answer;
    ASSERT_EQ(g_Seen.size(), 1u) << "the owner saw WM_INITMENUPOPUP";
    EXPECT_EQ(g_Seen[0], menu.Get());
    // Drops the test's reference; the menu and its object then live on through the module state,
    // so messages that arrive after the pop-up still find them.
    menu.Remove();
    EXPECT_TRUE(IsMenu(handle));
    EXPECT_EQ(gnx::FormsModuleState().m_PopupMenu.Get(), CMenu::FromHandle(handle))
        << "kept until the next pop-up";
  }

  // Where the menu opens: the client point (5, 5) on the screen, left-aligned.
  CPtr<CMenu> menu(new CMenu);
  ASSERT_TRUE(menu->CreatePopupMenu());
  menu->AddMenu(MF_STRING, 42, u"Here");
  POINT expected{5, 5};
  ClientToScreen(owner->GetHandle(), &expected);
  RECT shown{};
  bool seen = false;
  platform::SetIdleHook([&] {
    // The hook can run many times while the menu is open; the flag makes it measure and answer
    // once.
    if (seen) return false;
    seen = true;
    // Looks through the top-level windows for the open menu by class name. Returning TRUE
    // continues the search and FALSE ends it, once the rectangle has been written through the
    // parameter.
    EnumWindows(
        [](HWND hwnd, LPARAM out) {
          char16_t name[32] = {};
          GetClassNameW(hwnd, name, 32);
          if (std::u16string(name) != u"#32768" && std::u16string(name) != u"PopupMenu") return TRUE;
          GetWindowRect(hwnd, reinterpret_cast<RECT*>(out));
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&shown));
    // Closes the menu without a choice after it has been measured; without an answer, PopupMenu
    // would go on waiting.
    platform::AnswerNextPopupMenu(0);
    return platform::AnswerPending();
  });
  owner->PopupMenu(menu, 5, 5, TPM_LEFTALIGN, nullptr);
  EXPECT_TRUE(seen);
  EXPECT_EQ(shown.left, expected.x);
  EXPECT_EQ(shown.top, expected.y);
  menu->DestroyMenu();
  owner->DestroyWindow();
}

TEST_F(MenuObjectTest, TheContextMenuIsMadeOnceAndAskedForMenuItemsFirst) {
  CPtr<CWindow> window(new CWindow);
  const gnx::CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(window->Create(u"W", &rect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
  // The first request creates the object, but no platform menu behind it, so its handle is still
  // 0.
  CMenu* context = window->GetContextMenu();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(window->GetContextMenu(), context) << "made once";
  EXPECT_EQ(context->GetHandle(), 0u) << "empty";

  // The base menu neither draws nor measures, so the default processing runs.
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_MENU;
  draw.itemID = 1;
  EXPECT_EQ(window->SendMessageW(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), 1);
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_MENU;
  measure.itemHeight = 5;
  EXPECT_EQ(window->SendMessageW(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
  // The height passed in comes back unchanged, which shows that the menu object did no measuring
  // of its own.
  EXPECT_EQ(measure.itemHeight, 5u);
  window->DestroyWindow();
}

}  // namespace
